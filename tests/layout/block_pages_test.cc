// Blocks broken across pages against weasyprint's pages of the same XHTML
// (tests/data/layout/weasyprint_block_pages.txt, written by
// oracle/block_pages.sh): forced breaks and breaks between blocks, a block
// 300 tall split 120 / 180, a top margin dropped at the top of a page, the
// widows and orphans of a paragraph, and two columns 100 wide at 0 and 110, filled from the right in a
// right-to-left language. Each book goes through the built-in definitions
// and the paginator, its page masters included, with text in the square
// face; every word is compared by its page and its position on the page.
// Where the engine differs on purpose, the case gives the engine's words
// and the reason. Then the master each page width gets: the number of
// columns on the page. Last, one paragraph over many pages: every
// character shown once, and past the most a paragraph holds a warning.

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "layout/paginator.h"
#include "style/css_length.h"
#include "text/text_run.h"
#include "textlayout/text_engine.h"
#include "xhtml_layout_harness.h"

namespace layout {
namespace {

struct Word {
  int page;
  std::string text;
  float x;
  float baseline;
  bool operator==(const Word& o) const {
    return page == o.page && text == o.text && std::abs(x - o.x) <= 0.5f && std::abs(baseline - o.baseline) <= 0.5f;
  }
};

std::ostream& operator<<(std::ostream& out, const Word& word) {
  return out << word.page << " " << word.text << " " << word.x << " " << word.baseline;
}

bool inPageOrder(const Word& a, const Word& b) {
  if (a.page != b.page) return a.page < b.page;
  return a.x != b.x ? a.x < b.x : a.baseline < b.baseline;
}

// The body of xhtml laid out by the paginator over the built-in page
// masters, on pages of width by height, for a reader whose font size is
// rootFontSize and a book in language (none when null).
struct XhtmlPages {
  XhtmlPages(const std::string& xhtml, unsigned width, unsigned height, float rootFontSize = 16,
             const char* language = nullptr)
      : book(xhtml, width, height, nullptr, test::laidOutServices()) {
    book.processor->environment().setViewportEnvironment(0, css::Length::make(float(width), "px"),
                                                         css::Length::make(float(height), "px"));
    const mdom::Node body = mdom::elementAt(book.splicedRoot(), {0, 1});
    if (body.isNull()) return;
    environment.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
    environment.rootFont = rootFontSize;
    if (language != nullptr) environment.language = uft::String::atomFromCString(language);
    context = std::make_unique<LayoutContext>(&environment, documentTextEngines(), false, -1, &reporter);
    context->pushElement(book.inMode(body, 8), 0);
    paginator = std::make_unique<Paginator>(context.get());
    paginator->start();
    sequence = context->areas().areaAt(context->elements().depth());
    // The area tree's root is the page set of the binding that holds the page sequence.
    sourceRoot = context->elements().frame(context->elements().depth() - 1).node;
    finished = paginator->layoutPages(100) == 1;
  }
  [[nodiscard]] int32_t pageCount() const { return sequence != nullptr ? childCount(sequence) : 0; }
  [[nodiscard]] test::AreaWalk page(int32_t i) const {
    test::AreaWalk walk;
    walk.sourceRoot = sourceRoot;
    walk.walk(childAt(sequence, i), 0, 0, false);
    return walk;
  }
  // Every word shown, by page, then from left to right and top to bottom.
  [[nodiscard]] std::vector<Word> words() const {
    std::vector<Word> words;
    for (int32_t p = 0; p < pageCount(); ++p) {
      const test::AreaWalk walk = page(p);
      for (size_t i = 0; i < walk.texts.size(); ++i) {
        if (walk.textBoxes[i].width > 0) {
          words.push_back({p, walk.texts[i], walk.textBoxes[i].x, walk.textBoxes[i].y + 8});
        }
      }
    }
    std::sort(words.begin(), words.end(), inPageOrder);
    return words;
  }

