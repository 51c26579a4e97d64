#pragma once

#include "layout/layout_context.h"

namespace mtext {
class TextEngine;
}

namespace layout {

// Layout's text-engine seam over one of the text engines: metrics at the
// font entry's size, runs of text and spacers made by the engine.
class EngineAdapter final : public TextEngine {
 public:
  explicit EngineAdapter(mtext::TextEngine* engine) : m_engine(engine) {}

  // The leading is what the font's ascent, descent and line gap add to its size.
  void fontVerticalMetrics(const uft::Value& font, float* ascent, float* descent,
                           float* leading) override;
  float fontXHeight(const uft::Value& font) override;
  mtext::Ref<mtext::GlyphRun> createTextRun(const uft::Value& textContext,
                                            const mtext::GlyphRunSettings& settings) override;
  // The kind is the spacer's break mode: a start edge keeps to what follows
  // it, an end edge to what precedes it, a box that does not wrap to both.
  mtext::Ref<mtext::ExternalObject> createInlineBox(float advance, int32_t kind,
                                                    uft::AtomIndex writingMode,
                                                    const uft::Value& locale, bool flag,
                                                    bool pre) override;
  mtext::Ref<mtext::ListOfGlyphRuns> createParagraph(const uft::Value& textContext, bool justify,
                                                     uft::AtomIndex writingMode,
                                                     uft::AtomIndex lineBreak,
                                                     const uft::Value& locale) override;
  [[nodiscard]] int64_t paragraphCharacterLimit() const override;

 private:
  mtext::TextEngine* m_engine;
};

// The engines of a document through the seam: the quality engine, and the
// speed engine for elements styled "optimizeSpeed".
[[nodiscard]] TextEngines documentTextEngines();

}  // namespace layout
