/*
 * Tests glyph loading in TrueTypeScaler, using small fonts built in memory for exact results and
 * installed system fonts for comparison with FreeType. The Scaler helper owns the font and its
 * work blocks and wraps the required call order: open, then setSize, then load, which selects a
 * glyph before loading it; outline then reads the points back from the work block. Drawing tests
 * instead attach a RenderConfig to the request and compare the text log its callbacks write. The
 * FreeType comparisons parse one line per glyph from a script and pass over a font when the script
 * returns nothing.
 */
#include "fontscaler/truetype_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fontscaler/font.h"
#include "fontscaler/font_stream.h"
#include "fontscaler/table_window.h"
#include "test_support.h"
#include "truetype_test_font.h"

namespace mtext::cts {
namespace {

using testing::Bytes;
using testing::Component;
using testing::GlyphSpec;
using testing::Point;
using testing::Profile;

// Holds one glyph as parallel arrays: entry i of x, y and on describes the same point. Each entry
// of ends is the index of a contour's last point, so {3, 6} means points 0 to 3 and 4 to 6.
struct Outline {
  std::vector<int32_t> ends;
  std::vector<int32_t> x, y;  // 26.6
  std::vector<int32_t> on;
};

// One font opened with one scaler.
class Scaler {
 public:
  // The stream receives a pointer into m_bytes, so the bytes must be in the member before the body
  // runs and must live as long as the stream. If the stream or font can't be created, m_font stays
  // null and ok() returns false.
  explicit Scaler(Bytes bytes) : m_bytes(std::move(bytes)) {
    int32_t status = 0;
    m_stream = FontStream::create(mallocClientMemory(), &status, m_bytes.data(), m_bytes.size(), 0, nullptr);
    if (m_stream != nullptr) m_font = Font::open(mallocClientMemory(), &status, m_stream, 0);
    m_client.font = m_font;
    // The scaler's state lives in this object, and the input block holds addresses of m_state and
    // m_client. It therefore only works while the object stays where it was built.
    m_input.memory[0] = &m_state;
    m_input.getFragment = testing::TableLender::lend;
    m_input.releaseFragment = testing::TableLender::giveBack;
    m_input.client = &m_client;
    m_input.font = m_font;
  }
  // Returning the temporary directly constructs it in the caller's variable, so the member
  // addresses stored by the constructor remain right.
  static Scaler fromFile(const std::string& path) { return Scaler(testing::readFile(path)); }
  // Makes each test that uses a Scaler also check that all lent table fragments came back and that
  // nothing unknown was released. The font is closed before the stream it was opened on.
  ~Scaler() {
    EXPECT_TRUE(m_client.spans.empty()) << "fragments still lent";
    EXPECT_FALSE(m_client.unknownRelease);
    Font::close(m_font);
    if (m_stream != nullptr) m_stream->destroy();
  }
  Scaler(Scaler&&) = default;

  bool ok() const { return m_font != nullptr; }
  // openFont reports how many bytes the two blocks need, and later calls find them in memory[3]
  // and memory[4]. On an error no blocks are set.
  int32_t open() {
    int32_t error = TrueTypeScaler::openFont(&m_input, &m_output);
    if (error == 0) {
      // Elements of uint64_t give 8-byte alignment, and the extra one covers the remainder of the
      // division: 20 bytes become 3 elements, or 24 bytes. The vectors must not be resized
      // afterwards, because the input keeps raw pointers to their data.
      m_work.assign(m_output.workSize / 8 + 1, 0);
      m_fontBlock.assign(m_output.fontSize / 8 + 1, 0);
      m_input.memory[3] = m_work.data();
      m_input.memory[4] = m_fontBlock.data();
    }
    return error;
  }
  // ppem pixels per em (16.16) under `matrix` (2x2, 16.16) with the origin
  // at (u, v) 16.16.
  int32_t setSize(int32_t ppem, std::vector<int32_t> matrix = {0x10000, 0, 0, 0x10000}, int32_t u = 0,
                  int32_t v = 0) {
    // The 2x2 matrix and the origin are interleaved into two rows of three, with u and v at the
    // end of each row.
    m_request.transform[0] = matrix[0];
    m_request.transform[1] = matrix[1];
    m_request.transform[2] = u;
    m_request.transform[3] = matrix[2];
    m_request.transform[4] = matrix[3];
    m_request.transform[5] = v;
    m_input.transform = m_request.transform;
    m_input.pointSize = ppem;
    m_input.pixelDiameter = 92682;
    return TrueTypeScaler::setTransform(&m_input, &m_output, &m_request);
  }
  // Needs a successful setSize first. The glyph is selected anew each time, because a transform
  // change drops the earlier selection. An error from the selection is returned without trying to
  // load.
  int32_t load(uint32_t glyph, bool hinted = false) {
    m_input.glyphIndex = uint16_t(glyph);
    int32_t error = TrueTypeScaler::selectGlyph(&m_input, &m_output);
    if (error != 0) return error;
    return hinted ? TrueTypeScaler::loadGlyphHinted(&m_input, &m_output, &m_request)
                  : TrueTypeScaler::loadGlyph(&m_input, &m_output, &m_request);
  }
  // The loaded glyph's points, 16.16 turned back into 26.6.
  Outline outline() const {
    // The result is read in place from the work block at the offset the work plan gives, so this
    // is only meaningful after a load that returned 0 and before the next load overwrites it.
    const GlyphElement* e = reinterpret_cast<const GlyphElement*>(m_state.work + m_state.workPlan.elements);
    Outline o;
    for (int32_t c = 0; c < e->contourCount; ++c) o.ends.push_back(e->endPoints[c]);
    // Contour ends are inclusive, so the last one plus 1 is the number of points.
    int32_t n = o.ends.empty() ? 0 : o.ends.back() + 1;
    for (int32_t i = 0; i < n; ++i) {
      // A 26.6 unit is 1024 units of 16.16. Adding 512 before the shift rounds to nearest with
      // halves going up: 1536 gives 2, while -1536 gives -1.
      o.x.push_back((e->x[i] + 512) >> 10);
      o.y.push_back((e->y[i] + 512) >> 10);
      o.on.push_back(e->onCurve[i]);
    }
    return o;
  }

