// Test pages painted here and by two independent renderers (poppler's
// pdftoppm and mupdf's mutool draw) at 72 and 150 dpi, compared as a
// reader sees them (tests/page_comparison.h): all of the oracle's ink
// there, on the page and in every tile, no ink it lacks, in its colours.
// The pages are those of vector_pages.py, shading_pages.py,
// image_pages.py and text_pages.py and, when the corpus is there, its
// image, shading and text files. The two oracles disagree about CMYK:
// pdftoppm converts it plainly (R = 1 - min(1, C + K)), mutool and this
// engine with the weighted conversion; mutool paints no Background of a
// shading pattern; pdftoppm leaves out an alpha soft mask that covers an
// image and paints knockout groups as plain ones; so each page must keep
// strict limits beside one oracle and loose ones beside the other. At 72
// dpi each page is damaged as a reader would see it (blank, a line
// missing, black or other colours, a region blanked) and each damaged copy
// must fail. Pages that differ today are listed with the peer they agree
// with and the measure they fail by, or the boxes where the peer differs,
// and keep every other limit; the rectangles of annotations without an
// appearance, which the peers draw and the engine does not, are left out
// of every comparison. With BOOKENGINE_KEEP_PAGES set, the pages and every rendering
// stay in the folder the test prints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../page_comparison.h"
#include "base/painted_rows.h"
#include "../../test_io.h"
#include "../../textlayout/resource_folder.h"
#include "../store/corpus_files.h"
#include "../store/pdf_test_support.h"
#include "ppm_image.h"
#include "pdf/paint/annotation_painter.h"
#include "pdf/paint/page_painter.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/paint_errors.h"

namespace quorrin::pdf::render {
namespace {

using pagecompare::PageLimits;

// A set of pages and the limits of the page comparison (page_comparison.h)
// each page must keep beside the closer oracle and beside the other; pages
// of images are compared in the region of the oracle's picture as well.
struct PageSet {
  const char* name;
  PageLimits closer;
  PageLimits other;
  bool imageRegion = false;
};
// The limits a page of text keeps beside its closer oracle: a word
// missing or added fails in its tile.
constexpr PageLimits kStrict{};
// Shapes and shadings: the three place the edges of shapes, of shadings'
// extensions and of pictures up to two pixels apart, which leaves much of
// a tile along an edge to one side; a missing word still empties its
// tile.
constexpr PageLimits kShapeStrict{0.03, 0.03, 0.7, 0.7, 0.05, 0.05};
// Pictures are resampled differently by each of the three, which moves
// the colours of the samples' edges; most of the picture's region must
// agree as well.
constexpr PageLimits kImageStrict{0.03, 0.03, 0.7, 0.7, 0.05, 0.05, 0.85};
// The oracles disagree with each other (CMYK, soft masks, Type 3 clips,
// faces of fonts not embedded, mutool's clips by Type 3 glyphs shown in
// a clipping mode): beside the farther one only a page that lost much of
// its ink, or drew much it lacks, fails.
constexpr PageLimits kLoose{0.30, 0.30, 1, 1, 1, 1};
constexpr PageSet kVectorPages{"vector_pages.py", kShapeStrict, kLoose};
constexpr PageSet kShadingPages{"shading_pages.py", kShapeStrict, kLoose};
constexpr PageSet kImagePages{"image_pages.py", kImageStrict, kLoose, true};
constexpr PageSet kCorpusImages{"corpus", kImageStrict, kLoose, true};
constexpr PageSet kCorpusShadings{"corpus", kShapeStrict, kLoose};
constexpr PageSet kCorpusText{"corpus text", kStrict, kLoose};
// Vertical text in a frame of hairlines, which mutool draws too light to
// count as ink: beside it only missing ink fails.
constexpr PageSet kCorpusHairlineFrame{"corpus text", kStrict, {0.30, 1, 1, 1, 1, 1}};
constexpr PageSet kTextPages{"text_pages.py", kStrict, kLoose};
// Pages with one fault each: both oracles paint past it; the text of the
// font faults is drawn in stand-in faces, whose glyphs differ from theirs.
constexpr PageSet kFaultPages{"fault_pages.py", kShapeStrict, kLoose};
// Text in CJK fonts the files do not embed, drawn here with the Noto Sans
// CJK faces. pdftoppm takes the same faces from the host and places the
// page a pixel higher; mutool its own (a serif face for Mincho fonts, Latin
// glyphs for a Shift-JIS CMap), so it is not compared.
constexpr PageSet kCorpusCjkFallback{"corpus CJK fallback", kStrict, {1, 1, 1, 1, 1, 1}};
// pdftoppm leaves the alpha soft mask of this file out: mutool must agree.
constexpr PageSet kCorpusSoftMask{"corpus", kImageStrict, {1, 1, 1, 1, 1, 1}, true};
// Every corpus page beside pdftoppm alone at 72 dpi: the limits of shapes
// and pictures, a little looser for the pages of scanned text, whose
// strokes each decoder thins and thickens its own way.
constexpr PageLimits kCorpusPage{0.04, 0.04, 0.7, 0.7, 0.08, 0.08};

using Image = quorrin::pdf::testing::RgbImage;
using quorrin::pdf::testing::readPpm;

// Serves the engine's faces (the standard fonts' stand-ins and the CJK
// fallback faces) from the folder the text layer's set-up script lays out,
// while it lives.
class HostFaces {
 public:
  HostFaces() : m_folder(textlayout_test::resourceFolder(true)), m_resources(m_folder) {
    m_previous = dp::getResourceProvider();
    if (!m_folder.empty()) dp::setResourceProvider(&m_resources);
  }
  ~HostFaces() { dp::setResourceProvider(m_previous); }
  HostFaces(const HostFaces&) = delete;
  HostFaces& operator=(const HostFaces&) = delete;

  [[nodiscard]] bool served() const { return !m_folder.empty(); }

