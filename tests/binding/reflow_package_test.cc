// EPUB packages whose chapters are reflow documents: every chapter of a
// book paged to its end and back shows the same pages, and closing the
// book tears each chapter down by its own processor.

#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../reflow/document_client.h"
#include "../render/document_test_support.h"
#include "../test_release.h"
#include "../textlayout/hyphen_leak_suppression.h"
#include "binding/document_kinds.h"
#include "binding/layout.h"
#include "epub/package_document.h"
#include "platform/document_provider_registry.h"
#include "platform/renderer.h"
#include "textlayout/font_dict.h"

namespace {

using reflow_test::DocumentClient;
using reflow_test::PixelSurface;

using testrelease::Held;

// A corpus book opened for a client that serves files, and a renderer over
// it; skipped when the engine's faces could not be laid out.
class ReflowPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  }

  // Opens the corpus book of that name.
  ::testing::AssertionResult openBook(const char* name) {
    return openFile(std::string(BOOKENGINE_CORPUS_DIR) + "/epub/" + name);
  }
  // Opens the book at that path.
  ::testing::AssertionResult openFile(const std::string& path) {
    tarn::registerDocumentKinds();
    client.serveFiles();
    book.reset(dpdoc::createDocument(&client, dp::String("application/epub+zip")));
    if (book == nullptr) return ::testing::AssertionFailure() << "no document for " << path;
    book->setURL(dp::String(("file://" + path).c_str()));
    return ::testing::AssertionSuccess();
  }

  // Makes the book's renderer, with a viewport of width by height.
  ::testing::AssertionResult showBook(int width, int height) {
    renderer.reset(book->createRenderer(&view));
    if (renderer == nullptr) return ::testing::AssertionFailure() << "no renderer";
    renderer->setViewport(width, height, 1);
    return ::testing::AssertionSuccess();
  }

  DocumentClient client;
  Held<dpdoc::Document> book;
  imagetest::CountingRendererClient view;
  Held<dpdoc::Renderer> renderer;
};

// A fixed-layout page larger than the view (an SVG page of 1200 x 1600 and
// an XHTML page whose viewport meta element gives it that size, in a view
// of 600 x 800, and of 300 x 800) is scaled to fit the view and centred in
// it: each coloured box where the page's geometry puts it; a tap on the
// XHTML page's word finds the word through the same scale.
TEST_F(ReflowPackageTest, FixedLayoutPageIsScaledToFitTheView) {
  struct Box {
    uint8_t r, g, b;
    int x0, y0, x1, y1;  // the box at the view's scale, x1 and y1 excluded
  };
  struct View {
    int width, height;
    std::vector<Box> boxes;
    double wordX, wordY;  // inside the word of the low box
  };
  const View kViews[] = {
      {600, 800, {{0x20, 0x40, 0xc0, 50, 50, 550, 350}, {0xc0, 0x20, 0x20, 150, 450, 450, 750}}, 165, 480},
      {300, 800, {{0x20, 0x40, 0xc0, 25, 225, 275, 375}, {0xc0, 0x20, 0x20, 75, 425, 225, 575}}, 82, 440},
  };
  for (const View& v : kViews) {
    SCOPED_TRACE(v.width);
    ASSERT_TRUE(openFile(BOOKENGINE_TEST_DATA "/epub/fixed-layout.epub"));
    ASSERT_TRUE(showBook(v.width, v.height));
    Held<dpdoc::Location> first(book->getBeginning());
    renderer->navigateToLocation(first.get());
    for (const char* page : {"SVG", "XHTML"}) {
      SCOPED_TRACE(page);
      PixelSurface surface(v.width, v.height);
      renderer->paint(0, 0, v.width, v.height, &surface);
      for (const Box& box : v.boxes) {
        int x0 = v.width, y0 = v.height, x1 = 0, y1 = 0;
        for (int y = 0; y < v.height; ++y) {
          for (int x = 0; x < v.width; ++x) {
            const auto [r, g, b] = surface.rgb(x, y);
            if (std::abs(r - box.r) > 8 || std::abs(g - box.g) > 8 || std::abs(b - box.b) > 8) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
          }
        }
        EXPECT_NEAR(x0, box.x0, 1);
        EXPECT_NEAR(y0, box.y0, 1);
        EXPECT_NEAR(x1, box.x1, 1);
        EXPECT_NEAR(y1, box.y1, 1);
      }
      if (page[0] == 'S') {
        ASSERT_TRUE(renderer->nextScreen());
        continue;
      }
      Held<dpdoc::Location> hit(renderer->hitTest(v.wordX, v.wordY, 0));
      ASSERT_TRUE(hit);
      Held<dpdoc::Location> end(book->getEnd());
      const dp::String text = book->getText(hit.get(), end.get());
      ASSERT_FALSE(text.isNull());
      EXPECT_NE(std::string(text.data(), text.length()).find("ord"), std::string::npos);
    }
    first.reset();
    renderer.reset();
    book.reset();
  }
}

