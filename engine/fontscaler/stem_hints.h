#pragma once

#include <cstdint>

#include "fontscaler/status.h"

// The stem and hint-mask records shared by the Type 2 interpreter, the stem
// hinter and the hinted glyph path. Coordinates are 16.16.
namespace mtext::cts {

// One stem as the interpreter records it. A width of -21 marks a bottom
// ghost stem, -20 a top ghost stem; other negative widths invert the stem.
struct StemHint {
  int32_t used;   // a map has placed the stem: minDS/maxDS are reused
  int32_t min;
  int32_t max;
  int32_t minDS;
  int32_t maxDS;
};

// Which stems are active: bit i (most significant first) is stem i,
// horizontal stems first.
class HintMask {
 public:
  static constexpr uint32_t kMaxBits = 96;

  void init(int32_t* status);
  bool isValid() const { return m_valid; }
  void invalidate() { m_valid = false; }
  bool isNew() const { return m_new; }
  void setNew(bool value) { m_new = value; }
  const uint8_t* bytes() const { return m_bytes; }
  uint32_t bitCount() const { return m_bitCount; }
  uint32_t byteCount() const { return (m_bitCount + 7) / 8; }
  // A count above 96 records 0x00632C0F and changes nothing.
  bool setBitCount(uint32_t count);
  // Sets the count and every bit (bits of the last byte past the count stay clear).
  void setAll(uint32_t count);
  void setBytes(const uint8_t* bytes);
  int32_t* status() const { return m_status; }

 private:
  int32_t* m_status = nullptr;
  bool m_valid = false;
  bool m_new = false;
  uint32_t m_bitCount = 0;
  uint8_t m_bytes[12] = {};
};

struct HintEdge {
  enum Flags : uint32_t {
    kGhostBottom = 0x01,
    kGhostTop = 0x02,
    kPairBottom = 0x04,
    kPairTop = 0x08,
    kLocked = 0x10,
    kSynthetic = 0x20,
  };
  uint32_t flags;
  uint32_t index;
  int32_t csCoord;
  int32_t dsCoord;
  int32_t scale;

  bool isValid() const { return flags != 0; }
  bool isPair() const { return (flags & (kPairBottom | kPairTop)) != 0; }
  bool isPairTop() const { return (flags & kPairTop) != 0; }
  bool isTop() const { return (flags & (kGhostTop | kPairTop)) != 0; }
  bool isBottom() const { return (flags & (kGhostBottom | kPairBottom)) != 0; }
  bool isLocked() const { return (flags & kLocked) != 0; }
  bool isSynthetic() const { return (flags & kSynthetic) != 0; }
  void lock() { flags |= kLocked; }
  void clear() { *this = HintEdge{0, 0, 0, 0, 0}; }
};

struct HintMove {
  uint32_t index;
  int32_t moveUp;
};

}  // namespace mtext::cts
