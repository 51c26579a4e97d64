// Line spacing by a line increment, grid snapping and text alignment.

#include "layout/line_geometry.h"

#include <gtest/gtest.h>

#include <limits>

#include "foundation/string.h"

namespace layout {
namespace {

constexpr float kNoSnap = -std::numeric_limits<float>::max();

TEST(LineGeometryTest, ConsecutiveBaselinesOneIncrementApart) {
  // Lines of any ascent and descent: the previous baseline is the previous
  // descent above this line's top, its own baseline maxAscent below it.
  const struct {
    float maxAscent, previousDescent;
  } kLines[] = {{16, 4}, {30, 2}, {8, 12}};
  for (const auto& line : kLines) {
    const float spacing = lineIncrementSpacing(kLengthIncrement, 24, 40, line.maxAscent, line.previousDescent, false);
    EXPECT_FLOAT_EQ(line.previousDescent + spacing + line.maxAscent, 24);
  }
  EXPECT_EQ(lineIncrementSpacing(kLengthIncrement, 24, 40, 16, 4, true), 0);  // first line of a region
  EXPECT_EQ(lineIncrementSpacing(kNoLineIncrement, 24, 40, 16, 4, false), 0);
  EXPECT_FLOAT_EQ(lineIncrementSpacing(kAutoIncrement, 0, 20, 16, 4, false), 2);  // 1.1 x 20 - 20
}

TEST(LineGeometryTest, LineTopsSnapToTheGrid) {
  const struct {
    float top, blockPosition, snap, snapped;
  } kCases[] = {
      {41, 0, 0, 40},  // less than a tenth past a grid line: up to it
      {43, 0, 0, 60},  // further: down to the next
      {40, 0, 0, 40},
      {1, 40, 0, 0},   // the grid counts from the region's block position
      {3, 40, 0, 20},
      {6, 0, 5, 5},    // and from the snap position
  };
  for (const auto& c : kCases) {
    EXPECT_FLOAT_EQ(snapLineTop(kLengthIncrement, c.top, c.blockPosition, 20, c.snap), c.snapped)
        << c.top << " " << c.blockPosition << " " << c.snap;
  }
  EXPECT_EQ(snapLineTop(kLengthIncrement, 43, 0, 20, kNoSnap), 43);
  EXPECT_EQ(snapLineTop(kAutoIncrement, 43, 0, 20, 0), 43);
  EXPECT_EQ(snapLineTop(kLengthIncrement, 43, 0, 0, 0), 43);
}

TEST(LineGeometryTest, AlignmentShiftsTheLine) {
  auto align = [](const char* text) { return text == nullptr ? uft::Value() : uft::String::atomFromCString(text); };
  const struct {
    const char* align;
    bool last, rtl;
    float shift;
  } kCases[] = {
      {"right", false, false, 200},  {"center", false, false, 100}, {"left", false, false, 0},
      {"start", false, false, 0},    {nullptr, false, false, 0},    {"justify", false, true, 0},
      {"justify", true, false, 0},   {"justify", true, true, 200},  {"end", false, false, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(alignmentShift(align(c.align), 500, 300, c.last, c.rtl), c.shift) << (c.align ? c.align : "null");
  }
}

}  // namespace
}  // namespace layout
