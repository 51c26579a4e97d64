// Test pages painted here and by two independent renderers (poppler's
// pdftoppm and mupdf's mutool draw) at 72 and 150 dpi: the share of pixels
// whose channels all lie within a tolerance of each oracle's. The pages are
// those of vector_pages.py, shading_pages.py, image_pages.py and
// text_pages.py and, when the corpus is there, its image, shading and text
// files. Anti-aliasing differs between the three at every edge and image
// resampling inside images, so the tolerance is loose and the share below
// 1. The two oracles disagree about CMYK:
// pdftoppm converts it plainly (R = 1 - min(1, C + K)), mutool and this
// engine with the weighted conversion; mutool paints no Background of a
// shading pattern; pdftoppm leaves out an alpha soft mask that covers an
// image and paints knockout groups as plain ones; so each page must come
// close to one oracle and fairly close to the other. With BOOKENGINE_KEEP_PAGES set, the pages and every
// rendering stay in the folder the test prints.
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

// Channels within this of the oracle's count as agreeing.
constexpr int kTolerance = 40;

// A set of pages and the share of agreeing pixels each page must reach with
// the closer oracle and with the other; where the ink is a small part of
// the page, the share of its inked pixels that must agree with the closer
// oracle too (0: not measured).
struct PageSet {
  const char* name;
  double closerShare;
  double otherShare;
  double closerInkShare = 0;
};
constexpr PageSet kVectorPages{"vector_pages.py", 0.97, 0.80};
constexpr PageSet kShadingPages{"shading_pages.py", 0.97, 0.80};
constexpr PageSet kImagePages{"image_pages.py", 0.82, 0.78};
constexpr PageSet kCorpusImages{"corpus", 0.94, 0.92};
constexpr PageSet kCorpusShadings{"corpus", 0.97, 0.95};
constexpr PageSet kCorpusText{"corpus text", 0.97, 0.95};
// The edges of stroked glyphs differ most between the three (their strokes'
// coverage at 1.5 pixels); mutool clips by Type 3 glyphs shown in a
// clipping mode where pdftoppm and this engine paint them, and pdftoppm
// shows an Invisible annotation's appearance.
constexpr PageSet kTextPages{"text_pages.py", 0.95, 0.80};
// Pages with one fault each: both oracles paint past it; the text of the
// font faults is drawn in stand-in faces, whose glyphs differ from theirs,
// so the text's ink is measured too.
constexpr PageSet kFaultPages{"fault_pages.py", 0.98, 0.95, 0.94};
// Text in CJK fonts the files do not embed, drawn here with the Noto Sans
// CJK faces. pdftoppm takes the same faces from the host and places the
// page a pixel higher; mutool its own (a serif face for Mincho fonts, Latin
// glyphs for a Shift-JIS CMap), so only the closer oracle's ink must agree.
// The text is a thousandth of the page: the ink share is what tells.
constexpr PageSet kCorpusCjkFallback{"corpus CJK fallback", 0.97, 0.90, 0.70};
// A corpus page counts as agreeing with pdftoppm from this share on.
constexpr double kAgreeingPage = 0.97;
// pdftoppm leaves the alpha soft mask of this file out: mutool must agree.
constexpr PageSet kCorpusSoftMask{"corpus", 0.98, 0.25};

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
  // oracle has none.
  Image paintPage(int32_t index, int dpi, PaintCaches& caches, const Image& oracle) {
    const float s = static_cast<float>(dpi) / 72.0f;
    const store::Dictionary page = m_store->pageDictionary(index);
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
    Image image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 255)};
    PageTarget target{image.rgb.data(), w * 3, w, h, 3, {0, 1, 2}, false};
    const imaging::Matrix& device = turns[rotate / 90];
    drawPageContent(*m_store, page, device, target, &caches);
    drawPageAnnotations(*m_store, page, turns[rotate / 90], device, target, caches);
    return image;
  }

  // Compares the first page of each file with both oracles at 72 and 150
  // dpi, the files named `name`.pdf in `folder`.
  void compare(const PageSet& set, const std::string& folder, const std::vector<std::string>& names);

  std::string m_folder;
};

// Whether every channel of the two colours lies within the tolerance.
bool closeColours(const uint8_t* ours, const uint8_t* theirs) {
  for (size_t k = 0; k < 3; ++k) {
    if (std::abs(ours[k] - theirs[k]) > kTolerance) return false;
  }
  return true;
}

