#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "raster/blend_mode.h"
#include "raster/color_space.h"
#include "raster/layer_compositing.h"
#include "raster/pixel_stages.h"
#include "raster/span_operations.h"
#include "iso_blend_oracle.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

constexpr int32_t kW = 16, kH = 4;
constexpr IntRect kRect{0, 0, kW, kH};

// Shape, alpha and colour planes of kW × kH pixels with `n` colour samples.
struct Planes {
  int32_t n;
  std::vector<uint8_t> shape, alpha, colour;
  RasterView shapeView{}, alphaView{}, colourView{};

  explicit Planes(int32_t samples)
      : n(samples), shape(size_t(kW * kH)), alpha(shape.size()), colour(shape.size() * size_t(samples)) {
    bindViews();
  }
  Planes(const Planes& other) : n(other.n), shape(other.shape), alpha(other.alpha), colour(other.colour) {
    bindViews();
  }
  Planes& operator=(const Planes&) = delete;
  PlaneTriple triple() { return PlaneTriple{&shapeView, &alphaView, &colourView}; }
  void bindViews() {
    shapeView = RasterView{shape.data(), kRect, PixelLayout{-1, 0, 0, 1, kW, 1}};
    alphaView = RasterView{alpha.data(), kRect, PixelLayout{-1, 0, 0, 1, kW, 1}};
    colourView = RasterView{colour.data(), kRect, PixelLayout{n == 1 ? -1 : n, 0, 1, n, kW * n, 1}};
  }
  // Pixel i with shape f, alpha a and the unpremultiplied colour c.
  void set(int32_t i, uint8_t f, uint8_t a, const std::vector<uint8_t>& c) {
    shape[size_t(i)] = f;
    alpha[size_t(i)] = a;
    for (int32_t k = 0; k < n; ++k) colour[size_t(i * n + k)] = uint8_t(bytemath::div255(uint32_t{c[size_t(k)]} * a));
  }
  // Unpremultiplied colour of pixel i as three components in 0..1 (a gray
  // sample serves all three), 0 where the alpha is.
  void colourOf(int32_t i, double* c) const {
    for (int32_t k = 0; k < 3; ++k) {
      uint8_t a = alpha[size_t(i)];
      c[k] = a == 0 ? 0 : double(colour[size_t(i * n + std::min(k, n - 1))]) / a;
    }
  }
};

// The initial backdrop of a group: the parent's planes as they were when the
// group began (no shape of their own).
class InitialBackdrop final : public BackdropFactory {
 public:
  InitialBackdrop(AppContext& context, Planes& planes)
      : m_heap(&context.transientHeap()), m_planes{zeroPlane(), &planes.alphaView, &planes.colourView} {}
  PixelStage& makeSource(const IntRect&, const RenderingParameters&, bool flag) override {
    flags.push_back(flag);
    return *new (m_heap->alloc(sizeof(PlaneSource))) PlaneSource(m_planes);
  }
  std::vector<bool> flags;

 private:
  TransientHeap* m_heap;
  PlaneTriple m_planes;
};

// An object of a group: a band of columns x0 .. x1-1 of full shape, column
// x1 of shape 110 (an anti-aliased edge), opacity q, a colour varying over
// the pixels, a blend mode, RGB or gray.
struct Object {
  int32_t x0, x1;
  double q;
  int32_t mode;
  bool gray;
  uint8_t base;
};

uint8_t shapeAt(const Object& o, int32_t x) { return x >= o.x0 && x < o.x1 ? 255 : x == o.x1 ? 110 : 0; }

std::vector<uint8_t> colourAt(const Object& o, int32_t x, int32_t y) {
  std::vector<uint8_t> c(3);
  for (int32_t k = 0; k < 3; ++k) c[size_t(k)] = uint8_t((o.base + 37 * x + 71 * y + 90 * k) % 256);
  return c;
}

// ISO 32000-1 section 11.4's group compositing in double precision for one
// pixel: the initial backdrop (alpha a0, colour c0), the objects' shapes,
// alphas and colours; results the group alone (shape, alpha and colour
// after the backdrop's removal) and the accumulated alpha and colour that
// the parent shows once the group is composited onto it.
struct IsoPixel {
  double fg = 0, ag = 0, cg[3] = {0, 0, 0};  // group alone, colour premultiplied
  double an = 0, cn[3] = {0, 0, 0};         // accumulated, colour premultiplied
};

