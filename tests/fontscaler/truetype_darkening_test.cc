// TrueType renderers: the loader's scan settings per pixel mode, stem
// darkening and synthetic bold (the analysis against the formulas computed
// here in double precision, rendered stems, emboldened outlines against
// FreeType's FT_Outline_EmboldenXY where the two rules agree).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "fontscaler/font.h"
#include "fontscaler/font_instance.h"
#include "renderer_fixture.h"
#include "test_support.h"
#include "truetype_test_font.h"

namespace mtext::cts {
namespace {

using testing::Renderer;

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const kDejaVuSansLight = "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf";

TEST(TrueTypeScanSettings, ModesGiveTheLoaderTheirSettings) {
  struct Case {
    int32_t mode;
    TrueTypeScanSettings want;
  } const cases[] = {
      {FontInstance::kMonochrome, {1, 1, 0, 1, 1, 1, 1, 1, 1}},
      {FontInstance::kGray, {8, 1, 7, 4, 8, 2, 8, 1, 8}},
      {FontInstance::kLcd, {6, 1, 7, 3, 6, 2, 6, 1, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const TrueTypeScanSettings s = trueTypeScanSettings(c.mode);
    const int32_t got[] = {s.value1, s.value2, s.value3, s.value4, s.value5, s.value6, s.value7, s.value8,
                           s.oversampling};
    const int32_t want[] = {c.want.value1, c.want.value2, c.want.value3, c.want.value4, c.want.value5,
                            c.want.value6, c.want.value7, c.want.value8, c.want.oversampling};
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(got[i], want[i]) << "value " << i + 1;
    EXPECT_EQ(s.oversampling, std::max<int32_t>(1, s.value5));
    EXPECT_EQ(checkTrueTypeScanSettings(s, 92682), kTtDone);
  }
}

TEST(TrueTypeScanSettings, RefusedSettings) {
  const TrueTypeScanSettings gray = trueTypeScanSettings(FontInstance::kGray);
  struct Case {
    const char* what;
    int32_t value1, value2, value3, value4, diameter, want;
  } const cases[] = {
      {"gray", 8, 1, 7, 4, 92682, kTtDone},
      {"value 1 of 16", 16, 16, 0, 16, 92682, kTtDone},
      {"value 1 of 5", 5, 1, 7, 1, 92682, kTtSettingsRefused},
      {"value 1 of 0", 0, 1, 7, 1, 92682, kTtSettingsRefused},
      {"value 3 of 1", 8, 1, 1, 4, 92682, kTtSettingsRefused},
      {"value 2 of 0", 8, 0, 7, 4, 92682, kTtSettingsRefused},
      {"value 2 above value 1", 2, 3, 7, 1, 92682, kTtSettingsRefused},
      {"value 4 of 0", 8, 1, 7, 0, 92682, kTtSettingsRefused},
      {"value 4 above value 1", 8, 1, 7, 9, 92682, kTtSettingsRefused},
      {"diameter 8.0", 8, 1, 7, 4, 0x80000, kTtDone},
      {"diameter above 8.0", 8, 1, 7, 4, 0x80001, kTtSettingsRefused},
      {"diameter -2.0", 8, 1, 7, 4, -0x20000, kTtDone},
      {"diameter below -2.0", 8, 1, 7, 4, -0x20001, kTtSettingsRefused},
  };
  for (const Case& c : cases) {
    TrueTypeScanSettings s = gray;
    s.value1 = int16_t(c.value1);
    s.value2 = int16_t(c.value2);
    s.value3 = c.value3;
    s.value4 = int16_t(c.value4);
    EXPECT_EQ(checkTrueTypeScanSettings(s, c.diameter), c.want) << c.what;
  }
}

// The darkening curve of TrueType renderers, per 1000 em.
double curve(double ppem, double stem) {
  const double t = stem * ppem;
  if (t < 500) return 300 / ppem;
  if (t < 1000) return 350 / ppem - 0.1 * stem;
  if (t < 1667) return 250 / ppem;
  if (t < 2334) return 875 / ppem - 0.375 * stem;
  return 0;
}

struct Expected {
  double dx, hy, dy;
  int32_t quarterTurn;
  double pixelDx, pixelHy, pixelDy;
  int32_t orientation, threshold;
};

// The darkening of a renderer, from the rules in double precision: `boldX`
// and `boldY` are the font's synthetic-bold amounts in font units.
Expected expectedDarkening(double unitsPerEm, double stem, bool darkening, double boldX, double boldY,
                           const DeviceTransform& t, int32_t oversampling) {
  const double a = t.a / 65536.0, b = t.b / 65536.0, c = t.c / 65536.0, d = t.d / 65536.0;
  const double size = std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)});
  const double p = std::max(size, 4.0);
  const double perThousand = 1000 / unitsPerEm;
  if (boldX > 0) boldX = std::max(boldX, unitsPerEm / p);
  Expected e{};
  e.dx = ((darkening && boldX == 0 ? curve(p, stem) : 0) + boldX * perThousand) / 2;
  e.hy = boldY * perThousand / 2;
  e.dy = darkening && boldY == 0 ? curve(p, 110) / 2 : e.hy;
  const bool quarterTurn = a == 0 && b != 0 && c != 0;
  e.quarterTurn = quarterTurn ? oversampling : 1;
  if (!quarterTurn) e.dx *= oversampling;
  e.threshold = std::min(128, int32_t(std::floor(255 * ((stem + e.dx) * size / 1000) / 2 + 0.5)));
  const double mirror = a * d - b * c < 0 ? -1 : 1;
  e.pixelDx = -mirror * e.dx * size / 1000;
  e.pixelHy = mirror * e.hy * size / 1000;
  e.pixelDy = mirror * e.dy * size / 1000;
  e.orientation = mirror < 0 ? 1 : -1;
  return e;
}

constexpr int32_t kOne = 0x10000;

// The analysis of a transform: amounts, quarter-turn value, pixel offsets,
// orientation and monochrome threshold as the rules give them.
TEST(TrueTypeDarkening, AnalysisFollowsTheRules) {
  struct Case {
    const char* font;
    bool bold, darkening;
    int32_t mode;
    DeviceTransform t;
    int32_t stem;  // from the weight class
  } const cases[] = {
      {kDejaVuSans, false, true, FontInstance::kGray, {12 * kOne, 0, 0, -12 * kOne, 0, 0}, 75},
      {kDejaVuSans, false, true, FontInstance::kGray, {5 * kOne, 0, 0, 5 * kOne, 0, 0}, 75},
      {kDejaVuSans, false, true, FontInstance::kGray, {3 * kOne, 0, 0, -3 * kOne, 0, 0}, 75},  // p = 4
      {kDejaVuSans, false, true, FontInstance::kGray, {9 * kOne, 0, 0, -9 * kOne, 0, 0}, 75},
      {kDejaVuSans, false, true, FontInstance::kGray, {20 * kOne, 0, 0, -20 * kOne, 0, 0}, 75},
      {kDejaVuSans, false, true, FontInstance::kGray, {40 * kOne, 0, 0, -40 * kOne, 0, 0}, 75},  // no darkening
      {kDejaVuSans, false, false, FontInstance::kGray, {12 * kOne, 0, 0, -12 * kOne, 0, 0}, 75},
      {kDejaVuSans, false, true, FontInstance::kLcd, {12 * kOne, 0, 0, -12 * kOne, 0, 0}, 75},
      {kDejaVuSans, false, true, FontInstance::kLcd, {0, 12 * kOne, -12 * kOne, 0, 0, 0}, 75},  // quarter turn
      {kDejaVuSans, false, true, FontInstance::kLcd, {0, 12 * kOne, 12 * kOne, 0, 0, 0}, 75},   // and mirrored
      {kDejaVuSans, false, true, FontInstance::kGray, {12 * kOne, 3 * kOne, 2 * kOne, -12 * kOne, 0, 0}, 75},
      {kDejaVuSansBold, false, true, FontInstance::kGray, {8 * kOne, 0, 0, -8 * kOne, 0, 0}, 110},
      {kDejaVuSansBold, false, true, FontInstance::kMonochrome, {14 * kOne, 0, 0, -14 * kOne, 0, 0}, 110},
      {kDejaVuSansLight, false, true, FontInstance::kMonochrome, {9 * kOne, 0, 0, -9 * kOne, 0, 0}, 50},
      {kDejaVuSansLight, false, false, FontInstance::kMonochrome, {15 * kOne, 0, 0, -15 * kOne, 0, 0}, 50},
      // Synthetic bold: at least one pixel in x; the darkening setting then adds nothing in x.
      {kDejaVuSans, true, false, FontInstance::kGray, {12 * kOne, 0, 0, -12 * kOne, 0, 0}, 75},
      {kDejaVuSans, true, true, FontInstance::kGray, {12 * kOne, 0, 0, -12 * kOne, 0, 0}, 75},
      {kDejaVuSans, true, false, FontInstance::kGray, {100 * kOne, 0, 0, 100 * kOne, 0, 0}, 75},
      {kDejaVuSans, true, false, FontInstance::kLcd, {0, -30 * kOne, 30 * kOne, 0, 0, 0}, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.font << (c.bold ? " bold" : "") << " darkening " << c.darkening
                                      << " mode " << c.mode << " a " << c.t.a / 65536.0 << " b "
                                      << c.t.b / 65536.0);
    const int32_t flags = c.darkening ? FontInstance::kStemDarkening : 0;
    Renderer r(c.font, 0, c.mode, flags, c.bold);
    if (r.bytes.empty()) GTEST_SKIP() << c.font << " is not installed";
    ASSERT_NE(r.instance, nullptr) << std::hex << r.status;
    EXPECT_EQ(r.instance->trueTypeStemWidth(), c.stem);
    const int32_t oversampling = c.mode == FontInstance::kLcd ? 3 : 1;
    ASSERT_EQ(r.instance->setTrueTypeTransform(c.t, oversampling, 0), 0);
    const Font* font = c.bold ? r.bold : r.font;
    const Expected e = expectedDarkening(Font::unitsPerEm(font), c.stem, c.darkening, font->emboldenX(),
                                         font->emboldenY(), c.t, oversampling);
    const TrueTypeDarkening& d = r.instance->trueTypeDarkening();
    const double tolerance = 4.0 / 65536;
    EXPECT_NEAR(d.dx / 65536.0, e.dx, tolerance + 5e-5 * e.dx);
    EXPECT_NEAR(d.hy / 65536.0, e.hy, tolerance + 5e-5 * e.hy);
    EXPECT_NEAR(d.dy / 65536.0, e.dy, tolerance + 5e-5 * e.dy);
    EXPECT_EQ(d.quarterTurn, e.quarterTurn);
    EXPECT_NEAR(d.pixelDx / 65536.0, e.pixelDx, tolerance);
    EXPECT_NEAR(d.pixelHy / 65536.0, e.pixelHy, tolerance);
    EXPECT_NEAR(d.pixelDy / 65536.0, e.pixelDy, tolerance);
    EXPECT_EQ(d.expectedOrientation, e.orientation);
    EXPECT_NEAR(d.threshold, e.threshold, 1);
    EXPECT_EQ(d.active, d.pixelDx != 0);
  }
}

// A renderer recomputes the darkening when the darkening flag changes with
// the transform unchanged, and when the transform changes.
TEST(TrueTypeDarkening, FlagAndTransformChanges) {
  Renderer r(kDejaVuSans, 0, FontInstance::kGray, FontInstance::kHinting);
  if (r.bytes.empty()) GTEST_SKIP();
  ASSERT_NE(r.instance, nullptr);
  const DeviceTransform t{12 * kOne, 0, 0, -12 * kOne, 0, 0};
  ASSERT_EQ(r.instance->setTrueTypeTransform(t, 1, 0), 0);
  EXPECT_EQ(r.instance->trueTypeDarkening().dx, 0);
  EXPECT_EQ(r.instance->trueTypeDarkening().threshold, 115);  // 255 x half a 0.9 pixel stem
  int32_t status = 0;
  r.instance->setFlags(&status, FontInstance::kHinting | FontInstance::kStemDarkening);
  ASSERT_EQ(r.instance->setTrueTypeTransform(t, 1, 0), 0);
  EXPECT_GT(r.instance->trueTypeDarkening().dx, 0);
  const int32_t dx12 = r.instance->trueTypeDarkening().dx;
  ASSERT_EQ(r.instance->setTrueTypeTransform({9 * kOne, 0, 0, -9 * kOne, 0, 0}, 1, 0), 0);
  EXPECT_GT(r.instance->trueTypeDarkening().dx, dx12);
  EXPECT_EQ(r.instance->setTrueTypeTransform(t, 1, r.instance->glyphCount()), 0x008A3403);
  // The analysis alone takes any transform (the requests check theirs first).
  const int32_t most = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(r.instance->setTrueTypeTransform({most, 0, 0, most, 0, 0}, 1, 0), 0);
  EXPECT_EQ(r.instance->trueTypeDarkening().dx, 0);
  EXPECT_EQ(r.instance->trueTypeDarkening().threshold, 128);
}

// Bitmaps of one glyph with and without darkening (or bold).
struct Pair {
  GlyphBitmap plain, dark;
  ~Pair() {
    std::free(plain.buffer);
    std::free(dark.buffer);
  }
};

// The sum of coverage along the row (or column) through the middle of a
// bitmap, in pixels (subpixels for LCD bitmaps without filter).
double middleSum(const GlyphBitmap& b, bool column) {
  int64_t sum = 0;
  if (column) {
    const int32_t x = b.bytesPerRow / 2;
    for (int32_t y = 0; y < b.height; ++y) sum += b.buffer[size_t(y) * size_t(b.bytesPerRow) + size_t(x)];
  } else {
    const int32_t y = b.height / 2;
    for (int32_t x = 0; x < b.bytesPerRow; ++x) sum += b.buffer[size_t(y) * size_t(b.bytesPerRow) + size_t(x)];
  }
  return double(sum) / 255;
}

// How much wider the darkened (or bold) glyph is than the plain one along
// the middle row (or column), in pixels.
double middleGrowth(const Pair& p, bool column) { return middleSum(p.dark, column) - middleSum(p.plain, column); }

// Renders a glyph with the given flags, once without and once with stem
// darkening; errors accumulate in *status.
void renderPlainAndDark(Renderer& r, uint32_t glyph, const DeviceTransform& t, int32_t flags, Pair* p,
                        int32_t* status) {
  r.instance->setFlags(status, flags);
  r.instance->renderGlyphBitmap(status, glyph, t, &p->plain);
  r.instance->setFlags(status, flags | FontInstance::kStemDarkening);
  r.instance->renderGlyphBitmap(status, glyph, t, &p->dark);
}

// The growth across the middle row that darkening gives a glyph under
// the default flags; errors accumulate in *status.
double darkeningGrowth(Renderer& r, uint32_t glyph, const DeviceTransform& t, int32_t* status) {
  Pair p;
  renderPlainAndDark(r, glyph, t, 0, &p, status);
  return middleGrowth(p, false);
}

// The length of a rectangular stem: its area over its width across.
double stemLength(const GlyphBitmap& b, bool upright) {
  int64_t sum = 0;
  for (int32_t y = 0; y < b.height; ++y) {
    for (int32_t x = 0; x < b.bytesPerRow; ++x) sum += b.buffer[size_t(y) * size_t(b.bytesPerRow) + size_t(x)];
  }
  return double(sum) / 255 / middleSum(b, !upright);
}

// The stem of an 'l' (a plain rectangle in DejaVu Sans) grows by twice the
// x offset across and, unhinted, by twice the y offset along (the baseline
// side stays), in every orientation and in LCD subpixels.
TEST(TrueTypeDarkening, StemsGrowByTheOffsets) {
  struct Case {
    int32_t mode, flags, ppem;
    int32_t a, b, c, d;  // in units of ppem
  } const cases[] = {
      {FontInstance::kGray, 0, 9, 1, 0, 0, -1},   {FontInstance::kGray, 0, 12, 1, 0, 0, -1},
      {FontInstance::kGray, 0, 16, 1, 0, 0, -1},  {FontInstance::kGray, 0, 20, 1, 0, 0, -1},
      {FontInstance::kGray, 0, 28, 1, 0, 0, -1},  {FontInstance::kGray, 0, 12, 1, 0, 0, 1},
      {FontInstance::kGray, 0, 12, -1, 0, 0, -1}, {FontInstance::kGray, 0, 12, 0, 1, -1, 0},
      {FontInstance::kGray, 0, 12, 0, 1, 1, 0},   {FontInstance::kGray, 0, 12, 0, -1, 1, 0},
      {FontInstance::kLcd, FontInstance::kLcdUnfiltered, 12, 1, 0, 0, -1},
      {FontInstance::kLcd, FontInstance::kLcdUnfiltered, 12, 0, 1, -1, 0},
      {FontInstance::kGray, FontInstance::kHinting, 12, 1, 0, 0, -1},
      {FontInstance::kGray, FontInstance::kHinting, 16, 1, 0, 0, -1},
  };
  Renderer r(kDejaVuSans, 0, FontInstance::kGray, 0);
  if (r.bytes.empty()) GTEST_SKIP();
  ASSERT_NE(r.instance, nullptr);
  const uint32_t glyph = r.font->glyphForChar(&r.status, 'l');
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " flags " << c.flags << " ppem " << c.ppem << " ("
                                      << c.a << " " << c.b << " " << c.c << " " << c.d << ")");
    const int32_t s = c.ppem * kOne;
    const DeviceTransform t{c.a * s, c.b * s, c.c * s, c.d * s, (30 << 16) + 0x5000, (40 << 16) + 0x3000};
    int32_t status = 0;
    r.instance->setMode(&status, c.mode);
    Pair p;
    renderPlainAndDark(r, glyph, t, c.flags, &p, &status);
    ASSERT_EQ(status, 0);
    const TrueTypeDarkening& d = r.instance->trueTypeDarkening();
    const bool upright = c.b == 0;
    // Across the stem: twice the x offset.
    EXPECT_NEAR(middleGrowth(p, !upright), 2 * std::fabs(d.pixelDx / 65536.0),
                0.02);
    // Along it: twice the y offset (none while hinting: grid-fitted y offsets
    // use the bold amount only), in subpixels on a quarter turn in LCD.
    const double along = (c.flags & FontInstance::kHinting) ? 0 : 2 * std::fabs(d.pixelDy / 65536.0);
    EXPECT_NEAR(stemLength(p.dark, upright) - stemLength(p.plain, upright), along * d.quarterTurn, 0.03);
    if (c.ppem <= 16) {
      EXPECT_NE(d.pixelDx, 0);
    }
  }
}

