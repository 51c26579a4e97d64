#pragma once

#include <cstdint>

#include "dom/node.h"
#include "raster/canvas.h"
#include "raster/color_space.h"
#include "raster/raster_view.h"
#include "runtime/counted.h"

namespace mrend {

class RenderPass;

// A canvas of one RGB pixel at the device origin, black at the start, for
// the passes that paint nothing the client sees.
class PixelCanvas {
 public:
  explicit PixelCanvas(quorrin::AppContext& context);
  PixelCanvas(const PixelCanvas&) = delete;
  PixelCanvas& operator=(const PixelCanvas&) = delete;

  [[nodiscard]] quorrin::imaging::Canvas& canvas() { return m_canvas; }
  // The first byte of the pixel.
  [[nodiscard]] uint8_t* pixel() { return m_pixel; }

 private:
  uint8_t m_pixel[3] = {0, 0, 0};
  quorrin::imaging::RasterView m_view;
  quorrin::RCPtr<quorrin::imaging::ColorSpace> m_space;
  quorrin::imaging::PlanesSourceMaker m_initial;
  quorrin::imaging::Canvas m_canvas;
};

// A walk of the tree as painting selects it, without painting: the document
// node, groups, containers and pages are entered with their style scope and
// paint state; in paginated mode only the shown page of the shown page set
// is entered (non-paginated, page sets are containers). Every other element
// goes to `element`, in document order, inside its parent's state. Raises
// the heap's and the imaging's errors.
class ShownPageWalk {
 public:
  explicit ShownPageWalk(RenderPass& pass) : m_pass(pass) {}
  ShownPageWalk(const ShownPageWalk&) = delete;
  ShownPageWalk& operator=(const ShownPageWalk&) = delete;
  virtual ~ShownPageWalk() = default;

  void node(const mdom::Node& node);

 protected:
  // An element that is not walked into (shapes, text, embedded objects...).
  virtual void element(const mdom::Node& element, int32_t kind) = 0;

  RenderPass& m_pass;

 private:
  void container(const mdom::Node& node);
  void pageSet(const mdom::Node& set);
  void pageChildren(const mdom::Node& node, int32_t& counter);
};

}  // namespace mrend
