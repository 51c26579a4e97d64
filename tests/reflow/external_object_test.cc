// Documents embedded in a chapter: pictures and SVG files opened for img
// and object elements with their natural size, only from the book, and
// objects that embed themselves, nest too deep or fan out past the budget
// refused.

#include "reflow/external_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../arearender/render_test_support.h"
#include "../raster/raster_test_support.h"
#include "../render/document_test_support.h"
#include "../test_io.h"
#include "../test_release.h"
#include "../test_renderer.h"
#include "arearender/area_attributes.h"
#include "document_client.h"
#include "dom/dom.h"
#include "dom/traversal.h"
#include "epub/zip_archive.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "platform/document_provider_registry.h"
#include "reflow/reflow_document.h"
#include "reflow/reflow_location.h"
#include "reflow/reflow_renderer.h"
#include "reflow/value_text.h"
#include "render/image_document_provider.h"
#include "style/css_length.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"

namespace pxf {
namespace {

using imagetest::CountingRendererClient;
using imagetest::errorsOf;
using reflow_test::DocumentClient;
using reflow_test::PixelSurface;

constexpr int kWidth = 400;
constexpr int kHeight = 500;

struct Released {
  void operator()(dpdoc::Document* document) const { document->release(); }
  void operator()(dpdoc::Renderer* renderer) const { renderer->release(); }
};

// The chapter's sheet ends with `style`.
std::string chapter(const std::string& body, const std::string& style = "") {
  return "<html xmlns='http://www.w3.org/1999/xhtml'><head><style type='text/css'>body { margin: 0 } "
         "img, object { display: block } " +
         style + "</style></head><body>" + body + "</body></html>";
}

// A red SVG picture filling whatever viewport it is given.
const char kRedSvg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100%' height='100%'><rect width='100%' height='100%' "
    "fill='#ff0000'/></svg>";

// A blue SVG picture of 60 by 40 whose view box fills it.
const char kSizedSvg[] =
    "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='40' viewBox='0 0 6 4'><rect width='6' height='4' "
    "fill='#0000ff'/><rect width='1' height='1' fill='#ff0000'/></svg>";

// An RGBA pixel far from white.
bool isInk(const uint8_t* p) { return p[0] < 200 || p[1] < 200 || p[2] < 200; }

int inkedPixels(const PixelSurface& surface) {
  int n = 0;
  const std::vector<uint8_t>& p = surface.pixels();
  for (size_t i = 0; i < p.size(); i += 4) n += isInk(&p[i]) ? 1 : 0;
  return n;
}

// The first page of the chapter at url, painted.
struct Painted {
  std::unique_ptr<dpdoc::Document, Released> document;
  CountingRendererClient view;
  std::unique_ptr<dpdoc::Renderer, Released> renderer;
  PixelSurface surface{kWidth, kHeight};

  Painted(DocumentClient& client, const std::string& url, int playMode = 0) {
    registerReflowDocumentProvider();
    image::registerImageDocumentProvider();
    document.reset(dpdoc::createDocument(&client, dp::String("application/xhtml+xml")));
    document->setURL(dp::String(url.c_str()));
    renderer.reset(document->createRenderer(&view));
    renderer->setViewport(kWidth, kHeight, 1);
    renderer->setPlayMode(playMode);
    renderer->paint(0, 0, kWidth, kHeight, &surface);
  }
  [[nodiscard]] int inked() const { return inkedPixels(surface); }
};

// The chapter's own object of url, as the handler of an element asks for it.
uft::Value objectOf(Painted& page, const std::string& url) {
  auto* document = static_cast<PXFDocument*>(page.document.get());
  return document->processor()->owner()->loadExternalDocument(uft::URL::parse(uft::String::fromCString(url.c_str())),
                                                              uft::Value());
}

#ifdef BOOKENGINE_CORPUS_DIR
TEST(ExternalObjectTest, PicturesAndSvgFilesOpenWithTheirNaturalSize) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string images = std::string(BOOKENGINE_CORPUS_DIR) + "/images/";
  const struct {
    const char* element;
    const char* file;
    const char* type;
    std::string bytes;
    double width, height;
  } kCases[] = {
      {"<img src='p.png'/>", "file:///book/p.png", "image/png", testio::readFile(images + "png/basn2c08.png"), 32, 32},
      {"<object data='p.jpg'/>", "file:///book/p.jpg", "image/jpeg", testio::readFile(images + "jpeg/testorig.jpg"),
       227, 149},
      // A document without a size of its own answers its viewport, 300 by 150.
      {"<object data='s.svg'/>", "file:///book/s.svg", "image/svg+xml", kRedSvg, 300, 150},
      {"<img src='s.svg'/>", "file:///book/s.svg", "image/svg+xml", kSizedSvg, 60, 40},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.element);
    DocumentClient client;
    client.add("file:///book/c.xhtml", "application/xhtml+xml", chapter(c.element));
    client.add(c.file, c.type, c.bytes);
    Painted page(client, "file:///book/c.xhtml");
    // The element's handler asked for its object when the chapter was laid out.
    EXPECT_EQ(std::count(client.requests.begin(), client.requests.end(), c.file), 2);
    uft::Value value = objectOf(page, c.file);
    xda::EmbeddedObject* object = xda::EmbeddedObject::of(value);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(std::string(uft::String::data(object->contentType()), uft::String::length(object->contentType())),
              c.type);
    ASSERT_NE(object->renderer(), nullptr);
    dpdoc::Rectangle size;
    (void)object->renderer()->getNaturalSize(&size, 0);
    EXPECT_EQ(size.x1, c.width);
    EXPECT_EQ(size.y1, c.height);
  }
}
#endif