  ScalerInput m_input;
  ScalerOutput m_output;
  GlyphRequest m_request;
  TrueTypeScaler m_state;
  testing::TableLender m_client;
  // Not attached by the constructor. Tests that want drawing callbacks set m_request.config to it
  // before loading.
  RenderConfig m_config;

 private:
  Bytes m_bytes;
  FontStream* m_stream = nullptr;
  Font* m_font = nullptr;
  // Backing store for memory[3] and memory[4], filled by open().
  std::vector<uint64_t> m_work, m_fontBlock;
};

// Unhinted outlines of every `stride`th glyph against FreeType's: every
// point and the advance within 1/64 pixel. A composite's points add the
// rounding of their component offsets, where exact halves round towards
// plus infinity here and away from zero in FreeType: 2/64 there.
void checkUnhinted(const std::string& path, int32_t ppem, int32_t stride) {
  SCOPED_TRACE(path);
  std::string oracle = testing::runOracleScript(
      "tt_outline_oracle.py", "'" + path + "' " + std::to_string(ppem) + " " + std::to_string(stride) + " unhinted");
  // Skipping returns only from this helper, as a failed ASSERT does, so the calling test still
  // goes on to its next font.
  if (oracle.empty()) GTEST_SKIP() << "no FreeType oracle or font";
  Scaler s = Scaler::fromFile(path);
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.open(), 0);
  ASSERT_EQ(s.setSize(ppem << 16), 0);
  std::istringstream lines(oracle);
  std::string line;
  int32_t glyphs = 0, mismatches = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    // Each oracle line reads: glyph index, composite flag, advance, contour count, that many
    // contour ends, point count, then x, y and on-curve flag for each point. Positions and the
    // advance are in 26.6.
    int32_t glyph, composite, advance, contours;
    words >> glyph >> composite >> advance >> contours;
    std::vector<int32_t> ends(size_t(contours), 0);
    for (int32_t& e : ends) words >> e;
    int32_t points;
    words >> points;
    Outline want;
    want.ends = ends;
    for (int32_t i = 0; i < points; ++i) {
      int32_t x, y, on;
      words >> x >> y >> on;
      want.x.push_back(x), want.y.push_back(y), want.on.push_back(on);
    }
    ++glyphs;
    ASSERT_EQ(s.load(uint32_t(glyph)), 0) << "glyph " << glyph;
    Outline got = s.outline();
    if (points == 0) {  // FreeType drops empty glyphs; the scaler keeps one point
      // The continue also leaves out the advance comparison for these glyphs.
      EXPECT_LE(got.x.size(), 1u) << "glyph " << glyph;
      continue;
    }
    // The point counts are compared first, so the loop below can index both outlines with the same
    // i.
    bool same = got.ends == want.ends && got.on == want.on && got.x.size() == want.x.size();
    for (size_t i = 0; same && i < got.x.size(); ++i) {
      int32_t tolerance = composite ? 2 : 1;
      same = std::abs(got.x[i] - want.x[i]) <= tolerance && std::abs(got.y[i] - want.y[i]) <= tolerance;
    }
    same = same && std::abs(((s.m_output.advanceX + 512) >> 10) - advance) <= 1;
    // The counter rises for each differing glyph, but only the first five are named. The total is
    // reported after the loop.
    if (!same && ++mismatches <= 5) ADD_FAILURE() << "glyph " << glyph << " differs";
  }
  EXPECT_EQ(mismatches, 0) << "of " << glyphs << " glyphs";
}

