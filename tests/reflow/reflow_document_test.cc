// Reflow documents read through their client's streams: a styled chapter
// with its linked sheet painted, the size limits and parse errors of the
// document stream, what URLs a chapter may read, the renderer's lifetime,
// paging forwards and back, and the font size.

#include "reflow/reflow_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../expansion/event_test_util.h"
#include "../render/document_test_support.h"
#include "../test_folder_device.h"
#include "../test_surfaces.h"
#include "chapter_text_fixture.h"
#include "document_client.h"
#include "expansion/resource_requests.h"
#include "foundation/buffer.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "platform/device_registry.h"
#include "platform/document_provider_registry.h"
#include "platform/renderer.h"
#include "raster/halftone.h"
#include "reflow/builtin_dtd.h"
#include "reflow/content_iterator.h"
#include "reflow/reflow_renderer.h"
#include "reflow/text_search.h"
#include "render/surface_paint.h"

namespace pxf {
namespace {

using imagetest::CountingRendererClient;
using imagetest::errorsOf;
using reflow_test::DocumentClient;
using reflow_test::PixelSurface;

constexpr int kWidth = 300;
constexpr int kHeight = 400;

using reflow_test::DocumentRef;
using reflow_test::RendererRef;

DocumentRef open(DocumentClient& client, const std::string& url, const char* type = "application/xhtml+xml") {
  registerReflowDocumentProvider();
  DocumentRef document(dpdoc::createDocument(&client, dp::String(type)));
  if (document) document->setURL(dp::String(url.c_str()));
  return document;
}

int countStartingWith(const std::vector<std::string>& errors, const std::string& prefix) {
  int n = 0;
  for (const std::string& error : errors) n += error.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
  return n;
}

std::string chapter(const std::string& head, const std::string& body) {
  return "<html xmlns='http://www.w3.org/1999/xhtml'><head>" + head + "</head><body>" + body + "</body></html>";
}

// A renderer over a document with a viewport of kWidth by kHeight (null
// when the document makes none), and its client.
struct Screen {
  explicit Screen(dpdoc::Document* document) : renderer(document->createRenderer(&view)) {
    if (renderer != nullptr) renderer->setViewport(kWidth, kHeight, 1);
  }
  // The current page painted on a new RGBA surface.
  PixelSurface paint() const {
    PixelSurface surface(kWidth, kHeight);
    renderer->paint(0, 0, kWidth, kHeight, &surface);
    return surface;
  }

  CountingRendererClient view;
  RendererRef renderer;
};

TEST(ReflowDocumentTest, ProviderTakesTheSevenReflowTypesOnly) {
  registerReflowDocumentProvider();
  DocumentClient client;
  for (const char* type : {"application/xhtml+xml", "image/svg+xml", "text/html", "text/xml",
                           "application/x-dtbook+xml", "text/x-oeb1-document", "application/xml"}) {
    DocumentRef document(dpdoc::createDocument(&client, dp::String(type)));
    EXPECT_NE(dynamic_cast<PXFDocument*>(document.get()), nullptr) << type;
  }
  for (const char* type : {"text/plain", "", "application/xhtml+xml2"}) {
    DocumentRef document(dpdoc::createDocument(&client, dp::String(type)));
    EXPECT_EQ(dynamic_cast<PXFDocument*>(document.get()), nullptr) << type;
  }
}

TEST(ReflowDocumentTest, StyledChapterPaintsSheetStyleAndAttributeColours) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  DocumentClient client;
  client.add("file:///book/c.xhtml", "application/xhtml+xml",
             chapter("<link rel='stylesheet' type='text/css' href='c.css'/>"
                     "<style type='text/css'>h1 { font-size: 40px; color: #c00000 "
                     "}</style>",
                     "<h1>Heading</h1><p class='g'>Green text from the linked sheet.</p>"
                     "<p style='color: #0000c0'>Blue text from its own style.</p>"));
  client.add("file:///book/c.css", "text/css", ".g { color: #008000; font-size: 24px }");
  DocumentRef document = open(client, "file:///book/c.xhtml");
  ASSERT_EQ(client.states, std::vector<int>{dpdoc::kLoadingDone})
      << (errorsOf(document.get()).empty() ? "" : errorsOf(document.get())[0]);
  Screen screen(document.get());
  ASSERT_NE(screen.renderer, nullptr);
  EXPECT_EQ(document->getPageCount(), 1);
  const PixelSurface surface = screen.paint();
  EXPECT_GT(surface.count(0xc0, 0, 0), 50);
  EXPECT_GT(surface.count(0, 0x80, 0), 50);
  EXPECT_GT(surface.count(0, 0, 0xc0), 50);
  EXPECT_GT(surface.count(255, 255, 255), kWidth * kHeight / 2);
}

// Vocabularies without a built-in root style (DTBook, plain XML) still lay
// their text out: the document element is a block, the flow's root.
TEST(ReflowDocumentTest, DocumentElementWithoutRootStyleIsTheFlow) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  struct Case {
    const char* type;
    const char* content;
  };
  const Case cases[] = {
      {"application/x-dtbook+xml",
       "<dtbook xmlns='http://www.daisy.org/z3986/2005/dtbook/'><head><meta name='dc:Title' content='T'/></head>"
       "<book><bodymatter><level1><h1>Loomings</h1><p>Call me Ishmael.</p></level1></bodymatter></book></dtbook>"},
      {"application/xml", "<letters><to>Ishmael</to><body>Call me by my name.</body></letters>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    DocumentClient client;
    client.add("file:///book/c.xml", c.type, c.content);
    DocumentRef document = open(client, "file:///book/c.xml", c.type);
    ASSERT_EQ(client.states, std::vector<int>{dpdoc::kLoadingDone});
    Screen screen(document.get());
    ASSERT_NE(screen.renderer, nullptr);
    EXPECT_EQ(document->getPageCount(), 1);
    const PixelSurface surface = screen.paint();
    EXPECT_GT(surface.count(0, 0, 0), 50);
  }
}

// The body's background colour, from its style or its bgcolor, fills every
// page whole, its margins and the page's corners included, as the canvas of
// a browser shows it; a page painted without its white ground (play mode
// 0x10) shows it as well. So does the html element's, margins and all.
TEST(ReflowDocumentTest, BodyBackgroundFillsEveryPage) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string twoPages = "<p style='height: 300px'>One</p><p style='height: 300px'>Two</p><p>Three</p>";
  const struct {
    const char* head;
    const char* body;
    int playMode;
  } kCases[] = {
      {"", "<body style='margin: 40px; background-color: rgb(255, 255, 230)'>", 0},
      {"", "<body style='margin: 40px' bgcolor='#ffffe6'>", 0},
      {"", "<body style='margin: 40px; background-color: rgb(255, 255, 230)'>", 0x10},
      {"<style type='text/css'>html { margin: 20px; background-color: rgb(255, 255, 230) }</style>",
       "<body style='margin: 20px'>", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.head) + c.body + " " + std::to_string(c.playMode));
    DocumentClient client;
    client.add("file:///book/c.xhtml", "application/xhtml+xml",
               std::string("<html xmlns='http://www.w3.org/1999/xhtml'><head>") + c.head + "</head>" + c.body +
                   twoPages + "</body></html>");
    DocumentRef document = open(client, "file:///book/c.xhtml");
    Screen screen(document.get());
    screen.renderer->setPlayMode(c.playMode);
    ASSERT_EQ(document->getPageCount(), 2);
    for (int page = 0; page < 2; ++page) {
      SCOPED_TRACE(page);
      const PixelSurface surface = screen.paint();
      for (const auto& [x, y] :
           {std::pair<int, int>{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}}) {
        const uint8_t* p = &surface.pixels()[(size_t(y) * kWidth + size_t(x)) * 4];
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{255, 255, 230, 255})) << x << ", " << y;
      }
      int ground = 0;
      for (size_t i = 0; i < surface.pixels().size(); i += 4) {
        const uint8_t* p = &surface.pixels()[i];
        ground += p[0] == 255 && p[1] == 255 && p[2] == 230 ? 1 : 0;
      }
      EXPECT_GT(ground, kWidth * kHeight * 9 / 10);
      screen.renderer->nextScreen();
    }
  }
}