// An object laid out in a chapter, and the box the page shows it in.
struct InFlow {
  const char* body;
  const char* url;
  const char* type;
  std::string bytes;
  int x, y, width, height;
  // Files the object itself links: address, type and bytes.
  std::vector<std::array<std::string, 3>> linked = {};
  const char* style = "";  // the end of the chapter's sheet
};

// The page shows the object's own pixels in the box, as its renderer paints
// them scaled from their natural size to the box, and nothing outside it.
void expectPaintedInItsBox(const InFlow& c) {
  SCOPED_TRACE(c.body);
  DocumentClient client;
  client.add("file:///book/c.xhtml", "application/xhtml+xml", chapter(c.body, c.style));
  client.add(c.url, c.type, c.bytes);
  for (const auto& [url, type, bytes] : c.linked) client.add(url, type, bytes);
  Painted page(client, "file:///book/c.xhtml");
  const uft::Value own = objectOf(page, c.url);
  xda::EmbeddedObject* object = xda::EmbeddedObject::of(own);
  ASSERT_NE(object, nullptr);
  ASSERT_NE(object->renderer(), nullptr);
  dpdoc::Rectangle natural;
  (void)object->renderer()->getNaturalSize(&natural, 0);
  ASSERT_GT(natural.x1, 0);
  ASSERT_GT(natural.y1, 0);
  PixelSurface alone(c.width, c.height);
  object->renderer()->setViewport(natural.x1, natural.y1, 1);
  object->renderer()->setViewMatrix(dpdoc::Matrix{c.width / natural.x1, 0, 0, c.height / natural.y1, 0, 0});
  // Over white, as over the page beneath it.
  int stride = 0;
  uint8_t* paper = alone.lockPixels(0, 0, c.width, c.height, &stride);
  std::fill(paper, paper + size_t(stride) * size_t(c.height), uint8_t{0xFF});
  object->renderer()->paint(0, 0, c.width, c.height, &alone);
  int differences = 0;
  int inkOutside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* got = &page.surface.pixels()[(size_t(y) * kWidth + size_t(x)) * 4];
      if (x < c.x || y < c.y || x >= c.x + c.width || y >= c.y + c.height) {
        inkOutside += isInk(got) ? 1 : 0;
        continue;
      }
      const uint8_t* want = &alone.pixels()[(size_t(y - c.y) * size_t(c.width) + size_t(x - c.x)) * 4];
      // A picture under a clip reaches the page through a layer of
      // premultiplied colour: where its edges are nearly transparent, their
      // colour rounds a few steps apart.
      differences += (std::abs(got[0] - want[0]) > 4 || std::abs(got[1] - want[1]) > 4 ||
                      std::abs(got[2] - want[2]) > 4)
                         ? 1
                         : 0;
    }
  }
  EXPECT_GT(inkedPixels(alone), 0);
  EXPECT_EQ(differences, 0);
  EXPECT_EQ(inkOutside, 0);
}

TEST(ExternalObjectTest, ObjectsInTheFlowPaintTheirPixelsInTheirBoxes) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  // 120 by 80: a dark red frame on white.
  const std::string frame =
      testio::readFile(std::string(BOOKENGINE_TEST_DATA) + "/arearender/box_decorations/solid-thin.png");
  const InFlow kCases[] = {
      // Placed by its block's margin and padding, and after a block.
      {"<div style='margin-left: 30px; padding-top: 12px'><img src='p.png'/></div>", "file:///book/p.png", "image/png",
       frame, 30, 12, 120, 80},
      {"<p style='margin: 0; height: 25px'/><object data='p.png'/>", "file:///book/p.png", "image/png", frame, 0, 25,
       120, 80},
      // In a line, and floating.
      {"<p style='margin: 0'><img style='display: inline-block' src='p.png'/></p>", "file:///book/p.png", "image/png",
       frame, 0, 0, 120, 80},
      {"<p style='margin: 0'><img style='display: inline' src='p.png'/></p>", "file:///book/p.png", "image/png", frame,
       0, 0, 120, 80},
      {"<img style='float: right' src='p.png'/>", "file:///book/p.png", "image/png", frame, kWidth - 120, 0, 120, 80},
      // Scaled to the size the element gives.
      {"<img style='width: 60px; height: 40px' src='p.png'/>", "file:///book/p.png", "image/png", frame, 0, 0, 60, 40},
      {"<img width='240' height='40' src='p.png'/>", "file:///book/p.png", "image/png", frame, 0, 0, 240, 40},
      // A list item's marker, 0.3 times the font size before the content,
      // standing on the first line's baseline.
      {"<ul style='margin: 0; padding-left: 200px; font-size: 10px; list-style-image: url(p.png)'><li/></ul>",
       "file:///book/p.png", "image/png", frame, 77, 0, 120, 80},
      // An SVG picture of a size of its own, and scaled.
      {"<object data='s.svg'/>", "file:///book/s.svg", "image/svg+xml", kSizedSvg, 0, 0, 60, 40},
      {"<img style='width: 30px; height: 20px' src='s.svg'/>", "file:///book/s.svg", "image/svg+xml", kSizedSvg, 0, 0,
       30, 20},
      // An object without a size of its own is 300 by 150.
      {"<object data='s.svg'/>", "file:///book/s.svg", "image/svg+xml", kRedSvg, 0, 0, 300, 150},
      {"<img src='s.svg'/>", "file:///book/s.svg", "image/svg+xml", kRedSvg, 0, 0, 300, 150},
  };
  for (const InFlow& c : kCases) expectPaintedInItsBox(c);
}

