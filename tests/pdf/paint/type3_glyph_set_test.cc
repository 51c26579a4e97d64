#include "pdf/paint/type3_glyph_set.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../store/pdf_test_support.h"
#include "pdf/fonts/font.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/paint_errors.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::render {
namespace {

using store::testing::PdfBuilder;
using store::testing::raisedCode;

std::string stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Object 1 is a Type 3 font of 1000-unit glyphs: 1 a full square, 2 the
// lower left quarter, 3 shows itself, 4 has a syntax error.
class Type3GlyphSetTest : public store::testing::StoreTestBase {
 protected:
  void SetUp() override {
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                  "/CharProcs << /a 2 0 R /b 3 0 R /c 4 0 R /d 5 0 R >> /Encoding << /Differences [97 /a /b /c /d] >> "
                  "/FirstChar 97 /LastChar 100 /Widths [1000 1000 1000 1000] /Resources << /Font << /T 1 0 R >> >> >>");
    pdf.object(2, stream("1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"));
    pdf.object(3, stream("1000 0 0 0 1000 1000 d1 0 0 500 500 re f"));
    pdf.object(4, stream("1000 0 0 0 1000 1000 d1 BT /T 1000 Tf (c) Tj ET"));
    pdf.object(5, stream("1000 0 0 0 1000 1000 d1 0 0 m ] l f"));
    pdf.object(6, "<< /Type /Catalog >>");
    open(pdf.classic("/Root 6 0 R"));
    m_caches = std::make_unique<PaintCaches>(context);
    m_font = m_caches->fonts().get(store::Dictionary(get(1)));
    ASSERT_TRUE(m_font->isType3());
    ASSERT_FALSE(m_font->type3Uncached());
  }
  void TearDown() override {
    m_font.reset();
    m_caches.reset();
    StoreTestBase::TearDown();
  }
  const text::Type3Font& font() const { return static_cast<const text::Type3Font&>(*m_font); }
  // A set drawing glyphs `size` pixels high, y down.
  Type3GlyphSet& set(float size) {
    return m_caches->type3GlyphSets().find(*m_caches, font(), imaging::Matrix{size, 0, 0, -size, 0, 0},
                                           font().resources());
  }
  static int at(const imaging::GlyphImage& image, int x, int y) {
    return image.pixels[(y - image.top) * image.stride + (x - image.left)];
  }

  std::unique_ptr<PaintCaches> m_caches;
  RCPtr<text::Font> m_font;
};

TEST_F(Type3GlyphSetTest, MasksCoverWhatTheProceduresPaint) {
  Type3GlyphSet& glyphs = set(10);
  // The font box 10 pixels up from the origin, one pixel more for phases.
  EXPECT_EQ(glyphs.box(), (IntRect{0, -10, 11, 1}));
  EXPECT_TRUE(glyphs.cacheGlyphs());
  TransientHeap& heap = context.transientHeap();
  const imaging::GlyphImage* empty = glyphs.renderGlyph(heap, 0, 0, 0, nullptr);
  EXPECT_EQ(empty->right - empty->left, 11);
  EXPECT_EQ(at(*empty, 5, -5), 0);
  const imaging::GlyphImage* square = glyphs.cachedGlyph(heap, 1, 0, 0);
  EXPECT_EQ(at(*square, 0, -10), 255);
  EXPECT_EQ(at(*square, 9, -1), 255);
  EXPECT_EQ(at(*square, 10, -5), 0);
  EXPECT_EQ(glyphs.cachedGlyph(heap, 1, 0, 0), square);  // kept by glyph and phase
  const imaging::GlyphImage* quarter = glyphs.cachedGlyph(heap, 2, 0, 0);
  EXPECT_EQ(at(*quarter, 2, -2), 255);
  EXPECT_EQ(at(*quarter, 7, -7), 0);
  // Half a pixel on (phase 2 of 4): the first column is half covered.
  EXPECT_EQ(glyphs.phasesX(), 4u);
  const imaging::GlyphImage* moved = glyphs.renderGlyph(heap, 1, 2, 0, nullptr);
  EXPECT_NEAR(at(*moved, 0, -5), 128, 1);
  EXPECT_NEAR(at(*moved, 10, -5), 128, 1);
  // A clip disjoint from the box: an empty mask.
  const IntRect away{50, 50, 60, 60};
  const imaging::GlyphImage* clipped = glyphs.renderGlyph(heap, 1, 0, 0, &away);
  EXPECT_EQ(clipped->right - clipped->left, 0);
}

