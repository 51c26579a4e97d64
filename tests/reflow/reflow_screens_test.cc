// Screens of a reflow document as locations of its text: the first and last
// text of every page, navigation to them, bookmarks of them, the reader's
// place kept across a new font size or viewport, text, iteration and search
// from the middle of the document, page maps, and locations that outlive
// their document.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../render/document_test_support.h"
#include "../test_release.h"
#include "document_client.h"
#include "platform/document_provider_registry.h"
#include "platform/renderer.h"
#include "reflow/page_labels.h"
#include "reflow/reflow_document.h"
#include "reflow/reflow_renderer.h"
#include "reflow/text_search.h"

namespace pxf {
namespace {

using imagetest::CountingRendererClient;
using reflow_test::DocumentClient;

constexpr int kWidth = 300;
constexpr int kHeight = 400;

using DocumentRef = testrelease::Held<dpdoc::Document>;
using RendererRef = testrelease::Held<dpdoc::Renderer>;
using Held = testrelease::Held<dpdoc::Location>;
using IteratorRef = testrelease::Held<dpdoc::ContentIterator>;

std::string text(const dp::String& value) { return value.data() != nullptr ? value.data() : "<null>"; }

// Paragraphs of a few lines each, so that pages break inside paragraphs too.
std::string chapterBody() {
  std::string body;
  for (int i = 0; i < 24; ++i) {
    body += "<p id='p" + std::to_string(i) + "'>Paragraph " + std::to_string(i) + " opens";
    for (int w = 0; w < 6 + i % 5 * 4; ++w) body += " and goes on with words";
    body += ".</p>";
  }
  return "<html xmlns='http://www.w3.org/1999/xhtml'><head></head><body>" + body + "</body></html>";
}

// A chapter opened with a renderer of kWidth x kHeight.
struct Screens {
  explicit Screens(const std::string& pageMap = std::string()) {
    client.add("file:///book/c.xhtml", "application/xhtml+xml", chapterBody());
    registerReflowDocumentProvider();
    document.reset(dpdoc::createDocument(&client, dp::String("application/xhtml+xml")));
    if (!pageMap.empty()) {
      client.add("file:///book/map.xml", "application/xml", pageMap);
      document->setPageMapURL(dp::String("file:///book/map.xml"));
    }
    document->setURL(dp::String("file:///book/c.xhtml"));
    renderer.reset(document->createRenderer(&view));
    renderer->setViewport(kWidth, kHeight, 1);
  }
  ReflowRenderer& reflow() { return *dynamic_cast<ReflowRenderer*>(renderer.get()); }
  Held beginning() { return Held(renderer->getScreenBeginning()); }
  Held end() { return Held(renderer->getScreenEnd()); }

  DocumentClient client;
  CountingRendererClient view;
  DocumentRef document;
  RendererRef renderer;
};

// The client hears of every move to another screen, and of nothing else:
// not of a move that stays on the screen, a refused step or a new layout.
TEST(ReflowScreensTest, TheClientIsToldWhenTheScreenChanges) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  Screens screens;
  ASSERT_GT(screens.document->getPageCount(), 3);
  dpdoc::Renderer& r = *screens.renderer;
  const struct {
    const char* step;
    std::function<void()> run;
    int told;
  } kSteps[] = {
      {"the beginning, shown already", [&] { r.navigateToLocation(Held(screens.document->getBeginning()).get()); }, 0},
      {"previous at the beginning", [&] { EXPECT_FALSE(r.previousScreen()); }, 0},
      {"next", [&] { EXPECT_TRUE(r.nextScreen()); }, 1},
      {"the screen's own beginning", [&] { r.navigateToLocation(screens.beginning().get()); }, 0},
      {"previous", [&] { EXPECT_TRUE(r.previousScreen()); }, 1},
      {"the end", [&] { r.navigateToLocation(Held(screens.document->getEnd()).get()); }, 1},
      {"next at the end", [&] { EXPECT_FALSE(r.nextScreen()); }, 0},
      {"a new font size", [&] { r.setFontSize(14); }, 0},
      {"the beginning", [&] { r.navigateToLocation(Held(screens.document->getBeginning()).get()); }, 1},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.step);
    const int before = screens.view.screenChanges;
    step.run();
    EXPECT_EQ(screens.view.screenChanges - before, step.told);
  }
}

