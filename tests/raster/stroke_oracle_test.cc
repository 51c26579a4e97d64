// Stroked and dashed paths compared with pdftoppm's rendering of the same
// strokes in a PDF page made here; pdftoppm is an independent renderer used
// only as a reference.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <algorithm>
#include <cmath>

#include "../test_pdf_file.h"
#include "raster/rasterizer.h"
#include "raster/stroker.h"
#include "raster_test_support.h"

namespace quorrin::imaging {
namespace {

constexpr int kPage = 96;

struct StrokeCase {
  const char* name;
  std::vector<FloatPoint> points;  // user space, y down
  bool closed;
  float width;
  int32_t cap;
  int32_t join;
  std::vector<float> dashes;
  float phase;
  bool curves = false;  // the points after the first are cubics, three at a time
  float scale = 1;      // user space to device pixels
};

// A one-page PDF whose content strokes the case's path in black.
std::string pdfFor(const StrokeCase& c) {
  std::ostringstream content;
  // User space y down, scaled: the page's matrix [s 0 0 -s 0 page].
  content << c.scale << " 0 0 " << -c.scale << " 0 " << kPage << " cm ";
  content << c.width << " w " << c.cap << " J " << c.join << " j 10 M ";
  if (!c.dashes.empty()) {
    content << "[";
    for (float d : c.dashes) content << d << " ";
    content << "] " << c.phase << " d ";
  }
  for (size_t i = 0; i < c.points.size(); ++i) {
    const char* op = i == 0 ? " m " : !c.curves ? " l " : i % 3 == 0 ? " c " : " ";
    content << c.points[i].x << " " << c.points[i].y << op;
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
  return testpdf::pdfFile(objects);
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

// The same stroke as SVG for rsvg-convert (y down already).
std::string svgFor(const StrokeCase& c) {
  static const char* const kCaps[] = {"butt", "round", "square"};
  static const char* const kJoins[] = {"miter", "round", "bevel"};
  std::ostringstream svg;
  svg << "<svg xmlns='http://www.w3.org/2000/svg' width='" << kPage << "' height='" << kPage << "'>";
  svg << "<path transform='scale(" << c.scale << ")' fill='none' stroke='black' stroke-width='" << c.width
      << "' stroke-linecap='" << kCaps[c.cap] << "' stroke-linejoin='" << kJoins[c.join] << "' stroke-miterlimit='10'";
  if (!c.dashes.empty()) {
    svg << " stroke-dasharray='";
    for (float d : c.dashes) svg << d << " ";
    svg << "' stroke-dashoffset='" << c.phase << "'";
  }
  svg << " d='";
  for (size_t i = 0; i < c.points.size(); ++i) {
    svg << (i == 0 ? "M" : !c.curves ? " L" : i % 3 == 1 ? " C" : " ") << c.points[i].x << " " << c.points[i].y;
  }
  svg << (c.closed ? " Z'/></svg>" : "'/></svg>");
  return svg.str();
}

const std::vector<StrokeCase>& strokeCases() {
  static const std::vector<StrokeCase> cases = {
      {"miter corner, butt caps", {{12, 12}, {80, 16}, {40, 84}}, false, 7, kCapButt, kJoinMiter, {}, 0},
      {"round joins and caps", {{10, 50}, {30, 14}, {50, 80}, {86, 30}}, false, 9, kCapRound, kJoinRound, {}, 0},
      {"bevelled square, square caps", {{20, 20}, {76, 20}, {76, 76}, {20, 76}}, true, 5, kCapSquare, kJoinBevel, {}, 0},
      {"dashes with phase", {{8, 48}, {88, 48}, {88, 88}}, false, 6, kCapButt, kJoinMiter, {12, 6}, 3},
      {"dashed closed square", {{16, 16}, {80, 16}, {80, 80}, {16, 80}}, true, 4, kCapRound, kJoinRound, {20, 8}, 0},
      // Curves: flattened when solid and narrow, offset cubics when dashed or wide.
      {"S-curve, round caps", {{10, 80}, {10, 0}, {86, 96}, {86, 16}}, false, 8, kCapRound, kJoinRound, {}, 0, true},
      {"dashed S-curve, butt caps", {{10, 80}, {10, 0}, {86, 96}, {86, 16}}, false, 6, kCapButt, kJoinMiter, {9, 5}, 2,
       true},
      {"dashed arch, round caps", {{8, 88}, {20, 0}, {76, 0}, {88, 88}}, false, 7, kCapRound, kJoinRound, {0, 11}, 0,
       true},
      {"dashed circle, square caps",
       {{48, 18}, {64.5685f, 18}, {78, 31.4315f}, {78, 48}, {78, 64.5685f}, {64.5685f, 78}, {48, 78},
        {31.4315f, 78}, {18, 64.5685f}, {18, 48}, {18, 31.4315f}, {31.4315f, 18}, {48, 18}},
       true, 5, kCapSquare, kJoinMiter, {16, 7}, 4, true},
      {"curve then corner, dashed, miter joins", {{10, 20}, {40, 0}, {60, 40}, {50, 60}, {45, 70}, {80, 90}, {86, 60}},
       false, 6, kCapButt, kJoinMiter, {30, 4}, 0, true},
      {"wide curve at half scale", {{20, 150}, {20, 20}, {170, 170}, {170, 40}}, false, 100, kCapRound, kJoinRound, {},
       0, true, 0.5f},
  };
  return cases;
}

using RasterStrokeOracleTest = RasterTest;

// This engine's coverage bytes of the case's stroke over the page.
std::vector<uint8_t> ourInk(AppContext& context, TransientHeap& heap, const StrokeCase& c) {
  StrokeParams p;
  p.width = c.width;
  p.cap = c.cap;
  p.join = c.join;
  p.miterLimit = 10;
  p.dashPhase = c.phase;
  if (!c.dashes.empty()) p.dashes.set(context, c.dashes.data(), static_cast<int32_t>(c.dashes.size()));
  Path path(heap);
  path.append(c.points[0].x, c.points[0].y, kMoveTo);
  for (size_t i = 1; i < c.points.size(); ++i) path.append(c.points[i].x, c.points[i].y, c.curves ? kCurve : kLineTo);
  if (c.closed) path.append(0, 0, kClose);
  const Matrix matrix{c.scale, 0, 0, c.scale, 0, 0};
  Stroker stroker(p, IntRect{0, 0, kPage, kPage}, matrix);
  Path outline(heap);
  std::vector<uint8_t> ink(size_t(kPage * kPage));
  stroker.strokePath(heap, path, outline);
  Rasterizer r(heap, outline, RasterBounds{0, 0, kPage, kPage, 0, kPage}, matrix, false);
  for (int y = 0; y < kPage; ++y) {
    r.scanRow(y);
    r.writeCoverageBytes(0, kPage, ink.data() + size_t(y * kPage));
  }
  return ink;
}

// Largest pixel difference, mean difference and how far the ratio of the
// total inks may be from 1.
struct InkDifference {
  int worst;
  double mean;
  double ratio;
};

void expectInkAgrees(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs, const InkDifference& limit) {
  ASSERT_EQ(ours.size(), theirs.size());
  double a = 0, b = 0, total = 0;
  int worst = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const int diff = std::abs(int{ours[i]} - int{theirs[i]});
    a += ours[i];
    b += theirs[i];
    total += diff;
    worst = std::max(worst, diff);
  }
  EXPECT_LE(worst, limit.worst);
  EXPECT_LE(total / double(ours.size()), limit.mean);
  EXPECT_NEAR(a / b, 1.0, limit.ratio);
}

TEST_F(RasterStrokeOracleTest, StrokesAgreeWithPdftoppm) {
  for (const StrokeCase& c : strokeCases()) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> want = popplerInk(c);
    if (want.empty()) GTEST_SKIP() << "pdftoppm is not installed";
    // Tolerance: this engine thins strokes by a quarter pixel at scale 1 and
    // pdftoppm snaps stroke edges to pixel boundaries (an edge at 22.375 gives
    // 96 here and 255 there), so a single edge pixel may differ by most of its
    // range; the mean over the page and the total ink must still agree.
    expectInkAgrees(ourInk(context, heap, c), want, InkDifference{224, 8, 0.1});
  }
}

TEST_F(RasterStrokeOracleTest, StrokesAgreeWithRsvg) {
  const std::string python = svgOraclePython();
  if (python.empty()) GTEST_SKIP() << "rsvg-convert or Pillow is missing";
  for (const StrokeCase& c : strokeCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> rgba = renderSvgRgba(python, svgFor(c), kPage, kPage);
    ASSERT_EQ(rgba.size(), size_t(kPage * kPage * 4));
    std::vector<uint8_t> want(size_t(kPage * kPage));
    for (size_t i = 0; i < want.size(); ++i) want[i] = rgba[i * 4 + 3];
    // Tolerance: this engine thins strokes by a quarter pixel at scale 1
    // (an edge pixel up to 64 levels lighter) and the two rasterisers
    // anti-alias differently (about 30 levels); dots and dashes of the thinned
    // width carry up to 7% less ink.
    expectInkAgrees(ourInk(context, heap, c), want, InkDifference{96, 2.5, 0.08});
  }
}

// Coverage bytes (8 × 8 samples per pixel) of the stroke of one cubic taken
// from its definition: the union of the normal segments B(t) + s·n(t),
// |s| <= hw, plus discs at the ends for round caps. A sample p is inside when
// some foot t, a sign change of (p - B(t))·B'(t) on a fine grid refined by
// bisection, lies within hw. Independent of the stroker's offset curves.
class Envelope {
 public:
  Envelope(const FloatPoint c[4], double hw, bool roundCaps) : m_hw(hw), m_round(roundCaps) {
    for (int i = 0; i < 4; ++i) m_c[i] = c[i];
    for (int i = 0; i <= kSteps; ++i) {
      const double t = double(i) / kSteps;
      m_point[i] = point(t);
      m_speed[i] = derivative(t);
      // The largest gap between neighbouring grid points bounds the error of
      // the nearest-distance estimate.
      if (i > 0) m_spacing = std::max(m_spacing, distance(m_point[i].x, m_point[i].y, m_point[i - 1]));
    }
  }

