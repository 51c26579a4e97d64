/*
 * Checks the defaults of GState, the geometry it derives from base matrix and clip, and how values
 * are shared between a state and its copies. Each test builds a state, changes it and compares it
 * with a copy or with what it held before. The address of a colour space record shows whether it
 * was reused or replaced. Dash arrays are tested on both sides of the length at which FloatArray
 * moves from inline storage to a block.
 */
#include "pdf/content/graphics_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "../store/pdf_test_support.h"
#include "runtime/app_context.h"

namespace quorrin::pdf::content {
namespace {

using store::testing::parseObject;
using store::testing::raisedCode;

class GStateTest : public ::testing::Test {
 protected:
  // The default matrix is the identity, so device and user space agree unless a test passes
  // another base.
  GState fresh(const imaging::Matrix& base = imaging::Matrix{}) { return GState(context, base, kClip); }
  static constexpr int32_t kClip[4] = {0, 0, 100, 50};
  AppContext context;
};

TEST_F(GStateTest, AFreshStateHasTheDefaultsAndItsDeviceGeometry) {
  GState state = fresh(imaging::Matrix{2, 0, 0, 2, 0, 0});
  EXPECT_EQ(state.deviceMatrix(), (imaging::Matrix{2, 0, 0, 2, 0, 0}));
  EXPECT_TRUE(state.hasInverse());
  // The user clip is the device clip taken back through the matrix: a scale of 2 turns 100 by 50
  // into 50 by 25.
  EXPECT_EQ(state.userClip().x1, 50.0f);
  EXPECT_EQ(state.userClip().y1, 25.0f);
  EXPECT_EQ(state.stroke.lineWidth, 1.0f);
  EXPECT_EQ(state.stroke.miterLimit, 10.0f);
  EXPECT_EQ(state.stroke.lineJoin + state.stroke.lineCap, 0);
  EXPECT_EQ(state.stroke.dash.count(), 0u);
  EXPECT_EQ(state.horizontalScaling, 1.0f);
  EXPECT_EQ(state.renderingIntent, 1);
  EXPECT_EQ(state.fillAlpha, 1.0f);
  EXPECT_EQ(state.colorSpace(false), nullptr);

  GState singular = fresh(imaging::Matrix{0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(singular.hasInverse());
  // An all-zero matrix has no inverse, so no user clip can be computed. The bounds are then the
  // largest finite floats, which cut nothing off.
  EXPECT_EQ(singular.userClip().x0, -3.4028235e38f);
  EXPECT_EQ(singular.userClip().y1, 3.4028235e38f);
  // Left and right edge are both 5, so the clip is empty although it is 10 high.
  const int32_t empty[4] = {5, 0, 5, 10};
  EXPECT_TRUE(GState(context, imaging::Matrix{}, empty).clip().empty());
}

TEST_F(GStateTest, ColourSpaceRecordsAreKeptSharedOrReplaced) {
  struct Step {
    int32_t family;
    const char* name;
    bool copyFirst;  // take a copy of the state before the step
    const char* outcome;  // "kept", "reset" (same record, new contents) or "new"
  };
  // The steps run on one state, each starting from the record the step before left. An unshared
  // record is rewritten in place. After a copy the record is shared: naming the same space again
  // keeps it, but a different one needs a new record, or the copy would change too.
  const Step steps[] = {
      {1, "", false, "new"},     {1, "", false, "kept"},    {3, "CS1", false, "reset"},
      {3, "CS1", false, "kept"}, {3, "CS2", false, "reset"}, {3, "CS2", true, "kept"},
      {0, "", true, "new"},
  };
  GState state = fresh();
  std::vector<GState> copies;
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.family) + step.name);
    if (step.copyFirst) copies.push_back(state);
    const ColorSpaceRecord* before = state.colorSpace(false);
    // Name and family are copied out first, because a reset rewrites the record that `before`
    // points to.
    std::string beforeName = before != nullptr ? before->name : "";
    int32_t beforeFamily = before != nullptr ? before->family : -1;
    // Set before each step to show that setColorSpace clears the flag even when the record is
    // kept.
    state.fillColor.set = true;
    state.setColorSpace(step.family, false, step.name);
    const ColorSpaceRecord* after = state.colorSpace(false);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->family, step.family);
    EXPECT_EQ(after->name, step.name);
    EXPECT_FALSE(state.fillColor.set);
    std::string outcome = after != before                                            ? "new"
                          : beforeFamily == step.family && beforeName == step.name ? "kept"
                                                                                     : "reset";
    EXPECT_EQ(outcome, step.outcome);
  }
  // The copies still hold what they saw.
  EXPECT_EQ(copies[0].colorSpace(false)->name, "CS2");
  // This copy was taken before the last step, so it still has family 3 while the state went on to
  // 0.
  EXPECT_EQ(copies[1].colorSpace(false)->family, 3);
  EXPECT_EQ(state.colorSpace(true), nullptr);
}

