#include "epub/package_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "epub/package_document.h"
#include "epub/package_document_provider.h"
#include "epub/package_location.h"
#include "fake_chapter.h"
#include "fake_renderer.h"
#include "test_host.h"

namespace package {
namespace {

using epub_test::FakeChapter;
using epub_test::FakeRenderer;
using Strings = std::vector<std::string>;

std::vector<FakeRenderer*>& renderers() {
  static std::vector<FakeRenderer*> made;
  return made;
}

// Makes the chapters' renderers and keeps them for the test to look at.
dpdoc::Renderer* makeFake(FakeChapter* chapter, dpdoc::RendererClient* client) {
  auto* renderer = new FakeRenderer(chapter, client);
  renderers().push_back(renderer);
  return renderer;
}

std::string where(dpdoc::Location* location) {
  auto* own = dynamic_cast<PackageLocation*>(location);
  std::string text = own == nullptr ? "<none>"
                                    : std::to_string(own->index()) + ":" +
                                          std::to_string(epub_test::pageOf(own->sub()));
  if (location != nullptr) location->release();
  return text;
}

class PackageRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    epub_test::FakeChapterProvider::install();
    registerPackageDocumentProvider();
    renderers().clear();
    FakeChapter::makeRenderer = makeFake;
    host = std::make_unique<epub_test::TestHost>(epub_test::readFile(
        std::string(BOOKENGINE_TEST_DATA) + "/epub/minimal.epub"));
    document = dpdoc::createDocument(host.get(), dp::String("application/epub+zip"));
    document->setURL(dp::String(epub_test::kBookURL));
    renderer = document->createRenderer(&view);
    ASSERT_NE(renderer, nullptr);
  }
  void TearDown() override {
    renderer->release();
    document->release();
    FakeChapter::makeRenderer = nullptr;
  }
  void showChapter(const char* link) {
    dpdoc::Location* location = document->getLocationFromBookmark(dp::String(link));
    renderer->navigateToLocation(location);
    location->release();
  }

  epub_test::RecordingRendererClient view;
  std::unique_ptr<epub_test::TestHost> host;
  dpdoc::Document* document = nullptr;
  dpdoc::Renderer* renderer = nullptr;
};

TEST_F(PackageRendererTest, WithoutSubRenderers) {
  EXPECT_EQ(renderer->getCapabilities(), 0);
  EXPECT_TRUE(renderer->acceptsEvent(17));
  EXPECT_FALSE(renderer->queryRendererFlag());
  EXPECT_FALSE(renderer->queryRendererValue());
  EXPECT_EQ(renderer->queryRendererState(dp::String("open")), 0);
  EXPECT_EQ(renderer->getCurrentLocation(), nullptr);
  EXPECT_EQ(renderer->paint(0, 0, 10, 10, nullptr), 0);
  EXPECT_EQ(renderer->interfaceVersion(), 1);
}

TEST_F(PackageRendererTest, PagesThroughEveryChapter) {
  showChapter("text/chapter%201.xhtml");
  EXPECT_TRUE(renderer->isAtBeginning());
  Strings screens{where(renderer->getScreenBeginning())};
  while (renderer->nextScreen()) screens.push_back(where(renderer->getScreenBeginning()));
  EXPECT_EQ(screens, (Strings{"0:0", "0:1", "0:2", "1:0", "1:1", "2:0", "2:1", "2:2", "2:3"}));
  EXPECT_TRUE(renderer->isAtEnd());
  int32_t range[2] = {0, 0};
  ASSERT_TRUE(renderer->getScreenPageRange(range));
  EXPECT_EQ(range[0], 8);
  Strings back;
  while (renderer->previousScreen()) back.push_back(where(renderer->getCurrentLocation()));
  EXPECT_EQ(back, (Strings{"2:2", "2:1", "2:0", "1:1", "1:0", "0:2", "0:1", "0:0"}));
  EXPECT_TRUE(renderer->isAtBeginning());
  EXPECT_GE(view.repaints, 4);  // one per chapter shown at least
  EXPECT_EQ(renderers().size(), 3u);
}

