#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "raster/channel_converter.h"
#include "raster/color_function.h"
#include "raster/color_space.h"
#include "raster/gradient_row_converter.h"
#include "raster/gradient_source.h"
#include "raster/gradient_stops.h"
#include "raster/raster_pipeline.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

void addStops(GradientAttributes& g, std::initializer_list<std::array<float, 5>> stops) {
  for (const auto& s : stops) g.addStop(s[0], &s[1], 3, s[4]);
}

TEST(GradientStopsTest, OffsetsAreMonotoneAndEndAtOne) {
  GradientAttributes g;
  const float c[3] = {0, 0, 0};
  EXPECT_TRUE(g.addStop(0.3f, c, 3, 1));
  EXPECT_TRUE(g.addStop(0.1f, c, 3, 1));
  EXPECT_TRUE(g.addStop(0.6f, c, 3, 1));
  EXPECT_FALSE(g.addStop(1.5f, c, 3, 1));
  ASSERT_EQ(g.stops.count(), 4);
  EXPECT_EQ(g.stops[0].offset, 0.3f);
  EXPECT_EQ(g.stops[1].offset, 0.3f);
  EXPECT_EQ(g.stops[2].offset, 0.6f);
  EXPECT_EQ(g.stops[3].offset, 1.0f);
  EXPECT_EQ(g.flags & kGradientStops, kGradientStops);
  // Growth past the eight inline stops keeps every stop.
  StopList list;
  for (int i = 0; i < 20; ++i) list.append(GradientStop{float(i), {float(i), 0, 0}, 3, 1});
  EXPECT_EQ(list.capacity(), 32);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(list[i].c[0], float(i));
}

TEST(GradientStopsTest, PixelConverterInterpolatesAndPads) {
  GradientAttributes g;
  addStops(g, {{0, 1, 0, 0, 0.5f}, {0, 0, 0, 1, 1.0f}, {0.5f, 0, 1, 0, 0.2f}});
  float out[3];
  float t = 0;
  GradientPixelConverter pad(g.stops, true, 3, 1, true);
  pad.evaluate(out, &t);  // pad: t <= 0 is the first stop
  EXPECT_EQ(out[0], 1.0f);
  GradientPixelConverter repeat(g.stops, true, 3, 1, false);
  repeat.evaluate(out, &t);  // otherwise the last stop at or below t
  EXPECT_EQ(out[2], 1.0f);
  t = 0.25f;
  repeat.evaluate(out, &t);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  EXPECT_FLOAT_EQ(out[2], 0.5f);
  t = 0.9f;
  repeat.evaluate(out, &t);  // beyond the last offset: the last stop exactly
  EXPECT_EQ(out[1], 1.0f);
  GradientPixelConverter alpha(g.stops, false, 1, 0.5f, false);
  t = 0.25f;
  alpha.evaluate(out, &t);
  EXPECT_FLOAT_EQ(out[0], 0.5f * 0.6f);
  GradientAttributes one;
  addStops(one, {{0, 1, 1, 1, 1}});
  EXPECT_EQ(raisedCategory([&] { GradientPixelConverter c(one.stops, true, 3, 1, true); }),
            "At least two stops required for GradientPixelConverter.");
}

TEST(GradientStopsTest, ColorTableLookupClampsAndGuards) {
  uint8_t data[257];
  for (int i = 0; i < 257; ++i) data[i] = uint8_t(i < 256 ? i : 77);
  ColorTable table{0, 2, 2, 0, 1, data};
  uint8_t out = 0;
  table.lookup(&out, 1, 2.0f);  // t1 exactly: the last entry
  EXPECT_EQ(out, 77);
  table.lookup(&out, 1, 9.0f);
  EXPECT_EQ(out, 77);
  table.lookup(&out, 1, 1.0f);
  EXPECT_EQ(out, 128);
  table.lookup(&out, 1, std::nanf(""));  // a NaN is never an index
  EXPECT_EQ(out, 0);
  ColorTable flat{0.5f, 0.5f, 0.5f, 0.5f, 1, data};  // zero-width domain
  flat.lookup(&out, 1, 0.7f);
  EXPECT_EQ(out, 0);
}

using GradientTest = RasterTest;

