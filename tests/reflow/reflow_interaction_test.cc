// What a reader does on a chapter's screen: hit tests and range boxes over
// two lines of the corpus's square face against chromium's carets and
// client rectangles of the same lines, highlights and their repaints, the
// pointer's drag selection beside stored highlights, links through a
// top-level document and the keyboard focus moving from link to link.

#include "reflow/reflow_interaction.h"

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../test_event_records.h"
#include "../test_io.h"
#include "../test_release.h"
#include "arearender/hit_test.h"
#include "chapter_text_fixture.h"
#include "document_client.h"
#include "dom/traversal.h"
#include "epub/package_document_provider.h"
#include "epub/zip_archive.h"
#include "expansion/document_processor.h"
#include "expansion/event.h"
#include "expansion/event_listener_record.h"
#include "expansion/expander_dom.h"
#include "expansion/link_following.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/struct_type.h"
#include "platform/document_provider_registry.h"
#include "platform/event_records.h"
#include "platform/renderer.h"
#include "reflow/reflow_document.h"
#include "reflow/reflow_location.h"
#include "reflow/reflow_renderer.h"
#include "reflow/value_text.h"
#include "render/image_document_provider.h"

namespace pxf {
namespace {

using reflow_test::DocumentClient;
using reflow_test::PixelSurface;

constexpr int kWidth = 220;
constexpr int kHeight = 120;

// Records the repaints and reports a renderer sends.
class ViewClient final : public dpdoc::RendererClient {
 public:
  int interfaceVersion() override { return 1; }
  void getClientPair(int32_t*) override {}
  void requestRepaint(int x0, int y0, int x1, int y1) override { repaints.push_back({x0, y0, x1, y1}); }
  void requestNavigation(const dp::String& url, const dp::String&) override {
    navigations.push_back(test::textOf(url));
  }
  void reportMouseInfo(const dpdoc::MouseInfo& info) override {
    pointerTypes.push_back(info.pointerType);
    linkURLs.push_back(test::textOf(info.linkURL));
  }
  void reportScreenChange() override {}
  void reportDocumentSizeChange() override {}
  void clientNotificationB(uintptr_t type) override { highlightReports.push_back(int(type)); }
  void reportRendererError(const dp::String&) override {}
  void clientNotificationC(uintptr_t) override {}

  std::vector<std::array<int, 4>> repaints;
  std::vector<int> pointerTypes;
  std::vector<int> highlightReports;
  std::vector<std::string> navigations;
  std::vector<std::string> linkURLs;
};

// A chapter of two lines of Ahem at 20 pixels, "Ab cd efg" and "hij kl",
// their line boxes at (10, 10) and (10, 30), as the chromium page has them.
class TwoLineChapter {
 public:
  explicit TwoLineChapter(const std::string& more = "") {
    client.add("file:///book/Ahem.ttf", "application/x-font-ttf",
               testio::readFile(BOOKENGINE_CORPUS_DIR "/fonts/Ahem.ttf"));
    client.add("file:///book/c.xhtml", "application/xhtml+xml",
               "<html xmlns='http://www.w3.org/1999/xhtml'><head><style type='text/css'>"
               "@font-face { font-family: Ahem; src: url(Ahem.ttf) } body { margin: 0 }"
               "div { padding-left: 10px; font: 20px/20px Ahem; white-space: pre }</style></head><body>"
               "<div style='margin-top: 10px'>Ab cd efg</div><div>hij kl</div>" +
                   more + "</body></html>");
    registerReflowDocumentProvider();
    document = dynamic_cast<PXFDocument*>(dpdoc::createDocument(&client, dp::String("application/xhtml+xml")));
    document->setURL(dp::String("file:///book/c.xhtml"));
    renderer = document->createRenderer(&view);
    renderer->setViewport(kWidth, kHeight, 1);
    mdom::Node body;
    document->processor()->expanderDOM()->getRootNode(&body);
    body.traversal()->moveToChild(body, 0, true);
    body.traversal()->moveToChild(body, 1, true);
    this->body = body;
    for (int i = 0; i < 2; ++i) {
      lines[i] = body;
      lines[i].traversal()->moveToChild(lines[i], i, true);
      lines[i].traversal()->moveToChild(lines[i], 0, false);
    }
  }
  ~TwoLineChapter() {
    body = lines[0] = lines[1] = mdom::Node();
    renderer->release();
    document->release();
  }

  LocationRef at(int line, int32_t offset) const {
    return LocationRef::adopt(ReflowLocation::create(document, lines[line], offset, kAffinityBefore));
  }
  // The boxes of a range, page space.
  std::vector<std::array<double, 4>> boxes(const LocationRef& start, const LocationRef& end) const {
    std::vector<std::array<double, 4>> result;
    dpdoc::RangeInfo* range = renderer->getRangeInfo(start.get(), end.get());
    for (int i = 0; i < range->getBoxCount(); ++i) {
      std::array<double, 4> box{};
      range->getBox(i, 1, box.data());
      result.push_back(box);
    }
    range->release();
    return result;
  }