TEST(TrueTypeScalerOracle, UnhintedOutlinesEqualFreeType) {
  checkUnhinted("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 17, 1);
  checkUnhinted("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 13, 1);
  checkUnhinted("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 23, 1);
}

}  // namespace
}  // namespace mtext::cts

namespace mtext::cts {
namespace {

// Glyphs of the small test font (1024 units per em: at 16 pixels per em one
// font unit is exactly one 26.6 unit).
enum TestGlyph : uint32_t {
  // The values are glyph indices in the test font and must match the slots filled in testGlyphs().
  // kGlyphCount comes last, which makes it both the vector's size and the first invalid index.
  kEmpty, kSquare, kTriangle, kPair, kHalf, kMirrored, kAnchored, kNested, kShort, kTenBytes, kTwelveBytes,
  kLongRepeat, kFarAnchor, kBadCount, kRound, kGlyphCount
};

Bytes square() { return testing::simpleGlyph({{{0, 0}, {100, 0}, {100, 200}, {0, 200}}}); }

// Each entry gives the glyph's bytes, its advance, and a last number equal to the left edge of its
// outline. Components refer to other entries by index, so reordering the enum changes nothing as
// long as the names are used.
std::vector<GlyphSpec> testGlyphs() {
  std::vector<GlyphSpec> g(kGlyphCount);
  g[kEmpty] = {{}, 500, 0};
  g[kSquare] = {square(), 300, 0};
  g[kTriangle] = {testing::simpleGlyph({{{0, 0}, {50, 100, false}, {100, 0}}}), 150, 0};
  // Second component passes its metrics on.
  g[kPair] = {testing::compositeGlyph({{kSquare, 10, 20}, {kTriangle, 500, 0, 0x0003 | 0x0200}}, {10, 0, 600, 220}),
              900, 10};
  // Flag 0x0008 announces a single scale in 2.14 format, where 0x4000 is 1. The value 0x2000 is
  // 0.5 and takes the square's corner (100, 200) to (50, 100).
  g[kHalf] = {testing::compositeGlyph({{kSquare, 0, 0, 0x0003 | 0x0008, {0x2000}}}, {0, 0, 50, 100}), 150, 0};
  // Flag 0x0040 announces separate x and y scales. Here they are -1 and 1, so x 100 becomes -100
  // and the contour's direction is reversed.
  g[kMirrored] = {testing::compositeGlyph({{kSquare, 0, 0, 0x0003 | 0x0040, {-0x4000, 0x4000}}}, {-100, 0, 0, 200}),
                  300, -100};
  // The triangle's point 0 onto the square's point 2.
  g[kAnchored] = {testing::compositeGlyph({{kSquare}, {kTriangle, 2, 0, 0x0001}}, {0, 0, 200, 200}), 300, 0};
  // Unlike the pair inside it, which takes its advance of 150 from the triangle, the outer glyph
  // is expected to keep its own 900.
  g[kNested] = {testing::compositeGlyph({{kPair, 0, 0}}, {10, 0, 600, 220}), 900, 10};
  // Four 16-bit words make 8 bytes, two short of the ten-byte glyph header.
  g[kShort] = {testing::bytesOf({1, 0, 0, 10}), 0, 0};
  // A bare header with zero contours counts as an empty glyph, whereas the same header followed by
  // two more bytes is expected to fail.
  g[kTenBytes] = {testing::bytesOf({0, 0, 0, 0, 0}), 0, 0};
  g[kTwelveBytes] = {testing::bytesOf({0, 0, 0, 0, 0, 0}), 0, 0};
  Bytes repeat = testing::bytesOf({1, 0, 0, 10, 10, 1, 0});  // two points, no instructions
  repeat.insert(repeat.end(), {0x01 | 0x08, 255});            // the repeat count runs past the points
  g[kLongRepeat] = {repeat, 0, 0};
  // Without flag 0x0002 the two arguments are point numbers, not offsets. Point 5000 doesn't
  // exist, and the expected result places the triangle on the square's point 0, at (0, 0).
  g[kFarAnchor] = {testing::compositeGlyph({{kSquare}, {kTriangle, 5000, 0, 0x0001}}, {0, 0, 200, 200}), 300, 0};
  // As a signed 16-bit number 0xFFFE is -2. The format uses -1 for composites, and other negative
  // counts are refused here.
  g[kBadCount] = {testing::bytesOf({0xFFFE, 0, 0, 0, 0}), 0, 0};
  // No point lies on the curve, so drawing must begin at a computed midpoint.
  g[kRound] = {testing::simpleGlyph({{{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}}}), 100, 0};
  return g;
}

// When error is not 0, the outline and advance fields are not looked at.
struct LoadCase {
  const char* name;
  uint32_t glyph;
  int32_t error;
  std::vector<int32_t> ends;
  std::vector<std::pair<int32_t, int32_t>> points;  // 26.6
  int32_t advance;                                  // 26.6
};

TEST(TrueTypeScaler, LoadsSimpleAndCompositeGlyphs) {
  const LoadCase cases[] = {
      {"empty glyph: one point", kEmpty, 0, {0}, {{0, 0}}, 500},
      {"square", kSquare, 0, {3}, {{0, 0}, {100, 0}, {100, 200}, {0, 200}}, 300},
      {"offsets; the second component's metrics",
       kPair,
       0,
       {3, 6},
       {{10, 20}, {110, 20}, {110, 220}, {10, 220}, {500, 0}, {550, 100}, {600, 0}},
       150},
      {"scale 0.5", kHalf, 0, {3}, {{0, 0}, {50, 0}, {50, 100}, {0, 100}}, 150},
      {"x scale -1", kMirrored, 0, {3}, {{0, 0}, {-100, 0}, {-100, 200}, {0, 200}}, 300},
      {"anchor points",
       kAnchored,
       0,
       {3, 6},
       {{0, 0}, {100, 0}, {100, 200}, {0, 200}, {100, 200}, {150, 300}, {200, 200}},
       300},
      {"anchor beyond maxPoints is point 0",
       kFarAnchor,
       0,
       {3, 6},
       {{0, 0}, {100, 0}, {100, 200}, {0, 200}, {0, 0}, {50, 100}, {100, 0}},
       300},
      {"nested composite",
       kNested,
       0,
       {3, 6},
       {{10, 20}, {110, 20}, {110, 220}, {10, 220}, {500, 0}, {550, 100}, {600, 0}},
       900},
      {"8-byte glyph", kShort, GlyphLoadError::kShortData, {}, {}, 0},
      {"10 bytes, no contours: empty", kTenBytes, 0, {0}, {{0, 0}}, 0},
      {"12 bytes, no contours", kTwelveBytes, GlyphLoadError::kTooManyContours, {}, {}, 0},
      {"repeat count past the points", kLongRepeat, GlyphLoadError::kShortData, {}, {}, 0},
      {"contour count -2", kBadCount, GlyphLoadError::kBadContourCount, {}, {}, 0},
  };
  Scaler s(testing::trueTypeFont(testGlyphs(), Profile()));
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.open(), 0);
  ASSERT_EQ(s.setSize(16 << 16), 0);
  // All cases share one scaler, so a refused glyph must leave it fit to load the next one: the
  // ten-byte glyph has to succeed right after the 8-byte one fails.
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(s.load(c.glyph), c.error);
    if (c.error != 0) continue;
    Outline o = s.outline();
    EXPECT_EQ(o.ends, c.ends);
    std::vector<std::pair<int32_t, int32_t>> points;
    for (size_t i = 0; i < o.x.size(); ++i) points.emplace_back(o.x[i], o.y[i]);
    EXPECT_EQ(points, c.points);
    // Compared in 16.16 without rounding, so the advance must be exact: 300 units of 26.6 are
    // 307200.
    EXPECT_EQ(s.m_output.advanceX, c.advance * 1024);
  }
}

TEST(TrueTypeScaler, MirroredComponentTogglesWindingAndKeepsScaleOne) {
  Scaler s(testing::trueTypeFont(testGlyphs(), Profile()));
  ASSERT_EQ(s.open(), 0);
  ASSERT_EQ(s.setSize(16 << 16), 0);
  // The pointer is taken once and used after both loads, since the work plan's offset stays the
  // same while the font is open.
  const GlyphElement* e = reinterpret_cast<const GlyphElement*>(s.m_state.work + s.m_state.workPlan.elements);
  ASSERT_EQ(s.load(kMirrored), 0);
  // Bit 0 is set when the component's scale reverses the contour's direction. Loading the
  // half-size square next shows that the bit doesn't linger from the previous glyph.
  EXPECT_EQ(e->contourFlags[0] & 1, 1);
  ASSERT_EQ(s.load(kHalf), 0);
  EXPECT_EQ(e->contourFlags[0] & 1, 0);
}

TEST(TrueTypeScaler, CompositeDepthAndFrameLimits) {
  struct Case {
    uint32_t depth, elements;
    // Expected errors for kNested, a composite within a composite and so two levels deep, and for
    // kPair, which has one level.
    int32_t nested, pair;
  } const cases[] = {
      {0, 4, GlyphLoadError::kTooDeep, 0},  // depth 0 still allows one level
      {1, 4, GlyphLoadError::kTooDeep, 0},
      {2, 4, 0, 0},
      {2, 1, 0, 0},  // at least three components per composite
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "maxComponentDepth " << c.depth << " elements " << c.elements);
    Profile p;
    p.maxComponentDepth = c.depth;
    p.maxComponentElements = c.elements;
    Scaler s(testing::trueTypeFont(testGlyphs(), p));
    ASSERT_EQ(s.open(), 0);
    ASSERT_EQ(s.setSize(16 << 16), 0);
    EXPECT_EQ(s.load(kNested), c.nested);
    // Loaded after kNested on the same scaler, so a depth error must not carry over to the next
    // glyph.
    EXPECT_EQ(s.load(kPair), c.pair);
  }
}

