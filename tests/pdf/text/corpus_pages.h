#pragma once

// What pdftotext makes of a page, and the corpus pages for the page-text
// tests.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../store/corpus_files.h"
#include "../store/memory_source.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/store/store.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::text::testing {

// `text` with every run of white space (and no-break and ideographic
// spaces) as one space, none at the ends; `keepSpaces` false drops them all.
inline std::string normalised(const std::string& text, bool keepSpaces) {
  std::string out;
  bool space = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t skip = 0;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') skip = 1;
    if (c == 0xC2 && text.compare(i, 2, "\xC2\xA0") == 0) skip = 2;
    if (c == 0xE3 && text.compare(i, 3, "\xE3\x80\x80") == 0) skip = 3;
    if (skip > 0) {
      space = true;
      i += skip - 1;
      continue;
    }
    if (space && keepSpaces && !out.empty()) out += ' ';
    space = false;
    out += text[i];
  }
  return out;
}

inline std::string pdftotextPage(const std::string& path, int page) {
  return testio::runCommand("pdftotext -nopgbrk -enc UTF-8 -f " + std::to_string(page) + " -l " +
                            std::to_string(page) + " '" + path + "' - 2>/dev/null")
      .output;
}

#ifdef BOOKENGINE_CORPUS_DIR
// Runs `body` over every page of every corpus PDF that opens
// (without a password), with the document's font cache.
inline void forEachCorpusPage(
    const std::function<void(const std::string&, const std::string&, store::Store&, FontCache&, int32_t)>& body) {
  for (const std::string& name : store::testing::corpusPdfFiles(BOOKENGINE_CORPUS_DIR)) {
    const std::string path = std::string(BOOKENGINE_CORPUS_DIR "/") + name;
    AppContext context;
    const std::string bytes = testio::readFile(path);
    RCPtr<BlockSource> source = store::testing::memorySource(context, bytes);
    store::FileSource description(static_cast<int64_t>(bytes.size()), false);
    store::Store document(*source, description);
    try {
      document.openFileStructure();
      if (!document.trailer().get("Encrypt").isNull() && !document.encryption().openSecurityHandler("Standard", "")) continue;
    } catch (const ErrorRecord&) {
      continue;
    }
    FontCache fonts(context);
    for (int32_t page = 0; page < document.pages().pageCount(); ++page) body(name, path, document, fonts, page);
  }
}
#endif  // BOOKENGINE_CORPUS_DIR

// One word with its box in pdftotext's frame: x from the page box's left,
// y down from its top.
struct Word {
  std::string text;
  float x0, y0, x1, y1;
  bool horizontal = true;
};

inline std::string unescaped(std::string text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : kEntities) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::strlen(entity), character);
    }
  }
  return text;
}

inline std::vector<Word> pdftotextWords(const std::string& path, int page) {
  const std::string xml = testio::runCommand("pdftotext -bbox -enc UTF-8 -f " + std::to_string(page) + " -l " +
                                             std::to_string(page) + " '" + path + "' - 2>/dev/null")
                              .output;
  std::vector<Word> words;
  for (size_t at = xml.find("<word "); at != std::string::npos; at = xml.find("<word ", at + 1)) {
    Word w;
    if (std::sscanf(xml.c_str() + at, "<word xMin=\"%f\" yMin=\"%f\" xMax=\"%f\" yMax=\"%f\"", &w.x0, &w.y0, &w.x1,
                    &w.y1) != 4) {
      continue;
    }
    const size_t start = xml.find('>', at) + 1;
    w.text = unescaped(xml.substr(start, xml.find("</word>", start) - start));
    words.push_back(w);
  }
  return words;
}

}  // namespace quorrin::pdf::text::testing
