// The test pages of vector_pages.py and shading_pages.py painted here and by
// two independent renderers (poppler's pdftoppm and mupdf's mutool draw) at 72
// and 150 dpi: the share of pixels whose channels all lie within a tolerance
// of each oracle's. Anti-aliasing differs between the three at every edge,
// so the tolerance is loose and the share below 1. The two oracles disagree
// about CMYK: pdftoppm converts it plainly (R = 1 - min(1, C + K)), mutool
// and this engine with the weighted conversion, and mutool paints no
// Background of a shading pattern, so each page must come close to one
// oracle and fairly close to the other.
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
#include "../store/pdf_test_support.h"
#include "pdf/paint/page_painter.h"

namespace quorrin::pdf::render {
namespace {

// Channels within this of the oracle's count as agreeing.
constexpr int kTolerance = 40;
// Share of agreeing pixels each page must reach with the closer oracle, and
// with the other.
constexpr double kCloserShare = 0.97;
constexpr double kOtherShare = 0.80;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// A binary PPM (P6, maxval 255); empty when the file is not one.
Image readPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Image image;
  int maxValue = 0;
  in >> magic >> image.width >> image.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255 || image.width <= 0 || image.height <= 0) return {};
  image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  return in ? image : Image{};
}

class VectorPagesOracleTest : public store::testing::StoreTestBase {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/pdf_paint_pagesXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
  }
  void TearDown() override {
    StoreTestBase::TearDown();
    std::system(("rm -rf " + m_folder).c_str());
  }

  // The page painted here at `dpi`, the size pdftoppm gives it.
  Image paint(const std::string& file, int dpi, int width, int height) {
    open(testio::readFile(file));
    Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, 255)};
    PageTarget target{image.rgb.data(), width * 3, width, height, 3, {0, 1, 2}, false};
    const float s = static_cast<float>(dpi) / 72.0f;
    drawPageContent(*m_store, m_store->pageDictionary(0), imaging::Matrix{s, 0, 0, -s, 0, 200 * s}, target);
    return image;
  }

  std::string m_folder;
};

double agreeingShare(const Image& ours, const Image& theirs) {
  if (ours.width != theirs.width || ours.height != theirs.height) return 0;
  size_t agreeing = 0;
  const size_t pixels = ours.rgb.size() / 3;
  for (size_t i = 0; i < pixels; ++i) {
    bool close = true;
    for (size_t k = 0; k < 3; ++k) close = close && std::abs(ours.rgb[3 * i + k] - theirs.rgb[3 * i + k]) <= kTolerance;
    agreeing += close ? 1 : 0;
  }
  return static_cast<double>(agreeing) / static_cast<double>(pixels);
}

TEST_F(VectorPagesOracleTest, PagesAgreeWithPdftoppmAndMutool) {
  if (testio::commandOutput("command -v pdftoppm && command -v mutool").empty()) {
    GTEST_SKIP() << "pdftoppm or mutool is not installed";
  }
  std::string listed;
  for (const char* script : {"vector_pages.py", "shading_pages.py"}) {
    listed += testio::commandOutput("python3 " + std::string(BOOKENGINE_TEST_DATA) + "/../pdf/paint/" + script + " " +
                                    m_folder);
  }
  std::istringstream names(listed);
  std::string name;
  int pages = 0;
  while (std::getline(names, name)) {
    ++pages;
    const std::string pdf = m_folder + "/" + name + ".pdf";
    for (int dpi : {72, 150}) {
      SCOPED_TRACE(name + " at " + std::to_string(dpi) + " dpi");
      const std::string poppler = m_folder + "/" + name + "-poppler";
      const std::string mupdf = m_folder + "/" + name + "-mupdf.ppm";
      ASSERT_EQ(std::system(("pdftoppm -r " + std::to_string(dpi) + " -singlefile " + pdf + " " + poppler +
                             " > /dev/null 2>&1").c_str()), 0);
      ASSERT_EQ(std::system(("mutool draw -q -r " + std::to_string(dpi) + " -o " + mupdf + " " + pdf +
                             " > /dev/null 2>&1").c_str()), 0);
      const Image popplerImage = readPpm(poppler + ".ppm");
      const Image mupdfImage = readPpm(mupdf);
      ASSERT_FALSE(popplerImage.rgb.empty());
      const Image ours = paint(pdf, dpi, popplerImage.width, popplerImage.height);
      const double popplerShare = agreeingShare(ours, popplerImage);
      const double mupdfShare = agreeingShare(ours, mupdfImage);
      std::printf("%-14s %3d dpi: within %d of pdftoppm %.4f, of mutool %.4f\n", name.c_str(), dpi, kTolerance,
                  popplerShare, mupdfShare);
      EXPECT_GE(std::max(popplerShare, mupdfShare), kCloserShare);
      EXPECT_GE(std::min(popplerShare, mupdfShare), kOtherShare);
    }
  }
  EXPECT_GT(pages, 0);
}

}  // namespace
}  // namespace quorrin::pdf::render
