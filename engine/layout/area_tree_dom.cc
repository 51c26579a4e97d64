#include "layout/area_tree_dom.h"

#include "dom/attr_config.h"
#include "expansion/splicer_dom.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/struct_type.h"
#include "layout/area_tree_node.h"
#include "layout/area_tree_record.h"
#include "layout/value_access.h"
#include "vocabulary/known_name_services.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

// The mode in which the splicing layer shows a formatting root's area tree.
constexpr int32_t kRenderingMode = 5;

mdom::DOM* documentOf(const mdom::Node& node) {
  return node.traversal() != nullptr ? node.traversal()->getDocument() : nullptr;
}

// The node value a handle stands for, with a reference; null for 0.
uft::Value valueOfHandle(uintptr_t handle) {
  return handle != 0 ? uft::Value::fromWord(handle) : uft::Value();
}

AreaTreeNode* nodeOfHandle(const mdom::Node& node) {
  return node.handle() != 0 ? nodeOf(valueOfHandle(node.handle())) : nullptr;
}

// The source node an area node of an area-tree document stands for; any
// other node itself.
mdom::Node sourceOf(const mdom::Node& context) {
  auto* dom = dynamic_cast<AreaTreeDOM*>(context.traversal());
  AreaTreeNode* area = dom != nullptr ? nodeOfHandle(context) : nullptr;
  return area != nullptr ? sourcePosition(area, dom->source()) : context;
}

class WrappedLinkAccessor final : public mdom::LinkAccessor {
 public:
  void target(mdom::Node* out, const uft::Value& link, const mdom::Node& context) const override {
    mdom::Link::target(out, wrappedOf(link), sourceOf(context));
  }
  void nextTarget(mdom::Node* out, const uft::Value& link, const mdom::Node& context,
                  intptr_t* state) const override {
    mdom::Link::nextTarget(out, wrappedOf(link), sourceOf(context), state);
  }
  void endTargets(const uft::Value& link, const mdom::Node& context, intptr_t state) const override {
    mdom::Link::endTargets(wrappedOf(link), sourceOf(context), state);
  }

 private:
  static uft::Value wrappedOf(const uft::Value& link) {
    const WrappedLink* payload = uft::structPayload<WrappedLink>(link, WrappedLink::descriptor());
    return payload != nullptr ? payload->wrapped : uft::Value();
  }
};

uft::Value wrappedLinkText(const uft::StructDescriptor*, void* payload) {
  uft::Value text = uft::StringBuffer::create(32);
  uft::StringBuffer::appendCString(text, "layout::WrappedLink[");
  uft::StringBuffer::appendValue(text, static_cast<WrappedLink*>(payload)->wrapped);
  uft::StringBuffer::appendCString(text, "]");
  return text.toString();
}

bool queryWrappedLink(const uft::StructDescriptor*, void*, const uft::Value& iface, void* out) {
  if (iface.atomIndex() != uft::atoms::k_mdom__Link__accessor) return false;
  static const WrappedLinkAccessor accessor;
  if (out != nullptr) *static_cast<const mdom::LinkAccessor**>(out) = &accessor;
  return true;
}

class ContentLinkAccessor final : public xda::SingleTargetLinkAccessor {
 public:
  void target(mdom::Node* out, const uft::Value&, const mdom::Node& context) const override {
    const mdom::Node source = sourceOf(context);
    auto* layer = dynamic_cast<xda::SplicerDOM*>(documentOf(source));
    *out = layer != nullptr ? layer->innerNodeOf(source, nullptr) : mdom::Node();
  }
};

bool queryContentLink(const uft::StructDescriptor*, void*, const uft::Value& iface, void* out) {
  if (iface.atomIndex() != uft::atoms::k_mdom__Link__accessor) return false;
  static const ContentLinkAccessor accessor;
  if (out != nullptr) *static_cast<const mdom::LinkAccessor**>(out) = &accessor;
  return true;
}

}  // namespace