TEST(TrueTypeScaler, CallOrderAndGlyphIndex) {
  Scaler s(testing::trueTypeFont(testGlyphs(), Profile()));
  ASSERT_EQ(s.open(), 0);
  // Calls the scaler directly instead of through load(), because the point is to select a glyph
  // before any transform is set.
  s.m_input.glyphIndex = kSquare;
  EXPECT_EQ(TrueTypeScaler::selectGlyph(&s.m_input, &s.m_output), kTtOutOfOrder);
  ASSERT_EQ(s.setSize(16 << 16), 0);
  EXPECT_EQ(TrueTypeScaler::loadGlyph(&s.m_input, &s.m_output, &s.m_request), kTtOutOfOrder);
  // The first index past the end of the font is refused at selection.
  EXPECT_EQ(s.load(kGlyphCount), kTtGlyphIndex);
  EXPECT_EQ(s.load(kSquare), 0);
  ASSERT_EQ(s.setSize(16 << 16), 0);  // a new transform needs a new selection
  EXPECT_EQ(TrueTypeScaler::loadGlyph(&s.m_input, &s.m_output, &s.m_request), kTtOutOfOrder);
  // Works on a copy so that s keeps its own pointers. No glyph is selected at this point, yet the
  // errors expected below are about the missing memory and callback: those checks must come before
  // the one for call order.
  ScalerInput bare = s.m_input;
  bare.memory[3] = nullptr;
  EXPECT_EQ(TrueTypeScaler::loadGlyph(&bare, &s.m_output, &s.m_request), kTtNoMemory);
  bare = s.m_input;
  bare.releaseFragment = nullptr;
  EXPECT_EQ(TrueTypeScaler::loadGlyph(&bare, &s.m_output, &s.m_request), kTtNoReleaseFragment);
}

