#include "pdf/content/clip_box.h"

#include <gtest/gtest.h>

#include "pdf/content/graphics_state.h"
#include "runtime/app_context.h"

namespace quorrin::pdf::content {
namespace {

void expectBox(const FloatRect& got, const FloatRect& want) {
  EXPECT_FLOAT_EQ(got.x0, want.x0);
  EXPECT_FLOAT_EQ(got.y0, want.y0);
  EXPECT_FLOAT_EQ(got.x1, want.x1);
  EXPECT_FLOAT_EQ(got.y1, want.y1);
}

// A state whose CTM doubles and whose device matrix also shifts by 10 10.
class ClipBoxTest : public ::testing::Test {
 protected:
  ClipBoxTest() : state(context, imaging::Matrix{1, 0, 0, 1, 10, 10}, kArea) {
    state.setCurrentMatrix(imaging::Matrix{2, 0, 0, 2, 0, 0});
  }
  static constexpr int32_t kArea[4] = {0, 0, 1000, 1000};
  AppContext context;
  GState state;
};

// Each box narrows the clip in the clip's own space; a clip that every
// edge has not narrowed gives a shading nothing.
TEST_F(ClipBoxTest, NarrowsInItsSpace) {
  ClipBox user(ClipSpace::kDefaultUser);
  ClipBox device(ClipSpace::kDevice);
  EXPECT_FALSE(user.bounded());
  user.narrow(FloatRect{0, 0, 50, 40}, state);
  device.narrow(FloatRect{0, 0, 50, 40}, state);
  expectBox(user.box(), {0, 0, 100, 80});
  expectBox(device.box(), {10, 10, 110, 90});
  EXPECT_TRUE(user.bounded());
  user.narrow(FloatRect{20, -5, 80, 30}, state);
  expectBox(user.box(), {40, 0, 100, 60});
  expectBox(user.cut(FloatRect{0, 50, 200, 70}), {40, 50, 100, 60});
  EXPECT_TRUE(user.cut(FloatRect{0, 100, 200, 120}).empty());

  // Half a plane is no bound.
  ClipBox half(ClipSpace::kDefaultUser);
  half.narrow(FloatRect{0, -ClipBox::kUnbounded.y1, ClipBox::kUnbounded.x1, ClipBox::kUnbounded.y1},
              GState(context, imaging::Matrix{}, kArea));
  EXPECT_FALSE(half.bounded());
}

// A saved scope (a q group, a form) puts the clip back on every exit.
TEST_F(ClipBoxTest, SavedScopesRestoreTheClip) {
  ClipBox clip(ClipSpace::kDefaultUser);
  clip.narrow(FloatRect{0, 0, 50, 50}, state);
  try {
    const ClipBox::Saved outer(clip);
    clip.narrow(FloatRect{0, 0, 10, 10}, state);
    {
      const ClipBox::Saved inner(clip);
      clip.narrow(FloatRect{5, 5, 10, 10}, state);
      expectBox(clip.box(), {10, 10, 20, 20});
    }
    expectBox(clip.box(), {0, 0, 20, 20});
    throw 1;
  } catch (int) {
  }
  expectBox(clip.box(), {0, 0, 100, 100});
}

}  // namespace
}  // namespace quorrin::pdf::content
