// The splicing layer: its DOM object, splices, element resolution by
// processing mode and navigation across splices. Attribute values are in
// splicer_attributes.cc.

#include "expansion/splicer_dom.h"

#include <algorithm>
#include <array>
#include <vector>

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/xbl_shadow.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_services.h"

namespace xda {
namespace {

constexpr NameId kNoopId = nameIdOf(kXdaNoop);
constexpr NameId kContainerId = nameIdOf(kXdaContainer);
// The modes that draw SVG elements, the picture's own and that of a clip
// path's content: display: none hides an element there, as in a flow. The
// other modes reach definitions (gradients, clip paths, masks) that are
// used by reference whatever their display.
constexpr int32_t kSvgRenderingMode = 5;
constexpr int32_t kSvgClipMode = 6;
// Bound of walks up the tree (the source tree's depth is bounded by its
// parser; spliced content adds a few levels).
constexpr int kMaxWalk = 100000;

// The not-fetched marker of a splice's cached property Dict.
const uft::Value& notFetched() {
  // The marker is a Dict of its own rather than null because null is a real answer that
  // propertyDict caches: the node was asked and has no property Dict yet.
  static const uft::Value marker = uft::Dict::create(1);
  return marker;
}

const uft::Value& nodeTokenKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

// Rules for elements that have none of their own but must show as a
// container or as the css element of their display.
struct FallbackRules {
  std::array<ExpansionRule, 6> rules{};

  FallbackRules() {
    const NameId targets[6] = {kContainerId,          nameIdOf(kAtfInline),
                               nameIdOf(kAtfBlock),    nameIdOf(kAtfInlineContainer),
                               nameIdOf(kAtfListItem), nameIdOf(kAtfFloatContainer)};
    for (size_t i = 0; i < rules.size(); ++i) {
      ExpansionRule& rule = rules[i];
      rule.mode = 0;
      // The number goes to the transformer's toChild. Where isTransformed answers false,
      // moveToChild compares it with the splice's own mode to decide whether the children need
      // another splice.
      rule.contentMode = i == 0 ? 0 : 9;
      rule.target = targets[i];
      rule.ruleFlags = kRuleTransformer | kRuleForwardMarked;
      rule.resultFlags = 0x11;
      rule.attributes = uft::Dict::empty();
      rule.environment = uft::Dict::empty();
      rule.inputIndex = uft::Dict::empty();
      // Elements of the document's own kinds show their shadow trees.
      rule.transformer.object = ShadowTreeTransformer::instance();
    }
  }