  DocumentClient client;
  ViewClient view;
  PXFDocument* document = nullptr;
  dpdoc::Renderer* renderer = nullptr;
  mdom::Node body;
  mdom::Node lines[2];
};

std::vector<std::vector<std::string>> oracleLines() {
  std::ifstream in(BOOKENGINE_TEST_DATA "/arearender/chromium_text_ranges.txt");
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

TEST(ReflowInteractionTest, CaretsAndRangeBoxesEqualChromiums) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  TwoLineChapter t;
  const auto rows = oracleLines();
  ASSERT_GT(rows.size(), 10u);
  for (const auto& row : rows) {
    if (row[0] == "caret") {
      const double x = std::stod(row[1]);
      const double y = std::stod(row[2]);
      ReflowLocation* hit = ReflowLocation::of(t.renderer->hitTest(x, y, 4));
      ASSERT_NE(hit, nullptr) << x << "," << y;
      EXPECT_EQ(hit->node(), t.lines[std::stoi(row[3])]) << x << "," << y;
      EXPECT_EQ(hit->offset(), std::stoi(row[4])) << x << "," << y;
      EXPECT_EQ(hit->affinity(), kAffinityBefore);
      hit->release();
    } else {
      const auto got = t.boxes(t.at(std::stoi(row[1]), std::stoi(row[2])), t.at(std::stoi(row[3]), std::stoi(row[4])));
      const size_t count = std::stoul(row[5]);
      ASSERT_EQ(got.size(), count) << row[1] << ":" << row[2] << "-" << row[3] << ":" << row[4];
      for (size_t i = 0; i < count; ++i) {
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[i][k], std::stod(row[6 + 4 * i + k]), 0.05);
      }
    }
  }
  // Without the nearest-text flag the margin holds nothing.
  EXPECT_EQ(t.renderer->hitTest(2, 20, 0), nullptr);
}

// The name of the element a hit test at (x, y) finds (a text's parent for
// a hit on text), or "" when it finds nothing.
std::string hitElement(dpdoc::Renderer& renderer, int x, int y) {
  ReflowLocation* hit = ReflowLocation::of(renderer.hitTest(x, y, 0));
  if (hit == nullptr) return "";
  mdom::Node node = hit->node();
  hit->release();
  if (mdom::nodeKind(node.traversal()->nodeType(node)) == mdom::kTextNode) node.traversal()->moveToParent(node);
  uft::Value name;
  node.traversal()->nodeName(&name, node);
  return textOf(uft::QName::localName(name));
}

// Serves file:///book/c.xhtml: a chapter of `body` whose sheet holds the
// square face (file:///book/Ahem.ttf) and `style`.
void addSquareFaceChapter(DocumentClient& client, const std::string& style, const std::string& body) {
  client.add("file:///book/Ahem.ttf", "application/x-font-ttf",
             testio::readFile(BOOKENGINE_CORPUS_DIR "/fonts/Ahem.ttf"));
  client.add("file:///book/c.xhtml", "application/xhtml+xml",
             "<html xmlns='http://www.w3.org/1999/xhtml'><head><style type='text/css'>"
             "@font-face { font-family: Ahem; src: url(Ahem.ttf) } " +
                 style + "</style></head><body>" + body + "</body></html>");
}

// The chapter of addSquareFaceChapter in a writing mode, shown by a renderer
// kWidth wide and `height` high.
struct WritingModeChapter {
  WritingModeChapter(const char* mode, const std::string& style, const std::string& body, int height) {
    registerReflowDocumentProvider();
    addSquareFaceChapter(client, std::string("html { -epub-writing-mode: ") + mode + " } " + style, body);
    document.reset(dpdoc::createDocument(&client, dp::String("application/xhtml+xml")));
    document->setURL(dp::String("file:///book/c.xhtml"));
    renderer.reset(document->createRenderer(&view));
    renderer->setViewport(kWidth, height, 1);
  }

  DocumentClient client;
  testrelease::Held<dpdoc::Document> document;
  ViewClient view;
  testrelease::Held<dpdoc::Renderer> renderer;
};

// Hit tests follow the clips that cut pictures and text away from the
// paint: a point in the cut-away part finds what lies below (here the outer
// box's background) or nothing; a point inside the clip finds the picture
// or the text. The picture is 120 by 80.
TEST(ReflowInteractionTest, HitsMissWhatClipsCutAway) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string clipped = "width: 60px; height: 40px; overflow: hidden";
  const struct {
    const char* name;
    std::string body;
    std::vector<std::pair<std::array<int, 2>, const char*>> hits;
  } kCases[] = {
      {"hidden overflow",
       "<div style='background-color: #c0c0c0; height: 100px'><div style='" + clipped +
           "'><img src='p.png'/></div></div>",
       {{{30, 20}, "img"}, {{90, 20}, "div"}, {{30, 60}, "div"}, {{90, 120}, ""}}},
      // The clip goes on a container of the content: the borders stay
      // outside it.
      {"hidden overflow with borders",
       "<div style='" + clipped + "; border: 2px solid #000000'><img src='p.png'/></div>",
       {{{30, 20}, "img"}, {{90, 20}, ""}, {{30, 60}, ""}}},
      // A background picture is cut at its box, 100 high here.
      {"background picture",
       "<div style='height: 100px; background: url(p.png) no-repeat 10px 60px'/>",
       {{{50, 80}, "div"}, {{50, 120}, ""}}},
      {"text", "<div style='height: 20px; overflow: hidden'>XX<br/>XX</div>", {{{10, 10}, "div"}, {{10, 30}, ""}}},
  };
  registerReflowDocumentProvider();
  image::registerImageDocumentProvider();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DocumentClient client;
    client.add("file:///book/p.png", "image/png",
               testio::readFile(BOOKENGINE_TEST_DATA "/arearender/box_decorations/solid-thin.png"));
    addSquareFaceChapter(client, "body { margin: 0; font: 20px/20px Ahem } img { display: block }", c.body);
    dpdoc::Document* document = dpdoc::createDocument(&client, dp::String("application/xhtml+xml"));
    document->setURL(dp::String("file:///book/c.xhtml"));
    ViewClient view;
    dpdoc::Renderer* renderer = document->createRenderer(&view);
    renderer->setViewport(kWidth, kHeight, 1);
    PixelSurface surface(kWidth, kHeight);
    renderer->paint(0, 0, kWidth, kHeight, &surface);
    for (const auto& [point, element] : c.hits) {
      EXPECT_EQ(hitElement(*renderer, point[0], point[1]), element) << point[0] << ", " << point[1];
    }
    renderer->release();
    document->release();
  }
}

