#include "reflow/folded_chapter.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "platform/document.h"
#include "reflow/content_walk.h"
#include "reflow/search_folding.h"
#include "reflow/text_nodes.h"

namespace pxf {

std::unique_ptr<FoldedChapter> FoldedChapter::make(const mdom::Node& root, bool foldCase, bool foldAccents,
                                                   dpdoc::DocumentClient* client, std::string storage) {
  auto chapter = std::make_unique<FoldedChapter>();
  storage.clear();
  chapter->m_bytes = std::move(storage);
  unicode::SearchFold fold(foldCase, foldAccents);
  for (ContentWalk walk(root, root, true, true); walk.next();) {
    if (client != nullptr && !client->canContinueProcessing(2)) return nullptr;
    const mdom::Node& node = walk.node();
    if (!isTextNode(node)) continue;
    const TextBytes original(node);
    const size_t begin = chapter->m_bytes.size();
    fold.append(original.data(), original.size(), &chapter->m_bytes);
    chapter->m_texts.push_back(Text{node, begin, chapter->m_bytes.size()});
  }
  const size_t count = chapter->m_texts.size();
  chapter->m_blockStarts.assign(count, BlockStart::kUnknown);
  chapter->m_byKey.resize(count);
  std::iota(chapter->m_byKey.begin(), chapter->m_byKey.end(), 0);
  // Equal keys keep their index order (stable), so a node the walk met
  // twice is found at its first text.
  const auto before = [&chapter](int32_t index, int32_t other) {
    return keyOf(chapter->m_texts[static_cast<size_t>(index)].node) <
           keyOf(chapter->m_texts[static_cast<size_t>(other)].node);
  };
  if (!std::is_sorted(chapter->m_byKey.begin(), chapter->m_byKey.end(), before)) {
    std::stable_sort(chapter->m_byKey.begin(), chapter->m_byKey.end(), before);
  }
  return chapter;
}

int32_t FoldedChapter::indexOf(const mdom::Node& node) const {
  // The first text of the node's key, as a node the walk met twice keeps
  // its first index.
  const Key key = keyOf(node);
  const auto found = std::lower_bound(m_byKey.begin(), m_byKey.end(), key, [this](int32_t index, const Key& sought) {
    return keyOf(m_texts[static_cast<size_t>(index)].node) < sought;
  });
  if (found == m_byKey.end()) return -1;
  return keyOf(m_texts[static_cast<size_t>(*found)].node) == key ? *found : -1;
}

bool FoldedChapter::startsBlock(int32_t index) const {
  BlockStart& known = m_blockStarts[static_cast<size_t>(index)];
  if (known == BlockStart::kUnknown) {
    const mdom::Node& node = m_texts[static_cast<size_t>(index)].node;
    const mdom::Node& before = m_texts[static_cast<size_t>(index) - 1].node;
    known = blockOf(node) == blockOf(before) ? BlockStart::kNo : BlockStart::kYes;
  }
  return known == BlockStart::kYes;
}

int32_t FoldedChapter::firstTextFrom(const mdom::Node& root, const mdom::Node& node, bool forward,
                                     bool enterNode) const {
  for (ContentWalk walk(root, node, forward, enterNode); walk.next();) {
    const int32_t index = indexOf(walk.node());
    if (index >= 0) return index;
  }
  return -1;
}

std::shared_ptr<const FoldedChapter> FoldedChapterCache::get(xda::Processor& processor, bool foldCase, bool foldAccents,
                                                             dpdoc::DocumentClient* client) {
  xda::ExpanderDOM* layer = processor.expanderDOM();
  if (layer == nullptr) return nullptr;
  mdom::Node root;
  layer->getRootNode(&root);
  const uint64_t changes = layer->changeCount();
  if (m_kept && root == m_root && changes == m_changeCount && foldCase == m_foldCase && foldAccents == m_foldAccents) {
    return m_chapter;
  }
  // The text made again is about as long: its room is taken over, unless a
  // search still reads it.
  std::string storage = m_chapter.use_count() == 1 ? std::move(m_chapter->m_bytes) : std::string();
  clear();
  m_chapter = FoldedChapter::make(root, foldCase, foldAccents, client, std::move(storage));
  if (m_chapter == nullptr) return nullptr;
  m_root = std::move(root);
  m_changeCount = changes;
  m_foldCase = foldCase;
  m_foldAccents = foldAccents;
  // A change counted while the walk read the tree leaves the text to this
  // search alone, as does a document still loading.
  m_kept = processor.documentLoad().pendingLoads() == 0 && layer->changeCount() == changes;
  return m_chapter;
}

void FoldedChapterCache::clear() {
  m_chapter.reset();
  m_root.clear();
  m_kept = false;
}

}  // namespace pxf