 private:
  std::string m_folder;
  textlayout_test::FolderResources m_resources;
  dp::ResourceProvider* m_previous = nullptr;
};

void writePpm(const std::string& path, const Image& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
}

class PagesOracleTest : public store::testing::StoreTestBase {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/pdf_paint_pagesXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
  }
  void TearDown() override {
    StoreTestBase::TearDown();
    if (std::getenv("BOOKENGINE_KEEP_PAGES") != nullptr) {
      std::printf("pages and renderings kept in %s\n", m_folder.c_str());
      return;
    }
    std::system(("rm -rf " + m_folder).c_str());
  }

  // Page `index` of the open document with its annotations painted at
  // `dpi` into a white image (its crop box, turned by its Rotate, as
  // pdftoppm shows it) of the size of `oracle`, or of the box when the
  // oracle has none. Every pixel the paint changed must lie in the rows'
  // spans it noted as painted: the page's surface copies only those.
  Image paintPage(int32_t index, int dpi, PaintCaches& caches, const Image& oracle) {
    imaging::Matrix device;
    Image image = pageImage(index, dpi, oracle, device);
    const store::Dictionary page = m_store->pages().pageDictionary(index);
    PaintedRows painted(image.width, image.height);
    imaging::PageTarget target{image.rgb.data(), image.width * 3, image.width, image.height, 3, {0, 1, 2}, false};
    target.painted = &painted;
    drawPageContent(*m_store, page, device, target, &caches);
    drawPageAnnotations(*m_store, page, device, device, target, caches);
    expectWhiteOutside(image, painted, index);
    return image;
  }

  static void expectWhiteOutside(const Image& image, const PaintedRows& painted, int32_t index) {
    for (int32_t y = 0; y < image.height; ++y) {
      const PaintedRows::Span span = painted.rows()[size_t(y)];
      for (int32_t x = 0; x < image.width; ++x) {
        if (x >= span.x0 && x < span.x1) continue;
        const uint8_t* rgb = image.rgb.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 3;
        if (rgb[0] != 255 || rgb[1] != 255 || rgb[2] != 255) {
          ADD_FAILURE() << "page " << index + 1 << ": pixel (" << x << ", " << y << ") changed outside the span "
                        << span.x0 << ".." << span.x1 << " noted as painted";
          return;
        }
      }
    }
  }

  // A white image of page `index` at `dpi` (its crop box turned by its
  // Rotate, of the size of `oracle` when it has one) and the matrix from
  // the page's space to its pixels.
  Image pageImage(int32_t index, int dpi, const Image& oracle, imaging::Matrix& device) {
    const float s = static_cast<float>(dpi) / 72.0f;
    const store::Dictionary page = m_store->pages().pageDictionary(index);
    store::Object cropBox = store::getInheritedPageAttribute(page, "CropBox");
    if (cropBox.isNull()) cropBox = store::getInheritedPageAttribute(page, "MediaBox");
    const FloatRect b = store::readRect(store::Array(cropBox));
    const store::Object rotateEntry = store::getInheritedPageAttribute(page, "Rotate");
    const int32_t rotate = ((rotateEntry.isNull() ? 0 : rotateEntry.integerValue()) % 360 + 360) % 360;
    const bool turned = rotate == 90 || rotate == 270;
    const int32_t w = oracle.width > 0 ? oracle.width
                                       : static_cast<int32_t>(std::lround((turned ? b.y1 - b.y0 : b.x1 - b.x0) * s));
    const int32_t h = oracle.height > 0 ? oracle.height
                                        : static_cast<int32_t>(std::lround((turned ? b.x1 - b.x0 : b.y1 - b.y0) * s));
    const imaging::Matrix turns[4] = {{s, 0, 0, -s, -b.x0 * s, b.y1 * s},
                                      {0, s, s, 0, -b.y0 * s, -b.x0 * s},
                                      {-s, 0, 0, s, b.x1 * s, -b.y0 * s},
                                      {0, -s, -s, 0, b.y1 * s, b.x1 * s}};
    device = turns[rotate / 90];
    return Image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 255)};
  }

  // The pixel boxes of the annotations of page `index` that come without
  // an appearance (links and pop-ups aside): pdftoppm and mutool draw
  // them their own ways, the engine draws only appearances, so the pages
  // are compared outside them. A box holds the annotation's rectangle and
  // the points the peers draw it from (quadrilaterals, line ends,
  // vertices, ink strokes), which files place outside their rectangles.
  std::vector<pagecompare::PixelBox> unpaintedAnnotations(int32_t index, int dpi) {
    imaging::Matrix device;
    pageImage(index, dpi, Image{}, device);
    std::vector<pagecompare::PixelBox> boxes;
    const store::Object annots = m_store->pages().pageDictionary(index).get("Annots");
    if (!annots.is(store::ObjectType::kArray)) return boxes;
    const store::Array list(annots);
    for (uint32_t i = 0; i < list.count(); ++i) {
      const store::Object entry = list.get(i);
      if (!entry.is(store::ObjectType::kDictionary)) continue;
      const store::Dictionary annot(entry);
      if (!annot.get("AP").isNull() || annot.get("Subtype").isName("Link") || annot.get("Subtype").isName("Popup")) {
        continue;
      }
      std::vector<float> numbers;
      const auto add = [&numbers](const store::Object& array) {
        if (!array.is(store::ObjectType::kArray)) return;
        const store::Array a(array);
        for (uint32_t k = 0; k < a.count(); ++k) {
          const store::Object item = a.get(k);
          if (item.is(store::ObjectType::kArray)) {
            const std::vector<float> stroke = store::Array(item).numbers();
            numbers.insert(numbers.end(), stroke.begin(), stroke.end());
          } else if (item.isNumber()) {
            numbers.push_back(item.numberValue());
          }
        }
      };
      for (const char* key : {"Rect", "QuadPoints", "L", "Vertices", "InkList"}) add(annot.get(key));
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      for (size_t k = 0; k + 1 < numbers.size(); k += 2) {
        const imaging::FloatPoint p = imaging::transformPoint(device, {numbers[k], numbers[k + 1]});
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
      }
      // Four points round it: the peers' strokes and line endings reach
      // past the points.
      const int32_t margin = 4 * dpi / 72;
      if (x1 >= x0) {
        boxes.push_back({static_cast<int32_t>(std::floor(x0)) - margin, static_cast<int32_t>(std::floor(y0)) - margin,
                         static_cast<int32_t>(std::ceil(x1)) + margin, static_cast<int32_t>(std::ceil(y1)) + margin});
      }
    }
    return boxes;
  }

  // Compares the first page of each file with both oracles at 72 and 150
  // dpi, the files named `name`.pdf in `folder`.
  void compare(const PageSet& set, const std::string& folder, const std::vector<std::string>& names);
  // The first `maxPages` pages of every corpus file at `dpi` beside both
  // oracles.
  void compareCorpusPages(int dpi, int32_t maxPages);

  std::string m_folder;
};

