#pragma once

#include <cstdint>

#include "text/bit_field.h"

// The boundary entries of a run: one before each item and one after the
// last, each with its value (source tag and cluster and word marks), its
// settings word and the annotation attachment it owns. Included through
// text/text_run.h.
namespace mtext::cts {

class TextRun;
struct AttachmentRecord;

struct Boundary {
  uint32_t value;
  uint32_t settings;
  AttachmentRecord* attachment;
};

// Bits of Boundary::settings.
namespace boundary_settings {
constexpr BitField kLigatureLevel{0, 3};
constexpr BitField kBreakAction{3, 2};
constexpr BitField kBit5{5, 1};
constexpr BitField kJoinState{6, 2};
constexpr BitField kAttached{8, 1};
}  // namespace boundary_settings

// Break actions of a boundary (TextRun::breakAction): what the line breaker
// found between the items before and after it.
constexpr int32_t kNoBreak = 1;
constexpr int32_t kBreakAllowed = 2;
constexpr int32_t kMandatoryBreak = 3;

// Fresh boundary settings: ligature level 2, join state automatic.
constexpr uint32_t kFreshBoundarySettings = 0x82;

class BoundaryEntries {
 public:
  static uint32_t boundaryValue(const TextRun* r, int32_t i) { return record(r, i).value; }
  static void setBoundaryValue(TextRun* r, int32_t i, uint32_t v) {
    record(r, i).value = v;
  }
  // The whole settings word of entry i.
  static uint32_t boundarySettings(const TextRun* r, int32_t i) {
    return record(r, i).settings;
  }
  static int32_t boundaryBits0to2(const TextRun* r, int32_t i) {
    return bsetting(r, i, boundary_settings::kLigatureLevel);
  }
  static void setBoundaryBits0to2(TextRun* r, int32_t i, int32_t v) {
    setBsetting(r, i, boundary_settings::kLigatureLevel, v);
  }
  static int32_t breakAction(const TextRun* r, int32_t i) {
    return bsetting(r, i, boundary_settings::kBreakAction);
  }
  static void setBoundaryBits3to4(TextRun* r, int32_t i, int32_t v) {
    setBsetting(r, i, boundary_settings::kBreakAction, v);
  }
  static int32_t boundaryBit5(const TextRun* r, int32_t i) {
    return bsetting(r, i, boundary_settings::kBit5);
  }
  static void setBoundaryBit5(TextRun* r, int32_t i, int32_t v) {
    setBsetting(r, i, boundary_settings::kBit5, v);
  }
  static int32_t boundaryBits6to7(const TextRun* r, int32_t i) {
    return bsetting(r, i, boundary_settings::kJoinState);
  }
  static void setBoundaryBits6to7(TextRun* r, int32_t i, int32_t v) {
    setBsetting(r, i, boundary_settings::kJoinState, v);
  }
  static int32_t boundaryBit8(const TextRun* r, int32_t i) {
    return bsetting(r, i, boundary_settings::kAttached);
  }
  static void setBoundaryBit8(TextRun* r, int32_t i, int32_t v) {
    setBsetting(r, i, boundary_settings::kAttached, v);
  }

 private:
  static inline Boundary& record(TextRun* r, int32_t i);
  static inline const Boundary& record(const TextRun* r, int32_t i);
  static int32_t bsetting(const TextRun* r, int32_t i, BitField f) {
    return f.get(record(r, i).settings);
  }
  static void setBsetting(TextRun* r, int32_t i, BitField f, int32_t v) {
    record(r, i).settings = f.put(record(r, i).settings, v);
  }
};

// Helpers on a boundary value.
constexpr uint32_t kBoundaryTagMask = 0x0FFFFFFFu;
inline int32_t boundaryTag(uint32_t v) { return static_cast<int32_t>(v & kBoundaryTagMask); }
inline uint32_t boundaryCharacterStart(uint32_t v) { return v & 0x80000000u; }
inline uint32_t clearBoundaryCharacterStart(uint32_t v) { return v & 0x7FFFFFFFu; }
inline int32_t boundaryBit29(uint32_t v) { return (v >> 29) & 1; }
inline int32_t boundaryBit30(uint32_t v) { return (v >> 30) & 1; }
inline int32_t boundaryBit29or30(uint32_t v) { return (v & 0x60000000u) != 0 ? 1 : 0; }
inline uint32_t setBoundaryBit29(uint32_t v, int32_t on) {
  return on != 0 ? (v | 0x20000000u) : (v & ~0x20000000u);
}
inline uint32_t setBoundaryBit30(uint32_t v, int32_t on) {
  return on != 0 ? (v | 0x40000000u) : (v & ~0x40000000u);
}
inline uint32_t makeBoundaryValue(uint32_t a, uint32_t b) {
  return (a & ~kBoundaryTagMask) | 0x80000000u | (b & kBoundaryTagMask);
}

}  // namespace mtext::cts
