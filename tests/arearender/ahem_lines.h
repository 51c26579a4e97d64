#pragma once

// Lines of text in the square face of the corpus laid out by the quality
// text engine: the glyph-run lists that area trees' text elements carry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../test_io.h"
#include "../textlayout/face_context.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "textlayout/font_set.h"
#include "textlayout/locale.h"
#include "textlayout/text_context.h"
#include "textlayout/text_engine.h"

namespace mrend::test {

// The glyph-run list of one line of `words` in Ahem at `size` pixels.
class AhemLines {
 public:
  AhemLines() {
    const std::string bytes = testio::readFile(BOOKENGINE_CORPUS_DIR "/fonts/Ahem.ttf");
    EXPECT_FALSE(bytes.empty());
    m_context = textlayout_test::emptyTextContext(4244);
    textlayout_test::addFace(m_context, "Ahem", bytes.data(), bytes.size(), "file:///Ahem.ttf");
  }

  uft::Value line(const std::string& words, double size) {
    mtext::GlyphRunSettings settings;
    settings.locale = mtext::parseLocale(uft::String::fromCString("en"));
    settings.font = textlayout_test::cssFont(m_context, "Ahem", uft::Value::fromDouble(size));
    settings.text = uft::String::fromBytes(words.data(), words.size());
    settings.writingMode = uft::predefinedAtom(uft::atoms::k_horizontal_tb);
    mtext::TextEngine* engine = mtext::cts::getTextEngine();
    m_runs.push_back(engine->createGlyphRun(m_context, settings));
    mtext::Ref<mtext::ListOfGlyphRuns> paragraph = engine->createListOfGlyphRuns(
        uft::predefinedAtom(uft::atoms::k_off), m_context, uft::predefinedAtom(uft::atoms::k_horizontal_tb),
        uft::predefinedAtom(uft::atoms::k_normal), settings.locale);
    paragraph->appendItem(m_runs.back().get());
    float width = 0;
    uft::Value split;
    paragraph->composeLine(10000, &width, nullptr, nullptr, &split, 0, 0);
    return m_runs.back()->getRenderingGlyphSets();
  }

 private:
  uft::Value m_context;
  std::vector<mtext::Ref<mtext::GlyphRun>> m_runs;
};

}  // namespace mrend::test