// The first and last text of each page; navigating to either, to its page
// position or to its bookmark shows that page again.
TEST(ReflowScreensTest, ScreensBeginAndEndAtTheirPagesTextAndLeadBackToThem) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  Screens screens;
  const int pages = static_cast<int>(screens.document->getPageCount());
  ASSERT_GT(pages, 4);
  EXPECT_EQ(text(Held(screens.renderer->getCurrentLocation())->getBookmark()), "");
  std::vector<std::string> bookmarks;
  Held previousEnd;
  for (int page = 0; page < pages; ++page) {
    ASSERT_EQ(screens.reflow().currentPage(), page);
    Held beginning = screens.beginning();
    Held end = screens.end();
    ASSERT_TRUE(beginning && end) << page;
    EXPECT_EQ(beginning->compare(end.get()), -1) << page;
    // Page positions are the layout's screens.
    EXPECT_EQ(beginning->getPagePosition(), page);
    EXPECT_GT(end->getPagePosition(), page);
    EXPECT_LT(end->getPagePosition(), page + 1);
    if (previousEnd) EXPECT_LE(previousEnd->compare(beginning.get()), 0) << page;
    int32_t range[2] = {-1, -1};
    EXPECT_TRUE(screens.renderer->getScreenPageRange(range));
    EXPECT_EQ(range[0], page);
    EXPECT_EQ(range[1], page);
    const std::string shown = text(screens.document->getText(beginning.get(), end.get()));
    EXPECT_NE(shown.find(" goes on "), std::string::npos) << page << ": " << shown;
    bookmarks.push_back(text(beginning->getBookmark()));
    EXPECT_EQ(bookmarks.back().compare(0, 8, "#point(/"), 0) << bookmarks.back();
    previousEnd = std::move(end);
    EXPECT_EQ(screens.renderer->nextScreen(), page + 1 < pages);
  }
  EXPECT_EQ(previousEnd->compare(Held(screens.document->getEnd()).get()), 0);
  // The last screen stays where it is; the document's end is on it.
  EXPECT_FALSE(screens.renderer->nextScreen());
  EXPECT_TRUE(screens.renderer->isAtEnd());
  screens.renderer->navigateToLocation(Held(screens.document->getBeginning()).get());
  screens.renderer->navigateToLocation(Held(screens.document->getEnd()).get());
  EXPECT_EQ(screens.reflow().currentPage(), pages - 1);
  for (int page = pages - 1; page >= 0; page -= 2) {
    for (const bool atEnd : {false, true}) {
      screens.renderer->navigateToLocation(Held(screens.document->getBeginning()).get());
      ASSERT_EQ(screens.reflow().currentPage(), 0);
      // The screen's own locations, as a later screen hands them out.
      for (int i = 0; i < page; ++i) screens.renderer->nextScreen();
      Held location = atEnd ? screens.end() : screens.beginning();
      screens.renderer->navigateToLocation(Held(screens.document->getBeginning()).get());
      screens.renderer->navigateToLocation(location.get());
      EXPECT_EQ(screens.reflow().currentPage(), page) << (atEnd ? "end" : "beginning");
    }
    for (const double position : {double(page), page + 0.5}) {
      Held located(screens.document->getLocationFromPagePosition(position));
      ASSERT_TRUE(located) << position;
      EXPECT_NEAR(located->getPagePosition(), position, 0.01);
      screens.renderer->navigateToLocation(located.get());
      EXPECT_EQ(screens.reflow().currentPage(), page) << position;
    }
    Held parsed(screens.document->getLocationFromBookmark(dp::String(bookmarks[page].c_str())));
    ASSERT_TRUE(parsed) << bookmarks[page];
    EXPECT_EQ(text(parsed->getBookmark()), bookmarks[page]);
    screens.renderer->navigateToLocation(parsed.get());
    EXPECT_EQ(screens.reflow().currentPage(), page) << bookmarks[page];
    EXPECT_EQ(text(Held(screens.renderer->getCurrentLocation())->getBookmark()), bookmarks[page]);
  }
  // An element's start is on the page of its first text.
  Held heading(screens.document->getLocationFromBookmark(dp::String("#p20")));
  screens.renderer->navigateToLocation(heading.get());
  Held shown = screens.beginning();
  Held shownEnd = screens.end();
  const std::string onScreen = text(screens.document->getText(shown.get(), shownEnd.get()));
  EXPECT_NE(onScreen.find("Paragraph 20 opens"), std::string::npos) << onScreen;
}

