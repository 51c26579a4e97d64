/*
 * Turns clip-path and mask elements into device-space coverage. A clip path becomes a region: its
 * tree is walked under its own style context, the filled shapes and glyph outlines are united, and
 * each level is narrowed by its own clip, which may lead back into the same walk for another clip
 * path. A mask is painted into an RGB raster whose luminance becomes the mask values, paired with
 * a coverage source for the mask rectangle. Both evaluations first look at a guard list kept in
 * the render pass, so cyclic references end instead of recursing forever.
 */
#include "arearender/clip_paths.h"

#include <algorithm>

#include "arearender/area_attributes.h"
#include "arearender/element_bounds.h"
#include "arearender/glyph_runs.h"
#include "arearender/paint_dispatch.h"
#include "arearender/paint_state.h"
#include "arearender/path_data.h"
#include "arearender/style_scope.h"
#include "dom/traversal.h"
#include "foundation/string.h"
#include "raster/canvas.h"
#include "raster/color_space.h"
#include "raster/path_fill_source.h"
#include "raster/plane_buffer.h"
#include "raster/raster_planes.h"
#include "raster/tracked_alloc.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"
#include "vocabulary/attribute_configs.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;
using quorrin::FloatRect;
using quorrin::IntRect;

// Shared limit for three separate counts: clip paths under evaluation, masks under evaluation, and
// pass.depth for groups nested in a clip path.
constexpr int32_t kMaxClipNesting = 64;

imaging::ClipRegion emptyRegion() { return imaging::ClipRegion(IntRect{0, 0, 0, 0}); }

imaging::ClipRegion unite(const imaging::ClipRegion& a, const imaging::ClipRegion& b) {
  return imaging::ClipRegion::combine(imaging::ClipRegion::kUnion, a, b);
}

imaging::ClipRegion intersect(const imaging::ClipRegion& a, const imaging::ClipRegion& b) {
  return imaging::ClipRegion::combine(imaging::ClipRegion::kIntersection, a, b);
}

// Pushes an element on a guard list for the life of the entry.
class Guard {
 public:
  // The entry lives inside the guard and the list head points at it, so a guard must not be copied
  // and guards must end in reverse order of creation. The old head is saved in the entry before
  // the head is replaced.
  Guard(const GuardEntry*& list, const mdom::Node& element) : m_list(list), m_entry{&element, list} { list = &m_entry; }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  ~Guard() { m_list = m_entry.next; }

 private:
  const GuardEntry*& m_list;
  GuardEntry m_entry;
};

// The depth of the clip evaluations under way.
int32_t guardDepth(const GuardEntry* list) {
  int32_t n = 0;
  for (; list != nullptr; list = list->next) ++n;
  return n;
}

// `region` narrowed by the element's own clip reference.
imaging::ClipRegion ownClip(RenderPass& pass, const StyleScope& scope, const PaintState& state,
                            imaging::ClipRegion region, const IntRect& bounds) {
  // An element reference takes precedence over path data, and with neither the region passes
  // through unchanged. The reference branch re-enters clipRegionFor, where the clip guard stops
  // cycles.
  quorrin::TransientHeap& heap = pass.app->transientHeap();
  const ElementEffects& e = scope.effects();
  if (!e.clipPathElement.isNull()) {
    return intersect(region, clipRegionFor(pass, e.clipPathElement, scope.element(), bounds));
  }
  if (!e.clipPathValue.isNull()) {
    return clipRegionToPath(heap, region, buildPathFromData(heap, e.clipPathValue), bounds, state.transform());
  }
  return region;
}

imaging::ClipRegion buildClipRegion(RenderPass& pass, StyleContext& styles, const mdom::Node& group,
                                    const IntRect& bounds);

// The region of one shape or text element of a clip path.
imaging::ClipRegion childRegion(RenderPass& pass, StyleContext& styles, const mdom::Node& child,
                                const IntRect& bounds) {
  quorrin::TransientHeap& heap = pass.app->transientHeap();
  StyleScope scope(styles, child);
  // The state gets no clip, no mask and opacity 1, since only its transform is wanted here. The
  // child's own clip is applied to the finished region by ownClip instead.
  PaintState state(pass, child, mdom::Node(), uft::Value(), mdom::Node(), 1);
  const bool evenOdd = scope.fillStroke().clipRuleEvenOdd != 0;
  imaging::ClipRegion covered = emptyRegion();
  if (kindOf(child) == kShapeKind) {
    const imaging::Path path = buildPathFromData(heap, attributeOf(child, kPathAttribute));
    imaging::PathFillSource coverage(heap, imaging::rasterBounds(bounds), path, state.transform(), evenOdd);
    covered = imaging::ClipRegion::fromCoverage(bounds, coverage);
  } else {
    const uft::Value glyphs = attributeOf(child, kGlyphsAttribute);
    for (GlyphRunIterator runs(glyphs, state.transform()); runs.valid(); runs.next()) {
      // Each run is filled on its own and then united. In a single even-odd path, overlapping
      // glyphs of different runs would cancel each other out.
      imaging::Path outlines(heap);
      appendGlyphOutlines(runs, state.transform(), 0, runs.glyphCount(), outlines);
      // The outlines already carry the state's transform from appendGlyphOutlines, so they are
      // filled under the identity. The shape branch hands over the untransformed path together
      // with the matrix.
      imaging::PathFillSource coverage(heap, imaging::rasterBounds(bounds), outlines, imaging::Matrix{}, evenOdd);
      covered = unite(covered, imaging::ClipRegion::fromCoverage(bounds, coverage));
    }
  }
  return ownClip(pass, scope, state, std::move(covered), bounds);
}

