/*
 * Reads one chapter into pages with load and then paints single pages with paint. load fills a
 * source DOM from the bytes through a processor that has this object as its owner, and then lets
 * m_pages lay out what the processor yields. The DOM, the processor and the pages stay alive
 * together afterwards, because painting still draws on them. A failed step stops load and leaves
 * its message in m_error.
 */
#include "reflow/laid_out_chapter.h"

#include <utility>

#include "arearender/area_renderer.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "reflow/paint_request.h"
#include "reflow/reflow_services.h"
#include "reflow/value_text.h"
#include "runtime/app_context.h"
#include "style/css_length.h"

namespace pxf {

LaidOutChapter::LaidOutChapter(uint32_t width, uint32_t height, quorrin::AppContext& context)
    : m_width(width), m_height(height), m_context(context) {}

LaidOutChapter::~LaidOutChapter() {
  // The area tree and its record (a property of the source element) point
  // into the processor's layers, which point into the source DOM: released
  // in that order.
  m_pages.release();
  m_processor.reset();
  m_dom.reset();
}

bool LaidOutChapter::load(const char* bytes, size_t length, const uft::Value& url) {
  xda::ExpansionServices services = reflowServices();
  m_dom.reset(xda::createSourceDOM(services));
  m_processor = std::make_unique<xda::Processor>(std::move(services));
  m_processor->setOwner(this);
  m_processor->attachSourceDOM(m_dom.get());
  // Pages of the page size, in pixels.
  m_processor->environment().setViewportEnvironment(0, css::Length::make(float(m_width), "px"),
                                                    css::Length::make(float(m_height), "px"));
  m_dom->begin(url.isNull() ? nullptr : &url);
  mdom::ParseError parseError;
  // The second write, with null bytes and length 0, ends the input, so a chapter that stops with
  // elements still open fails here too. It is skipped when the first write fails, which keeps
  // parseError at the first fault.
  if (!m_dom->write(nullptr, bytes, static_cast<int>(length), &parseError, nullptr) ||
      !m_dom->write(nullptr, nullptr, 0, &parseError, nullptr)) {
    m_error = "E_PKG_XML_PARSE_ERROR " + textOf(url.isNull() ? url : uft::URL::toString(url)) + " " +
              textOf(parseError.message());
    return false;
  }
  if (!m_pages.layOut(m_processor.get())) {
    m_error = "F_PKG_NO_ROOT " + textOf(url.isNull() ? url : uft::URL::toString(url));
    return false;
  }
  return true;
}

int32_t LaidOutChapter::pageCount() const { return m_pages.pageCount(); }

void LaidOutChapter::paint(int32_t page, const double matrix[6], const mrend::RenderRequest& render) {
  PaintRequest request;
  request.matrix = quorrin::imaging::Matrix{float(matrix[0]), float(matrix[1]), float(matrix[2]),
                                            float(matrix[3]), float(matrix[4]), float(matrix[5])};
  request.render = render;
  // The renderer lives for this call only; what lasts between paints is the layout in m_pages and
  // the text in m_paintErrors.
  mrend::Renderer renderer(m_context);
  m_pages.paint(renderer, page, request, &m_paintErrors);
}

}  // namespace pxf
