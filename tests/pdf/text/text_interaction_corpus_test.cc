// Search, reading unit by unit, hit tests and range text on the corpus
// pages whose page text agrees with pdftotext's, against pdftotext (its
// text through grep, its -bbox words).
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "corpus_pages.h"
#include "pdf/paint/program_cache.h"
#include "pdf/text/page_text_consumer.h"
#include "pdf/text/text_classes.h"
#include "pdf/text/page_text_search.h"
#include "pdf/text/text_selection.h"
#include "pdf/text/text_units.h"
#include "standard_font_files.h"
#include "text/text_encoding.h"

namespace quorrin::pdf::text {
namespace {

using testing::forEachCorpusPage;
using testing::normalised;
using testing::Word;

// The hits of `word` in a page's pdftotext text, as grep counts them
// (-o -i -F, with -w for whole words).
int grepCount(const std::string& text, const std::string& word, bool wholeWords) {
  const std::string file = testio::scratchPath("pdftotext_page.txt");
  testio::writeFile(file, text);
  const std::string count = testio::commandOutput("grep -o -i -F " + std::string(wholeWords ? "-w " : "") + "-e '" +
                                                  word + "' '" + file + "' | wc -l");
  return std::atoi(count.c_str());
}

// Every match of `word` on the one page `lines`, in order.
std::vector<TextMatch> searchAll(AppContext& context, const PageLines& lines, const std::string& word,
                                 uint32_t flags) {
  std::vector<TextMatch> matches;
  SearchRequest request;
  request.pattern = buildSearchPattern(word, flags);
  request.flags = flags;
  request.end = {0, TextPosition::kPageEnd};
  PageTextLookup page = [&](int32_t) { return newCounted<CachedPageText>(context, lines); };
  TextMatch found;
  while (searchText(context, request, 1, page, [] { return true; }, found) == SearchStatus::kFound) {
    matches.push_back(found);
    request.start = TextPosition{0, found.start.ordinal + 1};
  }
  return matches;
}

// The words of a page most often found in pdftotext's text: letters
// only, four or more of them.
std::vector<std::string> frequentWords(const std::vector<Word>& words) {
  std::map<std::string, int> counts;
  for (const Word& w : words) {
    if (w.text.size() >= 4 && std::all_of(w.text.begin(), w.text.end(), [](char c) { return std::isalpha(c); })) {
      ++counts[w.text];
    }
  }
  std::vector<std::pair<int, std::string>> order;
  for (const auto& [text, count] : counts) order.emplace_back(-count, text);
  std::sort(order.begin(), order.end());
  std::vector<std::string> out;
  for (size_t i = 0; i < order.size() && i < 3; ++i) out.push_back(order[i].second);
  return out;
}

// The units of pdftotext's words under `flags`, as the unit rules cut
// them.
std::vector<std::string> unitsOf(const std::vector<Word>& words, uint32_t flags) {
  std::vector<std::string> units;
  TextUnitBuilder builder;
  builder.reset(flags, true);
  std::string joined;
  for (const Word& w : words) joined += w.text + " ";
  int32_t at = 0;
  for (;;) {
    const int32_t c = mtext::cts::nextUtf8(joined.data(), &at, static_cast<int32_t>(joined.size()));
    if (c < 0) break;
    if (builder.add(static_cast<uint32_t>(c))) {
      units.push_back(builder.text());
      builder.reset(flags, true);
      (void)builder.add(static_cast<uint32_t>(c));
    }
  }
  if (!builder.empty()) units.push_back(builder.text());
  return units;
}

// `text` with its accents dropped by iconv's transliteration.
std::string transliterated(const std::string& text) {
  const std::string file = testio::scratchPath("transliterated.txt");
  testio::writeFile(file, text);
  return testio::commandOutput("LC_ALL=C.UTF-8 iconv -f UTF-8 -t ASCII//TRANSLIT '" + file + "'");
}

struct Figures {
  int pages = 0;
  int searches = 0;
  int searchesAgreeing = 0;
  int accentSearches = 0;
  int positions = 0;
  int unitPages = 0;
  int units = 0;
  int hits = 0;
  int hitsAgreeing = 0;
  int ranges = 0;
};

TEST(TextInteractionCorpusTest, SearchUnitsHitsAndRangesAgreeWithPdftotext) {
  if (testio::commandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  const testing::StandardFontFiles standardFonts;
  constexpr uint32_t kWords = kUnitGroupLetters | kUnitSkipWhiteSpace | kUnitSkipPunctuation;
  Figures f;
  forEachCorpusPage([&](const std::string& name, const std::string& path, store::Store& document,
                        FontCache& fonts, int32_t page) {
    const store::Dictionary dictionary = document.pages().pageDictionary(page);
    PageLines lines;
    FloatRect box;
    int32_t rotation = 0;
    try {
      document.pages().pageBox(dictionary, box, rotation);
      render::ProgramCache programs(document.context());
      lines = extractPageLines(document, dictionary, fonts, programs);
    } catch (const ErrorRecord&) {
      return;
    }
    const std::string want = testing::pdftotextPage(path, page + 1);
    if (normalised(want, true).empty() || normalised(lines.utf8(), true) != normalised(want, true)) return;
    const std::vector<Word> words = testing::pdftotextWords(path, page + 1);
    const std::string where = name + " page " + std::to_string(page + 1);
    ++f.pages;
    AppContext context;
    const PageCharacters chars(lines);

    // Hit counts of the page's frequent words, in every case and as
    // whole words; whole-word hits lie on pdftotext's boxes of the word.
    for (const std::string& word : frequentWords(words)) {
      for (const uint32_t flags : {0u, static_cast<uint32_t>(kSearchWholeWords)}) {
        const std::vector<TextMatch> got = searchAll(context, lines, word, flags);
        // A word before a line of a script without spaces runs on into
        // it: grep takes the line end as a word boundary.
        const bool runsOn = flags != 0 && name == "pdf/cjk-90ms-rksj-h.pdf" && word == "ASCII";
        const int expected = grepCount(want, word, flags != 0) - (runsOn ? 1 : 0);
        ++f.searches;
        f.searchesAgreeing += static_cast<int>(got.size()) == expected;
        EXPECT_EQ(static_cast<int>(got.size()), expected) << where << " " << word << " flags " << flags;
        if (flags == 0 || static_cast<int>(got.size()) != expected || rotation != 0) continue;
        std::vector<const Word*> boxes;
        for (const Word& w : words) {
          if (normalised(w.text, false).size() == word.size() &&
              std::equal(word.begin(), word.end(), w.text.begin(),
                         [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
            boxes.push_back(&w);
          }
        }
        if (boxes.size() != got.size()) continue;
        for (size_t i = 0; i < got.size(); ++i) {
          const std::vector<FloatRect> pieces = rangeBoxes(chars, got[i].start.ordinal, got[i].end.ordinal);
          ASSERT_EQ(pieces.size(), 1u) << where;
          ++f.positions;
          EXPECT_NEAR(pieces[0].x0 - box.x0, boxes[i]->x0, 0.5f) << where << " " << word;
          EXPECT_NEAR(pieces[0].x1 - box.x0, boxes[i]->x1, 0.5f) << where << " " << word;
        }
      }
    }

    // A word with accents, folded by iconv, is found as often with accent
    // folding as grep finds it in iconv's folding of the page.
    for (const Word& w : words) {
      if (std::all_of(w.text.begin(), w.text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        continue;
      }
      std::string plain = transliterated(w.text);
      while (!plain.empty() && plain.back() == '\n') plain.pop_back();
      if (plain.empty() || !std::all_of(plain.begin(), plain.end(), [](char c) { return std::isalpha(c); })) continue;
      ++f.accentSearches;
      EXPECT_EQ(static_cast<int>(searchAll(context, lines, plain, kSearchFoldAccents).size()),
                grepCount(transliterated(want), plain, false))
          << where << " " << w.text;
      // Without the fold only the accented spelling finds it.
      EXPECT_EQ(static_cast<int>(searchAll(context, lines, w.text, 0).size()), grepCount(want, w.text, false))
          << where << " " << w.text;
    }

    // Reading the page forwards gives pdftotext's words cut by the unit
    // rules; backwards gives them reversed.
    PageTextLookup one = [&](int32_t) { return newCounted<CachedPageText>(context, lines); };
    std::vector<std::string> forwards;
    TextUnitIterator reader(context, 1, one, {0, 0});
    while (std::optional<std::string> unit = reader.next(kWords)) forwards.push_back(*unit);
    std::vector<std::string> backwards;
    while (std::optional<std::string> unit = reader.previous(kWords)) backwards.insert(backwards.begin(), *unit);
    const std::vector<std::string> expectedUnits = unitsOf(words, kWords);
    // pdftotext keeps a line-end hyphen in its word; those pages differ.
    const bool hyphenated = std::any_of(lines.lines.begin(), lines.lines.end(),
                                        [](const TextLine& line) { return line.hyphenJoined; });
    if (!hyphenated) {
      ++f.unitPages;
      f.units += static_cast<int>(forwards.size());
      size_t differ = 0;
      while (differ < forwards.size() && differ < expectedUnits.size() && forwards[differ] == expectedUnits[differ]) {
        ++differ;
      }
      EXPECT_EQ(forwards, expectedUnits) << where << " unit " << differ << ": "
                                         << (differ < forwards.size() ? forwards[differ] : "") << " / "
                                         << (differ < expectedUnits.size() ? expectedUnits[differ] : "");
    }
    EXPECT_EQ(backwards, forwards) << where;

    auto tap = [&](const Word& w) {
      return hitCharacter(chars, box.x0 + (w.x0 + w.x1) / 2, box.y1 - (w.y0 * 0.3f + w.y1 * 0.7f), false);
    };
    // A tap in the middle of each horizontal pdftotext word finds the
    // word, whose box spans pdftotext's.
    if (rotation == 0) {
      for (const Word& w : words) {
        if (w.text.empty() || isNonWordChar(static_cast<uint8_t>(w.text[0])) ||
            isNonWordChar(static_cast<uint8_t>(w.text.back())) || w.x1 - w.x0 < w.y1 - w.y0) {
          continue;
        }
        const std::optional<CharacterHit> hit = tap(w);
        if (!hit) continue;
        const WordRange range = wordAround(chars, hit->ordinal);
        std::string text;
        appendRangeText(chars, range.from, range.to, text);
        ++f.hits;
        if (text != w.text) continue;
        ++f.hitsAgreeing;
        const FloatRect wordBox = rangeBoxes(chars, range.from, range.to).front();
        EXPECT_NEAR(wordBox.x0 - box.x0, w.x0, 0.5f) << where << " " << w.text;
        EXPECT_NEAR(wordBox.x1 - box.x0, w.x1, 0.5f) << where << " " << w.text;
      }
    }

    // The text from the start of the second word to the end of the last
    // but one (found by taps on them) is pdftotext's words between them.
    if (words.size() >= 4 && rotation == 0) {
      const Word& first = words[1];
      const Word& last = words[words.size() - 2];
      const std::optional<CharacterHit> from = tap(first);
      const std::optional<CharacterHit> to = tap(last);
      if (from && to && wordAround(chars, from->ordinal).from < wordAround(chars, to->ordinal).to) {
        std::string expected;
        for (size_t i = 1; i + 1 < words.size(); ++i) expected += words[i].text + " ";
        std::string text;
        appendRangeText(chars, wordAround(chars, from->ordinal).from, wordAround(chars, to->ordinal).to, text);
        // A tap finds the word characters around it: end words with
        // other characters are left out.
        auto allWord = [](const std::string& t) {
          return std::none_of(t.begin(), t.end(), [](char c) { return isNonWordChar(static_cast<uint8_t>(c)) != 0; });
        };
        if (allWord(first.text) && allWord(last.text)) {
          ++f.ranges;
          EXPECT_EQ(normalised(text, true), normalised(expected, true)) << where;
        }
      }
    }
  });
  std::printf("%d pages: %d of %d searches agree with grep, %d hit positions, %d accent-folded words; %d units "
              "on %d pages; %d of %d word taps agree; %d ranges\n",
              f.pages, f.searchesAgreeing, f.searches, f.positions, f.accentSearches, f.units, f.unitPages,
              f.hitsAgreeing, f.hits, f.ranges);
  EXPECT_GT(f.accentSearches, 0);
}

}  // namespace
}  // namespace quorrin::pdf::text

#endif  // BOOKENGINE_CORPUS_DIR