// A page that shows only a picture is a page of its own: its position,
// the location at that position and the screen that location leads to
// agree, as for the pages of text around it. A last page that shows no
// position (a paragraph of a line break only) is no page.
TEST(ReflowScreensTest, EveryCountedPageIsShownAtItsPosition) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const struct {
    std::string body;
    int pages;
  } cases[] = {
      {"<p>Before the picture.</p><img style='display: block; width: 50px; height: " + std::to_string(kHeight - 10) +
           "px' alt=''/><p>After the picture.</p>",
       3},
      {"<img style='display: block; width: 50px; height: " + std::to_string(kHeight - 5) +
           "px' alt=''/><p><br/></p>",
       1},
  };
  for (const auto& c : cases) {
    DocumentClient client;
    client.add("file:///book/c.xhtml", "application/xhtml+xml",
               "<html xmlns='http://www.w3.org/1999/xhtml'><head></head><body>" + c.body + "</body></html>");
    registerReflowDocumentProvider();
    DocumentRef document(dpdoc::createDocument(&client, dp::String("application/xhtml+xml")));
    document->setURL(dp::String("file:///book/c.xhtml"));
    CountingRendererClient view;
    RendererRef renderer(document->createRenderer(&view));
    renderer->setViewport(kWidth, kHeight, 1);
    ASSERT_EQ(document->getPageCount(), c.pages) << c.body;
    for (int page = 0; page < c.pages; ++page) {
      renderer->navigateToLocation(Held(document->getLocationFromPagePosition(page)).get());
      EXPECT_EQ(dynamic_cast<ReflowRenderer*>(renderer.get())->currentPage(), page) << c.body;
      EXPECT_EQ(Held(renderer->getScreenBeginning())->getPagePosition(), page) << c.body;
      EXPECT_EQ(renderer->nextScreen(), page + 1 < c.pages) << c.body;
    }
  }
}

// A new font size or viewport lays the document out again; the screen
// becomes the page that shows the first position of the screen before.
TEST(ReflowScreensTest, FontSizeAndViewportKeepTheScreensFirstPositionOnScreen) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  Screens screens;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(screens.renderer->nextScreen());
  Held place = screens.beginning();
  const std::string word = text(screens.document->getText(place.get(), Held(screens.end()).get())).substr(0, 12);
  struct Change {
    const char* what;
    double fontSize, width, height;
  };
  const Change changes[] = {{"larger font", 20, kWidth, kHeight},
                            {"smaller font", 9, kWidth, kHeight},
                            {"lower view", 9, kWidth, kHeight / 2},
                            {"wider view", 12, kWidth * 2, kHeight}};
  for (const Change& change : changes) {
    screens.renderer->setFontSize(change.fontSize);
    screens.renderer->setViewport(change.width, change.height, 1);
    Held beginning = screens.beginning();
    Held end = screens.end();
    ASSERT_TRUE(beginning && end) << change.what;
    EXPECT_LE(beginning->compare(place.get()), 0) << change.what;
    EXPECT_GE(end->compare(place.get()), 0) << change.what;
    const std::string shown = text(screens.document->getText(beginning.get(), end.get()));
    EXPECT_NE(shown.find(word), std::string::npos) << change.what << ": " << word << " in " << shown;
  }
  // Nothing changed since: no new layout and no repaint.
  const int generation = dynamic_cast<PXFDocument*>(screens.document.get())->layout().layoutGeneration();
  const int repaints = screens.view.wholeViewRepaints;
  screens.renderer->setFontSize(12);
  screens.renderer->setViewport(kWidth * 2, kHeight, 1);
  const int32_t page = screens.reflow().screenPage();
  EXPECT_EQ(screens.reflow().screenPage(), page);
  EXPECT_EQ(dynamic_cast<PXFDocument*>(screens.document.get())->layout().layoutGeneration(), generation);
  EXPECT_EQ(screens.view.wholeViewRepaints, repaints);
}

