#pragma once

#include <cstdint>

#include "raster/compositing_rule.h"
#include "raster/raster_view.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::imaging {

namespace bytemath {

// a at m = 0, b at m = 255, else the table's entry for a moved towards b by
// m (0..255).
[[nodiscard]] constexpr uint8_t mapped(uint32_t a, uint32_t b, uint32_t m, const uint8_t* table) {
  return m == 0     ? static_cast<uint8_t>(a)
         : m == 255 ? static_cast<uint8_t>(b)
                    : table[towards<ByteWeights>(int32_t(a), int32_t(b), int32_t(m))];
}

}  // namespace bytemath

// Span operations of the combining stages, each a case of the compositing
// rule in byte weights (raster/compositing_rule.h): lerp(A, B, m) is
// towards, unite(A, B) unite and over(B, A, w) overPremultiplied, each
// <ByteWeights>. A and B are the two inputs' plane sets, m the mask byte (per pixel from the mask plane, or the
// constant), c the constant byte, T the 256-entry table. Two-group operations write alpha and colour of packed one-byte
// planes; the "All", "Union" and "Copy" ones write every sample of all three groups.
enum class SpanKind {
  kPass,              // nothing
  kLerpMasked,        // alpha, colour: lerp(A, B, m)
  kLerpConst,         // alpha lerp(A, 255, m), colour lerp(A, c, m); m constant
  kLerpMaskedTable,   // alpha lerp(A, B, m), colour mapped(A, B, m, T)
  kLerpToFull,        // alpha lerp(A, 255, m), colour lerp(A, c, m); m per pixel
  kLerpToFullTable,   // alpha lerp(A, 255, m), colour mapped(A, c, m, T); m per pixel
  kLerpConstTable,    // alpha lerp(A, 255, m), colour mapped(A, c, m, T); m constant
  kLerpAll,           // shape, alpha, colour: lerp(A, B, m)
  kLerpAllTable,      // shape, alpha lerp(A, B, m); colour mapped(A, B, m, T)
  kLerpAllB,          // as kLerpAll
  kUnionOver,         // shape, alpha unite(A, B); colour over(B, A, B's alpha)
  kUnionOverB,        // shape unite(A, B); alpha over(B, A, B's shape);
                      // colour div255(255 A + (B - c)(255 - m)) limited to 0..255
  kCopyUnionCopy,     // shape A; alpha unite(A, B); colour A
  kCopyUnionClip,     // shape A; alpha u = unite(A, B); colour A less
                      // r = div255(B (255 - u)): 0 below r, else min(A - r, u)
  kMultiplyByMask,    // shape, alpha, colour: div255(m A); m per pixel
  kScaleByConstant,   // the first group of the output: div255(c m); m per pixel
};

// What a span operation reads and writes.
struct SpanWorker {
  CursorTriple a;
  CursorTriple b;
  CursorTriple out;
  const RowCursor* mask;  // null: the constant maskByte
  uint8_t maskByte;
  uint8_t constant;
  const uint8_t* table;   // 256 entries for the table forms
};

// One span operation over pixels x0 .. x1-1 of the current row; the consuming
// stage then adopts `outputKind`. An operation that runs a stage of its own
// (KindDispatchOp) overrides `run` and may end before x1.
class SpanOperation {
 public:
  SpanOperation(SpanKind kind, const SpanWorker& worker, int32_t outputKind);
  SpanOperation(const SpanOperation&) = delete;
  SpanOperation& operator=(const SpanOperation&) = delete;
  virtual ~SpanOperation() = default;

  virtual int32_t run(int32_t x0, int32_t x1) {
    if (x1 > x0) m_body(m_worker, x0, x1);
    return x1;
  }
  [[nodiscard]] int32_t outputKind() const { return m_outputKind; }
  [[nodiscard]] SpanKind kind() const { return m_kind; }

 protected:
  void setOutputKind(int32_t kind) { m_outputKind = kind; }

 private:
  using Body = void (*)(const SpanWorker&, int32_t, int32_t);
  SpanKind m_kind;
  SpanWorker m_worker;
  int32_t m_outputKind;
  Body m_body;
};

}  // namespace quorrin::imaging
