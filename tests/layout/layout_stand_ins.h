#pragma once

// What the layout tests, the fuzz target and the benchmark stand in for:
// the document's processor without its layers, a text engine whose glyphs
// are one em square, and a layout document parsed the way the engine reads
// it (the built-in definitions installed, the known names registered).

#include <memory>
#include <string>

#include "../dom/text_sink.h"
#include "dom/korvel_dom.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "laid_out_services.h"
#include "layout/layout_context.h"
#include "textlayout/font_set.h"
#include "vocabulary/known_name_services.h"

namespace layout {
namespace test {

// The root font size, resolution and language are the caller's.
class TestEnvironment final : public xda::Processor {
 public:
  TestEnvironment() : xda::Processor(laidOutServices()) {}
  [[nodiscard]] float resolution() const override { return dpi; }
  [[nodiscard]] float rootFontSize() const override { return rootFont; }
  [[nodiscard]] uft::Value defaultLanguage() const override { return language; }
  [[nodiscard]] uft::Value textContext() override { return fonts; }
  int pageSetCount() override { return pageSets; }
  int currentPageSet() override { return shownPageSet; }
  int pageCountOfSet(int) override { return pageTarget; }
  [[nodiscard]] uft::Value writingMode() const override {
    return writing.isNull() ? xda::Processor::writingMode() : writing;
  }
  float dpi = 96;
  float rootFont = 16;
  uft::Value language;
  uft::Value fonts;  // the text context; null: none
  int pageSets = 1;
  int shownPageSet = 0;
  int pageTarget = 0;  // pages wanted in the page set shown
  uft::Value writing;  // the document's writing mode; null: the processor's own
};

// A run of square glyphs: it keeps its text and font size; the line
// composition of a square paragraph places it.
class SquareRun final : public mtext::GlyphRun {
 public:
  SquareRun(const uft::Value& text, float size) : m_text(text), m_size(size) {}
  void extent(float* start, float* end, float* trailing) override {
    *start = m_start;
    *end = m_end;
    *trailing = 0;
  }
  uft::Value getRenderingGlyphSets() override { return uft::Value(); }
  void getInkBounds(float bounds[4]) override {
    bounds[0] = bounds[1] = 1000;
    bounds[2] = bounds[3] = -1000;
  }
  float getUnderlineOffset() override { return 0.1f * m_size; }
  uft::Value getText() override { return m_text; }
  [[nodiscard]] float size() const { return m_size; }
  void place(float start, float end) {
    m_start = start;
    m_end = end;
  }

 private:
  uft::Value m_text;
  float m_size;
  float m_start = 0;
  float m_end = 0;
};

// A spacer of the square engine: its advance, and its kind and flags as given.
class SquareBox final : public mtext::ExternalObject {
 public:
  SquareBox(float advance, int32_t kind) : advance(advance), kind(kind) {}
  void extent(float* start, float* end, float* trailing) override {
    *start = 0;
    *end = advance;
    *trailing = 0;
  }
  float advance;
  int32_t kind;
};

// Every glyph is one em square with the ascent and descent given in ems
// (0.8 and 0.2 as a square font has them); the normal line adds nothing.
class SquareTextEngine final : public TextEngine {
 public:
  explicit SquareTextEngine(float ascent = 0.8f, float descent = 0.2f)
      : m_ascent(ascent), m_descent(descent) {}
  static float sizeOf(const uft::Value& font) {
    const mtext::CSSFontInternal* css = mtext::CSSFontInternal::fromValue(font);
    const mtext::FontInfo* info = css != nullptr ? mtext::FontInfo::fromValue(css->entry) : nullptr;
    return info != nullptr ? info->size : 0;
  }
  void fontVerticalMetrics(const uft::Value& font, float* ascent, float* descent,
                           float* leading) override {
    *ascent = -m_ascent * sizeOf(font);
    *descent = m_descent * sizeOf(font);
    *leading = 0;
  }
  float fontXHeight(const uft::Value& font) override { return 0.8f * sizeOf(font); }
  mtext::Ref<mtext::GlyphRun> createTextRun(const uft::Value&,
                                            const mtext::GlyphRunSettings& settings) override {
    return mtext::Ref<mtext::GlyphRun>(new SquareRun(settings.text, sizeOf(settings.font)));
  }
  mtext::Ref<mtext::ExternalObject> createInlineBox(float advance, int32_t kind, uft::AtomIndex,
                                                    const uft::Value&, bool, bool) override {
    return mtext::Ref<mtext::ExternalObject>(new SquareBox(advance, kind));
  }
  // The square engine composes no lines: tests of lines use the quality
  // engine over the square face of the corpus.
  mtext::Ref<mtext::ListOfGlyphRuns> createParagraph(const uft::Value&, bool, uft::AtomIndex,
                                                     uft::AtomIndex, const uft::Value&) override {
    return mtext::Ref<mtext::ListOfGlyphRuns>();
  }

 private:
  float m_ascent;
  float m_descent;
};

struct ParsedDocument {
  std::unique_ptr<mdom::KorvelDOM> dom;
  mdom::Node root;  // the document node; null when the text did not parse
};

inline ParsedDocument parseLayoutDocument(const std::string& xml) {
  xda::test::defineVocabulary();
  ParsedDocument document;
  document.dom.reset(xda::createSourceDOM(laidOutServices()));
  xda::registerKnownNames(*document.dom);
  if (domtest::writeText(*document.dom, xml)) document.dom->getRootNode(&document.root);
  return document;
}

}  // namespace test
}  // namespace layout