// A font size changed and changed back before the document is laid out
// again finds the pages it had: no layout, the same screen. Once the other
// size was laid out, the way back lays out again.
TEST(ReflowScreensTest, FontSizeChangedAndBackKeepsThePagesLaidOut) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  Screens screens;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(screens.renderer->nextScreen());
  auto* document = dynamic_cast<PXFDocument*>(screens.document.get());
  const int32_t page = screens.reflow().screenPage();
  const int generation = document->layout().layoutGeneration();
  const std::string shown = text(screens.document->getText(screens.beginning().get(), screens.end().get()));
  screens.renderer->setFontSize(20);
  screens.renderer->setFontSize(12);
  EXPECT_EQ(screens.reflow().screenPage(), page);
  EXPECT_EQ(document->layout().layoutGeneration(), generation);
  EXPECT_EQ(text(screens.document->getText(screens.beginning().get(), screens.end().get())), shown);
  screens.renderer->setFontSize(20);
  EXPECT_NE(screens.reflow().screenPage(), -1);
  EXPECT_GT(document->layout().layoutGeneration(), generation);
  const int larger = document->layout().layoutGeneration();
  screens.renderer->setFontSize(12);
  EXPECT_EQ(screens.reflow().screenPage(), page);
  EXPECT_GT(document->layout().layoutGeneration(), larger);
  EXPECT_EQ(text(screens.document->getText(screens.beginning().get(), screens.end().get())), shown);
}

// A screen in the middle of the document reads its text, iterates its words
// and searches from where it begins.
TEST(ReflowScreensTest, TextIteratorAndSearchFromAMidDocumentScreen) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  Screens screens;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(screens.renderer->nextScreen());
  Held beginning = screens.beginning();
  Held end = screens.end();
  const std::string shown = text(screens.document->getText(beginning.get(), end.get()));
  ASSERT_FALSE(shown.empty());
  IteratorRef iterator(screens.document->getContentIterator(1, beginning.get()));
  ASSERT_TRUE(iterator);
  const std::string first = text(iterator->next(1 | 4 | 8));
  EXPECT_EQ(shown.find(first), shown.find_first_not_of(" ,.")) << first << " | " << shown;
  Held afterFirst(iterator->getCurrentLocation(0));
  EXPECT_EQ(beginning->compare(afterFirst.get()), -1);

  dpdoc::Range found;
  ASSERT_TRUE(screens.document->findText(beginning.get(), nullptr, 0, dp::String("paragraph"), &found));
  Held hitStart(found.beginning);
  Held hitEnd(found.end);
  EXPECT_LE(beginning->compare(hitStart.get()), 0);
  EXPECT_EQ(text(screens.document->getText(hitStart.get(), hitEnd.get())), "Paragraph");
  // The first paragraph's name lies before the screen: not found searching
  // forward from it, found backward.
  dpdoc::Range none;
  EXPECT_FALSE(screens.document->findText(beginning.get(), nullptr, 0, dp::String("paragraph 0 "), &none));
  dpdoc::Range before;
  ASSERT_TRUE(screens.document->findText(beginning.get(), nullptr, kFindBackward, dp::String("paragraph 0 "), &before));
  Held back(before.beginning);
  Held backEnd(before.end);
  EXPECT_EQ(back->compare(beginning.get()), -1);
  // A limit at the screen's end keeps a search from its beginning on it.
  dpdoc::Range beyond;
  EXPECT_FALSE(screens.document->findText(beginning.get(), end.get(), 0, dp::String("paragraph 23 "), &beyond));
}

// Every hit of a word on every page reads back as the word through the
// page positions of its ends, and every position read back is the same
// position again: the text between two positions is exactly the
// characters between their locations.
TEST(ReflowScreensTest, PagePositionsReadBackTheirText) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  Screens screens;
  dpdoc::Document& document = *screens.document;
  const double pages = document.getPageCount();
  ASSERT_GT(pages, 3);
  int hits = 0;
  Held from(document.getBeginning());
  for (;; ++hits) {
    dpdoc::Range found;
    if (!document.findText(from.get(), nullptr, 0, dp::String("words"), &found)) break;
    Held start(found.beginning);
    Held end(found.end);
    const double a = start->getPagePosition();
    const double b = end->getPagePosition();
    SCOPED_TRACE(std::to_string(hits) + " at " + std::to_string(a));
    Held startBack(document.getLocationFromPagePosition(a));
    Held endBack(document.getLocationFromPagePosition(b));
    ASSERT_TRUE(startBack && endBack);
    EXPECT_EQ(text(document.getText(startBack.get(), endBack.get())), "words");
    EXPECT_EQ(startBack->getPagePosition(), a);
    EXPECT_EQ(endBack->getPagePosition(), b);
    from = std::move(end);
  }
  EXPECT_GT(hits, 100);
  // The page count is the position of the end.
  Held last(document.getLocationFromPagePosition(pages));
  ASSERT_TRUE(last);
  EXPECT_EQ(text(last->getBookmark()), "#point(:1)");
}