pagecompare::PageView view(const Image& image) { return {image.width, image.height, image.rgb.data()}; }

// A box of a page in points from the top-left corner of the page as shown
// (after its Rotate); empty when x1 <= x0.
struct PointBox {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
};

// A page that differs from a peer today. It is compared with `peer`, the
// one it agrees with elsewhere on the page, and keeps every limit but the
// listed measure's, which is raised to `observed` and a margin; or, where
// a local measure saturates (a line the engine lacks empties its tile
// whatever else the page shows), the difference lies in `boxes`, which
// both sides leave out, and the page keeps every limit. The page must go
// on differing: when it agrees (or the measure falls below its limit), the
// entry fails and goes.
struct KnownDifference {
  const char* page;  // the file's name without ".pdf"
  int dpi;
  const char* peer;     // "pdftoppm" or "mutool"
  const char* measure;  // as pastLimits names it ("missing", "tile missing", "off", ...), or null
  double observed;
  PointBox boxes[2];
  const char* why;
};
// What a listed value may pass the value seen; a listed limit stays below
// the worst value of its measure (1, all of the ink), so that the page
// still fails when it loses what it shows.
constexpr double kListedMargin = 0.05;
const KnownDifference kKnownDifferences[] = {
    // mutool's own rule: the dark bar over the green quarter lies under a
    // luminosity mask whose group paints nothing there, so the mask is the
    // black backdrop's luminosity 0, which the inverting transfer function
    // makes 1: the bar is opaque, as the engine, pdftoppm and ghostscript
    // paint it; mutool leaves it out.
    {"soft-masks", 72, "mutool", "off", 0.0700, {}, "mutool leaves out the bar under the inverted mask"},
    {"soft-masks", 72, "mutool", "colour", 0.0700, {}, "mutool leaves out the bar under the inverted mask"},
    {"soft-masks", 150, "mutool", "off", 0.0674, {}, "mutool leaves out the bar under the inverted mask"},
    {"soft-masks", 150, "mutool", "colour", 0.0675, {}, "mutool leaves out the bar under the inverted mask"},
    // The frame around the page is a hairline along its top and bottom
    // edges: the engine draws each one black pixel wide, as pdftoppm does at
    // 72 dpi; at 150 dpi pdftoppm leaves out the bottom one (in the page's
    // last, partly covered row of pixels) and mutool draws both light grey.
    // The page is 321 pt high.
    {"cjk-vertical", 150, "pdftoppm", nullptr, 0, {{0, 319, 250, 322}}, "pdftoppm leaves out the bottom hairline"},
    // The truncated TrueType program: its text is drawn in the stand-in
    // face, whose glyphs at 150 dpi leave whole tiles of the oracles' own
    // glyphs unmatched (pdftoppm's all of one).
    {"fault-truetype-truncated", 150, "mutool", "tile missing", 0.90, {}, "text drawn in the stand-in face"},
    // The code the four-byte codespace's CMap leaves out (0xE9, CID 0):
    // pdftoppm draws the program's .notdef box there, the engine (as mutool
    // does with its codes) nothing; the letters around it lie where
    // pdftoppm draws them.
    {"fault-cmap-four-bytes-ascii", 72, "pdftoppm", nullptr, 0, {{47, 86, 60, 104}}, "pdftoppm's .notdef box"},
    {"fault-cmap-four-bytes-ascii", 150, "pdftoppm", nullptr, 0, {{47, 86, 60, 104}}, "pdftoppm's .notdef box"},
    // A tiling cell that paints cyan with Multiply or Darken over a magenta
    // square: pdftoppm and mutool draw each cell apart from the page, so the
    // cyan meets nothing and stays cyan; the engine, as ghostscript does,
    // draws such cells straight onto the page, where the cyan blends with
    // the magenta to blue.
    {"fault-pattern-cell-multiply", 72, "pdftoppm", "off", 0.21, {}, "the cell blends with the page, as in ghostscript"},
    {"fault-pattern-cell-multiply", 150, "pdftoppm", "off", 0.21, {}, "the cell blends with the page, as in ghostscript"},
    {"fault-pattern-cell-darken", 72, "pdftoppm", "off", 0.21, {}, "the cell blends with the page, as in ghostscript"},
    {"fault-pattern-cell-darken", 150, "pdftoppm", "off", 0.21, {}, "the cell blends with the page, as in ghostscript"},
    {"fault-pattern-cell-multiply", 72, "pdftoppm", "colour", 0.21, {}, "the cell blends with the page, as in ghostscript"},
    {"fault-pattern-cell-multiply", 150, "pdftoppm", "colour", 0.22, {}, "the cell blends with the page, as in ghostscript"},
    {"fault-pattern-cell-darken", 72, "pdftoppm", "colour", 0.21, {}, "the cell blends with the page, as in ghostscript"},
    {"fault-pattern-cell-darken", 150, "pdftoppm", "colour", 0.22, {}, "the cell blends with the page, as in ghostscript"},
    // A checkerboard of "floor" and "mod" in a calculator function (the
    // square at 30-200 x 440-610 pt, left out): mutool draws a line along
    // its top and right edges and ragged edges between the squares (it
    // evaluates the function at the end of the domain, where the parity
    // turns), pdftoppm paints it black (it refuses "mod" of reals). The
    // page's eight other shadings keep every limit.
    {"shading-type1-function",
     72,
     "mutool",
     nullptr,
     0,
     {{28, 438, 202, 612}},
     "mutool's line along the checkerboard's edges"},
    {"shading-type1-function",
     150,
     "mutool",
     nullptr,
     0,
     {{28, 438, 202, 612}},
     "mutool's line along the checkerboard's edges"},
    // Every corpus page beside its peer (EveryCorpusPagePaints,
    // CorpusPagesPaintAt150Dpi).
    {"pdf/shading-type1-function.pdf page 1",
     72,
     "mutool",
     nullptr,
     0,
     {{28, 438, 202, 612}},
     "mutool's line along the checkerboard's edges"},
    {"pdf/shading-type1-function.pdf page 1",
     150,
     "mutool",
     nullptr,
     0,
     {{28, 438, 202, 612}},
     "mutool's line along the checkerboard's edges"},
    {"pdf/cjk-vertical.pdf page 1",
     150,
     "pdftoppm",
     nullptr,
     0,
     {{0, 319, 250, 322}},
     "pdftoppm leaves out the bottom hairline"},
    {"pdf/cjk-vertical.pdf page 2",
     150,
     "pdftoppm",
     nullptr,
     0,
     {{0, 319, 250, 322}},
     "pdftoppm leaves out the bottom hairline"},
    {"pdf/cjk-vertical.pdf page 3",
     150,
     "pdftoppm",
     nullptr,
     0,
     {{0, 319, 250, 322}},
     "pdftoppm leaves out the bottom hairline"},
    // The template-1 refinement with typical prediction: mutool cannot
    // decode the file (it lacks intermediate regions), pdftoppm keeps a
    // stroke that the refinement removes (below the lower dot) and fills
    // the second, wholly predicted region with noise (the top left); the
    // engine's page is the one the same image refined with template 0 gives
    // (tests/codecs/jbig2).
    {"jbig2/pdfjs-bitmap-refine-template1-tpgron.pdf page 1",
     72,
     "pdftoppm",
     nullptr,
     0,
     {{0, 0, 204, 104}, {66, 296, 104, 344}},
     "pdftoppm's refinement"},
    {"jbig2/pdfjs-bitmap-refine-template1-tpgron.pdf page 1",
     150,
     "pdftoppm",
     "off",
     0.0866,
     {},
     "pdftoppm's refinement leaves specks along the strokes' edges"},
    {"jbig2/pdfjs-bitmap-refine-template1-tpgron.pdf page 1",
     150,
     "pdftoppm",
     nullptr,
     0,
     {{0, 0, 204, 104}, {66, 296, 104, 344}},
     "pdftoppm's refinement"},
};

