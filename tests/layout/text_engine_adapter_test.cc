// The layout's text-engine seam over the quality engine: with the square
// face of the corpus, its metrics, runs and spacers agree with the square
// stand-in that the other layout tests use.

#include "layout/text_engine_adapter.h"

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <memory>
#include <string>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "ahem_text_context.h"
#include "layout_test_util.h"

namespace layout {
namespace {

using test::LayoutFixture;

uft::Value atom(uft::AtomIndex a) { return uft::predefinedAtom(a); }

// A 20px element in the square face, in a context over the real engines.
struct AdapterFixture {
  // The processor gets its fonts before the context is built over it and before an element is
  // pushed. The root is pushed first, then its child at path {0}, so the top of the element stack
  // is the 20px block and the tests read its font and locale.
  AdapterFixture() : fixture("<atf:block font-size='20px' font-family='Ahem'/>") {
    fixture.processor.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
    context = std::make_unique<LayoutContext>(&fixture.processor, documentTextEngines(), false, -1,
                                              &fixture.reporter);
    context->pushElement(fixture.element({}), 0);
    context->pushElement(fixture.element({0}), 0);
  }
  // Font and locale are read from the context at the time of the call, so a run made from these
  // settings has the size of the element then on top, here 20px.
  [[nodiscard]] mtext::GlyphRunSettings settings(const char* text) const {
    mtext::GlyphRunSettings s;
    s.locale = context->currentLocale();
    s.font = context->currentFont();
    s.text = uft::String::fromCString(text);
    s.sourceMap = uft::Tuple::empty();
    s.dominantBaseline = atom(uft::atoms::k_alphabetic);
    s.writingMode = atom(uft::atoms::k_horizontal_tb);
    s.textOrientation = atom(uft::atoms::k_mixed);
    return s;
  }
  // The context is given pointers to this fixture's processor and reporter. Members are destroyed
  // in reverse order, so the fixture has to stay declared before the context to outlive it.
  LayoutFixture fixture;
  std::unique_ptr<LayoutContext> context;
};

TEST(TextEngineAdapterTest, MetricsAgreeWithTheSquareStandIn) {
  AdapterFixture f;
  float ascent = 0, descent = 0, leading = 0;
  f.context->fontMetrics(&ascent, &descent, &leading);
  float squareAscent = 0, squareDescent = 0, squareLeading = 0;
  // Both engines measure the same font value, so a difference can only come from the engines.
  test::SquareTextEngine().fontVerticalMetrics(f.context->currentFont(), &squareAscent,
                                               &squareDescent, &squareLeading);
  EXPECT_FLOAT_EQ(ascent, squareAscent);
  EXPECT_FLOAT_EQ(descent, squareDescent);
  // Leading may differ by up to 0.01, whereas ascent and descent must match to within float
  // rounding.
  EXPECT_NEAR(leading, squareLeading, 0.01);
  float height = 0, size = 0;
  f.context->lineHeight(&height, &size);
  // The element sets no line-height, and its line comes out exactly as high as the font size.
  EXPECT_EQ(height, 20);
}

TEST(TextEngineAdapterTest, RunsAndSpacersComposeOnALine) {
  AdapterFixture f;
  TextEngine* engine = f.context->elements().top().textEngine;
  ASSERT_NE(engine, nullptr);
  const uft::Value textContext = f.fixture.processor.textContext();
  mtext::Ref<mtext::GlyphRun> word = engine->createTextRun(textContext, f.settings("Hello"));
  ASSERT_TRUE(word);
  EXPECT_TRUE(uft::String::equalsCString(word->getText(), "Hello"));
  // A box that does not wrap, then the word.
  mtext::Ref<mtext::ExternalObject> spacer =
      engine->createInlineBox(12, 3, uft::atoms::k_horizontal_tb, f.context->currentLocale(), false, false);
  ASSERT_TRUE(spacer);
  EXPECT_FALSE(spacer->isGlyphRun());

  mtext::Ref<mtext::ListOfGlyphRuns> paragraph = mtext::cts::getTextEngine()->createListOfGlyphRuns(
      atom(uft::atoms::k_off), textContext, atom(uft::atoms::k_horizontal_tb), atom(uft::atoms::k_normal),
      f.context->currentLocale());
  // The order of appending is the order on the line: the spacer takes 0 to 12 and the word starts
  // where it ends.
  paragraph->appendItem(spacer.get());
  paragraph->appendItem(word.get());
  float lineWidth = 0;
  uft::Value split;
  // A width of 1000 is far more than the 112 needed, so both items fit on one line.
  EXPECT_TRUE(paragraph->composeLine(1000, &lineWidth, nullptr, nullptr, &split, 0, 0));
  float start = 0, end = 0, trailing = 0;
  spacer->extent(&start, &end, &trailing);
  EXPECT_FLOAT_EQ(end - start, 12);
  word->extent(&start, &end, &trailing);
  EXPECT_FLOAT_EQ(start, 12);
  EXPECT_FLOAT_EQ(end, 112);  // five squares of 20
  EXPECT_FLOAT_EQ(lineWidth, 112);
}

}  // namespace
}  // namespace layout

#endif  // BOOKENGINE_CORPUS_DIR