TEST(ReflowInteractionTest, HighlightsMultiplyTheirColoursAndRepaintTheirBoxes) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  TwoLineChapter t;
  // "cd" of the first line: (70, 10)-(110, 30).
  LocationRef start = t.at(0, 3);
  LocationRef end = t.at(0, 5);
  EXPECT_EQ(t.renderer->addHighlight(2, start.get(), end.get()), -1);
  EXPECT_EQ(t.renderer->addHighlight(1, start.get(), start.get()), -1);
  // Range repaints begin once the chapter has been laid out.
  EXPECT_EQ(t.document->getPageCount(), 1);
  t.view.repaints.clear();
  EXPECT_EQ(t.renderer->addHighlight(1, start.get(), end.get()), 0);
  ASSERT_EQ(t.view.repaints.size(), 1u);
  EXPECT_EQ(t.view.repaints[0], (std::array<int, 4>{70, 10, 110, 30}));
  EXPECT_EQ(t.renderer->getHighlightColor(1, 0), 0xCBCBF9);
  // A second list and its colour; sorted by start, equal starts after.
  EXPECT_EQ(t.renderer->addHighlight(3, t.at(1, 0).get(), t.at(1, 4).get()), 0);
  EXPECT_EQ(t.renderer->addHighlight(3, t.at(0, 0).get(), t.at(0, 4).get()), 0);
  EXPECT_EQ(t.renderer->addHighlight(3, t.at(0, 0).get(), t.at(0, 1).get()), 1);
  EXPECT_EQ(t.renderer->getHighlightColor(3, 0), 0xCBF9CB);
  EXPECT_EQ(t.renderer->getHighlightColor(2, 5), 0x808080);
  t.renderer->setHighlightColor(3, 2, 0x808080);
  EXPECT_EQ(t.renderer->getHighlightColor(3, 2), 0x808080);

  PixelSurface surface(kWidth, kHeight);
  t.renderer->paint(0, 0, kWidth, kHeight, &surface);
  // The glyph squares under a highlight keep their ink, the spaces take its
  // colour; outside, white.
  EXPECT_EQ(surface.rgb(90, 20), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(surface.rgb(60, 20), (std::array<int, 3>{0xCB, 0xF9, 0xCB}));
  EXPECT_EQ(surface.rgb(80, 40), (std::array<int, 3>{0x80, 0x80, 0x80}));
  EXPECT_EQ(surface.rgb(120, 20), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(surface.rgb(150, 40), (std::array<int, 3>{255, 255, 255}));
  // A range info reads its boxes again after a new layout (the text is set
  // in pixels: "cd" keeps its width).
  dpdoc::RangeInfo* range = t.renderer->getRangeInfo(start.get(), end.get());
  double box[4] = {0, 0, 0, 0};
  ASSERT_TRUE(range->getBox(0, 1, box));
  EXPECT_DOUBLE_EQ(box[2] - box[0], 40);
  t.renderer->setFontSize(t.renderer->getFontSize() * 2);
  PixelSurface larger(kWidth, kHeight);
  t.renderer->paint(0, 0, kWidth, kHeight, &larger);
  ASSERT_TRUE(range->getBox(0, 1, box));
  EXPECT_DOUBLE_EQ(box[2] - box[0], 40);
  EXPECT_FALSE(range->getBox(range->getBoxCount(), 1, box));
  range->release();

  // Removing: out of range changes nothing and asks for nothing.
  t.view.repaints.clear();
  t.renderer->removeHighlight(1, 1);
  EXPECT_TRUE(t.view.repaints.empty());
  t.renderer->removeHighlight(1, 0);
  EXPECT_EQ(t.renderer->getHighlightCount(1), 0);
  EXPECT_EQ(t.view.repaints.size(), 1u);
  t.renderer->removeAllHighlights(1);
  EXPECT_EQ(t.view.repaints.size(), 1u);
  t.renderer->removeAllHighlights(3);
  EXPECT_EQ(t.renderer->getHighlightCount(3), 0);
}

// A press and a drag over the text select from the press's caret, in
// either direction, as a selection of the pointer's own: the reader's
// stored highlights stay.
TEST(ReflowInteractionTest, DragSelectsAndKeepsStoredHighlights) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  TwoLineChapter t;
  ASSERT_EQ(t.renderer->addHighlight(1, t.at(1, 0).get(), t.at(1, 3).get()), 0);
  const auto pointer = [&](int code, int x, int y) {
    dpdoc::Event event;
    event.type = dpdoc::Event::kPointer;
    event.code = code;
    event.x = x;
    event.y = y;
    event.state = dpdoc::Event::kMoveSelects;
    t.renderer->handleEvent(&event);
  };
  pointer(dpdoc::Event::kPress, 75, 20);
  pointer(dpdoc::Event::kMove, 150, 20);
  EXPECT_EQ(t.renderer->getHighlightCount(1), 1);
  ASSERT_FALSE(t.view.highlightReports.empty());
  EXPECT_EQ(t.view.pointerTypes.back(), 20);
  PixelSurface surface(kWidth, kHeight);
  t.renderer->paint(0, 0, kWidth, kHeight, &surface);
  // The space between "cd" and "efg" is selected, the one before "cd" not.
  EXPECT_EQ(surface.rgb(120, 20), (std::array<int, 3>{0xCB, 0xCB, 0xF9}));
  EXPECT_EQ(surface.rgb(60, 20), (std::array<int, 3>{255, 255, 255}));
  // Back past the anchor: the selection runs from the point to the anchor.
  pointer(dpdoc::Event::kMove, 45, 20);
  t.renderer->paint(0, 0, kWidth, kHeight, &surface);
  EXPECT_EQ(surface.rgb(60, 20), (std::array<int, 3>{0xCB, 0xCB, 0xF9}));
  EXPECT_EQ(surface.rgb(120, 20), (std::array<int, 3>{255, 255, 255}));
  // A new press starts again; the stored highlight is still there.
  pointer(dpdoc::Event::kPress, 200, 100);
  t.renderer->paint(0, 0, kWidth, kHeight, &surface);
  EXPECT_EQ(surface.rgb(60, 20), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(t.renderer->getHighlightCount(1), 1);
  EXPECT_EQ(t.view.pointerTypes.back(), 3);
}

// The index in `links` of the focused node (links.size() when it is none
// of them); -1 without a focus.
int focusedLink(dpdoc::Renderer* renderer, const std::vector<mdom::Node>& links) {
  dpdoc::Location* start = nullptr;
  dpdoc::Location* end = nullptr;
  if (!renderer->getHighlight(2, 0, &start, &end)) return -1;
  const mdom::Node node = ReflowLocation::of(start)->node();
  start->release();
  end->release();
  return static_cast<int>(std::find(links.begin(), links.end(), node) - links.begin());
}

// The keyboard focus moves from link to link of the screen, shows as the
// focus highlight, runs out at the last link (and passes the event on),
// comes back from the end, and activating it follows the link.
TEST(ReflowInteractionTest, FocusMovesFromLinkToLinkAndActivates) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  TwoLineChapter t("<div><a href='one.xhtml'>one</a> <a href='two.xhtml'>two</a></div>");
  std::vector<mdom::Node> links(2);
  for (int i = 0; i < 2; ++i) {
    links[i] = t.body;
    links[i].traversal()->moveToChild(links[i], 2, true);
    links[i].traversal()->moveToChild(links[i], i, true);
  }
  const auto navigate = [&](int subKind) { return testevent::navigate(t.renderer, subKind); };
  const auto focused = [&]() { return focusedLink(t.renderer, links); };
  EXPECT_EQ(focused(), -1);
  EXPECT_FALSE(navigate(10));  // nothing to activate
  EXPECT_TRUE(navigate(2));
  EXPECT_EQ(focused(), 0);
  EXPECT_EQ(t.renderer->getHighlightCount(2), 1);
  EXPECT_TRUE(navigate(2));
  EXPECT_EQ(focused(), 1);
  // Past the last link: passed on and hidden; previous starts at the end.
  EXPECT_FALSE(navigate(2));
  EXPECT_EQ(t.renderer->getHighlightCount(2), 0);
  EXPECT_FALSE(navigate(10));
  EXPECT_TRUE(navigate(3));
  EXPECT_EQ(focused(), 1);
  EXPECT_TRUE(navigate(3));
  EXPECT_EQ(focused(), 0);
  EXPECT_TRUE(navigate(1));
  EXPECT_EQ(focused(), 1);
  EXPECT_TRUE(navigate(10));
  EXPECT_EQ(t.view.navigations, std::vector<std::string>{"file:///book/two.xhtml"});
  // The focus colour, and hiding it.
  t.renderer->setHighlightColor(2, 0, 0x123456);
  EXPECT_EQ(t.renderer->getHighlightColor(2, 7), 0x123456);
  EXPECT_TRUE(navigate(9));
  EXPECT_EQ(t.renderer->getHighlightCount(2), 0);
  links.clear();
}