TEST_F(GStateTest, CopiesAndDashArraysKeepTheirOwnValues) {
  const struct {
    uint32_t count;
    // 8 is the largest count held inline and 9 the first that needs a block.
    bool inBlock;
  } cases[] = {{0, false}, {1, false}, {8, false}, {9, true}, {40, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<float> values(c.count);
    for (uint32_t i = 0; i < c.count; ++i) values[i] = float(i + 1);
    GState state = fresh();
    state.setDash(values.data(), c.count, 2.5f);
    state.stroke.lineWidth = 3;
    state.negatedLeading = -12;
    GState copy = state;
    EXPECT_EQ(copy.stroke.dash.inBlock(), c.inBlock);
    // Changing the original leaves the copy as it was.
    state.setDash(nullptr, 0, 0);
    state.stroke.lineWidth = 1;
    ASSERT_EQ(copy.stroke.dash.count(), c.count);
    EXPECT_EQ(std::vector<float>(copy.stroke.dash.data(), copy.stroke.dash.data() + c.count), values);
    EXPECT_EQ(copy.stroke.dashPhase, 2.5f);
    EXPECT_EQ(copy.stroke.lineWidth, 3.0f);
    EXPECT_EQ(copy.negatedLeading, -12.0f);
    EXPECT_EQ(state.stroke.dash.count(), 0u);
  }
  // One array growing into a block and shrinking back inside: each step
  // keeps exactly the values it was given.
  GState state = fresh();
  // Crosses the inline limit upwards, downwards and upwards again on the same array.
  for (uint32_t count : {8u, 9u, 3u, 9u}) {
    SCOPED_TRACE(count);
    std::vector<float> values(count);
    // Each count has its own values, 90 to 98 for 9 and 30 to 32 for 3, so anything left over from
    // the previous step would show.
    for (uint32_t i = 0; i < count; ++i) values[i] = float(count * 10 + i);
    state.setDash(values.data(), count, 1);
    EXPECT_EQ(state.stroke.dash.inBlock(), count > FloatArray::kInline);
    EXPECT_EQ(std::vector<float>(state.stroke.dash.data(), state.stroke.dash.data() + count), values);
  }
}

TEST_F(GStateTest, FloatArraysReadNumbersOnly) {
  FloatArray values = FloatArray::fromArray(context, store::Array(parseObject(context, "[1 2.5 -3]")));
  ASSERT_EQ(values.count(), 3u);
  EXPECT_EQ(values.data()[1], 2.5f);
  // A name among the numbers raises code 2 instead of being read as 0 or skipped.
  EXPECT_EQ(raisedCode([&] { (void)FloatArray::fromArray(context, store::Array(parseObject(context, "[1 /a]"))); }),
            2);
  float inset[4];
  const float rect[4] = {0, 0, 100, 50};
  // The corners move inwards by 2 in x and 3 in y: 0 + 2, 0 + 3, 100 - 2 and 50 - 3.
  insetRect(inset, rect, 2, 3);
  EXPECT_EQ(std::vector<float>(inset, inset + 4), (std::vector<float>{2, 3, 98, 47}));
}

}  // namespace
}  // namespace quorrin::pdf::content
