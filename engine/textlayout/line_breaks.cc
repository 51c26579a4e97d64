#include "textlayout/line_breaks.h"

#include "text/unicode_properties.h"

namespace mtext {
namespace {

// The shaping core's classes (text/unicode_properties.h) in this table's
// numbering; the Hangul classes are ID.
constexpr uint8_t kFromCoreClass[36] = {
    kLbOP, kLbCL, kLbQU, kLbGL, kLbNS, kLbEX, kLbSY, kLbIS, kLbPR, kLbPO, kLbNU, kLbAL,
    kLbID, kLbIN, kLbHY, kLbBA, kLbBB, kLbB2, kLbZW, kLbCM, kLbWJ, kLbID, kLbID, kLbID,
    kLbID, kLbID, kLbCB, kLbBK, kLbCR, kLbLF, kLbNL, kLbSP, kLbAI, kLbSA, kLbSG, kLbXX,
};

// Actions by class before (row) and class after (column), classes 0 to 24;
// 2 is the combining indirect break, which only the resolution reads.
constexpr uint8_t kPairTable[25][25] = {
    {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {5, 5, 1, 0, 0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 3, 2, 3},
    {5, 5, 1, 1, 0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 3, 2, 3},
    {5, 5, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    {5, 5, 0, 0, 0, 3, 1, 1, 3, 3, 3, 3, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 3, 2, 3},
    {5, 5, 1, 1, 3, 3, 1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3},
    {5, 5, 1, 1, 1, 3, 1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3},
    {5, 5, 0, 0, 0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {5, 5, 0, 0, 0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {5, 5, 0, 0, 0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {5, 5, 1, 1, 0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {5, 5, 1, 1, 1, 3, 1, 1, 1, 3, 3, 3, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 3, 3, 3},
    {5, 5, 0, 0, 0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {5, 5, 1, 0, 0, 3, 1, 1, 1, 3, 3, 3, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 3, 2, 3},
    {5, 5, 1, 0, 0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 3, 2, 3},
    {5, 5, 0, 0, 0, 3, 1, 1, 1, 3, 3, 3, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 3, 2, 3},
    {5, 5, 0, 0, 0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 3, 2, 3},
    {5, 5, 0, 0, 0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {5, 5, 0, 0, 0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {5, 5, 1, 1, 1, 3, 1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3},
    {5, 5, 0, 0, 0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 1, 1, 0, 3, 3, 2, 3},
    {5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 0},
    {5, 5, 1, 0, 0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 3, 2, 3},
    {5, 5, 1, 1, 1, 3, 1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3},
};

bool isHardBreak(uint8_t c) { return c == kLbBK || c == kLbCR || c == kLbLF || c == kLbNL; }

}  // namespace

uint8_t lineBreakClass(uint32_t codePoint) {
  if (codePoint > 0x10FFFF) return kLbXX;
  if (codePoint == 0xAD) return kLbWJ;
  const int32_t core = cts::defaultLineBreakClass(int32_t(codePoint));
  return core >= 0 && core < 36 ? kFromCoreClass[core] : uint8_t(kLbXX);
}

uint8_t resolvedLineBreakClass(uint8_t c) {
  switch (c) {
    case kLbAI:
    case kLbSG:
    case kLbXX:
    case kLbSA:
      return kLbAL;
    case kLbCB:
      return kLbID;
    default:
      return c <= kLbSP ? c : uint8_t(kLbAL);
  }
}

size_t resolveLineBreaks(const uint8_t* c, uint8_t* b, size_t n) {
  if (n == 0) return 0;
  uint8_t before = c[0] == kLbSP ? c[-1] : c[0];
  for (size_t i = 1; i < n; ++i) {
    const uint8_t current = c[i];
    if (isHardBreak(before) && !(before == kLbCR && current == kLbLF)) {
      b[i - 1] = kBreakDirect;
      before = current;
      continue;
    }
    if (isHardBreak(current)) {
      b[i - 1] = kBreakProhibited;
      before = current;
      continue;
    }
    if (current == kLbSP) {
      b[i - 1] = kBreakProhibited;
      continue;
    }
    // A context outside the table (spaces after a mandatory break, no class
    // at all) breaks like AL.
    const uint8_t row = before < 25 ? before : uint8_t(kLbAL);
    const uint8_t action = current < 25 ? kPairTable[row][current] : uint8_t(kBreakDirect);
    if (action == kBreakIndirect) {
      b[i - 1] = c[i - 1] == kLbSP ? kBreakIndirect : kBreakProhibited;
    } else if (action == 2) {
      b[i - 1] = kBreakProhibited;
      if (i > 1 && c[i - 1] == kLbSP) {
        b[i - 2] = c[i - 2] == kLbSP ? kBreakIndirect : kBreakDirect;
      }
    } else {
      b[i - 1] = action;
    }
    // A combining mark belongs to the character before it and breaks as
    // that character does (UAX #14 LB9); after a space or a zero width
    // space it stands alone, as a letter.
    if (current != kLbCM || c[i - 1] == kLbSP || before == kLbZW) before = current;
  }
  b[n - 1] = kBreakDirect;
  return n;
}

}  // namespace mtext