// The focus visits the screen's links in document order, whatever order
// their boxes take on the screen and whether they show text or not.
TEST(ReflowInteractionTest, FocusFollowsDocumentOrder) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const char* const cases[] = {
      ("<div><a href='one.xhtml'>one</a> <a href='pic.xhtml'><img style='width: 20px; height: 20px' "
       "src='none.png'/></a> <a href='two.xhtml'>two</a></div>"),
      "<div dir='rtl'><a href='one.xhtml'>one</a> <a href='two.xhtml'>two</a> <a href='six.xhtml'>six</a></div>",
      "<div><span style='float: right'><a href='one.xhtml'>one</a></span><a href='two.xhtml'>two</a></div>",
      "<div><a href='one.xhtml'>o<a href='in.xhtml'>n</a>e</a> <a href='two.xhtml'>two</a></div>",
  };
  for (const char* html : cases) {
    TwoLineChapter t(html);
    // The outermost links of the document, in document order.
    std::vector<mdom::Node> links;
    const std::function<void(mdom::Node)> collect = [&](mdom::Node node) {
      if (xda::followLink(node, nullptr)) {
        links.push_back(node);
        return;
      }
      for (node.traversal()->moveToChild(node, 0, true); !node.isNull(); node.traversal()->moveToSibling(node, 1, true)) {
        collect(node);
      }
    };
    collect(t.body);
    const auto focused = [&]() { return focusedLink(t.renderer, links); };
    std::vector<int> forward;
    std::vector<int> backward;
    std::vector<int> expected;
    for (int i = 0; i < static_cast<int>(links.size()); ++i) expected.push_back(i);
    for (bool ok = testevent::navigate(t.renderer, 0); ok; ok = testevent::navigate(t.renderer, 2)) {
      forward.push_back(focused());
    }
    for (bool ok = testevent::navigate(t.renderer, 1); ok; ok = testevent::navigate(t.renderer, 3)) {
      backward.insert(backward.begin(), focused());
    }
    EXPECT_EQ(forward, expected) << html;
    EXPECT_EQ(backward, expected) << html;
    links.clear();
  }
}

// Moves the platform's pointer, without the button, to a view point.
template <typename Target>
void movePointer(Target& target, int x, int y) {
  dpdoc::Event event;
  event.type = dpdoc::Event::kPointer;
  event.code = dpdoc::Event::kMove;
  event.x = x;
  event.y = y;
  target.handleEvent(&event);
}

// What the pointer is over: text, a link (its address and the reader's
// cursor of links), nothing.
TEST(ReflowInteractionTest, PointerReportsWhatItIsOver) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  TwoLineChapter t("<div><a href='one.xhtml'>one</a></div>");
  const auto move = [&](int x, int y) { movePointer(*t.renderer, x, y); };
  move(20, 20);
  move(30, 60);
  move(200, 100);
  EXPECT_EQ(t.view.pointerTypes, (std::vector<int>{20, 4, 3}));
  EXPECT_EQ(t.view.linkURLs, (std::vector<std::string>{"<null>", "one.xhtml", "<null>"}));
  // Moves without the button select nothing.
  EXPECT_TRUE(t.view.highlightReports.empty());
}

// A chapter of two screens (the viewport holds three lines of its six): a
// range info kept across the page turn reports the boxes of the screen
// shown, and where the range lies against it.
TEST(ReflowInteractionTest, RangeInfoFollowsTheScreen) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  TwoLineChapter t("<div>mn op</div><div>qr</div><div>st</div><div>uv</div>");
  t.renderer->setViewport(kWidth, 75, 1);
  ASSERT_EQ(t.document->getPageCount(), 2);
  mdom::Node later = t.body;
  later.traversal()->moveToChild(later, 4, true);
  later.traversal()->moveToChild(later, 0, false);
  // "Ab" on the first screen; from "hij" into "st" across the two.
  dpdoc::RangeInfo* first = t.renderer->getRangeInfo(t.at(0, 0).get(), t.at(0, 2).get());
  LocationRef across = LocationRef::adopt(ReflowLocation::create(t.document, later, 1, kAffinityBefore));
  dpdoc::RangeInfo* both = t.renderer->getRangeInfo(t.at(1, 0).get(), across.get());
  EXPECT_EQ(first->getBoxCount(), 1);
  EXPECT_EQ(both->getBoxCount(), 2);
  EXPECT_FALSE(both->startsBeforeThisScreen());
  EXPECT_TRUE(both->endsAfterThisScreen());
  ASSERT_TRUE(t.renderer->nextScreen());
  EXPECT_EQ(first->getBoxCount(), 0);
  EXPECT_TRUE(first->endsBeforeThisScreen());
  EXPECT_FALSE(first->startsAfterThisScreen());
  // On the second screen "qr" and the first letter of "st".
  ASSERT_EQ(both->getBoxCount(), 2);
  double box[4] = {0, 0, 0, 0};
  ASSERT_TRUE(both->getBox(1, 1, box));
  EXPECT_DOUBLE_EQ(box[2] - box[0], 20);
  EXPECT_TRUE(both->startsBeforeThisScreen());
  EXPECT_FALSE(both->endsAfterThisScreen());
  // A null start: the beginning, no boxes.
  dpdoc::RangeInfo* none = t.renderer->getRangeInfo(nullptr, across.get());
  EXPECT_EQ(none->getBoxCount(), 0);
  for (dpdoc::RangeInfo* range : {first, both, none}) range->release();
  later = mdom::Node();
}