// The application paints pages without their white ground (play mode
// 0x10), over transparent pixels: a picture still covers its box opaquely,
// and beside it the page stays transparent.
TEST(ExternalObjectTest, PicturesCoverTheirBoxOnAPageWithoutGround) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  constexpr int kNoGround = 0x10;
  DocumentClient client;
  client.add("file:///book/c.xhtml", "application/xhtml+xml",
             chapter("<p style='margin: 0; height: 20px'/><img src='p.png'/>"));
  client.add("file:///book/p.png", "image/png",
             testio::readFile(std::string(BOOKENGINE_TEST_DATA) + "/arearender/box_decorations/solid-thin.png"));
  Painted page(client, "file:///book/c.xhtml", kNoGround);
  int seeThroughInside = 0;
  int paintedOutside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t alpha = page.surface.pixels()[(size_t(y) * kWidth + size_t(x)) * 4 + 3];
      if (x < 120 && y >= 20 && y < 100) {
        seeThroughInside += alpha != 255 ? 1 : 0;
      } else {
        paintedOutside += alpha != 0 ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(seeThroughInside, 0);
  EXPECT_EQ(paintedOutside, 0);
}

// Pictures on a page written vertically stand upright at chromium's places
// for the same chapters: blocks stack leftwards from the page's right edge,
// a block's width is its extent along the page, a picture in a line starts
// the column at the top, and a picture keeps the size it is given.
TEST(ExternalObjectTest, PicturesOnVerticalPagesStandUprightFromTheRight) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  // 120 by 80: a dark red frame on white.
  const std::string frame =
      testio::readFile(std::string(BOOKENGINE_TEST_DATA) + "/arearender/box_decorations/solid-thin.png");
  const char* vertical = "html { -epub-writing-mode: vertical-rl }";
  const InFlow kCases[] = {
      {"<img src='p.png'/>", "file:///book/p.png", "image/png", frame, kWidth - 120, 0, 120, 80, {}, vertical},
      {"<p style='margin: 0; width: 25px'/><img src='p.png'/>",
       "file:///book/p.png",
       "image/png",
       frame,
       kWidth - 25 - 120,
       0,
       120,
       80,
       {},
       vertical},
      {"<p style='margin: 0'><img style='display: inline-block' src='p.png'/></p>",
       "file:///book/p.png",
       "image/png",
       frame,
       kWidth - 120,
       0,
       120,
       80,
       {},
       vertical},
      {"<img style='width: 60px; height: 40px' src='p.png'/>",
       "file:///book/p.png",
       "image/png",
       frame,
       kWidth - 60,
       0,
       60,
       40,
       {},
       vertical},
      // A cover as tall as the page takes its width from its ratio.
      {"<img style='height: 100%; width: auto' src='p.png'/>",
       "file:///book/p.png",
       "image/png",
       frame,
       kWidth - kHeight * 3 / 2,
       0,
       kHeight * 3 / 2,
       kHeight,
       {},
       vertical},
      {"<img style='height: 50%; width: auto' src='p.png'/>",
       "file:///book/p.png",
       "image/png",
       frame,
       kWidth - kHeight * 3 / 4,
       0,
       kHeight * 3 / 4,
       kHeight / 2,
       {},
       vertical},
  };
  for (const InFlow& c : kCases) expectPaintedInItsBox(c);
}