double& limitOf(PageLimits& limits, const std::string& name) {
  if (name == "missing") return limits.missingInk;
  if (name == "extra") return limits.extraInk;
  if (name == "tile missing") return limits.tileMissing;
  if (name == "tile extra") return limits.tileExtra;
  if (name == "off") return limits.off;
  return limits.colourOff;
}

double measure(const pagecompare::PageScore& score, const std::string& name) {
  if (name == "missing") return score.missingInk;
  if (name == "extra") return score.extraInk;
  if (name == "tile missing") return score.tileMissing;
  if (name == "tile extra") return score.tileExtra;
  if (name == "off") return score.off;
  return score.colourOff;
}

// What the list says of page `page` at `dpi`: the peer it is compared with
// (null when not listed: the closer one), the limits it keeps and the
// boxes (pixels at `dpi`) that both sides leave out.
struct Listing {
  const char* peer = nullptr;
  PageLimits limits;
  std::vector<pagecompare::PixelBox> boxes;
  std::vector<const KnownDifference*> entries;
};

Listing listingOf(const std::string& page, int dpi, const PageLimits& limits) {
  Listing listing;
  listing.limits = limits;
  const double s = dpi / 72.0;
  for (const KnownDifference& k : kKnownDifferences) {
    if (page != k.page || dpi != k.dpi) continue;
    listing.entries.push_back(&k);
    listing.peer = k.peer;
    if (k.measure != nullptr) {
      double& limit = limitOf(listing.limits, k.measure);
      limit = std::max(limit, k.observed + kListedMargin);
    }
    for (const PointBox& b : k.boxes) {
      if (b.x1 <= b.x0) continue;
      listing.boxes.push_back({static_cast<int32_t>(std::floor(b.x0 * s)), static_cast<int32_t>(std::floor(b.y0 * s)),
                               static_cast<int32_t>(std::ceil(b.x1 * s)), static_cast<int32_t>(std::ceil(b.y1 * s))});
    }
  }
  return listing;
}

// `image` with `boxes` white.
Image whitened(const Image& image, const std::vector<pagecompare::PixelBox>& boxes) {
  Image out = image;
  for (const pagecompare::PixelBox& b : boxes) {
    for (int32_t y = std::max(b.y0, 0); y < std::min(b.y1, out.height); ++y) {
      for (int32_t x = std::max(b.x0, 0); x < std::min(b.x1, out.width); ++x) {
        std::fill_n(&out.rgb[3 * (static_cast<size_t>(y) * out.width + x)], 3, uint8_t{255});
      }
    }
  }
  return out;
}

TEST(PagesOracleListTest, ListedLimitsStayBelowTheWorstValue) {
  for (const KnownDifference& k : kKnownDifferences) {
    SCOPED_TRACE(std::string(k.page) + " at " + std::to_string(k.dpi) + " dpi");
    EXPECT_TRUE(std::string(k.peer) == "pdftoppm" || std::string(k.peer) == "mutool");
    EXPECT_NE(k.measure == nullptr, k.boxes[0].x1 <= k.boxes[0].x0) << "a measure or boxes, not both";
    if (k.measure != nullptr) {
      EXPECT_LT(k.observed + kListedMargin, 1.0) << "a limit this high lets the page lose all it shows";
    }
  }
}