// A contour drawn the other way round (counter-clockwise in font units)
// meets the darkening in a second pass and grows like the usual one.
TEST(TrueTypeDarkening, ReversedContourRunsAgain) {
  using testing::Point;
  const std::vector<Point> square = {{100, 0}, {100, 700}, {300, 700}, {300, 0}};
  const std::vector<Point> reversed(square.rbegin(), square.rend());
  testing::Profile profile;
  const auto bytes = testing::trueTypeFont({{testing::simpleGlyph({square}), 500, 100},
                                            {testing::simpleGlyph({square}), 500, 100},
                                            {testing::simpleGlyph({reversed}), 500, 100}},
                                           profile, 1000);
  Renderer r(bytes, 0, FontInstance::kGray, 0);
  ASSERT_NE(r.instance, nullptr) << std::hex << r.status;
  const DeviceTransform t{10 * kOne, 0, 0, -10 * kOne, 5 << 16, 9 << 16};
  double growth[2] = {};
  for (uint32_t glyph : {1u, 2u}) {
    int32_t status = 0;
    growth[glyph - 1] = darkeningGrowth(r, glyph, t, &status);
    ASSERT_EQ(status, 0);
  }
  const double expected = 2 * r.instance->trueTypeDarkening().pixelDx / 65536.0;
  EXPECT_GT(expected, 0.2);
  EXPECT_NEAR(growth[0], expected, 0.02);
  EXPECT_NEAR(growth[1], expected, 0.02);
}

