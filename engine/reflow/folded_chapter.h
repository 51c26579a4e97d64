#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dom/node.h"

namespace dpdoc {
class DocumentClient;
}
namespace xda {
class Processor;
}

namespace pxf {

// The reading text of an expanded tree as a search compares it: the text
// nodes that a content walk (content_walk.h) from the root meets, each one
// folded the way the search folds (search_folding.h) into one buffer, with
// the node each range came from. It holds nodes of the tree and is right
// while the tree does not change.
class FoldedChapter {
 public:
  struct Text {
    mdom::Node node;
    size_t begin = 0;  // its folded bytes: [begin, end) of bytes()
    size_t end = 0;
  };

  // The reading text below root, its case folded with foldCase and its
  // accents with foldAccents, in storage (its bytes are dropped, its room
  // is used). Asks client (may be null) canContinueProcessing(2) before
  // each node of the walk: null when it answers no.
  [[nodiscard]] static std::unique_ptr<FoldedChapter> make(const mdom::Node& root, bool foldCase, bool foldAccents,
                                                           dpdoc::DocumentClient* client,
                                                           std::string storage = std::string());

  [[nodiscard]] const std::string& bytes() const { return m_bytes; }
  [[nodiscard]] const std::vector<Text>& texts() const { return m_texts; }
  // The index in texts() of a text node of the reading text, else -1.
  [[nodiscard]] int32_t indexOf(const mdom::Node& node) const;
  // Whether text `index` (from 1) lies in another block than the text
  // before it (text_nodes.h: blockOf). Looked up on first use only, as
  // searches ask for few of them, and kept.
  [[nodiscard]] bool startsBlock(int32_t index) const;
  // The index of the first text that the content walk from node below
  // root meets (backward: the walk in mirror order), entering node's
  // content when told; -1 when it meets none. The walk passes over text that
  // the reading text leaves out (the start may lie inside it).
  [[nodiscard]] int32_t firstTextFrom(const mdom::Node& root, const mdom::Node& node, bool forward,
                                      bool enterNode) const;

 private:
  friend class FoldedChapterCache;

  // A node as its traversal and handle: nodes of other views of the tree
  // may share a handle.
  struct Key {
    const void* traversal;
    uintptr_t handle;
    bool operator<(const Key& other) const {
      return traversal != other.traversal ? std::less<const void*>()(traversal, other.traversal)
                                          : handle < other.handle;
    }
    bool operator==(const Key& other) const { return traversal == other.traversal && handle == other.handle; }
  };
  [[nodiscard]] static Key keyOf(const mdom::Node& node) { return Key{node.traversal(), node.handle()}; }

  enum class BlockStart : uint8_t { kUnknown, kNo, kYes };

  std::string m_bytes;
  std::vector<Text> m_texts;
  mutable std::vector<BlockStart> m_blockStarts;  // by index of texts()
  // The indexes of texts() by key (a walk meets the nodes mostly in the
  // order of their handles): indexOf is a binary search.
  std::vector<int32_t> m_byKey;
};

// The folded reading text that the searches of one document keep from one
// search to the next: made again only when the fold or the expanded tree
// changed (xda::ExpanderDOM::changeCount). While the processor's document
// is still loading, the source tree's changes are not counted yet, and a
// text made then serves one search only.
class FoldedChapterCache {
 public:
  // The reading text of processor's expanded tree folded so; null when the
  // client stopped its making (FoldedChapter::make). Shared with the cache,
  // so that a search keeps its text when a search that the client starts
  // while asked to go on replaces the cache's.
  [[nodiscard]] std::shared_ptr<const FoldedChapter> get(xda::Processor& processor, bool foldCase, bool foldAccents,
                                                         dpdoc::DocumentClient* client);
  // Lets go of the text and of the tree's nodes it holds.
  void clear();

 private:
  std::shared_ptr<FoldedChapter> m_chapter;
  mdom::Node m_root;
  uint64_t m_changeCount = 0;
  bool m_foldCase = false;
  bool m_foldAccents = false;
  bool m_kept = false;  // m_chapter may serve the next search
};

}  // namespace pxf
