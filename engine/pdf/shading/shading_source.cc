/*
 * Paints a shading row by row in the destination's components. makeShadingSource checks the
 * dictionary, builds the Shading and hands it to a source for its type; types 1 to 3 use
 * GradientShadingSource, which copies pixels from a raster row converter. ShadingSource::row then
 * cuts the requested span, lets the type's paintRow fill it, puts Background into the gaps and
 * finally scales shape by the BBox coverage. The Background bytes and the BBox clip are prepared
 * once, in the constructor.
 */
#include "pdf/shading/shading_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "pdf/colorspace/color_to_bytes.h"
#include "pdf/shading/mesh_shading.h"
#include "pdf/shading/shading.h"
#include "raster/color_space.h"
#include "raster/gradient_row_converter.h"
#include "raster/path.h"
#include "raster/path_coverage_source.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::render {

namespace {

constexpr float kFloatMax = 3.4028235e38f;

// The pixels of a raster gradient converter: axial, radial and
// function-based shadings.
class GradientShadingSource final : public ShadingSource {
 public:
  GradientShadingSource(AppContext& context, const ShadingTarget& target, std::unique_ptr<Shading> shading)
      : ShadingSource(context, target, std::move(shading)) {}

  // The fill the converter is made for, under `matrix`.
  [[nodiscard]] imaging::GradientFill fill(const imaging::Matrix& matrix) const {
    return imaging::GradientFill{&m_context, m_target.rect, m_shading->colorSpace(), m_target.destination, matrix,
                                 false};
  }
  void setStage(imaging::GradientStage* stage) { m_stage = stage; }
  [[nodiscard]] bool hasStage() const { return m_stage != nullptr; }

 private:
  // Walks the row in runs that share one output status, where 0 means the converter has pixels for
  // them. setRow has to come before run, and run has to return a position beyond x or the loop
  // would not advance. With x0 10, n 3 and a first run ending unpainted at 14, four shape bytes
  // become 0 and the next run's colours start at colour + 12.
  void paintRow(int32_t y, int32_t x0, int32_t x1, uint8_t* colour, uint8_t* shape) override {
    const int32_t n = components();
    m_stage->setRow(y);
    for (int32_t x = x0; x < x1;) {
      const int32_t end = m_stage->run(x, x1);
      const bool painted = m_stage->currentOutput == 0;
      if (painted) {
        std::memcpy(colour + ptrdiff_t{x - x0} * n, m_stage->converter().pixel(x), size_t(end - x) * size_t(n));
      }
      std::memset(shape + (x - x0), painted ? 255 : 0, size_t(end - x));
      x = end;
    }
  }

  imaging::GradientStage* m_stage = nullptr;
};

// The functions a parametric shading needs: present, each taking at most
// `inputs` values, and giving a colour of the shading's space.
const ShadingFunctions& requireFunctions(const Shading& shading, uint32_t inputs) {
  const ShadingFunctions* functions = shading.functions();
  if (functions == nullptr || !functions->takesAtMost(inputs)) raiseMalformedData();
  return *functions;
}

int32_t extendCode(bool extend) { return extend ? imaging::kSpreadPad : imaging::kSpreadNone; }

std::unique_ptr<ShadingSource> makeGradientSource(AppContext& context, const ShadingTarget& target,
                                                  std::unique_ptr<Shading> shading, int32_t type) {
  // This reference and the next stay valid after the move below, because the Shading object stays
  // where it is and only its owner changes.
  const store::Dictionary& dictionary = shading->dictionary();
  const ShadingFunctions& functions = requireFunctions(*shading, type == 1 ? 2 : 1);
  auto source = std::make_unique<GradientShadingSource>(context, target, std::move(shading));
  if (type == 1) {
    FunctionShadingParams params;
    readFunctionShadingParams(params, dictionary);
    imaging::Matrix matrix;
    // Type 1 has its own Matrix to combine with the target's; types 2 and 3 use target.matrix as
    // it is.
    imaging::concatMatrix(matrix, params.matrix, target.matrix);
    if (usableShadingMatrix(matrix)) {
      source->setStage(imaging::FunctionRowConverter::create(source->fill(matrix), functions, params.domain));
    }
  } else if (type == 2) {
    AxialShadingParams params;
    readAxialShadingParams(params, dictionary);
    const float* c = params.coords;
    const imaging::LinearGeometry geometry{c[0], c[1], c[2], c[3], params.domain[0], params.domain[1],
                                           extendCode(params.extend[0]), extendCode(params.extend[1])};
    source->setStage(imaging::AxialRowConverter::create(source->fill(target.matrix), functions, geometry));
  } else {
    RadialShadingParams params;
    readRadialShadingParams(params, dictionary);
    const float* c = params.coords;
    const imaging::RadialGeometry geometry{c[0], c[1], c[2], c[3], c[4], c[5], params.domain[0], params.domain[1],
                                           extendCode(params.extend[0]), extendCode(params.extend[1])};
    source->setStage(imaging::RadialRowConverter::create(source->fill(target.matrix), functions, geometry));
  }
  // paintRow uses the stage without a null check, so a source without one must not leave this
  // function. An unusable type 1 matrix ends here too.
  if (!source->hasStage()) return nullptr;
  return source;
}

}  // namespace

bool usableShadingMatrix(const imaging::Matrix& m) {
  const float det = m.a * m.d - m.b * m.c;
  if (std::abs(det) >= 1) return true;
  // Tests that entry / det stays below FLT_MAX without dividing. A scale of 0.001 has a det of
  // about 0.000001 and passes; a 1 with b, c and d 0 makes big 0, which is not above 1, and fails.
  // An all-zero matrix fails too, as the comparison is strict.
  const float big = std::abs(det) * kFloatMax;
  return big > std::abs(m.a) && big > std::abs(m.b) && big > std::abs(m.c) && big > std::abs(m.d);
}