  std::vector<uint8_t> coverage(int size) const {
    std::vector<uint8_t> out(static_cast<size_t>(size * size));
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        // Whole pixels far outside or deep inside are decided at their centre
        // (distances move by at most the half diagonal inside a pixel).
        const Distances d = distances(x + 0.5, y + 0.5);
        const double slack = 0.75 + m_spacing;
        uint8_t value;
        if (d.nearest > m_hw + slack) {
          value = 0;
        } else if (d.nearest + 0.75 <= m_hw && d.nearest + 1.5 < std::min(d.first, d.last)) {
          value = 255;
        } else {
          int count = 0;
          for (int sy = 0; sy < kSub; ++sy) {
            for (int sx = 0; sx < kSub; ++sx) count += inside(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub) ? 1 : 0;
          }
          value = static_cast<uint8_t>(std::floor(count * 255.0 / (kSub * kSub) + 0.5));
        }
        out[static_cast<size_t>(y * size + x)] = value;
      }
    }
    return out;
  }

 private:
  static constexpr int kSteps = 256;
  static constexpr int kSub = 8;
  struct Vec {
    double x, y;
  };
  struct Distances {
    double nearest, first, last;
  };

  Vec point(double t) const {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return {a * m_c[0].x + b * m_c[1].x + d * m_c[2].x + e * m_c[3].x,
            a * m_c[0].y + b * m_c[1].y + d * m_c[2].y + e * m_c[3].y};
  }
  Vec derivative(double t) const {
    const double u = 1 - t;
    const double a = 3 * u * u, b = 6 * u * t, d = 3 * t * t;
    return {a * (m_c[1].x - m_c[0].x) + b * (m_c[2].x - m_c[1].x) + d * (m_c[3].x - m_c[2].x),
            a * (m_c[1].y - m_c[0].y) + b * (m_c[2].y - m_c[1].y) + d * (m_c[3].y - m_c[2].y)};
  }
  static double distance(double px, double py, Vec q) { return std::hypot(px - q.x, py - q.y); }

