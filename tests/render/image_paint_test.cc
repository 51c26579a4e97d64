#include "render/image_paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../test_io.h"
#include "decode_test_support.h"
#include "document_test_support.h"
#include "render/image_document.h"
#include "render/image_renderer.h"
#include "runtime/app_context.h"

namespace image {
namespace {

using imagetest::ChunkStream;
using imagetest::RecordingDocumentClient;

TEST(ImagePaintTest, SizeClassesAndFilters) {
  struct Case {
    int32_t width, height;
    ImageSizeClass sizeClass;
  };
  const Case cases[] = {{200, 10, ImageSizeClass::kMedium}, {199, 199, ImageSizeClass::kSmall},
                        {1801, 1, ImageSizeClass::kLarge},   {1800, 2400, ImageSizeClass::kMedium},
                        {1, 2401, ImageSizeClass::kLarge},   {10, 200, ImageSizeClass::kMedium}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(classifyImageSize(c.width, c.height), c.sizeClass);
  }
  EXPECT_EQ(colourFilterFor(ImageSizeClass::kMedium), (FilterChoice{3, 3}));
  EXPECT_EQ(colourFilterFor(ImageSizeClass::kSmall), (FilterChoice{0, 2}));
  EXPECT_EQ(colourFilterFor(ImageSizeClass::kLarge), (FilterChoice{0, 2}));
}

// A surface over memory of the given layout, every pixel starting as `fill`.
class FakeSurface final : public dpdoc::Surface {
 public:
  FakeSurface(int layout, int width, int height, std::vector<uint8_t> fill)
      : m_layout(layout), m_width(width), m_bytes(fill.size()) {
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), fill.begin(), fill.end());
  }
  [[nodiscard]] int getSurfaceKind() override { return 0; }
  [[nodiscard]] int getPixelLayout() override { return m_layout; }
  [[nodiscard]] const uint8_t* getGammaTable() override { return nullptr; }
  [[nodiscard]] const void* getPalette() override { return nullptr; }
  [[nodiscard]] int getPaletteSize() override { return 0; }
  [[nodiscard]] uint8_t* lockPixels(int x, int y, int, int, int* stride) override {
    ++locks;
    if (refuseLock) return nullptr;
    *stride = m_width * m_bytes;
    return pixels.data() + (size_t(y) * m_width + x) * m_bytes;
  }
  void unlockPixels(uintptr_t, uintptr_t) override { ++unlocks; }

  std::vector<uint8_t> pixel(int x, int y) const {
    const auto at = pixels.begin() + long((size_t(y) * m_width + x) * m_bytes);
    return std::vector<uint8_t>(at, at + m_bytes);
  }

  std::vector<uint8_t> pixels;
  bool refuseLock = false;
  int locks = 0;
  int unlocks = 0;

 private:
  int m_layout;
  int m_width;
  size_t m_bytes;
};

struct Deleter {
  void operator()(dpdoc::Document* document) const { document->release(); }
  void operator()(dpdoc::Renderer* renderer) const { renderer->release(); }
};

// A document over the bytes (painting in context) and a renderer of it.
struct View {
  RecordingDocumentClient client;
  std::unique_ptr<ImageDocument, Deleter> document;
  std::unique_ptr<dpdoc::Renderer, Deleter> renderer;

  View(const char* type, std::vector<uint8_t> bytes, uint32_t capabilities = 0,
       quorrin::AppContext& context = quorrin::defaultAppContext()) {
    client.makeStream = [=] { return new ChunkStream(bytes, 0, capabilities, ChunkStream::Ending::kFinal); };
    document.reset(new ImageDocument(&client, dp::String(type), context));
    document->setURL(dp::String("file:///p.img"));
    renderer.reset(document->createRenderer(nullptr));
  }
  void navigate(double a, double b, double c, double d, double e, double f) {
    renderer->setNavigationMatrix(dpdoc::Matrix{a, b, c, d, e, f});
  }
};

using Pixel = std::vector<uint8_t>;

TEST(ImagePaintTest, OpaquePictureCoversItsRectangleOnly) {
  View view("image/bmp", imagetest::makeSolidBmp(4, 3, 200, 100, 50));
  FakeSurface surface(dpdoc::kPixelRGBA, 8, 8, {10, 20, 30, 40});
  view.navigate(1, 0, 0, 1, 2, 1);
  view.renderer->paint(0, 0, 8, 8, &surface);
  EXPECT_EQ(surface.locks, 1);
  EXPECT_EQ(surface.unlocks, 1);
  EXPECT_EQ(surface.pixel(2, 1), (Pixel{200, 100, 50, 255}));
  EXPECT_EQ(surface.pixel(5, 3), (Pixel{200, 100, 50, 255}));
  for (auto [x, y] : {std::pair{1, 1}, {6, 1}, {2, 0}, {2, 4}, {7, 7}}) {
    EXPECT_EQ(surface.pixel(x, y), (Pixel{10, 20, 30, 40})) << x << "," << y;
  }
  // Through another layout: BGR order without alpha.
  FakeSurface bgr(dpdoc::kPixelBGRX, 8, 8, {1, 2, 3, 4});
  view.renderer->paint(0, 0, 8, 8, &bgr);
  EXPECT_EQ(bgr.pixel(3, 2), (Pixel{50, 100, 200, 4}));
}

