// Content bounds: the rules of what marks the page and how paths and text
// add to it, and agreement with ghostscript's bbox device on the vector
// test pages and, when the corpus is there, on its vector-only pages and
// its text pages.
#include "pdf/paint/content_bounds.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../../test_pdf_file.h"
#include "../store/pdf_test_support.h"
#include "../text/standard_font_files.h"
#include "pdf/paint/paint_caches.h"
#include "square_page_file.h"

namespace quorrin::pdf::render {
namespace {

// The tests' stream objects, by a shorter name.
constexpr auto& stream = testpdf::streamObject;

class ContentBoundsTest : public store::testing::StoreTestBase {
 protected:
  // Opens a one-page document whose content is `content`, with `resources`
  // (a dictionary body) and objects 4.. of `extra`.
  void load(const std::string& content, const std::string& resources = "",
            const std::vector<std::string>& extra = {}) {
    open(squarePageFile(200, content, resources, extra));
  }
  FloatRect bounds() {
    PaintCaches caches(context);
    return pageContentBounds(*m_store, 0, caches);
  }
};

void expectNear(const FloatRect& actual, const FloatRect& expected, float tolerance) {
  EXPECT_NEAR(actual.x0, expected.x0, tolerance);
  EXPECT_NEAR(actual.y0, expected.y0, tolerance);
  EXPECT_NEAR(actual.x1, expected.x1, tolerance);
  EXPECT_NEAR(actual.y1, expected.y1, tolerance);
}

TEST_F(ContentBoundsTest, WhatMarksThePageAndHowPathsWiden) {
  struct Case {
    const char* content;
    FloatRect expected;  // {0, 0, 0, 0}: nothing marks the page
  };
  const Case cases[] = {
      // The page colour in each space adds nothing; any other colour does.
      {"1 1 1 rg 10 10 20 20 re f", {0, 0, 0, 0}},
      {"1 g 10 10 20 20 re f", {0, 0, 0, 0}},
      {"0 0 0 0 k 10 10 20 20 re f", {0, 0, 0, 0}},
      {"1 1 0.999 rg 10 10 20 20 re f", {9.293f, 9.293f, 30.707f, 30.707f}},
      {"0 0 0 0.01 k 10 10 20 20 re f", {9.293f, 9.293f, 30.707f, 30.707f}},
      // The initial colour is black; fills widen by the line width too.
      {"10 10 20 20 re f*", {9.293f, 9.293f, 30.707f, 30.707f}},
      {"0 w 10 10 20 20 re f", {9.9999f, 9.9999f, 30.0001f, 30.0001f}},
      // A path that is only ended, or stroked in white, adds nothing.
      {"10 10 20 20 re n", {0, 0, 0, 0}},
      {"1 G 10 10 20 20 re S", {0, 0, 0, 0}},
      // Hairline 0.0001, width 10 widens by 7.07, width -2 narrows by 1.414.
      {"0 w 10 10 20 20 re S", {9.9999f, 9.9999f, 30.0001f, 30.0001f}},
      {"10 w 10 10 20 20 re S", {2.93f, 2.93f, 37.07f, 37.07f}},
      // The widening comes before the matrix; a white stroke leaves the
      // fill, which still widens by the line width.
      {"2 0 0 3 0 0 cm 10 w 10 10 20 20 re S", {5.86f, 8.79f, 74.14f, 111.21f}},
      {"1 G 4 w 10 10 20 20 re B", {7.172f, 7.172f, 32.828f, 32.828f}},
      // The union of everything painted; an image is its unit square.
      {"0 w 10 10 5 5 re f 50 60 5 5 re f", {9.9999f, 9.9999f, 55.0001f, 65.0001f}},
      {"100 0 0 50 10 120 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI", {10, 120, 110, 170}},
      // Marks are cut to the clip in force until the Q of its group; a
      // shading fills the clip.
      {"q 0 w 20 20 10 10 re W n 0 0 100 100 re f Q 0 w 90 90 5 5 re f", {20, 20, 95, 95}},
      {"q 0 w 20 20 10 10 re W n 0 0 100 100 re W n /S sh Q", {20, 20, 30, 30}},
      {"q 0 w 20 20 10 10 re W n 50 50 10 10 re f Q", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    load(c.content);
    FloatRect b{};
    ASSERT_NO_THROW(b = bounds());
    expectNear(b, c.expected, 1e-3f);
  }
}

// The content tokenizer refuses a negative "w": the helper is given one.
TEST_F(ContentBoundsTest, NegativeLineWidthNarrowsThePathBox) {
  const int32_t noArea[4] = {0, 0, 0, 0};
  const content::GStateFactory factory(context, imaging::Matrix{}, noArea);
  text::FontCache fonts(context);
  ProgramCache programs(context);
  BoundsConsumer consumer(factory, fonts, programs);
  consumer.setLineWidth(-2);
  consumer.addPathBounds(FloatRect{10, 10, 30, 30});
  ASSERT_TRUE(consumer.hasBounds());
  expectNear(consumer.bounds(), FloatRect{11.414f, 11.414f, 28.586f, 28.586f}, 1e-3f);
}

// Text adds the box of its glyphs' outlines when its mode paints them in a
// colour that marks: Helvetica's "I" spans 100..194 x 0..729 of 1000.
// Type 3 glyphs add their d1 boxes.
TEST_F(ContentBoundsTest, TextAddsItsGlyphOutlinesWhereItsModePaints) {
  const text::testing::StandardFontFiles standardFonts;
  struct Case {
    const char* content;
    FloatRect expected;  // {0, 0, 0, 0}: nothing marks the page
  };
  const Case cases[] = {
      {"BT /F 20 Tf 50 50 Td (I) Tj ET", {52, 50, 53.88f, 64.58f}},
      {"BT /F 20 Tf 50 50 Td [(I) -1000 (I)] TJ ET", {52, 50, 79.44f, 64.58f}},
      // A stroke widens by 0.707 x the line width, in the device.
      {"2 w BT 1 Tr /F 20 Tf 50 50 Td (I) Tj ET", {50.586f, 48.586f, 55.294f, 65.994f}},
      {"2 0 0 2 0 0 cm BT /F 10 Tf 25 25 Td (I) Tj ET", {52, 50, 53.88f, 64.58f}},
      // Invisible and clip-only text, white text and a space mark nothing.
      {"BT 3 Tr /F 20 Tf 50 50 Td (I) Tj ET", {0, 0, 0, 0}},
      {"BT 7 Tr /F 20 Tf 50 50 Td (I) Tj ET", {0, 0, 0, 0}},
      {"1 g BT /F 20 Tf 50 50 Td (I) Tj ET", {0, 0, 0, 0}},
      {"BT /F 20 Tf 50 50 Td ( ) Tj ET", {0, 0, 0, 0}},
      // A Type 3 glyph adds the font's d1 box (500 x 700 at 0.001) where
      // it is shown; a code without a procedure adds nothing.
      {"BT /T 10 Tf 20 20 Td (a) Tj ET", {20, 20, 25, 27}},
      {"BT /T 10 Tf 20 20 Td (b) Tj ET", {0, 0, 0, 0}},
  };
  const std::string type3 =
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b] >> /FirstChar 97 "
      "/LastChar 98 /Widths [1000 1000] >>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    load(c.content, "/Font << /F 4 0 R /T 5 0 R >>",
         {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", type3,
          stream("", "1000 0 0 0 500 700 d1 0 0 500 700 re f")});
    FloatRect b{};
    ASSERT_NO_THROW(b = bounds());
    expectNear(b, c.expected, 0.01f);
  }
}