// A reader may keep locations after the document is gone: they are detached,
// never read freed trees.
TEST(ReflowScreensTest, LocationsHeldPastTheDocumentAreDetached) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  Held kept;
  Held parsed;
  Held unbuilt;
  {
    Screens screens;
    screens.renderer->nextScreen();
    kept = screens.beginning();
    (void)kept->getBookmark();
    parsed.reset(screens.document->getLocationFromBookmark(dp::String("#p3")));
    unbuilt = screens.end();
    ASSERT_TRUE(kept && parsed && unbuilt);
  }
  EXPECT_EQ(kept->getPagePosition(), -1);
  EXPECT_EQ(text(kept->getBookmark()).compare(0, 8, "#point(/"), 0);
  EXPECT_EQ(text(parsed->getBookmark()), "#p3");
  EXPECT_EQ(text(unbuilt->getBookmark()), "");
  EXPECT_EQ(kept->compare(kept.get()), 0);
}

// A page map names the printed pages that begin in the document; it may
// arrive before the document has loaded (an EPUB package names it first).
// The pages stay the layout's screens: a screen is named by the printed
// page it shows (the first that begins on it, else the one begun last
// before it, else the one of an earlier document open where this one
// begins), and a name leads to the screen where its printed page begins.
TEST(ReflowScreensTest, PageMapNamesTheScreensByThePrintedPagesTheyShow) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  Screens screens(
      "<page-map xmlns='http://www.idpf.org/2007/opf'>"
      "<page name='ix' href='other.xhtml#x'/>"
      "<page name='x' href='c.xhtml#p4'/><page name='xi' href='c.xhtml#p12'/>"
      "<page name='xii' href='c.xhtml#p20'/><page name='xiii'/></page-map>");
  auto* reflow = dynamic_cast<PXFDocument*>(screens.document.get());
  const double pages = screens.document->getPageCount();
  EXPECT_EQ(pages, reflow->layout().laidOutPageCount());
  std::map<int, std::string> named;  // screen: the first printed page on it
  const std::pair<const char*, const char*> printed[] = {{"x", "#p4"}, {"xi", "#p12"}, {"xii", "#p20"}};
  for (const auto& [page, bookmark] : printed) {
    const int screen =
        static_cast<int>(Held(screens.document->getLocationFromBookmark(dp::String(bookmark)))->getPagePosition());
    EXPECT_TRUE(named.emplace(screen, page).second) << "one printed page a screen";
    EXPECT_EQ(screens.document->getPagePosition(dp::String(page)), screen) << page;
  }
  ASSERT_GT(named.begin()->first, 0) << "page x begins after the first screen";
  std::string shown = "ix";  // began in an earlier document
  for (int screen = 0; screen < pages; ++screen) {
    const auto found = named.find(screen);
    if (found != named.end()) shown = found->second;
    EXPECT_EQ(text(screens.document->getPageName(screen + 0.5)), shown) << screen;
  }
  EXPECT_EQ(text(screens.document->getPageName(pages)), "<null>");
  EXPECT_EQ(text(screens.document->getPageName(-0.5)), "<null>");
  // Pages of other documents and names of no page lead nowhere.
  for (const char* none : {"ix", "xiii", "vii", "1"}) EXPECT_EQ(screens.document->getPagePosition(dp::String(none)), -1);
  const std::vector<std::string> errors = imagetest::errorsOf(screens.document.get());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "W_PKG_MISSING_ELEMENT file:///book/map.xml pagemap href");
  // An empty URL drops the page map: pages are named from 1.
  screens.document->setPageMapURL(dp::String(""));
  EXPECT_EQ(screens.document->getPageCount(), pages);
  EXPECT_EQ(text(screens.document->getPageName(2.7)), "3");
}

}  // namespace
}  // namespace pxf

