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
  ClipRegion clip = ClipRegion::combine(heap, ClipRegion::kUnion, ClipRegion(heap, IntRect{0, 0, 1500, 1500}),
                                        ClipRegion(heap, IntRect{500, 500, 2000, 2000}));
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