  // The indexes follow the order of targets in the constructor, so the two must change together. A
  // kind without a case here, such as a table cell, gets the container rule.
  const ExpansionRule* forDisplay(NameId kind) const {
    switch (kind) {
      case nameIdOf(kCssInline):
        return &rules[1];
      case nameIdOf(kCssBlock):
        return &rules[2];
      case nameIdOf(kCssInlineBlock):
        return &rules[3];
      case nameIdOf(kCssListItem):
        return &rules[4];
      case nameIdOf(kCssFloat):
        return &rules[5];
      default:
        return &rules[0];
    }
  }
};

const FallbackRules& fallbackRules() {
  static const FallbackRules rules;
  return rules;
}

// The css element a display keyword names; 0 for none.
NameId displayKind(const uft::Value& display) {
  // "none" stands in the table as kXdaNoop, so a hidden element comes out as an ordinary kind that
  // can be compared with kNoopId. 0 is left for a value that is no string or no listed keyword,
  // and displayKindOf then picks a default.
  static const std::array<std::pair<const char*, uint32_t>, 17> kKinds = {{
      {"inline", kCssInline},
      {"block", kCssBlock},
      {"list-item", kCssListItem},
      {"run-in", kCssRunIn},
      {"inline-block", kCssInlineBlock},
      {"table", kCssTable},
      {"inline-table", kCssInlineTable},
      {"table-row-group", kCssTableRowGroup},
      {"table-header-group", kCssTableHeaderGroup},
      {"table-footer-group", kCssTableFooterGroup},
      {"table-row", kCssTableRow},
      {"table-column-group", kCssTableColumnGroup},
      {"table-column", kCssTableColumn},
      {"table-cell", kCssTableCell},
      {"table-caption", kCssTableCaption},
      {"kelvane-other-region", kCssKelvaneOtherRegion},
      {"none", kXdaNoop},
  }};
  // The keywords' atoms, made once: every element's display is read here.
  static const std::array<uft::Value, kKinds.size()> kAtoms = [] {
    std::array<uft::Value, kKinds.size()> atoms;
    for (size_t i = 0; i < kKinds.size(); ++i) atoms[i] = uft::String::atomFromCString(kKinds[i].first);
    return atoms;
  }();
  if (!display.isString()) return 0;
  for (size_t i = 0; i < kKinds.size(); ++i) {
    if (display == kAtoms[i]) return nameIdOf(kKinds[i].second);
  }
  return 0;
}

// Whether element is the document's own element (its parent is the
// document node).
bool isDocumentElement(const mdom::Node& element) {
  mdom::Node parent = element;
  parent.traversal()->moveToParent(parent);
  return !parent.isNull() && parent.traversal() != nullptr &&
         mdom::nodeKind(parent.traversal()->nodeType(parent)) == mdom::kDocumentNode;
}

}  // namespace

// A true answer also means that rule and its transformer object are not null; callers dereference
// both without a further check.
bool isTransformed(const ExpansionRule* rule, const SplicerTraversal& splice) {
  if (rule == nullptr || (rule->ruleFlags & kRuleTransformer) == 0 || rule->transformer.object == nullptr) {
    return false;
  }
  return !rule->transformer.object->needsLayoutEngine() ||
         splice.layer()->processor()->services().layoutRootMaker != nullptr;
}

// The node's identity Token, made on first request (a node property).
uft::Value nodeToken(const mdom::Node& node) {
  // The property is read through the node's own traversal. One element shown by two splices with
  // different property keys therefore has two tokens, and enterChildSplice, which uses the token
  // as a key, gives each its own child splice.
  uft::Value token;
  node.traversal()->getNodeProperty(&token, node, nodeTokenKey());
  if (token.isNull()) {
    token = uft::Token::create();
    node.traversal()->setNodeProperty(node, nodeTokenKey(), token);
  }
  return token;
}

SplicerTraversal::SplicerTraversal(SplicerDOM* dom, mdom::Traversal* inner, SpliceSite site)
    : DelegatingTraversal(dom, inner, site.key),
      m_layer(dom),
      m_site(std::move(site)),
      m_modeUsesDisplay((staticWordAt(m_site.mode) & 1) != 0) {
  // Bits of m_contextFlagsCache: 1 the answer is known, 2 the navigation parent reported a change,
  // 4 everything below counts as changed, 8 the parent reported 0x10. A parent splice holding 7 or
  // 1 settles the matter for the splices nested in it, so that is copied. With 3 or 11 the answer
  // depends on this splice's own navigation parent, and the cache stays 0 until contextFlags fills
  // it.
  auto* parent = dynamic_cast<SplicerTraversal*>(m_site.navigationParent.traversal());
  if (parent != nullptr && (parent->m_contextFlagsCache & 1) != 0) {
    if ((parent->m_contextFlagsCache & 4) != 0) {
      m_contextFlagsCache = 7;
    } else if ((parent->m_contextFlagsCache & 2) == 0) {
      m_contextFlagsCache = 1;
    }
  }
}

// The splice is looked up on the inner traversal by site.key alone, and the rest of site is read
// only when a new one is made. A later call with the same key but another mode or parent gets the
// first splice unchanged, so whoever picks a key must let it stand for the whole site.
void SplicerTraversal::enterSplice(mdom::Node& node, SplicerDOM* dom, const SpliceSite& site) {
  mdom::Traversal* inner = node.traversal();
  if (inner == nullptr) return;
  uft::Value cached;
  inner->getTraversalProperty(&cached, site.key);
  if (mdom::TraversalRef::fromValue(cached) == nullptr) {
    cached = mdom::TraversalRef::make(new SplicerTraversal(dom, inner, site));
    // Balanced by the decrement in traversalReleased; createDelegatingTraversal counts the splices
    // made there.
    ++dom->m_liveSplices;
    inner->setTraversalProperty(site.key, cached);
  }
  node = mdom::Node(node.handle(), mdom::TraversalRef::fromValue(cached)->traversal);
}

// If the step below stayed on target(), the lookup by key finds this same splice again. If it
// ended on another traversal of that layer, a splice with the same site is found or made there.
void SplicerTraversal::adoptNode(mdom::Node& node) { enterSplice(node, m_layer, m_site); }

void SplicerTraversal::adoptIntoMainView(mdom::Node& target, const mdom::Node& source) {
  if (target.traversal() == nullptr) return;
  static const uft::Value linkKeys = uft::Token::create();
  // The source keeps one Token for its links, the target one per source.
  uft::Value sourceKey;
  getNodeProperty(&sourceKey, source, linkKeys);
  if (sourceKey.isNull()) {
    sourceKey = uft::Token::create();
    setNodeProperty(source, linkKeys, sourceKey);
  }
  // The token is stored on the target under the source's token, so it stands for this pair of
  // nodes: following the same link again returns to the same splice, while another link to the
  // same target gets a new one.
  uft::Value key;
  target.traversal()->getNodeProperty(&key, target, sourceKey);
  if (key.isNull()) {
    key = uft::Token::create();
    target.traversal()->setNodeProperty(target, sourceKey, key);
  }
  SpliceSite site;
  site.inheritanceParent = mdom::Node(source.handle(), this);
  site.host = m_site.host;
  site.splicePoint = target;
  site.spliced = 0;
  site.mode = 2;
  site.key = key;
  // A property key of its own keeps the properties written in this splice apart from those of the
  // same nodes shown elsewhere. Their identity tokens differ too, and with them the child splices
  // made below.
  site.propertyKey = key;
  enterSplice(target, m_layer, site);
}

// Fills the one-node cache that nodeType, ruleOf and the child methods read. The rule entry starts
// as null and is set only where a rule applies, so each early return below leaves an element that
// keeps a name but has no rule.
void SplicerTraversal::resolveElement(const mdom::Node& node) {
  m_cachedHandle = node.handle();
  m_cachedProperties = notFetched();
  m_cachedEntry = nullptr;
  NameId type = static_cast<NameId>(target()->nodeType(node));
  // The low byte of a node type is the node kind, 1 for elements, and the name index sits above
  // it. Anything but an element passes with its type as it is, except that a transparent node
  // shows as a container.
  if ((type & 0xff) != 1) {
    m_cachedNameId = type == mdom::kTransparentNode ? kContainerId : type;
    return;
  }
  const KnownNameRecord* record = knownNameRecord(type);
  if (record == nullptr) {
    const OwnNameRecord* own = m_layer->processor()->ownNames().record(type);
    if (own != nullptr && !own->value2.isNull()) {
      const ExpansionRule* rule = fallbackRules().forDisplay(
          m_modeUsesDisplay ? displayKindOf(node, true) : kContainerId);
      m_cachedEntry = rule;
      m_cachedNameId = rule->target;
      return;
    }
    if (!m_modeUsesDisplay) {
      m_cachedNameId = type;
      return;
    }
    // A name without any record is replaced by the css element of its display, or by the container
    // when it has none, and then goes through the rule lookup below like a known name.
    type = displayKindOf(node, true);
    record = knownNameRecord(type);
    if (record == nullptr) {
      m_cachedNameId = type;
      return;
    }
  }
  bool displayRead = false;
  if (record->ruleCount == 0) {
    bool byDisplay = (m_modeUsesDisplay && (record->flags & kDisplayClassExpansion) != 0) ||
                     nameIndexOf(type) == 0;
    if (!byDisplay) {
      m_cachedNameId = type;
      return;
    }
    // Here the default is inline, not the container. For example, an element of the display class
    // without rules and without a display value is looked up as kCssInline in a mode that uses
    // display.
    type = displayKindOf(node, false);
    displayRead = true;
    record = knownNameRecord(type);
    if (record == nullptr || record->ruleCount == 0) {
      m_cachedNameId = type;
      return;
    }
  }
  const ExpansionRule* rule = ruleForMode(*record, m_site.mode);
  if (rule == nullptr) {
    m_cachedNameId = type;
    return;
  }
  // An element that display: none hides is dropped whatever its rule (a
  // br, an SVG group); one that its rule drops already (head, script)
  // stays dropped.
  if (!displayRead && rule->target != kNoopId && hidesByDisplay() && displaysNone(node)) {
    m_cachedNameId = kNoopId;
    return;
  }
  // A symbol is drawn only where a use shows it, as the root of its content.
  if (type == nameIdOf(kSvgSymbol) && !(m_site.spliced == 0 && isSplicePoint(node, target()))) {
    m_cachedNameId = kNoopId;
    return;
  }
  NameId targetId = rule->target;
  // This target has no fixed name: the rule's entry for the node type configuration is evaluated
  // for the node, and the resulting number, int or floating, is the name id.
  if (targetId == nameIdOf(kXdaChameleon)) {
    const uft::Value& config = attributeConfig(kNodeTypeOrdinal);
    const uft::Value* entry =
        uft::Dict::isDict(rule->attributes) ? uft::Dict::find(rule->attributes, config) : nullptr;
    uft::Value value = entry != nullptr ? computeForwardedValue(node, config, *entry) : uft::Value();
    targetId = static_cast<NameId>(value.isInt() ? value.asInt() : static_cast<int32_t>(value.toDouble()));
    // The forwarder may have read other nodes through this splice.
    m_cachedHandle = node.handle();
  }
  m_cachedNameId = targetId;
  m_cachedEntry = rule;
}

bool SplicerTraversal::hidesByDisplay() const {
  return m_modeUsesDisplay || m_site.mode == kSvgRenderingMode || m_site.mode == kSvgClipMode;
}

bool SplicerTraversal::displaysNone(const mdom::Node& node) {
  uft::Value display;
  // Read from the layer below, because the attributes of this splice depend on the rule that
  // resolveElement is still choosing.
  target()->getAttribute(&display, mdom::Node(node.handle(), target()), attributeConfig(kDisplayOrdinal));
  return displayKind(display) == kNoopId;
}

NameId SplicerTraversal::displayKindOf(const mdom::Node& node, bool containerByDefault) {
  mdom::Node inner(node.handle(), target());
  const uft::Value* name = nullptr;
  const uft::Value* value = nullptr;
  (void)target()->nextAttribute(inner, 0, 0, &name, &value);
  // Float and display in one read: the layer looks both up in one pass.
  const uft::Value names[2] = {attributeConfig(kFloatOrdinal), attributeConfig(kDisplayOrdinal)};
  uft::Value values[2];
  target()->getAttributes(values, inner, names, 2);
  const uft::Value& floating = values[0];
  if (floating == uft::predefinedAtom(uft::atoms::k_left) ||
      floating == uft::predefinedAtom(uft::atoms::k_right)) {
    return nameIdOf(kCssFloat);
  }
  NameId kind = displayKind(values[1]);
  // A reading flow's document element is a block box even when its display
  // says inline (or nothing), as in CSS: a book of a vocabulary without a
  // built-in root style, a DTBook or a plain XML file, gets a flow too.
  if ((kind == 0 || kind == nameIdOf(kCssInline)) && m_layer->processor()->documentElementIsBlock() &&
      isDocumentElement(inner)) {
    return nameIdOf(kCssBlock);
  }
  if (kind != 0) return kind;
  return containerByDefault ? kContainerId : nameIdOf(kCssInline);
}

const ExpansionRule* SplicerTraversal::ruleOf(const mdom::Node& node) {
  ensureResolved(node);
  return m_cachedEntry;
}

// Entering a splice keeps a node's handle and changes only its traversal, so one handle can name
// nodes in several layers. The handle identifies the splice point only together with the traversal
// it was reached on.
bool SplicerTraversal::isSplicePoint(const mdom::Node& node, mdom::Traversal* reached) const {
  return node.handle() == m_site.splicePoint.handle() &&
         m_site.splicePoint.traversal() == reached;
}

// With spliced 0 the node itself may be the splice point, so it is tested before moving. With
// spliced 1 the splice point is the parent of the content, so the test follows the move, and the
// point is replaced by the node above instead of being adopted into this splice.
bool SplicerTraversal::parentOf(mdom::Node& node, bool forInheritance) {
  mdom::Node keep(0, this);  // node may hold this splice's last count
  const mdom::Node& above = forInheritance ? m_site.inheritanceParent : m_site.navigationParent;
  if (m_site.spliced == 0 && isSplicePoint(node, target())) {
    node = above;
    return true;
  }
  bool assigned = target()->moveToParent(node);
  if (node.isNull()) return assigned;
  // When the layer below did not assign the node, it still carries this splice as its traversal
  // though its handle now belongs to target(). Comparing with node.traversal() in that case would
  // never match the splice point.
  if (m_site.spliced == 1 && isSplicePoint(node, assigned ? node.traversal() : target())) {
    node = above;
    return true;
  }
  if (assigned) adoptNode(node);
  return assigned;
}

bool SplicerTraversal::moveToParent(mdom::Node& node) { return parentOf(node, false); }

bool SplicerTraversal::moveToChild(mdom::Node& node, int index, bool elementsOnly) {
  mdom::Node keep(0, this);  // node may hold this splice's last count
  ensureResolved(node);
  // A dropped element hides its whole subtree: no child is reported here, and childCount answers 0
  // to match. True is returned because the node was replaced by null, not merely moved within this
  // splice.
  if (m_cachedNameId == kNoopId) {
    node.clear();
    return true;
  }
  const ExpansionRule* rule = m_cachedEntry;
  if (isTransformed(rule, *this)) {
    return rule->transformer.object->toChild(rule->contentMode, *this, node, index, elementsOnly);
  }
  if (rule == nullptr || rule->contentMode == m_site.mode) {
    bool assigned = target()->moveToChild(node, index, elementsOnly);
    if (assigned) adoptNode(node);
    return assigned;
  }
  // The children live in a splice of the rule's content mode.
  mdom::Node element(node.handle(), this);
  // An unassigned result still names this splice. It is put on target() first, because enterSplice
  // looks for the child splice on the node's current traversal and must find the layer below
  // there.
  if (!target()->moveToChild(node, index, elementsOnly)) node = mdom::Node(node.handle(), target());
  if (!node.isNull()) enterChildSplice(node, element, rule->contentMode);
  return true;
}

void SplicerTraversal::enterChildSplice(mdom::Node& child, const mdom::Node& element,
                                        int32_t mode) {
  SpliceSite site;
  site.navigationParent = element;
  site.inheritanceParent = element;
  site.host = m_site.host;
  site.splicePoint = mdom::Node(element.handle(), target());
  site.spliced = 1;
  site.mode = mode;
  site.key = nodeToken(element);
  // Nested splices share the property key, so a node's properties land in the same Dict at
  // whatever depth of modes it is reached; a null key is passed on as well and keeps them in the
  // layer below.
  site.propertyKey = m_site.propertyKey;
  enterSplice(child, m_layer, site);
}

bool SplicerTraversal::moveToSibling(mdom::Node& node, int offset, bool elementsOnly) {
  mdom::Node keep(0, this);  // node may hold this splice's last count
  // The root of spliced content stands alone, although in the layer below it may have siblings, as
  // a link target in the middle of its document does. With spliced 1 no test is needed, because
  // siblings of the splice point's children belong to the content.
  if (m_site.spliced == 0 && isSplicePoint(node, target())) {
    node.clear();
    return true;
  }
  bool assigned = target()->moveToSibling(node, offset, elementsOnly);
  if (assigned) adoptNode(node);
  return assigned;
}

int SplicerTraversal::childCount(const mdom::Node& node, bool elementsOnly) {
  ensureResolved(node);
  if (m_cachedNameId == kNoopId) return 0;
  if (isTransformed(m_cachedEntry, *this)) {
    return m_cachedEntry->transformer.object->childCount(*this, node, elementsOnly);
  }
  return target()->childCount(node, elementsOnly);
}

int SplicerTraversal::nodeType(const mdom::Node& node) {
  ensureResolved(node);
  return static_cast<int>(m_cachedNameId);
}

void SplicerTraversal::nodeName(uft::Value* out, const mdom::Node& node) {
  NameId type = static_cast<NameId>(nodeType(node));
  switch (type & 0xff) {
    case mdom::kElementNode:
      // Known names take the low indexes, so any type below this bound has its name in the table,
      // and an element renamed by its rule reports the new name. Other elements keep the name from
      // the layer below.
      if (type < (kKnownNameCount << 8)) {
        *out = nameOfId(type);
      } else {
        target()->nodeName(out, node);
      }
      return;
    case mdom::kTextNode:
      *out = uft::predefinedAtom(uft::atoms::k__text);
      return;
    case mdom::kCDATASectionNode:
      *out = uft::String::atomFromCString("#cdata-section");
      return;
    case mdom::kProcessingInstructionNode:
      target()->nodeName(out, node);
      return;
    case mdom::kCommentNode:
      *out = uft::String::atomFromCString("#comment");
      return;
    case mdom::kDocumentNode:
      *out = uft::String::atomFromCString("#document");
      return;
    default:
      *out = uft::String::atomFromCString("");
  }
}

// Answers what the changes above a node mean for it: 4 in the result says it counts as wholly
// changed, 8 that an ancestor reported 0x10. The node's own flags are not included; changeFlags
// adds them.
int SplicerTraversal::contextFlags(const mdom::Node& node) {
  int note = 0;
  if (m_site.spliced == 1 && !isSplicePoint(node, target())) {
    mdom::Node walk(node.handle(), this);
    for (int depth = 0; depth < kMaxWalk; ++depth) {
      walk.traversal()->moveToParent(walk);
      if (walk.isNull() || walk == m_site.navigationParent) break;
      auto* splice = dynamic_cast<SplicerTraversal*>(walk.traversal());
      // The layer below is asked directly, since the splice's own changeFlags would call
      // contextFlags again for each ancestor.
      int flags = splice != nullptr ? splice->target()->changeFlags(walk)
                                    : walk.traversal()->changeFlags(walk);
      if ((flags & 0x2) != 0) return 6;
      // The walk goes on after 0x10, because an ancestor further up may still report 0x2, which
      // outweighs it.
      if ((flags & 0x10) != 0) note = 10;
    }
  }
  // For example, a cache of 7 gives 6, a cache of 1 gives 0, and a cache of 1 with a note of 10
  // gives 10. The mask removes the known bit.
  if ((m_contextFlagsCache & 1) != 0) return (note | m_contextFlagsCache) & 0xe;
  // The first parent that is not null decides. The inheritance parent is asked only when there is
  // no navigation parent, as in a followed link's splice, and its answer is not cached.
  for (const mdom::Node* parent : {&m_site.navigationParent, &m_site.inheritanceParent}) {
    if (parent->isNull()) continue;
    bool navigation = parent == &m_site.navigationParent;
    int flags = parent->traversal()->changeFlags(*parent);
    if ((flags & 0x2) != 0) {
      if (navigation) m_contextFlagsCache |= 7;
      return 6;
    }
    if ((flags & 0x10) != 0) {
      if (navigation) m_contextFlagsCache |= 0xb;
      return 10;
    }
    // Storing 1 lets changeFlags answer 0 at once for every node of this splice; 3 only records
    // that some change exists and each node must still be checked.
    if (navigation) m_contextFlagsCache |= flags != 0 ? 3 : 1;
    return note;
  }
  return note;
}

int SplicerTraversal::changeFlags(const mdom::Node& node) {
  if ((m_contextFlagsCache & 1) != 0) {
    if ((m_contextFlagsCache & 2) == 0) return 0;
    if ((m_contextFlagsCache & 4) != 0) return 3;
  }
  int context = contextFlags(node);
  if ((context & 4) != 0) return 3;
  int flags = target()->changeFlags(node);
  if (flags == 0 && (context & 8) == 0) return 0;
  // A node below an ancestor that reported 0x10 takes on its rule's resultFlags. For example, own
  // flags 0, context 10 and no rule give 0x11, which holds 0x10 again and so carries the change on
  // into the splices below this node.
  if ((context & 8) != 0) {
    const ExpansionRule* rule = ruleOf(node);
    flags |= rule != nullptr ? static_cast<int>(rule->resultFlags) : 0x11;
  }
  return flags;
}

// Only the node that resolveElement cached last gets its Dict remembered; for another node the
// layer below is asked each time. A null result is remembered too.
uft::Value SplicerTraversal::propertyDict(const mdom::Node& node) {
  if (node.handle() == m_cachedHandle && m_cachedHandle != 0 && m_cachedProperties != notFetched()) {
    return m_cachedProperties;
  }
  uft::Value dict;
  target()->getNodeProperty(&dict, node, m_site.propertyKey);
  if (node.handle() == m_cachedHandle && m_cachedHandle != 0) m_cachedProperties = dict;
  return dict;
}

void SplicerTraversal::getNodeProperty(uft::Value* out, const mdom::Node& node,
                                       const uft::Value& key) {
  if (m_site.propertyKey.isNull()) {
    target()->getNodeProperty(out, node, key);
    return;
  }
  uft::Value dict = propertyDict(node);
  const uft::Value* found = uft::Dict::isDict(dict) ? uft::Dict::find(dict, key) : nullptr;
  *out = found != nullptr ? *found : uft::Value();
}

void SplicerTraversal::setNodeProperty(const mdom::Node& node, const uft::Value& key,
                                       const uft::Value& value) {
  if (m_site.propertyKey.isNull()) {
    target()->setNodeProperty(node, key, value);
    return;
  }
  uft::Value dict = propertyDict(node);
  if (!uft::Dict::isDict(dict)) {
    // Removing a property from a node without a Dict does nothing, so no empty Dict is left
    // behind.
    if (value.isNull()) return;
    dict = uft::Dict::create(1);
    // The Dict is stored before it is filled. It is shared by reference, so the insertion below,
    // like later changes to an existing Dict, reaches the stored one without storing it again.
    target()->setNodeProperty(node, m_site.propertyKey, dict);
    if (node.handle() == m_cachedHandle && m_cachedHandle != 0) m_cachedProperties = dict;
  }
  if (value.isNull()) {
    uft::Dict::lookup(dict, key, uft::kLookupRemove);
  } else {
    *uft::Dict::lookup(dict, key, uft::kLookupFindOrInsert) = value;
  }
}

SplicerDOM::SplicerDOM(mdom::DOM* inner, int32_t mode, Processor* processor)
    : DelegationHost(inner), m_inner(inner), m_mode(mode), m_processor(processor) {
  m_environment = uft::Dict::create(4);
  const std::pair<EnvironmentKey, uft::Value> initial[] = {
      {EnvironmentKey::kWidth, uft::Value::fromFloat(500.0f)},
      {EnvironmentKey::kHeight, uft::Value::fromFloat(500.0f)},
      {EnvironmentKey::kPageWidth, uft::predefinedAtom(uft::atoms::k_auto)},
      {EnvironmentKey::kPageHeight, uft::predefinedAtom(uft::atoms::k_indefinite)},
  };
  for (const auto& [key, value] : initial) {
    const uft::Value& config = environmentConfig(key);
    // Configurations that are null are skipped, as null could not serve as a key for the value.
    if (!config.isNull()) *uft::Dict::lookup(m_environment, config, uft::kLookupFindOrInsert) = value;
  }
}

SplicerDOM::~SplicerDOM() = default;

void SplicerDOM::getTypeName(uft::Value* out) {
  *out = uft::predefinedAtom(uft::atoms::k_xda__SplicerDOM);
}

int SplicerDOM::getCapabilities() { return 8 | (m_inner->getCapabilities() & 0x10000); }

void SplicerDOM::getRootNode(mdom::Node* out) {
  m_inner->getRootNode(out);
  // The main splice has a null key and an otherwise default site with the layer's mode: no parent
  // above it, no splice point, and node properties kept directly in the layer below.
  adoptNode(*out, uft::Value());
}

void SplicerDOM::createDelegatingTraversal(uft::Value* out, const mdom::Node& node,
                                           const uft::Value& key) {
  SpliceSite site;
  site.mode = m_mode;
  site.key = key;
  *out = mdom::TraversalRef::make(new SplicerTraversal(this, node.traversal(), std::move(site)));
  ++m_liveSplices;
}

void SplicerDOM::traversalReleased(mdom::DelegatingTraversal* traversal) {
  // The entry on the inner traversal is cleared before the splice is queued, so a lookup by key
  // during the deletions cannot hand out a splice that is about to go.
  traversal->target()->setTraversalProperty(traversal->key(), uft::Value());
  --m_liveSplices;
  // Deleting a splice releases the nodes of its site, which may hold the
  // last count of the splice around it, and so on for each level of nesting:
  // the outermost release deletes them one after another, not each inside
  // the last (which ran the stack out at a few thousand nested tables).
  m_released.push_back(traversal);
  // A call that arrives while a splice is being deleted only queues its own. If deleting A
  // releases B, B is pushed here, the call returns, and the outer loop deletes B once A is gone.
  if (m_deleting) return;
  m_deleting = true;
  while (!m_released.empty()) {
    mdom::DelegatingTraversal* next = m_released.back();
    m_released.pop_back();
    delete next;
  }
  m_deleting = false;
}

void SplicerDOM::adoptNode(mdom::Node& node, const uft::Value& key) {
  mdom::Traversal* inner = node.traversal();
  if (inner == nullptr) return;
  uft::Value cached;
  inner->getTraversalProperty(&cached, key);
  if (mdom::TraversalRef::fromValue(cached) == nullptr) {
    createDelegatingTraversal(&cached, node, key);
    inner->setTraversalProperty(key, cached);
  }
  node = mdom::Node(node.handle(), mdom::TraversalRef::fromValue(cached)->traversal);
}

uft::Value SplicerDOM::getEnvironmentValue(const uft::Value& key) const {
  const uft::Value* found = uft::Dict::find(m_environment, key);
  return found != nullptr ? *found : uft::Value();
}

void SplicerDOM::setEnvironmentValue(const uft::Value& key, const uft::Value& value) {
  // Clearing a value that is not set also ends here, since both sides are null, and marks nothing.
  if (getEnvironmentValue(key) == value) return;
  if (value.isNull()) {
    uft::Dict::lookup(m_environment, key, uft::kLookupRemove);
  } else {
    *uft::Dict::lookup(m_environment, key, uft::kLookupFindOrInsert) = value;
  }
  mdom::Node root;
  m_inner->getRootNode(&root);
  // The mark goes to the layer below, where the splices read their flags; markChanged of a splice
  // does nothing. 17 is 0x11, and its 0x10 part makes contextFlags answer 10 for the nodes under
  // the root, so the new value reaches them all.
  if (!root.isNull()) root.traversal()->markChanged(root, 17);
}

mdom::Node SplicerDOM::innerNodeOf(const mdom::Node& node, PositionContext* context) {
  mdom::Node current = node;
  // Each round leaves a splice for its host, one level up the expansion.
  for (int rounds = 0; rounds < 4096; ++rounds) {
    auto* splice = dynamic_cast<SplicerTraversal*>(current.traversal());
    if (splice == nullptr || splice->layer() != this) return mdom::Node();
    mdom::Node in(current.handle(), splice->target());
    // When the splice lies directly on the inner DOM, the mapping is just a change of traversal.
    // Otherwise the node belongs to content made for the host, and the host's rule has to
    // translate it.
    if (in.traversal()->getDocument() == m_inner) return in;
    mdom::Node host = splice->site().host;
    if (host.isNull()) return mdom::Node();
    auto* hostSplice = dynamic_cast<SplicerTraversal*>(host.traversal());
    if (hostSplice == nullptr) return mdom::Node();
    const ExpansionRule* rule = hostSplice->ruleOf(host);
    mdom::Node hostInner(host.handle(), hostSplice->target());
    mdom::Node mapped;
    if (isTransformed(rule, *hostSplice)) {
      rule->transformer.object->innerNodeOf(mapped, *hostSplice, hostInner, in, context);
    } else {
      mapped = hostInner;
    }
    if (mapped.isNull()) return mdom::Node();
    mdom::DOM* dom = mapped.traversal()->getDocument();
    if (dom == m_inner) return mapped;
    // A node mapped into this layer is followed from where it landed. One in some other DOM cannot
    // be followed further, so the search goes on from the host itself.
    current = dom == this ? mapped : host;
  }
  return mdom::Node();
}

namespace {

int processWalk(const mdom::Node& root, int force, bool enterAll);

// Processes node when its changes (or force) ask for it; answers whether the
// walk enters its children.
bool processNode(const mdom::Node& node, int force, bool enterAll, int* result) {
  auto* splice = dynamic_cast<SplicerTraversal*>(node.traversal());
  if (splice == nullptr) return true;
  if (!enterAll && force == 0) {
    int changed = splice->changeFlags(node);
    // Flags of 0 end the walk for the whole subtree, so an unchanged branch costs one query.
    if (changed == 0) return false;
    // Such a change affects everything beneath the node, so a nested walk processes the node and
    // all its descendants, and false keeps the outer walk from entering them again. The nested
    // walk has enterAll set and never comes through here, so the recursion is one level deep.
    if ((changed & 0x6) != 0) {
      *result = std::min(*result, processWalk(node, 1, true));
      return false;
    }
  }
  const ExpansionRule* rule = splice->ruleOf(node);
  // The lowest answer of the transformers wins, so the 2 that processWalk starts with survives
  // only if none of them returns less.
  if (isTransformed(rule, *splice)) {
    *result = std::min(*result, rule->transformer.object->process(node, enterAll ? 1 : force));
  }
  return true;
}

// Depth first from root, each level keeping its own node and moving on to
// its sibling: the nodes a laid-out element shows (its area tree) answer no
// parent that leads back to the element, so a walk that climbs back up
// would lose the element's later siblings.
int processWalk(const mdom::Node& root, int force, bool enterAll) {
  int result = 2;
  std::vector<mdom::Node> path{root};
  bool entering = true;
  while (!path.empty()) {
    if (entering && processNode(path.back(), force, enterAll, &result)) {
      mdom::Node child = path.back();
      child.traversal()->moveToChild(child, 0, false);
      if (!child.isNull()) {
        path.push_back(child);
        continue;
      }
    }
    // Only the root is left, so the walk ends before its own siblings are touched.
    if (path.size() == 1) break;
    mdom::Node& last = path.back();
    last.traversal()->moveToSibling(last, 1, false);
    entering = !last.isNull();
    // With entering now false, the next round moves the parent on to its sibling instead of
    // processing it again. For a root with children a and b, where a holds a1, the order is root,
    // a, a1, b.
    if (!entering) path.pop_back();
  }
  return result;
}

}  // namespace

int processChanges(const mdom::Node& node, int force) { return processWalk(node, force, false); }

}  // namespace xda
