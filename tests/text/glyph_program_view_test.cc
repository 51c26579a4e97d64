// A line of each script through the whole pipeline (properties, levels,
// clusters, break classes, shaping, composition, the glyph program), the
// program played into a grey bitmap, against hb-view's rendering of the
// same text, font and size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <string>
#include <vector>

#include "../test_io.h"
#include "fontscaler/font_instance.h"
#include "opentype_test_support.h"
#include "text/bidi_levels.h"
#include "text/break_classification.h"
#include "text/glyph_program_builder.h"
#include "text/line_breaker.h"
#include "text/line_composition.h"
#include "text/locale_record.h"
#include "text/orientation.h"
#include "text/property_resolution.h"
#include "text/shaping_pass.h"
#include "text/text_run.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

// Pixels per em, the margin around the line and the line's ascent and
// descent below the top margin (hb-view's --font-extents), in pixels.
constexpr int32_t kSize = 32;
constexpr int32_t kMargin = 8;
constexpr int32_t kAscent = 40;
constexpr int32_t kDescent = 16;
// Coverage levels within this of the other rendering's count as agreeing:
// both draw unhinted outlines with exact-area anti-aliasing but flatten
// curves their own way.
constexpr int32_t kTolerance = 32;

// Ink coverage, 255 where a pixel is fully covered.
struct Coverage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> ink;
  [[nodiscard]] uint8_t at(int32_t x, int32_t y) const { return ink[size_t(y) * size_t(width) + size_t(x)]; }
};

// hb-view's rendering of `text` (its default features changed by
// `features`, black on white), turned into coverage; empty when hb-view
// (libharfbuzz-bin) or PIL (python3-pil) is missing.
Coverage hbView(const std::string& font, const std::string& text, const std::string& features) {
  const std::string stem = testio::scratchPath("hb_view");
  std::ofstream(stem + ".txt", std::ios::binary) << text;
  const std::string command = "hb-view --font-size=" + std::to_string(kSize) + " --margin=" + std::to_string(kMargin) +
                              " --font-extents=" + std::to_string(kAscent) + "," + std::to_string(kDescent) +
                              ",0 --features='" + features + "' --text-file=" + stem + ".txt -O png -o " + stem +
                              ".png '" + font + "' && /usr/bin/python3 -c \"import sys; from PIL import Image; "
                              "Image.open(sys.argv[1]).convert('L').save(sys.argv[2])\" " +
                              stem + ".png " + stem + ".pgm";
  Coverage out;
  if (testio::runCommand(command + " 2>/dev/null").status == 0) {
    std::ifstream in(stem + ".pgm", std::ios::binary);
    std::string magic;
    int32_t maximum = 0;
    in >> magic >> out.width >> out.height >> maximum;
    in.get();
    out.ink.resize(size_t(std::max(out.width, 0)) * size_t(std::max(out.height, 0)));
    in.read(reinterpret_cast<char*>(out.ink.data()), std::streamsize(out.ink.size()));
    if (magic != "P5" || maximum != 255 || !in) out = Coverage{};
    for (uint8_t& v : out.ink) v = uint8_t(255 - v);
  }
  std::system(("rm -f " + stem + ".txt " + stem + ".png " + stem + ".pgm").c_str());
  return out;
}

// A player's sink drawing each glyph's unhinted coverage over the canvas
// with the line's origin at (originX, the baseline); a program's y runs
// up, the canvas's down. hb-view's renderer puts every glyph origin on a
// whole pixel, and so does this sink: the comparison then sees each
// position of the program to half a pixel.
struct Canvas {
  GlyphProgramSink base{drawGlyph, nullptr, nullptr, nullptr};
  FontInstance* renderer = nullptr;
  Coverage* image = nullptr;
  float originX = 0;
  GlyphBitmap bitmap;
  int32_t status = 0;
  int32_t glyphs = 0;

  static int32_t fixed(float v) { return int32_t(std::lround(double(v) * 65536.0)); }
  static int32_t wholePixel(float v) { return int32_t(std::lround(double(v))) * 65536; }

  static int32_t drawGlyph(GlyphProgramSink* sink, const Font*, uint32_t glyph, float size, int32_t, void*, float x,
                           float y, int32_t) {
    auto* canvas = reinterpret_cast<Canvas*>(sink);
    const DeviceTransform transform{fixed(size), 0, 0, -fixed(size), wholePixel(canvas->originX + x),
                                    wholePixel(float(kMargin + kAscent) - y)};
    canvas->renderer->renderGlyphBitmap(&canvas->status, glyph, transform, &canvas->bitmap);
    if (canvas->status != 0) return 1;
    ++canvas->glyphs;
    const GlyphBitmap& b = canvas->bitmap;
    Coverage& image = *canvas->image;
    for (int32_t row = 0; row < b.height; ++row) {
      for (int32_t column = 0; column < b.width; ++column) {
        const int32_t px = b.left + column;
        const int32_t py = b.top + row;
        if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
        // Painted over what is there, as one glyph over another on a page.
        uint8_t& v = image.ink[size_t(py) * size_t(image.width) + size_t(px)];
        const int32_t a = b.buffer[size_t(row) * size_t(b.bytesPerRow) + size_t(column)];
        v = uint8_t(a + v - (a * v + 127) / 255);
      }
    }
    return 0;
  }
};

