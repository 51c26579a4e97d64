#pragma once

#include <cstdint>

namespace xda {

// The record that carries text offsets through the layers while a node is
// mapped between the layout result and the expanded tree. The caller hands
// it to SplicerDOM::innerNodeOf and PathMatcher::create; the layers pass it
// unchanged to the transformers and on to the layout objects, which read the
// inputs and write the outputs.
struct PositionContext {
  // The layout objects tell the reader's records from the processor's by
  // this word; callers never set another value.
  static constexpr int32_t kFixed = 1269;

  uint8_t fromReader = 0;  // 1 in the reader's own records
  int32_t anchor[2] = {0, 0};  // the reader's
  // Offset in the source text: an output when a result node is mapped to the
  // source, an input (or -1) when a source node is mapped to the result.
  int32_t sourceOffset = 0;
  // Offset in the result text (a glyph position), or -1 for none.
  int32_t resultOffset = 0;
  int32_t fixed = kFixed;
  int32_t extra[2] = {0, 0};  // the reader's
  // Which end of a text the position is: 0 none, 1 start, 2 end.
  int32_t edge = 0;
};

}  // namespace xda