TEST(ImagePaintTest, HalfCoveredPixelsBlendByTheCoverage) {
  View view("image/bmp", imagetest::makeSolidBmp(2, 2, 255, 255, 255));
  FakeSurface surface(dpdoc::kPixelRGB, 4, 4, {0, 0, 0});
  view.navigate(1, 0, 0, 1, 0.5, 0);
  view.renderer->paint(0, 0, 4, 4, &surface);
  // Coverage 0.5 is the byte 128: 0 moved towards 255 by 128/255 is 128.
  EXPECT_EQ(surface.pixel(0, 0), (Pixel{128, 128, 128}));
  EXPECT_EQ(surface.pixel(1, 0), (Pixel{255, 255, 255}));
  EXPECT_EQ(surface.pixel(2, 1), (Pixel{128, 128, 128}));
  EXPECT_EQ(surface.pixel(3, 0), (Pixel{0, 0, 0}));
}

TEST(ImagePaintTest, TransparentPixelsLeaveTheSurface) {
  // A GIF whose every pixel is its transparent colour.
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,
                                    9, 9, 9, 200, 0, 0,                   // table
                                    0x21, 0xF9, 4, 1, 0, 0, 0, 0,         // transparent index 0
                                    0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0,      // 2 x 1
                                    2, 2, 0x44, 0x01, 0, 0x3B};           // clear, 0, 0, end
  View view("image/gif", gif);
  FakeSurface surface(dpdoc::kPixelRGBA, 2, 1, {7, 8, 9, 10});
  view.renderer->paint(0, 0, 2, 1, &surface);
  EXPECT_EQ(surface.pixel(0, 0), (Pixel{7, 8, 9, 10}));
  EXPECT_EQ(surface.pixel(1, 0), (Pixel{7, 8, 9, 10}));
}

TEST(ImagePaintTest, QuietEnds) {
  const std::vector<uint8_t> bmp = imagetest::makeSolidBmp(4, 4, 255, 0, 0);
  {
    SCOPED_TRACE("a surface that cannot be locked");
    View view("image/bmp", bmp);
    FakeSurface surface(dpdoc::kPixelRGB, 4, 4, {0, 0, 0});
    surface.refuseLock = true;
    view.renderer->paint(0, 0, 4, 4, &surface);
    EXPECT_EQ(surface.unlocks, 0);
    EXPECT_TRUE(view.client.documentErrors.empty());
    EXPECT_TRUE(imagetest::errorsOf(view.document.get()).empty());
  }
  {
    SCOPED_TRACE("the host stops the paint at its second question");
    View view("image/bmp", bmp, dpio::kStreamCapabilityBasic);
    view.client.continueAnswers = {true, false};
    FakeSurface surface(dpdoc::kPixelRGB, 4, 4, {0, 0, 0});
    view.renderer->paint(0, 0, 4, 4, &surface);
    EXPECT_EQ(surface.locks, 1);
    EXPECT_EQ(surface.unlocks, 1);
    EXPECT_EQ(surface.pixel(1, 1), (Pixel{0, 0, 0}));
    EXPECT_EQ(view.client.continueAsked, (std::vector<int>{1, 1}));
    EXPECT_FALSE(view.document->decodedImage().isNull());  // kept for the next paint
  }
  {
    SCOPED_TRACE("the painted rectangle lies outside the picture");
    View view("image/bmp", bmp);
    FakeSurface surface(dpdoc::kPixelRGB, 20, 20, {1, 1, 1});
    view.renderer->paint(10, 10, 20, 20, &surface);
    EXPECT_EQ(surface.pixels, FakeSurface(dpdoc::kPixelRGB, 20, 20, {1, 1, 1}).pixels);
  }
}