TEST_F(ContentBoundsTest, FormsAddTheirPathsThroughTheirMatrixInsideTheirBBox) {
  load("1 0 0 1 100 100 cm /F Do", "/XObject << /F 4 0 R >>",
       {stream("/Type /XObject /Subtype /Form /BBox [0 0 12 50] /Matrix [2 0 0 2 0 0]", "0 w 0 g 5 5 10 10 re f")});
  expectNear(bounds(), FloatRect{110, 110, 124, 130}, 1e-3f);
}

TEST_F(ContentBoundsTest, ComputedOncePerPageEntry) {
  load("0 w 10 10 20 20 re f");
  PaintCaches caches(context);
  EXPECT_EQ(caches.pageBounds(0).bounds.x0, kBoundsNotComputed.x0);
  expectNear(pageContentBounds(*m_store, 0, caches), FloatRect{10, 10, 30, 30}, 1e-3f);
  expectNear(caches.pageBounds(0).bounds, FloatRect{10, 10, 30, 30}, 1e-3f);
  // A computed entry is answered as it stands, the content not run again.
  caches.pageBounds(0).bounds = FloatRect{1, 2, 3, 4};
  expectNear(pageContentBounds(*m_store, 0, caches), FloatRect{1, 2, 3, 4}, 0);
  // An object created, or an edit of an object the bounds did not read,
  // leaves the entry; an edit of the content stream they read does not.
  store::Dictionary(m_store->createObject(store::ObjectType::kDictionary)).setInteger("N", 1);
  expectNear(caches.pageBounds(0).bounds, FloatRect{1, 2, 3, 4}, 0);
  const std::string wider = "0 w 10 10 30 20 re f";
  store::Dictionary(get(4)).setStreamData(wider.data(), wider.size());
  EXPECT_EQ(caches.pageBounds(0).bounds.x0, kBoundsNotComputed.x0);
  expectNear(pageContentBounds(*m_store, 0, caches), FloatRect{10, 10, 40, 30}, 1e-3f);
}

