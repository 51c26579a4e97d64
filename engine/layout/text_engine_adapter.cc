/*
 * Layout's text calls are passed on to the engine an adapter was built with, after keyword indices
 * and flags are turned into the values that engine takes. Only the leading is worked out here.
 * documentTextEngines supplies the two adapters layout uses, one for each engine.
 */
#include "layout/text_engine_adapter.h"

#include "layout/value_access.h"
#include "textlayout/font_set.h"
#include "textlayout/text_engine.h"

namespace layout {

// The ascent is negative here, so subtracting it adds its height: an ascent of -9, a descent of 3,
// a gap of 1 and a size of 12 give a leading of 1. When the font value has no font entry there is
// no size to compare with, and the leading is 0.
void EngineAdapter::fontVerticalMetrics(const uft::Value& font, float* ascent, float* descent,
                                        float* leading) {
  float lineGap = 0;
  mtext::getFontVerticalMetrics(font, m_engine, ascent, descent, &lineGap);
  const mtext::CSSFontInternal* css = mtext::CSSFontInternal::fromValue(font);
  const mtext::FontInfo* entry = css != nullptr ? mtext::FontInfo::fromValue(css->entry) : nullptr;
  const float size = entry != nullptr ? entry->size : 0;
  *leading = entry != nullptr ? *descent - *ascent + lineGap - size : 0;
}

float EngineAdapter::fontXHeight(const uft::Value& font) { return mtext::getFontXHeight(font, m_engine); }

mtext::Ref<mtext::GlyphRun> EngineAdapter::createTextRun(const uft::Value& textContext,
                                                         const mtext::GlyphRunSettings& settings) {
  return m_engine->createGlyphRun(textContext, settings);
}

mtext::Ref<mtext::ExternalObject> EngineAdapter::createInlineBox(float advance, int32_t kind,
                                                                 uft::AtomIndex writingMode,
                                                                 const uft::Value& locale, bool flag,
                                                                 bool pre) {
  // An index of 0 or an unknown one reaches the engine as a null value, for the writing mode here
  // and for the line break of a paragraph.
  return m_engine->createExternalObject(advance, kind, atomValue(writingMode), locale, flag ? 1 : 0,
                                        pre ? 1 : 0);
}

int64_t EngineAdapter::paragraphCharacterLimit() const { return m_engine->paragraphCharacterLimit(); }

mtext::Ref<mtext::ListOfGlyphRuns> EngineAdapter::createParagraph(const uft::Value& textContext,
                                                                  bool justify,
                                                                  uft::AtomIndex writingMode,
                                                                  uft::AtomIndex lineBreak,
                                                                  const uft::Value& locale) {
  return m_engine->createListOfGlyphRuns(atomValue(justify ? uft::atoms::k_justify : uft::atoms::k_off),
                                         textContext, atomValue(writingMode), atomValue(lineBreak),
                                         locale);
}

TextEngines documentTextEngines() {
  // Both adapters are made on the first call and live until the program ends, so the returned
  // pointers stay valid and all callers share the same two objects.
  static EngineAdapter quality(mtext::cts::getTextEngine());
  static EngineAdapter speed(mtext::min::getTextEngine());
  return TextEngines{&quality, &speed};
}

}  // namespace layout
