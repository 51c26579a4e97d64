#include "raster/group_raster.h"

#include <cstring>
#include <optional>

#include "base/painted_rows.h"
#include "raster/blend_mode.h"
#include "raster/clip_region.h"
#include "raster/color_space.h"
#include "raster/layer_compositing.h"
#include "raster/mask_layer.h"
#include "raster/painted_pixels.h"
#include "raster/raster_pipeline.h"
#include "runtime/app_context.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

// `count` bytes, cleared when `cleared`.
std::unique_ptr<uint8_t[]> planeBytes(size_t count, bool cleared) {
  return std::unique_ptr<uint8_t[]>(cleared ? new uint8_t[count]() : new uint8_t[count]);
}

}  // namespace

GroupRaster::GroupRaster(const PageTarget& parent, const PageTarget* parentKnockout, const IntRect& bounds,
                         GroupKind kind)
    : m_kind(kind), m_bounds(bounds), m_channels(parent.gray ? 1 : 3) {
  const int32_t width = bounds.x1 - bounds.x0;
  const size_t pixels = size_t(width) * size_t(bounds.y1 - bounds.y0);
  // A non-isolated group's colour and alpha are its backdrop's, copied
  // below over every pixel: only an isolated group's start cleared.
  m_colour = planeBytes(pixels * size_t(m_channels), kind.isolated);
  m_alpha = planeBytes(pixels, kind.isolated);
  m_target = PageTarget{m_colour.get(), ptrdiff_t{width} * m_channels,
                        width,          bounds.y1 - bounds.y0,
                        m_channels,     {0, 1, 2},
                        parent.gray,    m_alpha.get(),
                        nullptr,        bounds.x0,
                        bounds.y0};
  if (!kind.isolated) {
    m_groupAlpha.assign(pixels, 0);
    m_target.groupAlpha = m_groupAlpha.data();
    const PageTarget& backdrop = parentKnockout != nullptr ? *parentKnockout : parent;
    // The backdrop's pixels into the group's packed ones: a row at a time
    // where the backdrop is packed alike (a parent group), else with the
    // channel offsets held for the row (the page's pixels).
    const bool packed = backdrop.pixelBytes == m_channels && backdrop.channels[0] == 0 &&
                        (m_channels == 1 || (backdrop.channels[1] == 1 && backdrop.channels[2] == 2));
    const int32_t* offsets = backdrop.channels;
    for (int32_t y = bounds.y0; y < bounds.y1; ++y) {
      const uint8_t* from = backdrop.pixelAt(bounds.x0, y);
      uint8_t* to = m_target.pixelAt(bounds.x0, y);
      uint8_t* alpha = m_target.alphaAt(bounds.x0, y);
      if (backdrop.alpha != nullptr) {
        std::memcpy(alpha, backdrop.alphaAt(bounds.x0, y), size_t(width));
      } else {
        std::memset(alpha, 255, size_t(width));
      }
      if (packed) {
        std::memcpy(to, from, size_t(width) * size_t(m_channels));
      } else if (m_channels == 3) {
        const int32_t r = offsets[0], g = offsets[1], b = offsets[2];
        for (int32_t i = 0; i < width; ++i, from += backdrop.pixelBytes, to += 3) {
          to[0] = from[r];
          to[1] = from[g];
          to[2] = from[b];
        }
      } else {
        for (int32_t i = 0; i < width; ++i, from += backdrop.pixelBytes) to[i] = from[offsets[0]];
      }
    }
  }
  if (kind.knockout) m_initial.cover(m_target, bounds);
}