double agreeingShare(const Image& ours, const Image& theirs) {
  if (ours.width != theirs.width || ours.height != theirs.height) return 0;
  size_t agreeing = 0;
  const size_t pixels = ours.rgb.size() / 3;
  for (size_t i = 0; i < pixels; ++i) agreeing += closeColours(&ours.rgb[3 * i], &theirs.rgb[3 * i]) ? 1 : 0;
  return static_cast<double>(agreeing) / static_cast<double>(pixels);
}

// Whether the colour `ours` has at (x, y) lies within the tolerance of
// `theirs` there or at one of its eight neighbours.
bool closeNearby(const Image& ours, const Image& theirs, int x, int y) {
  const uint8_t* colour = &ours.rgb[3 * (static_cast<size_t>(y) * ours.width + x)];
  for (int ny = std::max(0, y - 1); ny <= std::min(theirs.height - 1, y + 1); ++ny) {
    for (int nx = std::max(0, x - 1); nx <= std::min(theirs.width - 1, x + 1); ++nx) {
      if (closeColours(colour, &theirs.rgb[3 * (static_cast<size_t>(ny) * theirs.width + nx)])) return true;
    }
  }
  return false;
}

// The share of the pixels inked in either image (a channel further than
// the tolerance from white) whose colour each image shows near the same
// place in the other: glyphs drawn in other faces, or missing, fail; a
// pixel's difference in placement does not.
double inkShare(const Image& ours, const Image& theirs) {
  if (ours.width != theirs.width || ours.height != theirs.height) return 0;
  const auto inked = [](const Image& image, size_t pixel) {
    return *std::min_element(&image.rgb[3 * pixel], &image.rgb[3 * pixel + 3]) < 255 - kTolerance;
  };
  size_t inkedPixels = 0;
  size_t agreeing = 0;
  for (int y = 0; y < ours.height; ++y) {
    for (int x = 0; x < ours.width; ++x) {
      const size_t pixel = static_cast<size_t>(y) * ours.width + x;
      if (!inked(ours, pixel) && !inked(theirs, pixel)) continue;
      ++inkedPixels;
      agreeing += closeNearby(ours, theirs, x, y) && closeNearby(theirs, ours, x, y) ? 1 : 0;
    }
  }
  return inkedPixels == 0 ? 1 : static_cast<double>(agreeing) / static_cast<double>(inkedPixels);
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
      const double popplerShare = agreeingShare(ours, popplerImage);
      const double mupdfShare = agreeingShare(ours, mupdfImage);
      std::printf("%-40s %3d dpi: within %d of pdftoppm %.4f, of mutool %.4f\n", name.c_str(), dpi, kTolerance,
                  popplerShare, mupdfShare);
      EXPECT_GE(std::max(popplerShare, mupdfShare), set.closerShare);
      EXPECT_GE(std::min(popplerShare, mupdfShare), set.otherShare);
      if (set.closerInkShare > 0) {
        const double popplerInk = inkShare(ours, popplerImage);
        const double mupdfInk = inkShare(ours, mupdfImage);
        std::printf("%-40s %3d dpi: ink within %d near pdftoppm's %.4f, mutool's %.4f\n", name.c_str(), dpi,
                    kTolerance, popplerInk, mupdfInk);
        EXPECT_GE(std::max(popplerInk, mupdfInk), set.closerInkShare);
      }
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
    const auto colour = [&](int x, int y) {
      const uint8_t* p = &ours.rgb[3 * (static_cast<size_t>(y) * ours.width + x)];
      return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    EXPECT_EQ(colour(35, 165), "0,0,255") << "the box before the fault";
    EXPECT_EQ(colour(165, 35), "255,0,0") << "the box after the fault";
    std::printf("%-40s reported:", name.c_str());
    for (const std::string& code : reported) std::printf(" %s", code.c_str());
    std::printf("\n");
  }
  compare(kFaultPages, folder, names);
}