imaging::ClipRegion buildClipRegion(RenderPass& pass, StyleContext& styles, const mdom::Node& group,
                                    const IntRect& bounds) {
  // The group's scope and state stay alive during the walk, so that children inherit its style and
  // build on its transform.
  StyleScope scope(styles, group);
  PaintState state(pass, group, mdom::Node(), uft::Value(), mdom::Node(), 1);
  // Starting from nothing means that a clip path without usable children lets nothing through.
  imaging::ClipRegion result = emptyRegion();
  mdom::Node child = group;
  child.traversal()->moveToChild(child, 0, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
    switch (kindOf(child)) {
      case kGroupKind:
      case kContainerKind:
        // Groups beyond the limit add nothing to the union, so excessive nesting shrinks the
        // visible area rather than widening it.
        if (pass.depth < kMaxClipNesting) {
          ++pass.depth;
          result = unite(result, buildClipRegion(pass, styles, child, bounds));
          --pass.depth;
        }
        break;
      case kShapeKind:
        if (!attributeOf(child, kPathAttribute).isNull()) {
          result = unite(result, childRegion(pass, styles, child, bounds));
        }
        break;
      case kTextKind:
        if (!attributeOf(child, kGlyphsAttribute).isNull()) {
          result = unite(result, childRegion(pass, styles, child, bounds));
        }
        break;
      default:
        break;
    }
  }
  // The group's own clip is applied once, after the union, and so narrows all its children
  // together.
  return ownClip(pass, scope, state, std::move(result), bounds);
}

// The object-bounding-box units: the unit square fitted onto a non-empty box.
imaging::Matrix boxMatrix(const FloatRect& box) { return fitRectMatrix(box, FloatRect{0, 0, 1, 1}, 1); }

// The luminance of the RGB plane `colour` over `bounds` as mask values:
// 16-bit fixed-point weights that sum to 65536.
quorrin::RCPtr<imaging::MaskLayer> luminanceMask(quorrin::AppContext& context, const imaging::RasterView& colour,
                                                 const IntRect& bounds) {
  // The weights are about 0.30, 0.59 and 0.11. White gives 255 * 65536 >> 16 = 255, so the largest
  // sum fits 32 bits and the result fits a byte; pure red gives 19712 * 255 >> 16 = 76.
  constexpr uint32_t kr = 19712, kg = 38656, kb = 7168;
  static_assert(kr + kg + kb == 65536);
  quorrin::RCPtr<imaging::MaskLayer> mask = quorrin::newCounted<imaging::MaskLayer>(context, bounds, 0);
  uint8_t* value = mask->values();
  const int32_t step = colour.layout.sampleStep;
  for (int32_t y = bounds.y0; y < bounds.y1; ++y) {
    for (int32_t x = bounds.x0; x < bounds.x1; ++x) {
      const uint8_t* c = colour.pixel(x, y);
      *value++ = static_cast<uint8_t>((kr * c[0] + kg * c[step] + kb * c[2 * step]) >> 16);
    }
  }
  return mask;
}

}  // namespace

imaging::ClipRegion clipRegionToPath(quorrin::TransientHeap& heap, const imaging::ClipRegion& region,
                                     const imaging::Path& path, const IntRect& bounds, const imaging::Matrix& matrix) {
  // This fill is even-odd whatever the element's clip rule says: a rectangle inside another in the
  // same path leaves a hole in either drawing direction. Coverage is evaluated only over the
  // region's own bounds, as an intersection cannot reach outside them.
  imaging::PathFillSource coverage(heap, imaging::rasterBounds(bounds), path, matrix, true);
  return intersect(region, imaging::ClipRegion::fromCoverage(region.bounds(), coverage));
}