TEST_F(ReflowPackageTest, ChaptersPagedForwardAndBackShowTheSamePages) {
  constexpr int kWidth = 300;
  constexpr int kHeight = 400;
  constexpr int kScreens = 40;
  ASSERT_TRUE(openBook("moby-dick.epub"));
  ASSERT_TRUE(showBook(kWidth, kHeight));
  const double pages = book->getPageCount();
  EXPECT_GT(pages, 500);
  Held<dpdoc::Location> first(book->getLocationFromPagePosition(0));
  renderer->navigateToLocation(first.get());
  auto paint = [&]() {
    PixelSurface surface(kWidth, kHeight);
    renderer->paint(0, 0, kWidth, kHeight, &surface);
    return surface.hash();
  };
  // Across the first chapters' ends and beginnings.
  std::vector<size_t> forward{paint()};
  for (int i = 1; i < kScreens && renderer->nextScreen(); ++i) forward.push_back(paint());
  ASSERT_EQ(forward.size(), size_t(kScreens));
  for (int i = kScreens - 1; i >= 0; --i) {
    EXPECT_EQ(paint(), forward[i]) << i;
    EXPECT_EQ(renderer->previousScreen(), i > 0) << i;
  }
  // Pages of text differ (the cover and title page, pictures not drawn
  // yet, are blank alike).
  EXPECT_GT(std::set<size_t>(forward.begin(), forward.end()).size(), size_t(kScreens / 2));
}

// The three chapters of a book name one font in their shared sheet: laid
// out, they hold one record of its bytes between them, not one each, and
// the record goes with the book.
TEST_F(ReflowPackageTest, ChaptersOfABookShareItsFontsUntilItCloses) {
  constexpr int64_t kFontBytes = 3692;
  const int64_t before = mtext::embeddedFontBytes();
  ASSERT_TRUE(openFile(BOOKENGINE_TEST_DATA "/epub/shared-font.epub"));
  ASSERT_TRUE(showBook(600, 800));
  EXPECT_EQ(book->getPageCount(), 3);
  EXPECT_EQ(mtext::embeddedFontBytes() - before, kFontBytes);
  renderer.reset();
  book.reset();
  EXPECT_EQ(mtext::embeddedFontBytes(), before);
}

// The book's @font-face rules (in a sheet its sheet imports) name fonts the
// package stores obfuscated: the package hands them over plain, and the
// chapter's page loads them (the regular and the italic face are on its
// second page) instead of falling back to sans-serif.
TEST_F(ReflowPackageTest, ObfuscatedFontsOfABookReachItsPages) {
  constexpr int kWidth = 600;
  constexpr int kHeight = 800;
  constexpr int64_t kRegularAndItalic = 443980 + 538480;
  ASSERT_TRUE(openBook("wasteland-otf-obf.epub"));
  ASSERT_TRUE(showBook(kWidth, kHeight));
  const int64_t before = mtext::embeddedFontBytes();
  Held<dpdoc::Location> second(book->getLocationFromPagePosition(1));
  renderer->navigateToLocation(second.get());
  PixelSurface surface(kWidth, kHeight);
  renderer->paint(0, 0, kWidth, kHeight, &surface);
  EXPECT_GE(mtext::embeddedFontBytes() - before, kRegularAndItalic);
}

