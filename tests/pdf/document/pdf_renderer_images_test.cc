// Pages of large pictures (tests/pdf/paint/large_image_pages.py) painted
// by the renderer of an opened document, as the reading application
// paints them: in the process's one runtime context, whose memory the
// image decoders share with the pages, at zooms from one that shows a
// picture far smaller than its size to ones that show it larger, each
// beside pdftoppm.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../../page_comparison.h"
#include "../../test_io.h"
#include "../paint/ppm_image.h"
#include "document_test_support.h"
#include "pdf/document/pdf_renderer.h"

namespace empdf::testing {
namespace {

using Image = quorrin::pdf::testing::RgbImage;

// A rectangle of the page painted at `dpi`: `width` x `height` pixels from
// pixel (x, y) of the whole page's rendering; a zero width stands for the
// whole page.
struct View {
  int dpi;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The whole page at the zooms of a reading screen and of print, and at
// higher zooms the middle of the picture and its corner.
const View kViews[] = {
    {72}, {150}, {300}, {600, 2000, 2500, 900, 700}, {1200, 1000, 1000, 900, 700}, {2400, 9000, 12000, 900, 700}};

// The view painted into an RGB image by the renderer of `document`; what
// the renderer reports goes to `client`.
Image paintView(dpdoc::Document& document, RecordingRendererClient& client, const View& v, int width, int height) {
  Held<dpdoc::Renderer> renderer(document.createRenderer(&client));
  const double s = v.dpi / 72.0;
  renderer->setNavigationMatrix(dpdoc::Matrix{s, 0, 0, s, -double(v.x), -double(v.y)});
  PixelSurface surface(width, height);
  renderer->paint(0, 0, width, height, &surface);
  Image image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    for (size_t c = 0; c < 3; ++c) image.rgb[3 * i + c] = surface.pixels()[4 * i + c];
  }
  return image;
}

pagecompare::PageView view(const Image& image) { return {image.width, image.height, image.rgb.data()}; }

// Pictures are resampled differently by the two, which moves the colours
// of the samples' edges; most of the picture's region must agree.
constexpr pagecompare::PageLimits kPicture{0.03, 0.03, 0.7, 0.7, 0.05, 0.05, 0.85};

TEST(PDFRendererImagesTest, LargePicturesPaintAtEveryZoom) {
  if (testio::commandOutput("command -v pdftoppm").empty()) GTEST_SKIP() << "pdftoppm is not installed";
  char folder[] = "/tmp/pdf_renderer_imagesXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::istringstream lines(testio::commandOutput("python3 " + std::string(BOOKENGINE_TEST_DATA) +
                                                 "/../pdf/paint/large_image_pages.py " + folder));
  std::vector<std::string> names;
  for (std::string name; std::getline(lines, name);) names.push_back(name);
  EXPECT_FALSE(names.empty());
  for (const std::string& name : names) {
    const std::string pdf = std::string(folder) + "/" + name + ".pdf";
    OpenedDocument opened(testio::readFile(pdf));
    ASSERT_TRUE(opened.loaded()) << name;
    for (const View& v : kViews) {
      const std::string at = name + " at " + std::to_string(v.dpi) + " dpi";
      SCOPED_TRACE(at);
      const std::string stem = std::string(folder) + "/" + name + "-" + std::to_string(v.dpi);
      std::string window;
      if (v.width > 0) {
        window = " -x " + std::to_string(v.x) + " -y " + std::to_string(v.y) + " -W " + std::to_string(v.width) +
                 " -H " + std::to_string(v.height);
      }
      ASSERT_EQ(std::system(("pdftoppm -r " + std::to_string(v.dpi) + window + " -singlefile " + pdf + " " + stem +
                             " > /dev/null 2>&1")
                                .c_str()),
                0);
      const Image peer = quorrin::pdf::testing::readPpm(stem + ".ppm");
      ASSERT_FALSE(peer.rgb.empty());
      RecordingRendererClient client;
      const Image ours = paintView(*opened.document, client, v, peer.width, peer.height);
      const pagecompare::PageScore score =
          pagecompare::comparePages(view(ours), view(peer), pagecompare::nonWhiteBox(view(peer)));
      std::printf("%-40s: %s\n", at.c_str(), score.text().c_str());
      EXPECT_EQ(pagecompare::pastLimits(score, kPicture), "") << score.text();
      EXPECT_EQ(client.errors, std::vector<std::string>{});
      EXPECT_EQ(opened.client->errors, std::vector<std::string>{});
    }
  }
  if (std::getenv("BOOKENGINE_KEEP_PAGES") == nullptr) std::system(("rm -rf " + std::string(folder)).c_str());
}

}  // namespace
}  // namespace empdf::testing
