#pragma once

#include <vector>

#include "runtime/block.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::store {

class Store;

// The data of several streams one after the other: each stream is opened
// (decoded, or raw when held in memory) only when reading reaches it, and
// with `spaceBetween` one block holding a single space separates two streams
// (page contents: an operator never runs across the seam).
class ConcatenatingStream final : public BlockStream {
 public:
  // Every element must be a stream (runtime code 2 otherwise).
  ConcatenatingStream(Store& store, std::vector<Dictionary> streams, bool spaceBetween,
                      bool abbreviations);

  [[nodiscard]] BlockRef nextBlock() override;
  void rewind() override;
  [[nodiscard]] bool atEnd() const override;
  [[nodiscard]] size_t footprint() const override;

 private:
  Store& m_store;
  std::vector<Dictionary> m_streams;
  bool m_spaceBetween;
  bool m_abbreviations;
  size_t m_next = 0;  // the next stream to open
  RCPtr<BlockStream> m_current;
  bool m_separatorDue = false;
};

// The content bytes of a page: its "Contents" stream, or the streams of its
// "Contents" array joined by spaces, or nothing when it has none. Raises
// runtime code 2 for any other "Contents".
[[nodiscard]] RCPtr<BlockStream> openPageContents(Store& store, const Dictionary& page);

}  // namespace quorrin::pdf::store