  xda::test::Book book;
  test::TestEnvironment environment;
  test::RecordingReporter reporter;
  std::unique_ptr<LayoutContext> context;
  std::unique_ptr<Paginator> paginator;
  AreaTreeNode* sequence = nullptr;
  mdom::Node sourceRoot;
  bool finished = false;
};

std::string xhtml(const std::string& bodyAttributes, const std::string& bodyStyle, const std::string& content) {
  return "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title></head><body" + bodyAttributes +
         " style='margin:0;" + bodyStyle + "'><div style='font:10px/10px Ahem'>" + content + "</div></body></html>";
}

// Blocks of one word each, prefix and their numbers from first to end,
// with the given attributes.
std::string lines(int first, int end, const std::string& prefix, const std::string& attributes = "") {
  std::string out;
  for (int n = first; n < end; ++n) {
    out += "<div" + (attributes.empty() ? "" : " " + attributes) + ">" + prefix + std::to_string(n) + "</div>";
  }
  return out;
}

// Words of one word per line: prefix and their numbers from first to end,
// at x on page, the first on baseline and each next one 10 lower.
std::vector<Word> stacked(int page, int first, int end, const std::string& prefix, float x, float baseline) {
  std::vector<Word> words;
  for (int n = first; n < end; ++n) {
    words.push_back({page, prefix + std::to_string(n), x, baseline + 10.0f * (n - first)});
  }
  return words;
}

std::vector<Word> joined(std::initializer_list<std::vector<Word>> parts) {
  std::vector<Word> all;
  for (const std::vector<Word>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::map<std::string, std::vector<Word>> weasyprintPages() {
  std::ifstream data(BOOKENGINE_TEST_DATA "/layout/weasyprint_block_pages.txt");
  std::map<std::string, std::vector<Word>> pages;
  std::string text;
  while (std::getline(data, text)) {
    std::istringstream fields(text);
    std::string name;
    Word word{};
    if (fields >> name >> word.page >> word.text >> word.x >> word.baseline) pages[name].push_back(word);
  }
  for (auto& entry : pages) std::sort(entry.second.begin(), entry.second.end(), inPageOrder);
  return pages;
}

// The engine takes its two columns from the page master that
// oeb-column-number names, 1.5em apart (10px for a reader's font of
// 6.67px); weasyprint from the body's columns.
const std::string kColumns = "column-count:2;column-gap:10px;column-fill:auto;oeb-column-number:2";

struct Case {
  const char* name;
  unsigned width;
  unsigned height;
  std::string bodyAttributes;
  std::string bodyStyle;
  std::string content;
  std::vector<Word> engine;  // where the engine differs on purpose
  struct Piece {
    int page;
    float y;
    float height;
  };
  std::vector<Piece> pieces;  // pieces of a broken box that must stand on the pages
  float rootFontSize = 16;
  const char* language = nullptr;
};

TEST(BlockPagesTest, BlocksBreakAcrossPagesAsWeasyprintBreaksThem) {
  std::map<std::string, std::vector<Word>> weasyprint = weasyprintPages();
  ASSERT_FALSE(weasyprint.empty());
  const Case cases[] = {
      {"breaks",
       200,
       200,
       "",
       "",
       "<div>a0</div><div style='page-break-after:always'>a1</div><div>a2</div>"
       "<div style='page-break-before:always'>a3</div><div style='height:150px'>a4</div><div "
       "style='height:100px'>a5</div><div style='page-break-after:always'>a6</div><div "
       "style='page-break-before:always'>a7</div>",
       // The page ends after a5's line, not before a5 as in weasyprint: the
       // rest of its set height, 90, carries over to the next page.
       {{0, "a0", 0, 8},
        {0, "a1", 0, 18},
        {1, "a2", 0, 8},
        {2, "a3", 0, 8},
        {2, "a4", 0, 18},
        {2, "a5", 0, 168},
        {3, "a6", 0, 98},
        {4, "a7", 0, 8}},
       {{2, 160, 10}, {3, 0, 90}}},
      {"split-lines",
       200,
       200,
       "",
       "",
       "<div style='height:80px'>b0</div><div>" + lines(0, 30, "l") + "</div><div>b1</div>",
       {},
       {{0, 80, 120}, {1, 0, 180}}},
      {"split-height",
       200,
       200,
       "",
       "",
       "<div style='height:80px'>b0</div><div style='height:300px'>" + lines(0, 15, "l") + "</div><div>b1</div>",
       // Broken after 120 on the first page, the block keeps the 180 left of
       // its height on the next; weasyprint moves a block of set height
       // that does not fit to the next page whole.
       joined({{{0, "b0", 0, 8}}, stacked(0, 0, 12, "l", 0, 88), stacked(1, 12, 15, "l", 0, 8), {{1, "b1", 0, 188}}}),
       {{0, 80, 120}, {1, 0, 180}}},
      {"margins",
       200,
       200,
       "",
       "",
       "<div style='height:150px'>c0</div><div style='margin-top:80px'>c1</div>"
       "<div style='margin-top:20px;page-break-after:always'>c2</div><div style='margin-top:30px'>c3</div>",
       // A block that starts a page after the first loses its top margin
       // after a forced break too, where weasyprint keeps it.
       {{0, "c0", 0, 8}, {1, "c1", 0, 8}, {1, "c2", 0, 38}, {2, "c3", 0, 8}},
       {}},
      {"between", 200, 200, "", "", lines(0, 12, "m", "style='margin-top:15px'"), {}, {}},
      {"widows",
       200,
       200,
       "",
       "",
       "<div style='height:170px'>p0</div><div>w0<br/>w1<br/>w2<br/>w3</div><div>p1</div>",
       // A line break counts as preformatted text, which gives its
       // paragraph widows of 1: the last line may stand alone.
       {{0, "p0", 0, 8}, {0, "w0", 0, 178}, {0, "w1", 0, 188}, {0, "w2", 0, 198}, {1, "w3", 0, 8}, {1, "p1", 0, 18}},
       {}},
      {"widows-wrap",
       200,
       200,
       "",
       "",
       "<div style='height:170px'>p0</div><div>aaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbb "
       "ccccccccccccccccccc ddddddddddddddddddd</div><div>p1</div>",
       // A break inside a paragraph needs more than its widows' worth of
       // lines after it, as the text engine estimates them (half an em a
       // letter): two lines do not do, and the paragraph moves whole.
       {{0, "p0", 0, 8},
        {1, "aaaaaaaaaaaaaaaaaaa", 0, 8},
        {1, "bbbbbbbbbbbbbbbbbbb", 0, 18},
        {1, "ccccccccccccccccccc", 0, 28},
        {1, "ddddddddddddddddddd", 0, 38},
        {1, "p1", 0, 48}},
       {}},
      {"orphans",
       200,
       200,
       "",
       "",
       "<div style='height:190px'>p0</div><div>o0<br/>o1<br/>o2</div><div>p1</div>",
       {},
       {}},
      {"columns", 210, 100, "", kColumns, lines(10, 35, "columned"), {}, {}, 20.0f / 3},
      // The engine orders the columns by the book's language, not by the
      // body's direction: with direction alone it fills the left one first.
      {"columns-rtl",
       210,
       100,
       " lang='he' xml:lang='he'",
       kColumns + ";direction:rtl",
       lines(10, 35, "columned"),
       {},
       {},
       20.0f / 3,
       "he"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(weasyprint.count(c.name), 1u);
    XhtmlPages pages(xhtml(c.bodyAttributes, c.bodyStyle, c.content), c.width, c.height, c.rootFontSize, c.language);
    ASSERT_NE(pages.sequence, nullptr);
    EXPECT_TRUE(pages.finished);
    const std::vector<Word> got = pages.words();
    const std::vector<Word>& want = c.engine.empty() ? weasyprint[c.name] : c.engine;
    EXPECT_EQ(got, want);
    if (!c.engine.empty()) EXPECT_NE(got, weasyprint[c.name]) << "agrees with weasyprint now";
    for (const Case::Piece& piece : c.pieces) {
      ASSERT_LT(piece.page, pages.pageCount());
      const std::vector<test::Rect> boxes = pages.page(piece.page).boxes;
      EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                              [&](const test::Rect& box) { return box.y == piece.y && box.height == piece.height; }))
          << "no piece " << piece.height << " tall at " << piece.y << " on page " << piece.page;
    }
    EXPECT_TRUE(pages.reporter.warnings.empty()) << pages.reporter.warnings.front();
  }
}

// The language group that orders the columns is read once, when the first
// page is laid out: a book in no language whose body is in Hebrew fills the
// same column first on every page, though the flow stands in the Hebrew
// body from the second page on.
TEST(BlockPagesTest, ColumnsKeepTheirOrderOnEveryPage) {
  XhtmlPages pages(xhtml(" lang='he' xml:lang='he'", kColumns, lines(10, 60, "columned")), 210, 100, 20.0f / 3);
  ASSERT_NE(pages.sequence, nullptr);
  ASSERT_GE(pages.pageCount(), 3);
  for (int32_t p = 0; p < pages.pageCount(); ++p) {
    const test::AreaWalk page = pages.page(p);
    ASSERT_FALSE(page.textBoxes.empty()) << p;
    EXPECT_EQ(page.textBoxes.front().x, pages.page(0).textBoxes.front().x) << "page " << p;
  }
}

// The built-in masters give a page of 61.5em or more two columns and one
// of 93em or more three, 1.5em apart (the em of a reader's font of 16px):
// the columns of the first page, by their offsets, when the text fills
// them all.
TEST(BlockPagesTest, PageWidthChoosesOneTwoOrThreeColumns) {
  const struct {
    unsigned width;
    std::vector<float> columns;
  } kCases[] = {
      {983, {0}},
      {984, {0, 504}},
      {1487, {0, 755.5f}},
      {1488, {0, 504, 1008}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.width);
    XhtmlPages pages(xhtml("", "", lines(0, 40, "w")), c.width, 100);
    ASSERT_NE(pages.sequence, nullptr);
    ASSERT_GE(pages.pageCount(), 1);
    AreaTreeNode* page = childAt(pages.sequence, 0);
    std::vector<float> columns;
    for (AreaTreeNode* column = childAt(page, 0); column != nullptr; column = column->next) {
      columns.push_back(column->x);
    }
    EXPECT_EQ(columns, c.columns);
    EXPECT_TRUE(pages.reporter.warnings.empty()) << pages.reporter.warnings.front();
  }
}

// The text of every page, in order, without its white space.
std::string shownCharacters(const XhtmlPages& pages) {
  std::string shown;
  for (int32_t p = 0; p < pages.pageCount(); ++p) {
    for (const std::string& text : pages.page(p).texts) shown += text;
  }
  shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
  return shown;
}

// Numbered words, a styled run among them and a word longer than many
// lines, to `length` characters.
std::string longParagraphText(size_t length) {
  std::string text;
  for (int n = 0; text.size() < length; ++n) {
    text += n % 997 == 500 ? "<span style='color:red'>styled " + std::to_string(n) + "</span> "
            : n % 1499 == 700 ? std::string(300, 'x') + " "
                              : "w" + std::to_string(n) + " ";
  }
  text.pop_back();
  return text;
}

std::string withoutMarkup(std::string text) {
  for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<')) {
    text.erase(open, text.find('>', open) - open + 1);
  }
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// A paragraph of some 25 pages goes on where each page ended: nothing is
// left out or shown twice, and no warning.
TEST(BlockPagesTest, AParagraphOverManyPagesShowsEveryCharacterOnce) {
  const std::string text = longParagraphText(40000);
  XhtmlPages pages(xhtml("", "", text), 400, 400);
  ASSERT_TRUE(pages.finished);
  EXPECT_GE(pages.pageCount(), 20);
  EXPECT_EQ(shownCharacters(pages), withoutMarkup(text));
  EXPECT_TRUE(pages.reporter.warnings.empty()) << pages.reporter.warnings.front();
}

// Past the most characters a paragraph holds, the rest is left out and
// the document gets one warning.
TEST(BlockPagesTest, AParagraphPastItsLimitIsCutWithOneWarning) {
  std::string text;
  while (text.size() < size_t(mtext::cts::TextRun::kMaxItems) + 1000) text += "abcd ";
  text.pop_back();
  XhtmlPages pages(xhtml("", "", text), 2000, 2000);
  ASSERT_TRUE(pages.finished);
  const size_t kept = size_t(mtext::cts::TextRun::kMaxItems);
  EXPECT_EQ(shownCharacters(pages), withoutMarkup(text.substr(0, kept)));
  ASSERT_EQ(pages.reporter.warnings.size(), 1u);
  EXPECT_EQ(pages.reporter.warnings[0], "W_LYT_PARAGRAPH_TOO_LONG kMaxItems");
}

// Paragraphs the layout's quality engine prepared so far.
uint64_t preparedParagraphs() { return mtext::cts::getTextEngine()->preparedParagraphCount(); }

// A paragraph that starts at a page's foot and moves whole to the next
// page, its first line not fitting or its orphans asking it, is prepared
// once: the next page takes over what the first one prepared. Each case
// lays out two paragraphs, the filler and the moved one.
TEST(BlockPagesTest, AParagraphMovedToTheNextPageIsPreparedOnce) {
  const struct {
    const char* name;
    int filler;  // height of the block before the paragraph
    int page;    // where the paragraph shows
  } cases[] = {
      {"fits", 100, 0},
      {"first line below the page", 195, 1},
      {"one line above the page, orphans 2", 190, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = preparedParagraphs();
    const XhtmlPages pages(
        xhtml("", "",
              "<div style='height:" + std::to_string(c.filler) + "px'>p0</div><div>aaaa bbbb cccc dddd eeee</div>"),
        200, 200);
    ASSERT_TRUE(pages.finished);
    EXPECT_EQ(preparedParagraphs() - before, 2u);
    const float top = c.page == 0 ? float(c.filler) : 0;
    const std::vector<Word> want = {
        {0, "p0", 0, 8}, {c.page, "aaaa bbbb cccc dddd", 0, top + 8}, {c.page, "eeee", 0, top + 18}};
    EXPECT_EQ(pages.words(), want);
  }
}

// A paragraph that cannot start at a page's foot takes the headings kept
// with it (page-break-after:avoid) to the next page: the flow goes back to
// before the headings, lays them out again first, and the paragraph then
// takes over what the first page prepared for it, however far below the
// headings, in the headings' container or not, it starts. The headings
// are prepared on each page; the filler and the paragraph once.
TEST(BlockPagesTest, AParagraphMovedAfterItsHeadingsIsPreparedOnce) {
  const std::string h1 = "<div style='page-break-after:avoid'>h1</div>";
  const std::string h2 = "<div style='page-break-after:avoid'>h2</div>";
  const std::string text = "aaaa bbbb cccc dddd eeee";
  const struct {
    const char* name;
    int filler;           // height of the block before the headings
    std::string content;  // the headings and the paragraph
    int headings;
  } cases[] = {
      {"first line below the page", 185, h1 + "<div>" + text + "</div>", 1},
      {"one line above the page, orphans 2", 180, h1 + "<div>" + text + "</div>", 1},
      {"two headings", 175, h1 + h2 + "<div>" + text + "</div>", 2},
      {"paragraph nested deeper", 185, h1 + "<div><div style='margin:0'><span>" + text + "</span></div></div>", 1},
      {"paragraph after the heading in its container", 185, "<div>" + h1 + text + "</div>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = preparedParagraphs();
    const XhtmlPages pages(xhtml("", "", "<div style='height:" + std::to_string(c.filler) + "px'>p0</div>" + c.content),
                           200, 200);
    ASSERT_TRUE(pages.finished);
    EXPECT_EQ(preparedParagraphs() - before, uint64_t(2 + 2 * c.headings));
    std::vector<Word> want = {{0, "p0", 0, 8}, {1, "h1", 0, 8}};
    if (c.headings == 2) want.push_back({1, "h2", 0, 18});
    const float top = 10.0f * float(c.headings);
    want.push_back({1, "aaaa bbbb cccc dddd", 0, top + 8});
    want.push_back({1, "eeee", 0, top + 18});
    EXPECT_EQ(pages.words(), want);
  }
}

// The rvt:shape nodes below node (decoration lines, inline borders).
int32_t shapesBelow(AreaTreeNode* node) {
  int32_t count = nodeType(node) == xda::nameIdOf(xda::kRvtShape) ? 1 : 0;
  for (int32_t i = 0; i < childCount(node); ++i) count += shapesBelow(childAt(node, i));
  return count;
}

// A paragraph broken across pages shows each of its lines once, on the
// same pages and at the same places whether its words stand in a decorated
// inline element (underline, a background, borders above and below) or
// not, and no line stands below its page's end.
TEST(BlockPagesTest, DecoratedLinesBreakAsPlainLines) {
  std::string words;
  for (int n = 1; n < 11; ++n) words += " w" + std::to_string(n);
  const auto paragraph = [&](const std::string& inner) {
    return xhtml("", "", "<p style='margin:0;width:40px'>w0 " + inner + " w11</p>");
  };
  const XhtmlPages plain(paragraph(words.substr(1)), 200, 50);
  ASSERT_NE(plain.sequence, nullptr);
  const std::vector<Word> want = plain.words();
  ASSERT_EQ(want.size(), 12u);
  for (const Word& word : want) EXPECT_LT(word.baseline, 50) << word;
  // Lines of the span on each page: w1 to w4, w5, w6 to w10, none.
  const std::vector<int32_t> spanLines = {4, 1, 5, 0};
  const struct {
    const char* style;
    int32_t linesPerLine;  // decoration lines drawn over each line of the span
  } kStyles[] = {
      {"", 0},
      {"text-decoration:underline", 1},
      {"text-decoration:underline overline line-through", 3},
      {"background-color:#ffe0a0", 0},
      {"border-top:2px solid #0000c0;border-bottom:2px solid #0000c0", 0},
  };
  for (const auto& c : kStyles) {
    SCOPED_TRACE(c.style);
    XhtmlPages pages(paragraph("<span style='" + std::string(c.style) + "'>" + words.substr(1) + "</span>"), 200, 50);
    ASSERT_NE(pages.sequence, nullptr);
    EXPECT_EQ(pages.words(), want);
    if (c.linesPerLine == 0) continue;
    ASSERT_EQ(pages.pageCount(), static_cast<int32_t>(spanLines.size()));
    for (int32_t p = 0; p < pages.pageCount(); ++p) {
      EXPECT_EQ(shapesBelow(childAt(pages.sequence, p)), spanLines[p] * c.linesPerLine) << "page " << p;
    }
  }
}

}  // namespace
}  // namespace layout

#endif  // BOOKENGINE_CORPUS_DIR
