// Filling a 2000 × 2000 RGBA surface through the pipeline (solid colour,
// clip region, colour conversion) against plain fills of the same memory.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "raster/clip_region.h"
#include "raster/color_space.h"
#include "raster/pixel_stages.h"
#include "raster/raster_pipeline.h"
#include "raster/surface.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace {

using namespace quorrin;
using namespace quorrin::imaging;

constexpr int32_t kSide = 2000;
constexpr int32_t kStride = kSide * 4;

struct Canvas {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(kStride) * kSide);
};

void setBytes(benchmark::State& state) {
  state.SetBytesProcessed(int64_t(state.iterations()) * kStride * kSide);
}

void BM_BaselineMemset(benchmark::State& state) {
  Canvas canvas;
  for (auto _ : state) {
    std::memset(canvas.pixels.data(), 0x7f, canvas.pixels.size());
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  setBytes(state);
}
BENCHMARK(BM_BaselineMemset);

void BM_BaselinePixelLoop(benchmark::State& state) {
  Canvas canvas;
  const uint32_t pixel = 0xff1e140a;
  for (auto _ : state) {
    for (int32_t y = 0; y < kSide; ++y) {
      uint8_t* row = canvas.pixels.data() + static_cast<size_t>(y) * kStride;
      for (int32_t x = 0; x < kSide; ++x) std::memcpy(row + 4 * x, &pixel, 4);
    }
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  setBytes(state);
}
BENCHMARK(BM_BaselinePixelLoop);

// state.range(0): 0 solid RGB, 1 gray through a conversion, 2 the same through
// a clip region of two rectangles, 3 a varying gray row converted per pixel
// through the clip region.
void BM_PipelineFill(benchmark::State& state) {
  AppContext context;
  Canvas canvas;
  TransientHeap& heap = context.transientHeap();
  TransientHeapMark mark(heap);
  Surface surface(context, kFormatRGBA, canvas.pixels.data(), kStride,
                  RasterBounds{0, 0, 0, kSide, 0, kSide}, false, false);
  RCPtr<ColorSpace> gray = getDeviceColorSpace(context, kFamilyGray);
  RCPtr<ColorSpace> rgb = getDeviceColorSpace(context, kFamilyRgb);
  const IntRect area{0, 0, kSide, kSide};
  const uint8_t colour[3] = {10, 20, 30};
  const uint8_t level = 90;
  SolidColorSource solidRgb(colour, 3);
  SolidColorSource solidGray(&level, 1);
  std::vector<uint8_t> ramp(kSide);
  for (int32_t x = 0; x < kSide; ++x) ramp[static_cast<size_t>(x)] = static_cast<uint8_t>(x);
  RasterView rampView{ramp.data(), IntRect{0, 0, kSide, 1}, PixelLayout{-1, 0, 0, 1, 0, 0}};
  RasterPlanesStage rampSource(PlaneTriple{nullptr, nullptr, &rampView});
  ClipRegion clip = ClipRegion::combine(ClipRegion::kUnion, ClipRegion(IntRect{0, 0, 1500, 1500}),
                                        ClipRegion(IntRect{500, 500, 2000, 2000}));
  PixelStage* source = &solidRgb;
  const ClipRegion* region = nullptr;
  switch (state.range(0)) {
    case 1:
      source = &insertColorConversion(heap, solidGray, area, *gray, *rgb);
      break;
    case 2:
      source = &insertColorConversion(heap, solidGray, area, *gray, *rgb);
      region = &clip;
      break;
    case 3:
      source = &insertColorConversion(heap, rampSource, area, *gray, *rgb);
      region = &clip;
      break;
    default:
      break;
  }
  for (auto _ : state) {
    RasterPipeline::run(context, area, surface.planes(), region, *source);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  setBytes(state);
}
BENCHMARK(BM_PipelineFill)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

}  // namespace

// ---- Scan conversion and stroking against FreeType ----

#include "raster/rasterizer.h"
#include "raster/stroker.h"

#ifdef BOOKENGINE_HAVE_FREETYPE
#include "freetype_face.h"
#include FT_OUTLINE_H
#include FT_STROKER_H
#endif

#include <cmath>
#include <random>

namespace {

using namespace quorrin;
using namespace quorrin::imaging;

// A contour: a start point and cubic pieces (three points each, the last
// closing on the start).
struct Shape {
  std::vector<std::vector<FloatPoint>> contours;
  IntRect box;
};

std::vector<FloatPoint> ring(float cx, float cy, float rx, float ry, bool clockwise) {
  const float k = 0.5522848f;
  float s = clockwise ? 1.0f : -1.0f;
  return {{cx + rx, cy},
          {cx + rx, cy + s * k * ry}, {cx + k * rx, cy + s * ry}, {cx, cy + s * ry},
          {cx - k * rx, cy + s * ry}, {cx - rx, cy + s * k * ry}, {cx - rx, cy},
          {cx - rx, cy - s * k * ry}, {cx - k * rx, cy - s * ry}, {cx, cy - s * ry},
          {cx + k * rx, cy - s * ry}, {cx + rx, cy - s * k * ry}, {cx + rx, cy}};
}

// A 300-dpi page of 10-point text: 62 lines of 80 glyph-like outlines (a ring
// with a hole, or a curved stem), each about 30 pixels tall.
std::vector<Shape> textPage() {
  std::vector<Shape> page;
  std::mt19937 random(300);
  for (int line = 0; line < 62; ++line) {
    for (int column = 0; column < 80; ++column) {
      float x = 150 + column * 28.0f;
      float y = 150 + line * 50.0f;
      Shape s;
      if (random() % 2 == 0) {
        s.contours = {ring(x + 12, y + 15, 11, 15, true), ring(x + 12.5f, y + 15, 6, 10, false)};
      } else {
        s.contours = {{{x + 2, y}, {x + 10, y - 2}, {x + 14, y + 10}, {x + 9, y + 30},
                       {x + 6, y + 32}, {x + 3, y + 31}, {x + 2, y}}};
      }
      s.box = IntRect{static_cast<int32_t>(x) - 2, static_cast<int32_t>(y) - 4, static_cast<int32_t>(x) + 26,
                      static_cast<int32_t>(y) + 34};
      page.push_back(s);
    }
  }
  return page;
}

// 400 random curved blobs over a 1200 × 1200 area, often self-intersecting.
std::vector<Shape> denseSet() {
  std::vector<Shape> set;
  std::mt19937 random(1200);
  std::uniform_real_distribution<float> centre(60, 1140);
  std::uniform_real_distribution<float> offset(-50, 50);
  for (int i = 0; i < 400; ++i) {
    float cx = centre(random);
    float cy = centre(random);
    std::vector<FloatPoint> c = {{cx + offset(random), cy + offset(random)}};
    for (int j = 0; j < 12; ++j) c.push_back({cx + offset(random), cy + offset(random)});
    c.back() = c.front();
    set.push_back(Shape{{c}, IntRect{static_cast<int32_t>(cx) - 51, static_cast<int32_t>(cy) - 51,
                                     static_cast<int32_t>(cx) + 51, static_cast<int32_t>(cy) + 51}});
  }
  return set;
}

// The first ten lines of the text page at 4 × the size (as a reader zooms
// in): glyphs about 120 pixels tall, whose rows are mostly inside or
// outside between a few edges.
std::vector<Shape> zoomedText() {
  std::vector<Shape> page = textPage();
  page.resize(800);
  for (Shape& s : page) {
    for (auto& c : s.contours) {
      for (FloatPoint& p : c) p = {p.x * 4, p.y * 4};
    }
    s.box = IntRect{s.box.x0 * 4, s.box.y0 * 4, s.box.x1 * 4, s.box.y1 * 4};
  }
  return page;
}

// The shapes of a fill benchmark: 0 the text page, 1 the dense set, 2 the
// zoomed text.
std::vector<Shape> fillShapesOf(int64_t kind) { return kind == 0 ? textPage() : kind == 1 ? denseSet() : zoomedText(); }

// A bitmap of 128 × 128 pixels, or larger when a shape's box needs it.
std::vector<uint8_t> bitmapFor(const std::vector<Shape>& shapes) {
  size_t bytes = 128 * 128;
  for (const Shape& s : shapes)
    bytes = std::max(bytes, static_cast<size_t>(s.box.x1 - s.box.x0) * (s.box.y1 - s.box.y0));
  return std::vector<uint8_t>(bytes);
}

Path pathOf(TransientHeap& heap, const Shape& s) {
  Path path(heap);
  for (const auto& c : s.contours) {
    path.append(c[0].x, c[0].y, kMoveTo);
    for (size_t i = 1; i < c.size(); ++i) path.append(c[i].x, c[i].y, kCurve);
    path.append(0, 0, kClose);
  }
  return path;
}

// Fills `path` over the box into a coverage bitmap of the box's width.
int64_t fillInto(TransientHeap& heap, const Path& path, const IntRect& b, std::vector<uint8_t>& bitmap) {
  Rasterizer r(heap, path, RasterBounds{b.x0, b.y0, b.x1, b.y1, b.x0, b.x1}, Matrix{}, false);
  const int32_t w = b.x1 - b.x0;
  int64_t ink = 0;
  for (int32_t y = r.bounds().y0; y < r.bounds().y1; ++y) {
    r.scanRow(y);
    uint8_t* row = bitmap.data() + static_cast<size_t>((y - b.y0) * w);
    r.writeCoverageBytes(b.x0, b.x1, row);
    ink += row[w / 2];
  }
  return ink;
}

// Fills every shape into its own coverage bitmap, as a renderer does.
int64_t fillShapes(TransientHeap& heap, const std::vector<Shape>& shapes, const std::vector<Path>& paths,
                   std::vector<uint8_t>& bitmap) {
  int64_t ink = 0;
  for (size_t i = 0; i < shapes.size(); ++i) {
    TransientHeapMark mark(heap);
    ink += fillInto(heap, paths[i], shapes[i].box, bitmap);
  }
  return ink;
}

// The paths are built before the timing, as FreeType's outlines are: both
// sides then time the fill alone.
void BM_FillEngine(benchmark::State& state) {
  AppContext context;
  TransientHeap& heap = context.transientHeap();
  TransientHeapMark mark(heap);
  const std::vector<Shape> shapes = fillShapesOf(state.range(0));
  std::vector<Path> paths;
  paths.reserve(shapes.size());
  for (const Shape& s : shapes) paths.push_back(pathOf(heap, s));
  std::vector<uint8_t> bitmap = bitmapFor(shapes);
  for (auto _ : state) benchmark::DoNotOptimize(fillShapes(heap, shapes, paths, bitmap));
  state.SetItemsProcessed(int64_t(state.iterations()) * static_cast<int64_t>(shapes.size()));
}
BENCHMARK(BM_FillEngine)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Strokes the first contour of every shape, its points joined by `kind`
// (lines or cubics), each into its own box widened by `margin`; fills the
// outline when `fill` is set. Returns a figure that depends on the work.
int64_t strokeShapes(AppContext& context, const std::vector<Shape>& shapes, const StrokeParams& params,
                     int32_t margin, int32_t kind, bool fill, std::vector<uint8_t>& bitmap) {
  TransientHeap& heap = context.transientHeap();
  int64_t work = 0;
  for (const Shape& s : shapes) {
    TransientHeapMark mark(heap);
    Path path(heap);
    const auto& c = s.contours[0];
    path.append(c[0].x, c[0].y, kMoveTo);
    for (size_t i = 1; i < c.size(); ++i) path.append(c[i].x, c[i].y, kind);
    const IntRect b{s.box.x0 - margin, s.box.y0 - margin, s.box.x1 + margin, s.box.y1 + margin};
    Stroker stroker(params, b, Matrix{});
    Path outline(heap);
    stroker.strokePath(heap, path, outline);
    work += fill ? fillInto(heap, outline, b, bitmap) : outline.count();
  }
  return work;
}

// Strokes polylines along every shape's control points, then fills them.
void BM_StrokeEngine(benchmark::State& state) {
  AppContext context;
  const std::vector<Shape> shapes = state.range(0) == 0 ? textPage() : denseSet();
  std::vector<uint8_t> bitmap(160 * 160);
  StrokeParams params;
  params.width = 3;
  params.join = kJoinRound;
  params.cap = kCapRound;
  // The full width, as FreeType strokes it.
  params.thinned = false;
  for (auto _ : state) benchmark::DoNotOptimize(strokeShapes(context, shapes, params, 8, kLineTo, true, bitmap));
  state.SetItemsProcessed(int64_t(state.iterations()) * static_cast<int64_t>(shapes.size()));
}
BENCHMARK(BM_StrokeEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Strokes the curved outlines themselves (the first contour of every shape):
// range(0) 0 text page, 1 dense set; range(1) 0 solid width 3 (curves become
// chords), 1 dashed [6 3] width 3 and 2 solid width 96 (curves stay cubics
// with fitted offsets); range(2) 1 also fills the outline.
void BM_StrokeCurves(benchmark::State& state) {
  AppContext context;
  const std::vector<Shape> shapes = state.range(0) == 0 ? textPage() : denseSet();
  StrokeParams params;
  params.width = state.range(1) == 2 ? 96 : 3;
  params.join = kJoinRound;
  params.cap = kCapButt;
  const float dashes[2] = {6, 3};
  if (state.range(1) == 1) params.dashes.set(context, dashes, 2);
  const int32_t margin = static_cast<int32_t>(params.width);
  std::vector<uint8_t> bitmap(static_cast<size_t>((110 + 2 * margin) * (110 + 2 * margin)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(strokeShapes(context, shapes, params, margin, kCurve, state.range(2) != 0, bitmap));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * static_cast<int64_t>(shapes.size()));
}
BENCHMARK(BM_StrokeCurves)
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

#ifdef BOOKENGINE_HAVE_FREETYPE

// The shape as a FreeType outline in 26.6 units, y flipped within its box.
// A closed contour of cubics leaves out its last point (the first again); a
// polyline along the points keeps it, so that it has the segments the engine
// strokes.
void toOutline(FT_Library library, const Shape& s, FT_Outline& outline, bool closedCurves) {
  const size_t dropped = closedCurves ? 1 : 0;
  int points = 0;
  for (const auto& c : s.contours) points += static_cast<int>(c.size() - dropped);
  FT_Outline_New(library, points, static_cast<FT_Int>(s.contours.size()), &outline);
  int i = 0;
  int k = 0;
  for (const auto& c : s.contours) {
    for (size_t j = 0; j + dropped < c.size(); ++j) {
      outline.points[i].x = std::lround((c[j].x - s.box.x0) * 64);
      outline.points[i].y = std::lround((s.box.y1 - c[j].y) * 64);
      outline.tags[i] = closedCurves && j % 3 != 0 ? FT_CURVE_TAG_CUBIC : FT_CURVE_TAG_ON;
      ++i;
    }
    outline.contours[k++] = static_cast<short>(i - 1);
  }
}

// Renders an outline into a gray bitmap the size of `box`, cleared first
// (as the engine writes every byte of its box).
void renderFreetype(FT_Library library, FT_Outline& outline, const IntRect& box, std::vector<uint8_t>& pixels) {
  FT_Bitmap bitmap{};
  bitmap.rows = static_cast<unsigned>(box.y1 - box.y0);
  bitmap.width = static_cast<unsigned>(box.x1 - box.x0);
  bitmap.pitch = box.x1 - box.x0;
  bitmap.buffer = pixels.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  std::memset(pixels.data(), 0, size_t(bitmap.rows) * bitmap.width);
  FT_Outline_Get_Bitmap(library, &outline, &bitmap);
}

void BM_FillFreetype(benchmark::State& state) {
  const benchfonts::FreeTypeLibrary freeType;
  FT_Library library = freeType.library();
  const std::vector<Shape> shapes = fillShapesOf(state.range(0));
  std::vector<FT_Outline> outlines(shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i) toOutline(library, shapes[i], outlines[i], true);
  std::vector<uint8_t> pixels = bitmapFor(shapes);
  for (auto _ : state) {
    for (size_t i = 0; i < shapes.size(); ++i) renderFreetype(library, outlines[i], shapes[i].box, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  for (FT_Outline& o : outlines) FT_Outline_Done(library, &o);
  state.SetItemsProcessed(int64_t(state.iterations()) * static_cast<int64_t>(shapes.size()));
}
BENCHMARK(BM_FillFreetype)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_StrokeFreetype(benchmark::State& state) {
  const benchfonts::FreeTypeLibrary freeType;
  FT_Library library = freeType.library();
  FT_Stroker stroker;
  FT_Stroker_New(library, &stroker);
  FT_Stroker_Set(stroker, 3 * 32, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
  const std::vector<Shape> shapes = state.range(0) == 0 ? textPage() : denseSet();
  std::vector<uint8_t> pixels(160 * 160);
  for (auto _ : state) {
    for (const Shape& s : shapes) {
      Shape open = s;
      open.contours.resize(1);
      open.box = IntRect{s.box.x0 - 8, s.box.y0 - 8, s.box.x1 + 8, s.box.y1 + 8};
      FT_Outline source;
      toOutline(library, open, source, false);
      FT_Stroker_ParseOutline(stroker, &source, 1);
      FT_UInt points = 0;
      FT_UInt contours = 0;
      FT_Stroker_GetCounts(stroker, &points, &contours);
      FT_Outline stroked;
      FT_Outline_New(library, points, contours, &stroked);
      stroked.n_points = 0;
      stroked.n_contours = 0;
      FT_Stroker_Export(stroker, &stroked);
      renderFreetype(library, stroked, open.box, pixels);
      FT_Outline_Done(library, &stroked);
      FT_Outline_Done(library, &source);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  FT_Stroker_Done(stroker);
  state.SetItemsProcessed(int64_t(state.iterations()) * static_cast<int64_t>(shapes.size()));
}
BENCHMARK(BM_StrokeFreetype)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#endif  // BOOKENGINE_HAVE_FREETYPE

}  // namespace

// ---- Paints: resampling a 4000 × 3000 image to 800 × 600 and compositing a
// full 2000 × 2000 layer with and without a blend mode, against pixman's
// separable-convolution scaling and its compositing operators.
#include "raster/blend_mode.h"
#include "raster/image_sampler.h"
#include "raster/layer_compositing.h"

#ifdef BOOKENGINE_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using namespace quorrin;
using namespace quorrin::imaging;

constexpr int32_t kImageW = 4000;
constexpr int32_t kImageH = 3000;
constexpr int32_t kThumbW = 800;
constexpr int32_t kThumbH = 600;

// Deterministic RGBA pixels (xorshift), premultiplied-safe (alpha 255).
std::vector<uint32_t> noisePixels(size_t n, uint32_t seed) {
  std::vector<uint32_t> pixels(n);
  for (uint32_t& p : pixels) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    p = seed | 0xff000000u;
  }
  return pixels;
}

const std::vector<uint32_t>& largeImage() {
  static const std::vector<uint32_t> image = noisePixels(size_t(kImageW) * kImageH, 2463534242u);
  return image;
}

// state.range(0): the filter kind (2 triangle, 3 cubic; both become a box
// average at this shrink).
void BM_ResampleEngine(benchmark::State& state) {
  AppContext context;
  TransientHeap& heap = context.transientHeap();
  const std::vector<uint32_t>& image = largeImage();
  for (auto _ : state) {
    TransientHeapMark mark(heap);
    SamplerParameters p;
    p.image = ImageRaster{reinterpret_cast<const uint8_t*>(image.data()), IntRect{0, 0, kImageW, kImageH}, 4,
                          kImageW * 4, 4};
    p.matrix = Matrix{0.2f, 0, 0, 0.2f, 0, 0};
    p.clip = IntRect{0, 0, kThumbW, kThumbH};
    p.bandX1 = kThumbW;
    ImageSampler& sampler = ImageSampler::create(heap, ImageSampler::kFiltered, p, int32_t(state.range(0)), 0);
    for (int32_t y = 0; y < kThumbH; ++y) {
      sampler.fetchRow(y, 0, kThumbW);
      benchmark::DoNotOptimize(sampler.outputRaster().data);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kThumbW * kThumbH);
}
BENCHMARK(BM_ResampleEngine)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

constexpr int32_t kLayerSide = 2000;

struct LayerPlanes {
  std::vector<uint8_t> alpha, colour;
  RasterView alphaView{}, colourView{};
  explicit LayerPlanes(uint32_t seed) : alpha(size_t(kLayerSide) * kLayerSide), colour(alpha.size() * 3) {
    std::vector<uint32_t> noise = noisePixels(alpha.size(), seed);
    for (size_t i = 0; i < alpha.size(); ++i) {
      uint8_t a = uint8_t(noise[i] >> 24 ^ (noise[i] & 0x3f));
      alpha[i] = a;
      for (int k = 0; k < 3; ++k) colour[i * 3 + size_t(k)] = uint8_t(((noise[i] >> (8 * k)) & 0xff) * a / 255);
    }
    alphaView = RasterView{alpha.data(), IntRect{0, 0, kLayerSide, kLayerSide}, PixelLayout{-1, 0, 0, 1, kLayerSide, 1}};
    colourView = RasterView{colour.data(), IntRect{0, 0, kLayerSide, kLayerSide},
                            PixelLayout{3, 0, 1, 3, kLayerSide * 3, 1}};
  }
  PlaneTriple triple() { return PlaneTriple{nullptr, &alphaView, &colourView}; }
};

// state.range(0): 0 plain source-over, 1 through the Multiply blend mode,
// 2 through the Luminosity blend mode.
void BM_CompositeEngine(benchmark::State& state) {
  AppContext context;
  TransientHeap& heap = context.transientHeap();
  TransientHeapMark mark(heap);
  RCPtr<ColorSpace> rgb = getDeviceColorSpace(context, kFamilyRgb);
  LayerPlanes destination(7u), source(11u);
  PlainRasterLayer target(context, *rgb, destination.triple());
  PlainRasterLayer layer(context, *rgb, source.triple());
  BlendMode multiply(kBlendMultiply), luminosity(kBlendLuminosity);
  const DestinationFunction* functions[] = {nullptr, &multiply, &luminosity};
  for (auto _ : state) {
    compositeLayer(target, IntRect{0, 0, kLayerSide, kLayerSide}, nullptr, nullptr, nullptr, layer,
                   functions[state.range(0)]);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLayerSide * kLayerSide);
}
BENCHMARK(BM_CompositeEngine)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The initial backdrop of a group: a plane source over fixed planes.
class BenchBackdrop final : public BackdropFactory {
 public:
  BenchBackdrop(AppContext& context, const PlaneTriple& planes) : m_heap(&context.transientHeap()), m_planes(planes) {}
  PixelStage& makeSource(const IntRect&, const RenderingParameters&, bool) override {
    return *new (m_heap->alloc(sizeof(PlaneSource))) PlaneSource(m_planes);
  }

 private:
  TransientHeap* m_heap;
  PlaneTriple m_planes;
};

// A full-surface object composited into a group over an initial backdrop.
// state.range(0): 0 non-isolated Normal, 1 non-isolated Multiply (blended
// against the group over its backdrop), 2 knockout Normal, 3 knockout
// Multiply.
void BM_CompositeGroup(benchmark::State& state) {
  AppContext context;
  TransientHeap& heap = context.transientHeap();
  TransientHeapMark mark(heap);
  RCPtr<ColorSpace> rgb = getDeviceColorSpace(context, kFamilyRgb);
  LayerPlanes backdrop(7u), group(13u), source(11u);
  BenchBackdrop factory(context, backdrop.triple());
  PlainRasterLayer target(context, *rgb, group.triple());
  const bool knockout = state.range(0) >= 2;
  target.setGroupBackdrop(factory, false, knockout, IntRect{0, 0, kLayerSide, kLayerSide});
  PlainRasterLayer layer(context, *rgb, source.triple());
  BlendMode multiply(kBlendMultiply);
  const DestinationFunction* function = state.range(0) % 2 == 1 ? &multiply : nullptr;
  for (auto _ : state) {
    compositeLayer(target, IntRect{0, 0, kLayerSide, kLayerSide}, nullptr, nullptr, nullptr, layer, function);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLayerSide * kLayerSide);
}
BENCHMARK(BM_CompositeGroup)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

#ifdef BOOKENGINE_HAVE_PIXMAN
void BM_ResamplePixman(benchmark::State& state) {
  const std::vector<uint32_t>& image = largeImage();
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kImageW, kImageH,
                                                 const_cast<uint32_t*>(image.data()), kImageW * 4);
  std::vector<uint32_t> out(size_t(kThumbW) * kThumbH);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kThumbW, kThumbH, out.data(), kThumbW * 4);
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(5.0), pixman_double_to_fixed(5.0));
  pixman_image_set_transform(src, &t);
  int n = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &n, pixman_double_to_fixed(5.0), pixman_double_to_fixed(5.0), PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE,
      PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 2, 2);
  pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kThumbW, kThumbH);
    benchmark::DoNotOptimize(out.data());
  }
  free(params);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(int64_t(state.iterations()) * kThumbW * kThumbH);
}
BENCHMARK(BM_ResamplePixman)->Unit(benchmark::kMillisecond);

// The same three composites with pixman's premultiplied a8r8g8b8 operators.
void BM_CompositePixman(benchmark::State& state) {
  std::vector<uint32_t> dstPixels = noisePixels(size_t(kLayerSide) * kLayerSide, 7u);
  std::vector<uint32_t> srcPixels = noisePixels(size_t(kLayerSide) * kLayerSide, 11u);
  for (uint32_t& p : srcPixels) {
    uint32_t a = (p >> 24) ^ (p & 0x3f);
    uint32_t r = ((p >> 16) & 0xff) * a / 255, g = ((p >> 8) & 0xff) * a / 255, b = (p & 0xff) * a / 255;
    p = a << 24 | r << 16 | g << 8 | b;
  }
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kLayerSide, kLayerSide, srcPixels.data(),
                                                 kLayerSide * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kLayerSide, kLayerSide, dstPixels.data(),
                                                 kLayerSide * 4);
  const pixman_op_t ops[] = {PIXMAN_OP_OVER, PIXMAN_OP_MULTIPLY, PIXMAN_OP_HSL_LUMINOSITY};
  for (auto _ : state) {
    pixman_image_composite32(ops[state.range(0)], src, nullptr, dst, 0, 0, 0, 0, 0, 0, kLayerSide, kLayerSide);
    benchmark::DoNotOptimize(dstPixels.data());
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(int64_t(state.iterations()) * kLayerSide * kLayerSide);
}
BENCHMARK(BM_CompositePixman)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
#endif  // BOOKENGINE_HAVE_PIXMAN

}  // namespace
