#include "pdf/text/region_collector.h"

namespace quorrin::pdf::text {

namespace {

// An image region taller than this many times its width is a rule or a
// border strip, not a picture.
constexpr float kMostImageAspect = 20;

// The box as it stands on the page turned upright by `rotation`.
FloatRect upright(const FloatRect& b, int32_t rotation) {
  switch (rotation) {
    case 90:
      return FloatRect{-b.y1, b.x0, -b.y0, b.x1};
    case 180:
      return FloatRect{-b.x1, -b.y1, -b.x0, -b.y0};
    case 270:
      return FloatRect{b.y0, -b.x1, b.y1, -b.x0};
    default:
      return b;
  }
}

}  // namespace

void RegionCollector::beginFigure() {
  if (m_mode == Mode::kImage) closeRegion();
  m_mode = Mode::kFigure;
  m_open = false;
  m_hasContent = false;
}

void RegionCollector::extend(const FloatRect& box, const ContentLocation& at) {
  if (m_open) {
    m_region.box = FloatRect::united(m_region.box, box);
    m_region.end = at;
    return;
  }
  m_open = true;
  m_region = PageRegion{at, at, box};
}

void RegionCollector::addImage(const FloatRect& box, const ContentLocation& at) {
  if (m_mode == Mode::kNone) m_mode = Mode::kImage;
  m_hasContent = true;
  extend(box, at);
}

void RegionCollector::addText(const FloatRect& box, const ContentLocation& at) {
  if (m_mode == Mode::kFigure) extend(box, at);
}

void RegionCollector::closeRegion() {
  if (m_open && m_mode == Mode::kFigure) m_figures.push_back(m_region);
  if (m_open && m_mode == Mode::kImage && m_hasContent) {
    const FloatRect box = upright(m_region.box, m_rotation);
    const float width = box.x1 - box.x0, height = box.y1 - box.y0;
    if (width > 0 && height > 0 && height / width < kMostImageAspect) {
      m_images.push_back(PageRegion{m_region.start, m_region.end, box});
    }
  }
  m_mode = Mode::kNone;
  m_open = false;
}

}  // namespace quorrin::pdf::text
