/*
 * Checks glyph outlines, bitmaps, advances and font instance settings against outside references
 * and hand-worked numbers. The outline and coverage checks pass a font path and a list of glyphs
 * to an oracle script, parse its text output and compare it with what the fixture's instance
 * draws. The other tests drive an instance through modes, curve forms or control words; these
 * settings stay on the instance, so the order of calls within a test matters. Tests on installed
 * fonts skip when the fixture has read no bytes. Result buffers are malloc memory that the test
 * frees, often after reusing one object for several glyphs.
 */
#include "fontscaler/font_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fontscaler/font.h"
#include "fontscaler/metric_reader.h"
#include "renderer_fixture.h"
#include "test_support.h"
#include "truetype_test_font.h"

namespace mtext::cts {
namespace {

ClientMemory* memory() { return mallocClientMemory(); }
using testing::Renderer;

// One glyph drawn in every pixel mode of a renderer (gray first, the renderer
// left in LCD mode), each row width checked against its mode.
struct ModeBitmaps {
  GlyphBitmap gray, mono, lcd;

  // The three requests share one status, and a failed EXPECT does not leave the constructor. Users
  // therefore have to check HasFailure() before they read the buffers.
  ModeBitmaps(Renderer& r, uint32_t glyph, const DeviceTransform& t) {
    int32_t status = 0;
    r.instance->setMode(&status, FontInstance::kGray);
    r.instance->renderGlyphBitmap(&status, glyph, t, &gray);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(gray.bytesPerRow, gray.width);
    r.instance->setMode(&status, FontInstance::kMonochrome);
    r.instance->renderGlyphBitmap(&status, glyph, t, &mono);
    EXPECT_EQ(status, 0);
    // One bit per pixel, rounded up to whole bytes: 10 pixels take (10 + 7) / 8 = 2.
    EXPECT_EQ(mono.bytesPerRow, (mono.width + 7) / 8);
    r.instance->setMode(&status, FontInstance::kLcd);
    r.instance->renderGlyphBitmap(&status, glyph, t, &lcd);
    EXPECT_EQ(status, 0);
    // width counts whole pixels in LCD mode too, with three samples for each in the row.
    EXPECT_EQ(lcd.bytesPerRow, 3 * lcd.width);
  }
  ~ModeBitmaps() {
    std::free(gray.buffer);
    std::free(mono.buffer);
    std::free(lcd.buffer);
  }
  // The destructor frees all three buffers, so a copy would free them a second time.
  ModeBitmaps(const ModeBitmaps&) = delete;
  ModeBitmaps& operator=(const ModeBitmaps&) = delete;
};

// kind is 'M', 'L', 'Q' or 'C'. points holds x, y pairs with the end point last, so a line has 2
// values, a quadratic 4 and a cubic 6.
struct Segment {
  char kind;
  std::vector<double> points;
};
using Contours = std::vector<std::vector<Segment>>;

// Drops lines to the current point and a last line back to the contour's
// start, which only one side may spell out.
void normalise(Contours* contours) {
  for (auto& contour : *contours) {
    if (contour.empty()) continue;
    // The first segment is kept untested, and its first two values become the contour's start, so
    // it has to be a move.
    std::vector<Segment> kept = {contour[0]};
    double cx = contour[0].points[0], cy = contour[0].points[1];
    for (size_t i = 1; i < contour.size(); ++i) {
      const Segment& s = contour[i];
      double ex = s.points[s.points.size() - 2], ey = s.points.back();
      // A dropped line does not advance the current point. A run of tiny lines is thus measured
      // from the last kept point and cannot add up to an unnoticed shift.
      if (s.kind == 'L' && std::fabs(ex - cx) < 1e-3 && std::fabs(ey - cy) < 1e-3) continue;
      kept.push_back(s);
      cx = ex;
      cy = ey;
    }
    const Segment& last = kept.back();
    // Only a line may be dropped here; a curve that ends at the start has a shape of its own and
    // stays.
    if (kept.size() > 1 && last.kind == 'L' && std::fabs(last.points[0] - kept[0].points[0]) < 1e-3 &&
        std::fabs(last.points[1] - kept[0].points[1]) < 1e-3) {
      kept.pop_back();
    }
    contour = kept;
  }
}

// Reads a stream of records, each a kind word (1 move, 2 line, 3 quadratic, 4 cubic) followed by
// x, y pairs in 16.16. With a factor of 0.5 the words 2, 65536, 131072 become a line to (2, 4).
Contours fromOutline(const GlyphOutline& outline, double factor) {
  Contours contours;
  for (int32_t i = 0; i < outline.wordCount;) {
    int32_t kind = outline.buffer[i++];
    int32_t points = kind == 4 ? 3 : kind == 3 ? 2 : 1;
    Segment s{kind == 1 ? 'M' : kind == 2 ? 'L' : kind == 3 ? 'Q' : 'C', {}};
    for (int32_t k = 0; k < 2 * points; ++k) s.points.push_back(outline.buffer[i++] / 65536.0 / factor);
    // A move opens a new contour; segments before the first move have none to go to and are
    // dropped.
    if (kind == 1) contours.emplace_back();
    if (!contours.empty()) contours.back().push_back(s);
  }
  normalise(&contours);
  return contours;
}

struct OracleGlyph {
  uint32_t glyph = 0;
  double advance = 0;
  Contours contours;
};

// Runs the script once for all glyphs. A 'G' line starts a glyph with its number and advance, 'Z'
// adds nothing, and any other letter is a segment kind followed by its coordinates. No output
// gives an empty result, which the caller notices by the count.
std::vector<OracleGlyph> oracleOutlines(const std::string& path, uint32_t face, const std::vector<uint32_t>& glyphs) {
  std::string arguments = "outlines '" + path + "' " + std::to_string(face);
  for (uint32_t g : glyphs) arguments += " " + std::to_string(g);
  std::istringstream in(testing::runOracleScript("cff_oracle.py", arguments));
  std::vector<OracleGlyph> result;
  std::string line;
  while (std::getline(in, line)) {
    // Each line has to hold at least its letter, as substr(1) throws on an empty string.
    std::istringstream fields(line.substr(1));
    if (line[0] == 'G') {
      result.emplace_back();
      fields >> result.back().glyph >> result.back().advance;
      continue;
    }
    if (line[0] == 'Z' || result.empty()) continue;
    Segment s{line[0], {}};
    double v;
    while (fields >> v) s.points.push_back(v);
    if (s.kind == 'M') result.back().contours.emplace_back();
    // back() needs an open contour, so the first segment of a glyph has to be an 'M'.
    result.back().contours.back().push_back(s);
  }
  for (auto& g : result) normalise(&g.contours);
  return result;
}

void checkOutlines(const std::string& path, uint32_t face, uint32_t step) {
  SCOPED_TRACE(path);
  Renderer r(path, face, FontInstance::kGray, 0);
  // The skip returns from this function only, so a caller that loops over several fonts goes on
  // with the next one.
  if (r.bytes.empty()) GTEST_SKIP() << path << " is not installed";
  ASSERT_NE(r.instance, nullptr) << std::hex << r.status;
  ASSERT_EQ(r.instance->kind(), 0);
  std::vector<uint32_t> glyphs;
  for (uint32_t g = 0; g < r.instance->glyphCount(); g += step) glyphs.push_back(g);
  std::vector<OracleGlyph> want = oracleOutlines(path, face, glyphs);
  ASSERT_EQ(want.size(), glyphs.size()) << "fonttools failed";
  // One em maps to units-per-em device units: device coordinates are font units.
  // (Halved for fonts above the 2000-pixel transform limit.)
  const double factor = Font::unitsPerEm(r.font) > 2000 ? 0.5 : 1.0;
  // The em in 16.16: 1000 units give 1000 << 16, while 2048 units with a factor of 0.5 give 1024
  // << 16. fromOutline() divides by the same factor to get back to font units.
  const int32_t upem = int32_t(Font::unitsPerEm(r.font) * factor * 65536);
  const DeviceTransform unit{upem, 0, 0, upem, 0, 0};
  // One outline serves all glyphs; later requests reuse its buffer, which is freed once after the
  // loop.
  GlyphOutline outline;
  for (const OracleGlyph& w : want) {
    SCOPED_TRACE("glyph " + std::to_string(w.glyph));
    int32_t status = 0;
    r.instance->renderGlyphOutline(&status, w.glyph, unit, &outline);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(outline.penX / 65536.0 / factor, w.advance, 1.0 / 64);
    Contours got = fromOutline(outline, factor);
    // The counts are asserted before any coordinate is read, because the loops index both sides
    // with the same numbers.
    ASSERT_EQ(got.size(), w.contours.size());
    for (size_t c = 0; c < got.size(); ++c) {
      ASSERT_EQ(got[c].size(), w.contours[c].size()) << "contour " << c;
      for (size_t s = 0; s < got[c].size(); ++s) {
        // Equal kinds also mean equal numbers of points, which the loop below relies on.
        ASSERT_EQ(got[c][s].kind, w.contours[c][s].kind) << "contour " << c << " segment " << s;
        for (size_t k = 0; k < got[c][s].points.size(); ++k) {
          ASSERT_NEAR(got[c][s].points[k], w.contours[c][s].points[k], 1.0 / 64) << "contour " << c << " segment " << s;
        }
      }
    }
  }
  std::free(outline.buffer);
}

TEST(CffOutlines, NimbusSansEqualsFonttools) {
  checkOutlines("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 0, 1);
}
TEST(CffOutlines, TexGyrePagellaEqualsFonttools) {
  checkOutlines("/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrepagella-regular.otf", 0, 3);
}
// The last argument thins the list: with 97, glyphs 0, 97, 194 and so on are compared.
TEST(CffOutlines, NotoSansCjkCidEqualsFonttools) {
  checkOutlines("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0, 97);
}
TEST(CffOutlines, NotoSerifCjkBoldFaceThreeEqualsFonttools) {
  checkOutlines("/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc", 3, 211);
}
#ifdef BOOKENGINE_CORPUS_DIR
TEST(CffOutlines, CorpusFontsEqualFonttools) {
  for (const char* name : {"OldStandard-Regular.otf", "NotoSansSC-Regular.subset.otf"}) {
    checkOutlines(std::string(BOOKENGINE_CORPUS_DIR) + "/fonts/" + name, 0, 1);
  }
}
#endif

// Coverage against FreeType's smooth rasteriser, both unhinted. The two
// flatten curves differently, so single pixels may differ a little; the
// mean difference over a glyph's box must stay small.
void checkCoverage(const std::string& path, uint32_t face, int32_t ppem, uint32_t step, bool glyphBound = true) {
  SCOPED_TRACE(path + " at " + std::to_string(ppem));
  Renderer r(path, face, FontInstance::kGray, 0);
  if (r.bytes.empty()) GTEST_SKIP() << path << " is not installed";
  ASSERT_NE(r.instance, nullptr);
  std::string arguments = "coverage '" + path + "' " + std::to_string(face) + " " + std::to_string(ppem);
  std::vector<uint32_t> glyphs;
  for (uint32_t g = 1; g < r.instance->glyphCount(); g += step) arguments += " " + std::to_string(g);
  std::istringstream in(testing::runOracleScript("cff_oracle.py", arguments));
  // y down: the em maps to (ppem, -ppem).
  const DeviceTransform transform{ppem << 16, 0, 0, -(ppem << 16), 0, 0};
  GlyphBitmap bitmap;
  std::string line;
  uint32_t checked = 0;
  int64_t totalDifference = 0, totalPixels = 0;
  int32_t worst = 0;
  while (std::getline(in, line)) {
    if (line[0] != 'B') continue;
    std::istringstream fields(line.substr(1));
    uint32_t glyph;
    int32_t left, top, width, rows;
    fields >> glyph >> left >> top >> width >> rows;
    std::vector<std::string> want(static_cast<size_t>(rows));
    // Takes exactly the rows that belong to this header, so the outer loop goes on at the next
    // one.
    for (auto& row : want) std::getline(in, row);
    int32_t status = 0;
    r.instance->renderGlyphBitmap(&status, glyph, transform, &bitmap);
    ASSERT_EQ(status, 0) << "glyph " << glyph;
    // Compare over the union of both boxes (FreeType's top is y up).
    int32_t x0 = std::min(left, bitmap.left), x1 = std::max(left + width, bitmap.left + bitmap.width);
    // Negating top turns a height above the baseline into a y-down row: a top of 9 with 9 rows
    // covers -9 up to, but not including, 0.
    int32_t y0 = std::min(-top, bitmap.top), y1 = std::max(-top + rows, bitmap.top + bitmap.height);
    int64_t difference = 0;
    for (int32_t y = y0; y < y1; ++y) {
      for (int32_t x = x0; x < x1; ++x) {
        // A pixel outside one of the boxes counts as 0 on that side, so a box cropped too tightly
        // shows up as a difference.
        int32_t theirs = 0, ours = 0;
        if (x >= left && x < left + width && y >= -top && y < -top + rows) {
          // Each pixel is two hex digits, so x - left = 3 starts at character 6. The first row
          // lies at y = -top, hence the index y + top.
          theirs = std::stoi(want[size_t(y + top)].substr(size_t(2 * (x - left)), 2), nullptr, 16);
        }
        if (x >= bitmap.left && x < bitmap.left + bitmap.width && y >= bitmap.top && y < bitmap.top + bitmap.height) {
          ours = bitmap.buffer[size_t(y - bitmap.top) * size_t(bitmap.bytesPerRow) + size_t(x - bitmap.left)];
        }
        difference += std::abs(ours - theirs);
        worst = std::max(worst, std::abs(ours - theirs));
      }
    }
    totalDifference += difference;
    totalPixels += int64_t(x1 - x0) * (y1 - y0);
    if (glyphBound) {
      // This allows 4 levels per pixel, plus 255 so that a tiny glyph may be off by one whole
      // pixel: a 10 by 10 box may reach 400 + 255 = 655.
      EXPECT_LE(difference, 8 * int64_t(x1 - x0) * (y1 - y0) / 2 + 255) << "glyph " << glyph;
    }
    ++checked;
  }
  // With no glyph parsed the mean below would be 0 and pass, so at least one has to have been
  // compared.
  EXPECT_GT(checked, 0u);
  // Stated tolerance: a mean absolute difference below 2 levels per pixel.
  EXPECT_LT(double(totalDifference) / double(std::max<int64_t>(totalPixels, 1)), 2.0) << "worst pixel " << worst;
  std::free(bitmap.buffer);
}

TEST(CffCoverage, NimbusSansNearFreeType) {
  for (int32_t ppem : {12, 24, 48}) checkCoverage("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 0, ppem, 7);
}
TEST(CffCoverage, NotoSansCjkNearFreeType) {
  checkCoverage("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0, 24, 1999);
}
// Unhinted TrueType glyphs. At 24 pixels and below a few glyphs with large
// round contours (circled signs, barred O) pass only the mean bound.
TEST(TrueTypeCoverage, DejaVuSansAndLiberationSerifNearFreeType) {
  checkCoverage("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 96, 13);
  checkCoverage("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 16, 13, false);
  for (int32_t ppem : {17, 24}) {
    checkCoverage("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 0, ppem, 11, false);
  }
}

TEST(FontInstance, SettingsAndTransformChecks) {
  Renderer r("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 0, FontInstance::kGray, 1);
  if (r.bytes.empty()) GTEST_SKIP();
  ASSERT_NE(r.instance, nullptr);
  int32_t status = 0;
  // Each refused value has a status of its own. status is cleared between the calls so that a
  // check sees only the call just before it.
  r.instance->setMode(&status, 3);
  EXPECT_EQ(status, 0x03463103);
  status = 0;
  r.instance->setFlags(&status, 16);
  EXPECT_EQ(status, 0x03683103);
  status = 0;
  r.instance->setCurveForm(&status, 4);
  EXPECT_EQ(status, 0x03593103);
  status = 0;
  r.instance->setTrueTypeControl(&status, 512, 2);
  EXPECT_EQ(status, 0x00F73103);
  status = 0;
  r.instance->setTrueTypeControl(&status, 0, 17);
  EXPECT_EQ(status, 0x00FB3103);
  // 0x07D00000 is 2000 in 16.16 and still accepted; one step more, 2000 + 1/65536, is refused.
  EXPECT_EQ(checkGlyphTransform({0x07D00000, 0, 0, 0, 0, 0}), 0);
  EXPECT_EQ(checkGlyphTransform({0x07D00001, 0, 0, 0, 0, 0}), 0x01153111);
  GlyphBitmap bitmap;
  status = 0x11;  // an earlier error stays
  // The transform is over the limit as well, yet the first error is the one kept. The refused
  // request still puts the pen at the translation, (5, 7), and the width at 0.
  r.instance->renderGlyphBitmap(&status, 36, {0x07D00001, 0, 0, 0, 5 << 16, 7 << 16}, &bitmap);
  EXPECT_EQ(status, 0x11);
  EXPECT_EQ(bitmap.width, 0);
  EXPECT_EQ(bitmap.penX, 5 << 16);
  EXPECT_EQ(bitmap.penY, 7 << 16);
  status = 0;
  // 100000 is beyond any index a font can have, since the 'maxp' table stores the glyph count in
  // 16 bits.
  r.instance->renderGlyphBitmap(&status, 100000, {12 << 16, 0, 0, -(12 << 16), 0, 0}, &bitmap);
  EXPECT_EQ(status, 0x012F2E03);
  int32_t openStatus = 0;
  // create() applies the same check as setMode(): mode 3 gives the same status, and no instance is
  // returned.
  EXPECT_EQ(FontInstance::create(memory(), &openStatus, r.font, memory(), 3, 1), nullptr);
  EXPECT_EQ(openStatus, 0x03463103);
  std::free(bitmap.buffer);
}

TEST(FontInstance, ModesHintingAndOutlineForms) {
  Renderer r("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 0, FontInstance::kGray, 1);
  if (r.bytes.empty()) GTEST_SKIP();
  ASSERT_NE(r.instance, nullptr);
  const uint32_t glyph = r.font->glyphForChar(&r.status, 'H');
  // 12 pixels per em with y down and the pen at (10.25, 20.25), 0x4000 being a quarter pixel.
  const DeviceTransform t{12 << 16, 0, 0, -(12 << 16), (10 << 16) + 0x4000, (20 << 16) + 0x4000};
  const ModeBitmaps bitmaps(r, glyph, t);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const GlyphBitmap &gray = bitmaps.gray, &lcd = bitmaps.lcd;
  EXPECT_GE(gray.left, 10);
  // Hinting snaps y to whole pixels: the H's bars are fully covered rows.
  int32_t fullRows = 0;
  for (int32_t y = 0; y < gray.height; ++y) {
    bool full = true;
    // Leaves out the first and last columns, which the outer edges of the stems may cover only in
    // part, and takes 250 and above as full.
    for (int32_t x = 1; x < gray.width - 1; ++x) full = full && gray.buffer[size_t(y) * size_t(gray.width) + size_t(x)] >= 250;
    fullRows += full;
  }
  EXPECT_GE(fullRows, 1);
  // The pens of the two modes may end up to half a pixel apart, 0x8000 in 16.16.
  EXPECT_NEAR(lcd.penX, gray.penX, 0x10000 / 2);
  int32_t status = 0;
  // Form 1 yields quadratics, 2 cubics and 3 lines only. The form stays set on the instance until
  // the next setCurveForm().
  for (int32_t form : {1, 2, 3}) {
    GlyphOutline outline;
    r.instance->setCurveForm(&status, form);
    r.instance->renderGlyphOutline(&status, r.font->glyphForChar(&r.status, 'O'), t, &outline);
    ASSERT_EQ(status, 0);
    // An 'O' has an outer and an inner contour, so two moves are due in every form.
    EXPECT_EQ(outline.moves, 2);
    if (form == 1) {
      EXPECT_GT(outline.quadratics, 0);
    } else if (form == 2) {
      EXPECT_GT(outline.cubics, 0);
    } else {
      EXPECT_EQ(outline.cubics + outline.quadratics, 0);
    }
    EXPECT_GT(outline.x1, outline.x0);
    std::free(outline.buffer);
  }
}

TEST(TrueTypeRenderer, TableFragmentsForTheLoader) {
  Renderer r("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, FontInstance::kGray, 1);
  if (r.bytes.empty()) GTEST_SKIP();
  ASSERT_NE(r.instance, nullptr);
  // kind() is 1 for a TrueType font, against the 0 that checkOutlines() asks of its fonts.
  EXPECT_EQ(r.instance->kind(), 1);
  EXPECT_GT(r.instance->glyphCount(), 5000u);
  // The fragment functions are static and find their renderer through this untyped pointer, so it
  // has to be the instance itself.
  void* client = r.instance;
  const uint32_t glyf = makeTag('g', 'l', 'y', 'f'), loca = makeTag('l', 'o', 'c', 'a');
  const uint8_t* first = FontInstance::getTableFragment(glyf, 0, 10, client);
  ASSERT_NE(first, nullptr);
  uint32_t length = 0;
  int32_t status = 0;
  // A fragment at offset 0 is the stream's own table address: fragments point into the table and
  // are not copies.
  EXPECT_EQ(first, r.stream->tableData(&status, 0, glyf, &length));
  const uint8_t* second = FontInstance::getTableFragment(loca, 4, 8, client);
  ASSERT_NE(second, nullptr);
  // length - 4 + 8 ends 4 bytes past the table. The result is null but the instance status stays
  // 0, unlike after the release of an unknown pointer below.
  EXPECT_EQ(FontInstance::getTableFragment(glyf, length - 4, 8, client), nullptr);  // past the table
  EXPECT_EQ(r.instance->status(), 0);
  FontInstance::releaseTableFragment(first, client);
  EXPECT_EQ(FontInstance::getTableFragment(glyf, 2, 2, client), first + 2);  // a freed node is reused
  // The address of a local variable was never handed out as a fragment, so releasing it has to set
  // the instance status.
  int32_t unknown = 0;
  FontInstance::releaseTableFragment(&unknown, client);
  EXPECT_EQ(r.instance->status(), 0x01B03401);
  EXPECT_EQ(FontInstance::getTableFragment(makeTag('n', 'a', 'm', 'e'), 0, 4, client), nullptr);
  EXPECT_EQ(r.instance->status(), 0x01B03401);  // first error wins
  // The renderer releases fragments still held when it is destroyed.
  GlyphBitmap bitmap;
  status = 0;
  // The request reports through its own status argument and succeeds, although the instance status
  // was set above and two fragments are still held.
  r.instance->renderGlyphBitmap(&status, 36, {12 << 16, 0, 0, -(12 << 16), 0, 0}, &bitmap);
  EXPECT_EQ(status, 0);
  std::free(bitmap.buffer);
}

TEST(OutlineRecorder, OverflowEndsInOneBufferOfTheFullSize) {
  Renderer r("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 0, FontInstance::kGray, 0);
  if (r.bytes.empty()) GTEST_SKIP();
  ASSERT_NE(r.instance, nullptr);
  const DeviceTransform t{40 << 16, 0, 0, -(40 << 16), 3 << 16, 50 << 16};
  const uint32_t glyph = r.font->glyphForChar(&r.status, '@');
  GlyphOutline whole, small;
  int32_t status = 0;
  r.instance->renderGlyphOutline(&status, glyph, t, &whole);
  // capacity counts bytes while wordCount counts 32-bit words, so this is room for ten words.
  small.capacity = 40;  // room for one record only
  // The buffer has to come from malloc, because the request replaces it when it is too small and
  // the test frees whatever it finds there.
  small.buffer = static_cast<int32_t*>(std::malloc(40));
  r.instance->renderGlyphOutline(&status, glyph, t, &small);
  ASSERT_EQ(status, 0);
  // Has to hold before std::equal below, which reads wordCount words from both buffers.
  ASSERT_EQ(small.wordCount, whole.wordCount);
  // The final buffer has exactly the size needed, 4 bytes a word, with nothing left over from
  // growing.
  EXPECT_EQ(small.capacity, small.wordCount * 4);
  EXPECT_TRUE(std::equal(small.buffer, small.buffer + small.wordCount, whole.buffer));
  EXPECT_EQ(small.cubics, whole.cubics);
  std::free(whole.buffer);
  std::free(small.buffer);
}

TEST(FontInstance, SnapPositionAtSmallSizes) {
  Renderer r("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 0, FontInstance::kGray, 1);
  if (r.bytes.empty()) GTEST_SKIP();
  ASSERT_NE(r.instance, nullptr);
  // Ties go up: 0x1A000 is 1.625, midway between 1.5 and 1.75, and becomes 0x1C000; at 30 pixels
  // 1.75 becomes 2. Oversampling multiplies x only: 1.625 * 2 = 3.25 is 0x34000, while y keeps its
  // value.
  struct Case {
    int32_t ppem, tx, ty, oversampling, wantX, wantY;
  } const cases[] = {
      // Below 24 pixels: quarter pixels in x (b = 0), y kept (a != 0).
      {12, 0x1A000, 0x1A000, 1, 0x1C000, 0x1A000},
      {12, 0x12000, 0, 3, 3 * 0x14000, 0},  // 1.125 -> 1.25, then oversampled
      // Below 32 pixels: half pixels.
      {30, 0x1A000, 0, 1, 0x18000, 0},
      {30, 0x1C000, 0, 1, 0x20000, 0},
      // From 32 pixels: no step, only the oversampling.
      {40, 0x1A000, 0x1A000, 2, 0x34000, 0x1A000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ppem << " ppem, tx " << std::hex << c.tx);
    // snapPosition() is not told the size. It depends on the glyph prepared last, so this call has
    // to come first in each case.
    r.instance->prepareCffGlyph(36, {c.ppem << 16, 0, 0, -(c.ppem << 16), 0, 0}, c.oversampling);
    int32_t x = 0, y = 0;
    r.instance->snapPosition(c.tx, c.ty, c.oversampling, &x, &y);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
  }
}

TEST(FontInstance, DecomposeGlyphMatrix) {
  struct Case {
    int32_t m[4];
    // The first row of m is sx * (r[0], r[1]), the second k * (r[0], r[1]) + sy * (r[2], r[3]). In
    // the second case 2 * (-1, 0) = (-2, 0) and -0.5 * (-1, 0) + 3 * (0, 1) = (0.5, 3). In the
    // last case the rows of r are (1, 1) and (-1, 1), so r need not have rows of unit length.
    int32_t sx, k, sy, r[4];
  } const cases[] = {
      {{0x20000, 0, 0x8000, -0x30000}, 0x20000, 0x8000, 0x30000, {0x10000, 0, 0, -0x10000}},
      {{-0x20000, 0, 0x8000, 0x30000}, 0x20000, -0x8000, 0x30000, {-0x10000, 0, 0, 0x10000}},
      {{0, 0x20000, -0x30000, 0x4000}, 0x20000, 0x4000, 0x30000, {0, 0x10000, -0x10000, 0}},
      {{0x10000, 0x10000, -0x10000, 0x10000}, 0x10000, 0, 0x10000, {0x10000, 0x10000, -0x10000, 0x10000}},
  };
  for (const Case& c : cases) {
    GlyphGeometry g{};
    decomposeGlyphMatrix(c.m, &g);
    EXPECT_EQ(g.sx, c.sx);
    EXPECT_EQ(g.k, c.k);
    EXPECT_EQ(g.sy, c.sy);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(g.r[i], c.r[i]) << i;
  }
}

// A TrueType outline through the renderer: quadratic segments by default,
// placed at the pen, the bounds of the unhinted glyph box and the advance.
TEST(TrueTypeRenderer, OutlineAtThePen) {
  Renderer r("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, FontInstance::kGray, 0);
  if (r.bytes.empty()) GTEST_SKIP();
  ASSERT_NE(r.instance, nullptr);
  const uint32_t glyph = r.font->glyphForChar(&r.status, 'O');
  // 2048 units per em at 32 pixels: one unit is 1/64 pixel.
  const DeviceTransform t{32 << 16, 0, 0, 32 << 16, 5 << 16, 7 << 16};
  GlyphOutline outline;
  int32_t status = 0;
  r.instance->renderGlyphOutline(&status, glyph, t, &outline);
  ASSERT_EQ(status, 0);
  EXPECT_GT(outline.quadratics, 0);
  EXPECT_EQ(outline.cubics, 0);
  status = 0;
  // A nonzero indexToLocFormat means 32-bit offsets in 'loca', which the reader has to know to
  // find the glyph.
  GlyphBox box = GlyphBoxReader::glyphBox(&status, r.font->glyphBoxReader(), r.font->indexToLocFormat() != 0, glyph);
  // 1/64 pixel is 65536 / 64 = 1024 in 16.16, a whole number, so the bounds below can be compared
  // exactly. The transform does not flip y, so yMin gives y0.
  const int32_t xMin = box.xMin, yMin = box.yMin, xMax = box.xMax, yMax = box.yMax;
  // On-curve extremes of an 'O' lie on its box.
  EXPECT_EQ(outline.x0, (5 << 16) + xMin * 1024);
  EXPECT_EQ(outline.x1, (5 << 16) + xMax * 1024);
  EXPECT_EQ(outline.y0, (7 << 16) + yMin * 1024);
  EXPECT_EQ(outline.y1, (7 << 16) + yMax * 1024);
  EXPECT_EQ(outline.penX, (5 << 16) + int32_t(r.font->horizontalAdvance(&status, glyph)) * 1024);
  EXPECT_EQ(outline.penY, 7 << 16);
  std::free(outline.buffer);
}

// Every pixel mode through the TrueType kind, hinted: the bars of an 'H' at
// 12 pixels are rows of full coverage.
TEST(TrueTypeRenderer, ModesWithHinting) {
  Renderer r("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 0, FontInstance::kGray, 1);
  if (r.bytes.empty()) GTEST_SKIP();
  ASSERT_NE(r.instance, nullptr);
  const uint32_t glyph = r.font->glyphForChar(&r.status, 'H');
  const DeviceTransform t{12 << 16, 0, 0, -(12 << 16), (10 << 16) + 0x4000, (20 << 16) + 0x4000};
  const ModeBitmaps bitmaps(r, glyph, t);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const GlyphBitmap &gray = bitmaps.gray, &lcd = bitmaps.lcd;
  int32_t fullRows = 0;
  for (int32_t y = 0; y < gray.height; ++y) {
    int32_t full = 0;
    for (int32_t x = 0; x < gray.width; ++x) full += gray.buffer[size_t(y) * size_t(gray.width) + size_t(x)] == 255;
    // Half the width is enough, as the ends of the row may be covered only in part.
    fullRows += full >= gray.width / 2;
  }
  EXPECT_GE(fullRows, 1);
  // Hinted advances: eighths of a pixel in gray (the sub-pixel rules with a
  // horizontal factor of 8), whole pixels in monochrome.
  EXPECT_EQ((gray.penX - t.tx) & 0x1FFF, 0);
  // The pen starts at a quarter pixel, so that offset is taken off before the mask tests for whole
  // pixels. The mask 0x1FFF above does the same for steps of 0x2000, an eighth.
  EXPECT_EQ((bitmaps.mono.penX - t.tx) & 0xFFFF, 0);
  EXPECT_NEAR(lcd.width, gray.width, 2);
}

// The metrics request gives the advance a bitmap request ends with, in
// every pixel mode, without drawing.
TEST(TrueTypeRenderer, MetricsWithoutRendering) {
  Renderer r("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, FontInstance::kGray, 1);
  if (r.bytes.empty()) GTEST_SKIP();
  ASSERT_NE(r.instance, nullptr);
  // 0x2800 is 0.15625 of a pixel, so the pen starts off the pixel grid and a translation left in
  // the advance would show.
  const DeviceTransform t{13 << 16, 0, 0, -(13 << 16), (4 << 16) + 0x2800, 9 << 16};
  GlyphBitmap bitmap;
  for (int32_t mode : {FontInstance::kGray, FontInstance::kMonochrome}) {
    int32_t status = 0;
    r.instance->setMode(&status, mode);
    for (char c : std::string("AmW.")) {
      const uint32_t glyph = r.font->glyphForChar(&r.status, uint32_t(c));
      // -1 marks entries that the call has not written.
      int32_t advance[2] = {-1, -1};
      ASSERT_EQ(r.instance->trueTypeGlyphMetrics(glyph, t, advance), 0);
      r.instance->renderGlyphBitmap(&status, glyph, t, &bitmap);
      ASSERT_EQ(status, 0);
      // penX includes the translation, while the metrics give the bare advance.
      EXPECT_EQ(advance[0], bitmap.penX - t.tx) << c << " mode " << mode;
      EXPECT_EQ(advance[1], 0);
    }
  }
  int32_t advance[2] = {-1, -1};
  // glyphCount() is the first index past the last glyph. The refused call leaves the advance
  // unwritten, so the -1 remains.
  EXPECT_EQ(r.instance->trueTypeGlyphMetrics(r.instance->glyphCount(), t, advance), 0x008A3403);
  EXPECT_EQ(advance[0], -1);
  std::free(bitmap.buffer);
}

// The complexity test of the sub-pixel rules (control word bit 8, threshold
// 0 in the low byte) refuses the glyph at 12 pixels; the renderer draws it
// again at twice the linear size without the test and counts the retry.
TEST(TrueTypeRenderer, TooComplexGlyphRetriesAtTwiceTheSize) {
  Renderer r("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, FontInstance::kGray, 1);
  if (r.bytes.empty()) GTEST_SKIP();
  ASSERT_NE(r.instance, nullptr);
  const uint32_t glyph = r.font->glyphForChar(&r.status, 'O');
  const DeviceTransform t{12 << 16, 0, 0, -(12 << 16), 0, 0};
  GlyphBitmap plain, retried, after;
  int32_t status = 0;
  r.instance->renderGlyphBitmap(&status, glyph, t, &plain);
  r.instance->setTrueTypeControl(&status, 0x100, 2);
  r.instance->renderGlyphBitmap(&status, glyph, t, &retried);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(r.instance->trueTypeRetryCount(), 1);
  // The caller gets the larger bitmap as it is, not scaled back down; 2 pixels are allowed for
  // rounding at the edges.
  EXPECT_NEAR(retried.height, 2 * plain.height, 2);
  EXPECT_NEAR(retried.width, 2 * plain.width, 2);
  // Clears the bit on the same instance. The last bitmap having the size of the first shows that
  // the retry leaves no doubled scale behind.
  r.instance->setTrueTypeControl(&status, 0, 2);
  r.instance->renderGlyphBitmap(&status, glyph, t, &after);
  // The count is back at 0 after a request without a retry, so it is not a running total.
  EXPECT_EQ(r.instance->trueTypeRetryCount(), 0);
  EXPECT_EQ(after.height, plain.height);
  EXPECT_EQ(after.width, plain.width);
  for (GlyphBitmap* b : {&plain, &retried, &after}) std::free(b->buffer);
}

// A few hundred bytes of font claim a bitmap of hundreds of megabytes: 16
// units per em and a square 3000 units wide give 22500 pixels each way at 120
// pixels per em. The glyph is refused with a status before any pixel is
// drawn; the same square at 1 pixel per em renders.
TEST(TrueTypeRenderer, OversizedGlyphBitmapIsRefused) {
  using testing::Point;
  const std::vector<Point> square = {{0, 0}, {0, 3000}, {3000, 3000}, {3000, 0}};
  // At 16 units per em a side of 3000 units is 187.5 em, which rounds up to 188 pixels at 1 pixel
  // per em.
  const auto bytes = testing::trueTypeFont({{testing::simpleGlyph({square}), 16, 0}}, testing::Profile(), 16);
  struct Case {
    int32_t ppem, status, width;
  };
  for (const Case c : {Case{120, 0x03012F0F, 0}, Case{1, 0, 188}}) {
    for (int32_t mode : {FontInstance::kGray, FontInstance::kLcd, FontInstance::kMonochrome}) {
      SCOPED_TRACE(::testing::Message() << c.ppem << " ppem, mode " << mode);
      Renderer r(bytes, 0, mode, 0);
      ASSERT_NE(r.instance, nullptr) << std::hex << r.status;
      GlyphBitmap bitmap;
      int32_t status = 0;
      r.instance->renderGlyphBitmap(&status, 0, {c.ppem << 16, 0, 0, -(c.ppem << 16), 0, 0}, &bitmap);
      EXPECT_EQ(status, c.status);
      EXPECT_NEAR(bitmap.width, c.width, 2);
      // Four bytes for each of 188 * 188 pixels leave room for three LCD samples. The bound holds
      // for the refused size as well, so no buffer of 22500 * 22500 bytes may have been allocated
      // on the way.
      EXPECT_LE(bitmap.capacity, 4 * 188 * 188);
      std::free(bitmap.buffer);
    }
  }
}

}  // namespace
}  // namespace mtext::cts