TEST_F(Type3GlyphSetTest, LargeSetsKeepNoMasks) {
  EXPECT_TRUE(set(199).cacheGlyphs());
  EXPECT_FALSE(set(200).cacheGlyphs());
}

// A procedure's errors are reported and the glyph keeps what it painted.
TEST_F(Type3GlyphSetTest, SelfDrawingStopsAndErrorsAreReported) {
  TransientHeap& heap = context.transientHeap();
  for (const auto& c : {std::pair{3, kLimitExceeded}, std::pair{4, kMalformedData}}) {
    const int32_t glyph = c.first;
    const int32_t code = c.second;
    SCOPED_TRACE(glyph);
    std::vector<int32_t> reported;
    PaintErrors errors([&](const ErrorRecord& error) { reported.push_back(error.code); });
    const PaintErrorsScope scope(*m_caches, errors);
    EXPECT_EQ(raisedCode([&] { (void)set(10).renderGlyph(heap, glyph, 0, 0, nullptr); }), -1);
    EXPECT_EQ(reported, std::vector<int32_t>{code});
    EXPECT_EQ(m_caches->type3GlyphSets().nesting, 0);
  }
}

// A glyph's procedure edited in place (as annotation editing does): the
// set the next run finds paints the new procedure, its kept masks gone;
// without an edit the run finds the set it had.
TEST_F(Type3GlyphSetTest, AnEditOfAProcedurePaintsTheGlyphAgain) {
  TransientHeap& heap = context.transientHeap();
  Type3GlyphSet* before = &set(10);
  EXPECT_EQ(&set(10), before);
  EXPECT_EQ(at(*before->cachedGlyph(heap, 2, 0, 0), 7, -7), 0);
  const std::string full = "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f";
  store::Dictionary(get(3)).setStreamData(full.data(), full.size());
  EXPECT_EQ(at(*set(10).cachedGlyph(heap, 2, 0, 0), 7, -7), 255);
}

// The procedures of a font name the resources they are drawn under: under
// other resources (those of another content, for a font without its own)
// the glyphs are another set.
TEST_F(Type3GlyphSetTest, OtherResourcesMakeAnotherSet) {
  const imaging::Matrix matrix{10, 0, 0, -10, 0, 0};
  Type3GlyphSets& sets = m_caches->type3GlyphSets();
  Type3GlyphSet* own = &sets.find(*m_caches, font(), matrix, font().resources());
  const store::Dictionary other(get(6));
  EXPECT_NE(&sets.find(*m_caches, font(), matrix, other), own);
  EXPECT_EQ(&sets.find(*m_caches, font(), matrix, font().resources()), own);
}

// An error passing after a set was made leaves the set's hold on its font
// (the cached set names the font by address): the font counts the cache's,
// the test's and the set's reference.
TEST_F(Type3GlyphSetTest, AnErrorAfterASetWasMadeKeepsItsFont) {
  const uint32_t before = m_font->refCount();
  withTryFrame(
      context,
      [&] {
        (void)set(10);
        raiseRuntimeError(kMalformedData);
      },
      [](const ErrorRecord&) {});
  EXPECT_EQ(m_font->refCount(), before + 1);
  EXPECT_EQ(at(*set(10).cachedGlyph(context.transientHeap(), 1, 0, 0), 5, -5), 255);
}

}  // namespace
}  // namespace quorrin::pdf::render