TEST(ImagePaintTest, ErrorsOfTheImagingAreReported) {
  const std::vector<uint8_t> bmp = imagetest::makeSolidBmp(4, 4, 255, 0, 0);
  {
    SCOPED_TRACE("a singular matrix");
    View view("image/bmp", bmp);
    view.navigate(0, 0, 0, 0, 0, 0);
    FakeSurface surface(dpdoc::kPixelRGB, 4, 4, {0, 0, 0});
    view.renderer->paint(0, 0, 4, 4, &surface);
    EXPECT_EQ(surface.unlocks, 1);
    EXPECT_EQ(surface.pixel(0, 0), (Pixel{0, 0, 0}));
    EXPECT_EQ(imagetest::errorsOf(view.document.get()),
              std::vector<std::string>{"E_PDF_ZR_DOC_EXCEPTION file:///p.img setDocumentHost quorrin_runtime 2"});
  }
  {
    SCOPED_TRACE("a pixel layout the imaging cannot use");
    View view("image/bmp", bmp);
    FakeSurface surface(dpdoc::kPixelAL, 4, 4, {0, 0});
    view.renderer->paint(0, 0, 4, 4, &surface);
    EXPECT_EQ(surface.unlocks, 1);
    EXPECT_EQ(view.client.documentErrors,
              std::vector<std::string>{
                  "E_PDF_ZR_INTERNAL_EXCEPTION file:///p.img setDocumentHost Unsupported monocrhome channel format. 0"});
  }
  {
    // The paint runs in the document's own context: one that has no memory
    // to give fails there, whatever the process's context has left.
    SCOPED_TRACE("a document context without memory");
    quorrin::AppContext exhausted;
    exhausted.memory().setLimits({0, 0, 0xffffffffu, 0});
    View view("image/bmp", bmp, 0, exhausted);
    FakeSurface surface(dpdoc::kPixelRGB, 4, 4, {0, 0, 0});
    view.renderer->paint(0, 0, 4, 4, &surface);
    EXPECT_EQ(surface.pixel(0, 0), (Pixel{0, 0, 0}));
    EXPECT_EQ(view.client.documentErrors,
              std::vector<std::string>{"E_PDF_ZR_INTERNAL_EXCEPTION file:///p.img setDocumentHost quorrin_runtime 0"});
  }
}

TEST(ImagePaintTest, GreySurfacesAndDeferredDocuments) {
  View view("image/bmp", imagetest::makeSolidBmp(3, 3, 200, 100, 50), dpio::kStreamCapabilityBasic);
  FakeSurface surface(dpdoc::kPixelL, 3, 3, {0});
  view.renderer->paint(0, 0, 3, 3, &surface);
  view.renderer->paint(0, 0, 3, 3, &surface);
  // 0.3 x 200 + 0.59 x 100 + 0.11 x 50 = 124.5: the byte 125 (the picture is
  // small, converted once).
  EXPECT_EQ(surface.pixel(1, 1), Pixel{125});
  // The picture's right side lies on the clip's right end: its last column
  // is painted too.
  EXPECT_EQ(surface.pixel(2, 0), Pixel{125});
  EXPECT_EQ(surface.pixel(2, 2), Pixel{125});
  EXPECT_TRUE(view.client.documentErrors.empty()) << view.client.documentErrors.front();
  // The first paint decoded the picture; the second painted what it kept.
  EXPECT_EQ(view.client.states, (std::vector<int>{1, 2}));
  EXPECT_FALSE(view.document->decodedImage().isNull());
}

#ifdef BOOKENGINE_RENDER_ORACLE
// A BMP of random pixels, also written to a file of the test folder.
std::vector<uint8_t> writeNoiseBmp(int32_t width, int32_t height, unsigned seed, const std::string& path) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bmp = imagetest::makeSolidBmp(width, height, 0, 0, 0);
  for (size_t i = 54; i < bmp.size(); ++i) bmp[i] = uint8_t(random());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file) {
    std::fwrite(bmp.data(), 1, bmp.size(), file);
    std::fclose(file);
  }
  return bmp;
}

// The RGBA picture the oracle script prints for `command`; empty when it
// printed none.
std::vector<uint8_t> runResampleOracle(const std::string& command, int* width, int* height) {
  std::vector<uint8_t> rgba;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return rgba;
  int alpha = 0;
  if (std::fscanf(pipe, "%d %d %d", width, height, &alpha) == 3 && *width > 0 && *height > 0) {
    std::fgetc(pipe);
    rgba.resize(size_t(*width) * size_t(*height) * 4);
    if (std::fread(rgba.data(), 1, rgba.size(), pipe) != rgba.size()) rgba.clear();
  }
  pclose(pipe);
  return rgba;
}