// An RGB row of `w` pixels painted by a colour source.
std::vector<uint8_t> paintRows(AppContext& context, PixelStage& source, int32_t w, int32_t h) {
  std::vector<uint8_t> pixels(size_t(w * h * 3), 0);
  RasterView view{pixels.data(), IntRect{0, 0, w, h}, PixelLayout{3, 0, 1, 3, w * 3, 1}};
  RasterPipeline::run(context, IntRect{0, 0, w, h}, PlaneTriple{nullptr, nullptr, &view}, nullptr, source);
  return pixels;
}

GradientAttributes& blackToWhite(GradientAttributes& g, int32_t spread) {
  addStops(g, {{0, 0, 0, 0, 1}, {1, 1, 1, 1, 1}});
  g.objectBoundingBox = false;
  g.spreadCode = spread;
  g.linear = LinearGeometry{0, 0, 100, 0, 0, 1, 1, 0};
  return g;
}

// Along a 100-pixel axis: the colour at each pixel centre; repeat and reflect
// beyond the end (1.25 of the length gives 0.25 and 0.75).
TEST_F(GradientTest, AxialSpreadAndRuns) {
  for (int32_t spread : {kSpreadPad, kSpreadRepeat, kSpreadReflect}) {
    SCOPED_TRACE(spread);
    GradientAttributes g;
    PaintSources out;
    ASSERT_TRUE(buildGradientSources(context, blackToWhite(g, spread), false, out, true, Matrix{}, IntRect{0, 0, 200, 1},
                                     1, nullptr));
    std::vector<uint8_t> px = paintRows(context, *out.colour, 200, 1);
    for (int32_t x : {0, 10, 50, 99, 124, 150, 199}) {
      double s = (x + 0.5) / 100;
      double want = s <= 1 ? s : spread == kSpreadPad ? 1 : spread == kSpreadRepeat ? s - 1 : 2 - s;
      EXPECT_NEAR(px[size_t(x * 3)], 255 * want, 1.5) << x;
    }
    // The 1.25 case exactly as the 0.25 / 0.75 positions give it.
    if (spread == kSpreadRepeat) {
      EXPECT_EQ(px[124 * 3], px[24 * 3]);
    }
    if (spread == kSpreadReflect) {
      EXPECT_EQ(px[124 * 3], px[75 * 3]);
    }
  }
  // A run that crosses the axis end is split there.
  GradientAttributes g;
  PaintSources out;
  ASSERT_TRUE(buildGradientSources(context, blackToWhite(g, kSpreadPad), false, out, false, Matrix{},
                                   IntRect{0, 0, 200, 1}, 1, nullptr));
  out.colour->setRow(0);
  EXPECT_EQ(out.colour->run(0, 200), 100);
  EXPECT_EQ(out.colour->run(100, 200), 200);
}

TEST_F(GradientTest, OpacitySourcesAndDegenerateCases) {
  // Equal stop opacities 0.5 with paint opacity 0.8: one alpha byte, 102.
  GradientAttributes g;
  addStops(g, {{0, 0, 0, 0, 0.5f}, {1, 1, 1, 1, 0.5f}});
  g.objectBoundingBox = false;
  g.linear = LinearGeometry{0, 0, 10, 0, 0, 1, 1, 0};
  PaintSources out;
  ASSERT_TRUE(buildGradientSources(context, g, false, out, true, Matrix{}, IntRect{0, 0, 10, 1}, 0.8f, nullptr));
  EXPECT_EQ(out.opacity->outputs[0].alpha->view.data[0], 102);
  // Opacities outside [0, 1] are limited before they become bytes.
  EXPECT_EQ(makeOpacitySource(heap, 1.5f).outputs[0].alpha->view.data, fullSample());
  EXPECT_EQ(makeOpacitySource(heap, -0.25f).outputs[0].alpha->view.data[0], 0);
  EXPECT_EQ(makeOpacitySource(heap, std::nanf("")).outputs[0].alpha->view.data[0], 0);
  PixelStage& opaque = makeOpacitySource(heap, 1.0f);
  EXPECT_EQ(opaque.outputs[0].shape->view.data, fullSample());
  EXPECT_EQ(opaque.outputs[0].alpha->view.data, fullSample());

  // Coincident end points: the last stop's colour everywhere.
  GradientAttributes same;
  addStops(same, {{0, 1, 0, 0, 1}, {1, 0, 0, 1, 1}});
  same.objectBoundingBox = false;
  same.linear = LinearGeometry{5, 5, 5, 5, 0, 1, 1, 0};
  ASSERT_TRUE(buildGradientSources(context, same, false, out, true, Matrix{}, IntRect{0, 0, 4, 1}, 1, nullptr));
  std::vector<uint8_t> px = paintRows(context, *out.colour, 4, 1);
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[2], 255);
  // A singular matrix paints nothing (and raises nothing).
  GradientAttributes flat;
  ASSERT_TRUE(buildGradientSources(context, blackToWhite(flat, kSpreadPad), false, out, true, Matrix{0, 0, 0, 0, 1, 1},
                                   IntRect{0, 0, 4, 1}, 1, nullptr));
  EXPECT_EQ(out.opacity->outputs[0].alpha->view.data[0], 0);
  // No stops: no sources (the caller paints transparent).
  GradientAttributes none;
  EXPECT_FALSE(buildGradientSources(context, none, false, out, true, Matrix{}, IntRect{0, 0, 4, 1}, 1, nullptr));
}

