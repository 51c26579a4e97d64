#pragma once

#include <cstdint>

#include "dom/node.h"
#include "platform/document.h"
#include "reflow/reflow_location.h"

namespace pxf {

// Flags of next and previous.
enum ContentIteratorFlags : int {
  kIterateWords = 0x1,    // consecutive letters form one segment
  kIterateNumbers = 0x2,  // consecutive digits form one segment
  kSkipWhiteSpace = 0x4,
  kSkipPunctuation = 0x8,
  kSkipSoftHyphens = 0x10,
};

// Hands out the text of a reflow document in word-sized segments from a
// position, forward or backward, over the text nodes of the expanded tree
// outside non-content elements; paragraphs and blocks end a segment. It
// belongs to its caller: release deletes it. Kept past its host, it is
// detached: no segments and no location.
class ReflowContentIterator final : public dpdoc::ContentIterator, public HostedReader {
 public:
  ReflowContentIterator(LocationHost* host, const mdom::Node& node, int32_t offset);

  void release() override { delete this; }
  // The next (previous) segment; null when nothing is left before the end
  // (beginning) of the document.
  [[nodiscard]] dp::String next(int flags) override;
  [[nodiscard]] dp::String previous(int flags) override;
  // A new location at the iterator's position, affinity before; null once
  // detached.
  [[nodiscard]] dpdoc::Location* getCurrentLocation(int flags) override;

  [[nodiscard]] const mdom::Node& node() const { return m_node; }

 private:
  dp::String collect(int flags, bool forward);
  void releaseNodes() override { m_node = mdom::Node(); }

  mdom::Node m_node;
  int32_t m_offset;
};

}  // namespace pxf
