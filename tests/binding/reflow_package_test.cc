// EPUB packages whose chapters are reflow documents: every chapter of a
// book paged to its end and back shows the same pages, and closing the
// book tears each chapter down by its own processor.

#ifdef BOOKENGINE_CORPUS_DIR

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../reflow/document_client.h"
#include "../textlayout/hyphen_leak_suppression.h"
#include "../render/document_test_support.h"
#include "binding/document_kinds.h"
#include "platform/document_provider_registry.h"
#include "platform/renderer.h"
#include "textlayout/font_dict.h"

namespace {

using reflow_test::DocumentClient;
using reflow_test::PixelSurface;

struct Release {
  template <typename T>
  void operator()(T* object) const {
    object->release();
  }
};

TEST(ReflowPackageTest, ChaptersPagedForwardAndBackShowTheSamePages) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  constexpr int kWidth = 300;
  constexpr int kHeight = 400;
  constexpr int kScreens = 40;
  tarn::registerDocumentKinds();
  DocumentClient client;
  client.serveFiles();
  std::unique_ptr<dpdoc::Document, Release> book(dpdoc::createDocument(&client, dp::String("application/epub+zip")));
  ASSERT_NE(book, nullptr);
  book->setURL(dp::String((std::string("file://") + BOOKENGINE_CORPUS_DIR + "/epub/moby-dick.epub").c_str()));
  imagetest::CountingRendererClient view;
  std::unique_ptr<dpdoc::Renderer, Release> renderer(book->createRenderer(&view));
  ASSERT_NE(renderer, nullptr);
  renderer->setViewport(kWidth, kHeight, 1);
  const double pages = book->getPageCount();
  EXPECT_GT(pages, 500);
  std::unique_ptr<dpdoc::Location, Release> first(book->getLocationFromPagePosition(0));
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
  tarn::registerDocumentKinds();
  DocumentClient client;
  client.serveFiles();
  std::unique_ptr<dpdoc::Document, Release> book(dpdoc::createDocument(&client, dp::String("application/epub+zip")));
  ASSERT_NE(book, nullptr);
  book->setURL(dp::String((std::string("file://") + BOOKENGINE_CORPUS_DIR + "/epub/wasteland-otf-obf.epub").c_str()));
  imagetest::CountingRendererClient view;
  std::unique_ptr<dpdoc::Renderer, Release> renderer(book->createRenderer(&view));
  ASSERT_NE(renderer, nullptr);
  renderer->setViewport(kWidth, kHeight, 1);
  const int64_t before = mtext::embeddedFontBytes();
  std::unique_ptr<dpdoc::Location, Release> second(book->getLocationFromPagePosition(1));
  renderer->navigateToLocation(second.get());
  PixelSurface surface(kWidth, kHeight);
  renderer->paint(0, 0, kWidth, kHeight, &surface);
  EXPECT_GE(mtext::embeddedFontBytes() - before, kRegularAndItalic);
}

}  // namespace

#endif  // BOOKENGINE_CORPUS_DIR
