#include "raster/paint_device.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "raster/canvas.h"
#include "raster/channel_converter.h"
#include "raster/compositing_rule.h"
#include "raster/device_pixels.h"
#include "raster/fill_rows.h"
#include "raster/glyph_run_source.h"
#include "raster/layer_compositing.h"
#include "raster/painted_pixels.h"
#include "raster/path.h"
#include "raster/pixel_stage.h"
#include "raster/raster_planes.h"
#include "raster/stroker.h"
#include "raster/tracked_alloc.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

// Groups nested deeper than this paint straight into the group around them,
// so that a file cannot make a target-sized raster per nesting level.
constexpr size_t kMaxGroupRasters = 6;
// How many rows ahead of compositing a paint asks for the target's rows.
constexpr int32_t kPrefetchRows = 16;

// The coverage of a clip path's fill in a heap of its own, which lives as
// long as the clip mask that reads it.
class PathRows {
 public:
  PathRows(AppContext& context, const IntRect& clip, const Path& path, const Matrix& matrix, bool evenOdd)
      : m_heap(context, 4096, 1024), m_rows(*m_heap.make<FillRows>(m_heap, clip, path, matrix, evenOdd, nullptr)) {}

  // Where the fill reaches inside the clip; empty when nowhere.
  [[nodiscard]] IntRect bounds() const { return m_rows.empty() ? IntRect{0, 0, 0, 0} : m_rows.bounds(); }

  // Writes the coverage of row y over the bounds' columns.
  void row(int32_t y, uint8_t* out) { m_rows.row(y, out); }

 private:
  TransientHeap m_heap;
  FillRows& m_rows;
};

// The box, in the path's space, of the one rectangle along the device's
// axes under `m` that a path draws (a move and three lines, closed or lined
// back to the start, with moves before or after it, its sides not of zero
// length); false for any other path.
bool rectangleOf(const Matrix& m, const Path& path, FloatRect& out) {
  if (!((m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0))) return false;
  int32_t first = 0;
  int32_t last = path.count();
  while (first + 1 < last && path.at(first + 1).kind == kMoveTo) ++first;
  while (last > first && path.at(last - 1).kind == kMoveTo) --last;
  if (last > first && path.at(last - 1).kind == kClose) --last;
  const PathPoint& p0 = path.at(first);
  if (last - first == 5 && path.at(last - 1).kind == kLineTo && path.at(last - 1).x == p0.x &&
      path.at(last - 1).y == p0.y) {
    --last;
  }
  if (last - first != 4 || p0.kind != kMoveTo) return false;
  const PathPoint* p[4] = {&p0, &path.at(first + 1), &path.at(first + 2), &path.at(first + 3)};
  for (int i = 1; i < 4; ++i) {
    if (p[i]->kind != kLineTo) return false;
  }
  for (int i = 0; i < 4; ++i) {
    const PathPoint& a = *p[i];
    const PathPoint& b = *p[(i + 1) % 4];
    if (a.x != b.x && a.y != b.y) return false;
  }
  if (p[0]->x == p[2]->x || p[0]->y == p[2]->y || p[1]->x == p[3]->x || p[1]->y == p[3]->y) return false;
  out = FloatRect{std::min({p[0]->x, p[1]->x, p[2]->x}), std::min({p[0]->y, p[1]->y, p[2]->y}),
                  std::max({p[0]->x, p[1]->x, p[2]->x}), std::max({p[0]->y, p[1]->y, p[2]->y})};
  return true;
}

// Sends the colour of the pixels of `rect` whose composite weight (in
// `weights`) lies strictly between 0 and 255 through the level table, as
// the compositing program does with a paint's partly covered colour.
void mapPartlyWeighted(const RasterView& weights, const RasterView& colour, const IntRect& rect, const uint8_t* table) {
  const PixelLayout& l = colour.layout;
  for (int32_t y = rect.y0; y < rect.y1; ++y) {
    const uint8_t* w = weights.pixel(rect.x0, y);
    uint8_t* c = colour.pixel(rect.x0, y);
    for (int32_t x = rect.x0; x < rect.x1; ++x, w += weights.layout.pixelStep, c += l.pixelStep) {
      if (*w == 0 || *w == 255) continue;
      for (int32_t k = 0; k < l.samples(); ++k) c[k * l.sampleStep] = table[c[k * l.sampleStep]];
    }
  }
}

