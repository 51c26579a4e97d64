#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "dom/node.h"

namespace dpdoc {
class Location;
}

namespace mrend {

// Makes the document's locations of the start and the end of an element
// (the reflow document's side).
class LocationMaker {
 public:
  virtual ~LocationMaker() = default;
  // A new location (one reference for the caller), or null.
  [[nodiscard]] virtual dpdoc::Location* locationOf(const mdom::Node& node, bool end) = 0;
};

// What the screen walk reports: an item of the shown page. It lives for
// the walker's beginItem ... endItem and must not be kept.
class ScreenItem {
 public:
  enum Kind : int32_t { kLink = 1, kLinkArea = 2, kTextRun = 4, kEmbedded = 8 };

  // bounds: x, y, width, height in the element's user space.
  ScreenItem(int32_t kind, const float bounds[4], const quorrin::imaging::Matrix& transform, LocationMaker* maker,
             const mdom::Node& node)
      : m_kind(kind), m_bounds{bounds[0], bounds[1], bounds[2], bounds[3]}, m_transform(transform),
        m_maker(maker), m_node(node) {}
  ScreenItem(const ScreenItem&) = delete;
  ScreenItem& operator=(const ScreenItem&) = delete;

  [[nodiscard]] int32_t kind() const { return m_kind; }
  [[nodiscard]] const mdom::Node& node() const { return m_node; }
  // The element's start and end; null without a location maker.
  [[nodiscard]] dpdoc::Location* startLocation() const;
  [[nodiscard]] dpdoc::Location* endLocation() const;
  // x0, y0, x1, y1 in the element's user space; false (nothing written)
  // when the width or height is not positive.
  bool bounds(double out[4]) const;
  // The element's transform to the view; true.
  bool transform(double out[6]) const;

 private:
  int32_t m_kind;
  float m_bounds[4];
  quorrin::imaging::Matrix m_transform;
  LocationMaker* m_maker;
  mdom::Node m_node;
};

class ScreenWalker {
 public:
  virtual ~ScreenWalker() = default;
  virtual void beginItem(ScreenItem& item) = 0;
  virtual void endItem(ScreenItem& item) = 0;
};

}  // namespace mrend
