#include "fonts/glyph_element.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::truetype {
namespace {

// A zone's points read as 0 until written, whichever view reaches them
// first; reaching never clears a point that was already reached.
TEST(GlyphElementTest, PointsReadZeroUntilWritten) {
  AppContext context;
  TransientHeapMark mark(context.transientHeap());
  GlyphElement zone = GlyphElement::allocate(context.transientHeap(), 20, 2);
  for (uint32_t i = 0; i < 20; ++i) zone.x[i] = zone.unscaledY[i] = 99;  // stale heap bytes
  zone.touched[12] = zone.onCurve[12] = 1;
  zone.reach(4);
  for (uint32_t i = 0; i < 4; ++i) zone.x[i] = 7;
  const GlyphElement component = zone.from(4, 1);
  component.reach(3);  // zone points 4 to 6
  component.x[0] = 5;
  component.reach(10);  // zone points 7 to 13
  zone.reach(2);
  const int32_t want[20] = {7, 7, 7, 7, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 99, 99, 99, 99, 99, 99};
  for (uint32_t i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(zone.x[i], want[i]);
    EXPECT_EQ(zone.unscaledY[i], i < 14 ? 0 : 99);
  }
  EXPECT_EQ(zone.touched[12], 0);
  EXPECT_EQ(zone.onCurve[12], 0);
  EXPECT_EQ(component.contourCount, 0);
  EXPECT_EQ(zone.contourStart[1], 0);
}

}  // namespace
}  // namespace quorrin::truetype