// Edges at 45 degrees move sideways by 0.7 of the x offset (not along their
// normal): a slanted stem 2 pixels wide across grows by 2 x 0.7 x |dx| in
// each row.
TEST(TrueTypeDarkening, DiagonalEdgesMoveBySevenTenths) {
  testing::Profile profile;
  const auto bytes = testing::trueTypeFont(
      {{testing::simpleGlyph({{{0, 0}, {0, 700}, {200, 700}, {200, 0}}}), 900, 0},
       {testing::simpleGlyph({{{0, 0}, {700, 700}, {900, 700}, {200, 0}}}), 900, 0}},
      profile, 1000);
  Renderer r(bytes, 0, FontInstance::kGray, 0);
  ASSERT_NE(r.instance, nullptr) << std::hex << r.status;
  const DeviceTransform t{10 * kOne, 0, 0, -10 * kOne, 3 << 16, 9 << 16};
  double growth[2] = {};
  for (uint32_t glyph : {0u, 1u}) {
    int32_t status = 0;
    growth[glyph] = darkeningGrowth(r, glyph, t, &status);
    ASSERT_EQ(status, 0);
  }
  const double dx = std::fabs(r.instance->trueTypeDarkening().pixelDx / 65536.0);
  EXPECT_GT(dx, 0.1);
  EXPECT_NEAR(growth[0], 2 * dx, 0.02);
  EXPECT_NEAR(growth[1], 2 * 0.7 * dx, 0.02);
}