// Expects `ours` beside `peer` at `dpi` to be page `name` as the list says:
// within `listing`'s limits outside its boxes and, when listed, still
// differing as listed (beside the same peer, with nothing left out).
// `region` is the region measure's, as comparePages takes it.
void expectAsListed(const std::string& name, const Listing& listing, const Image& ours, const Image& peer,
                    const pagecompare::PixelBox& region, const PageLimits& limits) {
  const pagecompare::PageScore score =
      pagecompare::comparePages(view(whitened(ours, listing.boxes)), view(whitened(peer, listing.boxes)), region);
  EXPECT_EQ(pagecompare::pastLimits(score, listing.limits), "") << name << ": " << score.text();
  if (listing.entries.empty()) return;
  const pagecompare::PageScore whole = pagecompare::comparePages(view(ours), view(peer), region);
  EXPECT_NE(pagecompare::pastLimits(whole, limits), "")
      << name << " is listed as differing (" << listing.entries[0]->why
      << ") but is within the limits: " << whole.text();
  for (const KnownDifference* k : listing.entries) {
    if (k->measure == nullptr) continue;
    PageLimits original = limits;
    EXPECT_GT(measure(score, k->measure), limitOf(original, k->measure))
        << name << ": the listed " << k->measure << " is within its limit: " << score.text();
  }
}

// Checks that `ours` beside `peer` is that page as listed and, at 72 dpi,
// that each damage a reader would see fails it, listed or not.
void checkPage(const std::string& name, int dpi, const Image& ours, const Image& peer,
               const pagecompare::PixelBox& region, const PageLimits& limits, const Listing& listing) {
  expectAsListed(name, listing, ours, peer, region, limits);
  if (dpi != 72) return;
  const pagecompare::DamageVerdicts damaged = pagecompare::damageVerdicts(
      view(whitened(ours, listing.boxes)), view(whitened(peer, listing.boxes)), listing.limits, region);
  EXPECT_EQ(damaged.passing, std::vector<std::string>{}) << damaged.text;
  std::printf("%-40s %3d dpi damaged: %s\n", name.c_str(), dpi, damaged.text.c_str());
}

void PagesOracleTest::compare(const PageSet& set, const std::string& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string pdf = folder + "/" + name + ".pdf";
    for (int dpi : {72, 150}) {
      SCOPED_TRACE(name + " at " + std::to_string(dpi) + " dpi");
      const std::string stem = m_folder + "/" + name + "-" + std::to_string(dpi);
      ASSERT_EQ(std::system(("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile " + pdf + " " + stem +
                             "-poppler > /dev/null 2>&1").c_str()), 0);
      ASSERT_EQ(std::system(("mutool draw -q -r " + std::to_string(dpi) + " -o " + stem + "-mupdf.ppm " + pdf +
                             " 1 > /dev/null 2>&1").c_str()), 0);
      const Image popplerImage = readPpm(stem + "-poppler.ppm");
      const Image mupdfImage = readPpm(stem + "-mupdf.ppm");
      ASSERT_FALSE(popplerImage.rgb.empty());
      open(testio::readFile(pdf));
      PaintCaches caches(context);
      const Image ours = paintPage(0, dpi, caches, popplerImage);
      writePpm(stem + "-ours.ppm", ours);
      const auto regionOf = [&set](const Image& image) {
        return set.imageRegion ? pagecompare::nonWhiteBox(view(image)) : pagecompare::PixelBox{};
      };
      const pagecompare::PageScore poppler =
          pagecompare::comparePages(view(ours), view(popplerImage), regionOf(popplerImage));
      const pagecompare::PageScore mupdf =
          pagecompare::comparePages(view(ours), view(mupdfImage), regionOf(mupdfImage));
      std::printf("%-40s %3d dpi: pdftoppm %s\n%-40s %3d dpi: mutool   %s\n", name.c_str(), dpi,
                  poppler.text().c_str(), "", dpi, mupdf.text().c_str());
      Listing listing = listingOf(name, dpi, set.closer);
      const std::vector<pagecompare::PixelBox> annotations = unpaintedAnnotations(0, dpi);
      listing.boxes.insert(listing.boxes.end(), annotations.begin(), annotations.end());
      const bool popplerCloser = listing.peer != nullptr ? std::string(listing.peer) == "pdftoppm"
                                                         : pagecompare::pastRatio(poppler, set.closer) <=
                                                               pagecompare::pastRatio(mupdf, set.closer);
      const Image& closer = popplerCloser ? popplerImage : mupdfImage;
      const Image& farther = popplerCloser ? mupdfImage : popplerImage;
      if (listing.entries.empty()) {
        const pagecompare::PageScore other = pagecompare::comparePages(
            view(whitened(ours, listing.boxes)), view(whitened(farther, listing.boxes)), regionOf(farther));
        EXPECT_EQ(pagecompare::pastLimits(other, set.other), "")
            << "beside the farther oracle, " << (popplerCloser ? "mutool" : "pdftoppm");
      }
      checkPage(name, dpi, ours, closer, regionOf(closer), set.closer, listing);
    }
  }
}

bool oraclesInstalled() { return !testio::commandOutput("command -v pdftoppm && command -v mutool").empty(); }

TEST_F(PagesOracleTest, TestPagesAgreeWithPdftoppmAndMutool) {
  if (!oraclesInstalled()) GTEST_SKIP() << "pdftoppm or mutool is not installed";
  for (const PageSet* set : {&kVectorPages, &kShadingPages, &kImagePages, &kTextPages}) {
    const std::string script = std::string(BOOKENGINE_TEST_DATA) + "/../pdf/paint/" + set->name;
    const std::string folder = m_folder + "/" + set->name + ".d";
    std::istringstream lines(testio::commandOutput("python3 " + script + " " + folder));
    std::vector<std::string> names;
    for (std::string name; std::getline(lines, name);) names.push_back(name);
    EXPECT_FALSE(names.empty()) << set->name;
    compare(*set, folder, names);
  }
}