// Background pictures at their positions, alone or repeated across their
// box (400 by 100 here), cut at its edges, and nothing else.
TEST(ExternalObjectTest, BackgroundPicturesArePlacedAndRepeated) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string frame =
      testio::readFile(std::string(BOOKENGINE_TEST_DATA) + "/arearender/box_decorations/solid-thin.png");
  constexpr int kTileWidth = 120;
  constexpr int kTileHeight = 80;
  const struct {
    const char* style;
    int x, y;  // the first picture's place
    bool repeatX, repeatY;
  } kCases[] = {
      {"background-image: url(p.png); background-repeat: no-repeat; background-position: 10px 5px", 10, 5, false,
       false},
      {"background: url(p.png) no-repeat 50% 50%", 140, 10, false, false},
      // Beyond the box the picture is cut.
      {"background: url(p.png) no-repeat 10px 60px", 10, 60, false, false},
      {"background: url(p.png) no-repeat -20px -30px", -20, -30, false, false},
      {"background-image: url(p.png); background-repeat: repeat-x", 0, 0, true, false},
      {"background-image: url(p.png); background-repeat: repeat-y; background-position: 30px 0", 30, 0, false, true},
      {"background: url(p.png)", 0, 0, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.style);
    DocumentClient client;
    client.add("file:///book/c.xhtml", "application/xhtml+xml",
               chapter(std::string("<div style='height: 100px; ") + c.style + "'/>"));
    client.add("file:///book/p.png", "image/png", frame);
    Painted page(client, "file:///book/c.xhtml");
    const uft::Value own = objectOf(page, "file:///book/p.png");
    xda::EmbeddedObject* object = xda::EmbeddedObject::of(own);
    ASSERT_NE(object, nullptr);
    PixelSurface alone(kTileWidth, kTileHeight);
    object->renderer()->setViewport(kTileWidth, kTileHeight, 1);
    object->renderer()->setViewMatrix(dpdoc::Matrix{1, 0, 0, 1, 0, 0});
    object->renderer()->paint(0, 0, kTileWidth, kTileHeight, &alone);
    int differences = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int u = x - c.x;
        const int v = y - c.y;
        const bool inBox = y < 100;
        const bool across = c.repeatX ? true : u >= 0 && u < kTileWidth;
        const bool down = c.repeatY ? true : v >= 0 && v < kTileHeight;
        const uint8_t* got = &page.surface.pixels()[(size_t(y) * kWidth + size_t(x)) * 4];
        static const uint8_t kWhite[3] = {255, 255, 255};
        const uint8_t* want = kWhite;
        if (inBox && across && down) {
          const int tu = ((u % kTileWidth) + kTileWidth) % kTileWidth;
          const int tv = ((v % kTileHeight) + kTileHeight) % kTileHeight;
          want = &alone.pixels()[(size_t(tv) * kTileWidth + size_t(tu)) * 4];
        }
        differences += (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ? 1 : 0;
      }
    }
    EXPECT_EQ(differences, 0);
  }
}

// A hit on a picture finds its element; beside it nothing is hit.
TEST(ExternalObjectTest, AHitOnAPictureFindsItsElement) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  DocumentClient client;
  client.add("file:///book/c.xhtml", "application/xhtml+xml",
             chapter("<p style='margin: 0; height: 25px'/><img id='picture' src='p.png'/>"));
  client.add("file:///book/p.png", "image/png",
             testio::readFile(std::string(BOOKENGINE_TEST_DATA) + "/arearender/box_decorations/solid-thin.png"));
  Painted page(client, "file:///book/c.xhtml");
  for (const auto& [x, y] : {std::pair<int, int>{0, 25}, {60, 60}, {119, 104}}) {
    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
    ReflowLocation* hit = ReflowLocation::of(page.renderer->hitTest(x, y, 0));
    ASSERT_NE(hit, nullptr);
    uft::Value name;
    hit->node().traversal()->nodeName(&name, hit->node());
    EXPECT_EQ(textOf(uft::QName::localName(name)), "img");
    hit->release();
  }
  for (const auto& [x, y] : {std::pair<int, int>{120, 60}, {60, 105}}) {
    EXPECT_EQ(page.renderer->hitTest(x, y, 0), nullptr) << x << ", " << y;
  }
}

// The embedded objects below an area-tree node.
int embedsBelow(const mdom::Node& node) {
  static const int embedKind = static_cast<int>(xda::nameIdOf(xda::kRvtEmbed));
  int count = 0;
  mdom::Node child = node;
  for (child.traversal()->moveToChild(child, 0, true); !child.isNull();
       child.traversal()->moveToSibling(child, 1, true)) {
    count += (child.traversal()->nodeType(child) == embedKind ? 1 : 0) + embedsBelow(child);
  }
  return count;
}

// A picture belongs to the section its element lies in: the pages of a
// later section do not show it again, whichever element shows it.
TEST(ExternalObjectTest, APictureIsLaidOutInItsOwnSectionOnly) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  for (const char* picture : {"<img src='p.png'/>", "<object data='p.png'/>", "<embed src='p.png'/>"}) {
    SCOPED_TRACE(picture);
    // Past 204800 bytes: sections; empty tables weigh in without showing
    // anything, so that the heading after them opens the second section.
    // The picture keeps its element's own display.
    std::string body = "<div title='" + std::string(205000, 'x') + "'></div>" + picture + "<p>First</p>";
    for (int k = 0; k < 51; ++k) body += "<table></table>";
    body += "<h2>Second</h2><p>After</p>";
    DocumentClient client;
    client.add("file:///book/c.xhtml", "application/xhtml+xml",
               "<html xmlns='http://www.w3.org/1999/xhtml'><head></head><body>" + body + "</body></html>");
    client.add("file:///book/p.png", "image/png",
               testio::readFile(std::string(BOOKENGINE_TEST_DATA) + "/arearender/box_decorations/solid-thin.png"));
    Painted page(client, "file:///book/c.xhtml");
    auto* document = static_cast<PXFDocument*>(page.document.get());
    ASSERT_EQ(document->sections().sectionCount(), 2);
    int shown[2] = {0, 0};
    for (int32_t section : {0, 1}) {
      document->sections().setCurrentSection(section);
      for (int32_t i = 0, n = document->layout().completePageCount(); i < n; ++i) {
        shown[section] += embedsBelow(document->layout().chapterPages().page(i));
      }
    }
    EXPECT_EQ(shown[0], 1);
    EXPECT_EQ(shown[1], 0);
  }
}