// A colour function of the gradient-space point: (x / 32, y / 4, 0.25).
class PointFunction final : public ColorFunction {
 public:
  void evaluate(float* out, const float* in) const override {
    out[0] = in[0] / 32;
    out[1] = in[1] / 4;
    out[2] = 0.25f;
  }
};

// Two-input functions paint the pixels whose centres lie in the domain, in
// runs that end at its edges, each pixel the function at its own centre
// (the fill's columns start at 5, the domain's x range is [7, 17]).
TEST_F(GradientTest, FunctionRunsEndAtTheDomain) {
  RCPtr<ColorSpace> rgb = getDeviceColorSpace(context, kFamilyRgb);
  const PointFunction function;
  const GradientFill fill{&context, IntRect{5, 0, 25, 4}, rgb.get(), rgb.get(), Matrix{}, false};
  GradientStage* stage = FunctionRowConverter::create(fill, function, FloatRect{7, 0, 17, 4});
  ASSERT_NE(stage, nullptr);
  stage->setRow(2);
  struct Run {
    int32_t x;
    int32_t end;
    bool painted;
  };
  for (const Run& r : {Run{0, 5, false}, Run{5, 7, false}, Run{7, 17, true}, Run{17, 25, false}}) {
    SCOPED_TRACE(r.x);
    EXPECT_EQ(stage->run(r.x, 25), r.end);
    EXPECT_EQ(stage->currentOutput == 0, r.painted);
    if (!r.painted) continue;
    for (int32_t x = r.x; x < r.end; ++x) {
      const uint8_t* p = stage->converter().pixel(x);
      EXPECT_EQ(std::vector<uint8_t>(p, p + 3),
                (std::vector<uint8_t>{floatToByte((float(x) + 0.5f) / 32), floatToByte(2.5f / 4), floatToByte(0.25f)}))
          << x;
    }
  }
}

// Solid paints: round(255 c) per component, or the device gray; a gradient
// without stops paints transparent black.
TEST_F(GradientTest, SolidPaintsAndEmptyGradients) {
  const float colour[3] = {0.2f, 0.4f, 0.6f};
  Paint solid;
  solid.colour = colour;
  PaintSources out;
  createGradientSource(context, solid, out, true, Matrix{}, IntRect{0, 0, 2, 1}, 0.5f, nullptr);
  std::vector<uint8_t> px = paintRows(context, *out.colour, 2, 1);
  EXPECT_EQ(px, (std::vector<uint8_t>{51, 102, 153, 51, 102, 153}));
  EXPECT_EQ(out.opacity->outputs[0].alpha->view.data[0], 128);
  createGradientSource(context, solid, out, false, Matrix{}, IntRect{0, 0, 2, 1}, 1, nullptr);
  const RowCursor& gray = *out.colour->outputs[0].colour;
  EXPECT_NEAR(gray.view.data[0], 255 * rgbToGray(context, colour), 0.5);
  GradientAttributes none;
  Paint empty;
  empty.gradient = &none;
  createGradientSource(context, empty, out, true, Matrix{}, IntRect{0, 0, 2, 1}, 1, nullptr);
  EXPECT_EQ(out.opacity->outputs[0].alpha->view.data[0], 0);
}