// A block with a background and a border carried over from the first
// screen to the second, its lines (columns in vertical-rl) of the square
// face 20 pixels apart: a point over the second screen's part of it, over a
// line or over the box beside the lines, answers a position of that screen,
// never the block's start on the first: the caret at the character under
// the point, or a position in the nearest line. The block's text is
// "mn op", "qr st" and so on, a line each; the second screen shows it from
// "kl mn" (offset 36) in horizontal lines, from "wx yz" (54) in columns.
TEST(ReflowInteractionTest, HitsOnACarriedOverBlockAnswerTheScreenShown) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  std::string lines;
  for (const char* line :
       {"mn op", "qr st", "uv wx", "yz ab", "cd ef", "gh ij", "kl mn", "op qr", "st uv", "wx yz", "ab cd", "ef gh"}) {
    lines += std::string(lines.empty() ? "" : "\n") + line;
  }
  struct Hit {
    std::array<int, 2> point;
    // The offsets in the block's text between which the answer lies.
    int32_t first, last;
  };
  const struct {
    const char* mode;
    std::vector<Hit> hits;
  } kCases[] = {
      // Lines 20 high from the screen's top, the text 15 pixels in from
      // the box's left side; below them the bottom padding and border.
      {"horizontal-tb",
       {{{20, 10}, 36, 36},      // the left half of "k"
        {{50, 30}, 44, 44},      // the right half of "p" in "op qr"
        {{2, 50}, 48, 53},       // the left border beside "st uv"
        {{180, 70}, 54, 59},     // the background right of "wx yz"
        {{60, 125}, 66, 71},     // the bottom padding below "ef gh"
        {{100, 133}, 66, 71}}},  // the bottom border
      // Columns 20 wide from the screen's right side, the text 15 pixels
      // down from the box's top; the box as long as the screen is high.
      {"vertical-rl",
       {{{210, 20}, 54, 54},     // the top half of "w"
        {{190, 40}, 61, 61},     // the top half of "b" in "ab cd"
        {{147, 80}, 66, 71},     // the left border beside "ef gh"
        {{190, 2}, 60, 65},      // the top border above "ab cd"
        {{210, 130}, 54, 59},    // the background below "wx yz"
        {{170, 158}, 66, 71}}},  // the bottom border below "ef gh"
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    WritingModeChapter chapter(c.mode, "body { margin: 0; font: 20px/20px Ahem; white-space: pre } div { margin: 0 }",
                               "<div>Ab cd</div><div style='background-color: #c0c0c0; border: 5px solid #000000; "
                               "padding: 10px'>" +
                                   lines + "</div>",
                               160);
    ASSERT_EQ(chapter.document->getPageCount(), 2);
    ASSERT_TRUE(chapter.renderer->nextScreen());
    const LocationRef beginning = LocationRef::adopt(ReflowLocation::of(chapter.renderer->getScreenBeginning()));
    ASSERT_TRUE(beginning);
    for (const Hit& h : c.hits) {
      SCOPED_TRACE(testing::Message() << h.point[0] << ", " << h.point[1]);
      const LocationRef hit =
          LocationRef::adopt(ReflowLocation::of(chapter.renderer->hitTest(h.point[0], h.point[1], 0)));
      ASSERT_TRUE(hit);
      EXPECT_EQ(hit->node(), beginning->node());
      EXPECT_GE(hit->offset(), h.first);
      EXPECT_LE(hit->offset(), h.last);
      EXPECT_EQ(std::floor(hit->getPagePosition()), 1);
    }
  }
}

// A point beside the text, with the nearest-text flag, snaps along the
// lines: before a line's start its first character, past its end its last,
// else the character level with the point. Lines of the square face and one
// of ideographs (turned upright in columns, unlike the sideways Latin), 20
// pixels a character, from (20, 20) in horizontal lines; in vertical-rl
// columns from the right, x 180-200, 160-180 and 140-160, down from y 20.
// Offsets count bytes of the text: three an ideograph.
TEST(ReflowInteractionTest, PointsBesideTheTextSnapAlongItsLines) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  struct Hit {
    std::array<int, 2> point;
    int line;
    int32_t offset;
  };
  const struct {
    const char* mode;
    std::vector<Hit> hits;
  } kCases[] = {
      {"horizontal-tb",
       {{{5, 30}, 0, 0},        // left of "Abcd"
        {{150, 30}, 0, 4},      // right of it
        {{45, 5}, 0, 1},        // above it, over the left half of "b"
        {{90, 50}, 1, 3},       // right of "efg"
        {{45, 130}, 2, 3},      // below the ideographs, under the second
        {{150, 130}, 2, 12}}},  // below and right of them
      {"vertical-rl",
       {{{190, 5}, 0, 0},       // above "Abcd"
        {{190, 130}, 0, 4},     // below it
        {{210, 25}, 0, 0},      // right of it, level with the top half of "A"
        {{210, 65}, 0, 2},      // level with the top half of "c"
        {{210, 95}, 0, 4},      // level with the bottom half of "d"
        {{170, 10}, 1, 0},      // above "efg"
        {{170, 90}, 1, 3},      // below it
        {{150, 5}, 2, 0},       // above the ideographs
        {{150, 130}, 2, 12},    // below them
        {{100, 65}, 2, 6},      // left of them, level with the third
        {{100, 130}, 2, 12}}},  // below and left of them
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    WritingModeChapter chapter(
        c.mode, "body { margin: 20px; font: 20px/20px Ahem; white-space: pre } div { margin: 0 }",
        "<div>Abcd</div><div>efg</div><div>\xE5\x90\xBE\xE8\xBC\xA9\xE3\x81\xAF\xE7\x8C\xAB</div>", 160);
    mdom::Node body;
    dynamic_cast<PXFDocument&>(*chapter.document).processor()->expanderDOM()->getRootNode(&body);
    body.traversal()->moveToChild(body, 0, true);
    body.traversal()->moveToChild(body, 1, true);
    for (const Hit& h : c.hits) {
      SCOPED_TRACE(testing::Message() << h.point[0] << ", " << h.point[1]);
      mdom::Node line = body;
      line.traversal()->moveToChild(line, h.line, true);
      line.traversal()->moveToChild(line, 0, false);
      const LocationRef hit = LocationRef::adopt(
          ReflowLocation::of(chapter.renderer->hitTest(h.point[0], h.point[1], mrend::kHitNearestText)));
      ASSERT_TRUE(hit);
      EXPECT_EQ(hit->node(), line);
      EXPECT_EQ(hit->offset(), h.offset);
    }
  }
}