#ifdef BOOKENGINE_CORPUS_DIR
TEST(ExternalObjectTest, CorpusPicturesInTheFlowPaintTheirPixels) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string images = std::string(BOOKENGINE_CORPUS_DIR) + "/images/";
  const InFlow kCases[] = {
      {"<img src='p.png'/>", "file:///book/p.png", "image/png", testio::readFile(images + "png/basn2c08.png"), 0, 0, 32,
       32},
      {"<object data='p.png'/>", "file:///book/p.png", "image/png", testio::readFile(images + "png/basn0g08.png"), 0, 0,
       32, 32},
      {"<img src='p.jpg'/>", "file:///book/p.jpg", "image/jpeg", testio::readFile(images + "jpeg/testorig.jpg"), 0, 0,
       227, 149},
      {"<object data='p.jpg'/>", "file:///book/p.jpg", "image/jpeg",
       testio::readFile(images + "jpeg/jpg-size-17x17.jpg"), 0, 0, 17, 17},
  };
  for (const InFlow& c : kCases) expectPaintedInItsBox(c);
}

std::string entryBytes(const zip::Archive& archive, const char* name) {
  std::string error;
  const zip::Entry* entry = archive.find(name);
  if (entry == nullptr) return std::string();
  const dp::Data data = archive.read(*entry, &error);
  return std::string(reinterpret_cast<const char*>(data.data()), data.length());
}

// The book's SVG pictures, sized by their view boxes only, are 300 by 150;
// one shows a JPEG of the book in turn.
TEST(ExternalObjectTest, CorpusSvgPicturesInTheFlowPaintTheirPixels) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string book = testio::readFile(std::string(BOOKENGINE_CORPUS_DIR) + "/epub/svg-in-spine.epub");
  std::string error;
  const auto archive = zip::Archive::open(dp::Data(book.data(), book.size()), &error, nullptr);
  ASSERT_NE(archive, nullptr) << error;
  const InFlow kCases[] = {
      {"<img src='p.svg'/>", "file:///book/p.svg", "image/svg+xml", entryBytes(*archive, "OPS/Images/cover.svg"), 0, 0,
       300, 150},
      {"<object data='p.svg'/>",
       "file:///book/p.svg",
       "image/svg+xml",
       entryBytes(*archive, "OPS/Images/p005.svg"),
       0,
       0,
       300,
       150,
       {{"file:///book/crane1.jpg", "image/jpeg", entryBytes(*archive, "OPS/Images/crane1.jpg")}}},
  };
  for (const InFlow& c : kCases) expectPaintedInItsBox(c);
}

// Background pictures, placed, repeated, cut at the box and over a colour,
// beside chromium's screenshots of the same pages
// (tests/data/reflow/backgrounds, written by oracle/backgrounds.sh).
TEST(ExternalObjectTest, BackgroundPicturesAgreeWithChromium) {
  const std::string python = quorrin::imaging::pythonWith("PIL");
  if (python.empty()) GTEST_SKIP() << "Pillow missing";
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string shots = BOOKENGINE_TEST_DATA "/reflow/backgrounds/";
  const std::string face = testio::readFile(BOOKENGINE_CORPUS_DIR "/fonts/Ahem.ttf");
  const std::string tile = testio::readFile(shots + "tile.png");
  ASSERT_FALSE(face.empty());
  ASSERT_FALSE(tile.empty());
  const std::vector<std::vector<std::string>> cases = testio::readCaseTable(shots + "cases.txt", 2);
  ASSERT_FALSE(cases.empty());
  int32_t count = 0;
  for (const std::vector<std::string>& row : cases) {
    ASSERT_EQ(row.size(), 2u) << row[0];
    const std::string& name = row[0];
    SCOPED_TRACE(name);
    const mrend::test::Picture chromium = mrend::test::pngPicture(python, shots + name + ".png", kWidth, kHeight);
    ASSERT_FALSE(chromium.rgb.empty());
    DocumentClient client;
    client.add("file:///book/c.xhtml", "application/xhtml+xml",
               "<html xmlns='http://www.w3.org/1999/xhtml'><head><style type='text/css'>@font-face { font-family: "
               "Ahem; src: url(Ahem.ttf) } body { margin: 0; font: 20px/20px Ahem }</style></head><body><div "
               "style='margin:10px;width:200px;height:100px;" +
                   row[1] + "'>XX</div></body></html>");
    client.add("file:///book/Ahem.ttf", "application/x-font-ttf", face);
    client.add("file:///book/tile.png", "image/png", tile);
    Painted page(client, "file:///book/c.xhtml");
    mrend::test::Picture got{kWidth, kHeight, std::vector<uint8_t>(size_t(kWidth) * kHeight * 3)};
    const std::vector<uint8_t>& rgba = page.surface.pixels();
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) std::copy_n(&rgba[i * 4], 3, &got.rgb[i * 3]);
    // Flat colours at whole pixels: the same pixel for pixel.
    const mrend::test::Agreement a = mrend::test::compare(got, chromium, 0);
    EXPECT_EQ(a.off, 0) << "worst " << a.worst;
    ++count;
  }
  EXPECT_EQ(count, 14);
}
#endif

