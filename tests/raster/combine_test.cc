/*
 * Checks byte arithmetic for blending, the span operations built on it, a masked combining stage
 * run through a whole pipeline, and the lifetime of objects tracked on a transient heap. Expected
 * pixels mostly come from formulas in doubles with one final rounding, so they do not repeat the
 * integer method under test. The span tests bundle cursors for shape, alpha and colour into
 * triples, hand these to a worker as inputs A, B and the output, and run an operation over a range
 * of x. The triples hold pointers to the cursors, so the cursor arrays must outlive every run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "raster/combine_stage.h"
#include "raster/pixel_stages.h"
#include "raster/raster_pipeline.h"
#include "raster/span_operations.h"
#include "raster/tracked_alloc.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

// Exact rounding of a / 255 computed independently of the shift trick.
uint8_t rounded(double numerator) { return static_cast<uint8_t>(std::floor(numerator / 255 + 0.5)); }

TEST(RasterByteMathTest, EdgeValuesAndExactRounding) {
  using bytemath::mapped;
  EXPECT_EQ(towards<ByteWeights>(0, 255, 128), 128);
  EXPECT_EQ(unite<ByteWeights>(0, 0), 0);
  EXPECT_EQ(unite<ByteWeights>(255, 77), 255);
  // The union is 255 - (255 - a)(255 - b) / 255: here 127 * 127 / 255 = 63.25 rounds to 63, which
  // leaves 192.
  EXPECT_EQ(unite<ByteWeights>(128, 128), 192);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
  // The weights 0 and 255 must return the plain end value without the table, which would turn 10
  // into 245. In between the table does count: 128 comes out as table[128] = 127.
  EXPECT_EQ(mapped(10, 20, 0, table), 10);
  EXPECT_EQ(mapped(10, 20, 255, table), 20);
  EXPECT_EQ(mapped(0, 255, 128, table), 127);
  // The steps of 7 and 11 end at 252 and 253, so the weight 255 is never reached by the inner loop
  // and is checked separately before it.
  for (uint32_t a = 0; a < 256; a += 5) {
    for (uint32_t b = 0; b < 256; b += 7) {
      EXPECT_EQ(towards<ByteWeights>(a, b, 0), a);
      EXPECT_EQ(towards<ByteWeights>(a, b, 255), b);
      for (uint32_t m = 0; m < 256; m += 11) {
        // b becomes a double before a is subtracted, because the unsigned difference would wrap
        // whenever b < a.
        ASSERT_EQ(towards<ByteWeights>(a, b, m), rounded(255.0 * a + (double(b) - a) * m)) << a << " " << b << " " << m;
      }
      ASSERT_EQ(unite<ByteWeights>(a, b), 255 - rounded((255.0 - a) * (255.0 - b)));
    }
  }
}

using RasterCombineTest = RasterTest;

// A coverage row painted as a colour onto a gray-alpha destination in place:
// the rectangle switch gives kind 0 inside the coverage rectangle, kind 1
// outside; the combining stage lerps inside and passes outside.
TEST_F(RasterCombineTest, CoverageLerpsTowardsTheColour) {
  const int32_t w = 10;
  std::vector<uint8_t> alpha(w * 2, 0), colour(w * 2, 50), coverage(w);
  // Gives 3, 28, ... 228, so no pixel has the coverage 0 or 255 and each lerp inside the rectangle
  // really mixes.
  for (int32_t x = 0; x < w; ++x) coverage[static_cast<size_t>(x)] = static_cast<uint8_t>(25 * x + 3);
  RasterView alphaView{alpha.data(), IntRect{0, 0, w, 2}, PixelLayout{-1, 0, 0, 1, w, 0}};
  RasterView colourView{colour.data(), IntRect{0, 0, w, 2}, PixelLayout{-1, 0, 0, 1, w, 0}};
  // The fifth layout number is 0 here and w in the two-row planes: both rows of the destination
  // read the same ten coverage bytes.
  RasterView coverageView{coverage.data(), IntRect{0, 0, w, 1}, PixelLayout{-1, 0, 0, 1, 0, 0}};

  RasterPlanesStage destination(PlaneTriple{nullptr, &alphaView, &colourView});
  // The coverage travels in the colour place of the triple, which is where the lerp worker picks
  // up its mask.
  RasterPlanesStage covered(PlaneTriple{nullptr, nullptr, &coverageView});
  RasterPlanesStage uncovered(PlaneTriple{nullptr, nullptr, zeroPlane()});
  RectSwitchStage first(heap, uncovered, covered, IntRect{2, 0, 8, 2});

  const CursorTriple& d = destination.outputs[0];
  // The destination's cursors serve as input A and as output, which makes the lerp work in place.
  // B stays empty, since the target is the constant 200 for colour and full for alpha.
  SpanWorker lerpWorker{d, CursorTriple{}, d, covered.outputs[0].colour, 0, 200, nullptr};
  SpanOperation lerp(SpanKind::kLerpToFull, lerpWorker, 0);
  SpanOperation pass(SpanKind::kPass, SpanWorker{}, 0);
  // Indexed by the kind the switch reports, so the lerp must come first and the pass second.
  SpanOperation* operations[] = {&lerp, &pass};
  PixelStage* sources[] = {&first, &destination};
  CursorTriple outputs[] = {d};
  MaskedCombineStage combine(sources, 2, operations, outputs, 1);

  RasterPipeline::run(context, IntRect{0, 0, w, 2}, PlaneTriple{nullptr, &alphaView, &colourView}, nullptr, combine);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y * w + x);
      uint32_t m = coverage[static_cast<size_t>(x)];
      bool in = x >= 2 && x < 8;
      // With alpha starting at 0 the lerp to 255 gives the coverage itself. At x = 4 the coverage
      // is 103, so alpha is 103 and colour is 50 + 150 * 103 / 255 = 110.6, rounded to 111.
      EXPECT_EQ(alpha[i], in ? rounded(255.0 * m) : 0) << x;
      EXPECT_EQ(colour[i], in ? rounded(255.0 * 50 + (200.0 - 50) * m) : 50) << x;
    }
  }
  // The combining stage is still alive here, so its destructor cannot be what leaves the sources
  // without an owner.
  EXPECT_EQ(first.owner, nullptr);
  EXPECT_EQ(destination.owner, nullptr);
}

TEST_F(RasterCombineTest, ThreeGroupOperations) {
  // One pixel of each input: shape, alpha, three colour samples interleaved.
  uint8_t a[5] = {10, 100, 0, 50, 255};
  uint8_t b[5] = {200, 128, 255, 100, 0};
  uint8_t out[5] = {};
  auto triple = [](uint8_t* p, RowCursor cursors[3]) {
    // All three cursors start at the same byte; the second layout number selects the sample within
    // the pixel (0, 1, 2) and the fourth steps over five bytes to the next pixel.
    cursors[0] = RowCursor{p, RasterView{p, IntRect{0, 0, 1, 1}, PixelLayout{-1, 0, 0, 5, 0, 0}}};
    cursors[1] = RowCursor{p, RasterView{p, IntRect{0, 0, 1, 1}, PixelLayout{-1, 1, 0, 5, 0, 0}}};
    cursors[2] = RowCursor{p, RasterView{p, IntRect{0, 0, 1, 1}, PixelLayout{3, 2, 1, 5, 0, 0}}};
    return CursorTriple{&cursors[0], &cursors[1], &cursors[2]};
  };
  RowCursor ca[3], cb[3], co[3];
  // Without a mask cursor the constant weight 128 applies to every pixel.
  SpanWorker w{triple(a, ca), triple(b, cb), triple(out, co), nullptr, 128, 0, nullptr};
  SpanOperation(SpanKind::kLerpAll, w, 3).run(0, 1);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(out[k], towards<ByteWeights>(a[k], b[k], 128)) << k;
  SpanOperation unionOver(SpanKind::kUnionOver, w, 1);
  EXPECT_EQ(unionOver.run(0, 1), 1);
  EXPECT_EQ(unionOver.outputKind(), 1);
  // 245 * 55 / 255 rounds to 53, so the shape becomes 202.
  EXPECT_EQ(out[0], unite<ByteWeights>(10, 200));
  EXPECT_EQ(out[1], unite<ByteWeights>(100, 128));
  EXPECT_EQ(out[2], overPremultiplied<ByteWeights>(255, 0, 128));
  EXPECT_EQ(out[4], overPremultiplied<ByteWeights>(0, 255, 128));
  SpanOperation(SpanKind::kCopyUnionCopy, w, 0).run(0, 1);
  // The shape returns from 202 to A's 10, which shows that this operation copies it while only
  // alpha takes the union.
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[1], unite<ByteWeights>(100, 128));
  EXPECT_EQ(out[3], 50);
}

// Pixels of three groups interleaved: shape, alpha, three colour samples.
constexpr int kPixelBytes = 5;
// Rewrites the caller's three cursors to the start of the row and returns pointers to them, so one
// array can serve only one live triple at a time.
CursorTriple interleaved(uint8_t* p, int32_t width, RowCursor cursors[3]) {
  const IntRect rect{0, 0, width, 1};
  cursors[0] = RowCursor{p, RasterView{p, rect, PixelLayout{-1, 0, 0, kPixelBytes, 0, 0}}};
  cursors[1] = RowCursor{p, RasterView{p, rect, PixelLayout{-1, 1, 0, kPixelBytes, 0, 0}}};
  cursors[2] = RowCursor{p, RasterView{p, rect, PixelLayout{3, 2, 1, kPixelBytes, 0, 0}}};
  return CursorTriple{&cursors[0], &cursors[1], &cursors[2]};
}

// The union and clip operations against their formulas evaluated in doubles,
// over pixels chosen to reach both limits and the clip's two branches; the
// per-pixel mask reads from its own plane.
TEST_F(RasterCombineTest, UnionOverBAndCopyUnionClipFormulas) {
  constexpr int kWidth = 6;
  uint8_t a[kWidth * kPixelBytes] = {10, 100, 0, 50, 255,    255, 255, 255, 0, 128,
                                     0, 0, 0, 200, 30,       128, 128, 90, 91, 92,
                                     60, 250, 250, 10, 1,    200, 20, 128, 255, 40};
  uint8_t b[kWidth * kPixelBytes] = {200, 128, 255, 100, 0,  0, 0, 0, 10, 128,
                                     255, 255, 255, 0, 30,   128, 128, 200, 50, 92,
                                     5, 10, 0, 250, 255,     90, 240, 60, 128, 40};
  uint8_t mask[kWidth] = {128, 0, 255, 64, 200, 17};
  const uint8_t c = 77;
  RowCursor ca[3], cb[3], co[3];
  RowCursor maskCursor{mask, RasterView{mask, IntRect{0, 0, kWidth, 1}, PixelLayout{-1, 0, 0, 1, 0, 0}}};
  // The limits come before the cast, as converting a double outside the byte range is undefined.
  auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  auto unite = [](int x, int y) { return 255 - rounded((255.0 - x) * (255 - y)); };

  uint8_t out[kWidth * kPixelBytes] = {};
  SpanWorker w{interleaved(a, kWidth, ca), interleaved(b, kWidth, cb), interleaved(out, kWidth, co),
               &maskCursor, 0, c, nullptr};
  SpanOperation unionOverB(SpanKind::kUnionOverB, w, 2);
  EXPECT_EQ(unionOverB.run(0, kWidth), kWidth);
  EXPECT_EQ(unionOverB.outputKind(), 2);
  for (int i = 0; i < kWidth; ++i) {
    const uint8_t* pa = a + i * kPixelBytes;
    const uint8_t* pb = b + i * kPixelBytes;
    const uint8_t* po = out + i * kPixelBytes;
    EXPECT_EQ(po[0], unite(pa[0], pb[0])) << i;
    // B's alpha plus A's alpha weighted by the inverse of B's shape: in pixel 0, 128 + 100 * 55 /
    // 255 = 149.6, rounded to 150.
    EXPECT_EQ(po[1], clamp(std::floor((255.0 * pb[1] + pa[1] * (255.0 - pb[0])) / 255 + 0.5))) << i;
    for (int k = 2; k < kPixelBytes; ++k) {
      // A plus the part of B - c that the mask lets through, where a high mask lets through less.
      // Pixel 0 has 0 + (255 - 77) * 127 / 255 = 88.6, rounded to 89.
      double t = 255.0 * pa[k] + (static_cast<double>(pb[k]) - c) * (255 - mask[i]);
      EXPECT_EQ(po[k], clamp(std::floor(t / 255 + 0.5))) << i << "/" << k;
    }
  }
  EXPECT_EQ(out[2 * kPixelBytes + 3], 200);  // m = 255 keeps A
  // Before limiting, this sample is 0 + (10 - 77) = -67, and the next one is 255 + (128 - 77) *
  // 238 / 255 = 302.6.
  EXPECT_EQ(out[1 * kPixelBytes + 3], 0);    // limited below (B under c, m = 0)
  EXPECT_EQ(out[5 * kPixelBytes + 3], 255);  // limited above

  // Copy-union-clip, once into a separate output and once in place over A.
  uint8_t inPlace[kWidth * kPixelBytes];
  // The in-place run overwrites its input, so it works on a copy and the expected values can still
  // be computed from a.
  std::memcpy(inPlace, a, sizeof a);
  RowCursor ci[3];
  CursorTriple inPlaceTriple = interleaved(inPlace, kWidth, ci);
  for (bool overA : {false, true}) {
    CursorTriple target = overA ? inPlaceTriple : interleaved(out, kWidth, co);
    CursorTriple source = overA ? inPlaceTriple : interleaved(a, kWidth, ca);
    SpanWorker clipWorker{source, interleaved(b, kWidth, cb), target, nullptr, 0, 0, nullptr};
    EXPECT_EQ(SpanOperation(SpanKind::kCopyUnionClip, clipWorker, 0).run(0, kWidth), kWidth);
    const uint8_t* result = overA ? inPlace : out;
    int zeroes = 0, capped = 0;
    for (int i = 0; i < kWidth; ++i) {
      const uint8_t* pa = a + i * kPixelBytes;
      const uint8_t* pb = b + i * kPixelBytes;
      const uint8_t* po = result + i * kPixelBytes;
      const int u = unite(pa[1], pb[1]);
      EXPECT_EQ(po[0], pa[0]) << i;
      EXPECT_EQ(po[1], u) << i;
      for (int k = 2; k < kPixelBytes; ++k) {
        const int r = rounded(static_cast<double>(pb[k]) * (255 - u));
        // In pixel 4, u is 250, and the last sample has A = 1 against r = 255 * 5 / 255 = 5, so it
        // falls to 0. In pixel 0, u is 178, and the last sample has A = 255 and r = 0, so it is
        // capped at 178.
        const int expected = pa[k] < r ? 0 : std::min(pa[k] - r, u);
        // Samples that are already 0 in A are left out, so the counts prove that the data really
        // reaches both branches.
        zeroes += expected == 0 && pa[k] != 0;
        capped += expected == u && pa[k] - r > u;
        EXPECT_EQ(po[k], expected) << i << "/" << k;
      }
    }
    EXPECT_GT(zeroes, 0);
    EXPECT_GT(capped, 0);
  }
}

// An object whose member reference is released when the heap mark goes.
struct Holder {
  Holder(AppContext& context, CountedObject* object, int* destroyed)
      : ref(RCPtr<CountedObject>::share(context, object)), destroyed(destroyed) {}
  // Runs before the member reference is released, so the counter and the reference count together
  // show a complete destruction.
  ~Holder() { ++*destroyed; }
  RCPtr<CountedObject> ref;
  int* destroyed;
};

struct Thrower {
  explicit Thrower(AppContext& context) : ref(RCPtr<CountedObject>()) {
    (void)context;
    // Raised after ref is built, so the construction fails with a member already in place.
    raiseRuntimeError(kMalformedData);
  }
  RCPtr<CountedObject> ref;
};

TEST_F(RasterCombineTest, TrackedObjectsGoWithTheirMark) {
  RCPtr<CountedObject> object = newCounted<CountedObject>(context);
  int destroyed = 0;
  int records = context.threadContext().recordCount();
  {
    TransientHeapMark inner(heap);
    (void)newTracked<Holder>(heap, context, object.get(), &destroyed);
    // One count is held by object and one by the Holder on the heap.
    EXPECT_EQ(object->refCount(), 2u);
    EXPECT_EQ(context.threadContext().recordCount(), records);
    // Restoring the mark by hand, inside the block, lets the effects be checked before the mark
    // itself goes out of scope.
    inner.restore();
    EXPECT_EQ(object->refCount(), 1u);
    EXPECT_EQ(destroyed, 1);
  }
  // A failed construction leaves the record stack as it was.
  EXPECT_EQ(raisedCode([&] { (void)newTracked<Thrower>(heap, context); }), kMalformedData);
  EXPECT_EQ(context.threadContext().recordCount(), records);
  // Copies of an empty shared reference stay empty.
  SharedRef<CountedObject> empty;
  SharedRef<CountedObject> copy(empty);
  EXPECT_FALSE(copy);
  SharedRef<CountedObject> self = object;
  SharedRef<CountedObject>& alias = self;
  // Self-assignment must neither drop nor add a count: object and self are the two holders before
  // and after it.
  self = alias;
  EXPECT_EQ(object->refCount(), 2u);
}

}  // namespace
}  // namespace quorrin::imaging
