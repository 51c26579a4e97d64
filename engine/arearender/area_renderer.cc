/*
 * Paints an area tree into client pixels and turns the errors of a pass into messages for the
 * tree's handler. The setters keep state for later passes, and those for viewport and page
 * position also tell the host what to repaint. renderTo() wraps the pixels in a surface and a
 * canvas, paints the tree, then the page labels, then the highlights.
 */
#include "arearender/area_renderer.h"

#include <cstdio>
#include <string>

#include "arearender/overlay_painting.h"
#include "arearender/page_name.h"
#include "arearender/paint_dispatch.h"
#include "arearender/paint_state.h"
#include "arearender/range_geometry.h"
#include "arearender/style_scope.h"
#include "foundation/string.h"
#include "raster/canvas.h"
#include "raster/color_space.h"
#include "raster/plane_buffer.h"
#include "raster/surface.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;

constexpr int32_t kWholeMin = -2147483647;  // 0x80000001
constexpr int32_t kWholeMax = 2147483647;

// A null value, or one whose toString() gives null, becomes the empty string, so callers can join
// the result unchecked.
std::string textOf(const uft::Value& value) {
  const uft::Value text = value.isNull() || value.isString() ? value : value.toString();
  return text.isNull() ? std::string() : std::string(uft::String::data(text), uft::String::length(text));
}

// The category is compared by its text, after the null test that building the std::string depends
// on. Code 5 of the runtime domain is a data error; code 3 there, or code 5 of another domain, is
// not.
bool isDataError(const quorrin::ErrorRecord& error) {
  if (error.category == nullptr || std::string(error.category) != quorrin::kRuntimeDomain) return false;
  return error.code == 1 || error.code == 2 || error.code == 5 || error.code == 6;
}

}  // namespace

void Renderer::setTreeSource(TreeSource* source) {
  m_treeSource = source;
  m_treeChanged = true;
}

void Renderer::setViewport(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t oldX1 = m_viewport[2];
  const int32_t oldY1 = m_viewport[3];
  if (m_host != nullptr) {
    // Growing from 100 by 80 to 120 by 80 asks for (100, 0, 120, 80), and the second rectangle has
    // no height. Shrinking to 90 wide gives (100, 0, 90, 80), whose minimum exceeds its maximum,
    // which the host takes as empty.
    m_host->invalidate(oldX1, 0, x1, y1);
    m_host->invalidate(0, oldY1, x1, y1);
  }
  m_viewport[0] = x0;
  m_viewport[1] = y0;
  m_viewport[2] = x1;
  m_viewport[3] = y1;
}

void Renderer::setPagePosition(int32_t paginated, int32_t pageSetNumber, int32_t pageIndex) {
  if (paginated == m_paginated && pageSetNumber == m_pageSetNumber && pageIndex == m_pageIndex) return;
  m_paginated = paginated;
  m_pageSetNumber = pageSetNumber;
  m_pageIndex = pageIndex;
  // The new position is already stored here, so a host that paints from within invalidate() gets
  // the new page.
  if (m_host != nullptr) m_host->invalidate(kWholeMin, kWholeMin, kWholeMax, kWholeMax);
}

void Renderer::reportError(const char* operation, const quorrin::ErrorRecord& error) const {
  if (m_treeSource == nullptr || error.flag != 0) return;
  TreeErrorHandler* handler = m_treeSource->errorHandler();
  if (handler == nullptr) return;
  std::string message = "E_ZRR_ZR_EXCEPTION " + textOf(handler->contextString()) + " " + operation + " ";
  if (error.category == nullptr || error.category[0] == '\0') {
    handler->reportError(uft::String::fromCString((message + "%2F 0").c_str()));
    return;
  }
  message += std::string(error.category) + " " + std::to_string(error.code);
  const uft::Value text = uft::String::fromCString(message.c_str());
  if (isDataError(error)) {
    handler->reportDataError(text);
  } else {
    handler->reportError(text);
  }
}

void Renderer::renderTo(const RenderRequest& request) {
  const int32_t x0 = request.x0;
  const int32_t y0 = request.y0;
  const int32_t x1 = request.x1;
  const int32_t y1 = request.y1;
  // The differences are taken in 64 bits because x1 - x0 can overflow int32, as with -2147483648
  // and 1.
  if (int64_t{x1} - x0 < 1 || int64_t{y1} - y0 < 1 || request.pixels == nullptr || m_treeSource == nullptr) return;
  quorrin::AppContext& context = m_context;
  quorrin::TransientHeap& heap = context.transientHeap();
  // Declared outside the try block, so the mark outlives the surface, the canvas and the pass,
  // also when an exception unwinds them.
  quorrin::TransientHeapMark mark(heap);
  try {
    const imaging::RasterBounds bounds{x0, y0, x1, y1, x0, x1};
    imaging::Surface surface(context, request.pixelLayout, request.pixels, request.stride, bounds, true, false);
    const bool grey = surface.colourFamily() == imaging::kFamilyGray;
    const quorrin::RCPtr<imaging::ColorSpace> space =
        imaging::getDeviceColorSpace(context, grey ? imaging::kFamilyGray : imaging::kFamilyRgb);
    // Device white over the whole plane, or the client's own pixels.
    static uint8_t white[3] = {255, 255, 255};
    imaging::RasterView whiteView{white, imaging::kUnboundedRect,
                                  imaging::PixelLayout{grey ? -1 : 3, 0, 1, 0, 0, 1}};
    imaging::PlanesSourceMaker backdrop(context, {nullptr, nullptr, &whiteView});
    imaging::PlanesSourceMaker client(context, surface.planes());
    imaging::Canvas canvas(context, bounds, surface.planes(), *space, imaging::surfaceLayout(surface),
                           m_hasBackground ? backdrop : client, false);
    if (request.levelTable != nullptr) canvas.setBlendSource(request.levelTable);
    RenderPass pass(*this, false);
    {
      PaintState root(pass, m_matrix, &canvas);
      StyleScope rootScope(pass);
      const mdom::Node document = m_treeSource->rootNode(0);
      // The root is most often the document node; an area tree's own root
      // is its page set.
      if (!document.isNull()) paintNode(pass, document);
      if (request.labels != nullptr) {
        for (const PageName& label : *request.labels) paintPageLabel(pass, label);
      }
    }
    // An error kept in the pass instead of thrown is reported once the root state is gone, and the
    // highlights are still painted.
    if (pass.deferredError) reportError("renderTo", *pass.deferredError);
    const quorrin::IntRect view{x0, y0, x1, y1};
    if (request.highlights != nullptr) {
      for (const PaintHighlight& highlight : *request.highlights) paintHighlight(*this, surface, view, highlight);
    }
  } catch (const quorrin::ErrorRecord& error) {
    reportError("renderTo", error);
  } catch (...) {
    // With no category and flag 0 the record is not dropped as an aborted thread's would be, and
    // its message ends in "%2F 0".
    reportError("renderTo", quorrin::ErrorRecord{nullptr, 0, 0, nullptr});
  }
}

}  // namespace mrend