TEST(TrueTypeScaler, ProfileAndWorkBlockLimits) {
  struct Case {
    uint32_t maxPoints, maxStack;
    int32_t want;
  };
  // The work block grows by 4 bytes per stack element: find points and a
  // stack that make it exactly 512000 bytes.
  Profile base;
  MaxProfile p{};
  p.maxContours = uint16_t(base.maxContours);
  p.maxCompositeContours = uint16_t(base.maxCompositeContours);
  p.maxComponentElements = uint16_t(base.maxComponentElements);
  p.maxComponentDepth = uint16_t(base.maxComponentDepth);
  p.maxStackElements = 1;
  WorkPlan plan;
  // Adds points until the plan, computed for one stack element, leaves a gap to 512000 bytes that
  // is a multiple of 4 and that at most 60000 more stack elements can fill. That cap keeps the
  // stack size within 16 bits.
  for (p.maxPoints = 64;; ++p.maxPoints) {
    TrueTypeScaler::planWorkMemory(p, &plan);
    if (plan.end + 4 + 4 * 60000 >= 512000 && (512000 - 4 - plan.end) % 4 == 0) break;
  }
  // The block takes 4 bytes beyond plan.end. If plan.end were 300000, the gap would be 211996
  // bytes, or 52999 more elements, and exact would be 53000.
  uint32_t points = p.maxPoints, exact = 1 + (512000 - 4 - plan.end) / 4;
  // One stack element more than exact passes the size limit by 4 bytes. The count of 65527 points
  // is accepted by the point limit checked further down, so its refusal here comes from a
  // different limit.
  const Case cases[] = {{points, exact, 0},
                        {points, exact + 1, GlyphLoadError::kOutsideLimits},
                        {65527, 64, GlyphLoadError::kOutsideLimits},
                        {65528, 64, GlyphLoadError::kOutsideLimits}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.maxPoints << " points, stack " << c.maxStack);
    Profile q;
    q.maxPoints = q.maxCompositePoints = c.maxPoints;
    q.maxStackElements = c.maxStack;
    Scaler s(testing::trueTypeFont(testGlyphs(), q));
    EXPECT_EQ(s.open(), c.want);
    if (c.want == 0) {
      EXPECT_EQ(s.m_output.workSize, 512000u);
    }
  }
  // The point limit alone: 65527 + 8 phantom points still index in 16 bits.
  MaxProfile limit{};
  limit.maxPoints = 65527;
  EXPECT_TRUE(TrueTypeScaler::profileWithinLimits(limit));
  limit.maxPoints = 65528;
  EXPECT_FALSE(TrueTypeScaler::profileWithinLimits(limit));
  // Cleared so that the contour count alone causes the refusal. 0x8000 is the first value that no
  // longer fits a signed 16-bit number.
  limit.maxPoints = 0;
  limit.maxCompositeContours = 0x8000;
  EXPECT_FALSE(TrueTypeScaler::profileWithinLimits(limit));
}

