#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace layout {

class FloatArea;
class PageMaster;
struct Region;

// The columns a flow fills in one region of a page: their width along the
// inline direction of the page (the region's height in vertical writing)
// and where each column starts.
struct RegionColumns {
  int32_t count = 1;
  float width = 0;
  float gap = 0;
  bool rightToLeft = false;  // the first column filled is the last one (Hebrew, Arabic)

  RegionColumns(const Region& region, bool vertical, int32_t languageGroup);
  // The offset of the i-th column filled from the region's start.
  [[nodiscard]] float offset(int32_t i) const;
};

// Adds to floats the parts of the column at offset (of width columnWidth)
// of region (a Region value of master) that the regions of master lying
// above it cover, in block positions from the region's top: a start-side
// float when the part starts at the column's start, an end-side one
// otherwise; a region that clears takes the column's whole width where it
// reaches it.
void addRegionExclusions(const PageMaster& master, const uft::Value& region, float offset,
                         float columnWidth, bool vertical, FloatArea& floats);

}  // namespace layout