// A mouse record's click on a link reaches the link's element as a DOM
// click, which follows the link.
TEST(ReflowInteractionTest, ClickOnALinkFollowsIt) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  TwoLineChapter t("<div><a href='one.xhtml'>one</a></div>");
  class Click final : public dpdoc::MouseEventRecord {
   public:
    Click(int subKind, int x, int y) : m_subKind(subKind), m_x(x), m_y(y) {}
    int interfaceId() const override { return 44; }
    int kind() override { return kMouse; }
    int subKind() override { return m_subKind; }
    void passOn() override {}
    int button() override { return 1; }
    int modifiers() override { return 0; }
    int x() override { return m_x; }
    int y() override { return m_y; }

   private:
    int m_subKind, m_x, m_y;
  };
  const auto send = [&](int subKind, int x, int y) {
    Click record(subKind, x, y);
    dpdoc::Event event;
    event.record = &record;
    t.renderer->handleEvent(&event);
  };
  send(3, 20, 20);  // on plain text
  EXPECT_TRUE(t.view.navigations.empty());
  send(2, 30, 60);
  send(1, 30, 60);
  send(3, 30, 60);
  EXPECT_EQ(t.view.navigations, std::vector<std::string>{"file:///book/one.xhtml"});
  send(5, 0, 0);  // the pointer leaves: nothing more
  EXPECT_EQ(t.view.navigations.size(), 1u);
}

// A code listener of events on an element: logs "type@element<related" (a
// mouse event's related element named, "-" for none) and runs its reaction.
struct MouseLog {
  std::string name;
  const std::vector<std::pair<mdom::Node, std::string>>* names;
  std::vector<std::string>* log;
  const std::function<void()>* react;

  static const uft::StructDescriptor* descriptor();
};

class MouseLogAccessor final : public events::ExtEventListener {
 public:
  void handleEvent(const uft::Value& listener, xda::Processor*, const mdom::Node&, uint32_t,
                   const uft::Value& event) const override {
    auto* self = uft::structPayload<MouseLog>(listener, MouseLog::descriptor());
    const auto* access =
        events::accessorOf<events::EventAccessor>(event, uft::predefinedAtom(uft::atoms::k_events__Event__accessor));
    const auto* mouse = uft::structPayload<events::MouseEvent>(event, events::MouseEvent::descriptor());
    const mdom::Node related = mouse == nullptr ? mdom::Node() : mouse->relatedTarget;
    std::string relatedName = related.isNull() ? "-" : "?";
    for (const auto& [node, name] : *self->names) {
      if (node == related) relatedName = name;
    }
    const uft::Value type = access->type(event);
    self->log->push_back(std::string(uft::String::data(type), uft::String::length(type)) + "@" + self->name + "<" +
                         relatedName);
    if (*self->react) (*self->react)();
  }
};

const uft::StructDescriptor* MouseLog::descriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record = uft::StructTypeOps<MouseLog>::make("test::MouseLog");
    record.query = [](const uft::StructDescriptor*, void*, const uft::Value& iface, void* out) {
      static const MouseLogAccessor accessor;
      if (iface.atomIndex() != uft::atoms::k_events__ExtEventListener__accessor) return false;
      *static_cast<const void**>(out) = static_cast<const events::ExtEventListener*>(&accessor);
      return true;
    };
    return record;
  }();
  return &kDescriptor;
}

// Adds the listener to an element of the expanded tree for events of the
// given types (held by its source node, registered with the source tree).
void listenFor(const mdom::Node& element, std::initializer_list<const char*> types, const MouseLog& log) {
  const mdom::Node source = xda::ExpanderDOM::sourceNodeOf(element);
  mdom::Node root;
  source.traversal()->getDocument()->getRootNode(&root);
  uft::Value dict;
  source.traversal()->getNodeProperty(&dict, source, events::listenersKey());
  for (const char* type : types) {
    const uft::Value qname = uft::QName::create(uft::predefinedAtom(uft::atoms::kNsXmlEvents),
                                                uft::String::atomFromCString("ev"), uft::String::atomFromCString(type));
    events::addListenerRecord(
        dict, events::EventListenerRecord(qname, uft::makeStruct<MouseLog>(MouseLog::descriptor(), log), 0));
    events::registerEventType(root, qname);
  }
  source.traversal()->setNodeProperty(source, events::listenersKey(), dict);
}

