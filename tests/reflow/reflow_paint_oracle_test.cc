// Reflow documents painted through their renderer beside the oracles'
// drawings of the same files: SVG documents (shapes, arcs, strokes,
// opacity groups, clip paths, masks, gradients, text) beside
// rsvg-convert's, the corpus's SVG cover among them; XHTML pages and SVG
// documents set in the square face beside chromium's screenshots
// (tests/data/reflow/reflow_pages, written by oracle/reflow_pages.sh).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../arearender/render_test_support.h"
#include "../raster/raster_test_support.h"
#include "../render/document_test_support.h"
#include "../test_io.h"
#include "document_client.h"
#include "epub/zip_archive.h"
#include "platform/document_provider_registry.h"
#include "platform/renderer.h"
#include "reflow/reflow_document.h"
#include "render/image_document_provider.h"

namespace pxf {
namespace {

using imagetest::CountingRendererClient;
using imagetest::errorsOf;
using reflow_test::DocumentClient;
using reflow_test::PixelSurface;

using reflow_test::DocumentRef;
using reflow_test::RendererRef;

// The view's margins, top, right, bottom and left.
struct ViewMargins {
  double top = 0, right = 0, bottom = 0, left = 0;
};

// The file at `url` (served with its companions by `client`) opened as a
// reflow document of `type` and painted over w × h RGBA pixels, inside the
// view's margins; RGB bytes, empty when it did not load.
mrend::test::Picture painted(DocumentClient& client, const std::string& url, const char* type, int32_t w, int32_t h,
                             std::vector<std::string>* errors = nullptr, const ViewMargins& margins = {}) {
  registerReflowDocumentProvider();
  image::registerImageDocumentProvider();
  DocumentRef document(dpdoc::createDocument(&client, dp::String(type)));
  mrend::test::Picture p{w, h, {}};
  if (!document) return p;
  document->setURL(dp::String(url.c_str()));
  CountingRendererClient view;
  RendererRef renderer(document->createRenderer(&view));
  if (!renderer) return p;
  renderer->setViewport(w, h, 1);
  renderer->setMargins(margins.top, margins.right, margins.bottom, margins.left);
  PixelSurface surface(w, h);
  renderer->paint(0, 0, w, h, &surface);
  if (errors != nullptr) *errors = errorsOf(document.get());
  const std::vector<uint8_t>& rgba = surface.pixels();
  p.rgb.resize(size_t(w * h * 3));
  for (size_t i = 0; i < size_t(w * h); ++i) {
    for (size_t k = 0; k < 3; ++k) p.rgb[i * 3 + k] = rgba[i * 4 + k];
  }
  return p;
}

// Pixels with some channel well below white.
int32_t inkedPixels(const mrend::test::Picture& p) {
  int32_t n = 0;
  for (int32_t y = 0; y < p.h; ++y) {
    for (int32_t x = 0; x < p.w; ++x) {
      const uint8_t* c = p.at(x, y);
      n += std::min({c[0], c[1], c[2]}) < 207 ? 1 : 0;
    }
  }
  return n;
}

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

std::string svgDocument(const std::string& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='160' height='120'>" + body + "</svg>";
}

struct SvgCase {
  const char* name;
  const char* body;
  int32_t edgePixels = 60;  // pixels allowed to differ beyond the tolerance
};

const SvgCase kShapes[] = {
    {"rect with rx and ry", "<rect x='10' y='12' width='130' height='90' rx='24' ry='12' fill='#c03030'/>"},
    {"circle", "<circle cx='80' cy='60' r='45' fill='#3050c0'/>"},
    {"ellipse", "<ellipse cx='80' cy='60' rx='70' ry='30' fill='#208040'/>"},
    {"arcs, large and small", "<path d='M30 90 A50 40 0 1 1 130 90 L80 110 Z' fill='#806020'/>"},
    {"arc rotated by 450 degrees", "<path d='M40 60 A45 22 450 0 0 120 60 A45 22 90 0 0 40 60' fill='#602080'/>"},
    {"S and T paths",
     "<path d='M10 110 C 25 10 50 10 70 60 S 120 110 150 20 L150 115 Z' fill='#505050'/>"
     "<path d='M10 50 Q 40 5 80 50 T 150 50' fill='none' stroke='#c08000' stroke-width='5'/>"},
    {"strokes and caps",
     "<g stroke='#000080' stroke-width='14'><line x1='25' y1='20' x2='135' y2='20' stroke-linecap='butt'/>"
     "<line x1='25' y1='60' x2='135' y2='60' stroke-linecap='round'/>"
     "<line x1='25' y1='100' x2='135' y2='100' stroke-linecap='square'/></g>"},
    {"opacity group",
     "<g opacity='0.5'><rect x='10' y='10' width='80' height='70' fill='#ff0000'/>"
     "<rect x='60' y='40' width='90' height='70' fill='#0000ff'/></g>"},
    // Clip regions cover whole pixels: their curved edges are not
    // smoothed as rsvg-convert's are.
    {"clip path",
     "<defs><clipPath id='c'><circle cx='80' cy='60' r='40'/><rect x='0' y='0' width='40' height='30'/>"
     "</clipPath></defs><rect x='10' y='10' width='140' height='100' fill='#c06000' clip-path='url(#c)'/>",
     260},
    {"clip path in bounding-box units",
     "<defs><clipPath id='c' clipPathUnits='objectBoundingBox'><rect x='0.25' y='0' width='0.5' height='1'/>"
     "</clipPath></defs><ellipse cx='80' cy='60' rx='70' ry='50' fill='#006090' clip-path='url(#c)'/>",
     260},
    {"nested viewport cuts its content",
     "<svg x='20' y='20' width='90' height='60'><circle cx='45' cy='30' r='50' "
     "fill='#800000'/></svg>"},
    {"linear gradient",
     "<defs><linearGradient id='g'><stop offset='0' stop-color='#ff0000'/><stop offset='1' "
     "stop-color='#0000ff'/></linearGradient></defs><rect x='10' y='10' width='140' height='100' "
     "fill='url(#g)'/>"},
    {"radial gradient, stroke paint",
     "<defs><radialGradient id='r'><stop offset='0' stop-color='#ffff00'/><stop offset='1' "
     "stop-color='#008000'/></radialGradient></defs><circle cx='80' cy='60' r='40' fill='url(#r)' stroke='url(#r)' "
     "stroke-width='10'/>"},
    // Paint servers, clip paths and masks named in style attributes, the
    // gradient only after the shapes that use it.
    {"gradient fill and stroke named in style attributes",
     "<rect x='10' y='10' width='140' height='100' style='fill:url(#g);stroke:url(#g);stroke-width:8'/>"
     "<defs><linearGradient id='g'><stop offset='0' style='stop-color:#ffffff'/><stop offset='1' "
     "style='stop-color:#004080'/></linearGradient></defs>"},
    {"clip path and mask named in style attributes",
     "<defs><clipPath id='c'><circle cx='60' cy='60' r='45'/></clipPath><mask id='m' maskUnits='userSpaceOnUse' "
     "x='0' y='0' width='160' height='120'><rect x='0' y='0' width='160' height='60' style='fill:#ffffff'/></mask>"
     "</defs><rect x='10' y='10' width='140' height='100' style='fill:#c06000;clip-path:url(#c)'/>"
     "<rect x='100' y='10' width='50' height='100' style='fill:#000080;mask:url(#m)'/>",
     260},
    {"luminance mask",
     "<defs><mask id='m' maskUnits='userSpaceOnUse' x='0' y='0' width='160' height='120'>"
     "<rect x='0' y='0' width='80' height='120' fill='#ffffff'/><rect x='80' y='0' width='80' height='120' "
     "fill='#808080'/></mask></defs><rect x='20' y='20' width='120' height='80' fill='#000080' mask='url(#m)'/>"},
    // Translucent tiles keep their colours: half blue over white is
    // 127,127,255, not a darker blue.
    {"half-opaque pattern tiles",
     "<defs><pattern id='p' width='20' height='20' patternUnits='userSpaceOnUse'><rect width='10' height='20' "
     "fill='#0000ff' fill-opacity='0.5'/><rect x='10' width='10' height='20' fill='#c00000' opacity='0.25'/>"
     "</pattern></defs><rect x='20' y='20' width='120' height='80' fill='url(#p)'/>"},
};

// `svg` painted as a reflow document, beside the face file `faceName`
// when `face` is not empty.
mrend::test::Picture paintedSvg(const std::string& svg, const std::string& face,
                                const std::string& faceName = "Ahem.ttf") {
  DocumentClient client;
  client.add("file:///book/s.svg", "image/svg+xml", svg);
  if (!face.empty()) client.add("file:///book/" + faceName, "application/x-font-ttf", face);
  std::vector<std::string> errors;
  const mrend::test::Picture got = painted(client, "file:///book/s.svg", "image/svg+xml", kWidth, kHeight, &errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  return got;
}

// `svg` drawn by rsvg-convert over white; empty when it failed.
mrend::test::Picture rsvgPicture(const std::string& python, const std::string& svg) {
  const std::vector<uint8_t> rgba = quorrin::imaging::renderSvgRgba(python, svg, kWidth, kHeight);
  EXPECT_FALSE(rgba.empty());
  return rgba.empty() ? mrend::test::Picture{} : mrend::test::overWhite(rgba, kWidth, kHeight);
}

// `svg` drawn by rsvg-convert and painted as a reflow document (beside the
// square face when one is given), compared: the page comparison must hold
// and fail each damaged copy; no ink when either failed.
struct SvgComparison {
  mrend::test::Agreement agreement;
  int32_t ink = 0;
};

SvgComparison againstRsvg(const std::string& name, const std::string& python, const std::string& svg,
                          const std::string& face, const std::string& faceName = "Ahem.ttf") {
  SvgComparison r;
  const mrend::test::Picture want = rsvgPicture(python, svg);
  if (want.rgb.empty()) return r;
  const mrend::test::Picture got = paintedSvg(svg, face, faceName);
  r.agreement = mrend::test::compare(got, want, 40);
  mrend::test::expectSamePage(name, got, want);
  r.ink = inkedPixels(got);
  return r;
}

TEST(ReflowPaintOracleTest, SvgShapesAgreeWithRsvg) {
  const std::string python = quorrin::imaging::svgOraclePython();
  if (python.empty()) GTEST_SKIP() << "rsvg-convert or Pillow missing";
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  for (const SvgCase& c : kShapes) {
    SCOPED_TRACE(c.name);
    const SvgComparison r = againstRsvg(c.name, python, svgDocument(c.body), "");
    EXPECT_GT(r.ink, 1000);
    EXPECT_GE(r.agreement.iou, 0.97);
    // Edge pixels may differ; a wrong colour or a missing part would not.
    EXPECT_LE(r.agreement.off, c.edgePixels) << "worst " << r.agreement.worst;
  }
}

#ifdef BOOKENGINE_CORPUS_DIR

// Text elements of SVG documents, set in the square face that the document
// names in a font-face rule, beside rsvg-convert's drawing of the same text.
TEST(ReflowPaintOracleTest, SvgTextAgreesWithRsvg) {
  const std::string python = quorrin::imaging::svgOraclePython();
  if (python.empty()) GTEST_SKIP() << "rsvg-convert or Pillow missing";
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  mrend::test::useCorpusFontsInRsvg();
  const std::string face = testio::readFile(BOOKENGINE_CORPUS_DIR "/fonts/Ahem.ttf");
  ASSERT_FALSE(face.empty());
  const SvgCase cases[] = {
      {"filled words", "<text x='10' y='40' font-size='20' fill='#c00000'>Hello, world.</text>"},
      {"half opaque, a tspan of its own colour",
       "<text x='10' y='80' font-size='30' fill='#0000c0' fill-opacity='0.5'>Ab<tspan fill='#008000'>cd</tspan>"
       "</text>"},
      {"stroked and filled",
       "<text x='15' y='70' font-size='40' fill='#ffff00' stroke='#008000' "
       "stroke-width='3'>Ab</text>"},
      {"transformed", "<g transform='translate(40 20) rotate(30)'><text x='0' y='0' font-size='24'>Turn</text></g>"},
      // Every text element of the document is drawn, not only the first.
      {"rows of text",
       "<text x='10' y='30' font-size='20' fill='#c00000'>One</text><text x='10' y='60' font-size='20' "
       "fill='#0000c0'>Two</text><g><text x='10' y='90' font-size='20' fill='#008000'>Three</text></g>"},
      // A list of positions written with commas; the square face's advance
      // is the font size, so these are the glyphs' own places.
      {"positions with commas",
       "<text x='10,30,50,70' y='40' font-size='20'>ABCD</text><text x='10, 30 ,50' y='80' "
       "font-size='20'>EFG</text>"},
  };
  for (const SvgCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SvgComparison r = againstRsvg(c.name, python,
                                        svgDocument("<style type='text/css'>@font-face { font-family: Ahem; src: "
                                                    "url(Ahem.ttf) } text { font-family: Ahem }</style>" +
                                                    std::string(c.body)),
                                        face);
    EXPECT_GT(r.ink, 1000);
    EXPECT_GE(r.agreement.iou, 0.97) << "off " << r.agreement.off << " worst " << r.agreement.worst;
  }
}

// Text placed glyph by glyph, in a face whose brackets face each other
// (named in the sheet by a family of two words): left-to-right text keeps
// each glyph's own shape, as rsvg-convert draws it, and agrees far less
// with rsvg-convert's drawing of the brackets turned the other way round.
// The places are the face's own advances, 14 at 28px, since rsvg-convert
// takes only the first of a list of positions.
TEST(ReflowPaintOracleTest, SvgBracketsPlacedGlyphByGlyphAgreeWithRsvg) {
  const std::string python = quorrin::imaging::svgOraclePython();
  if (python.empty()) GTEST_SKIP() << "rsvg-convert or Pillow missing";
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  mrend::test::useCorpusFontsInRsvg();
  const std::string face = testio::readFile(BOOKENGINE_CORPUS_DIR "/fonts/UbuntuMono-R.ttf");
  ASSERT_FALSE(face.empty());
  auto document = [](const std::string& text) {
    return svgDocument(
        "<style type='text/css'>@font-face { font-family: 'Ubuntu Mono'; src: url(UbuntuMono-R.ttf) } text { "
        "font-family: 'Ubuntu Mono' }</style><text y='50' font-size='28'><tspan "
        "x='6,20,34,48,62,76,90,104,118,132'>" +
        text + "</tspan></text><text x='6' y='95' font-size='28'>" + text + "</text>");
  };
  const std::string text = "(dont) [a]";
  const SvgComparison r = againstRsvg("brackets", python, document(text), face, "UbuntuMono-R.ttf");
  EXPECT_GT(r.ink, 400);
  EXPECT_GE(r.agreement.iou, 0.9) << "off " << r.agreement.off << " worst " << r.agreement.worst;
  const mrend::test::Picture mirrored = rsvgPicture(python, document(")dont( ]a["));
  ASSERT_FALSE(mirrored.rgb.empty());
  const mrend::test::Agreement turned =
      mrend::test::compare(paintedSvg(document(text), face, "UbuntuMono-R.ttf"), mirrored, 40);
  EXPECT_LT(turned.iou, r.agreement.iou - 0.2);
}

// The SVG pages of the corpus's book of them, drawn 600 pixels wide: the
// cover (paths, circles, strokes, gradient fills, class styles, half-opaque
// groups) and two pages of folding diagrams (gradients named in style
// attributes, dashed strokes, text as paths).
TEST(ReflowPaintOracleTest, CorpusSvgPagesAgreeWithRsvg) {
  const std::string python = quorrin::imaging::svgOraclePython();
  if (python.empty()) GTEST_SKIP() << "rsvg-convert or Pillow missing";
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string book = testio::readFile(BOOKENGINE_CORPUS_DIR "/epub/svg-in-spine.epub");
  std::string error;
  std::vector<std::string> warnings;
  const auto archive = zip::Archive::open(dp::Data(book.data(), book.size()), &error, &warnings);
  ASSERT_TRUE(archive) << error;
  struct Page {
    const char* entry;
    int32_t edgePixels;  // pixels allowed to differ beyond the tolerance
  };
  // The diagrams' arrowheads (markers) and the blurred shadow under the
  // first one's title picture (a filter) are not drawn.
  const Page pages[] = {
      {"OPS/Images/cover.svg", 100}, {"OPS/Images/Tsuru_wiki-1b.svg", 220}, {"OPS/Images/Tsuru_wiki-2b.svg", 120}};
  constexpr int32_t w = 600, h = 790;
  for (const Page& page : pages) {
    SCOPED_TRACE(page.entry);
    std::string svg = reflow_test::entryText(*archive, page.entry);
    const std::string size = "width=\"100%\"";
    ASSERT_NE(svg.find(size), std::string::npos);
    svg.replace(svg.find(size), size.size(), "width=\"600\"");
    const std::string height = "height=\"100%\"";
    ASSERT_NE(svg.find(height), std::string::npos);
    svg.replace(svg.find(height), height.size(), "height=\"790\"");
    const std::vector<uint8_t> rgba = quorrin::imaging::renderSvgRgba(python, svg, w, h);
    ASSERT_FALSE(rgba.empty());
    DocumentClient client;
    client.add("file:///OPS/Images/page.svg", "image/svg+xml", svg);
    std::vector<std::string> errors;
    const mrend::test::Picture got = painted(client, "file:///OPS/Images/page.svg", "image/svg+xml", w, h, &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    const mrend::test::Picture want = mrend::test::overWhite(rgba, w, h);
    const mrend::test::Agreement a = mrend::test::compare(got, want, 40);
    EXPECT_GT(inkedPixels(got), 10000);
    EXPECT_GE(a.iou, 0.97);
    EXPECT_LE(a.off, page.edgePixels) << "worst " << a.worst;
    mrend::test::expectSamePage(page.entry, got, want);
  }
}

const std::string kPageDir = BOOKENGINE_TEST_DATA "/reflow/reflow_pages/";

// The page of a case as the oracle script writes it, read beside the
// square face: a style element that starts an XHTML case's content goes
// into the head.
std::string casePage(const std::string& kind, std::string content) {
  if (kind == "svg") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"120\"><style type=\"text/css\">@font-face "
           "{ font-family: Ahem; src: url(Ahem.ttf) } text { font-family: Ahem }</style>" +
           content + "</svg>";
  }
  std::string head;
  const std::string styleEnd = "</style>";
  if (content.rfind("<style", 0) == 0 && content.find(styleEnd) != std::string::npos) {
    const size_t end = content.find(styleEnd) + styleEnd.size();
    head = content.substr(0, end);
    content.erase(0, end);
  }
  // An html case names no namespace on its html element.
  const std::string root = kind == "html" ? "<html>" : "<html xmlns=\"http://www.w3.org/1999/xhtml\">";
  return root + "<head><style type=\"text/css\">@font-face { font-family: Ahem; "
         "src: url(Ahem.ttf) } body { margin: 0; font: 20px/20px Ahem }</style>" +
         head + "</head><body>" + content + "</body></html>";
}

// Characters that the built-in serif faces lack are drawn in the engine's
// script and symbol faces, never as blanks: each word alone on a page
// leaves ink there. A threshold is about half the ink the text takes, so
// that a missing glyph (or of two words, one) fails it.
TEST(ReflowPaintOracleTest, ScriptsAndSymbolsTheSerifFacesLackAreDrawn) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  struct Case {
    const char* name;
    const char* text;
    int32_t ink;
  } const kCases[] = {
      {"long arrow", "\u27f6", 10},
      {"double-struck C", "\u2102", 15},
      {"bold mathematical A", "\U0001d400", 20},
      {"Arabic", "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", 200},
      {"Hebrew", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", 200},
      {"Thai", "\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35", 90},
      {"Devanagari", "\u0928\u092e\u0938\u094d\u0924\u0947", 80},
      {"Tamil", "\u0bb5\u0ba3\u0b95\u0bcd\u0b95\u0bae\u0bcd", 150},
      {"phonetic small capitals", "\u1d07\u1d00\u0274 \u0299\u1d07\u0280\u0274\u1d00\u0280\u1d05 \u028f", 230},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DocumentClient client;
    client.add("file:///book/c.xhtml", "application/xhtml+xml",
               std::string("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>") + c.text + "</p></body></html>");
    const mrend::test::Picture got = painted(client, "file:///book/c.xhtml", "application/xhtml+xml", 200, 60);
    EXPECT_GT(inkedPixels(got), c.ink);
  }
  // SVG text draws them from the same faces, not as the question marks
  // that stand for characters no face has.
  auto svgText = [](const std::string& text) {
    DocumentClient client;
    client.add("file:///book/s.svg", "image/svg+xml",
               "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='60'><text x='10' y='40' font-size='20'>" +
                   text + "</text></svg>");
    return painted(client, "file:///book/s.svg", "image/svg+xml", 200, 60);
  };
  const mrend::test::Picture phonetic = svgText("\u1d07\u1d00\u0274");
  const mrend::test::Picture marks = svgText("???");
  EXPECT_GT(inkedPixels(phonetic), 60);
  EXPECT_TRUE(phonetic.rgb != marks.rgb);
}

// Each character of the letter and symbol blocks that books use is drawn
// from one of the engine's faces: alone on its own line it leaves ink, and
// not the mark of a character no face has (U+E000, a private one, on the
// same line). The characters are ones the faces hold, many of them beyond
// the serif faces'.
TEST(ReflowPaintOracleTest, CharactersOfLetterAndSymbolBlocksAreDrawn) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  struct Block {
    const char* name;
    const char* characters;
  } const kBlocks[] = {
      {"Greek", "\u03b1\u03c9\u03d0\u03d1\u03d5\u03d6\u03da\u03dd\u03f0\u03f1\u03f2"},
      {"polytonic Greek", "\u1f00\u1f04\u1fb6\u1ff7\u1f66\u1f2d"},
      {"Cyrillic", "\u0436\u0416\u0462\u0463\u0472\u0473\u0474\u0490\u0491\u04c0\u04d9\u051a"},
      {"extended Latin", "\u0180\u018f\u01ce\u0219\u021b\u0250\u1ea1\u1ec7\u1e0d\u1e43\u1ef9"},
      {"punctuation", "\u2013\u2014\u2010\u2011\u2012\u2016\u2023\u203d\u203b\u2042"},
      {"super- and subscripts", "\u2071\u207a\u2080\u2082\u2089\u2090"},
      {"currency", "\u20ac\u00a3\u20b9\u20bd\u20a9\u20aa\u20ab\u20b4\u20ba\u20bf"},
      {"letterlike and number forms", "\u2103\u2109\u2116\u2122\u2126\u2113\u2153\u215b\u216b"},
      {"arrows", "\u2190\u2192\u2194\u21d2\u21d4\u21bb\u27f6\u2934"},
      {"mathematical operators", "\u2200\u2202\u2203\u2205\u2207\u2208\u2211\u221a\u221e\u2260\u2264\u2282\u2295\u22ef"},
      {"box drawing and blocks", "\u2500\u2502\u250c\u2510\u256c\u2501\u2503\u2581\u2587\u2588\u2591\u2592"},
      {"shapes and symbols", "\u25a0\u25a1\u25b2\u25cf\u25ca\u2600\u263a\u2660\u2665\u266a\u2693"},
      {"dingbats", "\u2701\u2702\u2713\u2714\u2717\u271a\u2764\u2776\u2794\u27a2"},
  };
  constexpr int32_t kLine = 30, w = 60;
  // The characters each in a paragraph of its own, one a line.
  auto page = [&](const std::vector<std::string>& characters) {
    std::string body;
    for (const std::string& c : characters) body += "<p style=\"margin:0;font-size:20px;line-height:30px\">" + c + "</p>";
    DocumentClient client;
    client.add("file:///book/c.xhtml", "application/xhtml+xml",
               "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body style=\"margin:0\">" + body + "</body></html>");
    return painted(client, "file:///book/c.xhtml", "application/xhtml+xml", w, kLine * int32_t(characters.size()));
  };
  for (const Block& block : kBlocks) {
    SCOPED_TRACE(block.name);
    std::vector<std::string> characters;
    for (const char* at = block.characters; *at != 0;) {
      const char* end = at + 1;
      while ((*end & 0xC0) == 0x80) ++end;
      characters.emplace_back(at, end);
      at = end;
    }
    const mrend::test::Picture got = page(characters);
    const mrend::test::Picture missing = page(std::vector<std::string>(characters.size(), "\ue000"));
    ASSERT_EQ(got.rgb.size(), missing.rgb.size());
    const size_t band = size_t(kLine) * w * 3;
    for (size_t i = 0; i < characters.size(); ++i) {
      SCOPED_TRACE(characters[i]);
      mrend::test::Picture line{w, kLine, std::vector<uint8_t>(got.rgb.begin() + i * band,
                                                               got.rgb.begin() + (i + 1) * band)};
      EXPECT_GT(inkedPixels(line), 3);
      EXPECT_FALSE(std::equal(line.rgb.begin(), line.rgb.end(), missing.rgb.begin() + i * band));
    }
  }
}

TEST(ReflowPaintOracleTest, PagesAgreeWithChromium) {
  const std::string python = quorrin::imaging::pythonWith("PIL");
  if (python.empty()) GTEST_SKIP() << "Pillow missing";
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string face = testio::readFile(BOOKENGINE_CORPUS_DIR "/fonts/Ahem.ttf");
  ASSERT_FALSE(face.empty());
  // A picture beside every page, 40 pixels square, red (made for the cases).
  const std::string picture = testio::readFile(kPageDir + "red.png");
  ASSERT_FALSE(picture.empty());
  constexpr int32_t w = 200, h = 120;
  const std::vector<std::vector<std::string>> cases = testio::readCaseTable(kPageDir + "cases.txt", 4);
  ASSERT_FALSE(cases.empty());
  int32_t count = 0;
  for (const std::vector<std::string>& row : cases) {
    ASSERT_EQ(row.size(), 4u) << row[0];
    const std::string& name = row[0];
    const int tolerance = std::stoi(row[1]);
    const std::string& kind = row[2];
    const std::string url = "file:///book/c." + kind;
    const char* type = kind == "svg" ? "image/svg+xml" : kind == "html" ? "text/html" : "application/xhtml+xml";
    SCOPED_TRACE(name);
    const mrend::test::Picture chromium = mrend::test::pngPicture(python, kPageDir + name + ".png", w, h);
    ASSERT_FALSE(chromium.rgb.empty());
    DocumentClient client;
    client.add(url, type, casePage(kind, row[3]));
    client.add("file:///book/Ahem.ttf", "application/x-font-ttf", face);
    client.add("file:///book/red.png", "image/png", picture);
    std::vector<std::string> errors;
    const mrend::test::Picture got = painted(client, url, type, w, h, &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    const mrend::test::Agreement a = mrend::test::compare(got, chromium, tolerance);
    EXPECT_GT(inkedPixels(got), 300);
    EXPECT_GE(a.iou, 0.98);
    // Flat colours, the backdrop's white among them, are the same pixel for
    // pixel.
    EXPECT_EQ(a.off, 0) << "worst " << a.worst;
    // Where only the ink is compared (edges smoothed unlike chromium's),
    // a sixth of the ink's pixels differ in colour at the edges; text of
    // another colour differs everywhere.
    const pagecompare::PageLimits limits =
        tolerance < 255 ? pagecompare::PageLimits{} : pagecompare::PageLimits{0.02, 0.02, 0.5, 0.5, 0.25, 0.25};
    mrend::test::expectSamePage(name, got, chromium, limits);
    ++count;
  }
  EXPECT_EQ(count, 43);
}

// The box of the pixels of one colour (within 8 a channel); empty when none.
struct Box {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

Box colourBox(const mrend::test::Picture& p, int r, int g, int b) {
  int32_t x0 = p.w, y0 = p.h, x1 = -1, y1 = -1;
  for (int32_t y = 0; y < p.h; ++y) {
    for (int32_t x = 0; x < p.w; ++x) {
      const uint8_t* c = p.at(x, y);
      if (std::abs(c[0] - r) > 8 || std::abs(c[1] - g) > 8 || std::abs(c[2] - b) > 8) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  return x1 < 0 ? Box{} : Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The view's margins of a reflow page, beside chromium's boxes of the same
// blocks with the margins on the root element
// (tests/data/reflow/chromium_view_margins.txt, written by
// oracle/view_margins.sh): a chapter that sets no body margin keeps the
// body's own 8 pixels inside the view's margins, and its lines wrap at the
// width they leave.
TEST(ReflowPaintOracleTest, ViewMarginsPlaceTheBlocksAsChromium) {
  if (DocumentClient::resources() == nullptr) GTEST_SKIP() << "the engine's faces could not be laid out";
  const std::string face = testio::readFile(BOOKENGINE_CORPUS_DIR "/fonts/Ahem.ttf");
  ASSERT_FALSE(face.empty());
  const std::string chapter = testio::readFile(BOOKENGINE_TEST_DATA "/reflow/view-margins.xhtml");
  ASSERT_FALSE(chapter.empty());
  std::ifstream table(BOOKENGINE_TEST_DATA "/reflow/chromium_view_margins.txt");
  ASSERT_TRUE(table.good());
  constexpr int32_t w = 500, h = 400;
  int32_t boxes = 0;
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    ViewMargins m;
    std::string colour;
    Box want;
    ASSERT_TRUE(fields >> m.top >> m.right >> m.bottom >> m.left >> colour >> want.x >> want.y >> want.width >>
                want.height)
        << line;
    SCOPED_TRACE(line);
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(std::sscanf(colour.c_str(), "rgb(%d,%d,%d)", &r, &g, &b), 3);
    DocumentClient client;
    client.add("file:///book/c.xhtml", "application/xhtml+xml", chapter);
    client.add("file:///book/Ahem.ttf", "application/x-font-ttf", face);
    std::vector<std::string> errors;
    const mrend::test::Picture got =
        painted(client, "file:///book/c.xhtml", "application/xhtml+xml", w, h, &errors, m);
    EXPECT_TRUE(errors.empty()) << errors.front();
    const Box box = colourBox(got, r, g, b);
    // Block edges fall on whole pixels in both.
    EXPECT_NEAR(box.x, want.x, 1);
    EXPECT_NEAR(box.y, want.y, 1);
    EXPECT_NEAR(box.width, want.width, 1);
    EXPECT_NEAR(box.height, want.height, 1);
    ++boxes;
  }
  EXPECT_EQ(boxes, 12);
}

#endif  // BOOKENGINE_CORPUS_DIR

}  // namespace
}  // namespace pxf
