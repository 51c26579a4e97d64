/*
 * Keeps one layout state per page set in a record stored on the source element, and clears area
 * pieces off the source tree once they have left the area tree. A record is found or made through
 * the element's private properties, and its states are then filled, emptied or dropped by index.
 * Emptying a page set only takes its nodes apart; the pieces stay on the source elements until a
 * purge walks down from the formatting root. The child ordinals that narrow this walk must
 * therefore be noted before the nodes are unlinked.
 */
#include "layout/area_tree_record.h"

#include <algorithm>
#include <climits>

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "foundation/dict.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "layout/area_tree_dom.h"
#include "layout/area_tree_node.h"
#include "layout/layout_context.h"
#include "layout/paginator.h"
#include "layout/value_access.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

// Where the pieces of one branch key live on a source element: its own
// private values (a null key), or the Dict it keeps under the key.
class PieceStore {
 public:
  // The node is held by reference, so a store must not outlive it. For a non-null branch the Dict
  // is fetched once here, and later reads and removals work on that value.
  PieceStore(const mdom::Node& node, const uft::Value& branch) : m_node(node), m_branch(branch) {
    if (!branch.isNull()) m_node.traversal()->getNodeProperty(&m_dict, m_node, branch);
  }
  [[nodiscard]] uft::Value piece(const uft::Value& key) const {
    if (m_branch.isNull()) {
      uft::Value value;
      m_node.traversal()->getNodeProperty(&value, m_node, key);
      return value;
    }
    return findIn(m_dict, key);
  }
  void remove(const uft::Value& key) {
    if (m_branch.isNull()) {
      m_node.traversal()->setNodeProperty(m_node, key, uft::Value());
      return;
    }
    if (!uft::Dict::isDict(m_dict)) return;
    uft::Dict::lookup(m_dict, key, uft::kLookupRemove);
    // Removing the last piece also drops the branch entry, so no empty Dict stays behind on the
    // element.
    if (uft::Dict::length(m_dict) == 0) m_node.traversal()->setNodeProperty(m_node, m_branch, uft::Value());
  }

 private:
  const mdom::Node& m_node;
  uft::Value m_branch;
  uft::Value m_dict;
};

// Adds a key unless an equal one is held, which keeps a child from being purged twice for the same
// branch.
void addKey(std::vector<uft::Value>* keys, const uft::Value& key) {
  for (const uft::Value& held : *keys) {
    if (held == key) return;
  }
  keys->push_back(key);
}

}  // namespace

// These are defaulted here because the header only declares the context and paginator types, while
// destroying a unique_ptr needs the complete type.
ChunkLayoutState::ChunkLayoutState() = default;
ChunkLayoutState::ChunkLayoutState(ChunkLayoutState&&) noexcept = default;
ChunkLayoutState& ChunkLayoutState::operator=(ChunkLayoutState&&) noexcept = default;
ChunkLayoutState::~ChunkLayoutState() = default;

AreaTreeRecord::AreaTreeRecord() : m_space(uft::Token::create()) {}

// Delegating to the default constructor gives the copy a space token of its own as well as no
// states and no host, so its pieces cannot mix with those of the source record.
AreaTreeRecord::AreaTreeRecord(const AreaTreeRecord&) : AreaTreeRecord() {}

AreaTreeRecord::~AreaTreeRecord() {
  releaseAll();
  if (host != nullptr) host->forgetState();
}

const uft::StructDescriptor* AreaTreeRecord::descriptor() {
  static const uft::StructDescriptor record =
      uft::StructTypeOps<AreaTreeRecord>::make("layout::AreaTreeRecord");
  return &record;
}

const uft::Value& AreaTreeRecord::key() {
  static const uft::Value token = uft::Token::create();
  return token;
}

AreaTreeRecord* AreaTreeRecord::of(const mdom::Node& source, bool create, xda::Processor* owner) {
  if (source.isNull()) return nullptr;
  uft::Value held;
  source.traversal()->getNodeProperty(&held, source, key());
  // The pointer handed out does not count; it is good only while the element keeps the record. A
  // record found here registers no teardown, so owner matters only to the call that creates it.
  if (auto* record = uft::structPayload<AreaTreeRecord>(held, descriptor())) return record;
  if (!create) return nullptr;
  held = uft::makeStruct<AreaTreeRecord>(descriptor());
  source.traversal()->setNodeProperty(source, key(), held);
  // The record lives on the element, which outlives the processor whose
  // layers its area tree and layout states hold nodes of: it goes with that
  // processor, while those layers are still there.
  if (owner != nullptr) {
    owner->atTeardown([element = source]() mutable {
      element.traversal()->setNodeProperty(element, key(), uft::Value());
      element.clear();
    });
  }
  return uft::structPayload<AreaTreeRecord>(held, descriptor());
}