// Moving from one line's element to the other's marks the hover change with
// "mouseout" (related: the new element) before "mouseover" (related: the
// old one), then the move itself; leaving the view sends only "mouseout".
// While the event is handled the expander layer keeps its caches and an
// embedded document's pointer information replaces the screen's.
TEST(ReflowInteractionTest, HoverChangesInOrderAndTakesEmbeddedPointerInfo) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  TwoLineChapter t;
  std::vector<std::pair<mdom::Node, std::string>> names;
  for (int i = 0; i < 2; ++i) {
    mdom::Node element = t.lines[i];
    element.traversal()->moveToParent(element);
    names.emplace_back(element, i == 0 ? "A" : "B");
  }
  ReflowInteraction& interaction = dynamic_cast<ReflowRenderer*>(t.renderer)->interaction();
  xda::ExpanderDOM* layer = t.document->processor()->expanderDOM();
  std::vector<std::string> log;
  std::vector<int> depths;
  std::function<void()> none;
  std::function<void()> embedded = [&] {
    depths.push_back(layer->attributeCacheDepth());
    dpdoc::MouseInfo inner;
    inner.pointerType = 4;
    inner.linkURL = dp::String("inner.svg");
    inner.highlightType = 3;
    interaction.setPointerInfo(inner);
  };
  for (const auto& [element, name] : names) {
    listenFor(element, {"mouseover", "mouseout"}, MouseLog{name, &names, &log, &none});
    listenFor(element, {"mousemove"}, MouseLog{name, &names, &log, name == "B" ? &embedded : &none});
  }
  const auto move = [&](int x, int y) { movePointer(interaction, x, y); };
  move(20, 20);
  move(30, 20);
  move(20, 40);
  EXPECT_EQ(log, (std::vector<std::string>{"mouseover@A<-", "mousemove@A<-", "mousemove@A<-", "mouseout@A<B",
                                           "mouseover@B<A", "mousemove@B<-"}));
  EXPECT_EQ(t.view.pointerTypes, (std::vector<int>{20, 20, 4}));
  EXPECT_EQ(t.view.linkURLs.back(), "inner.svg");
  EXPECT_EQ(depths, std::vector<int>{1});
  EXPECT_EQ(layer->attributeCacheDepth(), 0);
  log.clear();
  class Leave final : public dpdoc::MouseEventRecord {
   public:
    int interfaceId() const override { return 44; }
    int kind() override { return kMouse; }
    int subKind() override { return 5; }
    void passOn() override {}
    int button() override { return 0; }
    int modifiers() override { return 0; }
    int x() override { return 0; }
    int y() override { return 0; }
  } leave;
  dpdoc::Event left;
  left.record = &leave;
  interaction.handleEvent(&left);
  EXPECT_EQ(log, std::vector<std::string>{"mouseout@B<-"});
  // Outside an event, an embedded document's report goes nowhere.
  embedded();
  EXPECT_EQ(t.view.pointerTypes.size(), 3u);
  names.clear();
}

// A link across a page end, on a chapter that is its own top-level
// document: the first screen lists it whole; the second, where it goes on,
// lists it from the screen's beginning to the end of its text.
TEST(ReflowInteractionTest, LinkFromAnEarlierScreenIsClippedToTheScreen) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  TwoLineChapter t("<div><a href='http://example.org/'>qr\nst\nuv\nwx</a></div>");
  t.client.topLevel = t.document;
  t.renderer->setViewport(kWidth, 95, 1);
  ASSERT_EQ(t.document->getPageCount(), 2);
  mdom::Node link = t.body;
  link.traversal()->moveToChild(link, 2, true);
  link.traversal()->moveToChild(link, 0, true);
  mdom::Node text = link;
  text.traversal()->moveToChild(text, 0, false);
  // The one external link's ends: both at node, at offsets from and to.
  const auto expectEnds = [&](const mdom::Node& node, int32_t from, int32_t to) {
    ASSERT_EQ(t.renderer->getExternalLinkCount(), 1);
    dpdoc::LinkInfo info;
    ASSERT_TRUE(t.renderer->getExternalLinkInfo(0, &info));
    EXPECT_EQ(test::textOf(info.url), "http://example.org/");
    const ReflowLocation* start = ReflowLocation::of(info.start);
    const ReflowLocation* end = ReflowLocation::of(info.end);
    ASSERT_TRUE(start != nullptr && end != nullptr);
    EXPECT_TRUE(start->node() == node && end->node() == node);
    EXPECT_EQ(start->offset(), from);
    EXPECT_EQ(end->offset(), to);
  };
  expectEnds(link, 0, 1);
  ASSERT_TRUE(t.renderer->nextScreen());
  // "uv" begins the second screen, after "qr\nst\n"; the link's text ends
  // there too.
  expectEnds(text, 6, 11);
  link = text = mdom::Node();
}

// The screen's edges, its links and their boxes are found once per screen
// and again for another page or a new layout at the same page.
TEST(ReflowInteractionTest, ScreenLinksFollowPagesAndLayouts) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  TwoLineChapter t("<div><a href='http://example.org/'>qr</a></div>");
  t.client.topLevel = t.document;
  // The boxes of the screen's one external link, page space, asked twice;
  // none when the screen shows no link.
  const auto linkBoxes = [&] {
    std::vector<std::array<double, 4>> boxes;
    for (int pass = 0; pass < 2; ++pass) {
      if (t.renderer->getExternalLinkCount() != 1) return boxes;
      dpdoc::LinkInfo info;
      EXPECT_TRUE(t.renderer->getExternalLinkInfo(0, &info));
      boxes.clear();
      testrelease::Held<dpdoc::RangeInfo> range(t.renderer->getRangeInfo(info.start, info.end));
      for (int i = 0; i < range->getBoxCount(); ++i) {
        std::array<double, 4> box{};
        EXPECT_TRUE(range->getBox(i, 1, box.data()));
        boxes.push_back(box);
      }
    }
    return boxes;
  };
  const auto pageRange = [&] {
    std::array<int32_t, 2> range{-1, -1};
    EXPECT_TRUE(t.renderer->getScreenPageRange(range.data()));
    return range;
  };
  const std::vector<std::array<double, 4>> third{{10, 50, 50, 70}};
  ASSERT_EQ(t.document->getPageCount(), 1);
  EXPECT_EQ(linkBoxes(), third);
  const std::array<int32_t, 2> whole = pageRange();
  // Shorter screens: the first shows no link, a later one shows it higher up.
  t.renderer->setViewport(kWidth, 45, 1);
  ASSERT_GE(t.document->getPageCount(), 2);
  EXPECT_TRUE(linkBoxes().empty());
  EXPECT_EQ(pageRange()[0], whole[0]);
  std::vector<std::array<double, 4>> later;
  while (later.empty() && t.renderer->nextScreen()) later = linkBoxes();
  ASSERT_EQ(later.size(), 1u);
  EXPECT_LT(later[0][1], 50);
  EXPECT_GT(pageRange()[0], whole[0]);
  // Back to one screen: the link's boxes and the range of the first layout.
  t.renderer->setViewport(kWidth, kHeight, 1);
  EXPECT_EQ(linkBoxes(), third);
  EXPECT_EQ(pageRange(), whole);
}

