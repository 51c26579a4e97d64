// Every XHTML chapter of the corpus EPUBs expanded through the built-in
// definitions and its flow laid out into pages of 600 x 800 px in the
// square face: every letter of the flow stands on the pages once, in order,
// with no warning, and the page count is near mutool's for the same chapter
// at the same geometry (tests/data/layout/mutool_page_counts.txt, written by
// tests/layout/oracle/page_counts.sh).

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "xhtml_layout_harness.h"

namespace layout {
namespace {

// The letters (no white space) of the text below node.
void appendLetters(const mdom::Node& node, std::string* out) {
  mdom::Traversal* t = node.traversal();
  const int kind = mdom::nodeKind(t->nodeType(node));
  if (kind == mdom::kTextNode || kind == mdom::kCDATASectionNode) {
    uft::Value text;
    t->textValue(&text, node, 0, -1);
    text = text.toString();
    for (size_t i = 0; i < uft::String::length(text); ++i) {
      const unsigned char c = static_cast<unsigned char>(uft::String::data(text)[i]);
      if (c > 0x20) out->push_back(static_cast<char>(c));
    }
    return;
  }
  if (kind != mdom::kElementNode) return;
  mdom::Node child = node;
  // A child may lie in another layer of the expansion: each node moves by its own traversal.
  for (t->moveToChild(child, 0, false); !child.isNull(); child.traversal()->moveToSibling(child, 1, false)) {
    appendLetters(child, out);
  }
}

struct Chapter {
  std::string path;
  int32_t mutoolPages = 0;
};

// mutool's page counts, chapters by book.
std::map<std::string, std::vector<Chapter>> mutoolPageCounts() {
  std::map<std::string, std::vector<Chapter>> books;
  std::ifstream table(BOOKENGINE_TEST_DATA "/layout/mutool_page_counts.txt");
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string book;
    Chapter chapter;
    if (fields >> book >> chapter.path >> chapter.mutoolPages) books[book].push_back(chapter);
  }
  return books;
}

std::vector<std::string> bookNames() {
  std::vector<std::string> names;
  for (const auto& entry : mutoolPageCounts()) names.push_back(entry.first);
  return names;
}

// Books in scripts the square face has no letters for.
const std::set<std::string> kOtherScripts = {"israelsailing-hebrew.epub", "regime-anticancer-arabic.epub"};

class CorpusChapterTest : public testing::TestWithParam<std::string> {};

TEST_P(CorpusChapterTest, EveryLetterOfEachChapterOnItsPagesOnceInOrder) {
  const std::string book = std::string(BOOKENGINE_CORPUS_DIR) + "/epub/" + GetParam();
  const std::vector<Chapter> chapters = mutoolPageCounts()[GetParam()];
  for (const Chapter& chapter : chapters) {
    SCOPED_TRACE(chapter.path);
    const std::string xhtml = testio::commandOutput("unzip -p '" + book + "' '" + chapter.path + "'");
    ASSERT_FALSE(xhtml.empty());
    test::XhtmlFlow flow(xhtml, 600, 800, true);
    ASSERT_TRUE(flow.found);
    EXPECT_TRUE(flow.flow->finished());

    std::string expected;
    appendLetters(flow.sourceRoot, &expected);
    std::string shown;
    for (int32_t i = 0; i < flow.pageCount; ++i) {
      for (const std::string& text : flow.page(i).texts) {
        for (char c : text) {
          if (static_cast<unsigned char>(c) > 0x20) shown.push_back(c);
        }
      }
    }
    EXPECT_EQ(shown.size(), expected.size());
    const size_t at = std::mismatch(shown.begin(), shown.end(), expected.begin(), expected.end()).first - shown.begin();
    EXPECT_TRUE(shown == expected) << "from letter " << at << " shown \"" << shown.substr(at, 40) << "\", expected \""
                                   << expected.substr(at, 40) << '"';
    EXPECT_TRUE(flow.reporter.warnings.empty()) << flow.reporter.warnings.front();
    // Plausibility: within 15% of mutool's count, or one page. The square
    // face has no Hebrew or Arabic letters: mutool sets them in a narrower
    // face of its own, the engine in squares of 1em, so those books' counts
    // compare nothing.
    if (kOtherScripts.count(GetParam()) != 0) continue;
    const int32_t off = std::abs(flow.pageCount - chapter.mutoolPages);
    EXPECT_TRUE(off <= 1 || off <= 0.15 * chapter.mutoolPages)
        << flow.pageCount << " pages, mutool " << chapter.mutoolPages;
  }
}

INSTANTIATE_TEST_SUITE_P(Books, CorpusChapterTest, testing::ValuesIn(bookNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(0, info.param.find('.'));
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// On a right-to-left line each run of the line shows its own letters, in
// its own place: an inline element's run takes no letters of the text
// before it, and no two runs overlap. The same line in Latin letters too.
TEST(CorpusChapterTest, RunsOfARightToLeftLineShowTheirOwnLettersApart) {
  struct Case {
    const char* paragraph;
    std::vector<std::string> runs;  // as each text area shows them
  };
  const Case kCases[] = {
      {"\u05d0\u05d1\u05d2 \u05d3\u05d4\u05d5<span>\u05d6\u05d7</span>.",
       {"\u05d0\u05d1\u05d2 \u05d3\u05d4\u05d5", "\u05d6\u05d7", "."}},
      {"abc def<span>gh</span>.", {"abc def", "gh", "."}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.paragraph);
    test::XhtmlFlow flow(std::string("<html xmlns='http://www.w3.org/1999/xhtml'><head/><body dir='rtl' "
                                     "style='text-align:right'><p>") +
                             c.paragraph + "</p></body></html>",
                         600, 800, true);
    ASSERT_TRUE(flow.found);
    ASSERT_EQ(flow.pageCount, 1);
    const test::AreaWalk page = flow.page(0);
    EXPECT_EQ(page.texts, c.runs);
    for (size_t i = 0; i < page.textBoxes.size(); ++i) {
      const test::Rect& a = page.textBoxes[i];
      for (size_t k = 0; k < i; ++k) {
        const test::Rect& b = page.textBoxes[k];
        EXPECT_TRUE(a.x + a.width <= b.x + 0.01f || b.x + b.width <= a.x + 0.01f)
            << page.texts[i] << " at " << a.x << "+" << a.width << " over " << page.texts[k] << " at " << b.x << "+"
            << b.width;
      }
    }
  }
}

}  // namespace
}  // namespace layout

#endif  // BOOKENGINE_CORPUS_DIR