AreaTreeDOM::AreaTreeDOM(const mdom::Node& source, ProblemReporter* reporter, const uft::Value& space)
    : mdom::DOM(documentOf(source) != nullptr ? documentOf(source)->getContext() : 0),
      m_source(source),
      m_reporter(reporter),
      m_space(space) {}

AreaTreeDOM::~AreaTreeDOM() { m_source.clear(); }

uintptr_t AreaTreeDOM::handleOf(const uft::Value& node) {
  return nodeOf(node) != nullptr ? node.word() : 0;
}

void AreaTreeDOM::forgetState() {
  m_heldByState = false;
  if (referenceCount() == 0) delete this;
}

void AreaTreeDOM::lastReferenceReleased() {
  if (!m_heldByState) delete this;
}

void AreaTreeDOM::getTypeName(uft::Value* out) {
  *out = uft::String::atomFromCString("layout::AreaTreeDOM");
}

void AreaTreeDOM::getRootNode(mdom::Node* out) {
  uft::Value root;
  if (m_source.traversal() != nullptr && m_source.handle() != 0) root = rootPieceOf(m_source, m_space);
  *out = mdom::Node(handleOf(root), this);
}

void AreaTreeDOM::retainHandle(uintptr_t handle) {
  if (handle != 0) (void)uft::Value::fromWord(handle).leakWord();
}

void AreaTreeDOM::releaseHandle(uintptr_t handle) {
  if (handle == 0) return;
  const uft::Value dropped = uft::Value::adoptWord(handle);  // released as it goes
}

bool AreaTreeDOM::moveTo(mdom::Node& node, const uft::Value& target) {
  node = mdom::Node(handleOf(target), this);
  AreaTreeNode* area = nodeOf(target);
  if (area == nullptr || layout::nodeType(area) != xda::nameIdOf(xda::kXdaSizedContent)) return false;
  return showPlaceholder(node, area);
}

bool AreaTreeDOM::showPlaceholder(mdom::Node& node, AreaTreeNode* area) {
  auto* layer = dynamic_cast<xda::SplicerDOM*>(documentOf(m_source));
  if (layer == nullptr || area->parent == nullptr) return false;
  const mdom::Node parent(handleOf(valueOf(area->parent)), this);
  const uft::Value key = xda::nodeToken(node);
  xda::SplicerTraversal::enterSplice(
      node, layer, xda::SpliceSite{parent, parent, m_source, node, 0, kRenderingMode, key, uft::Value()});
  return true;
}

bool AreaTreeDOM::moveToRoot(mdom::Node& node) {
  getRootNode(&node);
  return false;
}

bool AreaTreeDOM::moveToParent(mdom::Node& node) {
  AreaTreeNode* area = nodeOfHandle(node);
  return moveTo(node, area != nullptr && area->parent != nullptr ? valueOf(area->parent) : uft::Value());
}

bool AreaTreeDOM::moveToChild(mdom::Node& node, int index, bool) {
  AreaTreeNode* area = nodeOfHandle(node);
  AreaTreeNode* child = area != nullptr ? childAt(area, index) : nullptr;
  return moveTo(node, child != nullptr ? valueOf(child) : uft::Value());
}

bool AreaTreeDOM::moveToSibling(mdom::Node& node, int offset, bool) {
  AreaTreeNode* area = nodeOfHandle(node);
  AreaTreeNode* sibling = area != nullptr ? siblingAt(area, offset) : nullptr;
  return moveTo(node, sibling != nullptr ? valueOf(sibling) : uft::Value());
}

int AreaTreeDOM::childCount(const mdom::Node& node, bool) {
  const AreaTreeNode* area = nodeOfHandle(node);
  return area != nullptr ? layout::childCount(area) : 0;
}

bool AreaTreeDOM::createNode(mdom::Node& out, int, const uft::Value*) {
  out = mdom::Node();
  return true;
}

bool AreaTreeDOM::cloneNode(mdom::Node& node, bool) {
  node = mdom::Node();
  return true;
}

bool AreaTreeDOM::importNode(mdom::Node& node, const mdom::Node&, bool) {
  node = mdom::Node();
  return true;
}

