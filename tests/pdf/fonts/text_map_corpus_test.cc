// The text of each corpus page through the fonts' text maps (ToUnicode,
// encodings and Differences through the glyph list, CID collections), in
// content order and without white space, against `pdftotext -raw`. Pages
// whose text pdftotext takes from forms or annotations, which a page's own
// content does not show, are left out. Right-to-left text, which
// pdftotext puts in reading order between embedding marks, is compared as
// its characters in any order.
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../store/corpus_files.h"
#include "../store/memory_source.h"
#include "pdf/content/content_consumer.h"
#include "pdf/content/content_parser.h"
#include "pdf/content/content_source.h"
#include "pdf/content/graphics_state.h"
#include "pdf/content/program_records.h"
#include "pdf/content/resource_lookup.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/store/store.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::text {
namespace {

using store::testing::corpusPdfFiles;
using store::testing::corpusTestName;

// UTF-8 of `c`, nothing for white space and the unmapped 0.
void appendCharacter(std::string& out, uint32_t c) {
  // The characters dropped here have to match those that pdftotextPage drops, or pages would
  // differ by their spacing alone. That includes the no-break space U+00A0 and the ideographic
  // space U+3000.
  if (c == 0 || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x3000) return;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 63));
  } else if (c < 0x10000) {
    // The lead byte holds the top four bits and the two others six bits each: U+263A becomes E2 98
    // BA.
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 63));
    out += static_cast<char>(0x80 | (c & 63));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 63));
    out += static_cast<char>(0x80 | (c >> 6 & 63));
    out += static_cast<char>(0x80 | (c & 63));
  }
}

// The text a page's own content shows, through the fonts' text maps.
class TextConsumer final : public content::ContentConsumer {
 public:
  TextConsumer(const content::GStateFactory& factory, FontCache& cache)
      : ContentConsumer(factory, 0), m_cache(cache) {}

  // The old font is dropped before the lookup. If the resource is absent or is not a dictionary,
  // the strings that follow add no text instead of being read with the previous font's map.
  int setFont(float size, std::string_view name) override {
    mutableState().fontSize = size;
    mutableState().font.ref = RCPtr<CountedObject>();
    if (state().resources == nullptr) return 1;
    auto entry = content::findResource(state().resources->resources(), "Font", name);
    if (entry && entry->is(store::ObjectType::kDictionary)) {
      mutableState().font.ref = m_cache.get(store::Dictionary(*entry));
    }
    return 1;
  }
  int showText(const uint8_t* bytes, size_t length, float*) override {
    append(bytes, length);
    return 1;
  }
  int showTextArray(uint32_t count, const content::TextArrayElement* elements, float*) override {
    for (uint32_t i = 0; i < count; ++i) {
      // Elements without bytes carry no string, so they add nothing to the text.
      if (elements[i].bytes != nullptr) append(elements[i].bytes, elements[i].length);
    }
    return 1;
  }
  // The form's content is not run. The flag tells the test to leave the page out of the
  // comparison, since pdftotext would include the form's text.
  int drawFormXObject(std::string_view, const float*, const float*) override {
    forms = true;
    return 1;
  }
  // From here on the operators add nothing to the text and just report 1, as the handlers above
  // do.
  int isPathBoxVisible(const float*, bool) override { return 1; }
  int paintPath(content::RecordingReader&, int, const content::PathRange&, uint32_t) override { return 1; }
  int drawImageXObject(std::string_view) override { return 1; }
  int drawInlineImage(const render::ImageInfo&, const uint8_t*, size_t, size_t) override { return 1; }
  int paintShading(std::string_view) override { return 1; }
  int beginTextObject() override { return 1; }
  int endTextObject(content::RecordingReader&) override { return 1; }

  std::string text;
  bool forms = false;

 private:
  void append(const uint8_t* bytes, size_t length) {
    // The cast relies on setFont, which fills this reference from the font cache and from nowhere
    // else in this class.
    auto* font = static_cast<Font*>(state().font.ref.get());
    if (font == nullptr) return;
    RCPtr<TextMap> map = m_cache.textMap(font->dictionary());
    const uint8_t* end = bytes + length;
    // The loop has no step of its own: nextUnicode moves the cursor past each code, which may be
    // one byte or several.
    for (const uint8_t* cursor = bytes; cursor < end;) {
      const MappedValue value = map->nextUnicode(cursor, end, nullptr);
      // A code can stand for several characters, which then come as a list and are appended in its
      // order. Without a list the single value counts.
      if (value.listBegin == nullptr) {
        appendCharacter(text, value.value);
      } else {
        for (const uint32_t* c = value.listBegin; c < value.listEnd; ++c) appendCharacter(text, *c);
      }
    }
  }

  // Held by reference, so the cache must outlive the consumer. The test creates it once, ahead of
  // the page loop, and all pages share it.
  FontCache& m_cache;
};