  Distances distances(double px, double py) const {
    Distances d{1e300, distance(px, py, m_point[0]), distance(px, py, m_point[kSteps])};
    for (int i = 1; i < kSteps; ++i) d.nearest = std::min(d.nearest, distance(px, py, m_point[i]));
    return d;
  }

  double foot(double px, double py, Vec b, Vec d) const { return (px - b.x) * d.x + (py - b.y) * d.y; }

  bool inside(double px, double py) const {
    if (m_round && (distance(px, py, m_point[0]) <= m_hw || distance(px, py, m_point[kSteps]) <= m_hw)) return true;
    double previous = foot(px, py, m_point[0], m_speed[0]);
    for (int i = 1; i <= kSteps; ++i) {
      const double f = foot(px, py, m_point[i], m_speed[i]);
      if (std::signbit(f) != std::signbit(previous)) {
        double lo = double(i - 1) / kSteps, hi = double(i) / kSteps;
        const bool loSign = std::signbit(previous);
        for (int k = 0; k < 30; ++k) {
          const double mid = (lo + hi) / 2;
          (std::signbit(foot(px, py, point(mid), derivative(mid))) == loSign ? lo : hi) = mid;
        }
        if (distance(px, py, point((lo + hi) / 2)) <= m_hw) return true;
      }
      previous = f;
    }
    return false;
  }