// The view hears once of every move to another screen, also into another
// chapter whose renderer stays on its page; a move that stays hears none.
TEST_F(PackageRendererTest, TellsTheViewOnceOfEveryNewScreen) {
  showChapter("text/chapter%201.xhtml");
  const int opened = view.screenChanges;
  int moves = 0;
  while (renderer->nextScreen()) ++moves;
  ASSERT_EQ(moves, 8);
  while (renderer->previousScreen()) ++moves;
  EXPECT_EQ(view.screenChanges - opened, moves);
  const int before = view.screenChanges;
  showChapter("text/chapter%201.xhtml");
  EXPECT_EQ(view.screenChanges, before);
  showChapter("text/ch3.xhtml");
  EXPECT_EQ(view.screenChanges, before + 1);
}

TEST_F(PackageRendererTest, SettingsReachEverySubRenderer) {
  renderer->setFontSize(16);
  renderer->setViewport(600, 800, 1);
  renderer->setPagingMode(0);
  renderer->setMargins(10, 0, 0, 0);
  renderer->setRendererString(dp::String("a"));
  renderer->setPlayMode(16);
  showChapter("text/ch2.xhtml#p2");
  // Each chapter gets its renderer as it opens (those up to the one shown
  // here), so that the page counts are the view's; so does one opened
  // later.
  ASSERT_EQ(renderers().size(), 2u);
  (void)document->getPageCount();
  ASSERT_EQ(renderers().size(), 3u);
  for (auto* sub : renderers()) {
    EXPECT_EQ(std::vector<std::string>(sub->calls.begin(), sub->calls.begin() + 2),
              (Strings{"font 16", "viewport 600x800 1"}));
  }
  // The shown chapter's renderer got each setting made before it opened,
  // once, and the play mode of the chapter shown.
  EXPECT_EQ(renderers()[1]->calls,
            (Strings{"font 16", "viewport 600x800 1", "paging 0", "margins 10", "view 1", "string a", "play 16"}));
  renderers()[0]->calls.clear();
  renderer->setRendererString(dp::String("a"));  // unchanged: not passed on
  renderer->setRendererString(dp::String("b"));
  renderer->setViewport(300, 400, 0);
  EXPECT_EQ(renderers()[0]->calls, (Strings{"string b", "viewport 300x400 0"}));
  EXPECT_EQ(renderer->paint(0, 0, 300, 400, nullptr), 1);
  EXPECT_EQ(where(renderer->hitTest(1, 1, 6)), "1:1");
}

TEST_F(PackageRendererTest, CombinesTheAnswersOfItsSubRenderers) {
  showChapter("text/chapter%201.xhtml");
  renderers()[0]->capabilities = 3;
  renderers()[0]->accepted = {0, 1, 2, 17};
  EXPECT_EQ(renderer->getCapabilities(), 3);
  EXPECT_TRUE(renderer->acceptsEvent(17));
  showChapter("text/ch2.xhtml");
  renderers()[1]->capabilities = 1;
  renderers()[1]->flag = true;
  EXPECT_EQ(renderer->getCapabilities(), 1);
  EXPECT_FALSE(renderer->acceptsEvent(17));
  EXPECT_TRUE(renderer->acceptsEvent(2));
  EXPECT_TRUE(renderer->queryRendererFlag());
}