// The columns of ink on an RGBA page: runs of pixel columns holding dark
// pixels, split where at least three columns hold none, each with the rows
// its ink spans.
struct InkBand {
  int left, right, top, bottom;
};

std::vector<InkBand> inkBands(const PixelSurface& surface, int width, int height) {
  std::vector<InkBand> bands;
  int gap = 3;
  for (int x = 0; x < width; ++x) {
    int top = height;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
      const uint8_t* p = &surface.pixels()[(size_t(y) * size_t(width) + size_t(x)) * 4];
      if (std::min({p[0], p[1], p[2]}) < 128) {
        top = std::min(top, y);
        bottom = y;
      }
    }
    if (bottom < 0) {
      ++gap;
      continue;
    }
    if (gap >= 3) bands.push_back(InkBand{x, x, top, bottom});
    InkBand& band = bands.back();
    band.right = x;
    band.top = std::min(band.top, top);
    band.bottom = std::max(band.bottom, bottom);
    gap = 0;
  }
  return bands;
}

// The first chapter of the vertically written book is set in columns on
// every page, as on its first: its text stands in bands of ink far taller
// than wide, side by side, and a page that goes on with the chapter starts
// with its first column at the page's right edge. Its glyphs stand upright:
// the heading, the single stroke of 一 at the first page's right, lies
// across its column.
TEST_F(ReflowPackageTest, VerticalChapterPagesAllShowColumns) {
  constexpr int kWidth = 300;
  constexpr int kHeight = 400;
  ASSERT_TRUE(openBook("kusamakura-vertical.epub"));
  Held<dpdoc::TOCItem> contents(book->getTOCRoot());
  ASSERT_NE(contents, nullptr);
  Held<dpdoc::Location> chapter;
  for (int i = 0; i < contents->getChildCount() && chapter == nullptr; ++i) {
    Held<dpdoc::TOCItem> item(contents->getChild(i));
    const dp::String title = item->getTitle();
    if (title.data() != nullptr && std::string(title.data()) == "一") chapter.reset(item->getLocation());
  }
  ASSERT_NE(chapter, nullptr);
  ASSERT_TRUE(showBook(kWidth, kHeight));
  renderer->navigateToLocation(chapter.get());
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    if (page > 0) ASSERT_TRUE(renderer->nextScreen());
    PixelSurface surface(kWidth, kHeight);
    renderer->paint(0, 0, kWidth, kHeight, &surface);
    const std::vector<InkBand> bands = inkBands(surface, kWidth, kHeight);
    int columns = 0;
    for (const InkBand& band : bands) {
      const int wide = band.right - band.left + 1;
      const int tall = band.bottom - band.top + 1;
      EXPECT_LT(wide, 40) << band.left;
      columns += tall > 3 * wide ? 1 : 0;
    }
    EXPECT_GE(columns, 4);
    ASSERT_FALSE(bands.empty());
    const InkBand& right = bands.back();
    if (page == 0) {
      EXPECT_GT(right.right - right.left, 3 * (right.bottom - right.top));
    } else {
      EXPECT_GE(right.right, kWidth - 30);
    }
  }
}