ShadingSource::ShadingSource(AppContext& context, const ShadingTarget& target, std::unique_ptr<Shading> shading)
    : m_context(context), m_target(target), m_shading(std::move(shading)),
      m_components(std::max(target.destination->components(), 1)) {
  TransientHeap& heap = context.transientHeap();
  const std::vector<float>& background = m_shading->background();
  // Converted once here, so that row can copy ready destination bytes. While m_background is
  // empty, row leaves unpainted pixels at shape 0.
  if (!background.empty()) {
    m_background.resize(size_t(m_components));
    ColorToBytes(heap, *m_shading->colorSpace(), *target.destination, nullptr)
        .convert(m_background.data(), 1, background.data());
  }
  imaging::Matrix inverse;
  if (!m_shading->hasBBox() || !usableShadingMatrix(target.matrix) || imaging::invertMatrix(inverse, target.matrix) == 0) {
    return;
  }
  // The BBox, cut down to the device rectangle widened by two pixels, so
  // that a huge box gives a small path.
  const IntRect& r = target.rect;
  FloatRect area{};
  // Brings the widened device rectangle back into shading space, where the BBox is given, so that
  // the two can be intersected.
  imaging::transformRect(area, FloatRect{r.x0 - 2.0f, r.y0 - 2.0f, r.x1 + 2.0f, r.y1 + 2.0f}, inverse);
  const FloatRect& box = m_shading->bbox();
  FloatRect clip{std::max(box.x0, area.x0), std::max(box.y0, area.y0), std::min(box.x1, area.x1),
                 std::min(box.y1, area.y1)};
  // If the box and the area do not meet, the width or height becomes 0 instead of negative: x0 50
  // and x1 20 give x1 50.
  clip.x1 = std::max(clip.x0, clip.x1);
  clip.y1 = std::max(clip.y0, clip.y1);
  const imaging::Path path = imaging::Path::rectangle(heap, clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
  // The object lives in the transient heap, and this class does not delete it.
  m_bboxCoverage = new (heap.alloc(sizeof(imaging::PathCoverageSource))) imaging::PathCoverageSource(
      heap, imaging::RasterBounds{r.x0, r.y0, r.x1, r.y1, r.x0, r.x1}, path, target.matrix, false);
  // One byte per column of the rectangle is enough, as row cuts its span to the rectangle first.
  m_coverage.resize(size_t(std::max(0, r.x1 - r.x0)));
}

// Defined here because deleting m_shading needs the complete Shading type, which the header only
// declares.
ShadingSource::~ShadingSource() = default;

void ShadingSource::row(int32_t y, int32_t x0, int32_t x1, uint8_t* colour, uint8_t* shape) {
  if (x0 >= x1) return;
  // Nothing is painted outside the rectangle and the BBox's device box.
  const IntRect area =
      m_bboxCoverage != nullptr ? IntRect::intersect(m_target.rect, m_bboxCoverage->bounds) : m_target.rect;
  // Clears the full span first, so that pixels cut off at either side, or by the early return
  // below, report shape 0.
  std::memset(shape, 0, size_t(x1 - x0));
  const int32_t first = std::max(x0, area.x0);
  const int32_t end = std::min(x1, area.x1);
  if (y < area.y0 || y >= area.y1 || first >= end) return;
  // Both pointers move to the first pixel kept: from x0 0 to first 10 with 3 components, colour
  // moves 30 bytes and shape 10.
  colour += ptrdiff_t{first - x0} * m_components;
  shape += first - x0;
  paintRow(y, first, end, colour, shape);
  const size_t width = size_t(end - first);
  // Has to run before the coverage step, so that the background is clipped by the BBox as well.
  if (!m_background.empty()) {
    for (size_t i = 0; i < width; ++i) {
      if (shape[i] != 0) continue;
      std::memcpy(colour + i * size_t(m_components), m_background.data(), size_t(m_components));
      shape[i] = 255;
    }
  }
  if (m_bboxCoverage != nullptr) {
    m_bboxCoverage->setRow(y);
    m_bboxCoverage->coverageRow(first, end, m_coverage.data());
    // Adding 127 rounds to nearest: shape 255 with coverage 128 gives 32767 / 255 = 128, and shape
    // 0 stays 0.
    for (size_t i = 0; i < width; ++i) shape[i] = static_cast<uint8_t>((shape[i] * m_coverage[i] + 127) / 255);
  }
}

std::unique_ptr<ShadingSource> makeShadingSource(AppContext& context, const store::Dictionary& dictionary,
                                                 const store::Dictionary* resources, const ShadingTarget& target) {
  const int32_t type = dictionary.getInteger("ShadingType");
  if (type < 1 || type > 7) raiseMalformedData();
  auto shading = std::make_unique<Shading>(context, dictionary, resources, target.forShOperator);
  // Tested after the Shading is built, so a malformed shared entry raises even for an empty
  // rectangle, and before any source is made, since a source needs the colour space.
  if (shading->colorSpace() == nullptr || target.rect.x0 >= target.rect.x1 || target.rect.y0 >= target.rect.y1) {
    return nullptr;
  }
  if (type <= 3) return makeGradientSource(context, target, std::move(shading), type);
  return makeMeshShadingSource(context, target, std::move(shading), type);
}

}  // namespace quorrin::pdf::render
