#pragma once

// Lines of text in the square face of the corpus laid out by the quality
// text engine: the glyph-run lists that area trees' text elements carry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../test_io.h"
#include "foundation/buffer.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "textlayout/font_dict.h"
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
    m_context = mtext::makeTextContext(uft::Value(), 4244, uft::Value());
    mtext::TextContext::fromValue(m_context)->fontSet = mtext::makeFontSet();
    mtext::registerFontFace(mtext::TextContext::fromValue(m_context)->fontSet,
                            mtext::FaceDescription{{uft::String::fromCString("Ahem")}, {}, {}, {}},
                            mtext::makeFontDict(uft::Buffer::fromBytes(bytes.data(), uint32_t(bytes.size())),
                                                uft::URL::parse(uft::String::fromCString("file:///Ahem.ttf"))));
  }

  uft::Value line(const std::string& words, double size) {
    uft::Value properties = uft::Dict::create(2);
    *uft::Dict::lookup(properties, uft::predefinedAtom(uft::atoms::k_font_family), uft::kLookupFindOrInsert) =
        uft::String::fromCString("Ahem");
    *uft::Dict::lookup(properties, uft::predefinedAtom(uft::atoms::k_font_size), uft::kLookupFindOrInsert) =
        uft::Value::fromDouble(size);
    mtext::GlyphRunSettings settings;
    settings.locale = mtext::parseLocale(uft::String::fromCString("en"));
    settings.font = mtext::createCSSFont(properties, m_context);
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