int AreaTreeDOM::nodeType(const mdom::Node& node) {
  const AreaTreeNode* area = nodeOfHandle(node);
  return area != nullptr ? static_cast<int>(layout::nodeType(area)) : mdom::kInvalidNodeType;
}

void AreaTreeDOM::nodeName(uft::Value* out, const mdom::Node& node) {
  const AreaTreeNode* area = nodeOfHandle(node);
  *out = area != nullptr ? xda::nameOfId(layout::nodeType(area)) : uft::Value();
}

void AreaTreeDOM::textValue(uft::Value* out, const mdom::Node&, int, int) {
  *out = uft::predefinedAtom(uft::atoms::kEmptyString);
}

intptr_t AreaTreeDOM::nextAttribute(const mdom::Node& node, int selector, intptr_t position,
                                    const uft::Value** name, const uft::Value** value) {
  const AreaTreeNode* area = nodeOfHandle(node);
  if (selector == 0 || area == nullptr) return 0;
  const intptr_t next =
      layout::nextAttribute(area, selector, position, &m_attributeName, &m_attributeValue);
  *name = &m_attributeName;
  *value = &m_attributeValue;
  return next;
}

void AreaTreeDOM::endAttributes(const mdom::Node&, int, intptr_t) {
  m_attributeName.release();
  m_attributeValue.release();
}

void AreaTreeDOM::getAttribute(uft::Value* out, const mdom::Node& node, const uft::Value& name) {
  const AreaTreeNode* area = nodeOfHandle(node);
  if (area == nullptr) {
    *out = uft::Value();
  } else if (mdom::AttrConfig::fromValue(name) != nullptr) {
    *out = attributeValue(area, name);
  } else {
    *out = attribute(area, name);
  }
}

int AreaTreeDOM::changeFlags(const mdom::Node&) { return m_sourceChanged ? 3 : 0; }

void AreaTreeDOM::getNodeProperty(uft::Value* out, const mdom::Node& node, const uft::Value& key) {
  const AreaTreeNode* area = nodeOfHandle(node);
  *out = area != nullptr ? attribute(area, key) : uft::Value();
}

void AreaTreeDOM::setNodeProperty(const mdom::Node& node, const uft::Value& key,
                                  const uft::Value& value) {
  if (AreaTreeNode* area = nodeOfHandle(node)) layout::setAttribute(area, key, value);
}

void AreaTreeDOM::getTraversalProperty(uft::Value* out, const uft::Value& key) {
  *out = findIn(m_values, key);
}

void AreaTreeDOM::setTraversalProperty(const uft::Value& key, const uft::Value& value) {
  storeIn(m_values, key, value);
}

const uft::StructDescriptor* WrappedLink::descriptor() {
  static const uft::StructDescriptor record = [] {
    uft::StructDescriptor d = uft::StructTypeOps<WrappedLink>::make("layout::WrappedLink");
    d.toString = wrappedLinkText;
    d.query = queryWrappedLink;
    return d;
  }();
  return &record;
}

uft::Value WrappedLink::make(const uft::Value& link) {
  return uft::makeStruct<WrappedLink>(descriptor(), link);
}

const uft::StructDescriptor* AreaTreeContentLink::descriptor() {
  static const uft::StructDescriptor record = [] {
    uft::StructDescriptor d = uft::StructTypeOps<AreaTreeContentLink>::make("layout::AreaTreeContentLink");
    d.query = queryContentLink;
    return d;
  }();
  return &record;
}

const uft::Value& AreaTreeContentLink::shared() {
  static const uft::Value link = uft::makeStruct<AreaTreeContentLink>(descriptor(), uft::Value());
  return link;
}

const AreaNodeLinkAccessor& AreaNodeLinkAccessor::instance() {
  static const AreaNodeLinkAccessor accessor;
  return accessor;
}

void AreaNodeLinkAccessor::target(mdom::Node* out, const uft::Value& link,
                                  const mdom::Node& context) const {
  auto* dom = dynamic_cast<AreaTreeDOM*>(context.traversal());
  *out = dom != nullptr ? mdom::Node(AreaTreeDOM::handleOf(link), dom) : mdom::Node();
}

}  // namespace layout
