/*
 * Draws a whole mesh shading up front into a surface the size of the target rectangle, then
 * answers row requests by copying from that surface. The factory checks the shading, opens its
 * data, creates the source that owns the surface, and lets a triangle or patch rasterizer paint
 * straight into it. Reader, evaluator and rasterizer live only for that call.
 */
#include "pdf/shading/mesh_shading.h"

#include <cstring>

#include "pdf/shading/mesh_rasterizer.h"
#include "pdf/shading/mesh_reader.h"
#include "pdf/shading/shading.h"
#include "raster/color_function.h"
#include "raster/color_space.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {

namespace {

// The rasterized mesh, handed out row by row.
class MeshShadingSource final : public ShadingSource {
 public:
  MeshShadingSource(AppContext& context, const ShadingTarget& target, std::unique_ptr<Shading> shading)
      : ShadingSource(context, target, std::move(shading)), m_surface(target.rect, components()) {}

  [[nodiscard]] MeshSurface& surface() { return m_surface; }

 private:
  // The row and span are device coordinates and must lie inside the surface's rectangle, as
  // nothing is clipped here. With a rectangle from (10, 20) to x1 = 110 and 3 components, y = 22
  // and x0 = 15 give pixel 205, so colour starts at byte 615 and shape at 205.
  void paintRow(int32_t y, int32_t x0, int32_t x1, uint8_t* colour, uint8_t* shape) override {
    const IntRect& r = m_surface.rect;
    const size_t first = size_t(y - r.y0) * size_t(r.x1 - r.x0) + size_t(x0 - r.x0);
    const size_t n = size_t(m_surface.components);
    std::memcpy(colour, &m_surface.colour[first * n], size_t(x1 - x0) * n);
    std::memcpy(shape, &m_surface.shape[first], size_t(x1 - x0));
  }

  MeshSurface m_surface;
};

}  // namespace

std::unique_ptr<ShadingSource> makeMeshShadingSource(AppContext& context, const ShadingTarget& target,
                                                     std::unique_ptr<Shading> shading, int32_t type) {
  const int32_t values = shading->valueCount();
  const ShadingFunctions* functions = shading->functions();
  // A vertex holds its values in a fixed array of kMaxMeshValues, so a larger count would overrun
  // it.
  if (values < 1 || values > kMaxMeshValues || (functions != nullptr && !functions->takesAtMost(1))) {
    raiseMalformedData();
  }
  const store::Dictionary dictionary = shading->dictionary();
  const imaging::ColorSpace& space = *shading->colorSpace();
  // Constructed ahead of the matrix test, so malformed entries raise even when the matrix is
  // degenerate.
  MeshDataReader reader(dictionary, values, type != 5);
  const int32_t perRow = type == 5 ? dictionary.getInteger("VerticesPerRow") : 0;
  if (!usableShadingMatrix(target.matrix)) return nullptr;
  // `shading` is null from here on; whatever is needed from it was fetched above.
  auto source = std::make_unique<MeshShadingSource>(context, target, std::move(shading));
  imaging::ColorEvaluator evaluator(context.transientHeap(), functions, space, *target.destination);
  if (functions != nullptr) {
    float t0 = 0;
    float t1 = 1;
    functions->firstDomain(t0, t1);
    evaluator.buildTable(t0, t1);
  }
  if (type <= 5) {
    TriangleMeshRasterizer rasterizer(source->surface(), target.matrix, evaluator, values, functions != nullptr,
                                      context.scheduler());
    if (type == 4) {
      FreeFormVertexSource vertices(reader);
      rasterizer.drawMesh(vertices);
    } else {
      LatticeVertexSource vertices(reader, perRow);
      rasterizer.drawMesh(vertices);
    }
  } else {
    PatchMeshRasterizer rasterizer(source->surface(), target.matrix, evaluator, values, functions != nullptr,
                                   context.scheduler());
    PatchReader patches(reader, type == 7);
    rasterizer.drawPatches(patches);
  }
  return source;
}

}  // namespace quorrin::pdf::render
