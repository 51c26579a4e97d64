// The page text of every corpus page against pdftotext's (reading order,
// without -layout), compared after white-space normalisation: runs of
// white space as one space, and once more without any white space. The
// pages known to differ are listed with the kind of their difference and
// the characters either side alone has; every other page must agree.
#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "../store/corpus_files.h"
#include "../store/memory_source.h"
#include "base/matrix.h"
#include "corpus_pages.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/content_bounds.h"
#include "pdf/paint/page_painter.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/program_cache.h"
#include "pdf/store/store.h"
#include "pdf/text/page_text_consumer.h"
#include "pdf/text/reflow.h"
#include "pdf/text/reflow_page.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "standard_font_files.h"
#include "text/text_encoding.h"

namespace quorrin::pdf::text {
namespace {

using testing::forEachCorpusPage;
using testing::normalised;
using testing::pdftotextPage;
using testing::pdftotextWords;
using testing::Word;

// A page ("folder/name.pdf:page") whose text differs from pdftotext's:
// the kind of difference, and the characters (white space left out, in
// code point order) that only pdftotext's text has and that only the
// engine's has; both empty where the same characters come in another
// order. The page must go on differing just so.
struct KnownDifference {
  const char* page;
  const char* kind;
  const char* onlyPdftotext;
  const char* onlyEngine;
};
const KnownDifference kKnownDifferences[] = {
    // Annotation appearances: pdftotext adds a popup's title and spaces
    // before marks drawn by them, and places their text among the page's.
    {"pdf/annot-many-kinds-cjk.pdf:1", "annotation text", "", ""},
    // Right-to-left text: pdftotext reorders it between embedding marks
    // (four RIGHT-TO-LEFT EMBEDDING and POP DIRECTIONAL FORMATTING each).
    {"pdf/font-cid-truetype-arabic.pdf:1", "right-to-left order",
     "\u202B\u202B\u202B\u202B\u202C\u202C\u202C\u202C", ""},
    // A space character of width 0: pdftotext drops it.
    {"pdf/pdf20-simple.pdf:1", "zero-width space", "", ""},
    // Lines of several columns or table cells in other than content order.
    {"pdf/shading-type5-lattice.pdf:1", "reading order", "", ""},
    {"pdf/transp-blendmodes.pdf:1", "reading order", "", ""},
    {"pdf/transp-knockout-groups.pdf:1", "reading order", "", ""},
    {"pdf/transp-knockout-groups.pdf:2", "reading order", "", ""},
    {"pdf/transp-knockout-groups.pdf:3", "reading order", "", ""},
    // Captions laid out in a grid: the column tree reads them column by
    // column, pdftotext row by row.
    {"pdf/shading-type3-radial.pdf:1", "caption grid", "", ""},
    {"pdf/shading-type3-radial.pdf:2", "caption grid", "", ""},
    {"pdf/shading-type3-radial.pdf:3", "caption grid", "", ""},
    {"pdf/shading-type3-radial.pdf:4", "caption grid", "", ""},
    {"pdf/shading-type3-radial.pdf:5", "caption grid", "", ""},
    // Rotated text: pdftotext interleaves it with the horizontal lines.
    {"pdf/shading-type4-freeform.pdf:1", "rotated text", "", ""},
};

const KnownDifference* knownDifference(const std::string& page) {
  for (const KnownDifference& k : kKnownDifferences) {
    if (page == k.page) return &k;
  }
  return nullptr;
}

// The characters of `text` (UTF-8, white space left out) that `other`
// lacks, counted, in code point order.
std::string charactersNotIn(const std::string& text, const std::string& other) {
  const auto characters = [](const std::string& t) {
    std::multiset<std::string> set;
    const std::string n = normalised(t, false);
    for (size_t i = 0; i < n.size();) {
      const auto lead = static_cast<unsigned char>(n[i]);
      const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      set.insert(n.substr(i, length));
      i += length;
    }
    return set;
  };
  const std::multiset<std::string> mine = characters(text), theirs = characters(other);
  std::vector<std::string> only;
  std::set_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(), std::back_inserter(only));
  std::string out;
  for (const std::string& c : only) out += c;
  return out;
}

std::string mutoolPage(const std::string& path, int page) {
  return testio::runCommand("mutool draw -q -F txt -o - '" + path + "' " + std::to_string(page) + " 2>/dev/null").output;
}

// Page text replays the recording a paint left in the document's program
// cache: every page's text, links and graphics come out as when its content
// is parsed for the text alone (a page whose content raises raises alike).
// The bounds pass records each page as a paint does.
TEST(PageTextCorpusTest, RecordedPagesGiveTheTextOfParsedPages) {
  const testing::StandardFontFiles standardFonts;
  int pages = 0;
  forEachCorpusPage(
      [&](const std::string& name, const std::string&, store::Store& document, FontCache& fonts, int32_t page) {
        SCOPED_TRACE(name + ":" + std::to_string(page + 1));
        const auto text = [&](render::ProgramCache& cache) {
          try {
            const PageLines lines = extractPageLines(document, document.pages().pageDictionary(page), fonts, cache);
            return lines.utf8() + " links " + std::to_string(lines.links.size()) + " graphics " +
                   std::to_string(lines.graphics.size()) + " keys " + std::to_string(lines.keys.size());
          } catch (const ErrorRecord& error) {
            return std::string(error.category) + " " + std::to_string(error.code);
          }
        };
        render::ProgramCache parsed(document.context());
        const std::string want = text(parsed);
        render::ProgramCache programs(document.context());
        render::PaintCaches caches(document.context(), programs);
        try {
          (void)render::pageContentBounds(document, page, caches);
        } catch (const ErrorRecord&) {
          // What was recorded before the error is replayed.
        }
        EXPECT_EQ(text(programs), want);
        ++pages;
      });
  EXPECT_GT(pages, 0);
}

TEST(PageTextCorpusTest, PagesAgreeWithPdftotext) {
  if (testio::commandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  const testing::StandardFontFiles standardFonts;
  int pages = 0;
  int spaced = 0;
  int unspaced = 0;
  const bool mutool = !testio::commandOutput("command -v mutool").empty();
  int mutoolAgreeing = 0;
  std::map<std::string, int> kinds;
  size_t listed = 0;
  forEachCorpusPage([&](const std::string& name, const std::string& path, store::Store& document,
                        FontCache& fonts, int32_t page) {
    const std::string want = pdftotextPage(path, page + 1);
    const std::string second = mutool ? mutoolPage(path, page + 1) : std::string();
    std::string got;
    try {
      render::ProgramCache programs(document.context());
      got = extractPageLines(document, document.pages().pageDictionary(page), fonts, programs).utf8();
    } catch (const ErrorRecord& error) {
      got = "(raised " + std::to_string(error.code) + ")";
    }
    if (normalised(want, false).empty() && normalised(got, false).empty()) return;
    ++pages;
    const bool sameText = normalised(got, false) == normalised(want, false);
    const bool sameWords = normalised(got, true) == normalised(want, true);
    unspaced += sameText;
    mutoolAgreeing += mutool && normalised(got, true) == normalised(second, true);
    if (mutool && normalised(got, true) != normalised(second, true) && std::getenv("PAGE_TEXT_DIFFS") != nullptr) {
      std::printf("%s page %d (mutool)\n  got:  %.300s\n  want: %.300s\n", name.c_str(), page + 1,
                  normalised(got, true).c_str(), normalised(second, true).c_str());
    }
    spaced += sameWords;
    const std::string key = name + ":" + std::to_string(page + 1);
    const KnownDifference* known = knownDifference(key);
    if (known == nullptr) {
      EXPECT_EQ(normalised(got, true), normalised(want, true)) << key;
    } else {
      ++kinds[known->kind];
      ++listed;
      EXPECT_NE(normalised(got, true), normalised(want, true)) << key << " is listed (" << known->kind
                                                                << ") but agrees";
      EXPECT_EQ(charactersNotIn(want, got), known->onlyPdftotext) << key << ": only in pdftotext's";
      EXPECT_EQ(charactersNotIn(got, want), known->onlyEngine) << key << ": only in the engine's";
    }
    if (!sameWords && std::getenv("PAGE_TEXT_DIFFS") != nullptr) {
      std::printf("%s page %d%s\n  got:  %.300s\n  want: %.300s\n", name.c_str(), page + 1,
                  sameText ? " (spaces)" : "", normalised(got, true).c_str(), normalised(want, true).c_str());
    }
  });
  std::printf("%d pages with text: %d agree after white-space normalisation, %d without white space\n", pages,
              spaced, unspaced);
  if (mutool) std::printf("%d agree with mutool draw -F txt\n", mutoolAgreeing);
  for (const auto& [kind, count] : kinds) std::printf("  %s: %d\n", kind.c_str(), count);
  EXPECT_EQ(listed, std::size(kKnownDifferences)) << "a listed page was not seen";
  RecordProperty("pages", pages);
  RecordProperty("agreeing", spaced);
}

// The words of a page's text (cut at white space), without the embedding
// marks pdftotext puts around right-to-left text.
std::vector<std::string> wordsOfText(const std::string& text) {
  std::string plain = text;
  for (const char* mark : {"\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE"}) {
    for (size_t at = plain.find(mark); at != std::string::npos; at = plain.find(mark)) plain.replace(at, 3, " ");
  }
  std::vector<std::string> words;
  const std::string spaced = normalised(plain, true);
  for (size_t at = 0; at < spaced.size();) {
    const size_t end = std::min(spaced.find(' ', at), spaced.size());
    words.push_back(spaced.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// The words two texts share, each as often as both have it.
size_t sharedWords(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::map<std::string, int> counts;
  for (const std::string& w : a) ++counts[w];
  size_t shared = 0;
  for (const std::string& w : b) {
    if (--counts[w] >= 0) ++shared;
  }
  return shared;
}

// The length of the longest common subsequence of two word lists.
size_t commonSequence(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<size_t> row(b.size() + 1, 0);
  for (const std::string& w : a) {
    size_t diagonal = 0;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      row[j] = w == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
      diagonal = up;
    }
  }
  return row[b.size()];
}

constexpr double kMinShare = 0.98;
constexpr double kMinOrder = 0.98;

// Word precision and recall of every corpus page against pdftotext and
// mutool, and its reading order as the longest common word sequence with
// pdftotext's: a page that loses a line, or reads one out of its place,
// fails. Pages whose order is known to differ are held to the words only,
// those whose words pdftotext cuts otherwise to mutool's words.
TEST(PageTextCorpusTest, WordsAndReadingOrderAgreeWithPdftotextAndMutool) {
  if (testio::commandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  const bool mutool = !testio::commandOutput("command -v mutool").empty();
  const testing::StandardFontFiles standardFonts;
  auto expectShares = [&](const std::string& what, size_t shared, size_t ours, size_t theirs,
                          double least = kMinShare) {
    EXPECT_GE(double(shared) / double(std::max<size_t>(ours, 1)), least) << what << ": precision";
    EXPECT_GE(double(shared) / double(std::max<size_t>(theirs, 1)), least) << what << ": recall";
  };
  struct Totals {
    size_t ours = 0, theirs = 0, shared = 0, ordered = 0;
  } poppler, mupdf;
  int pages = 0;
  forEachCorpusPage(
      [&](const std::string& name, const std::string& path, store::Store& document, FontCache& fonts, int32_t page) {
        std::vector<std::string> got;
        try {
          render::ProgramCache programs(document.context());
          got = wordsOfText(extractPageLines(document, document.pages().pageDictionary(page), fonts, programs).utf8());
        } catch (const ErrorRecord&) {
        }
        const std::vector<std::string> want = wordsOfText(pdftotextPage(path, page + 1));
        if (got.empty() && want.empty()) return;
        ++pages;
        const std::string key = name + ":" + std::to_string(page + 1);
        const size_t shared = sharedWords(got, want);
        const size_t ordered = commonSequence(got, want);
        poppler.ours += got.size();
        poppler.theirs += want.size();
        poppler.shared += shared;
        poppler.ordered += ordered;
        const KnownDifference* known = knownDifference(key);
        const std::string kind = known != nullptr ? known->kind : "";
        // Pages whose words pdftotext cuts otherwise are held to mutool's; the
        // spaces pdftotext puts before marks cost a page of annotations 4% of
        // its words (a line is 1.5% of them).
        const bool wordsDiffer = kind == "zero-width space" || kind == "rotated text";
        if (!wordsDiffer) {
          expectShares(key + " against pdftotext", shared, got.size(), want.size(),
                       kind == "annotation text" ? 0.95 : kMinShare);
          if (kind.empty()) EXPECT_GE(double(ordered) / double(std::max<size_t>(want.size(), 1)), kMinOrder) << key;
        }
        if (!mutool) return;
        const std::vector<std::string> second = wordsOfText(mutoolPage(path, page + 1));
        mupdf.ours += got.size();
        mupdf.theirs += second.size();
        mupdf.shared += sharedWords(got, second);
        mupdf.ordered += commonSequence(got, second);
        if (wordsDiffer) expectShares(key + " against mutool", sharedWords(got, second), got.size(), second.size());
      });
  auto report = [&](const char* peer, const Totals& t) {
    std::printf("%d pages against %s: %zu words, %zu of the peer's; precision %.4f recall %.4f order %.4f\n", pages,
                peer, t.ours, t.theirs, double(t.shared) / double(std::max<size_t>(t.ours, 1)),
                double(t.shared) / double(std::max<size_t>(t.theirs, 1)),
                double(t.ordered) / double(std::max<size_t>(t.theirs, 1)));
  };
  report("pdftotext", poppler);
  if (mutool) report("mutool", mupdf);
}

// The words of the lines (cut at spaces), their x extents and baselines
// (as y0 = y1) in pdftotext's frame over the page box `box`.
std::vector<Word> wordsOf(const PageLines& page, const FloatRect& box) {
  std::vector<Word> words;
  for (const TextLine& line : page.lines) {
    bool open = false;
    for (const PageChar& c : line.chars) {
      if (c.codePoint == ' ') {
        open = false;
        continue;
      }
      if (!open) words.push_back(Word{"", FLT_MAX, 0, -FLT_MAX, 0, line.dx > 0.999f});
      open = true;
      Word& w = words.back();
      int32_t at = 0;
      char bytes[4];
      if (mtext::cts::putUtf8(c.codePoint, bytes, &at, 4)) w.text.append(bytes, static_cast<size_t>(at));
      w.x0 = std::min({w.x0, c.x0 - box.x0, c.x1 - box.x0});
      w.x1 = std::max({w.x1, c.x0 - box.x0, c.x1 - box.x0});
      w.y0 = w.y1 = box.y1 - c.y0;
    }
  }
  return words;
}

// On unrotated pages whose words equal pdftotext's, every word box of a
// horizontal line spans pdftotext's along the line within a tolerance, and
// its baseline lies in pdftotext's box.
TEST(PageTextCorpusTest, WordBoxesAgreeWithPdftotext) {
  if (testio::commandOutput("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  constexpr float kTolerance = 0.5f;
  const testing::StandardFontFiles standardFonts;
  int pages = 0;
  int words = 0;
  float worst = 0;
  forEachCorpusPage([&](const std::string& name, const std::string& path, store::Store& document,
                        FontCache& fonts, int32_t page) {
    const store::Dictionary dictionary = document.pages().pageDictionary(page);
    FloatRect box;
    int32_t rotation = 0;
    std::vector<Word> got;
    try {
      document.pages().pageBox(dictionary, box, rotation);
      render::ProgramCache programs(document.context());
      got = wordsOf(extractPageLines(document, dictionary, fonts, programs), box);
    } catch (const ErrorRecord&) {
      return;
    }
    const std::vector<Word> want = pdftotextWords(path, page + 1);
    if (rotation != 0 || got.empty() || got.size() != want.size()) return;
    bool same = true;
    for (size_t i = 0; i < got.size() && same; ++i) same = got[i].text == want[i].text;
    if (!same) return;
    ++pages;
    for (size_t i = 0; i < got.size(); ++i) {
      const Word& a = got[i];
      const Word& b = want[i];
      if (!a.horizontal) continue;
      const float off = std::max({std::fabs(a.x0 - b.x0), std::fabs(a.x1 - b.x1), b.y0 - a.y0, a.y0 - b.y1, 0.0f});
      worst = std::max(worst, off);
      ++words;
      EXPECT_LE(off, kTolerance) << name << " page " << page + 1 << " word " << a.text << " at " << a.x0 << ".."
                                 << a.x1 << " baseline " << a.y0 << ", pdftotext " << b.x0 << ".." << b.x1 << " "
                                 << b.y0 << ".." << b.y1;
    }
  });
  std::printf("%d words of %d pages, farthest %.3f units from pdftotext's boxes\n", words, pages, worst);
}

// The boxes of the images mutool trace shows on page `page`, y down from
// the top of the page.
std::vector<FloatRect> traceImageBoxes(const std::string& path, int page) {
  const std::string trace =
      testio::runCommand("mutool trace '" + path + "' " + std::to_string(page) + " 2>/dev/null").output;
  std::vector<FloatRect> boxes;
  // Image masks outside figures are no regions (no corpus page has masks
  // inside one).
  for (size_t at = trace.find("<fill_image "); at != std::string::npos; at = trace.find("<fill_image ", at + 1)) {
    const size_t transform = trace.find("transform=\"", at);
    imaging::Matrix m;
    if (transform == std::string::npos || transform > trace.find('>', at) ||
        std::sscanf(trace.c_str() + transform, "transform=\"%f %f %f %f %f %f\"", &m.a, &m.b, &m.c, &m.d, &m.e,
                    &m.f) != 6) {
      continue;
    }
    FloatRect box;
    imaging::transformRect(box, FloatRect{0, 0, 1, 1}, m);
    boxes.push_back(box);
  }
  return boxes;
}

// The regions of every corpus page without annotations equal the image
// boxes mutool trace shows, in order.
TEST(PageTextCorpusTest, RegionsAgreeWithMutoolTrace) {
  if (testio::commandOutput("command -v mutool").empty()) GTEST_SKIP() << "mutool is not installed";
  int pages = 0;
  int regions = 0;
  forEachCorpusPage([&](const std::string& name, const std::string& path, store::Store& document,
                        FontCache& fonts, int32_t page) {
    const store::Dictionary dictionary = document.pages().pageDictionary(page);
    if (!dictionary.get("Annots").isNull()) return;
    const std::vector<FloatRect> want = traceImageBoxes(path, page + 1);
    FloatRect box;
    int32_t rotation = 0;
    PageLines lines;
    try {
      document.pages().pageBox(dictionary, box, rotation);
      render::ProgramCache programs(document.context());
      lines = extractPageLines(document, dictionary, fonts, programs);
    } catch (const ErrorRecord& error) {
      ADD_FAILURE() << name << " page " << page + 1 << " raised " << error.code;
      return;
    }
    const std::vector<FloatRect>& got = lines.regions;
    if (want.empty() && got.empty()) return;
    ++pages;
    const std::string where = name + " page " + std::to_string(page + 1);
    if (rotation != 0) return;
    // A page of more regions than the builder takes keeps the first.
    if (got.size() < want.size()) {
      // Past the most regions a page keeps, its text is laid out plainly.
      EXPECT_TRUE(lines.plain) << where;
      ASSERT_EQ(got.size(), static_cast<size_t>(PageTextBuilder::kMaxRegions)) << where;
    } else {
      ASSERT_EQ(got.size(), want.size()) << where;
    }
    for (size_t i = 0; i < got.size(); ++i) {
      const FloatRect flipped{got[i].x0 - box.x0, box.y1 - got[i].y1, got[i].x1 - box.x0, box.y1 - got[i].y0};
      EXPECT_NEAR(flipped.x0, want[i].x0, 0.01f) << where;
      EXPECT_NEAR(flipped.y0, want[i].y0, 0.01f) << where;
      EXPECT_NEAR(flipped.x1, want[i].x1, 0.01f) << where;
      EXPECT_NEAR(flipped.y1, want[i].y1, 0.01f) << where;
      ++regions;
    }
  });
  std::printf("%d regions of %d pages equal mutool trace's image boxes\n", regions, pages);
}

// The corpus file at a path, opened, with the caches its text and paint
// use.
struct OpenedCorpusFile {
  explicit OpenedCorpusFile(const std::string& path)
      : bytes(testio::readFile(path)),
        source(store::testing::memorySource(context, bytes)),
        description(static_cast<int64_t>(bytes.size()), false),
        document(*source, description) {
    document.openFileStructure();
  }
  PageLines lines(int32_t page) {
    return extractPageLines(document, document.pages().pageDictionary(page), fonts, programs);
  }

  AppContext context;
  const std::string bytes;
  RCPtr<BlockSource> source;
  store::FileSource description;
  store::Store document;
  FontCache fonts{context};
  render::ProgramCache programs{context};
};

// The text lines of every page of the corpus file `path`.
std::vector<PageLines> corpusPageLines(const std::string& path) {
  OpenedCorpusFile file(path);
  std::vector<PageLines> pages;
  for (int32_t p = 0; p < file.document.pages().pageCount(); ++p) pages.push_back(file.lines(p));
  return pages;
}

// The first page of a two-column paper reflowed at a phone's width: every
// word of the page text once, in its reading order (pdftotext's, the
// annotation's word first, but for the spaces before superscript commas),
// inside the column, lines going down.
TEST(PageTextCorpusTest, TwoColumnPageReflowsAtPhoneWidth) {
  constexpr float kWidth = 360;
  const std::string path = BOOKENGINE_CORPUS_DIR "/pdf/annot-many-kinds-cjk.pdf";
  const PageLines page = corpusPageLines(path)[0];
  std::vector<ReflowItem> items = reflowItems(page);
  const float height = layoutReflowColumn(items, kWidth);
  std::string words;
  const ReflowItem* previous = nullptr;
  for (const ReflowItem& item : items) {
    ASSERT_FALSE(item.figure);
    if (item.continues && !words.empty()) words.pop_back();
    words += item.text + " ";
    EXPECT_GE(item.placed.x0, 0) << item.text;
    // A word longer than the width is shown smaller, within it.
    EXPECT_LE(item.placed.x1, kWidth + 0.01f) << item.text;
    if (previous != nullptr) {
      // On the same line after the word before, or on a line below it.
      if (item.placed.y1 == previous->placed.y1) {
        EXPECT_GE(item.placed.x0, previous->placed.x1) << item.text;
      } else {
        EXPECT_GT(item.placed.y1, previous->placed.y1) << item.text;
      }
    }
    previous = &item;
  }
  EXPECT_EQ(normalised(words, true), normalised(page.utf8(), true));
  std::string want = normalised(pdftotextPage(path, 1), true);
  for (size_t at = want.find(" ,"); at != std::string::npos; at = want.find(" ,")) want.erase(at, 1);
  EXPECT_EQ(normalised(words, true), want);
  std::printf("%zu words in a column %g wide and %g high\n", items.size(), kWidth, height);
}

// The glyphs the reflowed view of a page cuts: the view copies each word
// from the page's own rendering within the word's ink box
// (reflowInkBox taken back to the page), so every glyph of the page's
// rendering (a group of touching dark pixels no taller than two of its
// word's sizes) that a horizontal word's box reaches into must lie in
// that box, but for a pixel of smoothing, or also in another word's box
// (letters that touch across a space). Each cut glyph is named by its
// word and the side the box cuts it on.
std::vector<std::string> glyphsTheReflowCuts(const std::string& path, int32_t pageIndex, float width) {
  constexpr float kScale = 4;
  OpenedCorpusFile file(path);
  const store::Dictionary page = file.document.pages().pageDictionary(pageIndex);
  const PageLines lines = file.lines(pageIndex);
  FloatRect box;
  int32_t rotation = 0;
  file.document.pages().pageBox(page, box, rotation);
  const auto w = static_cast<int32_t>(std::ceil((box.x1 - box.x0) * kScale));
  const auto h = static_cast<int32_t>(std::ceil((box.y1 - box.y0) * kScale));
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF);
  render::PaintCaches caches(file.context, file.programs);
  const imaging::Matrix pageToRaster{kScale, 0, 0, -kScale, -kScale * box.x0, kScale * box.y1};
  render::drawPageContent(file.document, page, pageToRaster, quorrin::imaging::PageTarget{pixels.data(), w, w, h, 1, {0, 0, 0}, true},
                          &caches);
  // The groups of touching pixels darker than half, with their boxes.
  std::vector<int32_t> group(pixels.size(), -1);
  std::vector<IntRect> groups;
  std::vector<size_t> stack;
  for (size_t start = 0; start < pixels.size(); ++start) {
    if (pixels[start] >= 128 || group[start] >= 0) continue;
    const auto id = static_cast<int32_t>(groups.size());
    const auto sx = static_cast<int32_t>(start % static_cast<size_t>(w));
    const auto sy = static_cast<int32_t>(start / static_cast<size_t>(w));
    groups.push_back(IntRect{sx, sy, sx + 1, sy + 1});
    group[start] = id;
    stack.push_back(start);
    while (!stack.empty()) {
      const size_t at = stack.back();
      stack.pop_back();
      const auto x = static_cast<int32_t>(at % static_cast<size_t>(w));
      const auto y = static_cast<int32_t>(at / static_cast<size_t>(w));
      IntRect& g = groups[static_cast<size_t>(id)];
      g = IntRect{std::min(g.x0, x), std::min(g.y0, y), std::max(g.x1, x + 1), std::max(g.y1, y + 1)};
      for (int32_t ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ++ny) {
        for (int32_t nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); ++nx) {
          const size_t next = static_cast<size_t>(ny) * static_cast<size_t>(w) + static_cast<size_t>(nx);
          if (pixels[next] < 128 && group[next] < 0) {
            group[next] = id;
            stack.push_back(next);
          }
        }
      }
    }
  }
  // Each horizontal word's ink box in raster pixels.
  std::vector<ReflowItem> items = reflowItems(lines);
  layoutReflowColumn(items, width);
  std::vector<std::pair<const ReflowItem*, FloatRect>> words;
  for (size_t k = 0; k < items.size(); ++k) {
    const ReflowItem& item = items[k];
    // A word before the dash it was broken at (left out) is not looked at:
    // it keeps clear of the dash, an overhanging letter with it.
    if (k + 1 < items.size() && items[k + 1].continues) continue;
    imaging::Matrix columnToPage;
    if (item.figure || item.dy != 0 || item.dx <= 0 || imaging::invertMatrix(columnToPage, item.placement) == 0) {
      continue;
    }
    FloatRect onPage;
    FloatRect inRaster;
    imaging::transformRect(onPage, reflowInkBox(item), columnToPage);
    imaging::transformRect(inRaster, onPage, pageToRaster);
    words.emplace_back(&item, inRaster);
  }
  // More than a pixel of the group lies in the box both ways.
  auto meets = [](const FloatRect& a, const IntRect& g) {
    return std::min(a.x1, static_cast<float>(g.x1)) - std::max(a.x0, static_cast<float>(g.x0)) > 1 &&
           std::min(a.y1, static_cast<float>(g.y1)) - std::max(a.y0, static_cast<float>(g.y0)) > 1;
  };
  std::vector<std::string> cut;
  for (const auto& entry : words) {
    const ReflowItem* word = entry.first;
    const FloatRect& ink = entry.second;
    for (const IntRect& g : groups) {
      if (!meets(ink, g) || static_cast<float>(g.y1 - g.y0) > 2 * word->size * kScale) continue;
      // A ring or frame drawn around the word is no glyph of it.
      if (static_cast<float>(g.x0) <= ink.x0 && static_cast<float>(g.x1) >= ink.x1) continue;
      const bool shared = std::any_of(words.begin(), words.end(), [&](const auto& other) {
        return other.first != word && meets(other.second, g);
      });
      if (shared) continue;
      const char* side = static_cast<float>(g.x0) < ink.x0 - 1   ? "left"
                         : static_cast<float>(g.x1) > ink.x1 + 1 ? "right"
                         : static_cast<float>(g.y0) < ink.y0 - 1 ? "top"
                         : static_cast<float>(g.y1) > ink.y1 + 1 ? "bottom"
                                                                 : nullptr;
      if (side != nullptr) cut.push_back(word->text + " (" + side + ")");
    }
  }
  return cut;
}

// Reflowed, the first pages of a two-column paper and of a one-column
// article cut no glyph of their words: not an f's hook past its advance,
// a descender in lines set tight, or a superscript.
TEST(PageTextCorpusTest, ReflowedWordsKeepTheirGlyphsWhole) {
  const testing::StandardFontFiles standardFonts;
  for (const char* name : {"annot-many-kinds-cjk.pdf", "font-type1-pdflatex-4-pages.pdf"}) {
    const std::string path = std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + name;
    const std::vector<std::string> cut = glyphsTheReflowCuts(path, 0, 360);
    std::string list;
    for (const std::string& c : cut) list += c + ", ";
    EXPECT_TRUE(cut.empty()) << name << ": " << cut.size() << " cut: " << list;
  }
}

// Pages of panels, each a caption over a rule and a shading in a frame:
// in the column each caption keeps its rule under it, each shading is a
// figure of its own, and the frames (around caption and shading both) are
// left out. mutool's trace counts the page's shadings, one per panel.
TEST(PageTextCorpusTest, PanelPagesKeepTheirRulesAndShadings) {
  if (testio::commandOutput("command -v mutool").empty()) GTEST_SKIP() << "no mutool";
  const testing::StandardFontFiles standardFonts;
  const std::string path = BOOKENGINE_CORPUS_DIR "/pdf/shading-type3-radial.pdf";
  const std::vector<PageLines> pages = corpusPageLines(path);
  ASSERT_FALSE(pages.empty());
  for (size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE(p + 1);
    const std::string trace = testio::commandOutput("mutool trace '" + path + "' " + std::to_string(p + 1) +
                                                    " 2>/dev/null | grep -c '<fill_shade'");
    const size_t panels = std::strtoul(trace.c_str(), nullptr, 10);
    ASSERT_GE(panels, 4u);
    const PageCharacters chars(pages[p]);
    const ReflowPage layout(chars, 300, 500);
    size_t figures = 0;
    for (const ReflowItem& item : layout.items()) {
      if (!item.figure) continue;
      ++figures;
      EXPECT_LE(item.placed.x1, 300) << "fitted to the column";
    }
    EXPECT_EQ(figures, panels);
    ASSERT_EQ(layout.graphics().size(), panels) << "the frames are left out";
    for (const ReflowGraphic& rule : layout.graphics()) {
      EXPECT_TRUE(rule.rule);
      // Under its caption's words (within two of their sizes), as long as
      // the caption's line at least.
      float baseline = 0, right = 0, size = 0;
      for (const size_t k : rule.words) {
        baseline = std::max(baseline, layout.items()[k].placed.y1);
        right = std::max(right, layout.items()[k].placed.x1);
        size = std::max(size, layout.items()[k].size);
      }
      EXPECT_GT(rule.placed.y0, baseline);
      EXPECT_LT(rule.placed.y1, baseline + 2 * size);
      EXPECT_GE(rule.placed.x1, right);
    }
  }
}

}  // namespace
}  // namespace quorrin::pdf::text

#endif