// The picture book's chapter of its first painting, on a page painted as
// the application paints (without a white ground): the picture, from the
// package's images folder beside the chapter's folder, floats at the right
// margin in its natural size, the chapter's text runs in lines at its left,
// and the body's colour fills the page.
TEST_F(ReflowPackageTest, FloatedPictureOfAnotherFolderStandsBesideTheText) {
  constexpr int kWidth = 600;
  constexpr int kHeight = 800;
  constexpr int kNoGround = 0x10;
  ASSERT_TRUE(openBook("cole-voyage-of-life-fxl.epub"));
  ASSERT_TRUE(showBook(kWidth, kHeight));
  renderer->setPlayMode(kNoGround);
  Held<dpdoc::Location> first(book->getLocationFromPagePosition(0));
  renderer->navigateToLocation(first.get());
  PixelSurface surface(kWidth, kHeight);
  auto at = [&](int x, int y) { return &surface.pixels()[(size_t(y) * kWidth + size_t(x)) * 4]; };
  // The picture: the box of the coloured pixels (text is black, the page
  // nearly white). The chapter's page is the first with a picture of about
  // 320 pixels across (the book's portrait before it is narrower, its
  // paintings wider).
  int left = kWidth, right = -1, top = kHeight, bottom = -1;
  for (int page = 0; page < 10 && std::abs(right + 1 - left - 320) > 10; ++page) {
    if (page > 0) ASSERT_TRUE(renderer->nextScreen());
    surface = PixelSurface(kWidth, kHeight);
    renderer->paint(0, 0, kWidth, kHeight, &surface);
    left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = at(x, y);
        if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60) {
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
    }
  }
  // 320 by 280, its right edge at the body's 4em (64px) margin.
  EXPECT_NEAR(right + 1 - left, 320, 2);
  EXPECT_NEAR(bottom + 1 - top, 280, 2);
  EXPECT_NEAR(right + 1, kWidth - 64, 2);
  // Lines of text beside it: dark pixels left of it in most of its rows.
  int rowsWithText = 0;
  for (int y = top; y <= bottom; ++y) {
    bool ink = false;
    for (int x = 0; x < left && !ink; ++x) ink = std::max({at(x, y)[0], at(x, y)[1], at(x, y)[2]}) < 100;
    rowsWithText += ink ? 1 : 0;
  }
  EXPECT_GT(rowsWithText, (bottom - top) / 2);
  // rgb(255, 255, 230) at the corners.
  for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {kWidth - 1, kHeight - 1}}) {
    EXPECT_EQ((std::vector<int>{at(x, y)[0], at(x, y)[1], at(x, y)[2], at(x, y)[3]}),
              (std::vector<int>{255, 255, 230, 255}));
  }
}