// Contours of an outline record: the points of its moves and lines.
std::vector<std::vector<std::pair<double, double>>> polygonContours(const GlyphOutline& o, bool* straight) {
  std::vector<std::vector<std::pair<double, double>>> contours;
  *straight = true;
  for (int32_t i = 0; i < o.wordCount;) {
    const int32_t kind = o.buffer[i++];
    const int32_t points = kind == 4 ? 3 : kind == 3 ? 2 : 1;
    if (kind > 2) *straight = false;
    const double x = o.buffer[i + 2 * points - 2] / 65536.0, y = o.buffer[i + 2 * points - 1] / 65536.0;
    i += 2 * points;
    if (kind == 1) contours.emplace_back();
    if (!contours.empty()) contours.back().emplace_back(x, y);
  }
  for (auto& c : contours) {  // the closing line back to the start
    if (c.size() > 1 && std::fabs(c.back().first - c[0].first) < 1e-9 && std::fabs(c.back().second - c[0].second) < 1e-9) {
      c.pop_back();
    }
  }
  return contours;
}

// Synthetic bold of glyphs made only of horizontal and vertical edges, where
// the edge rule of the loader and FreeType's FT_Outline_EmboldenXY agree:
// every edge moves outward, x by half the bold amount on each side (at
// least one pixel in all), y by the whole amount upward with the baseline
// kept. FreeType keeps the left side instead of centring, so its outline is
// compared shifted by half the x amount.
TEST(TrueTypeSyntheticBold, StraightGlyphsEqualFreeTypeEmboldening) {
  for (int32_t ppem : {12, 40, 100}) {
    SCOPED_TRACE(::testing::Message() << ppem << " ppem");
    Renderer r(kDejaVuSans, 0, FontInstance::kGray, 0, true);
    if (r.bytes.empty()) GTEST_SKIP();
    ASSERT_NE(r.instance, nullptr) << std::hex << r.status;
    ASSERT_EQ(r.bold->syntheticBold(), 1);
    const DeviceTransform t{ppem * kOne, 0, 0, ppem * kOne, 0, 0};  // y up, as FreeType's outlines
    ASSERT_EQ(r.instance->setTrueTypeTransform(t, 1, 0), 0);
    const TrueTypeDarkening& d = r.instance->trueTypeDarkening();
    const double xAmount = -2 * d.pixelDx / 65536.0, yAmount = 2 * d.pixelDy / 65536.0;
    const double upem = Font::unitsPerEm(r.font);
    EXPECT_NEAR(xAmount, std::max(1.0, r.bold->emboldenX() * ppem / upem), 1e-4);
    EXPECT_NEAR(yAmount, r.bold->emboldenY() * ppem / upem, 1e-4);
    std::vector<uint32_t> glyphs;
    std::string arguments = std::string(kDejaVuSans) + " " + std::to_string(ppem) + " " +
                            std::to_string(std::lround(xAmount * 64)) + " " + std::to_string(std::lround(yAmount * 64));
    for (char ch : std::string("lIHLEFT")) {
      glyphs.push_back(r.font->glyphForChar(&r.status, uint32_t(ch)));
      arguments += " " + std::to_string(glyphs.back());
    }
    std::istringstream in(testing::runOracleScript("embolden_oracle.py", arguments));
    GlyphOutline outline;
    std::string line;
    size_t checked = 0;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      uint32_t glyph;
      size_t contourCount;
      fields >> glyph >> contourCount;
      std::vector<size_t> ends(contourCount);
      for (auto& e : ends) fields >> e;
      std::vector<std::vector<std::pair<double, double>>> want(contourCount);
      for (size_t c = 0, k = 0; c < contourCount; ++c) {
        for (; k <= ends[c]; ++k) {
          double x, y;
          int32_t on;
          fields >> x >> y >> on;
          want[c].emplace_back(x / 64 - xAmount / 2, y / 64);
        }
      }
      SCOPED_TRACE(glyph);
      int32_t status = 0;
      r.instance->renderGlyphOutline(&status, glyph, t, &outline);
      ASSERT_EQ(status, 0);
      bool straight = false;
      const auto got = polygonContours(outline, &straight);
      ASSERT_TRUE(straight);
      ASSERT_EQ(got.size(), want.size());
      for (size_t c = 0; c < got.size(); ++c) {
        ASSERT_EQ(got[c].size(), want[c].size());
        for (size_t k = 0; k < got[c].size(); ++k) {
          EXPECT_NEAR(got[c][k].first, want[c][k].first, 2.0 / 64) << "contour " << c << " point " << k;
          EXPECT_NEAR(got[c][k].second, want[c][k].second, 2.0 / 64) << "contour " << c << " point " << k;
        }
      }
      ++checked;
    }
    EXPECT_EQ(checked, glyphs.size());
    std::free(outline.buffer);
  }
}