// The bounds {left, top, right, bottom} of the pixels of a page in a colour
// (red, green, blue); all -1 when there are none.
std::vector<int> colourBounds(const PixelSurface& surface, const std::array<int, 3>& colour = {0, 0, 0}) {
  std::vector<int> bounds{-1, -1, -1, -1};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (surface.rgb(x, y) != colour) continue;
      if (bounds[0] < 0) bounds = {x, y, x, y};
      bounds = {std::min(bounds[0], x), std::min(bounds[1], y), std::max(bounds[2], x), std::max(bounds[3], y)};
    }
  }
  return bounds;
}

// The html element's box holds the body: its margins and paddings on the
// sides of every page, its top ones on the first page only, as a box that
// goes on over pages; they stay apart from the body's margins.
TEST(ReflowDocumentTest, RootBoxHoldsTheBodyOnEveryPage) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  DocumentClient client;
  client.add("file:///book/c.xhtml", "application/xhtml+xml",
             "<html xmlns='http://www.w3.org/1999/xhtml'><head><style type='text/css'>html { margin: 5px 10px; "
             "padding: 25px 40px }</style></head>"
             "<body style='margin: 10px 0 0 0'><div style='height: 300px; background-color: #000000'/>"
             "<div style='height: 300px; background-color: #000000'/></body></html>");
  DocumentRef document = open(client, "file:///book/c.xhtml");
  Screen screen(document.get());
  ASSERT_EQ(document->getPageCount(), 2);
  // Page 1: 5 + 25 + 10 down; page 2 goes on at its top edge.
  EXPECT_EQ(colourBounds(screen.paint()), (std::vector<int>{50, 40, 249, 339}));
  screen.renderer->nextScreen();
  EXPECT_EQ(colourBounds(screen.paint()), (std::vector<int>{50, 0, 249, 299}));
}

TEST(ReflowDocumentTest, ChapterReadsOnlyItsFolderDataAndResourceURLs) {
  DocumentClient client;
  client.add("file:///book/text/c.xhtml", "application/xhtml+xml",
             chapter("<link rel='stylesheet' type='text/css' href='../outside.css'/>"
                     "<link rel='stylesheet' type='text/css' "
                     "href='http://example.invalid/net.css'/>"
                     "<link rel='stylesheet' type='text/css' href='file:///etc/passwd'/>"
                     "<link rel='stylesheet' type='text/css' "
                     "href='data:text/css,p%7Bcolor:red%7D'/>"
                     "<link rel='stylesheet' type='text/css' href='inside.css'/>",
                     "<p>x</p>"));
  DocumentRef document = open(client, "file:///book/text/c.xhtml");
  ASSERT_EQ(client.states, std::vector<int>{dpdoc::kLoadingDone});
  for (const std::string& url : client.requests) {
    EXPECT_TRUE(url == "file:///book/text/c.xhtml" || url == "file:///book/text/inside.css" ||
                url.compare(0, 7, "res:///") == 0)
        << url;
  }
}