// Pops one by one because a vector's clear does not promise an order of destruction.
void AreaTreeRecord::releaseAll() {
  while (!m_chunks.empty()) m_chunks.pop_back();
}

void AreaTreeRecord::resetChunks(int32_t count) {
  // Releasing first makes every slot new; a resize alone would keep the old states below count. A
  // negative count gives an empty record.
  releaseAll();
  m_chunks.resize(static_cast<size_t>(count > 0 ? count : 0));
}

void AreaTreeRecord::releaseChunk(int32_t i) {
  if (i < 0 || i >= chunkCount()) return;
  ChunkLayoutState& state = chunk(i);
  state.paginator.reset();
  state.context.reset();
  if (AreaTreeNode* root = nodeOf(state.root)) {
    // The first child is read anew each round, since unlinking moves the next one to the front.
    while (AreaTreeNode* child = childAt(root, 0)) {
      // Tree links do not count, so this reference keeps the child alive through the unlink and
      // the detach.
      const uft::Value held = valueOf(child);
      unlink(child);
      detachNode(child, false);
    }
  }
  state.root = uft::Value();
  // The emptied slot stays in place, so the indices of the other page sets do not shift.
  state.finished = false;
}

void AreaTreeRecord::keepWindow(int32_t shown, int32_t bound, const mdom::Node& source) {
  bool released = false;
  ChildOrdinals ordinals;
  // With shown 5, bound 10 and 8 page sets, end is 8: page sets 4 to 6 stay, while 0 to 3 and 7
  // are released if they have a root.
  const int32_t end = bound < chunkCount() ? bound : chunkCount();
  for (int32_t i = 0; i < end; ++i) {
    if (i >= shown - 1 && i <= shown + 1) continue;
    if (chunk(i).root.isNull()) continue;
    // Must come before the release, which cuts the links that the ordinals are read from.
    noteChildOrdinals(nodeOf(chunk(i).root), &ordinals);
    releaseChunk(i);
    released = true;
  }
  // One purge serves all released page sets, as their ordinals were gathered in the same map.
  if (released) purgeFragments(source, {m_space}, 0, &ordinals);
}

ChunkLayoutState* AreaTreeRecord::stateOf(int32_t i) {
  // A negative index is read as page set 0.
  const int32_t at = i > 0 ? i : 0;
  return at < chunkCount() ? &chunk(at) : nullptr;
}

uft::Value rootPieceOf(const mdom::Node& source, const uft::Value& space) {
  if (source.isNull()) return uft::Value();
  return PieceStore(source, space).piece(chunkKey(0));
}

void releaseArea(const mdom::Node& source, const uft::Value& space) {
  // A null space is refused because it would stand for the element's own private values, not for a
  // layout's Dict.
  if (source.isNull() || space.isNull()) return;
  if (AreaTreeNode* root = nodeOf(rootPieceOf(source, space))) detachNode(root, true);
  source.traversal()->setNodeProperty(source, space, uft::Value());
}

std::vector<uft::Value> piecesOf(const mdom::Node& node, const uft::Value& branch) {
  std::vector<uft::Value> pieces;
  if (node.isNull()) return pieces;
  const PieceStore store(node, branch);
  // Both loops end at the first key without an area node, so pieces are found only while their
  // numbers run without a gap.
  for (int32_t i = 0;; ++i) {
    const uft::Value first = store.piece(chunkKey(i));
    if (nodeOf(first) == nullptr) break;
    pieces.push_back(first);
    for (int32_t j = 0;; ++j) {
      const uft::Value piece = store.piece(pieceKey(i, j));
      if (nodeOf(piece) == nullptr) break;
      pieces.push_back(piece);
    }
  }
  return pieces;
}

void noteChildOrdinals(AreaTreeNode* root, ChildOrdinals* ordinals) {
  // A stack of its own: the tree is as deep as the document.
  std::vector<ContainerNode*> open;
  if (ContainerNode* container = asContainer(root)) open.push_back(container);
  while (!open.empty()) {
    ContainerNode* container = open.back();
    open.pop_back();
    // Starts as an empty range, with first above last, and stays so when no child has a source
    // ordinal. Children with source indices -1, 4 and 2 give the range 2 to 4.
    std::pair<int32_t, int32_t> range{INT32_MAX, -1};
    for (AreaTreeNode* child = container->firstChild; child != nullptr; child = child->next) {
      if (child->sourceIndex >= 0) {
        range.first = std::min(range.first, child->sourceIndex);
        range.second = std::max(range.second, child->sourceIndex);
      }
      if (ContainerNode* inner = asContainer(child)) open.push_back(inner);
    }
    (*ordinals)[container] = range;
  }
}