namespace pxf {
namespace {

// With page numbers shown, every printed page of the page map that begins
// on the screen gets a label at the height of its first line, last page
// first, at the right edge of the text.
TEST(ReflowScreensTest, PageNumberLabelsMarkWherePrintedPagesBegin) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  std::string map = "<page-map>";
  for (int i = 0; i < 24; ++i) {
    map += "<page name='" + std::to_string(i + 1) + "' href='c.xhtml#p" + std::to_string(i) + "'/>";
  }
  Screens screens(map + "</page-map>");
  auto* document = dynamic_cast<PXFDocument*>(screens.document.get());
  int labelled = 0;
  do {
    const int32_t page = screens.reflow().currentPage();
    const double beginning = Held(screens.renderer->getScreenBeginning())->getPagePosition();
    const double end = Held(screens.renderer->getScreenEnd())->getPagePosition();
    size_t pages = 0;  // the printed pages that begin on the screen
    for (int i = 0; i < 24; ++i) {
      const std::string bookmark = "#p" + std::to_string(i);
      const double start = Held(screens.document->getLocationFromBookmark(dp::String(bookmark.c_str())))->getPagePosition();
      pages += static_cast<int64_t>(start) == static_cast<int64_t>(beginning) ? 1 : 0;
    }
    const std::vector<mrend::PageName> labels = document->pagination().pageLabels(page, beginning, end);
    ASSERT_EQ(labels.size(), pages) << beginning << " to " << end;
    for (size_t i = 0; i < labels.size(); ++i) {
      EXPECT_GE(labels[i].y, 11);
      EXPECT_LE(labels[i].y, kHeight - 5);
      if (i > 0) EXPECT_LT(labels[i].y, labels[i - 1].y) << "the later page lower on the screen";
      EXPECT_GT(labels[i].x, kWidth / 2);
      EXPECT_LE(labels[i].x + labels[i].boxX1, kWidth);
      EXPECT_LT(labels[i].boxY0, 0);
    }
    labelled += labels.size() > 1 ? 1 : 0;
  } while (screens.renderer->nextScreen());
  EXPECT_GT(labelled, 0) << "a screen where two printed pages begin";

  // Painted: only the right side of the view changes.
  screens.renderer->navigateToLocation(Held(screens.document->getBeginning()).get());
  reflow_test::PixelSurface plain(kWidth, kHeight);
  screens.renderer->paint(0, 0, kWidth, kHeight, &plain);
  screens.renderer->showPageNumbers(true);
  reflow_test::PixelSurface numbered(kWidth, kHeight);
  screens.renderer->paint(0, 0, kWidth, kHeight, &numbered);
  int changedLeft = 0;
  int changedRight = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const size_t at = (size_t(y) * kWidth + x) * 4;
      if (plain.pixels()[at] != numbered.pixels()[at]) ++(x < kWidth / 2 ? changedLeft : changedRight);
    }
  }
  EXPECT_EQ(changedLeft, 0);
  EXPECT_GT(changedRight, 20);
}

}  // namespace
}  // namespace pxf

namespace pxf {
namespace {

// A document past 204800 bytes (an attribute fills them), so cut into
// sections, shown by a renderer of 300 x 200.
struct Sectioned {
  explicit Sectioned(const std::string& body) {
    client.add("file:///s.xhtml", "application/xhtml+xml",
               "<html xmlns='http://www.w3.org/1999/xhtml'><head></head><body><div title='" +
                   std::string(205000, 'x') + "'></div>" + body + "</body></html>");
    registerReflowDocumentProvider();
    document.reset(dpdoc::createDocument(&client, dp::String("application/xhtml+xml")));
    document->setURL(dp::String("file:///s.xhtml"));
    reflow = dynamic_cast<PXFDocument*>(document.get());
    renderer.reset(document->createRenderer(&view));
    renderer->setViewport(300, 200, 1);
  }
  std::string shownText() {
    return text(document->getText(Held(renderer->getScreenBeginning()).get(), Held(renderer->getScreenEnd()).get()));
  }
  bool shows(const std::string& paragraph) { return shownText().find(paragraph) != std::string::npos; }
  void navigateTo(const char* bookmark) {
    renderer->navigateToLocation(Held(document->getLocationFromBookmark(dp::String(bookmark))).get());
  }