// The object-bounding-box matrix: a box 100 × 50 at (10, 20) with the
// default axis (0, 0) → (1, 0) runs from x = 10 to 110.
TEST_F(GradientTest, BoundingBoxUnits) {
  struct Box final : BoundsProvider {
    FloatRect bounds() override { return FloatRect{10, 20, 110, 70}; }
  } box;
  GradientAttributes g;
  addStops(g, {{0, 0, 0, 0, 1}, {1, 1, 1, 1, 1}});
  PaintSources out;
  ASSERT_TRUE(buildGradientSources(context, g, false, out, true, Matrix{}, IntRect{0, 0, 120, 1}, 1, &box));
  std::vector<uint8_t> px = paintRows(context, *out.colour, 120, 1);
  EXPECT_EQ(px[5 * 3], 0);
  EXPECT_NEAR(px[60 * 3], 255 * 50.5 / 100, 1.5);
  EXPECT_EQ(px[115 * 3], 255);
}

// Linear and radial paint servers beside rsvg-convert: every sample within 3
// levels (the two renderers sample the gradient at different resolutions).
TEST_F(GradientTest, PaintServersMatchRsvg) {
  const std::string python = svgOraclePython();
  if (python.empty()) GTEST_SKIP() << "rsvg-convert or Pillow missing";
  const int32_t w = 120, h = 80;
  struct Case {
    const char* element;
    bool radial;
    int32_t spread;
  };
  const Case cases[] = {
      {"<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='20' y1='10' x2='80' y2='50' spreadMethod='pad'>",
       false, kSpreadPad},
      {"<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='20' y1='10' x2='80' y2='50' spreadMethod='reflect'>",
       false, kSpreadReflect},
      {"<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='20' y1='10' x2='80' y2='50' spreadMethod='repeat'>",
       false, kSpreadRepeat},
      {"<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='60' cy='40' r='35' fx='50' fy='30'>", true,
       kSpreadPad},
      {"<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='60' cy='40' r='25' spreadMethod='reflect'>", true,
       kSpreadReflect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    TransientHeapMark caseMark(heap);
    std::string svg = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='120' height='80'><defs>") + c.element +
                      "<stop offset='0' stop-color='#ff0000'/><stop offset='0.4' stop-color='#00c040'/>"
                      "<stop offset='1' stop-color='#2020ff'/></" + (c.radial ? "radialGradient" : "linearGradient") +
                      "></defs><rect width='120' height='80' fill='url(#g)'/></svg>";
    std::vector<uint8_t> want = renderSvgRgba(python, svg, w, h);
    ASSERT_FALSE(want.empty());
    GradientAttributes g;
    addStops(g, {{0, 1, 0, 0, 1}, {0.4f, 0, 192 / 255.0f, 64 / 255.0f, 1}, {1, 32 / 255.0f, 32 / 255.0f, 1, 1}});
    g.objectBoundingBox = false;
    g.spreadCode = c.spread;
    g.linear = LinearGeometry{20, 10, 80, 50, 0, 1, 1, 0};
    if (c.radial) {
      bool focal = c.spread == kSpreadPad;
      g.radial = RadialGeometry{50, 30, 0, 60, 40, focal ? 35.0f : 25.0f, 0, 1, 1, 0};
      if (focal) g.flags |= kGradientFx | kGradientFy;
    }
    PaintSources out;
    ASSERT_TRUE(buildGradientSources(context, g, c.radial, out, true, Matrix{}, IntRect{0, 0, w, h}, 1, nullptr));
    std::vector<uint8_t> got = paintRows(context, *out.colour, w, h);
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      worst = std::max(worst, std::abs(int(got[i]) - int(want[i / 3 * 4 + i % 3])));
    }
    EXPECT_LE(worst, 3);
    RecordProperty(std::string("worst_") + std::to_string(&c - cases), worst);
  }
}

}  // namespace
}  // namespace quorrin::imaging