TEST(ImagePaintTest, ScaledAndRotatedMatchesAnIndependentResample) {
  // A random 40 x 30 picture, scaled by 1.7 and turned by 30 degrees into a
  // 120 x 120 RGBA surface, against Pillow's nearest-pixel affine resample of
  // the same picture. Inside the picture (away from its anti-aliased edges)
  // at least 98% of the pixels agree exactly; the rest are pixel centres that
  // fall on a picture pixel's border, where float rounding picks a neighbour.
  const std::string path = testio::scratchPath("paint_oracle.bmp");
  View view("image/bmp", writeNoiseBmp(40, 30, 11, path));
  const double angle = M_PI / 6, scale = 1.7;
  const double a = scale * std::cos(angle), b = scale * std::sin(angle);
  view.navigate(a, b, -b, a, 40, 5);
  FakeSurface surface(dpdoc::kPixelRGBA, 120, 120, {0, 0, 0, 0});
  view.renderer->paint(0, 0, 120, 120, &surface);

  // The inverse of (a, b, -b, a, 40, 5), as Pillow's coefficients.
  const double det = a * a + b * b;
  const double ia = a / det, ib = -b / det, ic = b / det, id = a / det;
  const double ie = -(ia * 40 + ic * 5), iff = -(ib * 40 + id * 5);
  char command[512];
  std::snprintf(command, sizeof command, "%s affine '%s' 120 120 %.17g %.17g %.17g %.17g %.17g %.17g",
                BOOKENGINE_RENDER_ORACLE, path.c_str(), ia, ic, ie, ib, id, iff);
  int width = 0, height = 0;
  const std::vector<uint8_t> oracle = runResampleOracle(command, &width, &height);
  ASSERT_FALSE(oracle.empty());

  int interior = 0, same = 0;
  for (int i = 0; i < width * height; ++i) {
    if (oracle[size_t(i) * 4 + 3] == 0) continue;
    ++interior;
    const Pixel ours = surface.pixel(i % width, i / width);
    same += ours[0] == oracle[size_t(i) * 4] && ours[1] == oracle[size_t(i) * 4 + 1] &&
            ours[2] == oracle[size_t(i) * 4 + 2] && ours[3] == 255;
  }
  EXPECT_GT(interior, 3000);
  EXPECT_GE(same * 100, interior * 98) << same << " of " << interior;
}

TEST(ImagePaintTest, MediumPictureShrunkOnAGreySurfaceMatchesAnIndependentResample) {
  // A random 400 x 300 picture (medium: filtered) drawn at half its size on a
  // grey surface, against Pillow's grey conversion and box resize. The grey
  // weights differ by at most one in the last place, so every pixel agrees
  // within 2 and about 60% of them exactly; a point sampler would miss by far more
  // on noise.
  const std::string path = testio::scratchPath("paint_shrink.bmp");
  View view("image/bmp", writeNoiseBmp(400, 300, 5, path));
  view.navigate(0.5, 0, 0, 0.5, 0, 0);
  FakeSurface surface(dpdoc::kPixelL, 200, 150, {0});
  view.renderer->paint(0, 0, 200, 150, &surface);
  EXPECT_TRUE(view.client.documentErrors.empty()) << view.client.documentErrors.front();

  const std::string command = std::string(BOOKENGINE_RENDER_ORACLE) + " shrink '" + path + "' 200 150";
  int width = 0, height = 0;
  const std::vector<uint8_t> oracle = runResampleOracle(command, &width, &height);
  ASSERT_EQ(oracle.size(), size_t{200} * 150 * 4);

  int worst = 0, exact = 0;
  for (int i = 0; i < width * height; ++i) {
    const int difference = std::abs(int(surface.pixels[size_t(i)]) - int(oracle[size_t(i) * 4]));
    worst = std::max(worst, difference);
    exact += difference == 0;
  }
  EXPECT_LE(worst, 2);
  EXPECT_GE(exact * 2, width * height) << exact;
}
#endif

#ifdef BOOKENGINE_CORPUS_DIR
TEST(ImagePaintTest, RealFilesDrawnAtTheirSizeMatchTheOracle) {
  // At the identity every device pixel shows its own picture pixel: the
  // surface ends up holding exactly what djpeg or Pillow decode.
  struct Case {
    const char* file;
    const char* type;
    const char* oracle;
  };
  for (const Case& c : {Case{"jpeg/testorig.jpg", "image/jpeg", "jpeg"}, Case{"png/basn2c08.png", "image/png", "pillow"},
                        Case{"gif/image-gif-interlaced.gif", "image/gif", "pillow"}}) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string(BOOKENGINE_CORPUS_DIR) + "/images/" + c.file;
    const imagetest::Oracle oracle = imagetest::runOracle(c.oracle, path);
    ASSERT_TRUE(oracle.ok);
    View view(c.type, imagetest::readFile(path));
    FakeSurface surface(dpdoc::kPixelRGBA, oracle.width, oracle.height, {0, 0, 0, 0});
    view.renderer->paint(0, 0, oracle.width, oracle.height, &surface);
    EXPECT_EQ(surface.pixels, oracle.rgba);
  }
}
#endif

}  // namespace
}  // namespace image