IsoPixel isoGroup(bool knockout, double a0, const double* c0, const std::vector<double>& f,
                  const std::vector<double>& as, const std::vector<std::array<double, 3>>& cs,
                  const std::vector<int32_t>& modes) {
  double fg = 0, ag = 0, a = a0, c[3] = {c0[0], c0[1], c0[2]};
  for (size_t i = 0; i < f.size(); ++i) {
    const double* s = cs[i].data();
    double blended[3], next[3];
    double an;
    fg = fg + f[i] - fg * f[i];
    if (knockout) {
      isoBlend(modes[i], c0, s, blended);
      ag = (1 - f[i]) * ag + as[i];
      an = (1 - f[i]) * a + (f[i] - as[i]) * a0 + as[i];
      for (int k = 0; k < 3; ++k) {
        double v = (1 - f[i]) * a * c[k] + (f[i] - as[i]) * a0 * c0[k] + as[i] * ((1 - a0) * s[k] + a0 * blended[k]);
        next[k] = an > 0 ? v / an : 0;
      }
    } else {
      isoBlend(modes[i], c, s, blended);
      ag = ag + as[i] - ag * as[i];
      an = a + as[i] - a * as[i];
      for (int k = 0; k < 3; ++k) {
        double w = an > 0 ? as[i] / an : 0;
        next[k] = (1 - w) * c[k] + w * ((1 - a) * s[k] + a * blended[k]);
      }
    }
    a = an;
    std::copy(next, next + 3, c);
  }
  IsoPixel r;
  r.fg = fg;
  r.ag = ag;
  r.an = a;
  for (int k = 0; k < 3; ++k) {
    // The backdrop's removal: C = Cn + (Cn - C0)(a0/agn - a0).
    double removed = ag > 0 ? c[k] + (c[k] - c0[k]) * (a0 / ag - a0) : 0;
    r.cg[k] = ag * removed;
    r.cn[k] = a * c[k];
  }
  return r;
}

using GroupCompositingTest = RasterTest;

// Non-isolated and knockout groups of three overlapping translucent objects
// with blend modes, against the standard's formulas: the group's planes
// (the group alone) and the parent after the group is composited onto it.
TEST_F(GroupCompositingTest, GroupsMatchIsoFormulas) {
  RCPtr<ColorSpace> rgb = getDeviceColorSpace(context, kFamilyRgb);
  RCPtr<ColorSpace> grayspace = getDeviceColorSpace(context, kFamilyGray);
  struct Case {
    const char* name;
    bool knockout;
    std::vector<Object> objects;
    uint8_t coverage = 255;  // a constant coverage of every object
  };
  const Case cases[] = {
      {"normal multiply screen", false,
       {{1, 9, 0.6, kBlendNormal, false, 20}, {5, 13, 0.5, kBlendMultiply, false, 140}, {3, 7, 0.8, kBlendScreen, false, 60}}},
      {"luminosity, gray multiply", false,
       {{0, 10, 0.7, kBlendLuminosity, false, 200}, {4, 14, 0.55, kBlendMultiply, true, 30}, {8, 12, 1.0, kBlendNormal, false, 99}}},
      {"knockout normal multiply screen", true,
       {{1, 9, 0.6, kBlendNormal, false, 20}, {5, 13, 0.5, kBlendMultiply, false, 140}, {3, 7, 0.8, kBlendScreen, false, 60}}},
      {"knockout luminosity, gray multiply", true,
       {{0, 10, 0.7, kBlendLuminosity, false, 200}, {4, 14, 0.55, kBlendMultiply, true, 30}, {8, 12, 1.0, kBlendNormal, false, 99}}},
      {"knockout with coverage", true,
       {{1, 9, 0.6, kBlendScreen, false, 20}, {5, 13, 0.9, kBlendNormal, false, 140}, {3, 7, 0.8, kBlendMultiply, false, 60}},
       160},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The parent: rows of alpha 255, 200, 60 and 0, colours over x.
    Planes parent(3);
    const uint8_t rowAlpha[kH] = {255, 200, 60, 0};
    for (int32_t y = 0; y < kH; ++y) {
      for (int32_t x = 0; x < kW; ++x) {
        parent.set(y * kW + x, 255, rowAlpha[y], {uint8_t(15 * x), uint8_t(250 - 9 * x), uint8_t(128 + 5 * y)});
      }
    }
    const Planes initial = parent;
    Planes initialPlanes = initial;
    Planes groupPlanes(3);
    InitialBackdrop factory(context, initialPlanes);
    PlainRasterLayer group(context, *rgb, groupPlanes.triple());
    group.setGroupBackdrop(factory, false, test.knockout, kRect);

    std::vector<Planes> contents;
    for (const Object& o : test.objects) {
      Planes p(o.gray ? 1 : 3);
      for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
          uint8_t f = shapeAt(o, x);
          p.set(y * kW + x, f, uint8_t(std::lround(f * o.q)), colourAt(o, x, y));
        }
      }
      contents.push_back(p);
      PlainRasterLayer layer(context, o.gray ? *grayspace : *rgb, contents.back().triple());
      BlendMode mode(o.mode);
      const uint8_t white = 255;
      SolidColorSource coverage(&white, 1, test.coverage);
      compositeLayer(group, kRect, nullptr, test.coverage == 255 ? nullptr : &coverage, nullptr, layer,
                     o.mode == kBlendNormal ? nullptr : &mode);
    }
    PlainRasterLayer parentLayer(context, *rgb, parent.triple());
    PlainRasterLayer groupContent(context, *rgb, groupPlanes.triple());
    compositeLayer(parentLayer, kRect, nullptr, nullptr, nullptr, groupContent, nullptr);

    for (int32_t i = 0; i < kW * kH; ++i) {
      double c0[3];
      initial.colourOf(i, c0);
      std::vector<double> f, as;
      std::vector<std::array<double, 3>> cs;
      std::vector<int32_t> modes;
      for (size_t j = 0; j < contents.size(); ++j) {
        f.push_back(contents[j].shape[size_t(i)] / 255.0 * test.coverage / 255.0);
        as.push_back(contents[j].alpha[size_t(i)] / 255.0 * test.coverage / 255.0);
        std::array<double, 3> c{};
        contents[j].colourOf(i, c.data());
        cs.push_back(c);
        modes.push_back(test.objects[j].mode);
      }
      IsoPixel want = isoGroup(test.knockout, initial.alpha[size_t(i)] / 255.0, c0, f, as, cs, modes);
      std::string where = "pixel " + std::to_string(i % kW) + "," + std::to_string(i / kW);
      auto check = [&](double got, double expected, const char* what) {
        EXPECT_LE(std::abs(got - 255 * expected), 2.0) << where << " " << what << " got " << got << " want " << 255 * expected;
      };
      check(groupPlanes.shape[size_t(i)], want.fg, "group shape");
      check(groupPlanes.alpha[size_t(i)], want.ag, "group alpha");
      check(parent.alpha[size_t(i)], want.an, "parent alpha");
      for (int32_t k = 0; k < 3; ++k) {
        check(groupPlanes.colour[size_t(i * 3 + k)], want.cg[k], "group colour");
        check(parent.colour[size_t(i * 3 + k)], want.cn[k], "parent colour");
      }
    }
    // The initial backdrop is asked for with the group flag for the blends,
    // and with the flag set by the knockout composite.
    if (test.knockout) {
      EXPECT_NE(std::find(factory.flags.begin(), factory.flags.end(), true), factory.flags.end());
    }
  }
}

