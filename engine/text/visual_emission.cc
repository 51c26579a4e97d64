/*
 * Walks a line's items in display order and hands each to the sink's callbacks at a computed
 * position. emitLine sets the starting advance and the line levels, then emitVisualRange reports
 * items in place and calls itself backwards on spans of higher level. emitItem handles a single
 * item and re-enters emitVisualRange for an annotation or nested run, with a separate pen.
 * Reversed spans share the line's pen, so advances add up in reporting order.
 */
#include "text/visual_emission.h"

#include "text/annotation_fitting.h"
#include "text/right_to_left_order.h"
#include "text/text_run.h"

namespace mtext::cts {
namespace {

constexpr int32_t kNestedRunKind = 4;

// With one quarter turn, origin (10, 20), along 5 and across 2 give x = 8, y = 25.
void place(const VisualPen& pen, float along, float across, float* x, float* y) {
  switch (pen.quarterTurns) {
    case 0:
      *x = pen.originX + along;
      *y = pen.originY + across;
      break;
    case 1:
      *x = pen.originX - across;
      *y = pen.originY + along;
      break;
    case 2:
      *x = pen.originX - along;
      *y = pen.originY - across;
      break;
    case 3:
      *x = pen.originX + across;
      *y = pen.originY - along;
      break;
    default:
      *x = 0.0f;
      *y = 0.0f;
      break;
  }
}

// Reports item i at the pen and advances the pen past it.
void emitItem(TextRun* run, int32_t i, VisualPen* pen, PlacedItemSink* sink) {
  PlacedAnnotation annotation{};
  if (placedAnnotationAt(run, i, &annotation)) {
    // The annotation walks with a copy, so its advances leave the line's pen where it was.
    VisualPen at = *pen;
    at.originX += annotation.xOffset;
    at.originY += annotation.yOffset;
    emitVisualRange(annotation.text, annotation.start, annotation.end, 0, 1, &at, sink);
  }
  float spaceBefore = TextRun::itemSpaceBefore(run, i);
  float along = pen->along + spaceBefore + TextRun::itemXOffset(run, i);
  float across =
      pen->across + TextRun::itemYOffset(run, i) + TextRun::itemBaselineShift(run, i);
  float x = 0.0f;
  float y = 0.0f;
  place(*pen, along, across, &x, &y);
  // The mask wraps the sum: 3 turns plus level 1 gives 0.
  int32_t turns = (pen->quarterTurns + TextRun::itemLevel(run, i)) & 3;
  int32_t kind = TextRun::itemKind(run, i);
  int32_t value = TextRun::itemUserValue(run, i);
  void* pointer = TextRun::itemUserData(run, i);
  if (kind == 0) {
    TextRun::setError(run, kUnshapedItem);
  } else if (kind <= 3) {
    if (sink->glyph != nullptr) {
      sink->glyph(sink, static_cast<const Font*>(TextRun::itemFont(run, i)),
                  TextRun::itemCode(run, i), TextRun::itemScale(run, i), value, pointer, x, y,
                  turns);
    }
  } else if (kind == kNestedRunKind) {
    TextRun* nested = TextRun::nestedRun(run, i);
    if (nested != nullptr) {
      // The nested run starts at the item's placed point; the outer pen moves by the item's own
      // advance, not by what inner gathers.
      VisualPen inner{x, y, turns, 0.0f, 0.0f};
      emitVisualRange(nested, 0, TextRun::itemCount(nested), 0, 1, &inner, sink);
    }
  } else if (kind <= 6) {
    if (sink->object != nullptr) {
      sink->object(sink, TextRun::itemCode(run, i), value, pointer, x, y, turns);
    }
  }
  // Offsets and baseline shift stay out of the advance, so they move this item without moving its
  // followers.
  pen->along += (spaceBefore + TextRun::itemAdvance(run, i)) + TextRun::itemSpaceAfter(run, i);
  pen->across += TextRun::itemAcrossAdvance(run, i);
}

}  // namespace

void emitVisualRange(TextRun* run, int32_t from, int32_t to, int32_t level, int32_t step,
                     VisualPen* pen, PlacedItemSink* sink) {
  for (int32_t i = from; i != to;) {
    // A level below `level` would find no span to reverse and never move
    // on: it is reported in place like its own level.
    if (TextRun::itemLineLevel(run, i) <= level) {
      emitItem(run, i, pen, sink);
      i += step;
      continue;
    }
    int32_t j = i;
    while (j != to && TextRun::itemLineLevel(run, j) > level) j += step;
    // For levels 0 1 1 0 going forward, i = 1 and j = 3: the call runs from 2 down to, not
    // including, 0 and reports items 2, 1.
    emitVisualRange(run, j - step, i - step, level + 1, -step, pen, sink);
    i = j;
  }
}

void emitLine(TextRun* run, int32_t start, int32_t baseFrom, int32_t end, PlacedItemSink* sink) {
  VisualPen pen{0.0f, 0.0f, 0, lineStartAdvance(run, baseFrom, end), 0.0f};
  prepareLineLevels(run, start, baseFrom, end);
  // The line is the range at level 0: its items of level 0 in order, each
  // span above it reversed.
  emitVisualRange(run, start, end, 0, 1, &pen, sink);
}

}  // namespace mtext::cts