// pdftotext's text of page `page` (from 1) without white space.
std::string pdftotextPage(const std::string& path, const std::string& password, int page) {
  // The same number for -f and -l limits the output to one page. Error output is discarded, so a
  // failed run shows by its status; the check below reports it and the function still returns
  // whatever text came out.
  const testio::CommandResult run =
      testio::runCommand("pdftotext -raw -nopgbrk -upw '" + password + "' -f " + std::to_string(page) + " -l " +
                         std::to_string(page) + " '" + path + "' - 2>/dev/null");
  EXPECT_EQ(run.status, 0) << "pdftotext failed on page " << page;
  const std::string& raw = run.output;
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') continue;
    // U+00A0 is C2 A0 in UTF-8. Both bytes are tested because C2 also begins other characters,
    // such as C2 A9. One byte is skipped here and the other by the loop.
    if (c == 0xC2 && i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) == 0xA0) {
      ++i;
      continue;
    }
    // U+3000 takes three bytes, two skipped here and one by the loop. Near the end of the string
    // compare sees fewer bytes and reports a difference, so a cut sequence is kept.
    if (c == 0xE3 && raw.compare(i, 3, "\xE3\x80\x80") == 0) {
      i += 2;
      continue;
    }
    text += raw[i];
  }
  return text;
}

// The UTF-8 characters of `text` sorted, without embedding marks
// (U+202A to U+202E).
std::vector<std::string> sortedCharacters(const std::string& text) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < text.size();) {
    // The lead byte gives the length of the character. A stray continuation byte counts as a
    // character of its own, and substr shortens a sequence that the end of the text cuts off.
    size_t n = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0) {
      n = 4;
    } else if (lead >= 0xE0) {
      n = 3;
    } else if (lead >= 0xC0) {
      n = 2;
    }
    const std::string character = text.substr(i, n);
    i += n;
    // The marks U+202A to U+202E are E2 80 AA to E2 80 AE, so the first two bytes and the range of
    // the third identify them.
    if (character.size() == 3 && character.compare(0, 2, "\xE2\x80") == 0 &&
        static_cast<unsigned char>(character[2]) >= 0xAA && static_cast<unsigned char>(character[2]) <= 0xAE) {
      continue;
    }
    characters.push_back(character);
  }
  // Once sorted, two lists are equal exactly if they hold the same characters equally often,
  // whatever the reading order was.
  std::sort(characters.begin(), characters.end());
  return characters;
}

// The parameter is a file's path relative to the corpus directory; each file is a test of its own.
class TextMapCorpusTest : public ::testing::TestWithParam<std::string> {
 protected:
  AppContext context;
};

TEST_P(TextMapCorpusTest, PageTextAgreesWithPdftotext) {
  const std::string path = std::string(BOOKENGINE_CORPUS_DIR "/") + GetParam();
  const std::string bytes = testio::readFile(path);
  RCPtr<BlockSource> source = store::testing::memorySource(context, bytes);
  store::FileSource description(static_cast<int64_t>(bytes.size()), false);
  store::Store document(*source, description);
  document.openFileStructure();
  // The skip comes after the file structure has been opened, so that much is exercised even where
  // pdftotext is missing.
  if (testio::commandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  // The security handler has to be open before any page is read from an encrypted file. If it does
  // not accept the password, the comparison is pointless and the test stops.
  if (!document.trailer().get("Encrypt").isNull()) {
    ASSERT_TRUE(document.encryption().openSecurityHandler(
        "Standard", store::testing::manifestPassword(BOOKENGINE_CORPUS_DIR, GetParam()).c_str()));
  }
  // pdftotext gets its password from a separate lookup, not the one passed to the security handler
  // above.
  const std::string password = store::testing::peerPassword(BOOKENGINE_CORPUS_DIR, GetParam());
  FontCache cache(context);
  const int32_t clip[4] = {0, 0, 1000, 1000};
  content::GStateFactory factory(context, imaging::Matrix{}, clip);
  int compared = 0;
  for (int32_t page = 0; page < document.pages().pageCount(); ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const store::Dictionary pageDictionary = document.pages().pageDictionary(page);
    const std::string want = pdftotextPage(path, password, page + 1);
    // A new consumer for each page starts with empty text and a cleared forms flag.
    TextConsumer consumer(factory, cache);
    try {
      consumer.runParserWithState(*document.pages().createPageContentParser(pageDictionary, nullptr));
    } catch (const ErrorRecord& error) {
      // An error fails the test but not the loop, so the remaining pages are still compared.
      ADD_FAILURE() << "the page raised " << error.code;
      continue;
    }
    if (want.empty() && consumer.text.empty()) continue;
    // Whether a page uses forms is known only after its content has run, so pages are left out
    // here and not before parsing. An error on such a page is therefore still reported.
    if (consumer.forms || !pageDictionary.get("Annots").isNull()) continue;
    // These bytes are U+202B, the mark that opens a right-to-left embedding. One of them is enough
    // to compare the whole page without regard to order.
    if (want.find("\xE2\x80\xAB") != std::string::npos) {
      EXPECT_EQ(sortedCharacters(consumer.text), sortedCharacters(want));
    } else {
      EXPECT_EQ(consumer.text, want);
    }
    ++compared;
  }
  // Pages left out are not failures, so the number actually compared is recorded in the test
  // report.
  RecordProperty("pages", compared);
}

INSTANTIATE_TEST_SUITE_P(Corpus, TextMapCorpusTest,
                         ::testing::ValuesIn(corpusPdfFiles(BOOKENGINE_CORPUS_DIR)),
                         [](const auto& info) { return corpusTestName(info.param); });

}  // namespace
}  // namespace quorrin::pdf::text

#endif
