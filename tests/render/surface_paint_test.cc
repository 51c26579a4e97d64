#include "render/surface_paint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "../test_renderer.h"
#include "../test_surfaces.h"
#include "platform/locked_surface.h"
#include "raster/halftone.h"

namespace {

// Fills its rectangle with one byte value; with an inner renderer, that
// renderer then paints the right half of the rectangle into the same
// surface, as a document shows an embedded one. Answers 7.
class FillRenderer final : public testrender::QuietRenderer {
 public:
  explicit FillRenderer(uint8_t value, dpdoc::Renderer* inner = nullptr) : m_value(value), m_inner(inner) {}
  int paint(int x0, int y0, int x1, int y1, dpdoc::Surface* surface) override {
    {
      const dpdoc::LockedSurface locked(surface, x0, y0, x1, y1);
      const auto rowBytes = static_cast<size_t>(x1 - x0) * dpdoc::pixelLayoutBytes(surface->getPixelLayout());
      for (int y = 0; y < y1 - y0; ++y) std::memset(locked.base() + y * locked.stride(), m_value, rowBytes);
    }
    if (m_inner != nullptr) m_inner->paint((x0 + x1) / 2, y0, x1, y1, surface);
    return 7;
  }

 private:
  uint8_t m_value;
  dpdoc::Renderer* m_inner;
};

// The surface's owner screens a paint once, over its rectangle, whoever
// painted into it: a renderer that paints another's document into its own
// surface gets the inner pixels toned once, not twice.
TEST(SurfacePaintTest, AGreySurfaceIsToneMappedOnceOverThePaintedRectangle) {
  uint8_t inverse[256];
  for (int i = 0; i < 256; ++i) inverse[i] = static_cast<uint8_t>(255 - i);
  FillRenderer inner(0x80);
  FillRenderer outer(0x40, &inner);
  testsurface::GreySurface toned(20, 10, quorrin::imaging::kScreenNone, inverse);
  EXPECT_EQ(dpdoc::paintSurface(outer, 0, 2, 20, 10, &toned), 7);
  // Rows 0 and 1 lie outside the paint and keep their 0.
  EXPECT_EQ(toned.levels(), (std::set<uint8_t>{0, 255 - 0x40, 255 - 0x80}));

  testsurface::GreySurface twoLevels(20, 10, quorrin::imaging::kScreenTwoLevels);
  EXPECT_EQ(dpdoc::paintSurface(outer, 0, 0, 20, 10, &twoLevels), 7);
  EXPECT_EQ(twoLevels.levels(), (std::set<uint8_t>{0, 255}));
}

TEST(SurfacePaintTest, ColourSurfacesKeepThePaintedBytes) {
  FillRenderer inner(0x80);
  FillRenderer outer(0x40, &inner);
  testsurface::PixelSurface rgba(20, 10);
  EXPECT_EQ(dpdoc::paintSurface(outer, 0, 0, 20, 10, &rgba), 7);
  EXPECT_EQ(std::set<uint8_t>(rgba.pixels().begin(), rgba.pixels().end()), (std::set<uint8_t>{0x40, 0x80}));
}

// Without a surface the renderer alone answers.
TEST(SurfacePaintTest, NoSurfaceIsTheRenderersToRefuse) {
  testrender::QuietRenderer quiet;
  EXPECT_EQ(dpdoc::paintSurface(quiet, 0, 0, 4, 4, nullptr), 0);
}

}  // namespace