imaging::ClipRegion clipRegionFor(RenderPass& pass, const mdom::Node& clipPath, const mdom::Node& element,
                                  const IntRect& bounds) {
  quorrin::TransientHeap& heap = pass.app->transientHeap();
  // A clip path reached again inside itself clips nothing there.
  if (guarded(pass.clipGuard, clipPath) || guardDepth(pass.clipGuard) >= kMaxClipNesting) {
    // The full bounds leave the caller's intersection unchanged. The same answer ends a chain of
    // distinct clip paths once 64 are under way.
    return imaging::ClipRegion(bounds);
  }
  // The entry is pushed only after the check above, which would otherwise find this very clip path
  // and always give up.
  Guard guard(pass.clipGuard, clipPath);
  // The clip path's content inherits from the defaults, never from the
  // element it clips.
  StyleContext styles(*pass.app);
  StyleScope root(styles);
  imaging::Matrix units;
  if (isKeyword(attributeOf(clipPath, kClipPathUnitsAttribute), "objectBoundingBox")) {
    const FloatRect box = objectBoundingBox(heap, element);
    // The negated comparisons also catch NaN and the inverted box of an element without geometry.
    // Here everything is clipped away, unlike the re-entry case, which clips nothing.
    if (!(box.x0 < box.x1) || !(box.y0 < box.y1)) return emptyRegion();
    units = boxMatrix(box);
  }
  // Not used by name, but it must live until buildClipRegion returns, because the states opened
  // there build on its matrix. For a box from (10, 20) to (110, 70), the content point (0.5, 0.5)
  // lands on (60, 45); without box units the matrix stays the identity.
  PaintState unitsState(pass, units, nullptr);
  return buildClipRegion(pass, styles, clipPath, bounds);
}

imaging::LayerMask applyMask(RenderPass& pass, const PaintState& state, const mdom::Node& mask,
                             const IntRect& layerBounds) {
  // An empty LayerMask tells the caller that the mask is declined. Masks have their own guard
  // list, so clip paths under evaluation do not count here.
  if (guarded(pass.maskGuard, mask) || guardDepth(pass.maskGuard) >= kMaxClipNesting) return imaging::LayerMask{};
  Guard guard(pass.maskGuard, mask);
  quorrin::AppContext& context = *pass.app;
  quorrin::TransientHeap& heap = context.transientHeap();
  StyleScope scope(pass, mask);
  const bool userUnits = isKeyword(attributeOf(mask, kMaskUnitsAttribute), "userSpaceOnUse");
  const bool contentInBox = isKeyword(attributeOf(mask, kMaskContentUnitsAttribute), "objectBoundingBox");
  const FloatRect box = objectBoundingBox(heap, state.node());
  const bool emptyBox = !(box.x0 < box.x1) || !(box.y0 < box.y1);
  if (contentInBox && emptyBox) return imaging::LayerMask{};

  // The mask's content painted into an RGB raster cleared to black, which
  // its canvas starts as.
  imaging::PlaneSetRequest layout;
  // There is no alpha sample: places the content leaves unpainted stay black and so get the mask
  // value 0.
  layout.count = 3;
  layout.bytesPerPixel = 3;
  layout.rect = layerBounds;
  const imaging::PlaneTriple planes = imaging::rasterPlanes(context, layout, layerBounds);
  const quorrin::RCPtr<imaging::ColorSpace> rgb = imaging::getDeviceColorSpace(context, imaging::kFamilyRgb);
  imaging::PlanesSourceMaker black(context, planes);
  imaging::Canvas& canvas = *imaging::newTracked<imaging::Canvas>(heap, context, imaging::rasterBounds(layerBounds),
                                                                  planes, *rgb, layout, black, false);
  {
    // Both states end with this block, before the raster is read for its luminance. The first
    // redirects painting to the canvas and sets the content units; the second applies the mask
    // element's own clip.
    PaintState content(pass, contentInBox ? boxMatrix(box) : imaging::Matrix{}, &canvas);
    PaintState element(pass, mask, scope.effects().clipPathElement, scope.effects().clipPathValue, mdom::Node(), 1);
    paintChildren(pass, mask);
  }

  imaging::LayerMask result;
  result.values = luminanceMask(context, *planes.colour, layerBounds);
  // The mask region, in the masked element's user space.
  float x, y, w, h;
  const float bw = box.x1 - box.x0;
  const float bh = box.y1 - box.y0;
  // In box units the attributes are fractions of the box, and the defaults add a margin of a tenth
  // on every side: a box from 10 to 110 gives x = 0 and w = 120.
  if (!userUnits) {
    x = box.x0 + numberAttribute(mask, kMaskXAttribute, -0.1f) * bw;
    y = box.y0 + numberAttribute(mask, kMaskYAttribute, -0.1f) * bh;
    w = numberAttribute(mask, kMaskWidthAttribute, 1.2f) * bw;
    h = numberAttribute(mask, kMaskHeightAttribute, 1.2f) * bh;
  } else {
    // Here the attributes are plain user-space lengths, and only the defaults come from the box.
    // They describe the same rectangle as the defaults of the other branch.
    x = numberAttribute(mask, kMaskXAttribute, static_cast<float>(double{box.x0} - 0.1 * bw));
    y = numberAttribute(mask, kMaskYAttribute, static_cast<float>(double{box.y0} - 0.1 * bh));
    w = numberAttribute(mask, kMaskWidthAttribute, static_cast<float>(1.2 * bw));
    h = numberAttribute(mask, kMaskHeightAttribute, static_cast<float>(1.2 * bh));
  }
  const imaging::Path region = imaging::Path::rectangle(heap, x, y, w, h);
  // Made in the heap because the result refers to it after this call returns, so it has to be used
  // before that heap memory is released.
  result.coverage =
      heap.make<imaging::PathFillSource>(heap, imaging::rasterBounds(layerBounds), region, state.transform(), true);
  return result;
}

}  // namespace mrend