// Composites the planes `layer` (shape, alpha and premultiplied colour in
// `space`; an absent shape or alpha counts as full) onto `target` over
// `rect` within `clip`, weighted by the alpha of `coverage` and of `mask`
// (either may be null) and by the constant `alpha` (0..1), through the
// layer compositor, which converts the colour to the target's space. Under
// the target's level table, the colour of every pixel weighed partly
// (neither 0 nor 255 in all) goes through the table, as a paint's partly
// covered colour does.
void compositeOnto(AppContext& context, Canvas& target, const IntRect& rect, const ClipRegion* clip,
                   PixelStage* coverage, PixelStage* mask, const ColorSpace& space, const PlaneTriple& layer,
                   float alpha) {
  PlaneTriple planes = target.planes();
  // A level table belongs to a client canvas, which has no shape plane: the
  // composite leaves its weights in that slot (the shape of what it adds,
  // united with zero), which then pick the pixels the table maps. A canvas
  // with a shape plane of its own keeps it and goes unmapped.
  const uint8_t* table = planes.shape == nullptr ? target.levelTable() : nullptr;
  if (table != nullptr) {
    PlaneSetRequest weights;
    weights.colour = false;
    weights.shapeKind = 2;
    planes.shape = rasterPlanes(context, weights, rect).shape;
  }
  PlainRasterLayer destination(context, target.colourSpace(), planes);
  PlainRasterLayer source(context, space, layer);
  compositeLayer(destination, rect, clip, coverage, mask, source, nullptr, alpha);
  if (table != nullptr) mapPartlyWeighted(*planes.shape, *planes.colour, rect, table);
}

}  // namespace

// An open group layer and what the device painted into before: a page
// target's group raster, or a canvas layer.
struct PaintDevice::Layer {
  Layer(const PageTarget& parent, const PageTarget* parentKnockout, const IntRect& bounds, GroupKind kind,
        const PageTarget* knockout, ClipStack clip)
      : raster(std::in_place, parent, parentKnockout, bounds, kind),
        bounds(bounds),
        parentTarget(parent),
        parentKnockout(knockout),
        parentClip(std::move(clip)) {}
  Layer(Canvas* parent, ClipStack clip)
      : bounds{0, 0, 0, 0},
        parentTarget{},
        parentKnockout(nullptr),
        parentCanvas(parent),
        parentClip(std::move(clip)) {}

  std::optional<GroupRaster> raster;
  IntRect bounds;
  PageTarget parentTarget;
  const PageTarget* parentKnockout;
  Canvas* parentCanvas = nullptr;
  ClipStack parentClip;
};

PaintDevice::PaintDevice(AppContext& context, const PageTarget& target, bool opacityOnly)
    : m_context(context), m_target(target), m_clip(target.bounds()), m_opacityOnly(opacityOnly) {}

PaintDevice::PaintDevice(AppContext& context, Canvas& canvas)
    : m_context(context),
      m_target{},
      m_canvas(&canvas),
      m_clip(ClipRegion(drawableRect(canvas.bounds()))),
      m_opacityOnly(false) {}

PaintDevice::~PaintDevice() = default;

void PaintDevice::clipPath(const Path& path, const Matrix& m, bool evenOdd) {
  // A rectangle along the device's axes clips to the whole pixels it
  // touches, with no mask.
  FloatRect box{};
  if (rectangleOf(m, path, box)) {
    FloatRect device{};
    transformRect(device, box, m);
    const IntRect rect = outwardPixels(device.x0, device.y0, device.x1, device.y1);
    if (rect.x0 < rect.x1 && rect.y0 < rect.y1) {
      m_clip.narrow(rect);
      return;
    }
  }
  auto rows = std::make_shared<PathRows>(m_context, m_clip.rect(), path, m, evenOdd);
  m_clip.narrow(
      rows->bounds(), [rows](int32_t y, uint8_t* out) { rows->row(y, out); }, true);
}

void PaintDevice::fillPath(const Path& path, const Matrix& m, bool evenOdd, const DevicePaint& paint) {
  FloatRect box{};
  FillRows rows(m_context.transientHeap(), m_clip.rect(), path, m, evenOdd, rectangleOf(m, path, box) ? &box : nullptr);
  if (rows.empty()) return;
  paintCoverage(
      rows.bounds(), [&](int32_t y, uint8_t* out) { rows.row(y, out); }, paint);
}

void PaintDevice::strokePath(const Path& path, const Matrix& m, const StrokeParams& params, const DevicePaint& paint) {
  TransientHeap& heap = m_context.transientHeap();
  Path outline(heap);
  // The stroker draws hairlines one device pixel wide itself.
  Stroker(params, m_clip.rect(), m).strokePath(heap, path, outline);
  fillPath(outline, m, false, paint);
}

void PaintDevice::paintCoverage(const IntRect& b, const RowCoverage& rowCoverage, const DevicePaint& paint) {
  if (b.x0 >= b.x1 || b.y0 >= b.y1) return;
  if (paint.pattern != nullptr) return (*paint.pattern)(b, rowCoverage);
  composite(b, rowCoverage, paint.colour, nullptr, paint.style);
}

