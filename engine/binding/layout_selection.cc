// The layout's text selection (a type-1 highlight of the renderer) and the
// highlights it adds: words found by walking the document's characters,
// caret rectangles from the renderer's range boxes.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "binding/jni_bridge.h"
#include "binding/layout.h"
#include "foundation/utf.h"

namespace tarn {
namespace {

constexpr int kSelectionType = 1;
// Bounds the index into m_highlightColors, so kSelectionType has to stay below it.
constexpr int kHighlightTypes = 4;
// Content iterators that read the text character by character.
constexpr int kCharacterIterator = 1;

// Whether a character whose first UTF-16 unit is `u` ends a word: white
// space, controls and punctuation; the apostrophe does not (don't is one
// word).
bool isWordSeparator(uint16_t u) {
  struct Span {
    uint16_t first, last;
  };
  // Both ends of a span belong to it. The apostrophe, 0x0027, falls in the gap between 0x0026 and
  // 0x0028, and the digits between 0x002F and 0x003A.
  static constexpr Span kSeparators[] = {
      {0x0009, 0x000A}, {0x000D, 0x000D}, {0x0020, 0x0026}, {0x0028, 0x002F}, {0x003A, 0x0040},
      {0x005B, 0x0060}, {0x007B, 0x00BF}, {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x206F},
      {0x3000, 0x303F}, {0xFE30, 0xFE6F}, {0xFEFF, 0xFEFF},
  };
  for (const Span &span : kSeparators) {
    if (u >= span.first && u <= span.last) return true;
  }
  return false;
}

// The first UTF-16 unit of a text, 0 for none.
uint16_t firstUnit(const dp::String &text) {
  size_t length = 0;
  const char *bytes = text.data(&length);
  uint16_t unit = 0;
  // Room for one unit is enough, since a word is judged by the first. The 0 left for an empty text
  // lies in no separator span, so the word walks test for a null text separately.
  if (bytes != nullptr && length > 0) static_cast<void>(uft::decodeUTF8To16(bytes, length, &unit, 1));
  return unit;
}

// A caret rectangle, truncated to whole units: the vertical edge at x of a
// box from y0 to y1.
IntRect caretAt(double x, double y0, double y1) {
  // Truncation goes toward zero, and fromCorners puts the y values in order: x 10.9 with y 32.2
  // and 20.7 gives 10, 20, 10, 32, a rectangle of no width that is not empty.
  const int32_t ix = truncateToInt(x);
  return IntRect::fromCorners(ix, truncateToInt(y0), ix, truncateToInt(y1));
}

bool isEmptyText(const dp::String &text) {
  size_t length = 0;
  return text.data(&length) == nullptr || length == 0;
}

}  // namespace

bool Layout::onCurrentScreen(double position) {
  // The screen's own beginning lies on it, also where its end has the same
  // position (a PDF page begins and ends at the page's position).
  const double beginning = getScreenBeginningPosition();
  // The end is exclusive: on a screen from 4 to 5, positions 4 and 4.5 match and 5 does not. On
  // one that begins and ends at 4, the last test still accepts 4.
  return beginning <= position && (position < getScreenEndPosition() || position == beginning);
}

bool Layout::isEmptyRange(dpdoc::Location *a, dpdoc::Location *b) {
  // The order is tested first, so text is asked for only when a lies before b. Neither location
  // may be null.
  if (a->compare(b) >= 0) {
    logMessage(kLogError, "start >= end.\n");
    return true;
  }
  if (isEmptyText(m_document->getText(a, b))) {
    logMessage(kLogError, "getText is empty.\n");
    return true;
  }
  return false;
}

// Walks forward from a location and moves the result only after a character is accepted, so the
// separator stays outside the word. In "one two", starting at offset 1, it accepts n and e, reads
// the space and answers offset 3. Without an iterator, or with a separator next, the answer is the
// starting location itself.
LocationRef Layout::findWordEnd(dpdoc::Location *from) {
  auto result = LocationRef::share(from);
  LocationRef limit = getScreenEnd();
  auto characters = ContentIteratorRef::adopt(m_document->getContentIterator(kCharacterIterator, from));
  if (!characters) return result;
  // Without a screen end the word's own end stops the walk.
  while (!limit || result->compare(limit.get()) < 0) {
    dp::String character = characters->next(0);
    if (character.isNull() || isWordSeparator(firstUnit(character))) break;
    auto next = LocationRef::adopt(characters->getCurrentLocation(0));
    if (!next) break;
    result = std::move(next);
  }
  return result;
}

// The mirror of findWordEnd, reading backwards: in "one two", from offset 6 it accepts w and t,
// meets the space and answers offset 4. The walk takes no further step once the result reaches the
// beginning of the screen.
LocationRef Layout::findWordStart(dpdoc::Location *from) {
  auto result = LocationRef::share(from);
  LocationRef limit = getScreenBeginning();
  auto characters = ContentIteratorRef::adopt(m_document->getContentIterator(kCharacterIterator, from));
  if (!characters) return result;
  while (!limit || limit->compare(result.get()) < 0) {
    dp::String character = characters->previous(0);
    if (character.isNull() || isWordSeparator(firstUnit(character))) break;
    auto previous = LocationRef::adopt(characters->getCurrentLocation(0));
    if (!previous) break;
    result = std::move(previous);
  }
  return result;
}

// Finds the carets at both ends of a range whose locations may come in either order. The renderer
// is asked in document order, and the carets are then handed back by argument, so caretOfA belongs
// to a even when a is the later one. Without boxes both carets stay empty and the answer is false.
bool Layout::getRangeEnds(dpdoc::Location *a, dpdoc::Location *b, IntRect &caretOfA, IntRect &caretOfB) {
  caretOfA.makeEmpty();
  caretOfB.makeEmpty();
  const bool aFirst = a->compare(b) <= 0;
  auto range = RangeInfoRef::adopt(m_renderer->getRangeInfo(aFirst ? a : b, aFirst ? b : a));
  const int count = range ? range->getBoxCount() : 0;
  if (count < 1) return false;
  double first[4] = {0, 0, 0, 0};
  double last[4] = {0, 0, 0, 0};
  range->getBox(0, 0, first);
  range->getBox(count - 1, 0, last);
  // The range begins at the left edge of its first box and ends at the right edge of its last:
  // boxes 10, 20, 50, 32 and 10, 34, 30, 46 give carets at x 10 from 20 to 32 and at x 30 from 34
  // to 46.
  const IntRect earlier = caretAt(first[0], first[1], first[3]);
  const IntRect later = caretAt(last[2], last[1], last[3]);
  caretOfA = aFirst ? earlier : later;
  caretOfB = aFirst ? later : earlier;
  return true;
}

bool Layout::isPointInRange(dpdoc::Location *a, dpdoc::Location *b, double x, double y) {
  const bool aFirst = a->compare(b) <= 0;
  auto range = RangeInfoRef::adopt(m_renderer->getRangeInfo(aFirst ? a : b, aFirst ? b : a));
  const int count = range ? range->getBoxCount() : 0;
  for (int i = 0; i < count; ++i) {
    double box[4] = {0, 0, 0, 0};
    // Boxes are tested one by one, edges included, so a point in the gap between two lines does
    // not count as inside the range.
    if (range->getBox(i, 0, box) && box[0] <= x && x <= box[2] && box[1] <= y && y <= box[3]) {
      return true;
    }
  }
  return false;
}

// Finds the selection's present index in the renderer's list, or -1. The recorded index is only a
// first guess, confirmed by comparing locations; if it fails, the whole list of the type is
// searched.
int Layout::selectionHighlightIndex() {
  const int recorded = m_selection.highlightIndex;
  if (recorded < 0 || !m_selection.start || !m_selection.end) return -1;
  // highlightSelection adds its range in document order, while the record may hold its ends
  // reversed, so they are sorted before comparing.
  const bool ordered = m_selection.start->compare(m_selection.end.get()) <= 0;
  dpdoc::Location *earlier = ordered ? m_selection.start.get() : m_selection.end.get();
  dpdoc::Location *later = ordered ? m_selection.end.get() : m_selection.start.get();
  auto isSelection = [&](int index) {
    dpdoc::Location *start = nullptr;
    dpdoc::Location *end = nullptr;
    const bool known = m_renderer->getHighlight(kSelectionType, index, &start, &end);
    // Adopting releases the references from getHighlight on every path, and keeps both locations
    // alive through the comparisons below.
    const LocationRef heldStart = LocationRef::adopt(start);
    const LocationRef heldEnd = LocationRef::adopt(end);
    return known && start && end && start->compare(earlier) == 0 && end->compare(later) == 0;
  };
  // The user's highlights of the same type, added or removed since, move
  // the selection's place in the renderer's list.
  if (isSelection(recorded)) return recorded;
  const int count = m_renderer->getHighlightCount(kSelectionType);
  for (int index = 0; index < count; ++index) {
    if (isSelection(index)) return index;
  }
  return -1;
}

void Layout::dropSelection() {
  if (m_renderer) {
    // The lookup compares against the locations in the record, so it has to come before the reset.
    const int index = selectionHighlightIndex();
    if (index >= 0) m_renderer->removeHighlight(kSelectionType, index);
  }
  m_selection.reset();
}

// Adds the highlight in document order with the selection type's colour. It answers -1 for equal
// locations, which have nothing to highlight, and also does not touch m_selection: storing the
// index is left to the caller.
int Layout::highlightSelection(dpdoc::Location *a, dpdoc::Location *b) {
  const int order = a->compare(b);
  if (order == 0) {
    logMessage(kLogInfo, "compare == 0 !!! \n");
    return -1;
  }
  const int index = m_renderer->addHighlight(kSelectionType, order < 0 ? a : b, order < 0 ? b : a);
  if (index >= 0) m_renderer->setHighlightColor(kSelectionType, index, m_highlightColors[kSelectionType]);
  return index;
}

bool Layout::setSelection(dpdoc::Location *start, dpdoc::Location *end, dpdoc::Location *startAnchor,
                          dpdoc::Location *endAnchor, const IntRect &startCaret, const IntRect &endCaret) {
  // The old highlight goes before the new one is added. Removing it later could shift the new
  // index: with the old at 2 and the new at 5, the new one would move to 4 after its index was
  // taken.
  const int old = selectionHighlightIndex();
  if (old >= 0) m_renderer->removeHighlight(kSelectionType, old);
  // A collapsed selection is valid: the record is filled and not empty, but has no highlight,
  // hence index -1.
  if (start->compare(end) == 0) {
    m_selection.set(startCaret, endCaret, start, end, startAnchor, endAnchor, -1);
    return true;
  }
  const int index = highlightSelection(start, end);
  if (index < 0) {
    // The old selection stays, highlighted again under its new index.
    m_selection.highlightIndex =
        m_selection.start && m_selection.end ? highlightSelection(m_selection.start.get(), m_selection.end.get()) : -1;
    return false;
  }
  m_selection.set(startCaret, endCaret, start, end, startAnchor, endAnchor, index);
  return true;
}

const SelectionState &Layout::clearSelection() {
  dropSelection();
  return m_selection;
}

const SelectionState &Layout::selectWordAtPoint(double position, int x, int y) {
  if (!m_renderer) return m_selection;
  auto location = LocationRef::adopt(m_document->getLocationFromPagePosition(position));
  // A position without a location clears the selection, whereas a missing renderer leaves the
  // record as it was.
  if (!location) {
    dropSelection();
    return m_selection;
  }
  if (!onCurrentScreen(position) || m_selection.empty) {
    navigateNear(position);
    m_invalidRect.makeEmpty();
  }
  resetNavigationMatrix();
  m_renderer->setViewMatrix(dpdoc::Matrix());
  // The first probe point that passes all the checks decides the word; a failed check only moves
  // on to the next point.
  for (const auto &point : probePoints(x, y)) {
    const int32_t px = truncateToInt(point[0]);
    const int32_t py = truncateToInt(point[1]);
    auto hit = LocationRef::adopt(m_renderer->hitTest(px, py, kHitText));
    if (!hit) {
      logMessage(kLogInfo, "No location at hit point (%d, %d).\n", px, py);
      continue;
    }
    // A hit may fall after the word's last character (the end of a line
    // or paragraph, or the left half of right-to-left text): the word
    // around the hit counts, not only the character after it.
    LocationRef start = findWordStart(hit.get());
    LocationRef end = findWordEnd(hit.get());
    // Both walks stop at once when the hit has separators on both sides, for example between two
    // spaces.
    if (start->compare(end.get()) == 0) {
      logMessage(kLogInfo, "No chars at hit point.\n");
      continue;
    }
    if (m_document->getText(start.get(), end.get()).isNull()) {
      logMessage(kLogInfo, "Can't get selection text.\n");
      continue;
    }
    IntRect startCaret, endCaret;
    if (!getRangeEnds(start.get(), end.get(), startCaret, endCaret) || startCaret.empty || endCaret.empty) {
      logMessage(kLogInfo, "Can't get selection bounds.\n");
      continue;
    }
    // The hit may belong to text that does not lie under the point, so the word's boxes must
    // contain the point itself.
    if (!isPointInRange(start.get(), end.get(), px, py)) continue;
    if (!setSelection(start.get(), end.get(), start.get(), end.get(), startCaret, endCaret)) {
      logMessage(kLogInfo, "Can't set selection.\n");
    }
    return m_selection;
  }
  // No probe point found a word, so the previous selection is cleared as well.
  dropSelection();
  return m_selection;
}

const SelectionState &Layout::selectRange(double start, double end) {
  if (!m_renderer) return m_selection;
  if (!onCurrentScreen(start)) {
    // Navigation comes first because the screen end read below must be that of the new screen. If
    // that screen ends at 5, an end of 6.5 is cut to 5. The old selection is dropped here, even if
    // no new one can be made afterwards.
    navigateNear(start);
    m_invalidRect.makeEmpty();
    const double screenEnd = getScreenEndPosition();
    if (end > screenEnd) {
      logMessage(kLogInfo, "Invalid selection end.\n");
      end = screenEnd;
    }
    dropSelection();
  }
  auto s = LocationRef::adopt(m_document->getLocationFromPagePosition(start));
  auto e = LocationRef::adopt(m_document->getLocationFromPagePosition(end));
  if (!s || !e) {
    logMessage(kLogInfo, "Invalid locations (null). Can't make selection.\n");
    return m_selection;
  }
  IntRect startCaret, endCaret;
  if (!getRangeEnds(s.get(), e.get(), startCaret, endCaret)) {
    logMessage(kLogInfo, "Can't get selection bounds.\n");
  } else if (!setSelection(s.get(), e.get(), s.get(), e.get(), startCaret, endCaret)) {
    logMessage(kLogInfo, "Can't set selection.\n");
  }
  return m_selection;
}

// Brings the selection's start onto the screen and tells whether it had to navigate. It
// dereferences the start, so callers first make sure that the record is not empty.
bool Layout::showSelectionScreen() {
  if (onCurrentScreen(m_selection.start->getPagePosition())) return false;
  navigateToLocation(m_selection.start.get());
  m_invalidRect.makeEmpty();
  return true;
}

// Both selection drags look up their point here, under the same view matrix that selectWordAtPoint
// sets. The colour mask ignores the top byte, so 0xFF000000 counts as black.
LocationRef Layout::hitForDrag(int x, int y) {
  resetNavigationMatrix();
  m_renderer->setViewMatrix(dpdoc::Matrix());
  // On a black background the nearest character answers too.
  const int flags = (m_settings.backgroundColor & 0xFFFFFF) != 0 ? kHitText : kHitNearestText;
  auto hit = LocationRef::adopt(m_renderer->hitTest(x, y, flags));
  if (!hit) logMessage(kLogInfo, "No location at hit point.\n");
  return hit;
}

const SelectionState &Layout::moveSelectionLeftEndTo(int x, int y) {
  if (!m_renderer || m_selection.empty) {
    logMessage(kLogInfo, "Invalid state - no selection.\n");
    return m_selection;
  }
  if (showSelectionScreen()) logMessage(kLogError, "Navigating to selection location !!!.\n");
  LocationRef hit = hitForDrag(x, y);
  if (!hit) return m_selection;
  if (!onCurrentScreen(hit->getPagePosition())) {
    logMessage(kLogError, "Invalid location returned from hitText !!!.\n");
    return m_selection;
  }
  dpdoc::Location *end = m_selection.end.get();
  // A point at or beyond the right end is refused, so dragging cannot make the ends cross.
  if (isEmptyRange(hit.get(), end)) {
    logMessage(kLogError, "Empty selection !!!.\n");
    return m_selection;
  }
  IntRect hitCaret, endCaret;
  if (!getRangeEnds(hit.get(), end, hitCaret, endCaret)) {
    logMessage(kLogInfo, "Can't get selection bounds.\n");
    return m_selection;
  }
  // The comparison uses the anchor, the point last dragged to, not the start, which may have been
  // widened to a word. With a word from 10 and a drag to 12, the start is 10 and the anchor 12; a
  // drag to 11 then still counts as growing, and one to 13 as shrinking.
  const int order = hit->compare(m_selection.startAnchor.get());
  if (order == 0) return m_selection;
  // Locations of the record may go while it is set again: hold them.
  auto heldEnd = LocationRef::share(end);
  bool set = false;
  if (order > 0) {
    // Towards the other end: the selection shrinks to the point.
    set = setSelection(hit.get(), end, hit.get(), end, hitCaret, endCaret);
  } else {
    // The selection grows by whole words.
    LocationRef start = findWordStart(hit.get());
    IntRect startCaret;
    // The start has moved from the hit to the beginning of its word, so its caret is computed
    // anew. Returning here leaves the old selection and its highlight untouched.
    if (!getRangeEnds(start.get(), end, startCaret, endCaret)) {
      logMessage(kLogInfo, "Can't get selection bounds.\n");
      return m_selection;
    }
    set = setSelection(start.get(), end, hit.get(), end, startCaret, endCaret);
  }
  if (!set) logMessage(kLogInfo, "Can't set selection.\n");
  return m_selection;
}

const SelectionState &Layout::moveSelectionRightEndTo(int x, int y) {
  if (!m_renderer || m_selection.empty) {
    logMessage(kLogInfo, "Invalid state - no selection.\n");
    return m_selection;
  }
  showSelectionScreen();
  LocationRef hit = hitForDrag(x, y);
  if (!hit) return m_selection;
  dpdoc::Location *start = m_selection.start.get();
  if (isEmptyRange(start, hit.get())) return m_selection;
  IntRect startCaret, hitCaret;
  if (!getRangeEnds(start, hit.get(), startCaret, hitCaret)) {
    logMessage(kLogInfo, "Can't get selection bounds.\n");
    return m_selection;
  }
  // The mirror of the left end, with the operands swapped: negative means the point lies past the
  // anchor. With the anchor at 20, a drag to 22 in a word ending at 25 sets the end to 25 and the
  // anchor to 22.
  const int order = m_selection.endAnchor->compare(hit.get());
  if (order == 0) return m_selection;
  auto heldStart = LocationRef::share(start);
  bool set = false;
  if (order < 0) {
    LocationRef end = findWordEnd(hit.get());
    IntRect endCaret;
    if (!getRangeEnds(start, end.get(), startCaret, endCaret)) {
      logMessage(kLogInfo, "Can't get selection bounds.\n");
      return m_selection;
    }
    set = setSelection(start, end.get(), start, hit.get(), startCaret, endCaret);
  } else {
    set = setSelection(start, hit.get(), start, hit.get(), startCaret, hitCaret);
  }
  if (!set) logMessage(kLogInfo, "Can't set selection.\n");
  return m_selection;
}

// Adds a highlight without touching the selection record. Those of type 1 share the renderer's
// list with the selection, which is why selectionHighlightIndex checks its recorded place. The
// type is checked before it indexes the colours; -1 reports a refusal.
int Layout::addHighlight(int type, dpdoc::Location *start, dpdoc::Location *end) {
  if (!m_renderer || type < 0 || type >= kHighlightTypes) return -1;
  const int index = m_renderer->addHighlight(type, start, end);
  if (index >= 0) m_renderer->setHighlightColor(type, index, m_highlightColors[type]);
  return index;
}

// Used for highlights added from now on; those already in the renderer are not recoloured here. A
// type outside 0 to 3 is ignored.
void Layout::setDefaultHighlightColor(int type, int color) {
  if (type >= 0 && type < kHighlightTypes) m_highlightColors[type] = color;
}

}  // namespace tarn
