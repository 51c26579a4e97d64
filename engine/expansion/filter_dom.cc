#include "expansion/filter_dom.h"

#include <algorithm>

#include "dom/traversal.h"
#include "foundation/predefined_atoms.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

// Bound of the climb out of nested containers.
constexpr int kMaxContainerNesting = 100000;

enum class Visibility { kVisible, kContainer, kHidden };

Visibility visibilityOf(mdom::Traversal& inner, const mdom::Node& node, bool elementsOnly) {
  NameId type = static_cast<NameId>(inner.nodeType(node));
  if (type == nameIdOf(kXdaContainer)) return Visibility::kContainer;
  if (type == nameIdOf(kXdaNoop)) return Visibility::kHidden;
  if (elementsOnly && (type & 0xff) != mdom::kElementNode) return Visibility::kHidden;
  return Visibility::kVisible;
}

// Walks the visible nodes from a start position of the layer below, in one
// direction, entering containers and leaving them again up to the visible
// parent: the flattened sibling sequence.
class VisibleWalk {
 public:
  VisibleWalk(const mdom::Node& parent, bool elementsOnly, bool backward)
      : m_parent(parent), m_elementsOnly(elementsOnly), m_backward(backward) {}

  // Moves cursor to the first or last child of node (descending into
  // containers); false when it has none.
  bool enter(mdom::Node& cursor) {
    cursor.traversal()->moveToChild(cursor, m_backward ? -1 : 0, false);
    return !cursor.isNull();
  }

  // Moves cursor to the next visible node in walk order (cursor itself
  // when includeSelf and it is visible); cursor is left empty at the end.
  void advance(mdom::Node& cursor, bool includeSelf) {
    bool check = includeSelf;
    while (!cursor.isNull()) {
      if (check) {
        Visibility kind = visibilityOf(*cursor.traversal(), cursor, m_elementsOnly);
        if (kind == Visibility::kVisible) return;
        mdom::Node child = cursor;
        if (kind == Visibility::kContainer && enter(child)) {
          cursor = std::move(child);
          continue;
        }
      }
      if (!next(cursor)) {
        cursor.clear();
        return;
      }
      check = true;
    }
  }

 private:
  // The sibling of cursor, or of its container ancestors below the parent.
  bool next(mdom::Node& cursor) {
    for (;;) {
      mdom::Node sibling = cursor;
      sibling.traversal()->moveToSibling(sibling, m_backward ? -1 : 1, false);
      if (!sibling.isNull()) {
        cursor = std::move(sibling);
        return true;
      }
      cursor.traversal()->moveToParent(cursor);
      if (cursor.isNull() || cursor == m_parent) return false;
    }
  }

  const mdom::Node& m_parent;
  bool m_elementsOnly;
  bool m_backward;
};

mdom::Node innerOf(const mdom::Node& node, mdom::Traversal* inner) {
  return mdom::Node(node.handle(), inner);
}

// The first visible child of parent in the walk's direction, or an empty
// node.
mdom::Node firstVisibleChild(VisibleWalk& walk, const mdom::Node& parent) {
  mdom::Node cursor = parent;
  if (visibilityOf(*parent.traversal(), parent, false) == Visibility::kHidden ||
      !walk.enter(cursor)) {
    return mdom::Node();
  }
  walk.advance(cursor, true);
  return cursor;
}

}  // namespace

FilterTraversal::FilterTraversal(FilterDOM* dom, mdom::Traversal* inner, const uft::Value& key)
    : DelegatingTraversal(dom, inner, key) {}

bool FilterTraversal::land(mdom::Node& node, const mdom::Node& reached) {
  if (reached.isNull()) {
    node.clear();
  } else {
    node = reached;
    adoptNode(node);
  }
  return true;
}

bool FilterTraversal::moveToParent(mdom::Node& node) {
  mdom::Node keep(0, this);  // node may hold this traversal's last count
  mdom::Node cursor = innerOf(node, target());
  for (int depth = 0; depth < kMaxContainerNesting; ++depth) {
    cursor.traversal()->moveToParent(cursor);
    if (cursor.isNull() ||
        static_cast<NameId>(cursor.traversal()->nodeType(cursor)) != nameIdOf(kXdaContainer)) {
      break;
    }
  }
  return land(node, cursor);
}

bool FilterTraversal::moveToChild(mdom::Node& node, int index, bool elementsOnly) {
  mdom::Node keep(0, this);  // node may hold this traversal's last count
  mdom::Node parent = innerOf(node, target());
  bool backward = index < 0;
  int count = backward ? ~index : index;
  VisibleWalk walk(parent, elementsOnly, backward);
  mdom::Node cursor = firstVisibleChild(walk, parent);
  for (; !cursor.isNull() && count > 0; --count) {
    walk.advance(cursor, false);
  }
  return land(node, cursor);
}

bool FilterTraversal::moveToSibling(mdom::Node& node, int offset, bool elementsOnly) {
  mdom::Node keep(0, this);  // node may hold this traversal's last count
  mdom::Node parent = node;
  moveToParent(parent);
  if (parent.isNull()) {
    node.clear();
    return true;
  }
  // The parent may lie in another traversal of this layer (a splice above).
  auto* parentTraversal = static_cast<FilterTraversal*>(parent.traversal());
  mdom::Node innerParent = innerOf(parent, parentTraversal->target());
  bool backward = offset < 0;
  int count = backward ? -offset : offset;
  VisibleWalk walk(innerParent, elementsOnly, backward);
  mdom::Node cursor = innerOf(node, target());
  for (; !cursor.isNull() && count > 0; --count) walk.advance(cursor, false);
  return land(node, cursor);
}

int FilterTraversal::childCount(const mdom::Node& node, bool elementsOnly) {
  mdom::Node parent = innerOf(node, target());
  VisibleWalk walk(parent, elementsOnly, false);
  int count = 0;
  for (mdom::Node cursor = firstVisibleChild(walk, parent); !cursor.isNull();
       walk.advance(cursor, false)) {
    ++count;
  }
  return count;
}

FilterDOM::FilterDOM(mdom::DOM* inner) : DelegationHost(inner), m_inner(inner) {}

void FilterDOM::getTypeName(uft::Value* out) {
  *out = uft::predefinedAtom(uft::atoms::k_xda__FilterDOM);
}

int FilterDOM::getCapabilities() { return 8 | (m_inner->getCapabilities() & 0x10000); }

void FilterDOM::setListener(mdom::MutationListener* listener, int flags) {
  auto found = std::find_if(m_listeners.begin(), m_listeners.end(),
                            [&](const auto& entry) { return entry.first == listener; });
  if (found != m_listeners.end()) {
    if (flags == 0) {
      m_listeners.erase(found);
    } else {
      found->second = flags;
    }
  } else if (flags != 0) {
    m_listeners.emplace_back(listener, flags);
  }
  m_combinedMask = 0;
  for (const auto& entry : m_listeners) m_combinedMask |= entry.second;
}

void FilterDOM::createDelegatingTraversal(uft::Value* out, const mdom::Node& node,
                                          const uft::Value& key) {
  *out = mdom::TraversalRef::make(new FilterTraversal(this, node.traversal(), key));
}

}  // namespace xda
