/*
 * Splits a region's inline extent into equal columns and turns the regions above it into floats
 * for one column. A RegionColumns fixes count, gap and width once, and offset() derives each
 * column start from them. addRegionExclusions works on a single column and reports what covers it
 * relative to that column's start and the region's top.
 */
#include "layout/region_columns.h"

#include "foundation/predefined_atoms.h"
#include "foundation/vector.h"
#include "layout/box_records.h"
#include "layout/float_area.h"
#include "layout/page_master.h"
#include "layout/value_access.h"
#include "style/svg_rect.h"

namespace layout {
namespace {

// The language groups whose columns run right to left.
constexpr int32_t kHebrewGroup = 6;
constexpr int32_t kArabicGroup = 7;

}  // namespace

// Members initialise in declaration order, so count is set before gap reads it; fewer than one
// column counts as one, without a gap. The columns share what the gaps leave: an extent of 500
// with three columns and a gap of 10 gives (500 - 20) / 3 = 160.
RegionColumns::RegionColumns(const Region& region, bool vertical, int32_t languageGroup)
    : count(region.columnCount < 1 ? 1 : region.columnCount),
      gap(count > 1 ? region.columnGap : 0),
      rightToLeft(languageGroup == kHebrewGroup || languageGroup == kArabicGroup) {
  const float extent = vertical ? region.height : region.width;
  width = (extent - static_cast<float>(count - 1) * gap) / static_cast<float>(count);
}

float RegionColumns::offset(int32_t i) const {
  // With a width of 160 and a gap of 10, i = 0, 1, 2 gives 0, 170, 340, or 340, 170, 0 when
  // running right to left.
  const int32_t k = rightToLeft ? count - 1 - i : i;
  return static_cast<float>(k) * (width + gap);
}

void addRegionExclusions(const PageMaster& master, const uft::Value& region, float offset,
                         float columnWidth, bool vertical, FloatArea& floats) {
  const Region* own = Region::fromValue(region);
  const uft::Value above = own != nullptr ? master.regionsAbove(region) : uft::Value();
  // A value that is no Region leaves above null and returns here, before own is dereferenced.
  if (!uft::Vector::isVector(above)) return;
  svg::RealRect column{own->x, own->y, own->width, own->height};
  if (vertical) {
    column.y += offset;
    column.height = columnWidth;
  } else {
    column.x += offset;
    column.width = columnWidth;
  }
  for (uint32_t k = 0; k < uft::Vector::length(above); ++k) {
    const Region* other = Region::fromValue(*uft::Vector::at(above, k));
    if (other == nullptr) continue;
    svg::RealRect part = column;
    part.intersect(svg::RealRect{other->x, other->y, other->width, other->height});
    // This test comes before the clear case, so a clearing region widens only where it really
    // meets the column.
    if (part.width <= 0 || part.height <= 0) continue;
    if (keyword(other->regionOverlap) == uft::atoms::k_clear) {
      part.x = column.x;
      if (vertical) {
        part.height = columnWidth;
      } else {
        part.width = columnWidth;
      }
    }
    const float top = part.y - own->y;
    const float bottom = top + part.height;
    if (part.x == column.x) {
      floats.addFloat(true, part.width, top, bottom);
    } else {
      // The end side passes the distance from the column's start to the part, not the part's
      // width: a part at 200 in a column at 100 gives 100.
      floats.addFloat(false, part.x - column.x, top, bottom);
    }
  }
}

}  // namespace layout