void GroupRaster::compositeInto(AppContext& context, const PaintArea& area, float alpha) const {
  const IntRect& b = m_bounds;
  if (b.x0 >= b.x1 || b.y0 >= b.y1) return;
  // In a knockout group the group is one of its paints: its own result,
  // which an isolated group's planes are.
  if (area.knockout != nullptr && m_kind.isolated) {
    return compositeAsPaint(area, m_colour.get(), m_alpha.get(), alpha);
  }
  const PageTarget& parent = *area.target;
  TransientHeap& heap = context.transientHeap();
  TransientHeapMark mark(heap);
  const RCPtr<ColorSpace> space = getDeviceColorSpace(context, parent.gray ? kFamilyGray : kFamilyRgb);
  TargetViews to(parent);
  PlainRasterLayer destination(context, *space, to.planes());
  TargetViews from(m_target);
  // The backdrop a non-isolated group's raster holds under its result: the
  // one it started from, in a knockout group that group's initial
  // backdrop, else the parent as it still is. An isolated group's raster
  // holds its result alone.
  std::optional<TargetViews> initial;
  if (area.knockout != nullptr) initial.emplace(*area.knockout);
  const PlaneTriple backdrop = m_kind.isolated ? PlaneTriple{nullptr, nullptr, nullptr}
                               : initial       ? initial->planes()
                                               : to.planes();
  // The group's own alpha serves as its shape too: what the group painted
  // counts as painted by the parent.
  RasterView* own = m_kind.isolated ? from.alpha() : from.ownAlpha();
  BackdropHeldLayer layer(context, *space, PlaneTriple{own, own, from.colour()}, backdrop);
  if (area.knockout != nullptr) {
    // A non-isolated group's result is taken out of the backdrop first.
    std::vector<uint8_t> colour(size_t(b.x1 - b.x0) * size_t(b.y1 - b.y0) * size_t(m_channels));
    RasterView colourView = *from.colour();
    colourView.data = colour.data();
    RasterPipeline::run(context, b, PlaneTriple{nullptr, nullptr, &colourView}, nullptr,
                        layer.contentSource(b, destination.parameters()));
    return compositeAsPaint(area, colour.data(), m_groupAlpha.data(), alpha);
  }
  // Where the group painted nothing its result is transparent and leaves
  // the parent as it is: the composite keeps to the pixels it painted, in
  // their box.
  PaintedPixels painted(*own);
  const ClipRegion region = ClipRegion::fromCoverage(b, painted);
  const IntRect r = IntRect::intersect(region.bounds(), painted.box());
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return;
  // Each pixel's weight: the clip, the soft mask (a mask layer) and the
  // constant alpha, in single precision for an isolated group; a
  // non-isolated group composites at the byte of its alpha, as its paints'
  // weights do. Without a clip mask or that byte the coverage is full.
  const float byteAlpha = m_kind.isolated ? 1.0f : alpha;
  std::vector<uint8_t> clip;
  RasterView clipView{};
  std::optional<PlaneSource> coverage;
  if (area.clipMask != nullptr || byteAlpha < 1.0f) {
    const int32_t width = r.x1 - r.x0;
    clip.resize(size_t(width) * size_t(r.y1 - r.y0));
    const std::vector<uint8_t> full(size_t(width), 255);
    PaintArea clipOnly = area;
    clipOnly.softMask = nullptr;
    const PaintCompositor weights(clipOnly);
    for (int32_t y = r.y0; y < r.y1; ++y) {
      weights.weighRow(y, r.x0, width, full.data(), byteAlpha, clip.data() + size_t(y - r.y0) * size_t(width));
    }
    clipView = bytePlaneView(clip.data(), r);
    coverage.emplace(PlaneTriple{nullptr, &clipView, nullptr});
  }
  PixelStage* mask = area.softMask != nullptr ? &area.softMask->source(heap, r) : nullptr;
  const BlendMode* mode = blendModeObject(heap, area.blendMode);
  compositeLayer(destination, r, &region, coverage ? &*coverage : nullptr, mask, layer, mode,
                 m_kind.isolated ? alpha : 1.0f);
  if (parent.painted != nullptr) {
    parent.painted->note(IntRect{r.x0 - parent.x0, r.y0 - parent.y0, r.x1 - parent.x0, r.y1 - parent.y0});
  }
}

void GroupRaster::compositeAsPaint(const PaintArea& area, const uint8_t* colour, const uint8_t* ownAlpha,
                                   float alpha) const {
  const IntRect& b = m_bounds;
  const auto width = size_t(b.x1 - b.x0);
  std::vector<uint8_t> colours(width * size_t(m_channels));
  const PaintCompositor compositor(area);
  for (int32_t y = b.y0; y < b.y1; ++y) {
    const size_t row = size_t(y - b.y0) * width;
    const uint8_t* coverage = ownAlpha + row;
    const uint8_t* premultiplied = colour + row * size_t(m_channels);
    for (size_t i = 0; i < width; ++i) {
      for (size_t k = i * size_t(m_channels); k < (i + 1) * size_t(m_channels); ++k) {
        colours[k] = unpremultiplied<ByteWeights>(premultiplied[k], coverage[i]);
      }
    }
    compositor.compositeRow(y, b.x0, b.x1 - b.x0, coverage, colours.data(), m_channels, alpha);
  }
}

}  // namespace quorrin::imaging
