#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dom/node.h"
#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

namespace xda {
class Processor;
}

namespace layout {

class AreaTreeDOM;
struct AreaTreeNode;
class LayoutContext;
class Paginator;

// The layout of one page set of a formatting root: the context and the
// paginator of a page set that was started and not finished, and the root
// node laid out.
struct ChunkLayoutState {
  ChunkLayoutState();
  ChunkLayoutState(ChunkLayoutState&&) noexcept;
  ChunkLayoutState& operator=(ChunkLayoutState&&) noexcept;
  ~ChunkLayoutState();

  std::unique_ptr<LayoutContext> context;  // suspended; null when finished or never started
  std::unique_ptr<Paginator> paginator;    // over context; goes before it
  uft::Value root;
  bool finished = false;
};

// The layout state of a formatting root, kept on the source element under
// a private key so that it lives and dies with the element: one state per
// page set, and the document that publishes the area tree. A copy holds no
// layout state (the contexts belong to one record alone).
class AreaTreeRecord {
 public:
  AreaTreeRecord();
  AreaTreeRecord(const AreaTreeRecord&);
  AreaTreeRecord& operator=(const AreaTreeRecord&) = delete;
  // Releases the page-set states last to first and lets go of the document.
  ~AreaTreeRecord();

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // The process-wide key of the record on source elements.
  [[nodiscard]] static const uft::Value& key();
  // The record of a source element, made and stored on first use when
  // create is set; null otherwise. A record made for a node of owner's
  // layers is dropped when owner goes (may be null: a plain DOM node).
  [[nodiscard]] static AreaTreeRecord* of(const mdom::Node& source, bool create,
                                          xda::Processor* owner = nullptr);

  // Releases every state and starts count empty ones.
  void resetChunks(int32_t count);
  // Returns a page set to empty: its context goes, and its root's children
  // are detached one by one (their subtrees without clearing).
  void releaseChunk(int32_t chunk);
  // Keeps the area trees of the page set shown and its two neighbours only:
  // every other page set below bound that has a root is returned to empty,
  // and the pieces that left the tree are purged from source.
  void keepWindow(int32_t shown, int32_t bound, const mdom::Node& source);
  // The state of a page set, or null when the record holds no such page
  // set (the document's page-set count changed since it was laid out: the
  // caller lays it out again).
  [[nodiscard]] ChunkLayoutState* stateOf(int32_t chunk);
  [[nodiscard]] int32_t chunkCount() const { return static_cast<int32_t>(m_chunks.size()); }
  [[nodiscard]] ChunkLayoutState& chunk(int32_t i) { return m_chunks[static_cast<size_t>(i)]; }

  // The key under which the layout of this record keeps its pieces on the
  // source elements (AreaCursor::setRootSpace): a record made anew (a layout
  // of other view settings) does not overwrite them.
  [[nodiscard]] const uft::Value& space() const { return m_space; }

  AreaTreeDOM* host = nullptr;  // not counted: the document forgets the record when it goes
  // The page sets started from here on are laid out count-only
  // (LayoutContext::countOnly).
  bool countOnly = false;

 private:
  void releaseAll();

  uft::Value m_space;

  std::vector<ChunkLayoutState> m_chunks;
};

// The pieces a source element keeps for the branch key (null: its own
// private values) in page-set and piece order: the first piece of page set
// 0, its further pieces, then page set 1 and so on.
[[nodiscard]] std::vector<uft::Value> piecesOf(const mdom::Node& node, const uft::Value& branch);

// The root piece of page set 0 that the layout of a record keeping its
// pieces under space left on its source element; null before a layout.
[[nodiscard]] uft::Value rootPieceOf(const mdom::Node& source, const uft::Value& space);

// Lets go of the area tree that a layout keeping its pieces under space
// left on its source element: every node of it lets go of its children and
// entries, and the element of the pieces kept on it. The pieces of another
// layout stay.
void releaseArea(const mdom::Node& source, const uft::Value& space);

// For each container of an area tree, the lowest and the highest ordinal
// of the source children its own children were made for (the ordinals of
// its children's sourceIndex): noted before the tree is taken apart, so
// that the purge afterwards looks below each of its pieces only at those
// children.
using ChildOrdinals = std::unordered_map<const AreaTreeNode*, std::pair<int32_t, int32_t>>;
void noteChildOrdinals(AreaTreeNode* root, ChildOrdinals* ordinals);

// Removes the pieces that no longer hang in any area tree from the private
// values of a source subtree. keys are branch keys, null standing for the
// element's own private values; depth 0 is the formatting root. Only a
// piece that left the tree passes its branch key on, to the children that
// ordinals notes for it (every child when it notes nothing for it): below
// a piece still in the tree everything is still there, and a source
// element of many children is not asked for the keys of pieces that held
// none of its children.
void purgeFragments(const mdom::Node& node, const std::vector<uft::Value>& keys, int32_t depth,
                    const ChildOrdinals* ordinals = nullptr);

}  // namespace layout