// The colour of pixel (x, y) of `page` as "r,g,b".
std::string pixelColour(const Image& page, int x, int y) {
  const uint8_t* p = &page.rgb[3 * (static_cast<size_t>(y) * page.width + x)];
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// The box painted before the fault and the one after it, on a page of
// fault_pages.py or damaged_files.py painted at 72 dpi.
void expectBothBoxes(const Image& page) {
  EXPECT_EQ(pixelColour(page, 35, 165), "0,0,255") << "the box before the fault";
  EXPECT_EQ(pixelColour(page, 165, 35), "255,0,0") << "the box after the fault";
}

// Pixels (at 72 dpi) of fault pages where one oracle shares the fault, or
// where the fault is a colour: what a reader must see there.
struct FaultPixel {
  const char* page;
  int x;
  int y;
  const char* colour;
  const char* what;
};
const FaultPixel kFaultPixels[] = {
    {"fault-optional-content-off", 100, 100, "255,255,255", "the square of a group that is off"},
    {"fault-optional-content-off", 35, 35, "255,255,255", "the form of a group that is off"},
    {"fault-optional-content-off", 165, 165, "255,255,255", "the annotation of a group that is off"},
    {"fault-optional-content-off", 90, 170, "0,153,0", "the square of a group that is on"},
    {"fault-optional-content-base-off", 90, 170, "0,153,0", "the square of a group listed ON"},
    {"fault-optional-content-base-off", 120, 170, "255,255,255", "the square of a group off by BaseState"},
    {"fault-strike-out-reply-group", 95, 100, "255,0,0", "the strike-out replying to a caret as a group"},
    {"fault-type3-d1-colour", 35, 95, "0,0,255", "the d1 glyph in the text's colour"},
    {"fault-type3-d1-colour", 68, 95, "0,153,0", "the d0 glyph in its own colour"},
    {"fault-soft-mask-cmyk-group", 85, 85, "0,153,0", "the image under the empty CMYK group's mask"},
    {"fault-icc-without-n", 100, 100, "0,153,0", "the fill in the ICCBased space"},
    {"fault-pattern-cell-multiply", 85, 100, "0,0,255", "the cell's cyan multiplied with the page's magenta"},
    {"fault-pattern-cell-darken", 85, 100, "0,0,255", "the cell's cyan darkening the page's magenta"},
    {"fault-picture-9000", 85, 100, "0,153,0", "the picture's left half"},
    {"fault-picture-9000", 115, 100, "128,0,0", "the picture's right half"},
    {"fault-picture-4982-drawn-large", 400, 500, "0,153,0", "the picture's left half"},
    {"fault-picture-4982-drawn-large", 1000, 500, "128,0,0", "the picture's right half"},
    {"fault-cid-truetype-no-program-embedded-cmap", 33, 94, "0,0,0", "the B drawn in the stand-in face"},
};

// Each page of fault_pages.py holds one fault between a blue box painted
// before it and a red box after it: both boxes are painted, the fault is
// reported, and the page agrees with the oracles, who go past such faults.
TEST_F(PagesOracleTest, FaultPagesPaintBeforeAndAfterTheirFault) {
  if (!oraclesInstalled()) GTEST_SKIP() << "pdftoppm or mutool is not installed";
  const HostFaces faces;
  if (!faces.served()) GTEST_SKIP() << "the engine's faces could not be laid out (fonts-noto-cjk)";
  const std::string folder = m_folder + "/fault_pages.py.d";
  std::istringstream lines(
      testio::commandOutput("python3 " + std::string(BOOKENGINE_TEST_DATA) + "/../pdf/paint/fault_pages.py " + folder));
  std::vector<std::string> names;
  for (std::string name; std::getline(lines, name);) names.push_back(name);
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    open(testio::readFile(folder + "/" + name + ".pdf"));
    PaintCaches caches(context);
    std::vector<std::string> reported;
    PaintErrors errors([&](const ErrorRecord& error) {
      reported.push_back(std::to_string(error.code) + (error.detail != nullptr ? std::string(" ") + error.detail : ""));
    });
    Image ours;
    {
      const PaintErrorsScope scope(caches, errors);
      ours = paintPage(0, 72, caches, Image{});
    }
    expectBothBoxes(ours);
    for (const FaultPixel& pixel : kFaultPixels) {
      if (name == pixel.page) EXPECT_EQ(pixelColour(ours, pixel.x, pixel.y), pixel.colour) << pixel.what;
    }
    std::printf("%-40s reported:", name.c_str());
    for (const std::string& code : reported) std::printf(" %s", code.c_str());
    std::printf("\n");
  }
  compare(kFaultPages, folder, names);
}

// The files of damaged_files.py, damaged in their structure or hostile,
// beside pdftoppm (mutool refuses two of them): the page is pdftoppm's,
// both boxes painted, within a shape's limits.
TEST_F(PagesOracleTest, DamagedFilesPaintWhatPdftoppmRecovers) {
  if (!oraclesInstalled()) GTEST_SKIP() << "pdftoppm or mutool is not installed";
  const std::string folder = m_folder + "/damaged_files.py.d";
  std::istringstream lines(testio::commandOutput("python3 " + std::string(BOOKENGINE_TEST_DATA) +
                                                 "/../pdf/paint/damaged_files.py " + folder));
  std::vector<std::string> names;
  for (std::string name; std::getline(lines, name);) names.push_back(name);
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string stem = m_folder + "/" + name;
    ASSERT_EQ(std::system(("pdftoppm -r 72 -f 1 -l 1 -singlefile " + folder + "/" + name + ".pdf " + stem +
                           " > /dev/null 2>&1").c_str()), 0);
    const Image poppler = readPpm(stem + ".ppm");
    open(testio::readFile(folder + "/" + name + ".pdf"));
    PaintCaches caches(context);
    const Image ours = paintPage(0, 72, caches, poppler);
    writePpm(stem + "-ours.ppm", ours);
    expectBothBoxes(ours);
    const pagecompare::PageScore score = pagecompare::comparePages(view(ours), view(poppler));
    std::printf("%-40s pdftoppm %s\n", name.c_str(), score.text().c_str());
    EXPECT_EQ(pagecompare::pastLimits(score, kShapeStrict), "") << score.text();
  }
}

#ifdef BOOKENGINE_CORPUS_DIR
// The text pages of the corpus in each kind of font: TrueType, multiple
// master Type 1, CFF, OpenType, Type 3, CID-keyed CFF and TrueType,
// vertical CJK.
TEST_F(PagesOracleTest, CorpusTextPagesAgreeWithPdftoppmAndMutool) {
  if (!oraclesInstalled()) GTEST_SKIP() << "pdftoppm or mutool is not installed";
  const std::string folder = std::string(BOOKENGINE_CORPUS_DIR) + "/pdf";
  compare(kCorpusText, folder,
          {"font-truetype-libreoffice", "font-mmtype1", "font-cff-glyph_accent", "font-opentype-embedded",
           "font-type3-simple", "font-cid-cff", "font-cid-truetype-arabic"});
  compare(kCorpusHairlineFrame, folder, {"cjk-vertical"});
}