TEST(ExternalObjectTest, OnlyTheBooksOwnFilesOpen) {
  DocumentClient client;
  client.add("file:///book/c.xhtml", "application/xhtml+xml", chapter("<p>x</p>"));
  client.add("file:///elsewhere/p.svg", "image/svg+xml", kRedSvg);
  client.add("http://example.com/p.svg", "image/svg+xml", kRedSvg);
  Painted page(client, "file:///book/c.xhtml");
  // A file of the book is asked for even when it is missing; others never.
  for (const auto& [url, asked] : {std::pair<const char*, int>{"file:///elsewhere/p.svg", 0},
                                   {"http://example.com/p.svg", 0},
                                   {"file:///book/gone.svg", 1}}) {
    SCOPED_TRACE(url);
    EXPECT_TRUE(objectOf(page, url).isNull());
    EXPECT_EQ(std::count(client.requests.begin(), client.requests.end(), url), asked);
  }
}

TEST(ExternalObjectTest, SelfNestingAndDeepNestingStop) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  {
    // The chapter's object of itself is refused when the chapter is laid out.
    DocumentClient client;
    client.add("file:///book/a.xhtml", "application/xhtml+xml", chapter("<object data='a.xhtml'>fallback</object>"));
    Painted page(client, "file:///book/a.xhtml");
    EXPECT_EQ(std::count(client.requests.begin(), client.requests.end(), "file:///book/a.xhtml"), 1);
    std::vector<std::string> errors = errorsOf(page.document.get());
    EXPECT_NE(std::find(errors.begin(), errors.end(), "W_PXF_EMBED_REFUSED file:///book/a.xhtml"), errors.end());
  }
  {
    // n0 embeds n1, which embeds n2, and so on: the documents down to the
    // limit open, the next one and a document above are refused.
    DocumentClient client;
    for (int i = 0; i < 20; ++i) {
      client.add("file:///book/n" + std::to_string(i) + ".xhtml", "application/xhtml+xml", chapter("<p>x</p>"));
    }
    Painted page(client, "file:///book/n0.xhtml");
    std::vector<uft::Value> chain;
    auto* document = static_cast<PXFDocument*>(page.document.get());
    for (int i = 1; i < 20 && document != nullptr; ++i) {
      EXPECT_TRUE(
          document->processor()
              ->owner()
              ->loadExternalDocument(uft::URL::parse(uft::String::fromCString("file:///book/n0.xhtml")), uft::Value())
              .isNull());
      chain.push_back(document->processor()->owner()->loadExternalDocument(
          uft::URL::parse(uft::String::fromCString(("file:///book/n" + std::to_string(i) + ".xhtml").c_str())),
          uft::Value()));
      xda::EmbeddedObject* object = xda::EmbeddedObject::of(chain.back());
      document = object != nullptr ? dynamic_cast<PXFDocument*>(object->document()) : nullptr;
    }
    EXPECT_EQ(chain.size(), size_t(ExternalObject::kMaxNesting) + 1);
    EXPECT_TRUE(chain.back().isNull());
    // Documents go before the documents that embed them.
    while (!chain.empty()) chain.pop_back();
  }
}

TEST(ExternalObjectTest, AFanOutStopsAtTheBudgetOfEmbeddedDocuments) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  // Each picture embeds five pictures of the folder below its own URL,
  // which serves the same picture again: 5 + 25 + ... within the depth
  // limit, far more than the budget, unless the budget stops it.
  std::string images;
  for (int i = 0; i < 5; ++i) images += "<image width='4' height='4' xlink:href='f/'/>";
  const std::string fanOut =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='20' height='20'>" +
      images + "</svg>";
  DocumentClient client;
  client.add("file:///book/c.xhtml", "application/xhtml+xml",
             chapter("<object data='f/'>a</object><object data='f/'>b</object>"));
  client.addUnder("file:///book/f/", "image/svg+xml", fanOut);
  Painted page(client, "file:///book/c.xhtml");
  auto* document = static_cast<PXFDocument*>(page.document.get());
  EXPECT_EQ(document->embedded().budget()->documents, ExternalObject::kMaxEmbedded);
  // A document opened asks for its URL twice (its type, then its bytes);
  // refused ones are never asked for.
  const auto asked = std::count_if(client.requests.begin(), client.requests.end(),
                                   [](const std::string& url) { return url.rfind("file:///book/f/", 0) == 0; });
  EXPECT_EQ(asked, 2 * ExternalObject::kMaxEmbedded);
  std::vector<std::string> errors = errorsOf(page.document.get());
  EXPECT_NE(std::find_if(errors.begin(), errors.end(),
                         [](const std::string& e) { return e.rfind("W_PXF_EMBED_REFUSED file:///book/f/", 0) == 0; }),
            errors.end());
  // Once full, a further embed is refused.
  EXPECT_TRUE(objectOf(page, "file:///book/f/").isNull());
}

// A fan-out of chapters of 8 KB, or of tiny chapters (each charged
// kMinChapterCharge: before, they were laid out kMaxEmbedded times), stops
// at the bytes of embedded chapters, long before kMaxEmbedded documents are
// laid out.
TEST(ExternalObjectTest, AFanOutOfChaptersStopsAtTheirBytes) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string objects = "<object data='f/'>a</object><object data='f/'>b</object><object data='f/'>c</object>";
  for (const std::string& fanOut : {chapter("<p>" + std::string(8 << 10, 'x') + "</p>" + objects), chapter(objects)}) {
    SCOPED_TRACE(fanOut.size());
    DocumentClient client;
    client.add("file:///book/c.xhtml", "application/xhtml+xml", fanOut);
    client.addUnder("file:///book/f/", "application/xhtml+xml", fanOut);
    Painted page(client, "file:///book/c.xhtml");
    auto* document = static_cast<PXFDocument*>(page.document.get());
    const uint64_t perChapter = std::max<uint64_t>(fanOut.size(), ExternalObject::kMinChapterCharge);
    const int32_t opened = document->embedded().budget()->documents;
    EXPECT_GE(document->embedded().budget()->chapterBytes, ExternalObject::kMaxEmbeddedChapterBytes);
    // Documents that were opening when the budget ran out still count.
    EXPECT_LE(uint64_t(opened), ExternalObject::kMaxEmbeddedChapterBytes / perChapter + ExternalObject::kMaxNesting);
    std::vector<std::string> errors = errorsOf(page.document.get());
    EXPECT_NE(std::find_if(errors.begin(), errors.end(),
                           [](const std::string& e) { return e.rfind("W_PXF_EMBED_REFUSED file:///book/f/", 0) == 0; }),
              errors.end());
  }
}