// A loose file in a storage partition reads what resolves inside the
// partition, through ".." too; what resolves outside it is not asked for.
TEST(ReflowDocumentTest, LooseFileReadsItsPartitionAndNothingOutside) {
  static testdevice::FolderDevice device("file:///shelf/");
  static const bool added = (dp::DeviceRegistry::instance().addProvider(&device), true);
  (void)added;
  struct Case {
    const char* href;
    const char* request;  // what the document asks for, or null
  };
  const Case kCases[] = {
      {"../style/book.css", "file:///shelf/style/book.css"},
      {"../../other/book.css", nullptr},
      {"/shelf/top.css", "file:///shelf/top.css"},
      {"file:///etc/book.css", nullptr},
      {"here.css", "file:///shelf/text/here.css"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.href);
    DocumentClient client;
    client.add("file:///shelf/text/c.xhtml", "application/xhtml+xml",
               chapter(std::string("<link rel='stylesheet' type='text/css' href='") + c.href + "'/>", "<p>x</p>"));
    DocumentRef document = open(client, "file:///shelf/text/c.xhtml");
    ASSERT_EQ(client.states, std::vector<int>{dpdoc::kLoadingDone});
    std::vector<std::string> asked;
    for (const std::string& url : client.requests) {
      if (url != "file:///shelf/text/c.xhtml" && url.compare(0, 7, "res:///") != 0) asked.push_back(url);
    }
    EXPECT_EQ(asked, c.request ? std::vector<std::string>{c.request} : std::vector<std::string>{});
  }
}

// Warnings of layout reach the document's error list and its client.
TEST(ReflowDocumentTest, LayoutWarningsReachTheDocument) {
  DocumentClient client;
  client.add("file:///book/c.xhtml", "application/xhtml+xml",
             chapter("", "<p style='font-weight: heavy'>x</p><p style='font-weight: bold'>y</p>"));
  DocumentRef document = open(client, "file:///book/c.xhtml");
  ASSERT_EQ(client.states, std::vector<int>{dpdoc::kLoadingDone});
  Screen screen(document.get());
  ASSERT_NE(screen.renderer.get(), nullptr);
  (void)screen.paint();
  EXPECT_EQ(errorsOf(document.get()), std::vector<std::string>{"W_LYT_BAD_PROPERTY font-weight heavy"});
  EXPECT_GT(client.errorListChanges, 0);
}

// A shorthand of a sheet with a term the engine cannot read is dropped and
// named in the document's error list, once however many elements it styles.
TEST(ReflowDocumentTest, BadShorthandsOfASheetReachTheDocument) {
  DocumentClient client;
  client.add("file:///book/c.xhtml", "application/xhtml+xml",
             chapter("<style type='text/css'>p { border: 2px wobbly red; margin: 0 } "
                     "h1 { border-style: solid zebra }</style>",
                     "<h1>t</h1><p>x</p><p>y</p>"));
  DocumentRef document = open(client, "file:///book/c.xhtml");
  ASSERT_EQ(client.states, std::vector<int>{dpdoc::kLoadingDone});
  Screen screen(document.get());
  ASSERT_NE(screen.renderer.get(), nullptr);
  (void)screen.paint();
  EXPECT_EQ(errorsOf(document.get()), (std::vector<std::string>{"W_LYT_BAD_PROPERTY border wobbly",
                                                                "W_LYT_BAD_PROPERTY border-style zebra"}));
}

// A chapter refused by a limit of the parser names the limit in its error:
// nesting past the tree's depth, entities that expand past the parser's
// amplification limit (a billion laughs, one entity of 100 KB used 1,000
// times).
TEST(ReflowDocumentTest, ChapterPastAParserLimitNamesTheLimit) {
  const std::string html = "<html xmlns='http://www.w3.org/1999/xhtml'>";
  std::string laughs = "<!ENTITY l0 'lol'>";
  for (int level = 1; level <= 9; ++level) {
    laughs += "<!ENTITY l" + std::to_string(level) + " '";
    for (int i = 0; i < 10; ++i) laughs += "&l" + std::to_string(level - 1) + ";";
    laughs += "'>";
  }
  std::string uses;
  for (int i = 0; i < 1000; ++i) uses += "&big;";
  std::string nested;
  for (int i = 0; i < 40000; ++i) nested += "<div>";
  const struct {
    const char* limit;
    std::string chapter;
  } kCases[] = {
      {"E_XML_TOO_DEEP_NESTING", html + "<body>" + nested + "</body></html>"},
      {"E_XML_AMPLIFICATION_LIMIT_BREACH",
       "<!DOCTYPE html [" + laughs + "]>" + html + "<body><p>&l9;</p></body></html>"},
      {"E_XML_AMPLIFICATION_LIMIT_BREACH",
       "<!DOCTYPE html [<!ENTITY big '" + std::string(100 << 10, 'x') + "'>]>" + html + "<body><p>" + uses +
           "</p></body></html>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.limit);
    DocumentClient client;
    client.add("file:///b.xhtml", "application/xhtml+xml", c.chapter);
    DocumentRef document = open(client, "file:///b.xhtml", "text/html");
    const std::vector<std::string> errors = errorsOf(document.get());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(std::string("E_PKG_XML_PARSE_ERROR file:///b.xhtml ") + c.limit + " ", 0), 0u)
        << errors[0];
    EXPECT_EQ(document->getPageCount(), 0);
  }
}

// One paragraph of 300,000 characters: the document shows its first
// pages and lists the paragraph's limit once, whatever the pages laid out.
TEST(ReflowDocumentTest, ParagraphPastItsLimitIsListedOnce) {
  std::string words;
  while (words.size() < 300000) words += "word ";
  DocumentClient client;
  client.add("file:///b.xhtml", "application/xhtml+xml",
             "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>" + words + "</p></body></html>");
  DocumentRef document = open(client, "file:///b.xhtml", "text/html");
  EXPECT_GT(document->getPageCount(), 1);
  EXPECT_EQ(countStartingWith(errorsOf(document.get()), "W_LYT_PARAGRAPH_TOO_LONG kMaxItems"), 1);
}