// The corpus pages whose CJK fonts are not embedded: Japan1 in the CMaps
// EUC-H, H and 90ms-RKSJ-H, GB1 in UniGB-UTF16-H and GBK-EUC-H (beside
// annotations).
TEST_F(PagesOracleTest, CorpusCjkFallbackPagesAgreeWithPdftoppmAndMutool) {
  if (!oraclesInstalled()) GTEST_SKIP() << "pdftoppm or mutool is not installed";
  const HostFaces faces;
  if (!faces.served()) GTEST_SKIP() << "the engine's faces could not be laid out (fonts-noto-cjk)";
  compare(kCorpusCjkFallback, std::string(BOOKENGINE_CORPUS_DIR) + "/pdf",
          {"cjk-noembed-eucjp", "cjk-noembed-jis7", "cjk-90ms-rksj-h", "annot-many-kinds-cjk"});
}

// The page of CJK text in fonts the file does not embed, drawn in the
// engine's CJK faces at 150 dpi: the hash of its pixels ("page hash
// 0123456789abcdef"), for the repeat-render test below.
TEST_F(PagesOracleTest, PrintsTheHashOfACjkPage) {
  const HostFaces faces;
  if (!faces.served()) GTEST_SKIP() << "the engine's faces could not be laid out (fonts-noto-cjk)";
  open(testio::readFile(std::string(BOOKENGINE_CORPUS_DIR) + "/pdf/cjk-noembed-eucjp.pdf"));
  PaintCaches caches(context);
  const Image page = paintPage(0, 150, caches, Image{});
  uint64_t hash = 1469598103934665603ull;
  for (const uint8_t byte : page.rgb) hash = (hash ^ byte) * 1099511628211ull;
  std::printf("page hash %016llx\n", static_cast<unsigned long long>(hash));
}

// Every render of a page at a size is the same bytes, in every process:
// the CJK page drawn in five fresh processes (each with its own addresses,
// caches and faces) gives one hash.
TEST_F(PagesOracleTest, ACjkPageRendersTheSameInFreshProcesses) {
  const HostFaces faces;
  if (!faces.served()) GTEST_SKIP() << "the engine's faces could not be laid out (fonts-noto-cjk)";
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::vector<std::string> hashes;
  for (int run = 0; run < 5; ++run) {
    const std::string output = testio::commandOutput(std::string("'") + self +
                                                     "' --gtest_filter=PagesOracleTest.PrintsTheHashOfACjkPage 2>&1");
    const size_t at = output.find("page hash ");
    ASSERT_NE(at, std::string::npos) << output;
    hashes.push_back(output.substr(at + 10, 16));
  }
  EXPECT_EQ(std::count(hashes.begin(), hashes.end(), hashes[0]), 5) << hashes[0] << " " << hashes[1] << " "
                                                                    << hashes[2] << " " << hashes[3] << " "
                                                                    << hashes[4];
}

// The files of the first `shown` pages of a corpus file of `pages` pages as
// an oracle draws them at `dpi` ("pdftoppm" or "mutool"), page 1 first; an
// empty name for a page it did not draw. One run of the oracle draws them
// all into `folder`.
std::vector<std::string> oraclePages(const std::string& oracle, const std::string& path, const std::string& password,
                                     int32_t pages, int32_t shown, int dpi, const std::string& folder) {
  const std::string stem = folder + "/" + oracle;
  std::system(("rm -f '" + stem + "'-*.ppm").c_str());
  const std::string quotedPassword = "'" + password + "' ";
  const std::string command =
      oracle == "pdftoppm"
          ? "pdftoppm -r " + std::to_string(dpi) + " -l " + std::to_string(shown) + " " +
                (password.empty() ? "" : "-upw " + quotedPassword) + "'" + path + "' '" + stem + "'"
          : "mutool draw -q -r " + std::to_string(dpi) + " " + (password.empty() ? "" : "-p " + quotedPassword) +
                "-o '" + stem + "-%d.ppm' '" + path + "' 1-" + std::to_string(shown);
  std::system((command + " > /dev/null 2>&1").c_str());
  // pdftoppm numbers its pages with as many digits as the file's last one
  // has.
  const int digits = oracle == "pdftoppm" ? static_cast<int>(std::to_string(pages).size()) : 1;
  std::vector<std::string> files;
  for (int32_t page = 1; page <= shown; ++page) {
    char number[16];
    std::snprintf(number, sizeof number, "%0*d", digits, page);
    const std::string file = stem + "-" + number + ".ppm";
    files.push_back(std::ifstream(file).good() ? file : std::string());
  }
  return files;
}