// The destination's own function blends like a function passed with the
// object; a layout without the over stage applies no function; an isolated
// group keeps the bytes of plain compositing.
TEST_F(GroupCompositingTest, DestinationFunctionAndOverStage) {
  RCPtr<ColorSpace> rgb = getDeviceColorSpace(context, kFamilyRgb);
  Planes source(3), before(3);
  for (int32_t i = 0; i < kW * kH; ++i) {
    source.set(i, 255, uint8_t(17 * i), {uint8_t(40 + i), uint8_t(200 - i), uint8_t(9 * i)});
    before.set(i, 255, uint8_t(255 - 11 * i), {uint8_t(3 * i), uint8_t(128), uint8_t(250 - 2 * i)});
  }
  BlendMode multiply(kBlendMultiply);
  struct Run {
    const DestinationFunction* passed;
    const DestinationFunction* own;
    bool overStage;
  };
  auto composite = [&](const Run& run) {
    Planes planes = before;
    PlainRasterLayer destination(context, *rgb, planes.triple());
    destination.setDestinationFunction(run.own);
    destination.setOverStage(run.overStage);
    PlainRasterLayer layer(context, *rgb, source.triple());
    compositeLayer(destination, kRect, nullptr, nullptr, nullptr, layer, run.passed);
    return planes.colour;
  };
  const std::vector<uint8_t> blended = composite({&multiply, nullptr, true});
  const std::vector<uint8_t> plain = composite({nullptr, nullptr, true});
  EXPECT_NE(blended, plain);
  EXPECT_EQ(composite({nullptr, &multiply, true}), blended);
  EXPECT_EQ(composite({&multiply, &multiply, false}), plain);

  // A group over a transparent initial backdrop is isolated: the same bytes
  // as the plain destination, for a separable and a non-separable mode.
  Planes transparent(3);
  for (int32_t mode : {kBlendMultiply, kBlendLuminosity}) {
    BlendMode function(mode);
    Planes plainPlanes = before, groupPlanes = before;
    PlainRasterLayer plainDestination(context, *rgb, plainPlanes.triple());
    PlainRasterLayer group(context, *rgb, groupPlanes.triple());
    InitialBackdrop factory(context, transparent);
    group.setGroupBackdrop(factory, false, false, kRect);
    PlainRasterLayer layer(context, *rgb, source.triple());
    compositeLayer(plainDestination, kRect, nullptr, nullptr, nullptr, layer, &function);
    compositeLayer(group, kRect, nullptr, nullptr, nullptr, layer, &function);
    EXPECT_EQ(groupPlanes.colour, plainPlanes.colour) << mode;
    EXPECT_EQ(groupPlanes.alpha, plainPlanes.alpha) << mode;
  }
}

}  // namespace
}  // namespace quorrin::imaging
