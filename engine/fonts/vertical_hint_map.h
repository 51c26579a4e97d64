#pragma once

#include <cstdint>

#include "fonts/cff_font_program.h"

namespace quorrin {
class TransientHeap;
}

namespace quorrin::fonts {

// A stem hint in font units.
struct Stem {
  float lower;
  float upper;
};

// A growable list of stems in the transient heap.
class StemList {
 public:
  explicit StemList(TransientHeap& heap) : m_heap(&heap) {}
  void push(Stem stem);
  void clear() { m_count = 0; }
  [[nodiscard]] uint32_t count() const { return m_count; }
  [[nodiscard]] const Stem& operator[](uint32_t i) const { return m_items[i]; }

 private:
  TransientHeap* m_heap;
  Stem* m_items = nullptr;
  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
};

// Which hints are in force: bit 7 of byte 0 is hint 0 (horizontal stems
// first, then vertical ones); at most 96 hints.
struct HintMask {
  static constexpr uint32_t kMaxHints = 96;
  bool active = false;
  uint32_t hintCount = 0;
  uint8_t bytes[12] = {};

  [[nodiscard]] bool has(uint32_t hint) const {
    return (bytes[hint / 8] & (0x80 >> (hint % 8))) != 0;
  }
  // Every one of `count` hints in force. Raises runtime code 2 above 96.
  void activateAll(uint32_t count);
};

// The blue zones of a font DICT at a y scale.
struct BlueZones {
  struct Zone {
    float bottom;
    float top;
    float flat;  // whole device units
    bool isBottom;
  };
  BlueZones(const CffPrivateDict& dict, float yScale);

  const CffPrivateDict* dict;
  float yScale;
  int32_t count = 0;
  bool suppressOvershoot = false;
  float blueScale = 0;
  float adjustment = 0;
  Zone zones[12] = {};
};

// Maps font-unit y coordinates to hinted device y: horizontal stems are
// fitted to the blue zones and to the pixel grid, and y between them is
// interpolated linearly.
class VerticalHintMap {
 public:
  static constexpr int kMaxEdges = 192;
  enum EdgeKind : int32_t {
    kBottomGhost = 1,
    kTopGhost = 2,
    kStemBottom = 4,
    kStemTop = 8,
    kFitted = 0x10
  };
  struct Edge {
    int32_t kind;
    float fontY;
    float hintedY;
    float slope;
  };

  explicit VerticalHintMap(float yScale) : m_yScale(yScale) {}

  // Builds the edges of the horizontal stems the mask holds (all stems when
  // it is inactive, which then becomes active), shifted by `yOffset`.
  // Raises runtime code 2 for more than 96 hints.
  void prepare(const StemList& horizontal, const StemList& vertical, HintMask& mask, float yOffset,
               const BlueZones& zones);
  [[nodiscard]] float map(float y);

  [[nodiscard]] bool prepared() const { return m_prepared; }
  void unprepare() { m_prepared = false; }
  [[nodiscard]] const Edge& edge(int32_t i) const { return m_edges[i]; }

 private:
  // Inserts a stem's edges (one edge when `second` is null) in font-y order;
  // false when it would overlap the edges already there.
  bool insert(const Edge& first, const Edge* second);
  void fitStems();

  float m_yScale;
  bool m_prepared = false;
  int32_t m_count = 0;
  int32_t m_cached = 0;
  Edge m_edges[kMaxEdges];
};

}  // namespace quorrin::fonts
