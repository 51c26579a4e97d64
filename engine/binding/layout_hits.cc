// What lies at a point of the layout's screen: locations, links, the text
// boxes between two points and the boxes of a searched text.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "binding/jni_bridge.h"
#include "binding/layout.h"

namespace tarn {
namespace {

// The search of the boxes of a text folds accents.
constexpr int kSearchBoxesFlags = 16;

}  // namespace

// Callers take the first hit, so the order decides between neighbours. Points with a larger y come
// last: for (100, 200), a hit at (100, 188) wins over one at (100, 206).
std::array<std::array<double, 2>, 13> Layout::probePoints(double x, double y) {
  return {{{x, y},
           {x + 6, y},
           {x - 6, y},
           {x, y - 6},
           {x - 6, y - 6},
           {x + 6, y - 6},
           {x, y - 12},
           {x + 12, y},
           {x - 12, y},
           {x, y + 6},
           {x + 6, y + 6},
           {x - 6, y + 6},
           {x, y + 12}}};
}

namespace {

// Whether (x, y) lies in the box (x0, y0, x1, y1), or within `radius` of it
// when `near`: the box's corners are rounded by the radius.
bool boxHolds(const std::array<double, 4> &box, double x, double y, double radius, bool near) {
  // The upper bounds are excluded, so a point on the edge shared by two adjoining boxes belongs to
  // just one of them.
  if (!near) return box[0] <= x && x < box[2] && box[1] <= y && y < box[3];
  const double hw = (box[2] - box[0]) / 2;
  const double hh = (box[3] - box[1]) / 2;
  // Distances from the centre are cut to whole units, so the reach can exceed the radius by less
  // than one unit: with box (0, 0, 100, 20) and radius 10, the point (110.9, 10) gives dx = 60 and
  // still counts.
  const double dx = std::fabs(std::trunc(x - box[0] - hw));
  const double dy = std::fabs(std::trunc(y - box[1] - hh));
  if (dx > radius + hw || dy > radius + hh) return false;
  // Beside, above or below the box the limits just checked are enough; only the corners need the
  // circle test. With the same box and radius, (106, 28) is 6 and 8 past the corner, 36 + 64 =
  // 100, and counts; (108, 28) gives 128 and does not.
  if (dx <= hw || dy <= hh) return true;
  return (dx - hw) * (dx - hw) + (dy - hh) * (dy - hh) <= radius * radius;
}

// The box of the link's range that holds the point, exactly or (when no box
// does) within the radius.
bool hitLinkBox(dpdoc::RangeInfo *range, double x, double y, double radius, std::array<double, 4> &hit) {
  const int count = range->getBoxCount();
  // Every box gets the exact test before any gets the near one, so a box that holds the point
  // beats an earlier box that is merely close. Without a match `hit` is left unchanged.
  for (const bool near : {false, true}) {
    for (int i = 0; i < count; ++i) {
      std::array<double, 4> box{};
      if (!range->getBox(i, 0, box.data())) continue;
      if (boxHolds(box, x, y, radius, near)) {
        hit = box;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Needs a renderer, which the callers check first. A null location keeps the current screen. The
// view matrix must be reset because paintPDFPage and renderPDFPageRect leave their zoomed and
// shifted one in place, and hit tests would then read x and y in that scale.
void Layout::prepareView(dpdoc::Location *location) {
  navigateToLocation(location);
  resetNavigationMatrix();
  m_renderer->setViewMatrix(dpdoc::Matrix());
}

LocationRef Layout::getLocationAtPoint(dpdoc::Location *location, double x, double y) {
  if (!m_renderer) return nullptr;
  prepareView(location);
  // kHitText answers only for a character at the tested point, so a touch in the gap between lines
  // or letters relies on the surrounding points.
  for (const auto &point : probePoints(x, y)) {
    auto hit = LocationRef::adopt(m_renderer->hitTest(point[0], point[1], kHitText));
    if (hit) return hit;
  }
  return nullptr;
}

LinkHit Layout::getLinkAtPoint(dpdoc::Location *location, double x, double y, double radius) {
  LinkHit result;
  if (!m_renderer) return result;
  prepareView(location);
  // The internal links are tried completely, radius included, before the external ones: an
  // internal link near the point wins over an external one that holds it. Within a kind the lowest
  // index that matches wins.
  for (const bool external : {false, true}) {
    const int count = external ? m_renderer->getExternalLinkCount() : m_renderer->getLinkCount();
    logMessage(kLogInfo, external ? "External Link count = %d\n" : "Link count = %d\n", count);
    for (int i = 0; i < count; ++i) {
      dpdoc::LinkInfo link;
      const bool known = external ? m_renderer->getExternalLinkInfo(i, &link) : m_renderer->getLinkInfo(i, &link);
      // An internal link without a target leads nowhere.
      if (!known || (!external && link.target == nullptr)) continue;
      auto range = RangeInfoRef::adopt(m_renderer->getRangeInfo(link.start, link.end));
      // result.box is written only on a match, so passing over links leaves it zero for the answer
      // without a link.
      if (!range || !hitLinkBox(range.get(), x, y, radius, result.box)) continue;
      result.kind = external ? LinkHit::kExternal : LinkHit::kInternal;
      if (external) {
        result.url = link.url;
      } else {
        // Taking the pointer out leaves null in `link`, so the target's reference has a single
        // holder, the result.
        result.target = LocationRef::adopt(std::exchange(link.target, nullptr));
      }
      return result;
    }
  }
  return result;
}

void Layout::getBoxesFromPointToPoint(double position, double x1, double y1, double x2, double y2,
                                      std::vector<Box> &boxes) {
  if (!m_renderer) return;
  // Negative positions count as 0. When the document has no location there, the points are read on
  // the screen already shown.
  auto screen = LocationRef::adopt(m_document->getLocationFromPagePosition(std::max(position, 0.0)));
  if (screen) navigateToLocation(screen.get());
  resetNavigationMatrix();
  m_renderer->setViewMatrix(dpdoc::Matrix());
  logMessage(kLogError, "getBoxesFromPointToPoint (%lf, %lf)-(%lf, %lf)", x1, y1, x2, y2);
  // The nearest-character flag replaces the ring of probe points used elsewhere, so an end dragged
  // into a margin can still find text.
  auto a = LocationRef::adopt(m_renderer->hitTest(x1, y1, kHitNearestText));
  auto b = LocationRef::adopt(m_renderer->hitTest(x2, y2, kHitNearestText));
  // From here on an early return leaves the caller's vector as it was, since boxes are appended
  // only once the range is known.
  if (!a || !b) return;
  auto range = RangeInfoRef::adopt(m_renderer->getRangeInfo(a.get(), b.get()));
  if (!range) {
    logMessage(kLogError, "RangeInfo is NULL !!!");
    return;
  }
  const int count = range->getBoxCount();
  for (int i = 0; i < count; ++i) {
    Box box;
    range->getBox(i, 0, box.rect.data());
    range->getBoxMatrix(i, box.matrix.data());
    boxes.push_back(box);
  }
}

std::unique_ptr<SearchBoxes> Layout::getSearchTextBoxes(dpdoc::Location *start, const dp::String &text) {
  if (!m_renderer) return nullptr;
  prepareView(start);
  // The screen's end bounds the search, so prepareView has to show the start's screen first.
  auto end = LocationRef::adopt(m_renderer->getScreenEnd());
  dpdoc::Range found;
  if (!m_document->findText(start, end.get(), kSearchBoxesFlags, text, &found)) return nullptr;
  auto boxes = std::make_unique<SearchBoxes>();
  // Both ends are adopted before either is tested, so when only one is present its reference is
  // still released on return.
  boxes->start = LocationRef::adopt(found.beginning);
  boxes->end = LocationRef::adopt(found.end);
  if (!boxes->start || !boxes->end) return nullptr;
  auto range = RangeInfoRef::adopt(m_renderer->getRangeInfo(boxes->start.get(), boxes->end.get()));
  if (!range) {
    logMessage(kLogError, "range is NULL !!!");
    return nullptr;
  }
  const int count = range->getBoxCount();
  // A negative count would turn into a huge size_t, hence the floor of 0. The two vectors run in
  // parallel, matrices[i] belonging to boxes[i], and start as zero boxes with identity matrices. A
  // range with no boxes still answers a record with its two ends, not null.
  boxes->boxes.assign(static_cast<size_t>(std::max(count, 0)), std::array<double, 4>{});
  boxes->matrices.assign(boxes->boxes.size(), std::array<double, 6>{1, 0, 0, 1, 0, 0});
  for (int i = 0; i < count; ++i) {
    range->getBox(i, 0, boxes->boxes[static_cast<size_t>(i)].data());
    range->getBoxMatrix(i, boxes->matrices[static_cast<size_t>(i)].data());
  }
  return boxes;
}

}  // namespace tarn