TEST_F(PackageRendererTest, HighlightsGoToTheirChapter) {
  auto at = [this](const char* link) { return document->getLocationFromBookmark(dp::String(link)); };
  dpdoc::Location* a = at("text/ch3.xhtml#p2");
  dpdoc::Location* b = at("text/ch3.xhtml#p3");
  dpdoc::Location* c = at("text/ch2.xhtml#p1");
  EXPECT_EQ(renderer->addHighlight(1, a, b), 0);  // no renderer for chapter 3 yet
  EXPECT_EQ(renderer->addHighlight(1, c, b), 1);  // two chapters: kept here only
  EXPECT_EQ(renderer->addHighlight(2, a, a), 0);
  EXPECT_EQ(renderer->getHighlightCount(1), 2);
  showChapter("text/ch3.xhtml");
  ASSERT_EQ(renderers().size(), 1u);
  EXPECT_EQ(renderers()[0]->highlights(), (Strings{"1:1-2 #ffff00", "2:1-1 #ffff00"}));
  dpdoc::Location* start = nullptr;
  dpdoc::Location* end = nullptr;
  ASSERT_TRUE(renderer->getHighlight(1, 1, &start, &end));
  EXPECT_EQ(where(start), "1:0");
  EXPECT_EQ(where(end), "2:2");
  renderer->setHighlightColor(1, 1, 0x00ff00);
  EXPECT_EQ(renderer->getHighlightColor(1, 1), 0x00ff00);
  renderer->removeHighlight(1, 0);
  EXPECT_EQ(renderer->getHighlightCount(1), 1);
  EXPECT_EQ(renderers()[0]->highlights(), Strings{"2:1-1 #ffff00"});
  renderer->removeAllHighlights(2);
  EXPECT_EQ(renderer->getHighlightCount(2), 0);
  EXPECT_FALSE(renderer->getHighlight(2, 0, &start, &end));
  for (dpdoc::Location* l : {a, b, c}) l->release();
}

// A chapter keeps its highlights in reading order, whatever order they
// were given in: the package's own order (the order they were added) still
// finds each one's place there, given when the chapter is shown, when
// added to the chapter shown, and given again after a removal.
TEST_F(PackageRendererTest, HighlightsKeepTheirPlaceInTheChapter) {
  auto at = [this](const char* link) { return document->getLocationFromBookmark(dp::String(link)); };
  dpdoc::Location* p1 = at("text/ch3.xhtml#p1");
  dpdoc::Location* p2 = at("text/ch3.xhtml#p2");
  dpdoc::Location* p3 = at("text/ch3.xhtml#p3");
  EXPECT_EQ(renderer->addHighlight(1, p3, p3), 0);  // A, last in reading order
  EXPECT_EQ(renderer->addHighlight(1, p2, p3), 1);  // B, before A
  showChapter("text/ch3.xhtml");
  ASSERT_EQ(renderers().size(), 1u);
  FakeRenderer& chapter = *renderers()[0];
  EXPECT_EQ(chapter.highlights(), (Strings{"1:1-2 #ffff00", "1:2-2 #ffff00"}));
  renderer->setHighlightColor(1, 0, 0x0000aa);
  EXPECT_EQ(chapter.highlights(), (Strings{"1:1-2 #ffff00", "1:2-2 #0000aa"}));
  EXPECT_EQ(renderer->addHighlight(1, p1, p2), 2);  // C, first in reading order, in its colour
  EXPECT_EQ(chapter.highlights(), (Strings{"1:0-1 #ffff00", "1:1-2 #ffff00", "1:2-2 #0000aa"}));
  renderer->setHighlightColor(1, 1, 0x00bb00);
  renderer->setHighlightColor(1, 0, 0x0000cc);
  EXPECT_EQ(chapter.highlights(), (Strings{"1:0-1 #ffff00", "1:1-2 #00bb00", "1:2-2 #0000cc"}));
  renderer->removeHighlight(1, 1);  // B
  renderer->setHighlightColor(1, 0, 0x0000dd);
  renderer->setHighlightColor(1, 1, 0xee0000);
  EXPECT_EQ(chapter.highlights(), (Strings{"1:0-1 #ee0000", "1:2-2 #0000dd"}));
  for (dpdoc::Location* l : {p1, p2, p3}) l->release();
}

}  // namespace
}  // namespace package