  DocumentClient client;
  DocumentRef document;
  PXFDocument* reflow = nullptr;
  CountingRendererClient view;
  RendererRef renderer;
};

// Paragraphs with ids p0 to p<count - 1>; images weigh in without text, so
// that the heading after them, before each paragraph of `sections`, opens
// a new section.
std::string paragraphs(int count, std::initializer_list<int> sections) {
  std::string body;
  for (int i = 0; i < count; ++i) {
    if (std::find(sections.begin(), sections.end(), i) != sections.end()) {
      for (int k = 0; k < 125; ++k) body += "<img alt=''/>";
      body += "<h2>Next</h2>";
    }
    body += "<p id='p" + std::to_string(i) + "'>Paragraph " + std::to_string(i) + " has words to fill pages.</p>";
  }
  return body;
}

// The same with a second section from paragraph `second` on.
std::string paragraphs(int count, int second) { return paragraphs(count, {second}); }

// A document cut into sections is laid out one section at a time: paging
// crosses from one to the next and back, and every location, the end among
// them, leads to its section's screen.
TEST(ReflowScreensTest, SectionsAreLaidOutOneAtATime) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  Sectioned s(paragraphs(40, 20));
  dpdoc::Document* document = s.document.get();
  PXFDocument* reflow = s.reflow;
  dpdoc::Renderer* renderer = s.renderer.get();
  ASSERT_EQ(reflow->sections().sectionCount(), 2);
  renderer->navigateToLocation(Held(document->getEnd()).get());
  EXPECT_EQ(reflow->sections().currentSection(), 1);
  EXPECT_TRUE(renderer->isAtEnd());
  EXPECT_TRUE(s.shows("Paragraph 39 "));
  s.navigateTo("#p10");
  EXPECT_EQ(reflow->sections().currentSection(), 0);
  EXPECT_TRUE(s.shows("Paragraph 10 "));
  s.navigateTo("#p30");
  EXPECT_EQ(reflow->sections().currentSection(), 1);
  EXPECT_TRUE(s.shows("Paragraph 30 "));

  // Back from the end to the second section's first page, then to the first
  // section's last page.
  renderer->navigateToLocation(Held(document->getEnd()).get());
  while (dynamic_cast<ReflowRenderer*>(renderer)->currentPage() > 0) ASSERT_TRUE(renderer->previousScreen());
  ASSERT_EQ(reflow->sections().currentSection(), 1);
  Held first = Held(renderer->getScreenBeginning());
  const double firstPosition = first->getPagePosition();
  ASSERT_TRUE(renderer->previousScreen());
  EXPECT_EQ(reflow->sections().currentSection(), 0);
  Held lastBeginning = Held(renderer->getScreenBeginning());
  EXPECT_EQ(lastBeginning->compare(first.get()), -1);
  EXPECT_LT(lastBeginning->getPagePosition(), firstPosition);
  ASSERT_TRUE(renderer->nextScreen());
  EXPECT_EQ(reflow->sections().currentSection(), 1);
  EXPECT_EQ(text(Held(renderer->getScreenBeginning())->getBookmark()), text(first->getBookmark()));
  EXPECT_FALSE(renderer->isAtBeginning());
  // Positions run over the whole text, the second section's pages counted.
  EXPECT_GT(document->getPageCount(), 1.5 * reflow->layout().laidOutPageCount());
}

// The page count of a document of sections is that of the screens paging
// passes, asked before any section but the first was laid out, and page k
// is the k-th screen, for the positions both ways.
TEST(ReflowScreensTest, SectionsPageCountIsTheScreensShown) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  // A short first section: its pages scaled to the whole text promise
  // more pages than there are.
  Sectioned s(paragraphs(60, 6));
  ASSERT_EQ(s.reflow->sections().sectionCount(), 2);
  const double count = s.document->getPageCount();
  s.renderer->navigateToLocation(Held(s.document->getBeginning()).get());
  int screens = 1;
  for (;; ++screens) {
    const Held beginning(s.renderer->getScreenBeginning());
    ASSERT_TRUE(beginning);
    EXPECT_EQ(beginning->getPagePosition(), screens - 1);
    EXPECT_EQ(text(Held(s.document->getLocationFromPagePosition(screens - 1))->getBookmark()),
              text(beginning->getBookmark()))
        << screens - 1;
    if (!s.renderer->nextScreen()) break;
  }
  EXPECT_EQ(count, screens);
  EXPECT_EQ(s.document->getPageCount(), count);
  // The page count is the position of the end; past it there is none.
  EXPECT_EQ(text(Held(s.document->getLocationFromPagePosition(count))->getBookmark()), "#point(:1)");
  EXPECT_EQ(Held(s.document->getLocationFromPagePosition(count + 0.5)).get(), nullptr);
}