void PaintDevice::paintColours(const IntRect& b, const RowCoverage& rowCoverage, const RowColours& colours,
                               const PaintStyle& style) {
  if (b.x0 >= b.x1 || b.y0 >= b.y1) return;
  composite(b, rowCoverage, nullptr, &colours, style);
}

void PaintDevice::composite(const IntRect& b, const RowCoverage& rowCoverage, const uint8_t* colour,
                            const RowColours* varying, const PaintStyle& style) {
  const int32_t channels = m_target.gray ? 1 : 3;
  const size_t width = size_t(b.x1 - b.x0);
  const bool varies = varying != nullptr;
  std::vector<uint8_t> colours(varies ? width * size_t(channels) : 0);
  std::vector<uint8_t> shapes(varies ? width : 0);
  std::vector<uint8_t> covered(width);
  const PaintCompositor compositor(area(b, style));
  const ClipMask* mask = m_clip.mask();
  // Rows ahead of the one composited, the target's pixels at both ends of
  // the row and the clip mask's row are asked from memory: the rows of a
  // small paint on a large target then come in together instead of each
  // stalling the compositor in turn. (The asks stay in this loop: GCC drops
  // a helper made only of them as having no effect.)
  int32_t asked = b.y0;
  for (int32_t y = b.y0; y < b.y1; ++y) {
    for (const int32_t until = std::min(b.y1, y + kPrefetchRows); asked < until; ++asked) {
      __builtin_prefetch(m_target.pixelAt(b.x0, asked), 1);
      __builtin_prefetch(m_target.pixelAt(b.x1 - 1, asked), 1);
      if (mask != nullptr) __builtin_prefetch(mask->place(b.x0, asked));
    }
    rowCoverage(y, covered.data());
    if (!varies) {
      compositor.compositeRow(y, b.x0, b.x1 - b.x0, covered.data(), colour, 0, style.alpha);
      continue;
    }
    (*varying)(y, b.x0, b.x1, colours.data(), shapes.data());
    bytemath::multiplyRow(covered.data(), shapes.data(), b.x1 - b.x0, covered.data());
    compositor.compositeRow(y, b.x0, b.x1 - b.x0, covered.data(), colours.data(), channels, style.alpha);
  }
}

void PaintDevice::paintGlyphs(GlyphStrike& strike, const Matrix& textMatrix, const GlyphPosition* glyphs, int32_t count,
                              const DevicePaint& paint) {
  GlyphRunSource run(m_context.transientHeap(), m_clip.rect(), strike, textMatrix, glyphs, count);
  const IntRect bounds = IntRect::intersect(run.bounds, m_clip.rect());
  paintCoverage(
      bounds,
      [&](int32_t y, uint8_t* out) {
        run.setRow(y);
        std::memcpy(out, run.rowCoverage() + (bounds.x0 - run.bounds.x0), size_t(bounds.x1 - bounds.x0));
      },
      paint);
}

const PageTarget* PaintDevice::knockoutBackdrop(const IntRect& paints) {
  // The backdrop of a knockout run grows with what the run paints.
  if (m_knockoutRun && m_knockout == &m_runBackdrop.target()) m_runBackdrop.cover(m_target, paints);
  return m_knockout;
}

PaintArea PaintDevice::area(const IntRect& paints, const PaintStyle& style) {
  const PageTarget* knockout = knockoutBackdrop(paints);
  const SpanKernel blend = blendKernelFor(style.blendMode, m_target.gray);
  if (blend != nullptr) m_blended = true;
  return PaintArea{&m_target,     m_clip.rect(), m_clip.mask(),   style.softMask,
                   m_opacityOnly, blend,         style.blendMode, knockout};
}

PaintDevice::GroupStart PaintDevice::beginGroup(GroupKind kind, const IntRect& bounds, const PaintStyle& style) {
  const bool blends = blendKernelFor(style.blendMode, m_target.gray) != nullptr;
  const bool plain = !kind.isolated && kind.knockout == (m_knockout != nullptr) && style.alpha == 1.0f && !blends &&
                     style.softMask == nullptr;
  if (plain || m_layers.size() >= kMaxGroupRasters) return GroupStart::kStraight;
  if (bounds.x0 >= bounds.x1 || bounds.y0 >= bounds.y1) return GroupStart::kNothing;
  const PageTarget* parentKnockout = knockoutBackdrop(bounds);
  m_layers.push_back(std::make_unique<Layer>(m_target, parentKnockout, bounds, kind, m_knockout, m_clip));
  const GroupRaster& raster = *m_layers.back()->raster;
  m_target = raster.target();
  m_knockout = raster.knockoutBase();
  m_clip.narrow(bounds);
  return GroupStart::kLayer;
}