// Typed text goes to the focused link as "textInput", with the expander
// layer's caches held while it is dispatched; without a focus nothing is
// sent.
TEST(ReflowInteractionTest, TypedTextReachesTheFocus) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  TwoLineChapter t("<div><a href='one.xhtml'>one</a></div>");
  mdom::Node link = t.body;
  link.traversal()->moveToChild(link, 2, true);
  link.traversal()->moveToChild(link, 0, true);
  xda::ExpanderDOM* layer = t.document->processor()->expanderDOM();
  std::vector<std::string> log;
  std::vector<int> depths;
  const std::function<void()> depth = [&] { depths.push_back(layer->attributeCacheDepth()); };
  const std::vector<std::pair<mdom::Node, std::string>> names;
  listenFor(link, {"textInput"}, MouseLog{"a", &names, &log, &depth});
  class Typed final : public dpdoc::TextEventRecord {
   public:
    int interfaceId() const override { return 44; }
    int kind() override { return kText; }
    int subKind() override { return 0; }
    void passOn() override {}
    dp::String text() override { return dp::String("x"); }
  } typed;
  const auto type = [&] {
    dpdoc::Event event;
    event.record = &typed;
    t.renderer->handleEvent(&event);
  };
  type();
  EXPECT_TRUE(log.empty());
  static_cast<void>(testevent::navigate(t.renderer, 0));
  type();
  EXPECT_EQ(log, std::vector<std::string>{"textInput@a<-"});
  EXPECT_EQ(depths, std::vector<int>{1});
  EXPECT_EQ(layer->attributeCacheDepth(), 0);
  link = mdom::Node();
}

using testrelease::Held;

// The hrefs of a chapter's links in document order, read from its markup
// (as grep would).
std::vector<std::string> hrefsOf(const std::string& markup) {
  std::vector<std::string> hrefs;
  for (size_t at = markup.find("<a "); at != std::string::npos; at = markup.find("<a ", at + 1)) {
    const size_t href = markup.find("href=\"", at);
    hrefs.push_back(markup.substr(href + 6, markup.find('"', href + 6) - href - 6));
  }
  return hrefs;
}

// Every screen of the navigation document lists its links; together, in
// order, they are the links of its contents (its guide is not shown), each
// leading to its chapter. The
// copyright page's one web address is its only external link.
TEST(ReflowInteractionTest, LinkListsOfTheBooksNavigation) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  registerReflowDocumentProvider();
  registerPackageDocumentProvider();
  DocumentClient client;
  client.serveFiles();
  Held<dpdoc::Document> book(dpdoc::createDocument(&client, dp::String("application/epub+zip")));
  ASSERT_NE(book, nullptr);
  book->setURL(dp::String((std::string("file://") + BOOKENGINE_CORPUS_DIR + "/epub/moby-dick.epub").c_str()));
  ViewClient view;
  Held<dpdoc::Renderer> renderer(book->createRenderer(&view));
  renderer->setViewport(600, 1600, 1);
  const auto linksOf = [&](const char* chapter, bool external) {
    Held<dpdoc::Location> start(book->getLocationFromBookmark(dp::String(chapter)));
    renderer->navigateToLocation(start.get());
    std::vector<std::string> found;
    const std::string chapterBookmark = test::textOf(start->getBookmark());
    for (int screen = 0; screen < 100; ++screen) {
      Held<dpdoc::Location> here(renderer->getScreenBeginning());
      if (test::textOf(here->getBookmark()).compare(0, chapterBookmark.size(), chapterBookmark) != 0) break;
      const int count = external ? renderer->getExternalLinkCount() : renderer->getLinkCount();
      for (int i = 0; i < count; ++i) {
        dpdoc::LinkInfo link;
        EXPECT_TRUE(external ? renderer->getExternalLinkInfo(i, &link) : renderer->getLinkInfo(i, &link));
        // The ends are the package's: they give the link's boxes.
        Held<dpdoc::RangeInfo> boxes(renderer->getRangeInfo(link.start, link.end));
        EXPECT_TRUE(boxes != nullptr && boxes->getBoxCount() >= 1);
        const std::string name = external ? test::textOf(link.url) : test::textOf(link.target->getBookmark());
        // A link across two screens is listed on both.
        if (found.empty() || found.back() != name) found.push_back(name);
      }
      dpdoc::LinkInfo none;
      EXPECT_FALSE(external ? renderer->getExternalLinkInfo(count, &none) : renderer->getLinkInfo(count, &none));
      if (!renderer->nextScreen()) break;
    }
    return found;
  };
  const std::string bytes = testio::readFile(BOOKENGINE_CORPUS_DIR "/epub/moby-dick.epub");
  std::string error;
  const auto archive = zip::Archive::open(dp::Data(bytes.data(), bytes.size()), &error, nullptr);
  ASSERT_NE(archive, nullptr) << error;
  const dp::Data toc = archive->read(*archive->find("OPS/toc.xhtml"), &error);
  std::vector<std::string> expected;
  // The links of the contents; the book's sheet hides its guide.
  const std::string markup(reinterpret_cast<const char*>(toc.data()), toc.length());
  for (const std::string& href : hrefsOf(markup.substr(0, markup.find("id=\"guide\"")))) {
    Held<dpdoc::Location> target(book->getLocationFromBookmark(dp::String(href.c_str())));
    expected.push_back(test::textOf(target->getBookmark()));
  }
  EXPECT_EQ(expected.size(), 141u);
  EXPECT_EQ(linksOf("toc.xhtml", false), expected);
  EXPECT_TRUE(linksOf("toc.xhtml", true).empty());
  EXPECT_EQ(linksOf("copyright.xhtml", true), std::vector<std::string>{"http://www.gutenberg.org"});
  EXPECT_TRUE(linksOf("copyright.xhtml", false).empty());
}

}  // namespace
}  // namespace pxf

#endif