  FloatPoint m_c[4];
  double m_hw;
  bool m_round;
  Vec m_point[kSteps + 1];
  Vec m_speed[kSteps + 1];
  double m_spacing = 0;

};

TEST_F(RasterStrokeOracleTest, WideCurvesFollowTheirEnvelope) {
  struct Case {
    const char* name;
    FloatPoint curve[4];  // user space; device = user / 2
    float width;
    int32_t cap;
  };
  const Case cases[] = {
      {"arch tighter than the half width (inner side folds)", {{40, 120}, {40, 60}, {150, 60}, {150, 120}}, 120,
       kCapButt},
      {"S-curve, round caps", {{20, 150}, {20, 20}, {170, 170}, {170, 40}}, 100, kCapRound},
      {"self-crossing loop, round caps", {{40, 170}, {220, 10}, {-30, 10}, {150, 170}}, 90, kCapRound},
      {"shallow bow, butt caps", {{10, 100}, {60, 40}, {130, 160}, {180, 90}}, 96, kCapButt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StrokeParams p;
    p.width = c.width;
    p.cap = c.cap;
    Path path(heap);
    path.append(c.curve[0].x, c.curve[0].y, kMoveTo);
    for (int i = 1; i < 4; ++i) path.append(c.curve[i].x, c.curve[i].y, kCurve);
    const Matrix half{0.5f, 0, 0, 0.5f, 0, 0};
    Stroker stroker(p, IntRect{0, 0, kPage, kPage}, half);
    ASSERT_EQ(stroker.curveTolerance(), 0);  // kept as cubics
    Path outline(heap);
    stroker.strokePath(heap, path, outline);
    FloatPoint device[4];
    for (int i = 0; i < 4; ++i) device[i] = transformPoint(half, c.curve[i]);
    Envelope envelope(device, stroker.halfWidth() * 0.5, c.cap == kCapRound);
    const std::vector<uint8_t> want = envelope.coverage(kPage);
    Rasterizer r(heap, outline, RasterBounds{0, 0, kPage, kPage, 0, kPage}, half, false);
    // Tolerance: the offset is fitted within a quarter pixel, the reference
    // samples 8 × 8 points per pixel, and where the inner side folds the
    // outline covers the triangle between the crossing end normals and the
    // offset, not the thin sliver the normals sweep past the crossing (a
    // pixel or two off by up to 160 levels).
    constexpr int kMaxDifference = 160;
    constexpr double kMaxMeanDifference = 0.5;
    int worst = 0;
    double total = 0;
    for (int y = 0; y < kPage; ++y) {
      r.scanRow(y);
      for (int x = 0; x < kPage; ++x) {
        const int d = std::abs(Rasterizer::coverageByte(r.coverage(x)) - want[static_cast<size_t>(y * kPage + x)]);
        worst = std::max(worst, d);
        total += d;
      }
    }
    EXPECT_LE(worst, kMaxDifference);
    EXPECT_LE(total / (kPage * kPage), kMaxMeanDifference);
  }
}

}  // namespace
}  // namespace quorrin::imaging
