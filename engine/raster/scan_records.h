#pragma once

#include <cstdint>

namespace quorrin::imaging {

// Records of the scan converter's sweep, and the orderings it sorts them with
// (three-way comparators for the runtime's sorts).

// Where the set of active chains changes: a chain starts or ends at y.
struct ScanEvent {
  double y;
  int32_t chain;
  int32_t kind;  // kEventChainStart or kEventChainEnd
};

enum : int32_t {
  kEventChainStart = 0,
  kEventChainEnd = 1,
  kCrossingInside = 4,  // two neighbouring chains exchange places inside a band
  kCrossingAtTop = 5,   // ... exactly at the top of the band where it was found
};

// A chain of the active list, ordered by its x at the top of the current band;
// xBottom is its x at the band's bottom, xMin..xMax its x extent over the band.
// bottomIsTop is set when the chain does not jump at the band's bottom, so
// that xBottom is also its x at the top of a band starting there; ahead is
// the chain's piece holding the band's bottom (or an earlier one), where the
// search for the next band's top piece can start.
struct ActiveEdge {
  double xTop;
  double xBottom;
  double xMin;
  double xMax;
  int32_t chain;
  int32_t direction;
  int32_t bottomIsTop;
  int32_t ahead;
};

// Two chains, neighbours in the active list, that exchange places at y.
struct CrossingRecord {
  double y;
  int32_t left;   // the chain on the left before the crossing
  int32_t right;
  int32_t kind;   // kCrossingInside or kCrossingAtTop
};

// Events by y, smaller first.
int compareEventY(const void* a, const void* b, void* user);
// Active edges by their x at the top of the band, smaller first.
int compareActiveX(const void* a, const void* b, void* user);
// Crossings by y, smaller first; at equal y a crossing at the top of its band
// comes after the others.
int compareEventYKind(const void* a, const void* b, void* user);

}  // namespace quorrin::imaging