// Only the pages asked for last keep their entries.
TEST_F(ContentBoundsTest, FewPagesKeepTheirBounds) {
  load("0 w 10 10 20 20 re f");
  PaintCaches caches(context);
  const FloatRect kept{1, 2, 3, 4};
  caches.pageBounds(0).bounds = kept;
  const auto askFor = [&](int32_t first, int32_t count) {
    for (int32_t page = first; page < first + count; ++page) (void)caches.pageBounds(page);
  };
  askFor(1, PaintCaches::kMaxPageBounds - 1);
  expectNear(caches.pageBounds(0).bounds, kept, 0);
  askFor(PaintCaches::kMaxPageBounds, PaintCaches::kMaxPageBounds);
  EXPECT_EQ(caches.pageBounds(0).bounds.x0, kBoundsNotComputed.x0);
}

// The bounds read the page's forms and fonts through references: each
// edited in place (as annotation editing and form filling do) moves the
// bounds the same caches answer next.
TEST_F(ContentBoundsTest, EditsOfObjectsReadThroughReferencesMoveTheBounds) {
  struct Case {
    const char* label;
    std::string content;
    std::string resources;
    std::vector<std::string> extra;
    std::function<void()> edit;
    FloatRect before;
    FloatRect after;
  };
  const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 0 0]";
  const std::string square = "0 w 0 g 5 5 10 10 re f";
  const std::vector<Case> cases = {
      {"the form's stream",
       "/F Do",
       "/XObject << /F 4 0 R >>",
       {stream(form, square)},
       [this] {
         const std::string wider = "0 w 0 g 5 5 40 10 re f";
         store::Dictionary(get(4)).setStreamData(wider.data(), wider.size());
       },
       {5, 5, 15, 15},
       {5, 5, 45, 15}},
      {"the form's matrix",
       "/F Do",
       "/XObject << /F 4 0 R >>",
       {stream(form, square)},
       [this] { store::Array(store::Dictionary(get(4)).get("Matrix")).setReal(4, 50.0f); },
       {5, 5, 15, 15},
       {55, 5, 65, 15}},
      {"the form swapped in the resources",
       "/F Do",
       "/XObject 4 0 R",
       {"<< /F 5 0 R >>", stream(form, square), stream(form, "0 w 0 g 20 20 5 5 re f")},
       [this] {
         store::Dictionary(get(4)).setReference("F", store::Reference{6, 0});
       },
       {5, 5, 15, 15},
       {20, 20, 25, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    load(c.content, c.resources, c.extra);
    PaintCaches caches(context);
    expectNear(pageContentBounds(*m_store, 0, caches), c.before, 1e-3f);
    c.edit();
    expectNear(pageContentBounds(*m_store, 0, caches), c.after, 1e-3f);
  }
}

// The %%HiResBoundingBox ghostscript's bbox device prints for page 1.
bool ghostscriptBounds(const std::string& pdf, FloatRect& out) {
  const std::string text =
      testio::commandOutput("gs -q -dBATCH -dNOPAUSE -dFirstPage=1 -dLastPage=1 -sDEVICE=bbox " + pdf + " 2>&1");
  const size_t at = text.find("%%HiResBoundingBox:");
  if (at == std::string::npos) return false;
  std::istringstream numbers(text.substr(at + 19));
  return static_cast<bool>(numbers >> out.x0 >> out.y0 >> out.x1 >> out.y1);
}

// Pages whose strokes reach less far than their boxes widened by 0.707 x
// the line width (butt caps, bevels, a line's length): their bounds must
// hold the oracle's, within one unit.
const std::vector<std::string> kStrokedPages = {"colourspaces", "strokes"};

class ContentBoundsOracleTest : public store::testing::StoreTestBase {
 protected:
  // Compares page 1 of each file `name`.pdf in `folder` with the oracle.
  void compare(const std::string& folder, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const std::string pdf = folder + "/" + name + ".pdf";
      SCOPED_TRACE(pdf);
      FloatRect theirs{};
      ASSERT_TRUE(ghostscriptBounds(pdf, theirs));
      open(testio::readFile(pdf));
      PaintCaches caches(context);
      const FloatRect ours = pageContentBounds(*m_store, 0, caches);
      std::printf("%-14s ours %8.3f %8.3f %8.3f %8.3f, gs %8.3f %8.3f %8.3f %8.3f\n", name.c_str(), ours.x0, ours.y0,
                  ours.x1, ours.y1, theirs.x0, theirs.y0, theirs.x1, theirs.y1);
      if (std::find(kStrokedPages.begin(), kStrokedPages.end(), name) == kStrokedPages.end()) {
        expectNear(ours, theirs, 1.0f);
      } else {
        EXPECT_LE(ours.x0, theirs.x0 + 1);
        EXPECT_LE(ours.y0, theirs.y0 + 1);
        EXPECT_GE(ours.x1, theirs.x1 - 1);
        EXPECT_GE(ours.y1, theirs.y1 - 1);
      }
    }
  }
};

