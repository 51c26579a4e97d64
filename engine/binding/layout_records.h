#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/checked_size.h"
#include "platform/counted_ref.h"

namespace dpdoc {
class Location;
}

// The records that the page layout fills and the Java factories read.

namespace tarn {

// A held location of a document; its reference is released with the holder
// (where the location type is complete).
using LocationRef = dp::CountedRef<dpdoc::Location>;

// A double truncated toward zero to a 32-bit int, saturating (NaN gives 0).
using quorrin::truncateToInt;

// An integer rectangle, copied by value; a record marked empty holds no
// rectangle.
struct IntRect {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
  bool empty = true;

  void makeEmpty() { *this = IntRect(); }
  // The rectangle of two corners given in any order.
  [[nodiscard]] static IntRect fromCorners(int32_t a, int32_t b, int32_t c, int32_t d);
  // Grows to include the rectangle of two corners (becomes it when empty).
  void unite(int32_t a, int32_t b, int32_t c, int32_t d);
  [[nodiscard]] bool operator==(const IntRect& other) const {
    return empty == other.empty && x0 == other.x0 && y0 == other.y0 && x1 == other.x1 &&
           y1 == other.y1;
  }
  [[nodiscard]] bool operator!=(const IntRect& other) const { return !(*this == other); }
};

// The box of a piece of a text range, copied by value: x0, y0, x1, y1, and
// the matrix a, b, c, d, e, f that places it (the identity when unset). In
// the host's double precision, as arrays the Java objects are filled from:
// not base/rect.h's FloatRect or base/matrix.h's Matrix.
struct Box {
  std::array<double, 4> rect{};
  std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
};

// The boxes of a text found on the current screen, holding its locations.
struct SearchBoxes {
  SearchBoxes() = default;
  virtual ~SearchBoxes();
  SearchBoxes(const SearchBoxes&) = delete;
  SearchBoxes& operator=(const SearchBoxes&) = delete;

  LocationRef start;
  LocationRef end;
  std::vector<std::array<double, 4>> boxes;
  std::vector<std::array<double, 6>> matrices;
};

// The text selection, holding its four locations.
struct SelectionState {
  SelectionState() = default;
  virtual ~SelectionState();
  SelectionState(const SelectionState&) = delete;
  SelectionState& operator=(const SelectionState&) = delete;

  // Takes a reference on each of the four locations (releasing those held)
  // and marks the record not empty.
  void set(const IntRect& newStartCaret, const IntRect& newEndCaret, dpdoc::Location* newStart, dpdoc::Location* newEnd,
           dpdoc::Location* newStartAnchor, dpdoc::Location* newEndAnchor, int32_t index);
  // Back to the empty record, releasing the four locations.
  void reset();

  bool empty = true;
  IntRect startCaret;
  IntRect endCaret;
  LocationRef start;
  LocationRef end;
  LocationRef startAnchor;
  LocationRef endAnchor;
  int32_t highlightIndex = -1;
};

}  // namespace tarn