TEST(ReflowDocumentTest, ChapterNotWellFormedFailsWithCauseAndLine) {
  DocumentClient client;
  client.add("file:///b.xhtml", "application/xhtml+xml",
             "<html "
             "xmlns='http://www.w3.org/1999/xhtml'>\n<body>\n<p>open\n</body></html>");
  DocumentRef document = open(client, "file:///b.xhtml", "text/html");
  EXPECT_EQ(client.states, std::vector<int>{dpdoc::kLoadingFailed});
  const std::vector<std::string> errors = errorsOf(document.get());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("E_PKG_XML_PARSE_ERROR file:///b.xhtml ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find(" 4 "), std::string::npos) << errors[0];
  EXPECT_EQ(document->getPageCount(), 0);
}

TEST(ReflowDocumentTest, MissingMainStreamFails) {
  DocumentClient client;
  DocumentRef document = open(client, "file:///none.xhtml");
  EXPECT_EQ(client.states, std::vector<int>{dpdoc::kLoadingFailed});
}

// A well-formed document of exactly `size` bytes: paragraphs of text in
// divisions, padded with a comment.
std::string documentOfSize(size_t size) {
  std::string body;
  const std::string head = "<html xmlns='http://www.w3.org/1999/xhtml'><body>";
  const std::string tail = "</body></html>";
  const std::string division = "<div><p>" + std::string(980, 'a') + "</p></div>";
  while (head.size() + body.size() + division.size() + tail.size() + 7 <= size) body += division;
  std::string text = head + body;
  text += "<!--" + std::string(size - text.size() - tail.size() - 7, ' ') + "-->";
  return text + tail;
}

TEST(ReflowDocumentTest, SizeLimitsWarnCutIntoSectionsAndTruncate) {
  struct Case {
    size_t size;
    int warnings;
    int tooLong;
    bool sections;
  };
  for (const Case& c : {Case{204800, 0, 0, false}, Case{204801, 1, 0, true}, Case{5000000, 1, 1, true}}) {
    DocumentClient client;
    const std::string bytes = documentOfSize(c.size);
    ASSERT_EQ(bytes.size(), c.size);
    client.add("file:///big.xhtml", "application/xhtml+xml", bytes);
    DocumentRef document = open(client, "file:///big.xhtml");
    auto* reflow = dynamic_cast<PXFDocument*>(document.get());
    EXPECT_EQ(client.states, std::vector<int>{dpdoc::kLoadingDone}) << c.size;
    const std::vector<std::string> errors = errorsOf(document.get());
    EXPECT_EQ(countStartingWith(errors, "W_PKG_ARTIFICIAL_PAGE_BREAKS file:///big.xhtml"), c.warnings) << c.size;
    EXPECT_EQ(countStartingWith(errors, "E_PKG_RESOURCE_TOO_LONG file:///big.xhtml"), c.tooLong) << c.size;
    EXPECT_EQ(countStartingWith(errors, "E_PKG_XML_PARSE_ERROR"), 0) << c.size;
    EXPECT_EQ(reflow->sections().sectionCount() > 1, c.sections) << c.size;
    EXPECT_EQ(reflow->loader().byteSize(), c.size);
  }
}

TEST(ReflowDocumentTest, FontBudgetCountsWhileReceivingAndFetchesOnce) {
  DocumentClient client;
  client.add("file:///f/c.xhtml", "application/xhtml+xml", chapter("", "<p>x</p>"));
  client.add("file:///f/exact.otf", "font/otf", std::string(100, 'x'));
  client.add("file:///f/over.otf", "font/otf", std::string(101, 'x'));
  DocumentRef document = open(client, "file:///f/c.xhtml");
  auto* reflow = dynamic_cast<PXFDocument*>(document.get());
  for (const char* name : {"file:///f/exact.otf", "file:///f/over.otf"}) {
    for (int round = 0; round < 2; ++round) {
      const uft::Value url = uft::URL::parse(uft::String::fromCString(name));
      uft::Value bytes = xda::resource_context::requestResource(reflow->processor(), url, mdom::Node(), 100);
      EXPECT_EQ(uft::Buffer::isBuffer(bytes), std::strstr(name, "exact") != nullptr) << name;
    }
  }
  EXPECT_EQ(countStartingWith(errorsOf(document.get()), "W_PXF_FONTS_TOO_LONG file:///f/over.otf"), 1);
  int fetches = 0;
  for (const std::string& url : client.requests) fetches += url.find(".otf") != std::string::npos ? 1 : 0;
  EXPECT_EQ(fetches, 2);
}

TEST(ReflowDocumentTest, OneRendererAtATimeAndDocumentOutlivesIt) {
  DocumentClient client;
  client.add("file:///r.xhtml", "application/xhtml+xml", chapter("", "<p>x</p>"));
  DocumentRef document = open(client, "file:///r.xhtml");
  CountingRendererClient view;
  dpdoc::Renderer* first = document->createRenderer(&view);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(document->createRenderer(&view), nullptr);
  first->release();
  dpdoc::Renderer* second = document->createRenderer(&view);
  ASSERT_NE(second, nullptr);
  // The holder lets the document go first: the renderer still works and
  // its release ends both.
  document.reset();
  second->setViewport(200, 200, 1);
  EXPECT_TRUE(second->isAtBeginning());
  second->release();
}

TEST(ReflowDocumentTest, FontSizeTwelveAtNinetySixDotsIsRootSixteen) {
  DocumentClient client;
  client.add("file:///s.xhtml", "application/xhtml+xml", chapter("", "<p>x</p>"));
  DocumentRef document = open(client, "file:///s.xhtml");
  auto* reflow = dynamic_cast<PXFDocument*>(document.get());
  CountingRendererClient view;
  RendererRef renderer(document->createRenderer(&view));
  renderer->setFontSize(18);
  EXPECT_EQ(reflow->processor()->rootFontSize(), 24);
  renderer->setFontSize(12);
  EXPECT_EQ(reflow->processor()->rootFontSize(), 16);
  EXPECT_EQ(renderer->getFontSize(), 12);
}

// Each layout pass ends its processing step: the nodes that listen for
// "post-update" hear it once per pass, and the queue is empty after it, so
// that relayouts neither lose the events nor pile up entries.
TEST(ReflowDocumentTest, EachLayoutPassSendsItsPostUpdateEvents) {
  DocumentClient client;
  client.add("file:///u.xhtml", "application/xhtml+xml", chapter("", "<p>a</p><div>b</div>"));
  DocumentRef document = open(client, "file:///u.xhtml");
  xda::Processor* processor = dynamic_cast<PXFDocument*>(document.get())->processor();
  mdom::Node root;
  processor->sourceDOM()->getRootNode(&root);
  const mdom::Node div = xda::test::at(root, {0, 1, 1});
  ASSERT_EQ(xda::test::localName(div), "div");
  std::vector<std::string> log;
  xda::test::listen(
      div, root,
      events::EventListenerRecord(xda::postUpdateEventType(), xda::test::LoggingListener::make("post", 0, &log), 0));
  Screen screen(document.get());
  ASSERT_NE(screen.renderer, nullptr);
  EXPECT_GT(document->getPageCount(), 0);
  EXPECT_EQ(log, std::vector<std::string>{"post@div:2"});
  // Every new font size is a new pass, with one event of its own.
  const double sizes[] = {14, 16, 20};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    screen.renderer->setFontSize(sizes[i]);
    EXPECT_GT(document->getPageCount(), 0);
    EXPECT_EQ(log, std::vector<std::string>(i + 2, "post@div:2"));
  }
  // Nothing was left queued.
  const size_t heard = log.size();
  processor->postUpdates().dispatch();
  EXPECT_EQ(log.size(), heard);
}