// The render natives' check of a page location (Layout::isPageLocation) on
// books too long to count at once, each case on the book opened afresh. A
// late page asks for its own chapter only (the chapters of long-chapters
// are one page each, so the estimate of the others is right): chapters are
// left uncounted. The chapters of uneven-chapters after its first, which
// has one page for 40,000 bytes, are dense with text: the estimate falls
// far short of the book's pages, yet every page up to the exact count is a
// page, and the first location past it is none.
TEST_F(ReflowPackageTest, PageLocationOfABookNeedsOnlyItsChapter) {
  tarn::LayoutSettings settings;
  settings.viewportWidth = 300;
  settings.viewportHeight = 400;
  settings.resolution = 96;
  settings.setupText = dp::String("");
  settings.fontSize = 12;
  // The book opened afresh and laid out for the view; then `check`.
  const auto withFreshBook = [&](const char* name,
                                 const std::function<void(tarn::Layout&, package::PackageDocument&)>& check) {
    ASSERT_TRUE(openFile(std::string(BOOKENGINE_TEST_DATA "/epub/") + name));
    {
      tarn::Layout layout(book.get());
      layout.setupLayout(settings, false);
      ASSERT_NE(layout.renderer(), nullptr);
      auto* package = dynamic_cast<package::PackageDocument*>(book.get());
      ASSERT_NE(package, nullptr);
      EXPECT_FALSE(package->pageCountIsExact());
      check(layout, *package);
    }
    book.reset();
  };
  const auto pagesOf = [&](const char* name) {
    double pages = 0;
    withFreshBook(name, [&](tarn::Layout&, package::PackageDocument&) { pages = book->getPageCount(); });
    return pages;
  };

  const double chapterPages = pagesOf("long-chapters.epub");
  ASSERT_EQ(chapterPages, 8);
  withFreshBook("long-chapters.epub", [&](tarn::Layout& layout, package::PackageDocument& package) {
    EXPECT_TRUE(layout.isPageLocation(chapterPages - 2));
    EXPECT_FALSE(package.pageCountIsExact());
  });

  const double pages = pagesOf("uneven-chapters.epub");
  withFreshBook("uneven-chapters.epub", [&](tarn::Layout&, package::PackageDocument&) {
    // Past the estimate, the last chapters are counted until it holds the
    // position.
    testrelease::Held<dpdoc::Location> estimated(book->getLocationFromPagePosition(pages - 1));
    ASSERT_NE(estimated.get(), nullptr) << "the last chapters counted reach the last page";
  });
  const struct {
    const char* name;
    double position;
    bool page;
  } kCases[] = {
      {"the first page", 0, true},
      {"the last page", pages - 1, true},
      {"within the last page", pages - 0.5, true},
      {"past the last page", pages, false},
      {"before the first page", -1, false},
      {"not a number", std::nan(""), false},
      {"infinite", HUGE_VAL, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    withFreshBook("uneven-chapters.epub", [&](tarn::Layout& layout, package::PackageDocument&) {
      EXPECT_EQ(layout.isPageLocation(c.position), c.page);
      EXPECT_EQ(book->getPageCount(), pages);
    });
  }
}


// A late page of the biggest book, shown with the chapters before it
// estimated: counting the whole book moves its page number by one at most.
// A font size changed and changed back answers from the counts kept for
// it, the same page shown again. A bookmark made there opens at that page
// with its true page number, after the change and back and in the book
// opened again.
TEST_F(ReflowPackageTest, LatePageKeepsItsNumberThroughCountsAndFontSizes) {
  const auto open = [&] {
    renderer.reset();
    book.reset();
    ASSERT_TRUE(openBook("moby-dick.epub"));
    ASSERT_TRUE(showBook(600, 800));
    renderer->setFontSize(12);
  };
  const auto shownPage = [&] { return Held<dpdoc::Location>(renderer->getScreenBeginning())->getPagePosition(); };
  const auto bookmarkOf = [](dpdoc::Location* location) {
    const dp::String mark = location->getBookmark();
    return std::string(mark.data() != nullptr ? mark.data() : "");
  };
  open();
  auto* package = dynamic_cast<package::PackageDocument*>(book.get());
  ASSERT_NE(package, nullptr);
  renderer->navigateToLocation(Held<dpdoc::Location>(book->getLocationFromPagePosition(400)).get());
  EXPECT_FALSE(package->pageCountIsExact());
  const double estimated = std::floor(shownPage());
  EXPECT_EQ(estimated, 400);
  const std::string bookmark = bookmarkOf(Held<dpdoc::Location>(renderer->getScreenBeginning()).get());
  ASSERT_FALSE(bookmark.empty());
  (void)book->getPageCount();
  ASSERT_TRUE(package->pageCountIsExact());
  const double counted = std::floor(shownPage());
  EXPECT_LE(std::fabs(counted - estimated), 1);

  renderer->setFontSize(18);
  EXPECT_GT(std::fabs(std::floor(shownPage()) - counted), 1) << "the larger size shows the place on another page";
  renderer->setFontSize(12);
  EXPECT_TRUE(package->pageCountIsExact());
  EXPECT_EQ(std::floor(shownPage()), counted);
  {
    Held<dpdoc::Location> mark(book->getLocationFromBookmark(dp::String(bookmark.c_str())));
    ASSERT_NE(mark.get(), nullptr);
    EXPECT_EQ(std::floor(mark->getPagePosition()), counted);
  }

  open();
  Held<dpdoc::Location> mark(book->getLocationFromBookmark(dp::String(bookmark.c_str())));
  ASSERT_NE(mark.get(), nullptr);
  EXPECT_EQ(std::floor(mark->getPagePosition()), counted);
  renderer->navigateToLocation(mark.get());
  EXPECT_EQ(std::floor(shownPage()), counted);
  EXPECT_EQ(bookmarkOf(Held<dpdoc::Location>(renderer->getScreenBeginning()).get()), bookmark);
}

}  // namespace

#endif  // BOOKENGINE_CORPUS_DIR
