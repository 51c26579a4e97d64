#pragma once

// Where a page's figures and images are, as ranges of content locations
// with their boxes: a Figure marked-content group makes a figure region of
// the images and text inside it; images outside figures make image regions.

#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "pdf/content/content_location.h"

namespace quorrin::pdf::text {

// A region: the content from `start` to `end` (the first and the last
// element inside it) and the box of what it shows, in default user space.
struct PageRegion {
  ContentLocation start{};
  ContentLocation end{};
  FloatRect box{};
};

class RegionCollector {
 public:
  // The page's rotation in degrees (0, 90, 180 or 270): image regions are
  // kept upright.
  explicit RegionCollector(int32_t rotation = 0) : m_rotation(rotation) {}

  // A Figure group begins (an image region still open is stored first).
  void beginFigure();
  // A marked-content group ends: the open region is stored.
  void endMarkedContent() { closeRegion(); }
  // Whether an image is recorded at all: an image mask outside a figure is
  // not.
  [[nodiscard]] bool takesImage(bool imageMask) const { return imageMask ? m_mode == Mode::kFigure : true; }
  // An image with its box at `at`: it extends the open region, or opens an
  // image region of its own outside a figure.
  void addImage(const FloatRect& box, const ContentLocation& at);
  // Text inside a figure extends its region.
  void addText(const FloatRect& box, const ContentLocation& at);
  // Stores the open region (at a group's end and the page's).
  void closeRegion();

  [[nodiscard]] bool inFigure() const { return m_mode == Mode::kFigure; }
  [[nodiscard]] std::vector<PageRegion>& figures() { return m_figures; }
  [[nodiscard]] std::vector<PageRegion>& images() { return m_images; }

 private:
  enum class Mode : uint8_t { kNone, kFigure, kImage };
  void extend(const FloatRect& box, const ContentLocation& at);

  int32_t m_rotation;
  Mode m_mode = Mode::kNone;
  bool m_open = false;
  bool m_hasContent = false;
  PageRegion m_region;
  std::vector<PageRegion> m_figures;
  std::vector<PageRegion> m_images;
};

}  // namespace quorrin::pdf::text