TEST(ReflowDocumentTest, PagingToTheEndAndBackShowsTheSamePages) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  std::string body;
  for (int i = 0; i < 40; ++i)
    body += "<p>Paragraph number " + std::to_string(i) + " of a chapter that fills pages.</p>";
  DocumentClient client;
  client.add("file:///n.xhtml", "application/xhtml+xml", chapter("", body));
  DocumentRef document = open(client, "file:///n.xhtml");
  Screen screen(document.get());
  dpdoc::Renderer* renderer = screen.renderer.get();
  const int pages = static_cast<int>(document->getPageCount());
  ASSERT_GT(pages, 2);
  auto paint = [&]() { return screen.paint().pixels(); };
  std::vector<std::vector<uint8_t>> forward{paint()};
  EXPECT_TRUE(renderer->isAtBeginning());
  while (renderer->nextScreen()) forward.push_back(paint());
  EXPECT_TRUE(renderer->isAtEnd());
  ASSERT_EQ(static_cast<int>(forward.size()), pages);
  for (int page = pages - 1; page >= 0; --page) {
    EXPECT_EQ(paint(), forward[page]) << page;
    EXPECT_EQ(renderer->previousScreen(), page > 0);
  }
  // Distinct pages, and a smaller view holds fewer lines: more pages.
  EXPECT_NE(forward[0], forward[1]);
  renderer->setViewport(kWidth, kHeight / 2, 1);
  EXPECT_GT(document->getPageCount(), pages);
}

// The bookmarks of the first and last positions of every page ("-" for a
// page that shows none), the pages laid out to the end first.
std::vector<std::string> pageBoundaries(dpdoc::Document* document) {
  auto* reflow = dynamic_cast<PXFDocument*>(document);
  std::vector<std::string> bookmarks;
  const int32_t pages = reflow->layout().completePageCount();
  for (int32_t page = 0; page < pages; ++page) {
    for (const bool last : {false, true}) {
      const LocationRef boundary = reflow->layout().pageBoundary(page, last);
      bookmarks.push_back(boundary ? boundary->getBookmark().data() : "-");
    }
  }
  return bookmarks;
}

TEST(ReflowDocumentTest, PageBoundariesFollowEachLayout) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  std::string body;
  for (int i = 0; i < 60; ++i) body += "<p>Paragraph number " + std::to_string(i) + " of a chapter of pages.</p>";
  DocumentClient client;
  client.add("file:///n.xhtml", "application/xhtml+xml", chapter("", body));
  // Each layout's boundaries against those of a document opened at that
  // size, which never laid out another: a boundary found for the pages
  // before holds no more once the pages are laid out again.
  const auto freshAt = [&](int height) {
    DocumentRef fresh = open(client, "file:///n.xhtml");
    Screen screen(fresh.get());
    screen.renderer->setViewport(kWidth, height, 1);
    return pageBoundaries(fresh.get());
  };
  DocumentRef document = open(client, "file:///n.xhtml");
  Screen screen(document.get());
  auto* reflow = dynamic_cast<PXFDocument*>(document.get());
  // The first page's boundary found while only it is laid out, then the
  // rest of the pages.
  ASSERT_TRUE(reflow->layout().pageBoundary(0, false));
  const std::vector<std::string> whole = pageBoundaries(document.get());
  ASSERT_GT(whole.size(), 4u);
  EXPECT_EQ(whole, freshAt(kHeight));
  EXPECT_EQ(pageBoundaries(document.get()), whole);
  for (const int height : {kHeight / 2, kHeight}) {
    SCOPED_TRACE(height);
    screen.renderer->setViewport(kWidth, height, 1);
    EXPECT_EQ(pageBoundaries(document.get()), freshAt(height));
  }
  EXPECT_NE(freshAt(kHeight / 2), whole);
}

