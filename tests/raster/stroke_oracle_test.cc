// Stroked and dashed paths compared with pdftoppm's rendering of the same
// strokes in a PDF page made here; pdftoppm is an independent renderer used
// only as a reference.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "raster/rasterizer.h"
#include "raster/stroker.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

constexpr int kPage = 96;

struct StrokeCase {
  const char* name;
  std::vector<FloatPoint> points;  // device space, y down
  bool closed;
  float width;
  int32_t cap;
  int32_t join;
  std::vector<float> dashes;
  float phase;
};

// A one-page PDF whose content strokes the case's path in black.
std::string pdfFor(const StrokeCase& c) {
  std::ostringstream content;
  content << c.width << " w " << c.cap << " J " << c.join << " j 10 M ";
  if (!c.dashes.empty()) {
    content << "[";
    for (float d : c.dashes) content << d << " ";
    content << "] " << c.phase << " d ";
  }
  for (size_t i = 0; i < c.points.size(); ++i) {
    content << c.points[i].x << " " << (kPage - c.points[i].y) << (i == 0 ? " m " : " l ");
  }
  content << (c.closed ? "h S\n" : "S\n");
  const std::string stream = content.str();
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kPage) + " " + std::to_string(kPage) +
          "] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Ink (255 - gray) of pdftoppm's gray rendering at 72 dpi; empty when the
// tool is missing.
std::vector<uint8_t> popplerInk(const StrokeCase& c) {
  char folder[] = "/tmp/raster_strokeXXXXXX";
  if (mkdtemp(folder) == nullptr) return {};
  const std::string base = folder;
  std::ofstream(base + "/page.pdf", std::ios::binary) << pdfFor(c);
  const std::string command = "pdftoppm -r 72 -gray " + base + "/page.pdf " + base + "/out > /dev/null 2>&1";
  std::vector<uint8_t> ink;
  if (std::system(command.c_str()) == 0) {
    std::ifstream pgm(base + "/out-1.pgm", std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    pgm >> magic >> w >> h >> maxValue;
    pgm.get();
    if (magic == "P5" && w == kPage && h == kPage) {
      ink.resize(static_cast<size_t>(w * h));
      pgm.read(reinterpret_cast<char*>(ink.data()), static_cast<std::streamsize>(ink.size()));
      for (uint8_t& v : ink) v = static_cast<uint8_t>(255 - v);
    }
  }
  std::system(("rm -rf " + base).c_str());
  return ink;
}

using RasterStrokeOracleTest = RasterTest;

TEST_F(RasterStrokeOracleTest, StrokesAgreeWithPdftoppm) {
  const StrokeCase cases[] = {
      {"miter corner, butt caps", {{12, 12}, {80, 16}, {40, 84}}, false, 7, kCapButt, kJoinMiter, {}, 0},
      {"round joins and caps", {{10, 50}, {30, 14}, {50, 80}, {86, 30}}, false, 9, kCapRound, kJoinRound, {}, 0},
      {"bevelled square, square caps", {{20, 20}, {76, 20}, {76, 76}, {20, 76}}, true, 5, kCapSquare, kJoinBevel, {}, 0},
      {"dashes with phase", {{8, 48}, {88, 48}, {88, 88}}, false, 6, kCapButt, kJoinMiter, {12, 6}, 3},
      {"dashed closed square", {{16, 16}, {80, 16}, {80, 80}, {16, 80}}, true, 4, kCapRound, kJoinRound, {20, 8}, 0},
  };
  for (const StrokeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> want = popplerInk(c);
    if (want.empty()) GTEST_SKIP() << "pdftoppm is not installed";
    StrokeParams p;
    p.width = c.width;
    p.cap = c.cap;
    p.join = c.join;
    p.miterLimit = 10;
    p.dashPhase = c.phase;
    if (!c.dashes.empty()) p.dashes.set(context, c.dashes.data(), static_cast<int32_t>(c.dashes.size()));
    Path path(heap);
    path.append(c.points[0].x, c.points[0].y, kMoveTo);
    for (size_t i = 1; i < c.points.size(); ++i) path.append(c.points[i].x, c.points[i].y, kLineTo);
    if (c.closed) path.append(0, 0, kClose);
    Stroker stroker(p, IntRect{0, 0, kPage, kPage}, Matrix{});
    Path outline(heap);
    ASSERT_EQ(stroker.strokePath(heap, path, outline), 2);
    Rasterizer r(heap, outline, RasterBounds{0, 0, kPage, kPage, 0, kPage}, Matrix{}, false);
    // Tolerance: this engine thins strokes by a quarter pixel at scale 1 and
    // pdftoppm snaps stroke edges to pixel boundaries (an edge at 22.375 gives
    // 96 here and 255 there), so a single edge pixel may differ by most of its
    // range; the mean over the page and the total ink must still agree.
    constexpr int kMaxEdgeDifference = 224;
    constexpr double kMaxMeanDifference = 8;
    constexpr double kMaxInkRatioError = 0.1;
    double ours = 0;
    double theirs = 0;
    double total = 0;
    int worst = 0;
    for (int y = 0; y < kPage; ++y) {
      r.scanRow(y);
      for (int x = 0; x < kPage; ++x) {
        int got = Rasterizer::coverageByte(r.coverage(x));
        int ref = want[static_cast<size_t>(y * kPage + x)];
        ours += got;
        theirs += ref;
        total += std::abs(got - ref);
        worst = std::max(worst, std::abs(got - ref));
      }
    }
    EXPECT_LE(worst, kMaxEdgeDifference);
    EXPECT_LE(total / (kPage * kPage), kMaxMeanDifference);
    EXPECT_NEAR(ours / theirs, 1.0, kMaxInkRatioError);
  }
}

}  // namespace
}  // namespace quorrin::imaging