std::unique_ptr<PaintDevice::Layer> PaintDevice::popLayer() {
  std::unique_ptr<Layer> layer = std::move(m_layers.back());
  m_layers.pop_back();
  m_target = layer->parentTarget;
  if (!layer->raster) m_canvas = layer->parentCanvas;
  m_knockout = layer->parentKnockout;
  m_clip = std::move(layer->parentClip);
  return layer;
}

void PaintDevice::endGroup(const PaintStyle& style) {
  const std::unique_ptr<Layer> layer = popLayer();
  layer->raster->compositeInto(m_context, area(layer->bounds, style), style.alpha);
}

void PaintDevice::dropGroup() { (void)popLayer(); }

void PaintDevice::beginLayer() {
  TransientHeap& heap = m_context.transientHeap();
  Canvas& parent = *m_canvas;
  // Pixels outside the clip never reach the parent: the layer covers the
  // parent's drawable pixels within it. It holds the group's own result,
  // premultiplied colour in the parent's channels and an alpha, and starts
  // transparent: its planes are cleared where they lie, and the canvas
  // starts as what they hold.
  const IntRect rect = IntRect::intersect(drawableRect(parent.bounds()), m_clip.rect());
  PlaneSetRequest layout;
  layout.count = parent.layout().count;
  layout.bytesPerPixel = layout.count;
  layout.colour = parent.layout().colour;
  layout.alphaKind = 3;
  layout.rect = rect.x0 < rect.x1 && rect.y0 < rect.y1 ? rect : IntRect{rect.x0, rect.y0, rect.x0, rect.y0};
  const PlaneTriple planes = rasterPlanes(m_context, layout, layout.rect);
  auto* transparent = heap.make<PlanesSourceMaker>(m_context, planes);
  Canvas* layer = newTracked<Canvas>(heap, m_context, rasterBounds(layout.rect), planes, parent.colourSpace(), layout,
                                     *transparent, false);
  m_layers.push_back(std::make_unique<Layer>(&parent, m_clip));
  m_canvas = layer;
}

void PaintDevice::endLayer(float opacity, const LayerMaskMaker* makeMask) {
  TransientHeap& heap = m_context.transientHeap();
  TransientHeapMark mark(heap);
  Canvas& own = *m_canvas;
  const ClipStack clip = std::move(m_clip);
  const std::unique_ptr<Layer> layer = popLayer();
  const IntRect reach = IntRect::intersect(drawableRect(own.bounds()), clip.rect());
  // Only what the layer painted changes the parent: the clip narrowed to
  // those pixels spares the compositor the rest of the layer, and their box
  // bounds the mask.
  const PlaneTriple planes = own.planes();
  PaintedPixels paintedPixels(*planes.alpha);
  const ClipRegion painted =
      ClipRegion::combine(ClipRegion::kIntersection, *clip.spans(), ClipRegion::fromCoverage(reach, paintedPixels));
  const IntRect box = IntRect::intersect(painted.bounds(), paintedPixels.box());
  if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
  const LayerMask mask = makeMask != nullptr ? (*makeMask)(box) : LayerMask{};
  const IntRect rect = mask.found() ? IntRect::intersect(box, mask.coverage->bounds) : box;
  if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return;
  PixelStage* values = mask.found() ? &mask.values->source(heap, rect) : nullptr;
  // What the layer painted counts as painted by the parent: its alpha
  // serves as its shape too.
  const PlaneTriple content{planes.alpha, planes.alpha, planes.colour};
  const float alpha = float(floatToByte(opacity)) / 255.0f;
  compositeOnto(m_context, *m_canvas, rect, &painted, mask.coverage, values, own.colourSpace(), content, alpha);
}

void PaintDevice::paintSources(const IntRect& rect, PixelStage& coverage, PixelStage* shape, PixelStage& colour) {
  m_canvas->paint(rect, m_clip.spans(), coverage, shape, colour);
}

void PaintDevice::compositePlanes(const IntRect& rect, const ColorSpace& space, const PlaneTriple& layer) {
  compositeOnto(m_context, *m_canvas, rect, m_clip.spans(), nullptr, nullptr, space, layer, 1);
}

void PaintDevice::beginKnockout() {
  if (m_knockoutRun || m_knockout != nullptr) return;
  m_knockoutRun = true;
  m_knockout = &m_runBackdrop.target();
}

void PaintDevice::endKnockout() {
  if (!m_knockoutRun) return;
  m_knockoutRun = false;
  m_knockout = nullptr;
  m_runBackdrop = BackdropCopy();
}

}  // namespace quorrin::imaging
