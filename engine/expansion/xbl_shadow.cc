#include "expansion/xbl_shadow.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "dom/delegating_traversal.h"
#include "dom/link_value.h"
#include "dom/traversal.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expression_builders.h"
#include "expansion/content_transformer.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "expansion/path_matcher.h"
#include "expansion/splicer_dom.h"
#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/tuple.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"

namespace xda {
namespace {

constexpr uint32_t kInstancePresentationFlag = 0x100;
// Bound of the nodes one include expression may select.
constexpr size_t kMaxSelected = 100000;
// Bound of the steps of one walk up a tree.
constexpr int kMaxDepth = 100000;

const uft::Value& shadowRootKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

const uft::Value& shadowHostKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

const uft::Value& shadowViewHostKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

const uft::Value& distributionKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

// The entry of a node above distributed ones in a distribution Dict.
const uft::Value& distributionMarker() {
  static const uft::Value marker = uft::Token::create();
  return marker;
}

const uft::Value& allAtom() {
  static const uft::Value all = uft::String::atomFromCString("all");
  return all;
}

uft::Value referenceOf(const mdom::Node& node, int kind) {
  uft::Value reference;
  node.traversal()->getReference(&reference, node, kind);
  return reference;
}

// The node at the bottom of the layers node is seen through.
mdom::Node bottomOf(const mdom::Node& node) {
  mdom::Node bottom = node;
  while (auto* layer = dynamic_cast<mdom::DelegatingTraversal*>(bottom.traversal())) {
    bottom = mdom::Node(bottom.handle(), layer->target());
  }
  return bottom;
}

// The key of node in distribution Dicts and assigned lists.
uft::Value entryKeyOf(const mdom::Node& node) {
  return node.isNull() ? uft::Value() : referenceOf(bottomOf(node), mdom::kWeakReference);
}

// The node a stored reference names, in the view of like when like is a
// node of the expanding layer.
mdom::Node seenAs(const mdom::Node& like, const uft::Value& reference) {
  mdom::Node found = bottomOf(mdom::Node::fromValue(reference));
  if (auto* view = dynamic_cast<ExpanderTraversal*>(like.traversal()); view && !found.isNull()) {
    view->adoptNode(found);
  }
  return found;
}

uft::Value propertyOf(const mdom::Node& node, const uft::Value& key) {
  uft::Value value;
  node.traversal()->getNodeProperty(&value, node, key);
  return value;
}

uft::Value entryOf(const uft::Value& dict, const mdom::Node& node) {
  const uft::Value key = entryKeyOf(node);
  if (key.isNull()) return key;
  const uft::Value* found = uft::Dict::find(dict, key);
  return found != nullptr ? *found : uft::Value();
}

// The insertion points of a shadow tree, in document order.
std::vector<mdom::Node> insertionPointsOf(const mdom::Node& root) {
  std::vector<mdom::Node> points;
  mdom::Node current;
  int flags = mdom::kStepStart | mdom::kStepReportEntries;
  for (;;) {
    flags = root.traversal()->step(root, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) break;
    if (static_cast<NameId>(current.traversal()->nodeType(current)) == nameIdOf(kXblContent)) {
      points.push_back(current);
    }
  }
  return points;
}

// An insertion point's "include" attribute as written (null without one).
uft::Value includeOf(const mdom::Node& point) {
  uft::Value include;
  point.traversal()->getAttribute(&include, point, attributeConfig(kIncludeOrdinal));
  return include;
}

// The expression of an "include" attribute, or null when it does not parse.
uft::Value selectorOf(const uft::Value& include) {
  if (const mdom::GenericAttributeValue* parsed = mdom::GenericAttributeValue::fromValue(include)) {
    return parsed->value;
  }
  return uft::Value();
}

// Records node, selected for point, in the distribution Dict: a node whose
// way up reaches element, through nodes not yet recorded or above other
// distributed nodes, is distributed, and every node on that way is marked.
bool recordDistributed(uft::Value& dict, const mdom::Node& element, const mdom::Node& node, const uft::Value& point) {
  std::vector<uft::Value> between;
  mdom::Node up = node;
  int depth = 0;
  for (; depth < kMaxDepth; ++depth) {
    up.traversal()->moveToParent(up);
    if (up.isNull()) return false;
    if (up.sameNode(element)) break;
    uft::Value key = entryKeyOf(up);
    if (key.isNull()) return false;  // a node that cannot be named is not distributed
    const uft::Value* entry = uft::Dict::find(dict, key);
    if (entry != nullptr && *entry == distributionMarker()) break;
    between.push_back(std::move(key));
  }
  if (depth == kMaxDepth) return false;
  for (const uft::Value& key : between) {
    *uft::Dict::lookup(dict, key, uft::kLookupFindOrInsert) = distributionMarker();
  }
  *uft::Dict::lookup(dict, entryKeyOf(node), uft::kLookupFindOrInsert) = point;
  return true;
}

// The shadow root of element, of the kind of record, made in the DOM of the
// kind's template and stored on holder; the empty node without a template.
mdom::Node makeShadowRoot(const mdom::Node& holder, const OwnNameRecord& record) {
  mdom::Node shadowTemplate = mdom::Node::fromValue(record.value2);
  if (shadowTemplate.isNull()) return mdom::Node();
  mdom::Traversal* traversal = shadowTemplate.traversal();
  mdom::Node root(0, traversal);
  uft::Value name = uft::String::atomFromCString("#shadow");
  // createNode answers false for the nodes it makes; the handle tells.
  (void)traversal->createNode(root, mdom::kSubtreeRootNode, &name);
  if (root.handle() == 0) return mdom::Node();
  holder.traversal()->setNodeProperty(holder, shadowRootKey(), referenceOf(root, mdom::kStrongReference));
  traversal->setNodeProperty(root, shadowHostKey(), referenceOf(holder, mdom::kWeakReference));
  mdom::Node child = shadowTemplate;
  for (traversal->moveToChild(child, 0, false); !child.isNull();
       traversal->moveToSibling(child, 1, false)) {
    mdom::Node copy = child;
    (void)traversal->cloneNode(copy, true);
    if (copy.handle() != 0 && copy != child) traversal->insertChild(root, copy, nullptr);
  }
  return root;
}

}  // namespace

mdom::Node shadowRootOf(Processor& processor, const mdom::Node& element, NameId id, bool create) {
  if (element.isNull() || !isDocumentNameId(id)) return mdom::Node();
  const OwnNameRecord* record = processor.ownNames().record(id);
  const bool perInstance = record != nullptr && (record->flags & kInstancePresentationFlag) != 0;
  const mdom::Node holder = perInstance ? element : processor.sourceNodeOf(element);
  mdom::Node root = mdom::Node::fromValue(propertyOf(holder, shadowRootKey()));
  const bool made = root.isNull();
  if (made) {
    if (!create || record == nullptr) return mdom::Node();
    root = makeShadowRoot(holder, *record);
    if (root.isNull()) return root;
  }
  if (auto* view = dynamic_cast<ExpanderTraversal*>(element.traversal())) view->adoptNode(root);
  if (create) {
    root.traversal()->setNodeProperty(root, shadowViewHostKey(), referenceOf(element, mdom::kWeakReference));
  }
  if (made) distribute(element, root);
  return root;
}

mdom::Node boundElementOf(const mdom::Node& node) {
  mdom::Node up = node;
  for (int depth = 0; depth < kMaxDepth && !up.isNull(); ++depth) {
    if (up.traversal()->nodeType(up) == mdom::kSubtreeRootNode) {
      return seenAs(node, propertyOf(up, shadowHostKey()));
    }
    up.traversal()->moveToParent(up);
  }
  return mdom::Node();
}

void distribute(const mdom::Node& element, const mdom::Node& root) {
  mdom::Traversal* traversal = element.traversal();
  const std::vector<mdom::Node> points = insertionPointsOf(root);
  if (points.empty()) {
    traversal->setNodeProperty(element, distributionKey(), uft::Value());
    return;
  }
  const bool changed = traversal->changeFlags(element) != 0;
  for (const mdom::Node& point : points) {
    if (changed) point.traversal()->markChanged(point, 1);
  }
  // One insertion point without a selection takes the children as they are.
  if (points.size() == 1 && includeOf(points[0]).isNull()) {
    setAssignedNodes(points[0], uft::Value());
    uft::Value all = uft::Dict::create(1);
    *uft::Dict::lookup(all, allAtom(), uft::kLookupFindOrInsert) = entryKeyOf(points[0]);
    traversal->setNodeProperty(element, distributionKey(), all);
    return;
  }
  static const uft::Value everything = [] {
    uft::Value expression;
    xpath::parseExpression(&expression, "*");
    return expression;
  }();
  uft::Value dict = uft::Dict::create(8);
  for (const mdom::Node& point : points) {
    const uft::Value include = includeOf(point);
    const uft::Value selector = include.isNull() ? everything : selectorOf(include);
    std::vector<uft::Value> assigned;
    if (!selector.isNull()) {
      const uft::Value pointKey = entryKeyOf(point);
      xpath::Context evaluation(element, 1, nullptr);
      mdom::Node found;
      for (size_t count = 0; count < kMaxSelected && traversal->nextValueNode(selector, &evaluation, &found); ++count) {
        // A node taken by an earlier point stays with it.
        const uft::Value key = entryKeyOf(found);
        if (key.isNull() || uft::Dict::find(dict, key) != nullptr) continue;
        if (recordDistributed(dict, element, found, pointKey)) assigned.push_back(key);
      }
    }
    setAssignedNodes(point, uft::Tuple::fromArray(assigned.data(), assigned.size()));
  }
  traversal->setNodeProperty(element, distributionKey(), dict);
}

mdom::Node insertionPointFor(const mdom::Node& element, mdom::NodeList& list, int index, int* count) {
  *count = 1;
  const uft::Value dict = propertyOf(element, distributionKey());
  if (!uft::Dict::isDict(dict)) return mdom::Node();
  if (const uft::Value* all = uft::Dict::find(dict, allAtom())) return seenAs(element, *all);
  uft::Value entry;
  for (int i = index; i < list.length(); ++i) {
    mdom::Node item;
    list.item(&item, i);
    entry = entryOf(dict, item);
    if (entry != distributionMarker()) break;
    ++*count;
  }
  if (entry.isNull() || entry == distributionMarker()) return mdom::Node();
  return seenAs(element, entry);
}

bool flattenedParent(mdom::Node& cursor, const mdom::Node& origin) {
  if (cursor.traversal() == nullptr) return false;
  const mdom::Node child = cursor;
  cursor.traversal()->moveToParent(cursor);
  if (cursor.isNull()) return false;
  const int type = cursor.traversal()->nodeType(cursor);
  if (type == mdom::kSubtreeRootNode) {
    cursor = seenAs(cursor, propertyOf(cursor, shadowViewHostKey()));
    return !cursor.isNull();
  }
  if (!isDocumentNameId(static_cast<NameId>(type))) return true;
  const uft::Value dict = propertyOf(cursor, distributionKey());
  if (!uft::Dict::isDict(dict)) return true;
  const uft::Value* all = uft::Dict::find(dict, allAtom());
  uft::Value point = all != nullptr ? *all : entryOf(dict, child);
  if (point == distributionMarker()) {
    // child lies above distributed nodes: the point is the one that took
    // the nearest node on the way up from origin, when origin is below one.
    point = uft::Value();
    mdom::Node walker = origin;
    for (int depth = 0; depth < kMaxDepth && !walker.isNull() && !walker.sameNode(cursor); ++depth) {
      uft::Value entry = entryOf(dict, walker);
      if (entry == distributionMarker()) break;
      if (!entry.isNull()) {
        point = entry;
        break;
      }
      walker.traversal()->moveToParent(walker);
    }
  }
  if (mdom::Node found = seenAs(cursor, point); !found.isNull()) cursor = found;
  return true;
}

FlattenedAncestorPath::FlattenedAncestorPath(const mdom::Node& start, const mdom::Node& end) {
  // A shadow root stands for its host; without one the path ends.
  auto hostFor = [](mdom::Node& node) {
    if (node.traversal()->nodeType(node) != mdom::kSubtreeRootNode) return true;
    node = seenAs(node, propertyOf(node, shadowViewHostKey()));
    return !node.isNull();
  };
  mdom::Node current = start;
  for (int depth = 0; depth < kMaxDepth && !current.isNull() && !current.sameNode(end); ++depth) {
    if (!hostFor(current) || current.sameNode(end)) break;
    m_nodes.push_back(current);
    current.traversal()->moveToParent(current);
  }
  std::reverse(m_nodes.begin(), m_nodes.end());
}

void FlattenedAncestorPath::item(mdom::Node* out, int index) {
  if (index < 0 || index >= length()) {
    out->clear();
    return;
  }
  *out = m_nodes[static_cast<size_t>(index)];
}

namespace {

// The shadow root of the element node of splice, in the layer below.
mdom::Node shownShadowRoot(SplicerTraversal& splice, const mdom::Node& node) {
  mdom::Node inner(node.handle(), splice.target());
  NameId id = static_cast<NameId>(inner.traversal()->nodeType(inner));
  mdom::Node root = shadowRootOf(*splice.layer()->processor(), inner, id, true);
  return root.isNull() ? root : mdom::Node(root.handle(), splice.target());
}

// Puts node (a node of the shadow tree under root, one layer down) into the
// splice that shows element's shadow tree.
void enterShadowTree(mdom::Node& node, SplicerTraversal& splice, const mdom::Node& element, const mdom::Node& root) {
  SplicerTraversal::enterSplice(
      node, splice.layer(),
      SpliceSite{element, element, element, root, 1, splice.mode(), nodeToken(element), splice.site().propertyKey});
}

}  // namespace

bool ShadowTreeTransformer::toChild(int, SplicerTraversal& splice, mdom::Node& node, int index,
                                    bool elementsOnly) {
  const mdom::Node element = node;
  const mdom::Node root = shownShadowRoot(splice, element);
  node.clear();
  if (root.isNull()) return false;
  mdom::Node child = root;
  child.traversal()->moveToChild(child, index, elementsOnly);
  if (child.isNull()) return false;
  node = child;
  enterShadowTree(node, splice, element, root);
  return true;
}

int ShadowTreeTransformer::childCount(SplicerTraversal& splice, const mdom::Node& node,
                                      bool elementsOnly) {
  const mdom::Node root = shownShadowRoot(splice, node);
  return root.isNull() ? 0 : root.traversal()->childCount(root, elementsOnly);
}

void ShadowTreeTransformer::innerNodeOf(mdom::Node& out, SplicerTraversal&, const mdom::Node&,
                                        const mdom::Node& node, PositionContext*) {
  out = node;
}

PathStep* ShadowTreeTransformer::pathStep(int, mdom::NodeList& path, int index, const mdom::Node& node,
                                          PositionContext* context) {
  auto& splice = *static_cast<SplicerTraversal*>(node.traversal());
  mdom::Node next;
  path.item(&next, index + 1);
  if (next.isNull()) return nullptr;
  mdom::Node parent = next;
  parent.traversal()->moveToParent(parent);
  if (parent.isNull()) return nullptr;
  if (parent.traversal()->nodeType(parent) == mdom::kSubtreeRootNode) {
    // next lies directly in the shadow tree.
    mdom::Node entered(next.handle(), splice.target());
    enterShadowTree(entered, splice, node, mdom::Node(parent.handle(), splice.target()));
    return new NodePathStep(std::make_unique<mdom::AncestorPath>(entered, node));
  }
  // next is a child of the element, shown where its insertion point is.
  mdom::Node element;
  path.item(&element, index);
  int count = 0;
  const mdom::Node point = insertionPointFor(element, path, index + 1, &count);
  if (point.isNull()) return nullptr;
  auto step = std::make_unique<ShadowPathStep>(count, next, point, node, context);
  return step->nodeList() != nullptr ? step.release() : nullptr;
}

ShadowPathStep::ShadowPathStep(int length, const mdom::Node& next, const mdom::Node& insertionPoint,
                               const mdom::Node& element, PositionContext* context)
    : m_length(length), m_path(next, insertionPoint), m_matcher(PathMatcher::create(m_path, 0, element, context)) {
  takeOccurrence();
}

ShadowPathStep::~ShadowPathStep() = default;

bool ShadowPathStep::takeOccurrence() {
  m_current.reset();
  if (m_matcher == nullptr || m_matcher->nodeList() == nullptr) return false;
  // The occurrence without the bound element, which the step's caller holds.
  m_current = std::make_unique<mdom::NodeListTail>(m_matcher->nodeList(), 1);
  return true;
}

bool ShadowPathStep::advance() {
  m_current.reset();
  if (m_matcher == nullptr || !m_matcher->advance()) return false;
  return takeOccurrence();
}

uft::Value ShadowPathStep::value() { return m_matcher != nullptr ? m_matcher->value() : uft::Value(); }

void ShadowPathStep::Path::item(mdom::Node* out, int index) {
  if (index == m_insertionPath.length()) {
    *out = m_next;
  } else {
    m_insertionPath.item(out, index);
  }
}

ShadowTreeTransformer* ShadowTreeTransformer::instance() {
  static ShadowTreeTransformer transformer;
  return &transformer;
}

}  // namespace xda
