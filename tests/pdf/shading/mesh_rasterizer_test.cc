#include "pdf/shading/mesh_rasterizer.h"

#include <gtest/gtest.h>

#include <string>

#include "../store/pdf_test_support.h"
#include "raster/color_function.h"
#include "raster/color_space.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {
namespace {

// A 20 x 20 gray surface and rasterizers that paint gray values straight
// through (one value a vertex, no function).
class MeshRasterizerTest : public store::testing::PdfTest {
 protected:
  MeshRasterizerTest()
      : m_gray(imaging::getDeviceColorSpace(context, imaging::kFamilyGray)),
        m_evaluator(context.transientHeap(), nullptr, *m_gray, *m_gray) {}

  MeshVertex vertex(float x, float y, float gray = 0.5f) {
    MeshVertex v;
    v.x = x;
    v.y = y;
    v.values[0] = gray;
    return v;
  }
  // The painted pixels of row y as a string of '#' and '.'.
  std::string row(int32_t y) const {
    std::string out;
    for (int32_t x = 0; x < 20; ++x) out += m_surface.shape[size_t(y) * 20 + size_t(x)] != 0 ? '#' : '.';
    return out;
  }
  int painted() const {
    int count = 0;
    for (uint8_t s : m_surface.shape) count += s != 0 ? 1 : 0;
    return count;
  }

  RCPtr<imaging::ColorSpace> m_gray;
  imaging::ColorEvaluator m_evaluator;
  MeshSurface m_surface{IntRect{0, 0, 20, 20}, 1};
};

TEST_F(MeshRasterizerTest, TrianglesPaintThePixelsTheyTouch) {
  TriangleMeshRasterizer triangles(m_surface, imaging::Matrix{}, m_evaluator, 1, false, context.scheduler());
  // All three vertices in one pixel row: the row between them is painted.
  triangles.fillTriangle(vertex(2.2f, 5.3f), vertex(8.7f, 5.4f), vertex(5, 5.6f));
  EXPECT_EQ(row(5), "..#######...........");
  EXPECT_EQ(painted(), 7);
  // Three vertices on one row line, and a triangle beyond the surface: no
  // rows, nothing painted.
  triangles.fillTriangle(vertex(2, 10), vertex(8, 10), vertex(5, 10));
  triangles.fillTriangle(vertex(25, 2), vertex(30, 2), vertex(28, 9));
  EXPECT_EQ(painted(), 7);
  EXPECT_EQ(triangles.triangles(), 3);
}

// A triangle rasterizer whose depth buffer a test turns on.
class DepthTestedTriangles final : public TriangleMeshRasterizer {
 public:
  using TriangleMeshRasterizer::startDepth;
  using TriangleMeshRasterizer::TriangleMeshRasterizer;
};

// Under the depth buffer a span paints only the pixels not below the depth
// stored there, each in its own colour: a far triangle across row 5 drawn
// over two near ones (columns 1 to 3, at its start, and 8 to 11) matches
// the same triangle drawn alone everywhere else.
TEST_F(MeshRasterizerTest, DepthTestedSpansPaintTheirVisibleRuns) {
  auto at = [this](float x, float y, float gray, float depth) {
    MeshVertex v = vertex(x, y, gray);
    v.depth = depth;
    return v;
  };
  DepthTestedTriangles layered(m_surface, imaging::Matrix{}, m_evaluator, 1, false, context.scheduler());
  layered.startDepth(IntRect{0, 0, 20, 20});
  layered.fillTriangle(at(1.5f, 5.2f, 1, 1), at(4, 5.3f, 1, 1), at(3, 5.6f, 1, 1));
  layered.fillTriangle(at(8, 5.2f, 1, 1), at(12, 5.3f, 1, 1), at(10, 5.6f, 1, 1));
  const MeshVertex far[3] = {at(2, 5.2f, 0, 0), at(18, 5.3f, 1, 0), at(10, 5.6f, 0.5f, 0)};
  layered.fillTriangle(far[0], far[1], far[2]);
  MeshSurface alone{IntRect{0, 0, 20, 20}, 1};
  TriangleMeshRasterizer(alone, imaging::Matrix{}, m_evaluator, 1, false, context.scheduler())
      .fillTriangle(far[0], far[1], far[2]);
  EXPECT_EQ(row(5), ".#################..");
  for (int32_t x = 1; x < 18; ++x) {
    const size_t pixel = 5 * 20 + size_t(x);
    const bool near = x <= 3 || (x >= 8 && x <= 11);
    EXPECT_EQ(m_surface.colour[pixel], near ? 255 : alone.colour[pixel]) << x;
  }
}

TEST_F(MeshRasterizerTest, PatchesAreHalvedUntilFlat) {
  PatchMeshRasterizer patches(m_surface, imaging::Matrix{}, m_evaluator, 1, false, context.scheduler());
  // A planar square with straight, evenly parametrised edges and one
  // colour: two triangles.
  MeshPatch square;
  for (int32_t k = 0; k < 16; ++k) {
    square.x[k] = 2 + 5.0f * float(k % 4);
    square.y[k] = 2 + 5.0f * float(k / 4);
  }
  for (auto& colour : square.colours) colour[0] = 0.5f;
  patches.drawPatch(square);
  EXPECT_EQ(patches.triangles(), 2);
  EXPECT_EQ(row(10), "..###############...");
  // The same patch outside the surface draws nothing.
  MeshPatch outside = square;
  for (float& x : outside.x) x += 100;
  patches.drawPatch(outside);
  EXPECT_EQ(patches.triangles(), 2);
  // Colours that twist across the patch make it halve further.
  square.colours[1][0] = 1;
  square.colours[3][0] = 1;
  square.colours[0][0] = 0;
  patches.drawPatch(square);
  EXPECT_GT(patches.triangles(), 4);
}

}  // namespace
}  // namespace quorrin::pdf::render