// Works in two passes: first each branch key's pieces are handled and the keys to pass on are
// collected with their ordinal ranges, then the source children are walked once and entered with
// the keys that cover them.
void purgeFragments(const mdom::Node& node, const std::vector<uft::Value>& keys, int32_t depth,
                    const ChildOrdinals* ordinals) {
  if (node.isNull()) return;
  // A key passed on to the children of ordinals first to last.
  struct Passed {
    int32_t first;
    int32_t last;
    uft::Value key;
  };
  std::vector<Passed> next;
  for (const uft::Value& branch : keys) {
    PieceStore store(node, branch);
    // Handles one piece; true when it passes a branch key to the children.
    // What is laid out on a piece keeps its pieces under the piece's key
    // (the first piece: under the key of the element's own pieces): a
    // piece that left the tree (its page set was let go) passes it on, so
    // that they go too.
    auto handle = [&](const uft::Value& key, AreaTreeNode* area, bool rootPiece) {
      bool passes = false;
      if (asContainer(area) != nullptr && area->parent == nullptr) {
        // Read before a stale piece loses its entries.
        const uft::Value passed = rootPiece ? branch : attribute(area, branchKeyAttribute());
        passes = rootPiece || !passed.isNull();
        if (passes) {
          // Without ordinals the iterator is left unset; the null test below comes first, so it is
          // not compared.
          const auto noted = ordinals != nullptr ? ordinals->find(area) : ChildOrdinals::const_iterator();
          if (ordinals == nullptr || noted == ordinals->end()) {
            next.push_back(Passed{0, INT32_MAX, passed});
          } else if (noted->second.first <= noted->second.second) {
            // An empty range adds nothing: the piece held no source children, so there is nothing
            // to look for below it.
            next.push_back(Passed{noted->second.first, noted->second.second, passed});
          }
        }
      }
      // Pieces at depth 0 are page-set roots, which have no parent even while in use, so a missing
      // parent marks a piece as stale only from depth 1 on.
      if (depth >= 1 && area->parent == nullptr) {
        // The caller's value still holds the area here, so it can be detached after its entry is
        // gone.
        store.remove(key);
        if (asContainer(area) != nullptr) detachNode(area, true);
      }
      return passes;
    };
    for (int32_t i = 0;; ++i) {
      const uft::Value first = store.piece(chunkKey(i));
      if (nodeOf(first) == nullptr) break;
      const bool passes = handle(chunkKey(i), nodeOf(first), i == 0);
      for (int32_t j = 0;; ++j) {
        const uft::Value piece = store.piece(pieceKey(i, j));
        if (nodeOf(piece) == nullptr) break;
        handle(pieceKey(i, j), nodeOf(piece), false);
      }
      if (!passes) break;
    }
  }
  if (next.empty()) return;
  // The children in order, each with the keys whose ordinals take it in.
  std::sort(next.begin(), next.end(), [](const Passed& a, const Passed& b) { return a.first < b.first; });
  int32_t last = -1;
  // The highest ordinal wanted ends the walk early, sparing the remaining siblings.
  for (const Passed& passed : next) last = std::max(last, passed.last);
  size_t entered = 0;
  std::vector<const Passed*> open;
  std::vector<uft::Value> childKeys;
  // The walk moves a copy, leaving the caller's node where it is.
  mdom::Node child = node;
  child.traversal()->moveToChild(child, 0, false);
  for (int32_t ordinal = 0; !child.isNull() && ordinal <= last; ++ordinal) {
    // Sweeps over the ranges sorted by their first ordinal. With A for 0 to 2, B for 1 to 1 and C
    // for 4 to 5, child 0 gets A, child 1 gets A and B, child 2 gets A, child 3 is skipped,
    // children 4 and 5 get C, and the walk stops. The pointers stay valid because next no longer
    // grows or moves.
    for (; entered < next.size() && next[entered].first <= ordinal; ++entered) open.push_back(&next[entered]);
    open.erase(std::remove_if(open.begin(), open.end(), [&](const Passed* passed) { return passed->last < ordinal; }),
               open.end());
    if (!open.empty()) {
      childKeys.clear();
      for (const Passed* passed : open) addKey(&childKeys, passed->key);
      purgeFragments(child, childKeys, depth + 1, ordinals);
    }
    child.traversal()->moveToSibling(child, 1, false);
  }
}

}  // namespace layout