TEST(TrueTypeScaler, LocationTableOddities) {
  std::vector<GlyphSpec> glyphs = {{{}, 100, 0}, {square(), 300, 0}, {square(), 300, 0}};
  Bytes sq = square();
  // Rounded up to an even number, because the short form of 'loca' stores offsets divided by 2: 25
  // becomes 26, and 26 stays 26.
  uint32_t size = uint32_t(sq.size() + 1) & ~1u;
  struct Case {
    const char* name;
    bool longLoca;
    // Byte offsets, one more than there are glyphs: glyph i runs from entry i to entry i + 1. The
    // same out-of-order offsets appear in both forms on purpose, as the long form recovers the
    // square while the short form yields an empty glyph.
    std::vector<uint32_t> loca;
    uint32_t glyph;
    int32_t error;
    // An empty glyph still loads with one point, so 1 here means that no outline was found.
    size_t points;
  } const cases[] = {
      // Glyph 1's next offset is 0: its bytes run to the next larger offset.
      {"unsorted long loca", true, {0, size, 0, 2 * size}, 1, 0, 4},
      {"unsorted long loca, nothing larger: to the end of glyf", true, {0, size, 0, 0}, 1, 0, 4},
      {"offset beyond glyf: empty", true, {0, 0, 10 * size, 12 * size}, 2, 0, 1},
      {"negative short length: empty", false, {0, size, 0, 2 * size}, 1, 0, 1},
      {"short 'loca' in order", false, {0, 0, size, 2 * size}, 1, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scaler s(testing::trueTypeFont(glyphs, Profile(), 1024, c.longLoca, c.loca));
    ASSERT_EQ(s.open(), 0);
    ASSERT_EQ(s.setSize(16 << 16), 0);
    ASSERT_EQ(s.load(c.glyph), c.error);
    EXPECT_EQ(s.outline().x.size(), c.points);
  }
}

TEST(TrueTypeScaler, ShortProfileReadsAsZeros) {
  Bytes maxp = testing::bytesOf({0x0000, 0x5000, 3});  // version 0.5: glyph count only
  Scaler s(testing::trueTypeFont(testGlyphs(), Profile(), 1024, false, {}, {{"maxp", maxp}}));
  ASSERT_EQ(s.open(), 0);
  // The glyph count comes from this table, not from the 15 glyphs the font was built with, so only
  // indices 0 to 2 may be loaded.
  EXPECT_EQ(s.m_state.profile.numGlyphs, 3);
  // The six-byte table ends before this field.
  EXPECT_EQ(s.m_state.profile.maxPoints, 0);
  ASSERT_EQ(s.setSize(16 << 16), 0);
  EXPECT_EQ(s.load(kSquare), GlyphLoadError::kTooManyContours);  // no room for contours
  EXPECT_EQ(s.load(kEmpty), 0);
}

}  // namespace
}  // namespace mtext::cts