// What an owner's view is asked: every repaint rectangle, in order.
class ViewRecorder final : public testrender::QuietRendererClient {
 public:
  void requestRepaint(int x0, int y0, int x1, int y1) override { rects.push_back({x0, y0, x1, y1}); }
  std::vector<std::array<int, 4>> rects;
};

constexpr std::array<int, 4> kWholeView = {dpdoc::kRepaintAllMin, dpdoc::kRepaintAllMin, dpdoc::kRepaintAllMax,
                                           dpdoc::kRepaintAllMax};

// A chapter opened and painted with a recording view.
struct Viewed {
  std::unique_ptr<dpdoc::Document, Released> document;
  ViewRecorder view;
  std::unique_ptr<dpdoc::Renderer, Released> renderer;
  PixelSurface surface{kWidth, kHeight};

  Viewed(DocumentClient& client, const std::string& url) {
    registerReflowDocumentProvider();
    image::registerImageDocumentProvider();
    document.reset(dpdoc::createDocument(&client, dp::String("application/xhtml+xml")));
    document->setURL(dp::String(url.c_str()));
    renderer.reset(document->createRenderer(&view));
    renderer->setViewport(kWidth, kHeight, 1);
    renderer->paint(0, 0, kWidth, kHeight, &surface);
  }
  PXFDocument& chapter() { return *static_cast<PXFDocument*>(document.get()); }
  // The objects the shown page shows, with how many boxes show each.
  std::map<const xda::EmbeddedObject*, int32_t> shown() {
    return chapter().layout().chapterPages().shownObjects(dynamic_cast<ReflowRenderer&>(*renderer).currentPage());
  }
  // The view's requests once the chapter's layout is brought up to date.
  std::vector<std::array<int, 4>> flushed() {
    view.rects.clear();
    testrelease::Held<dpdoc::Location>(renderer->getScreenBeginning());
    return view.rects;
  }
};

// The one object the first page shows, as its renderer's client.
ExternalObject* onlyObject(Viewed& viewed) {
  const auto shown = viewed.shown();
  if (shown.size() != 1) return nullptr;
  return dynamic_cast<ExternalObject*>(const_cast<xda::EmbeddedObject*>(shown.begin()->first));
}

// The boxes (width, height) of the objects a page shows.
std::vector<std::array<float, 2>> objectBoxes(PXFDocument& chapter, int32_t page) {
  std::vector<std::array<float, 2>> boxes;
  const mdom::Node root = chapter.layout().chapterPages().page(page);
  mdom::Node current;
  int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElements;
  while (!root.isNull()) {
    flags = root.traversal()->step(root, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) break;
    if (current.traversal()->nodeType(current) != static_cast<int>(xda::nameIdOf(xda::kRvtEmbed))) continue;
    const uft::Value w = mrend::attributeOf(current, mrend::kWidthAttribute);
    const uft::Value h = mrend::attributeOf(current, mrend::kHeightAttribute);
    boxes.push_back({w.isNumber() ? float(w.toDouble()) : -1, h.isNumber() ? float(h.toDouble()) : -1});
  }
  return boxes;
}

