// EPUB packages whose chapters are reflow documents: every chapter of a
// book paged to its end and back shows the same pages, and closing the
// book tears each chapter down by its own processor.

#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <algorithm>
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
#include "platform/document_provider_registry.h"
#include "platform/renderer.h"
#include "textlayout/font_dict.h"

namespace {

using reflow_test::DocumentClient;
using reflow_test::PixelSurface;

using testrelease::Held;

// The corpus book of that name, opened for the client, which serves files.
Held<dpdoc::Document> openBook(DocumentClient& client, const char* name) {
  tarn::registerDocumentKinds();
  client.serveFiles();
  Held<dpdoc::Document> book(dpdoc::createDocument(&client, dp::String("application/epub+zip")));
  if (book != nullptr)
    book->setURL(dp::String((std::string("file://") + BOOKENGINE_CORPUS_DIR + "/epub/" + name).c_str()));
  return book;
}

TEST(ReflowPackageTest, ChaptersPagedForwardAndBackShowTheSamePages) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  constexpr int kWidth = 300;
  constexpr int kHeight = 400;
  constexpr int kScreens = 40;
  DocumentClient client;
  Held<dpdoc::Document> book = openBook(client, "moby-dick.epub");
  ASSERT_NE(book, nullptr);
  imagetest::CountingRendererClient view;
  Held<dpdoc::Renderer> renderer(book->createRenderer(&view));
  ASSERT_NE(renderer, nullptr);
  renderer->setViewport(kWidth, kHeight, 1);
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

// The book's @font-face rules (in a sheet its sheet imports) name fonts the
// package stores obfuscated: the package hands them over plain, and the
// chapter's page loads them (the regular and the italic face are on its
// second page) instead of falling back to sans-serif.
TEST(ReflowPackageTest, ObfuscatedFontsOfABookReachItsPages) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  constexpr int kWidth = 600;
  constexpr int kHeight = 800;
  constexpr int64_t kRegularAndItalic = 443980 + 538480;
  DocumentClient client;
  Held<dpdoc::Document> book = openBook(client, "wasteland-otf-obf.epub");
  ASSERT_NE(book, nullptr);
  imagetest::CountingRendererClient view;
  Held<dpdoc::Renderer> renderer(book->createRenderer(&view));
  ASSERT_NE(renderer, nullptr);
  renderer->setViewport(kWidth, kHeight, 1);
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
TEST(ReflowPackageTest, VerticalChapterPagesAllShowColumns) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  constexpr int kWidth = 300;
  constexpr int kHeight = 400;
  DocumentClient client;
  Held<dpdoc::Document> book = openBook(client, "kusamakura-vertical.epub");
  ASSERT_NE(book, nullptr);
  Held<dpdoc::TOCItem> contents(book->getTOCRoot());
  ASSERT_NE(contents, nullptr);
  Held<dpdoc::Location> chapter;
  for (int i = 0; i < contents->getChildCount() && chapter == nullptr; ++i) {
    Held<dpdoc::TOCItem> item(contents->getChild(i));
    const dp::String title = item->getTitle();
    if (title.data() != nullptr && std::string(title.data()) == "一") chapter.reset(item->getLocation());
  }
  ASSERT_NE(chapter, nullptr);
  imagetest::CountingRendererClient view;
  Held<dpdoc::Renderer> renderer(book->createRenderer(&view));
  ASSERT_NE(renderer, nullptr);
  renderer->setViewport(kWidth, kHeight, 1);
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

}  // namespace

#endif  // BOOKENGINE_CORPUS_DIR