namespace mtext::cts {
namespace {

// The callbacks' user pointer must be the std::string that a test stored in m_config.userData.
std::string* segmentLog(void* user) { return static_cast<std::string*>(user); }
// Serves as the move, line and quad callback at once. The kind, from 1 to 3, picks the letter, and
// only a quad has a second point: x1, y1 is then its control point and x2, y2 its end. Dividing by
// 1024 turns 16.16 into 26.6.
void logSegment(void* user, const OutlineSegment* s) {
  std::ostringstream out;
  const char* names[] = {"", "M", "L", "Q"};
  out << names[s->kind] << " " << s->x1 / 1024 << "," << s->y1 / 1024;
  if (s->kind == 3) out << " " << s->x2 / 1024 << "," << s->y2 / 1024;
  *segmentLog(user) += out.str() + "; ";
}

TEST(TrueTypeScaler, EmitsContoursTransformedAndPlaced) {
  struct Case {
    const char* name;
    uint32_t glyph;
    // Points are multiplied as row vectors: x' = x*m[0] + y*m[2] and y' = x*m[1] + y*m[3]. With
    // the quarter turn {0, 1, -1, 0} the control point (50, 100) becomes (-100, 50).
    std::vector<int32_t> matrix;
    // Added after the matrix: 10 pixels are 640 units of 26.6 and -2 pixels are -128, which moves
    // (50, 100) to (690, -28).
    int32_t u, v;  // pen position, 16.16
    const char* want;
  } const cases[] = {
      {"line back to an on-curve start", kTriangle, {0x10000, 0, 0, 0x10000}, 0, 0, "M 0,0; Q 50,100 100,0; L 0,0; "},
      {"all off-curve: starts at a midpoint", kRound, {0x10000, 0, 0, 0x10000}, 0, 0,
       "M 0,50; Q 0,0 50,0; Q 100,0 100,50; Q 100,100 50,100; Q 0,100 0,50; "},
      {"pen position", kTriangle, {0x10000, 0, 0, 0x10000}, 10 << 16, -2 * 65536,
       "M 640,-128; Q 690,-28 740,-128; L 640,-128; "},
      {"quarter turn", kTriangle, {0, 0x10000, -0x10000, 0}, 0, 0, "M 0,0; Q -100,50 0,100; L 0,0; "},
      {"mirrored", kTriangle, {-0x10000, 0, 0, 0x10000}, 0, 0, "M 0,0; Q -50,100 -100,0; L 0,0; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scaler s(testing::trueTypeFont(testGlyphs(), Profile()));
    ASSERT_EQ(s.open(), 0);
    ASSERT_EQ(s.setSize(16 << 16, c.matrix, c.u, c.v), 0);
    std::string log;
    // Segments are emitted while the glyph loads, so the callbacks must be in place before load().
    // No separate close event exists in the log, so a contour ends with a segment back to its
    // start. For kRound that start is (0, 50), midway between the last and first points.
    s.m_config.moveTo = s.m_config.lineTo = s.m_config.quadTo = logSegment;
    s.m_config.userData = &log;
    s.m_request.config = &s.m_config;
    ASSERT_EQ(s.load(c.glyph), 0);
    EXPECT_EQ(log, c.want);
  }
}

TEST(TrueTypeEmbolden, EdgeOffsets) {
  RenderConfig config;
  config.xStrength = 0x10000;
  config.yStrength = 0x10000;
  struct Case {
    int32_t x0, y0, x1, y1;
    // The offset expected for the edge, in 16.16. Its sign follows the edge's direction, so
    // opposite sides of a contour move apart.
    int32_t dx, dy;
    bool steep;
  } const cases[] = {
      {0, 0, 10, 0, 0, 0x10000, false},    // running right: up
      {10, 0, 0, 0, 0, -0x10000, false},   // running left: down
      {0, 0, 1, 10, 0x10000, 0, true},     // slope above 8: steep
      {0, 0, 2, 10, 0x10000, 0, false},
      {0, 0, 10, 10, 45875, 0, false},     // diagonal: 0.7 horizontally only
      {0, 0, -10, -10, -45874, 0, false},  // 0.7 of a negative factor
      {5, 5, 5, 5, 0, 0, false},           // no length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    // Multiplied rather than shifted, because shifting a negative number such as -10 to the left
    // is undefined before C++20.
    EdgeOffset o = config.edgeOffset(c.x0 * 65536, c.y0 * 65536, c.x1 * 65536, c.y1 * 65536, false);
    EXPECT_EQ(o.dx, c.dx);
    EXPECT_EQ(o.dy, c.dy);
    EXPECT_EQ(o.steep, c.steep);
  }
  // A default config has no strength, so even a horizontal edge isn't moved.
  RenderConfig none;
  EXPECT_EQ(none.edgeOffset(0, 0, 10 << 16, 0, false).dy, 0);
}

TEST(TrueTypeEmbolden, ZeroStrengthKeepsTheOutline) {
  Scaler s(testing::trueTypeFont(testGlyphs(), Profile()));
  ASSERT_EQ(s.open(), 0);
  ASSERT_EQ(s.setSize(16 << 16), 0);
  std::string log;
  s.m_config.moveTo = s.m_config.lineTo = s.m_config.quadTo = logSegment;
  s.m_config.userData = &log;
  // Turns emboldening on while both strengths keep their defaults. The log must match that of the
  // plain square.
  s.m_config.embolden = 1;
  s.m_request.config = &s.m_config;
  ASSERT_EQ(s.load(kSquare), 0);
  EXPECT_EQ(log, "M 0,0; L 100,0; L 100,200; L 0,200; L 0,0; ");
}

TEST(TrueTypeSubPixel, UnalignedInstructedGlyphIsRefused) {
  std::vector<GlyphSpec> glyphs = testGlyphs();
  // Only the presence of instructions matters here: the pair pushes a value and drops it again,
  // leaving the points alone.
  glyphs[kSquare].bytes = testing::simpleGlyph({{{0, 0}, {100, 0}, {100, 200}, {0, 200}}}, {0x4B, 0x21});  // MPPEM POP
  Scaler s(testing::trueTypeFont(glyphs, Profile()));
  ASSERT_EQ(s.open(), 0);
  ASSERT_EQ(s.setSize(16 << 16), 0);
  // These fields are set after setSize and take effect at the next load. Changing options alone,
  // below, is enough to turn the refusal into a success.
  s.m_request.renderingMode = 7;
  s.m_request.horizontalFactor = 3;
  s.m_request.options = 0x200;
  // load() takes the unhinted path here, so the refusal doesn't depend on the instructions being
  // run.
  EXPECT_EQ(s.load(kSquare), kTtNotAligned);
  EXPECT_EQ(s.load(kTriangle), 0);  // no instructions: kept
  s.m_request.options = 0;
  EXPECT_EQ(s.load(kSquare), 0);
}

}  // namespace
}  // namespace mtext::cts

namespace mtext::cts {
namespace {

// Counts over one font and size. nearly includes the equal glyphs, largest is in 1/64 pixel, and
// worstGlyph stays -1 until some glyph differs. A glyphs count of 0 means nothing was compared.
struct HintedScore {
  int32_t glyphs = 0, equal = 0, nearly = 0, largest = 0, worstGlyph = -1;
};

// Hinted outlines against FreeType's version 35 interpreter: the share of
// glyphs whose every point and advance are equal, and the largest
// difference of a point (26.6 units).
HintedScore compareHinted(const std::string& path, int32_t ppem, int32_t stride) {
  HintedScore score;
  std::string oracle = testing::runOracleScript(
      "tt_outline_oracle.py", "'" + path + "' " + std::to_string(ppem) + " " + std::to_string(stride) + " hinted");
  if (oracle.empty()) return score;
  Scaler s = Scaler::fromFile(path);
  if (!s.ok() || s.open() != 0 || s.setSize(ppem << 16) != 0) return score;
  std::istringstream lines(oracle);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    int32_t glyph, composite, advance, contours, points;
    words >> glyph >> composite >> advance >> contours;
    std::vector<int32_t> ends(size_t(contours), 0);
    for (int32_t& e : ends) words >> e;
    words >> points;
    Outline want;
    for (int32_t i = 0; i < points; ++i) {
      int32_t x, y, on;
      // The on-curve flag is read only to move past it. This comparison covers positions and
      // advances, not flags or contour ends.
      words >> x >> y >> on;
      want.x.push_back(x), want.y.push_back(y);
    }
    ++score.glyphs;
    // The glyph is already counted, so a failed load lowers both shares instead of vanishing from
    // the result.
    if (s.load(uint32_t(glyph), true) != 0) continue;
    Outline got = s.outline();
    int32_t worst = std::abs(((s.m_output.advanceX + 512) >> 10) - advance);
    if (points == 0) {
      // An empty glyph that comes back with more than one point is scored as a whole pixel off.
      worst = std::max(worst, got.x.size() <= 1 ? 0 : 64);
    } else if (got.x.size() != want.x.size()) {
      // With different point counts nothing can be paired, so a fixed 64 pixels stands for the
      // difference.
      worst = 64 * 64;
    } else {
      for (size_t i = 0; i < got.x.size(); ++i) {
        worst = std::max({worst, std::abs(got.x[i] - want.x[i]), std::abs(got.y[i] - want.y[i])});
      }
    }
    if (worst == 0) ++score.equal;
    if (worst <= 1) ++score.nearly;
    // The strict comparison keeps the first glyph that reached the largest difference.
    if (worst > score.largest) score.largest = worst, score.worstGlyph = glyph;
  }
  return score;
}

// Liberation Serif (hinted by hand) agrees within 1/64 everywhere. Points
// that no instruction moves keep the exactly rounded scale, where FreeType
// multiplies by a 16.16 factor: 1/64 apart now and then. Larger differences:
// scaled components are hinted at their own scale against full-size control
// values (Noto Sans superscript letters), and a few glyph programs of DejaVu
// Sans take other paths.
TEST(TrueTypeScalerOracle, HintedOutlinesAgainstFreeType) {
  const char* fonts[] = {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};
  for (const char* font : fonts) {
    for (int32_t ppem : {9, 12, 16, 24}) {
      HintedScore score = compareHinted(font, ppem, 7);
      // Passes over a font with no results and keeps the divisions below from dividing by zero.
      if (score.glyphs == 0) continue;
      double share = double(score.equal) / score.glyphs;
      std::printf("%s %d ppem: %d/%d equal (%.1f%%), %d within 1/64, largest %d/64 (glyph %d)\n", font, ppem,
                  score.equal, score.glyphs, 100 * share, score.nearly, score.largest, score.worstGlyph);
      double nearShare = double(score.nearly) / score.glyphs;
      // Comparing pointers is enough, since font is copied from the array itself. The first font
      // needs every glyph within 1/64, the others at least 80 of each 100.
      EXPECT_GE(nearShare, font == fonts[0] ? 1.0 : 0.8) << font << " at " << ppem;
    }
  }
}

}  // namespace
}  // namespace mtext::cts
