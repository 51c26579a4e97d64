// Chapters that used to end the reader's process or lose what they show:
// SVG paint servers and pictures that refer back to themselves, and
// nesting as deep as the document store allows, read on a thread with the
// small stack of an application's background thread.

#include <pthread.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../render/document_test_support.h"
#include "../test_surfaces.h"
#include "document_client.h"
#include "platform/document_provider_registry.h"
#include "platform/renderer.h"
#include "reflow/reflow_document.h"

namespace pxf {
namespace {

using reflow_test::DocumentClient;
using reflow_test::DocumentRef;
using reflow_test::PixelSurface;
using reflow_test::RendererRef;

constexpr int kWidth = 300;
constexpr int kHeight = 400;

std::string chapter(const std::string& body) {
  return "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:svg='http://www.w3.org/2000/svg'"
         " xmlns:xlink='http://www.w3.org/1999/xlink'><head/><body>" +
         body + "</body></html>";
}

// The chapter's first page, painted; `pages` gets its page count.
PixelSurface firstPage(DocumentClient& client, const std::string& url, int* pages) {
  registerReflowDocumentProvider();
  DocumentRef document(dpdoc::createDocument(&client, dp::String("application/xhtml+xml")));
  PixelSurface surface(kWidth, kHeight);
  if (!document) return surface;
  document->setURL(dp::String(url.c_str()));
  imagetest::CountingRendererClient view;
  RendererRef renderer(document->createRenderer(&view));
  if (!renderer) return surface;
  renderer->setViewport(kWidth, kHeight, 1);
  *pages = document->getPageCount();
  renderer->paint(0, 0, kWidth, kHeight, &surface);
  // The page's end as a reader keeps it, found in the laid-out tree.
  if (dpdoc::Location* end = renderer->getScreenEnd()) {
    (void)end->getPagePosition();
    end->release();
  }
  return surface;
}

// Runs work on a new thread with a stack of 1 MiB, as a reader's
// background thread has, and waits for it.
void onReaderStack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 1 << 20);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
}

constexpr const char* kGreenStops =
    "<svg:stop offset='0' stop-color='#00c000'/><svg:stop offset='1' stop-color='#00c000'/>";

std::string picture(const std::string& defs, const std::string& shapes) {
  return "<svg:svg width='200' height='200'><svg:defs>" + defs + "</svg:defs>" + shapes + "</svg:svg>";
}

// Gradients and patterns that name each other through xlink:href end their
// chain where it comes back, and paint what the chain gives (before, each
// step was read in a new view of the expanded tree, so the chain never came
// back: the reader looped until its memory ran out).
TEST(HostileChapterTest, PaintServerLoopsPaintWhatTheChainGives) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string fill = "<svg:rect width='200' height='200' fill='url(#b)'/>";
  std::string sevenDefs;
  std::string sevenShapes;
  for (int i = 0; i < 7; ++i) {
    const std::string n = std::to_string(i);
    sevenDefs += "<svg:linearGradient id='a" + n + "' xlink:href='#b" + n + "'>" + kGreenStops +
                 "</svg:linearGradient><svg:linearGradient id='b" + n + "' xlink:href='#a" + n + "'/>";
    sevenShapes += "<svg:rect y='" + std::to_string(i * 20) + "' width='200' height='20' fill='url(#b" + n + ")'/>";
  }
  const struct {
    const char* name;
    std::string body;
    int green;  // pixels at least
  } kCases[] = {
      {"gradients a -> b -> a",
       picture(std::string("<svg:linearGradient id='a' xlink:href='#b'>") + kGreenStops +
                   "</svg:linearGradient><svg:linearGradient id='b' xlink:href='#a'/>",
               fill),
       190 * 190},
      {"a gradient that names itself",
       picture(std::string("<svg:radialGradient id='b' xlink:href='#b'>") + kGreenStops + "</svg:radialGradient>",
               fill),
       190 * 190},
      {"patterns a -> b -> a",
       picture("<svg:pattern id='a' xlink:href='#b' width='10' height='10' patternUnits='userSpaceOnUse'>"
               "<svg:rect width='10' height='10' fill='#00c000'/></svg:pattern><svg:pattern id='b' xlink:href='#a'/>",
               fill),
       190 * 190},
      {"seven gradient loops", picture(sevenDefs, sevenShapes), 190 * 130},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DocumentClient client;
    client.add("file:///book/c.xhtml", "application/xhtml+xml", chapter(c.body));
    int pages = 0;
    const PixelSurface page = firstPage(client, "file:///book/c.xhtml", &pages);
    EXPECT_EQ(pages, 1);
    EXPECT_GT(page.count(0, 0xc0, 0), c.green);
  }
}

