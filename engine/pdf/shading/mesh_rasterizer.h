#pragma once

#include <cstdint>
#include <vector>

#include "base/matrix.h"
#include "pdf/shading/mesh_reader.h"

namespace quorrin {
class CooperativeScheduler;
}

namespace quorrin::imaging {
class ColorEvaluator;
}

namespace quorrin::pdf::render {

// What mesh shadings paint into: the colour bytes (`components` a pixel)
// and the shape (255 where painted) of a device rectangle.
struct MeshSurface {
  MeshSurface(const IntRect& rect, int32_t components);

  IntRect rect;
  int32_t components;
  std::vector<uint8_t> colour;
  std::vector<uint8_t> shape;
};

// Paints Gouraud-shaded triangles into a surface: rows are scanned between
// the edges, a pixel painted when the triangle's part of its row touches it,
// the values interpolated linearly along the edges and the spans. With a
// depth buffer (while a folded patch is drawn) a pixel takes a value only
// when its depth is not below the one stored there.
class TriangleMeshRasterizer {
 public:
  // Values become colours through `evaluator`: with `parametric` the one
  // value t through its table, else the components through its converter.
  // `matrix` maps the mesh's vertices to the device. Every span charges
  // `scheduler`'s work budget.
  TriangleMeshRasterizer(MeshSurface& surface, const imaging::Matrix& matrix, imaging::ColorEvaluator& evaluator,
                         int32_t valueCount, bool parametric, CooperativeScheduler& scheduler);

  // Draws every triangle of `source`: flag 0 starts a triangle of three new
  // vertices, flag 1 continues with the last two, flag 2 with the first and
  // the last of the previous triangle. Vertices that continue no triangle
  // yet are skipped. Raises runtime code 2 for a triangle cut short by the
  // end of the data and for a flag above 2.
  void drawMesh(MeshVertexSource& source);
  // One triangle of mesh vertices (mapped through the matrix first).
  void drawTriangle(MeshVertex a, MeshVertex b, MeshVertex c);
  // One triangle of device vertices.
  void fillTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c);

  [[nodiscard]] int64_t triangles() const { return m_triangles; }

 protected:
  // Makes the depth buffer cover `window` (inside the surface) and clears
  // it to 0; an empty window drops it.
  void startDepth(const IntRect& window);
  void stopDepth() { m_depthWindow = IntRect{0, 0, 0, 0}; }

  MeshSurface& m_surface;
  imaging::Matrix m_matrix;
  imaging::ColorEvaluator& m_evaluator;
  int32_t m_valueCount;
  bool m_parametric;

 private:
  // An edge from its upper end to its lower end, at least 1/8 pixel high.
  struct Edge {
    const MeshVertex* upper;
    const MeshVertex* lower;
    float y0, y1;
  };
  [[nodiscard]] static Edge makeEdge(const MeshVertex& upper, const MeshVertex& lower);
  // The point of `edge` on the line y, clamped to its ends.
  void crossing(const Edge& edge, float y, MeshVertex& out) const;
  // Rows first .. end-1 between two edges.
  void scanTrapezoid(int32_t first, int32_t end, const Edge& left, const Edge& right);
  void fillSpan(int32_t y, const MeshVertex& left, const MeshVertex& right);
  // Pixels x0 .. x1-1 of row y, their values `m_valueCount` apart from
  // `values`: colours and shape.
  void paintRun(int32_t y, int32_t x0, int32_t x1, const float* values);

  CooperativeScheduler& m_scheduler;
  int64_t m_triangles = 0;
  IntRect m_depthWindow{0, 0, 0, 0};
  std::vector<uint16_t> m_depth;
  // The values of the pixels of the span being filled.
  std::vector<float> m_span;
};

// Paints tensor-product patches: each is halved recursively until its
// pieces are flat enough to be two triangles. A patch whose corners turn
// different ways, or whose pieces turn against the whole, folds over
// itself: it is drawn again with a depth buffer, so that where it overlaps
// itself the part with the larger t shows.
class PatchMeshRasterizer final : public TriangleMeshRasterizer {
 public:
  using TriangleMeshRasterizer::TriangleMeshRasterizer;

  // Draws every patch of `reader`.
  void drawPatches(PatchReader& reader);
  // Draws one patch in shading space. A patch with a control point that is
  // not finite on the device is not drawn.
  void drawPatch(const MeshPatch& patch);

 private:
  struct Node;
  void classify(Node& node, uint8_t mask) const;
  void testCurve(uint8_t& flags, uint8_t mask, const float* xs, const float* ys, int32_t stride,
                 bool boundary) const;
  void process(const Node& node, int32_t level);
  void drawNode(const Node& node);
  // Moves the corners of a piece onto the chords its neighbours draw where
  // they were halved less deeply, so that no gaps open between them.
  void closeCracks(const Node& node, MeshVertex* corners) const;
  [[nodiscard]] static IntRect deviceBounds(const Node& node);

  const MeshPatch* m_patch = nullptr;
  // The orientation of the whole patch, whether a piece turned against it
  // (first pass), and whether the depth buffer is in use (second pass).
  int32_t m_orientation = 0;
  bool m_folded = false;
  bool m_depthMode = false;
};

}  // namespace quorrin::pdf::render