// What an embedded document asks to repaint gathers into one rectangle that
// reaches the view at the chapter's next update, and only while the screen
// shows the object: nothing while the object is painted, on a page without
// it, or once sent.
TEST(ExternalObjectTest, AnObjectsRepaintsReachTheViewAsOneDirtyRectangle) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  std::string body = "<img src='s.svg'/>";
  for (int i = 0; i < 40; ++i) body += "<p>A paragraph that fills the pages after the picture's own.</p>";
  DocumentClient client;
  client.add("file:///book/c.xhtml", "application/xhtml+xml", chapter(body));
  client.add("file:///book/s.svg", "image/svg+xml", kSizedSvg);
  Viewed viewed(client, "file:///book/c.xhtml");
  ExternalObject* object = onlyObject(viewed);
  ASSERT_NE(object, nullptr);
  dpdoc::RendererClient& face = *object;
  EXPECT_TRUE(viewed.flushed().empty());
  const struct {
    std::vector<std::array<int, 4>> asked;
    std::array<int, 4> sent;
  } kCases[] = {
      {{{10, 10, 20, 20}}, {10, 10, 20, 20}},
      // Overlapping requests give their union, one inside another the outer.
      {{{10, 10, 20, 20}, {15, 5, 30, 18}}, {10, 5, 30, 20}},
      {{{10, 10, 40, 40}, {12, 12, 20, 20}}, {10, 10, 40, 40}},
      {{{0, 0, 5, 5}, {50, 30, 60, 40}}, {0, 0, 60, 40}},
  };
  for (const auto& c : kCases) {
    viewed.view.rects.clear();
    for (const auto& r : c.asked) face.requestRepaint(r[0], r[1], r[2], r[3]);
    EXPECT_TRUE(viewed.view.rects.empty());
    EXPECT_EQ(viewed.flushed(), (std::vector<std::array<int, 4>>{c.sent}));
    EXPECT_TRUE(viewed.flushed().empty());
  }
  // While the chapter paints the object its repaints are its own painting.
  object->suppressRepaint = true;
  face.requestRepaint(1, 1, 2, 2);
  object->suppressRepaint = false;
  EXPECT_TRUE(viewed.flushed().empty());
  // A screen without the object sends nothing, and the rectangle is gone.
  ASSERT_TRUE(viewed.renderer->nextScreen());
  EXPECT_TRUE(viewed.shown().empty());
  face.requestRepaint(10, 10, 20, 20);
  EXPECT_TRUE(viewed.flushed().empty());
  ASSERT_TRUE(viewed.renderer->previousScreen());
  EXPECT_TRUE(viewed.flushed().empty());
  face.requestRepaint(3, 4, 5, 6);
  EXPECT_EQ(viewed.flushed(), (std::vector<std::array<int, 4>>{{3, 4, 5, 6}}));
}

// A picture repeated as a background is one object shown by many boxes: a
// rectangle of one of them does not cover the others, so the whole view
// is repainted.
TEST(ExternalObjectTest, AnObjectShownByManyBoxesRepaintsTheWholeView) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  DocumentClient client;
  client.add("file:///book/c.xhtml", "application/xhtml+xml",
             chapter("<div style='height: 100px; background: url(s.svg)'/>"));
  client.add("file:///book/s.svg", "image/svg+xml", kSizedSvg);
  Viewed viewed(client, "file:///book/c.xhtml");
  const auto shown = viewed.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_GT(shown.begin()->second, 1);
  auto* object = dynamic_cast<ExternalObject*>(const_cast<xda::EmbeddedObject*>(shown.begin()->first));
  ASSERT_NE(object, nullptr);
  static_cast<dpdoc::RendererClient*>(object)->requestRepaint(10, 10, 20, 20);
  EXPECT_EQ(viewed.flushed(), (std::vector<std::array<int, 4>>{kWholeView}));
}

// An embedded document that tells its size changed is measured again and
// the chapter laid out around its new size; until it tells, the size
// measured first stays.
TEST(ExternalObjectTest, AResizedObjectIsMeasuredAgain) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  DocumentClient client;
  client.add("file:///book/c.xhtml", "application/xhtml+xml", chapter("<img src='s.svg'/><p>After it.</p>"));
  client.add("file:///book/s.svg", "image/svg+xml", kSizedSvg);
  Viewed viewed(client, "file:///book/c.xhtml");
  EXPECT_EQ(objectBoxes(viewed.chapter(), 0), (std::vector<std::array<float, 2>>{{60, 40}}));
  ExternalObject* object = onlyObject(viewed);
  ASSERT_NE(object, nullptr);
  // The picture's own document grows to 120 by 80.
  auto* picture = dynamic_cast<PXFDocument*>(object->document());
  ASSERT_NE(picture, nullptr);
  mdom::Node svg;
  picture->processor()->sourceDOM()->getRootNode(&svg);
  svg.traversal()->moveToChild(svg, 0, true);
  ASSERT_FALSE(svg.isNull());
  svg.traversal()->setAttribute(svg, xda::attributeConfig(xda::kViewportWidthOrdinal), css::Length::make(120.f, "px"));
  svg.traversal()->setAttribute(svg, xda::attributeConfig(xda::kViewportHeightOrdinal), css::Length::make(80.f, "px"));
  dpdoc::Rectangle natural;
  ASSERT_NE(object->renderer()->getNaturalSize(&natural, 0), 0);
  ASSERT_EQ(std::vector<double>({natural.x1, natural.y1}), std::vector<double>({120, 80}));
  (void)viewed.flushed();
  EXPECT_EQ(objectBoxes(viewed.chapter(), 0), (std::vector<std::array<float, 2>>{{60, 40}}));
  static_cast<dpdoc::RendererClient*>(object)->reportDocumentSizeChange();
  (void)viewed.flushed();
  EXPECT_FALSE(object->naturalSizeChanged);
  EXPECT_EQ(objectBoxes(viewed.chapter(), 0), (std::vector<std::array<float, 2>>{{120, 80}}));
  // The page shows the grown picture: blue over its whole box.
  viewed.renderer->paint(0, 0, kWidth, kHeight, &viewed.surface);
  const std::vector<uint8_t>& p = viewed.surface.pixels();
  const auto at = [&](int x, int y) { return &p[(size_t(y) * kWidth + size_t(x)) * 4]; };
  EXPECT_EQ(std::vector<uint8_t>(at(110, 70), at(110, 70) + 3), (std::vector<uint8_t>{0, 0, 255}));
  EXPECT_EQ(std::vector<uint8_t>(at(10, 10), at(10, 10) + 3), (std::vector<uint8_t>{255, 0, 0}));
}

}  // namespace
}  // namespace pxf