bool ghostscriptInstalled() { return !testio::commandOutput("command -v gs").empty(); }

TEST_F(ContentBoundsOracleTest, VectorPagesAgreeWithGhostscript) {
  if (!ghostscriptInstalled()) GTEST_SKIP() << "gs is not installed";
  char folder[] = "/tmp/pdf_bounds_pagesXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string script = std::string(BOOKENGINE_TEST_DATA) + "/../pdf/paint/vector_pages.py";
  std::istringstream lines(testio::commandOutput("python3 " + script + " " + folder));
  std::vector<std::string> names;
  for (std::string name; std::getline(lines, name);) names.push_back(name);
  EXPECT_FALSE(names.empty());
  compare(folder, names);
  std::system((std::string("rm -rf ") + folder).c_str());
}

#ifdef BOOKENGINE_CORPUS_DIR
// A vector-only page of the corpus: fills under an alpha soft mask.
TEST_F(ContentBoundsOracleTest, CorpusVectorPageAgreesWithGhostscript) {
  if (!ghostscriptInstalled()) GTEST_SKIP() << "gs is not installed";
  compare(std::string(BOOKENGINE_CORPUS_DIR) + "/pdf", {"transp-smask-alpha-bc"});
}
// The corpus's text pages in embedded fonts: TrueType, multiple master
// Type 1, CFF, OpenType, CID-keyed TrueType, vertical CJK, pdfTeX's Type 1,
// Type 3. Left out: font-cid-cff, whose ink all three renderers start at
// 125 where ghostscript's box starts at the text origin, 117.3.
TEST_F(ContentBoundsOracleTest, CorpusTextPagesAgreeWithGhostscript) {
  if (!ghostscriptInstalled()) GTEST_SKIP() << "gs is not installed";
  compare(std::string(BOOKENGINE_CORPUS_DIR) + "/pdf",
          {"font-truetype-libreoffice", "font-mmtype1", "font-cff-glyph_accent", "font-opentype-embedded",
           "font-cid-truetype-arabic", "cjk-vertical", "font-type1-pdflatex-4-pages", "font-type3-simple"});
}
#endif

}  // namespace
}  // namespace quorrin::pdf::render