// The page positions of a document of sections count its sections only as
// far as the page asked: the first page, and a page of the second section,
// leave the sections after them uncounted. The page count counts them all,
// and the positions stay those given before.
TEST(ReflowScreensTest, PagePositionsCountOnlyTheSectionsUpToThePage) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  Sectioned s(paragraphs(230, {30, 200}));
  ASSERT_EQ(s.reflow->sections().sectionCount(), 3);
  const std::string first = text(Held(s.document->getLocationFromPagePosition(0))->getBookmark());
  EXPECT_EQ(s.reflow->sections().countedSections(), 0);
  s.navigateTo("#p40");
  ASSERT_EQ(s.reflow->sections().currentSection(), 1);
  const double page = std::floor(Held(s.renderer->getScreenBeginning())->getPagePosition());
  EXPECT_GT(page, 0);
  EXPECT_EQ(s.reflow->sections().countedSections(), 1);
  const std::string shown = text(Held(s.document->getLocationFromPagePosition(page))->getBookmark());
  EXPECT_EQ(s.reflow->sections().countedSections(), 1);
  EXPECT_TRUE(s.shows("Paragraph 40 "));

  const double count = s.document->getPageCount();
  EXPECT_EQ(s.reflow->sections().countedSections(), 3);
  EXPECT_GT(count, page + 2);
  EXPECT_EQ(text(Held(s.document->getLocationFromPagePosition(0))->getBookmark()), first);
  EXPECT_EQ(text(Held(s.document->getLocationFromPagePosition(page))->getBookmark()), shown);
  EXPECT_EQ(std::floor(Held(s.renderer->getScreenBeginning())->getPagePosition()), page);
}

// A long section is laid out only as far as the page shown asks: its first
// page after a few pages, a place in its middle before its end; asking for
// the page count lays it out to its end.
TEST(ReflowScreensTest, ASectionIsLaidOutAsFarAsTheShownPage) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  // A short first section, then a long second one.
  Sectioned s(paragraphs(160, 10));
  ASSERT_EQ(s.reflow->sections().sectionCount(), 2);
  s.navigateTo("#p11");
  EXPECT_TRUE(s.shows("Paragraph 11 "));
  ASSERT_EQ(s.reflow->sections().currentSection(), 1);
  EXPECT_LE(s.reflow->layout().laidOutPageCount(), 3);
  s.navigateTo("#p80");
  EXPECT_TRUE(s.shows("Paragraph 80 "));
  const int32_t middle = s.reflow->layout().laidOutPageCount();
  (void)s.document->getPageCount();
  const int32_t whole = s.reflow->layout().laidOutPageCount();
  EXPECT_GT(whole, 20);
  EXPECT_LT(middle, whole);
  EXPECT_EQ(whole, s.reflow->layout().completePageCount());
  EXPECT_TRUE(s.shows("Paragraph 80 "));
}

// Each section's pages show its own content only: paging through every
// section, forward and back, shows every letter once and in order.
TEST(ReflowScreensTest, SectionsPagesShowEachLetterOnce) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  // Headings after images open the second and third sections.
  std::string body;
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (size_t i = 0; i < letters.size(); ++i) {
    const std::string letter(1, letters[i]);
    if (i == 9 || i == 18) {
      for (int k = 0; k < 125; ++k) body += "<img alt=''/>";
      body += "<h2>" + letter + "</h2>";
    } else {
      body += "<p>" + letter + "</p>";
    }
  }
  Sectioned s(body);
  PXFDocument* reflow = s.reflow;
  dpdoc::Renderer* renderer = s.renderer.get();
  ASSERT_EQ(reflow->sections().sectionCount(), 3);
  // Each letter is a block of its own, a line of the shown text.
  auto shownText = [&] {
    std::string shown = s.shownText();
    shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
    return shown;
  };
  std::vector<std::string> pages{shownText()};
  while (renderer->nextScreen()) pages.push_back(shownText());
  ASSERT_EQ(reflow->sections().currentSection(), 2);
  std::string forward;
  for (const std::string& page : pages) forward += page;
  EXPECT_EQ(forward, letters);
  std::string backward = shownText();
  size_t page = pages.size() - 1;
  while (renderer->previousScreen()) {
    const std::string shown = shownText();
    ASSERT_GT(page, 0U);
    EXPECT_EQ(shown, pages[--page]);
    backward = shown + backward;
  }
  EXPECT_EQ(page, 0U);
  EXPECT_EQ(backward, letters);
}

}  // namespace
}  // namespace pxf