// The share of the pixels inked in either rendering (coverage above the
// tolerance) whose coverages lie within the tolerance of each other.
double inkShare(const Coverage& ours, const Coverage& theirs) {
  int64_t inked = 0;
  int64_t agreeing = 0;
  for (int32_t y = 0; y < ours.height; ++y) {
    for (int32_t x = 0; x < ours.width; ++x) {
      if (ours.at(x, y) <= kTolerance && theirs.at(x, y) <= kTolerance) continue;
      ++inked;
      agreeing += std::abs(int32_t(ours.at(x, y)) - int32_t(theirs.at(x, y))) <= kTolerance ? 1 : 0;
    }
  }
  return inked == 0 ? 0 : double(agreeing) / double(inked);
}

struct ViewCase {
  const char* font;
  const char* text;
  int32_t paragraphLevel;
  const char* hbFeatures = "";
};

// The line of `c` composed at an unbounded width, its program played onto a
// canvas of `size`'s dimensions.
Coverage playedLine(const ViewCase& c, Font* font, const Coverage& size) {
  int32_t status = 0;
  LineBreaker* breaker = LineBreaker::createForLanguage(heapClient(), &status, parseLocaleTag("en"));
  TextRun* run = TextRun::create(heapClient(), &status, c.paragraphLevel);
  const std::string text = c.text;
  TextRun::appendText(run, text.data(), 0, int32_t(text.size()), nextUtf8, 0);
  int32_t n = TextRun::itemCount(run);
  resolveBidiLevels(run, n);
  resolveCharacterProperties(run, 0, n);
  for (int32_t k = 0; k < n; ++k) {
    TextRun::setItemFont(run, k, font);
    TextRun::setItemScale(run, k, float(kSize));
  }
  markClusters(run, 0, n, 1, 0);
  classifyBreaks(run, 0, n, breaker);
  n = shapeItems(run, 0, n, nullptr, 0);
  LineResult line{};
  composeLines(run, 0, n, kUnboundedWidth, 1, 0, breaker, nullptr, nullptr, nullptr, &line);
  EXPECT_EQ(line.nextStart, n) << "one line";
  GlyphProgram* program = buildLineProgram(run, 0, 0, line.nextStart, nullptr, nullptr);
  EXPECT_EQ(TextRun::errorCode(run), 0);

  Coverage image{size.width, size.height, std::vector<uint8_t>(size.ink.size(), 0)};
  Canvas canvas;
  canvas.image = &image;
  // A right-to-left paragraph's line runs from minus its length to 0; hb-view
  // starts every line at the margin.
  canvas.originX = float(kMargin) + ((c.paragraphLevel & 1) != 0 ? line.setLength : 0.0f);
  canvas.renderer = FontInstance::create(mallocClientMemory(), &status, font, mallocClientMemory(),
                                         FontInstance::kGray, 0);
  if (program != nullptr && canvas.renderer != nullptr) GlyphProgram::play(program, &canvas.base);
  EXPECT_EQ(canvas.status, 0);
  EXPECT_GT(canvas.glyphs, 0);
  std::free(canvas.bitmap.buffer);
  FontInstance::destroy(canvas.renderer);
  GlyphProgram::destroy(heapClient(), program);
  TextRun::destroy(run);
  invokeSlot2(breaker);
  return image;
}

// Latin with kerning and ligatures in a TrueType and a CFF font, pointed
// Hebrew and vocalised Arabic right to left, Devanagari conjuncts and a
// reph, Thai marks with SARA AM, Tibetan stacks and CJK. Han and kana never
// join, so the engine does not kern them; hb-view is told not to either.
TEST(GlyphProgramView, PlayedLinesAgreeWithHbView) {
  const ViewCase kCases[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Official waffles: AVAT To Wa.", 0},
      {"/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", "Fjord office AV To", 0},
      {"/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf",
       "\xD7\xA9\xD6\xB8\xD7\x81\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D \xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA", 1},
      {"/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf",
       "\xD8\xA7\xD9\x84\xD9\x84\xD9\x8F\xD9\x91\xD8\xBA\xD9\x8E\xD8\xA9 "
       "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9",
       1},
      {"/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf",
       "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80 "
       "\xE0\xA4\xA7\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xAE \xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF",
       0},
      {"/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
       "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2 "
       "\xE0\xB8\x99\xE0\xB9\x89\xE0\xB8\xB3",
       0},
      {"/usr/share/fonts/truetype/tibetan-machine/TibetanMachineUni.ttf",
       "\xE0\xBD\x96\xE0\xBD\xBC\xE0\xBD\x91\xE0\xBC\x8B\xE0\xBD\xA1\xE0\xBD\xB2\xE0\xBD\x82\xE0\xBC\x8B"
       "\xE0\xBD\xA6\xE0\xBE\x92\xE0\xBE\xB2\xE0\xBD\xB4\xE0\xBD\x96",
       0},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88"
       "\xE3\x80\x81\xE6\xBC\xA2\xE5\xAD\x97",
       0, "-kern"},
  };
  for (const ViewCase& c : kCases) {
    SCOPED_TRACE(c.font);
    testing::OpenedFont font(c.font);
    if (font.font == nullptr) GTEST_SKIP() << c.font << " is not installed";
    const Coverage theirs = hbView(c.font, c.text, c.hbFeatures);
    if (theirs.ink.empty()) GTEST_SKIP() << "hb-view (libharfbuzz-bin) or PIL (python3-pil) is not installed";
    const Coverage ours = playedLine(c, font.font, theirs);
    const double share = inkShare(ours, theirs);
    std::printf("%-66s ink within %d of hb-view's: %.4f\n", c.font, kTolerance, share);
    EXPECT_GE(share, 0.98);
  }
}

}  // namespace
}  // namespace mtext::cts
