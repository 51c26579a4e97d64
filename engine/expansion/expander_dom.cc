// The expanding layer: views over the source tree, the per-view change flags
// and the layer's DOM object. Styled attribute values are in
// styled_attributes.cc.

#include "expansion/expander_dom.h"

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expanded_node_reference.h"
#include "expansion/node_steps_internal.h"
#include "expansion/xbl_shadow.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "vocabulary/known_name_services.h"

namespace xda {
namespace {

uft::Value changeFlagsKey() { return uft::predefinedAtom(uft::atoms::k_changeFlags); }

// How deep shadow trees inside shadow trees are cleared.
constexpr int kMaxShadowNesting = 256;

// The change state "everything changed": a float, never an integer.
uft::Value everythingChanged() { return uft::Value::fromFloat(0.5f); }

}  // namespace

ExpanderTraversal::ExpanderTraversal(ExpanderDOM* dom, mdom::Traversal* inner,
                                     const uft::Value& key, const mdom::Node& host)
    : DelegatingTraversal(dom, inner, key), m_layer(dom), m_host(host) {}

// The source does the climb on the shared handle. Its result tells whether it put node into
// another traversal; only then must node be wrapped into this view again.
bool ExpanderTraversal::moveToParent(mdom::Node& node) {
  mdom::Node keep(0, this);  // node may hold this view's last count
  bool assigned = target()->moveToParent(node);
  // Handle and source traversal must both match the host's, since a handle alone does not identify
  // a node. On a match the climb has left the hosted tree and goes on in the host's own view.
  if (!node.isNull() && !m_host.isNull() && node.handle() == m_host.handle()) {
    auto* hostView = dynamic_cast<ExpanderTraversal*>(m_host.traversal());
    mdom::Traversal* reached = assigned ? node.traversal() : target();
    if (hostView != nullptr && hostView->target() == reached) {
      node = m_host;
      return true;
    }
  }
  if (assigned) adoptNode(node);
  return assigned;
}

void ExpanderTraversal::nodeName(uft::Value* out, const mdom::Node& node) {
  int type = target()->nodeType(node);
  if (mdom::nodeKind(type) == mdom::kTextNode) {
    *out = uft::predefinedAtom(uft::atoms::k__text);
  } else if (isKnownNameId(static_cast<NameId>(type)) && type > 0xff) {
    *out = nameOfId(static_cast<NameId>(type));
  } else {
    target()->nodeName(out, node);
  }
}

// Merges this view's mark with the source's flags. A mark that is no integer gives 3 at once. An
// integer is shifted back by two with bit 0 set, so a mark of 0, as left on ancestors, adds 1 and
// a mark of 1 adds 5.
int ExpanderTraversal::changeFlags(const mdom::Node& node) {
  uft::Value state;
  getNodeProperty(&state, node, changeFlagsKey());
  if (!state.isNull() && !state.isInt()) return 3;
  int flags = target()->changeFlags(node);
  if (state.isInt()) flags |= (state.asInt() << 2) | 1;
  if ((flags & mdom::kChangedReplaced) != 0) {
    int kind = mdom::nodeKind(target()->nodeType(node));
    if (kind != mdom::kTextNode && kind != mdom::kCDATASectionNode) return 3;
  }
  return flags;
}

void ExpanderTraversal::markChanged(const mdom::Node& node, int bits) {
  m_layer->countChange();
  uft::Value old;
  getNodeProperty(&old, node, changeFlagsKey());
  if ((bits & mdom::kChangedNew) != 0) {
    setNodeProperty(node, changeFlagsKey(), everythingChanged());
  } else if (old.isNull() || old.isInt()) {
    // The two low bits are dropped and the rest is merged with the earlier mark: bits 4 store 1, a
    // later 8 makes it 3, and changeFlags then adds 13. A mark of everythingChanged is never
    // narrowed to an integer here.
    int stored = (bits >> 2) | (old.isInt() ? old.asInt() : 0);
    setNodeProperty(node, changeFlagsKey(), uft::Value::fromInt(stored));
  }
  // A node that already had a mark passed it up when it was first marked, so the climb is not
  // repeated.
  if (!old.isNull()) return;
  // First change since the last clear: every unmarked ancestor learns that
  // something below it changed; the listener hears of a chain that reaches
  // the top. Below a bound element the chain goes up the flattened tree,
  // through the insertion point that shows the changed node.
  const mdom::Node origin(node.handle(), this);
  mdom::Node current = origin;
  for (;;) {
    mdom::Node parent = current;
    parent.traversal()->moveToParent(parent);
    if (!parent.isNull() && isDocumentNameId(static_cast<NameId>(parent.traversal()->nodeType(parent)))) {
      // flattenedParent turns the child it is given into its parent, so the child is put back
      // first. If it finds none, the cleared node ends the climb as the top would.
      parent = current;
      if (!flattenedParent(parent, origin)) parent.clear();
    }
    if (parent.isNull()) {
      if (m_layer->changeObserver() != nullptr) m_layer->changeObserver()->nodeChanged(current);
      return;
    }
    uft::Value mark;
    // The climb can cross from a hosted view into its host's, so marks are read and written
    // through the parent's own traversal, not through this one.
    parent.traversal()->getNodeProperty(&mark, parent, changeFlagsKey());
    if (!mark.isNull()) return;
    parent.traversal()->setNodeProperty(parent, changeFlagsKey(), uft::Value::fromInt(0));
    current = std::move(parent);
  }
}

void ExpanderTraversal::adoptNode(mdom::Node& node) { m_layer->wrapIntoView(node, key(), m_host); }

void ExpanderTraversal::getReference(uft::Value* out, const mdom::Node& node, int) {
  *out = ExpandedNodeReference::make(this, node);
}

ExpanderDOM::ExpanderDOM(mdom::DOM* inner, Processor* processor)
    : DelegationHost(inner), m_inner(inner), m_processor(processor) {}

// A cached node can hold the last count on a view, and a released view comes back to
// traversalReleased. The entries are therefore dropped while the members are still whole.
ExpanderDOM::~ExpanderDOM() { resetCaches(); }

void ExpanderDOM::getTypeName(uft::Value* out) {
  *out = uft::predefinedAtom(uft::atoms::k_xda__ExpanderDOM);
}

int ExpanderDOM::getCapabilities() {
  return 8 | (m_inner->getCapabilities() & 0x10000);
}

void ExpanderDOM::clearChanges() {
  mdom::Node root;
  getRootNode(&root);
  if (!root.isNull()) clearChangeFlags(root, 0);
  DelegationHost::clearChanges();
}

void ExpanderDOM::clearChangeFlags(const mdom::Node& node, int nesting) {
  mdom::Traversal* traversal = node.traversal();
  mdom::Node current;
  int flags = mdom::kStepStart | mdom::kStepReportEntries;
  for (;;) {
    flags = traversal->step(node, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) return;
    uft::Value mark;
    current.traversal()->getNodeProperty(&mark, current, changeFlagsKey());
    // Marks are passed up to the ancestors, so nothing below an unmarked node needs clearing and
    // its children can be skipped.
    if (mark.isNull()) {
      flags |= mdom::kStepSkipChildren;
      continue;
    }
    current.traversal()->setNodeProperty(current, changeFlagsKey(), uft::Value());
    // The flags of one step feed the next, so a skip asked for at an earlier node is taken back
    // before this node's children are visited.
    flags &= ~mdom::kStepSkipChildren;
    // A bound element's shadow tree is cleared with it.
    const NameId type = static_cast<NameId>(current.traversal()->nodeType(current));
    if (m_processor != nullptr && isDocumentNameId(type) && nesting < kMaxShadowNesting) {
      mdom::Node shadowRoot = shadowRootOf(*m_processor, current, type, true);
      if (!shadowRoot.isNull()) clearChangeFlags(shadowRoot, nesting + 1);
    }
  }
}

// Only makes and counts the view. Unlike wrapIntoView, it does not record it on the source
// traversal under the key.
void ExpanderDOM::createDelegatingTraversal(uft::Value* out, const mdom::Node& node,
                                            const uft::Value& key) {
  *out = mdom::TraversalRef::make(new ExpanderTraversal(this, node.traversal(), key, mdom::Node()));
  ++m_liveViews;
}

void ExpanderDOM::traversalReleased(mdom::DelegatingTraversal* traversal) {
  // The entry under the key goes before the view does; otherwise wrapIntoView would find it and
  // hand out a deleted view.
  traversal->target()->setTraversalProperty(traversal->key(), uft::Value());
  --m_liveViews;
  delete traversal;
}

void ExpanderDOM::adoptNode(mdom::Node& node, const uft::Value& key) {
  wrapIntoView(node, key, mdom::Node());
}

// Keeps one view for each source traversal and key. A view of this layer is first unwrapped to its
// source, so views never stack on each other, and the handle stays valid because both share it.
// When a view is already recorded under the key, it is used as it is and host is ignored.
void ExpanderDOM::wrapIntoView(mdom::Node& node, const uft::Value& key, const mdom::Node& host) {
  mdom::Traversal* inner = node.traversal();
  if (inner == nullptr) return;
  if (auto* view = dynamic_cast<ExpanderTraversal*>(inner)) {
    if (view->layer() == this) inner = view->target();
  }
  uft::Value cached;
  inner->getTraversalProperty(&cached, key);
  if (mdom::TraversalRef::fromValue(cached) == nullptr) {
    cached = mdom::TraversalRef::make(new ExpanderTraversal(this, inner, key, host));
    ++m_liveViews;
    inner->setTraversalProperty(key, cached);
  }
  node = mdom::Node(node.handle(), mdom::TraversalRef::fromValue(cached)->traversal);
}

// A node that is in no expanding view, or is empty, comes back unchanged, so callers need not know
// which layer it is from.
mdom::Node ExpanderDOM::sourceNodeOf(const mdom::Node& node) {
  auto* view = dynamic_cast<ExpanderTraversal*>(node.traversal());
  if (view == nullptr || node.isNull()) return node;
  return mdom::Node(node.handle(), view->target());
}

mdom::Node ExpanderDOM::expandedNodeOf(const mdom::Node& sourceNode) {
  if (sourceNode.isNull()) return mdom::Node();
  mdom::Node top = sourceNode;
  // When toParent fails, top is the last node reached. It must be the source's root for the node
  // to have a counterpart in the main view.
  for (mdom::Node parent = top; toParent(parent);) top = parent;
  mdom::Node innerRoot;
  m_inner->getRootNode(&innerRoot);
  // Nodes inside an expansion (a tree rooted by a container node) have no
  // place in the main view.
  if (!top.sameNode(innerRoot)) return mdom::Node();
  mdom::Node current;
  getRootNode(&current);
  if (current.isNull() || top.sameNode(sourceNode)) return current;
  mdom::Node result = sourceNode;
  static_cast<ExpanderTraversal*>(current.traversal())->adoptNode(result);
  return result;
}

// Extra calls stop at 0. The cached elements are not dropped here: cachedElement ignores them at
// depth 0 and may serve them again after the next raise if no change was counted since.
void ExpanderDOM::lowerAttributeCacheDepth() {
  if (m_attributeCacheDepth > 0) --m_attributeCacheDepth;
  // The rules' attributes are kept for one stretch of the cache at most.
  if (m_attributeCacheDepth == 0) m_ruleAttributes.values.clear();
}

void ExpanderDOM::resetCaches() {
  for (CachedElement& entry : m_cachedElements) entry = CachedElement();
}

// The result points into the cache array and is good until cacheElement reuses the slot. An entry
// stored at change count 7 no longer matches once the count is 8.
ExpanderDOM::CachedElement* ExpanderDOM::cachedElement(const mdom::Node& node) {
  if (m_attributeCacheDepth <= 0) return nullptr;
  auto holds = [&](const CachedElement& entry) {
    return !entry.node.isNull() && entry.node == node && entry.changeCount == m_changeCount;
  };
  if (holds(m_cachedElements[m_lastCachedElement])) return &m_cachedElements[m_lastCachedElement];
  for (size_t i = 0; i < kCachedElements; ++i) {
    if (holds(m_cachedElements[i])) {
      m_lastCachedElement = i;
      return &m_cachedElements[i];
    }
  }
  return nullptr;
}

ExpanderDOM::CachedElement& ExpanderDOM::cacheElement(const mdom::Node& node) {
  size_t slot = m_nextCachedElement;
  // The change count is left out of this comparison on purpose: an outdated entry of the same node
  // is overwritten, so a node never takes two slots.
  for (size_t i = 0; i < kCachedElements; ++i) {
    if (!node.isNull() && m_cachedElements[i].node == node) slot = i;
  }
  // The cursor moves only when its own slot is taken, and wraps from 15 to 0. With the cursor at 9
  // and the node already in slot 3, slot 3 is refilled and the cursor stays at 9.
  if (slot == m_nextCachedElement) m_nextCachedElement = (slot + 1) % kCachedElements;
  m_lastCachedElement = slot;
  CachedElement& entry = m_cachedElements[slot];
  entry.node = node;
  entry.changeCount = m_changeCount;
  entry.rules.clear();
  entry.values = uft::Value();
  return entry;
}

// The first enumeration borrows the spare state; one begun while that is busy gets its own from
// the heap. Each state must go back through endEnumeration, which tells the two apart by address.
ExpanderDOM::AttributeState* ExpanderDOM::beginEnumeration(const uft::Value& values) {
  AttributeState* state = &m_spareState;
  if (m_spareStateBusy) {
    state = new AttributeState();
  } else {
    m_spareStateBusy = true;
  }
  state->values = values;
  state->index = 0;
  return state;
}

void ExpanderDOM::endEnumeration(AttributeState* state) {
  if (state != &m_spareState) {
    delete state;
    return;
  }
  // The spare state outlives the enumeration, so its values are released here rather than held
  // until the next one.
  m_spareState.values = uft::Value();
  m_spareStateBusy = false;
}

}  // namespace xda