// A layout of a font size left for another is kept aside: coming back to
// that size shows it again without a layout, with the pages, boundaries
// and pixels of a document laid out at that size alone. Only the latest
// layout left is kept: a size left before it is laid out again.
TEST(ReflowDocumentTest, FontSizeComingBackShowsTheLayoutKeptAside) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  std::string body;
  for (int i = 0; i < 30; ++i) {
    body += "<p>Paragraph number " + std::to_string(i) + " of a chapter whose pages follow its font size.</p>";
  }
  DocumentClient client;
  client.add("file:///n.xhtml", "application/xhtml+xml", chapter("", body));
  // The third page's pixels, shown by paging from the first, its text
  // highlighted (source positions found again in the area tree).
  const auto thirdPage = [](dpdoc::Document* document, Screen& screen) {
    auto* reflow = dynamic_cast<PXFDocument*>(document);
    const LocationRef start = reflow->layout().pageBoundary(2, false);
    const LocationRef end = reflow->layout().pageBoundary(2, true);
    EXPECT_EQ(screen.renderer->addHighlight(1, start.get(), end.get()), 0);
    while (screen.renderer->previousScreen()) {
    }
    screen.renderer->nextScreen();
    screen.renderer->nextScreen();
    std::vector<uint8_t> pixels = screen.paint().pixels();
    screen.renderer->removeAllHighlights(1);
    return pixels;
  };
  DocumentRef fresh = open(client, "file:///n.xhtml");
  Screen freshScreen(fresh.get());
  freshScreen.renderer->setFontSize(12);
  const std::vector<std::string> freshBoundaries = pageBoundaries(fresh.get());
  ASSERT_GT(freshBoundaries.size(), 6u);
  const std::vector<uint8_t> freshPixels = thirdPage(fresh.get(), freshScreen);

  const struct {
    const char* name;
    std::vector<double> away;  // the sizes laid out to their end before 12 again
    bool kept;
  } kCases[] = {{"one other size", {18}, true}, {"two other sizes", {18, 24}, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DocumentRef document = open(client, "file:///n.xhtml");
    Screen screen(document.get());
    auto* reflow = dynamic_cast<PXFDocument*>(document.get());
    screen.renderer->setFontSize(12);
    ASSERT_EQ(pageBoundaries(document.get()), freshBoundaries);
    for (const double size : c.away) {
      screen.renderer->setFontSize(size);
      EXPECT_NE(pageBoundaries(document.get()), freshBoundaries);
    }
    const uint32_t runs = reflow->layout().chapterPages().layoutRuns();
    screen.renderer->setFontSize(12);
    EXPECT_EQ(pageBoundaries(document.get()), freshBoundaries);
    EXPECT_EQ(reflow->layout().chapterPages().layoutRuns() == runs, c.kept);
    EXPECT_EQ(thirdPage(document.get(), screen), freshPixels);
    // The size left is kept in turn.
    const uint32_t back = reflow->layout().chapterPages().layoutRuns();
    screen.renderer->setFontSize(c.away.back());
    EXPECT_GT(document->getPageCount(), 0);
    EXPECT_EQ(reflow->layout().chapterPages().layoutRuns(), back);
  }
}

// A vertical chapter whose html element holds its columns in a box of its
// own, sized in ems of the font size set: a column as long as the root's
// max-height, centred down the page by its auto margins inside its padding,
// and its margins at the page's sides. The layout made again after other
// font sizes breaks the same pages in the same box as the first one.
TEST(ReflowDocumentTest, VerticalRootBoxHoldsAfterFontSizesComeBack) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  std::string body = "<div style='width: 8px; background-color: #0000ff'/>";
  for (int i = 0; i < 30; ++i) body += "<p>Paragraph number " + std::to_string(i) + " of a chapter in columns.</p>";
  DocumentClient client;
  client.add("file:///v.xhtml", "application/xhtml+xml",
             chapter("<style type='text/css'>html { -epub-writing-mode: vertical-rl; margin: auto 1em; "
                     "padding: 1em 0; max-height: 12em } body { margin: 0 } p { margin: 0 }</style>",
                     body));
  const struct {
    double size;
    int em;  // pixels of the root's font size
    std::vector<double> away;
  } kCases[] = {{12, 16, {18, 9}}, {18, 24, {9, 12}}, {9, 12, {12, 18}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    DocumentRef document = open(client, "file:///v.xhtml");
    Screen screen(document.get());
    screen.renderer->setFontSize(c.size);
    // The blue strip across the first column: 12 em long below the top
    // margin ((height - 14 em) / 2) and padding, 1 em in from the right.
    const std::vector<int> strip{kWidth - c.em - 8, kHeight / 2 - 6 * c.em, kWidth - c.em - 1,
                                 kHeight / 2 + 6 * c.em - 1};
    const int pages = static_cast<int>(document->getPageCount());
    const std::vector<std::string> boundaries = pageBoundaries(document.get());
    ASSERT_GT(pages, 2);
    EXPECT_EQ(colourBounds(screen.paint(), {0, 0, 255}), strip);
    // Two other sizes: the layout of the first is not kept aside, it is
    // made again.
    for (const double size : c.away) {
      screen.renderer->setFontSize(size);
      EXPECT_NE(pageBoundaries(document.get()), boundaries) << size;
    }
    screen.renderer->setFontSize(c.size);
    EXPECT_EQ(static_cast<int>(document->getPageCount()), pages);
    EXPECT_EQ(pageBoundaries(document.get()), boundaries);
    while (screen.renderer->previousScreen()) {
    }
    EXPECT_EQ(colourBounds(screen.paint(), {0, 0, 255}), strip);
  }
}

TEST(ReflowDocumentTest, PageSetLaidOutToItsEndCountsAsFinished) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const struct {
    const char* name;
    int paragraphs;
    bool finished;
  } kCases[] = {{"a chapter of one page", 2, true}, {"a chapter far longer than its first page", 400, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string body;
    for (int i = 0; i < c.paragraphs; ++i) body += "<p>Paragraph " + std::to_string(i) + " of the chapter.</p>";
    DocumentClient client;
    client.add("file:///n.xhtml", "application/xhtml+xml", chapter("", body));
    DocumentRef document = open(client, "file:///n.xhtml");
    Screen screen(document.get());
    screen.paint();
    xda::Processor* processor = dynamic_cast<PXFDocument*>(document.get())->processor();
    xda::PageSetRecord records[2];
    processor->pageSets().countPages(records, 2);
    EXPECT_GE(records[0].pageCount, 1);
    EXPECT_EQ(records[0].finished != 0, c.finished);
    bool finished = !c.finished;
    EXPECT_EQ(processor->pageSets().countPagesOfSet(0, &finished), records[0].pageCount);
    EXPECT_EQ(finished, c.finished);
  }
}

}  // namespace
}  // namespace pxf