// Text before an SVG picture is drawn with it, and a picture that uses
// itself through its own file shows what it draws.
TEST(HostileChapterTest, TextBeforeAnSvgPictureIsDrawn) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string square =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='100' height='100'>"
      "<rect width='100' height='100' fill='#00c000'/></svg>";
  const std::string usesItself =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='100' height='100'>"
      "<g id='a'><rect width='100' height='100' fill='#00c000'/><use x='10' xlink:href='s.svg#a'/></g></svg>";
  const struct {
    const char* name;
    const char* picture;
    const std::string& svg;
  } kCases[] = {
      {"img", "<img src='s.svg'/>", square},
      {"object", "<object data='s.svg' type='image/svg+xml'/>", square},
      {"img of a picture that uses itself", "<img src='s.svg'/>", usesItself},
      {"object of a picture that uses itself", "<object data='s.svg' type='image/svg+xml'/>", usesItself},
      // Its view is wider than any unsigned size the picture's sheet can ask.
      {"img wider than any size", "<img src='s.svg' width='4294967294' height='100'/>", square},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DocumentClient client;
    client.add("file:///book/c.xhtml", "application/xhtml+xml",
               chapter(std::string("<p style='font-size:40px'>Words</p>") + c.picture));
    client.add("file:///book/s.svg", "image/svg+xml", c.svg);
    int pages = 0;
    const PixelSurface page = firstPage(client, "file:///book/c.xhtml", &pages);
    EXPECT_EQ(pages, 1);
    EXPECT_GT(page.count(0, 0, 0), 100) << "the words";
    EXPECT_GT(page.count(0, 0xc0, 0), 90 * 90) << "the picture";
  }
}

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Nesting as deep as the document store takes is read, laid out, painted
// and closed on a small stack: walks over the document's depth keep their
// own stacks (before, the section walk, the detaching of laid-out nodes and
// others recursed once a level and overflowed the stack).
TEST(HostileChapterTest, DeepNestingOnASmallStack) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string words = "<p style='font-size:40px'>Words</p>";
  const struct {
    const char* name;
    std::string body;
  } kCases[] = {
      {"20,000 nested divs", words + repeat("<div>", 20000) + "deep" + repeat("</div>", 20000)},
      {"30,000 nested SVG groups", words + "<svg:svg width='100' height='100'>" + repeat("<svg:g>", 30000) +
                                       "<svg:rect width='10' height='10'/>" + repeat("</svg:g>", 30000) + "</svg:svg>"},
      {"10,000 nested list items", words + repeat("<ol><li>", 10000) + "deep" + repeat("</li></ol>", 10000)},
      {"2,000 nested tables", words + repeat("<table><tr><td>", 2000) + "deep" + repeat("</td></tr></table>", 2000)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DocumentClient client;
    client.add("file:///book/c.xhtml", "application/xhtml+xml", chapter(c.body));
    int pages = 0;
    PixelSurface page(kWidth, kHeight);
    onReaderStack([&] { page = firstPage(client, "file:///book/c.xhtml", &pages); });
    EXPECT_GE(pages, 1);
    EXPECT_GT(page.count(0, 0, 0), 100) << "the words";
  }
}

}  // namespace
}  // namespace pxf