// The pages of every corpus file (up to `maxPages` of each) painted with
// their annotations at `dpi`, with the engine's faces served when they can
// be laid out: nothing may crash, hang or raise anything but a runtime error
// of the file. Each page an oracle draws must keep the corpus limits beside
// the closer of pdftoppm and mutool (or differ as listed); prints, per
// file, how many pages do.
void PagesOracleTest::compareCorpusPages(int dpi, int32_t maxPages) {
  const HostFaces faces;
  const std::string corpus = BOOKENGINE_CORPUS_DIR;
  int files = 0;
  for (const std::string& name : store::testing::corpusPdfFiles(corpus)) {
    SCOPED_TRACE(name);
    const std::string path = corpus + "/" + name;
    const std::string password = store::testing::manifestPassword(corpus, name);
    const std::string peerPassword = store::testing::peerPassword(corpus, name);
    try {
      open(testio::readFile(path));
      if (!m_store->trailer().get("Encrypt").isNull()) m_store->encryption().openSecurityHandler("Standard", password.c_str());
    } catch (const ErrorRecord& error) {
      std::printf("%-50s does not open: %s %d\n", name.c_str(), error.category, error.code);
      continue;
    }
    ++files;
    PaintCaches caches(context);
    int agreeing = 0;
    int raised = 0;
    const int32_t pages = std::min(m_store->pages().pageCount(), maxPages);
    const std::vector<std::string> popplerFiles =
        oraclePages("pdftoppm", path, peerPassword, m_store->pages().pageCount(), pages, dpi, m_folder);
    const std::vector<std::string> mupdfFiles =
        oraclePages("mutool", path, peerPassword, m_store->pages().pageCount(), pages, dpi, m_folder);
    for (int32_t index = 0; index < pages; ++index) {
      const Image poppler = popplerFiles[index].empty() ? Image{} : readPpm(popplerFiles[index]);
      Image mupdf;
      const auto readMupdf = [&]() -> const Image& {
        if (mupdf.rgb.empty() && !mupdfFiles[index].empty()) mupdf = readPpm(mupdfFiles[index]);
        return mupdf;
      };
      const Image& sized = poppler.rgb.empty() ? readMupdf() : poppler;
      Image ours;
      try {
        ours = paintPage(index, dpi, caches, sized);
      } catch (const ErrorRecord&) {
        ++raised;
        continue;
      }
      if (sized.rgb.empty()) continue;
      const std::string page = name + " page " + std::to_string(index + 1);
      Listing listing = listingOf(page, dpi, kCorpusPage);
      const std::vector<pagecompare::PixelBox> annotations = unpaintedAnnotations(index, dpi);
      listing.boxes.insert(listing.boxes.end(), annotations.begin(), annotations.end());
      // The listed peer, else the closer of those that drew the page at its
      // size; mutool is asked only when the page is not pdftoppm's.
      const char* closerName = nullptr;
      const Image* closer = nullptr;
      pagecompare::PageScore score;
      const auto consider = [&](const char* oracle, const Image& image) {
        if (listing.peer != nullptr && std::string(listing.peer) != oracle) return;
        if (image.width != ours.width || image.height != ours.height) return;
        const pagecompare::PageScore candidate =
            pagecompare::comparePages(view(whitened(ours, listing.boxes)), view(whitened(image, listing.boxes)));
        if (closerName == nullptr ||
            pagecompare::pastRatio(candidate, kCorpusPage) < pagecompare::pastRatio(score, kCorpusPage)) {
          closerName = oracle;
          closer = &image;
          score = candidate;
        }
      };
      consider("pdftoppm", poppler);
      if (closerName == nullptr || !pagecompare::pastLimits(score, kCorpusPage).empty()) consider("mutool", readMupdf());
      if (closer == nullptr) {
        EXPECT_TRUE(listing.entries.empty()) << page << ": the listed peer did not draw the page at its size";
        continue;
      }
      expectAsListed(page, listing, ours, *closer, {}, kCorpusPage);
      const std::string past = pagecompare::pastLimits(score, kCorpusPage);
      agreeing += past.empty() ? 1 : 0;
      if (past.empty()) continue;
      std::printf("%-50s page %3d at %d dpi beside %s: %s\n", name.c_str(), index + 1, dpi, closerName,
                  score.text().c_str());
      // The pages that differ stay beside the oracles' for a look.
      std::string kept = name + "-page" + std::to_string(index + 1) + "-" + std::to_string(dpi);
      std::replace(kept.begin(), kept.end(), '/', '-');
      kept = m_folder + "/" + kept;
      writePpm(kept + "-ours.ppm", ours);
      if (!poppler.rgb.empty()) writePpm(kept + "-poppler.ppm", poppler);
      if (!readMupdf().rgb.empty()) writePpm(kept + "-mupdf.ppm", mupdf);
    }
    std::printf("%-50s %3d of %3d pages agree at %d dpi, %d raised\n", name.c_str(), agreeing, pages, dpi, raised);
  }
  EXPECT_GT(files, 0);
}

TEST_F(PagesOracleTest, EveryCorpusPagePaints) {
  if (!oraclesInstalled()) GTEST_SKIP() << "pdftoppm or mutool is not installed";
  compareCorpusPages(72, INT32_MAX);
}

// At 150 dpi the first three pages of each file: two thirds of the corpus's
// pages are those of nine copies of one 30-page file, encrypted or stored
// in different ways, which the 72 dpi pass shows whole.
TEST_F(PagesOracleTest, CorpusPagesPaintAt150Dpi) {
  if (!oraclesInstalled()) GTEST_SKIP() << "pdftoppm or mutool is not installed";
  compareCorpusPages(150, 3);
}

// The corpus files whose first page is images only. Left out: img-lzw (a
// page of 4 x 4 pixels, all edge) and img-jpx-smaskindata, whose opacity
// pdftoppm ignores.
TEST_F(PagesOracleTest, CorpusImagePagesAgreeWithPdftoppmAndMutool) {
  if (!oraclesInstalled()) GTEST_SKIP() << "pdftoppm or mutool is not installed";
  const HostFaces faces;
  compare(kCorpusImages, std::string(BOOKENGINE_CORPUS_DIR) + "/pdf",
          {"img-ccitt", "img-dct-cmyk", "img-flate-png-predictors", "img-flate-tiff-predictor", "img-inline",
           "img-inline-qpdf", "img-jpx"});
  compare(kCorpusSoftMask, std::string(BOOKENGINE_CORPUS_DIR) + "/pdf", {"transp-smask-alpha-bc"});
  compare(kCorpusImages, std::string(BOOKENGINE_CORPUS_DIR) + "/jbig2",
          {"jbig2-globals-ubc-042_10", "pdfjs-bitmap-halftone", "pdfjs-bitmap-mmr", "pdfjs-bitmap-symbol"});
}

// The corpus files of shadings of every type. The function-based one takes
// "mod" of reals in a calculator function, which mutool divides as integers
// and pdftoppm refuses (it paints that square black).
TEST_F(PagesOracleTest, CorpusShadingPagesAgreeWithPdftoppmAndMutool) {
  if (!oraclesInstalled()) GTEST_SKIP() << "pdftoppm or mutool is not installed";
  const HostFaces faces;
  compare(kCorpusShadings, std::string(BOOKENGINE_CORPUS_DIR) + "/pdf",
          {"shading-type1-function", "shading-type3-radial", "shading-type4-freeform", "shading-type5-lattice",
           "shading-type6-coons", "shading-type7-tensor", "shading-types-2-3-6-7"});
}
#endif

}  // namespace
}  // namespace quorrin::pdf::render