// A bold stem in a bitmap: one pixel wider at small sizes, 3% of the em from
// the size where that is more; the darkening flag adds nothing to bold.
TEST(TrueTypeSyntheticBold, StemWidthsInBitmaps) {
  Renderer plain(kDejaVuSans, 0, FontInstance::kGray, 0);
  Renderer bold(kDejaVuSans, 0, FontInstance::kGray, 0, true);
  if (plain.bytes.empty()) GTEST_SKIP();
  ASSERT_NE(bold.instance, nullptr);
  const uint32_t glyph = plain.font->glyphForChar(&plain.status, 'l');
  for (int32_t ppem : {10, 16, 48, 90}) {
    for (int32_t flags : {0, int32_t(FontInstance::kStemDarkening)}) {
      SCOPED_TRACE(::testing::Message() << ppem << " ppem, flags " << flags);
      const DeviceTransform t{ppem * kOne, 0, 0, -ppem * kOne, 0x8000, 0};
      int32_t status = 0;
      Pair p;
      plain.instance->renderGlyphBitmap(&status, glyph, t, &p.plain);
      bold.instance->setFlags(&status, flags);
      bold.instance->renderGlyphBitmap(&status, glyph, t, &p.dark);
      ASSERT_EQ(status, 0);
      const double want = std::max(1.0, 2048 * 3 / 100 * ppem / 2048.0);
      EXPECT_NEAR(middleGrowth(p, false), want, 0.02);
      EXPECT_NEAR(stemLength(p.dark, true) - stemLength(p.plain, true), 2048 * 2 / 100 * ppem / 2048.0, 0.03);
      // The advance is the font's: bold glyphs keep their metrics.
      EXPECT_EQ(p.dark.penX, p.plain.penX);
    }
  }
}

}  // namespace
}  // namespace mtext::cts