#ifdef BOOKENGINE_CORPUS_DIR
// The text pages of the corpus in each kind of font: TrueType, multiple
// master Type 1, CFF, OpenType, Type 3, CID-keyed CFF and TrueType,
// vertical CJK.
TEST_F(PagesOracleTest, CorpusTextPagesAgreeWithPdftoppmAndMutool) {
  if (!oraclesInstalled()) GTEST_SKIP() << "pdftoppm or mutool is not installed";
  compare(kCorpusText, std::string(BOOKENGINE_CORPUS_DIR) + "/pdf",
          {"font-truetype-libreoffice", "font-mmtype1", "font-cff-glyph_accent", "font-opentype-embedded",
           "font-type3-simple", "font-cid-cff", "font-cid-truetype-arabic", "cjk-vertical"});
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

// Every page of every corpus file painted with its annotations at 72 dpi,
// with the engine's faces served when they can be laid out:
// nothing may crash, hang or raise anything but a runtime error of the
// file. Prints, per file, how many pages agree with pdftoppm (the share of
// pixels within the tolerance at least kAgreeingPage) and the lowest share.
TEST_F(PagesOracleTest, EveryCorpusPagePaints) {
  if (!oraclesInstalled()) GTEST_SKIP() << "pdftoppm or mutool is not installed";
  const HostFaces faces;
  const std::string corpus = BOOKENGINE_CORPUS_DIR;
  int files = 0;
  for (const std::string& name : store::testing::corpusPdfFiles(corpus)) {
    SCOPED_TRACE(name);
    const std::string path = corpus + "/" + name;
    const std::string password = store::testing::manifestPassword(corpus, name);
    try {
      open(testio::readFile(path));
      if (!m_store->trailer().get("Encrypt").isNull()) m_store->openSecurityHandler("Standard", password.c_str());
    } catch (const ErrorRecord& error) {
      std::printf("%-50s does not open: %s %d\n", name.c_str(), error.category, error.code);
      continue;
    }
    ++files;
    PaintCaches caches(context);
    int agreeing = 0;
    int raised = 0;
    double lowest = 1;
    const int32_t pages = m_store->pageCount();
    for (int32_t index = 0; index < pages; ++index) {
      const std::string stem = m_folder + "/page";
      const std::string pdftoppm = "pdftoppm -r 72 -f " + std::to_string(index + 1) + " -l " +
                                   std::to_string(index + 1) + " -singlefile " +
                                   (password.empty() ? "" : "-upw '" + password + "' ") + "'" + path + "' " + stem +
                                   " > /dev/null 2>&1";
      const Image poppler = std::system(pdftoppm.c_str()) == 0 ? readPpm(stem + ".ppm") : Image{};
      Image ours;
      try {
        ours = paintPage(index, 72, caches, poppler);
      } catch (const ErrorRecord&) {
        ++raised;
        continue;
      }
      const double share = agreeingShare(ours, poppler);
      agreeing += share >= kAgreeingPage ? 1 : 0;
      lowest = std::min(lowest, share);
    }
    std::printf("%-50s %3d of %3d pages agree with pdftoppm (lowest %.4f), %d raised\n", name.c_str(), agreeing,
                pages, lowest, raised);
  }
  EXPECT_GT(files, 0);
}

// The corpus files whose first page is images only. Left out: img-lzw (a
// page of 4 x 4 pixels, all edge) and img-jpx-smaskindata, whose opacity
// pdftoppm ignores.
TEST_F(PagesOracleTest, CorpusImagePagesAgreeWithPdftoppmAndMutool) {
  if (!oraclesInstalled()) GTEST_SKIP() << "pdftoppm or mutool is not installed";
  compare(kCorpusImages, std::string(BOOKENGINE_CORPUS_DIR) + "/pdf",
          {"img-ccitt", "img-dct-cmyk", "img-flate-png-predictors", "img-flate-tiff-predictor", "img-inline",
           "img-inline-qpdf", "img-jpx"});
  compare(kCorpusSoftMask, std::string(BOOKENGINE_CORPUS_DIR) + "/pdf", {"transp-smask-alpha-bc"});
  compare(kCorpusImages, std::string(BOOKENGINE_CORPUS_DIR) + "/jbig2",
          {"jbig2-globals-ubc-042_10", "pdfjs-bitmap-halftone", "pdfjs-bitmap-mmr", "pdfjs-bitmap-symbol"});
}

// The corpus files of shadings of every type. Left out: shading-type1-function,
// whose calculator functions take "mod" of reals, which the calculator
// refuses (runtime code 2 ends the page there).
TEST_F(PagesOracleTest, CorpusShadingPagesAgreeWithPdftoppmAndMutool) {
  if (!oraclesInstalled()) GTEST_SKIP() << "pdftoppm or mutool is not installed";
  compare(kCorpusShadings, std::string(BOOKENGINE_CORPUS_DIR) + "/pdf",
          {"shading-type3-radial", "shading-type4-freeform", "shading-type5-lattice",
           "shading-type6-coons", "shading-type7-tensor", "shading-types-2-3-6-7"});
}
#endif

}  // namespace
}  // namespace quorrin::pdf::render
