/*
 * Answers where a text range or a link lies relative to the renderer's current page and hands out
 * its boxes. A text range asks the renderer for its boxes on the current page and keeps them until
 * that page changes, while a link keeps the page and boxes it was built with. Both store boxes in
 * page space and convert them on request, so a box in view space follows the view as it is at the
 * call.
 */
#include "pdf/document/pdf_range_info.h"

#include "pdf/document/pdf_location.h"
#include "pdf/document/pdf_renderer.h"

namespace empdf {

PDFTextRangeInfo::PDFTextRangeInfo(PDFRenderer* renderer, PDFLocation* start, PDFLocation* end)
    : m_renderer(renderer), m_start(start), m_end(end) {
  // Each end is counted separately, so one location may serve as both start and end.
  m_start->addRef();
  m_end->addRef();
}

PDFTextRangeInfo::~PDFTextRangeInfo() {
  m_start->release();
  m_end->release();
}

// Only page numbers are compared: with page 5 current, a start on page 3 is before the screen, and
// one anywhere on page 5 is neither before nor after.
bool PDFTextRangeInfo::startsBeforeThisScreen() { return m_start->fields().page < m_renderer->view().currentPage(); }
bool PDFTextRangeInfo::endsBeforeThisScreen() { return m_end->fields().page < m_renderer->view().currentPage(); }
bool PDFTextRangeInfo::startsAfterThisScreen() { return m_start->fields().page > m_renderer->view().currentPage(); }
bool PDFTextRangeInfo::endsAfterThisScreen() { return m_end->fields().page > m_renderer->view().currentPage(); }

const std::vector<quorrin::FloatRect>& PDFTextRangeInfo::boxes() {
  // The initial -1 matches no page number, so the first call computes the boxes.
  if (m_boxesPage != m_renderer->view().currentPage()) {
    m_boxesPage = m_renderer->view().currentPage();
    m_boxes = m_renderer->rangeBoxesOnPage(m_start, m_end, m_boxesPage);
  }
  return m_boxes;
}

int PDFTextRangeInfo::getBoxCount() { return static_cast<int>(boxes().size()); }

namespace {

// A box of `page` into box[4]: in page space when `flags` is not 0, else
// in view space.
void putBox(PDFRenderer* renderer, const quorrin::FloatRect& b, int32_t page, int flags, double* box) {
  PageBox out{b.x0, b.y0, b.x1, b.y1};
  if (flags == 0) out = renderer->view().pageBoxToView(out, page);
  box[0] = out.x0;
  box[1] = out.y0;
  box[2] = out.x1;
  box[3] = out.y1;
}

void putMatrix(PDFRenderer* renderer, int32_t page, double* matrix) {
  const dpdoc::Matrix m = renderer->view().pageToViewMatrix(page);
  const double values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  for (int i = 0; i < 6; ++i) matrix[i] = values[i];
}

}  // namespace

bool PDFTextRangeInfo::getBox(int index, int flags, double* box) {
  // The call to boxes() also brings m_boxes and m_boxesPage up to date for the next line, so it
  // must come first.
  if (index < 0 || static_cast<size_t>(index) >= boxes().size()) return false;
  putBox(m_renderer, m_boxes[static_cast<size_t>(index)], m_boxesPage, flags, box);
  return true;
}

bool PDFTextRangeInfo::getBoxMatrix(int index, double* matrix) {
  if (index < 0 || static_cast<size_t>(index) >= boxes().size()) return false;
  putMatrix(m_renderer, m_boxesPage, matrix);
  return true;
}

void PDFTextRangeInfo::queryBox(int index, int* exists) {
  // Nothing is written for a bad index, so the caller must set *exists beforehand.
  if (index >= 0 && static_cast<size_t>(index) < boxes().size()) *exists = 1;
}

bool PDFLinkRangeInfo::startsBeforeThisScreen() { return m_page < m_renderer->view().currentPage(); }
bool PDFLinkRangeInfo::startsAfterThisScreen() { return m_page > m_renderer->view().currentPage(); }

bool PDFLinkRangeInfo::getBox(int index, int flags, double* box) {
  if (index < 0 || static_cast<size_t>(index) >= m_boxes.size()) return false;
  putBox(m_renderer, m_boxes[static_cast<size_t>(index)], m_page, flags, box);
  return true;
}

bool PDFLinkRangeInfo::getBoxMatrix(int index, double* matrix) {
  if (index < 0 || static_cast<size_t>(index) >= m_boxes.size()) return false;
  putMatrix(m_renderer, m_page, matrix);
  return true;
}

void PDFLinkRangeInfo::queryBox(int index, int* exists) {
  if (index >= 0 && static_cast<size_t>(index) < m_boxes.size()) *exists = 1;
}

}  // namespace empdf
