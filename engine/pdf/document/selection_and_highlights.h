#pragma once

#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "pdf/document/pdf_highlights.h"
#include "platform/counted_ref.h"
#include "platform/renderer.h"

namespace empdf {

class PDFDocument;
class PDFLocation;
class PDFRenderer;

// The text selection and the highlights of a renderer: highlights of type
// 1 (the user's) and 3 (search hits) in lists ordered by start, the
// selection (type 2, made by the selection operations) and the focus
// highlight that the link focus sets. Each paints over the text in its
// colour and is repainted when it changes; their boxes are hit-tested
// against view rectangles and page points.
//
// Part of its renderer, which outlives it; the renderer clears it before it
// lets go of its document. Nothing here throws.
class SelectionAndHighlights {
 public:
  explicit SelectionAndHighlights(PDFRenderer& renderer);
  SelectionAndHighlights(const SelectionAndHighlights&) = delete;
  SelectionAndHighlights& operator=(const SelectionAndHighlights&) = delete;
  ~SelectionAndHighlights();
  // Releases the focus highlight, the selection's ends and every
  // highlight's locations.
  void clear();

  // --- The lists ---
  // Adds a highlight of type 1 or 3 between two of the document's
  // locations; its index, or -1.
  int add(int type, dpdoc::Location* start, dpdoc::Location* end);
  void setColor(int type, int index, int color);
  // The colour; -1 when there is no highlight there.
  [[nodiscard]] int color(int type, int index) const;
  [[nodiscard]] int count(int type) const { return m_highlights.count(type); }
  // The highlight at `index` (the selection for type 2), or null.
  [[nodiscard]] const Highlight* at(int type, int index) const { return m_highlights.at(type, index); }
  // New references on the highlight's ends (what the pointers held is
  // released).
  bool get(int type, int index, dpdoc::Location** start, dpdoc::Location** end) const;
  void remove(int type, int index);
  void removeAll(int type);

  // --- The selection ---
  // The selection starts at the character nearest the view point (x, y)
  // of `page`.
  void setSelection(int32_t page, double x, double y);
  // The selection's moving end goes to the character nearest the point;
  // the selection runs between its anchor and that end.
  void updateSelection(int32_t page, double x, double y);
  // Moves the selection's start (`flags` not 0) or its end to a copy of
  // the location `object`: only while the start stays before the end and
  // both are page starts, content locations or destinations; answers the
  // selection's index in its type (0), else -1 with nothing changed. The
  // user's highlights stay as they are.
  int updateTextSelection(dp::Interface* object, int flags);

  // --- The focus highlight ---
  // Takes over `range` (null for none) as the focus highlight of `page`:
  // its boxes there (in page space, as the range gives them with flag 1)
  // paint grey under the other highlights. The old focus is released; the
  // boxes of both are repainted. The range the focus already holds, handed
  // in again, stays held as it is: that hand-in brings no reference. After
  // a failure (reported) neither the old focus nor `range` is held.
  void setHighlightRange(int32_t page, dpdoc::RangeInfo* range);

  // --- Hit tests and painting ---
  // 1 when the selection or a highlight of type 1 has a box that meets the
  // view rectangle (edges touching count) on the pages it shows under the
  // navigation matrix `matrix`, seen from `page` (below 0: the page the
  // matrix shows); 0 for a matrix the renderer refuses.
  int hitTest(const dpdoc::Matrix& matrix, int x0, int y0, int x1, int y1, int page);
  // The highlight whose box on `page` holds the page-space point (edges
  // included): type 1, then the selection (2), then type 3, with its index;
  // 0 when none does.
  [[nodiscard]] int highlightAt(int32_t page, double x, double y, int* index);
  // Paints the highlights' boxes on `page` over the pixels x0..x1,
  // y0..y1 of the surface.
  void paint(int32_t page, const dpdoc::Matrix& pageToDevice, dpdoc::Surface* surface, int x0, int y0, int x1, int y1);

 private:
  // The page-space boxes of the focus highlight on `page`.
  [[nodiscard]] std::vector<quorrin::FloatRect> focusBoxes(int32_t page);
  // Asks for a repaint of a highlight's boxes on the visible pages.
  void repaintHighlight(const Highlight& highlight);
  // Asks for a repaint of page-space boxes of `page`.
  void repaintBoxes(int32_t page, const std::vector<quorrin::FloatRect>& boxes);
  // The boxes of one highlight on `page`, mapped through `pageToView` and
  // moved so that the view point (x0, y0) is the origin, that meet the
  // rectangle (0, 0, x1 - x0, y1 - y0), touching included, into `meeting`
  // (when given). A box whose mapping cannot be inverted is reported and
  // skipped. True when any box meets the rectangle.
  bool highlightRange(const std::vector<quorrin::FloatRect>& boxes, const dpdoc::Matrix& pageToView, int x0, int y0,
                      int x1, int y1, std::vector<quorrin::FloatRect>* meeting);

  // The renderer's document.
  [[nodiscard]] PDFDocument& document() const;

  PDFRenderer& m_renderer;
  HighlightSet m_highlights;
  // Where the selection began and its moving end.
  dp::CountedRef<PDFLocation> m_selectionAnchor;
  dp::CountedRef<PDFLocation> m_selectionEnd;
  // The focus highlight and its page.
  dp::CountedRef<dpdoc::RangeInfo> m_focusRange;
  int32_t m_focusRangePage = 0;
};

}  // namespace empdf
