#pragma once

#include <cstdint>

#include "pdf/store/store.h"
#include "runtime/segmented_stack.h"
#include "runtime/transient_heap.h"

namespace quorrin::pdf::text {

// What a page-text request asks: the page, two words of the renderer's text
// state, the page rotation, and the step (0: none) and margin that spread the
// text lines over fixed-height steps.
struct PageTextRequest {
  int32_t pageIndex = 0;
  float textState[2] = {0, 0};
  int32_t rotation = 0;
  float step = 0;
  float stepMargin = 0;
};

// A text line of the page: a part, a position inside it (0: the whole part),
// its start a, extent h (the line covers a - h to a) and its shift.
struct PageTextLine {
  int32_t part;
  int32_t position;
  float start;
  float extent;
  float shift;
};

// A growable array in a transient heap; growing moves the entries to a new
// area and frees nothing.
template <typename T>
struct HeapArray {
  T* begin = nullptr;
  T* end = nullptr;
  T* limit = nullptr;
};

// The highlight boxes of one link annotation: its rectangle, then the boxes
// {x0, y0, x1, y1} of the text it covers and the line of each box (-1: none).
struct LinkBoxes {
  FloatRect rect;
  HeapArray<FloatRect> boxes;
  HeapArray<int32_t> lines;
};

// Whether an annotation is a link: its "Subtype" is "Link", or it has no
// "Subtype" and an "S" (an action). Raises runtime code 2 for a "Subtype"
// that is no name, and for an "S" of another type than a name when the
// "Subtype" is absent.
[[nodiscard]] bool isLinkAnnotation(const store::Dictionary& annotation);

// One page's text layer: its layout objects, key tuples, text parts and
// lines, and the boxes of its links. The text of the page is added by the
// page-text builder; this record starts empty with one link-box entry per
// element of the page's "Annots" (null for an annotation that is no link).
class PageText {
 public:
  // Raises runtime code 2 for an "Annots" element that is no dictionary, a
  // "Subtype" that is no name, an "S" of another type than a name when the
  // "Subtype" is absent, and a link whose "Rect" is no array of numbers.
  PageText(AppContext& context, const PageTextRequest& request, const store::Dictionary& page);
  PageText(const PageText&) = delete;
  PageText& operator=(const PageText&) = delete;

  [[nodiscard]] const PageTextRequest& request() const { return m_request; }
  [[nodiscard]] TransientHeap& heap() { return m_heap; }
  [[nodiscard]] SegmentedStack<void*>& layoutObjects() { return m_layoutObjects; }
  [[nodiscard]] SegmentedStack<void*>& keys() { return m_keys; }
  [[nodiscard]] SegmentedStack<void*>& parts() { return m_parts; }
  [[nodiscard]] SegmentedStack<PageTextLine>& lines() { return m_lines; }
  // One entry per "Annots" element: the link's boxes, or null.
  [[nodiscard]] SegmentedStack<LinkBoxes*>& linkBoxes() { return m_linkBoxes; }
  // (-rotation) mod 360, in 0..359.
  [[nodiscard]] int32_t inverseRotation() const { return m_inverseRotation; }

  float totalExtent = 0;
  float firstStepSpace = 0;
  float lastStepRemainder = 0;
  bool plainLayout = false;
  // The line being filled by the builder, -1 when none.
  int32_t currentLine = -1;

 private:
  PageTextRequest m_request;
  TransientHeap m_scratch;
  TransientHeap m_heap;
  SegmentedStack<void*> m_layoutObjects;
  SegmentedStack<void*> m_keys;
  SegmentedStack<void*> m_parts;
  SegmentedStack<PageTextLine> m_lines;
  SegmentedStack<LinkBoxes*> m_linkBoxes;
  int32_t m_inverseRotation;
};

}  // namespace quorrin::pdf::text