namespace pxf {
namespace {

TEST(ReflowDocumentTest, SvgFilePaintsItsShapes) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  DocumentClient client;
  client.add("file:///s.svg", "image/svg+xml",
             "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='200'>"
             "<rect x='10' y='10' width='120' height='80' rx='15' fill='#c00000'/>"
             "<circle cx='200' cy='60' r='45' fill='none' stroke='#0000c0' "
             "stroke-width='8'/></svg>");
  DocumentRef document = open(client, "file:///s.svg", "image/svg+xml");
  ASSERT_EQ(client.states, std::vector<int>{dpdoc::kLoadingDone});
  Screen screen(document.get());
  ASSERT_EQ(document->getPageCount(), 1);
  const PixelSurface surface = screen.paint();
  EXPECT_GT(surface.count(0xc0, 0, 0), 120 * 80 * 9 / 10);
  EXPECT_GT(surface.count(0, 0, 0xc0), 1000);
}

using test::textOf;

struct LocationDeleter {
  void operator()(dpdoc::Location* location) const {
    if (location != nullptr) location->release();
  }
};
struct IteratorDeleter {
  void operator()(dpdoc::ContentIterator* iterator) const { iterator->release(); }
};
using HeldLocation = std::unique_ptr<dpdoc::Location, LocationDeleter>;
using IteratorRef = std::unique_ptr<dpdoc::ContentIterator, IteratorDeleter>;

// The document's text, from its beginning to its end, read whole and word by
// word; the iterator's positions are locations of the same text.
TEST(ReflowDocumentTest, TextAndContentIteratorFromBeginningToEnd) {
  DocumentClient client;
  client.add("file:///t.xhtml", "application/xhtml+xml",
             chapter("<style type='text/css'>p.x { display: none }</style>",
                     "<p>Hello, <b>wor</b>ld.</p><p class='x'>hidden</p>"
                     "<p style='display:none'>gone</p><p>Next</p>"));
  client.add("file:///u.xhtml", "application/xhtml+xml", chapter("", "<p>Other</p>"));
  DocumentRef document = open(client, "file:///t.xhtml");
  DocumentRef other = open(client, "file:///u.xhtml");
  ASSERT_EQ(client.states, (std::vector<int>{dpdoc::kLoadingDone, dpdoc::kLoadingDone}));
  HeldLocation beginning(document->getBeginning());
  HeldLocation end(document->getEnd());
  EXPECT_EQ(textOf(document->getText(beginning.get(), end.get())), "Hello, world.\nNext");
  EXPECT_EQ(textOf(document->getText(end.get(), beginning.get())), "<null>");
  // Locations of another document are no locations of this one.
  HeldLocation otherBeginning(other->getBeginning());
  HeldLocation otherEnd(other->getEnd());
  EXPECT_EQ(textOf(document->getText(otherBeginning.get(), end.get())), "<null>");
  EXPECT_EQ(textOf(document->getText(beginning.get(), nullptr)), "<null>");

  EXPECT_EQ(document->getContentIterator(2, beginning.get()), nullptr);
  EXPECT_EQ(document->getContentIterator(1, nullptr), nullptr);
  IteratorRef words(document->getContentIterator(1, beginning.get()));
  ASSERT_NE(words, nullptr);
  const int flags = kIterateWords | kSkipWhiteSpace | kSkipPunctuation;
  EXPECT_EQ(textOf(words->next(flags)), "Hello");
  HeldLocation afterHello(words->getCurrentLocation(0));
  EXPECT_EQ(textOf(words->next(flags)), "world");
  EXPECT_EQ(textOf(words->next(flags)), "Next");
  EXPECT_EQ(textOf(words->next(flags)), "<null>");
  // The iterator stood past the skipped comma and blank.
  EXPECT_EQ(textOf(document->getText(beginning.get(), afterHello.get())), "Hello, ");
  EXPECT_EQ(textOf(document->getText(afterHello.get(), end.get())), "world.\nNext");
  EXPECT_EQ(textOf(other->getText(otherBeginning.get(), afterHello.get())), "<null>");
  EXPECT_EQ(textOf(other->getText(otherBeginning.get(), otherEnd.get())), "Other");
  IteratorRef back(document->getContentIterator(1, end.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(textOf(back->previous(flags)), "Next");
  // Its page position is its share of the text over the pages.
  EXPECT_GT(afterHello->getPagePosition(), 0);
  EXPECT_LT(afterHello->getPagePosition(), std::max(1.0, document->getPageCount()));
}

// A reader may keep an iterator after the document is gone: it is detached
// and answers nothing, never reading the freed trees.
TEST(ReflowDocumentTest, IteratorHeldPastTheDocumentIsDetached) {
  DocumentClient client;
  client.add("file:///k.xhtml", "application/xhtml+xml", chapter("", "<p>Kept words here</p>"));
  DocumentRef document = open(client, "file:///k.xhtml");
  HeldLocation beginning(document->getBeginning());
  IteratorRef forward(document->getContentIterator(1, beginning.get()));
  IteratorRef backward(document->getContentIterator(1, beginning.get()));
  ASSERT_TRUE(forward && backward);
  EXPECT_EQ(textOf(forward->next(kIterateWords)), "Kept");
  document.reset();
  EXPECT_EQ(textOf(forward->next(kIterateWords)), "<null>");
  EXPECT_EQ(textOf(backward->previous(kIterateWords)), "<null>");
  EXPECT_EQ(forward->getCurrentLocation(0), nullptr);
  EXPECT_EQ(beginning->getPagePosition(), -1);
}

// Search runs from the document's beginning (or a hit) over its text, within
// the limit; hidden text is never found.
TEST(ReflowDocumentTest, FindTextFromTheBeginningWithinTheLimit) {
  DocumentClient client;
  client.add("file:///f.xhtml", "application/xhtml+xml",
             chapter("", "<p>One word, two <i>Wor</i>ds.</p><p style='display:none'>hidden word</p>"));
  DocumentRef document = open(client, "file:///f.xhtml");
  ASSERT_EQ(client.states, std::vector<int>{dpdoc::kLoadingDone});
  HeldLocation beginning(document->getBeginning());
  HeldLocation end(document->getEnd());
  dpdoc::Range found;
  auto hit = [&]() { return textOf(document->getText(found.beginning, found.end)); };
  ASSERT_TRUE(document->findText(beginning.get(), end.get(), 0, dp::String("WORD"), &found));
  EXPECT_EQ(hit(), "word");
  HeldLocation firstEnd(found.end);
  firstEnd->addRef();
  ASSERT_TRUE(document->findText(firstEnd.get(), end.get(), 0, dp::String("WORD"), &found));
  EXPECT_EQ(hit(), "Word");
  EXPECT_FALSE(document->findText(beginning.get(), end.get(), kFindMatchCase, dp::String("hidden"), &found));
  // The limit is kept: the first hit ends after the beginning.
  EXPECT_FALSE(document->findText(beginning.get(), beginning.get(), 0, dp::String("word"), &found));
  ASSERT_TRUE(document->findText(end.get(), beginning.get(), kFindBackward, dp::String("word"), &found));
  EXPECT_EQ(hit(), "Word");
  for (dpdoc::Location* location : {found.beginning, found.end}) location->release();
}

}  // namespace
}  // namespace pxf

namespace pxf {
namespace {

// A grey surface gets its page through its tone table and screen; an RGBA
// surface keeps the painted bytes.
TEST(ReflowDocumentTest, GreySurfacesAreScreenedAndRgbaIsNot) {
  DocumentClient client;
  client.add("file:///book/g.xhtml", "application/xhtml+xml",
             chapter("", "<div style='height: 100px; background-color: #808080'></div>"));
  DocumentRef document = open(client, "file:///book/g.xhtml");
  ASSERT_EQ(client.states, std::vector<int>{dpdoc::kLoadingDone});
  Screen screen(document.get());
  dpdoc::Renderer* renderer = screen.renderer.get();

  testsurface::GreySurface twoLevels(kWidth, kHeight, quorrin::imaging::kScreenTwoLevels);
  dpdoc::paintSurface(*renderer, 0, 0, kWidth, kHeight, &twoLevels);
  EXPECT_EQ(twoLevels.levels(), (std::set<uint8_t>{0, 255}));

  uint8_t inverse[256];
  for (int i = 0; i < 256; ++i) inverse[i] = static_cast<uint8_t>(255 - i);
  testsurface::GreySurface toned(kWidth, kHeight, quorrin::imaging::kScreenNone, inverse);
  dpdoc::paintSurface(*renderer, 0, 0, kWidth, kHeight, &toned);
  EXPECT_EQ(toned.levels(), (std::set<uint8_t>{0, 255 - 0x80}));

  const PixelSurface rgba = screen.paint();
  EXPECT_EQ(std::set<uint8_t>(rgba.pixels().begin(), rgba.pixels().end()), (std::set<uint8_t>{0x80, 0xFF}));
}

TEST(BuiltinDTDTest, XhtmlAndOebIdentifiersGetTheBuiltinText) {
  EXPECT_EQ(builtinEntityCount(), 250u);
  const std::string& text = builtinDTDText();
  EXPECT_EQ(text.compare(builtinEntitiesOffset(), 9, "<!ENTITY "), 0);
  size_t length = 0;
  for (const char* id :
       {"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd",
        "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd", "http://openebook.org/dtds/oeb-1.2/oebpkg12.dtd",
        "http://openebook.org/dtds/oeb-1.2/oebdoc12.dtd"}) {
    EXPECT_EQ(builtinDTDFor(id, &length), text.data()) << id;
    EXPECT_EQ(length, text.size());
  }
  EXPECT_EQ(builtinDTDFor("http://openebook.org/dtds/oeb-1.2/oeb12.ent", &length),
            text.data() + builtinEntitiesOffset());
  EXPECT_EQ(length, text.size() - builtinEntitiesOffset());
  EXPECT_EQ(builtinDTDFor("http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd ", &length), nullptr);
  EXPECT_EQ(builtinDTDFor("xhtml11.dtd", &length), nullptr);
  // amp, lt and gt are the parser's own.
  for (const char* name : {"amp", "lt", "gt"}) {
    EXPECT_EQ(text.find("<!ENTITY " + std::string(name) + " "), std::string::npos) << name;
  }
  // Nothing else: the two html declarations, then one entity a line, each a
  // name, blanks and the quoted decimal reference of its character.
  EXPECT_EQ(text.substr(0, builtinEntitiesOffset()),
            "<!ELEMENT html ANY>\n"
            "<!ATTLIST html xmlns CDATA #FIXED \"http://www.w3.org/1999/xhtml\">\n");
  size_t lines = 0;
  for (size_t at = builtinEntitiesOffset(), end; (end = text.find('\n', at)) != std::string::npos;
       at = end + 1, ++lines) {
    const std::string line = text.substr(at, end - at);
    char name[16] = {};
    unsigned codePoint = 0;
    int used = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "<!ENTITY %15[A-Za-z0-9] \"&#%u;\">%n", name, &codePoint, &used), 2)
        << line;
    EXPECT_EQ(static_cast<size_t>(used), line.size()) << line;
  }
  EXPECT_EQ(lines, builtinEntityCount());
  EXPECT_EQ(text.back(), '\n');
}

TEST(BuiltinDTDTest, DocumentWithTheXhtmlDoctypeUsesNamedCharactersAndTheNamespace) {
  DocumentClient client;
  client.add("file:///e.xhtml", "application/xhtml+xml",
             "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
             "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">"
             "<html><body><p>caf&eacute; &mdash; &euro;&nbsp;&amp;</p></body></html>");
  DocumentRef document = open(client, "file:///e.xhtml");
  EXPECT_EQ(client.states, std::vector<int>{dpdoc::kLoadingDone});
  EXPECT_TRUE(errorsOf(document.get()).empty());
  // The html element, without an xmlns attribute, is XHTML: its body is
  // laid out into a page.
  CountingRendererClient view;
  RendererRef renderer(document->createRenderer(&view));
  EXPECT_EQ(document->getPageCount(), 1);
}

}  // namespace
}  // namespace pxf
