// The decorations of inline content the layout context makes from the
// styles of the elements on its stack: the records of text decorations and
// of the borders and backgrounds of inline elements (kept by its decoration
// stack) and emphasis marks.

#include <cstddef>
#include <iterator>

#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "layout/box_records.h"
#include "layout/layout_context.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"
#include "textlayout/locale.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

// The paint properties a text decoration takes from where it is declared:
// fill-opacity to stroke-dasharray, color and fill-rule.
constexpr int32_t kPaintOrdinals[] = {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 45, 48};

// The filled and the open mark of each shape.
struct EmphasisShape {
  uft::AtomIndex name;
  const char* filled;
  const char* open;
};

// A shape's place in this table is also its row in the cache of mark strings in
// applyEmphasisStyle, and the names are those that method accepts as shapes. A name accepted there
// but absent here would leave the mark null.
const EmphasisShape kEmphasisShapes[] = {
    {atoms::k_dot, "\u2022", "\u25e6"},           {atoms::k_circle, "\u25cf", "\u25cb"},
    {atoms::k_double_circle, "\u25c9", "\u25ce"}, {atoms::k_triangle, "\u25b2", "\u25b3"},
    {atoms::k_sesame, "\ufe45", "\ufe46"},
};

}  // namespace

// Works through a list of keywords by calling itself for each, so every line keyword gets a record
// with its own paint dictionary. Other keywords add nothing.
void LayoutContext::recordTextDecorations(const uft::Value& value, const uft::Value& paint) {
  if (m_elements.empty() ||
      static_cast<uint32_t>(m_elements.top().nodeType) == xda::nameIdOf(xda::kAtfForeignObjectInline)) {
    return;
  }
  if (uft::Tuple::isTuple(value)) {
    for (size_t i = 0; i < uft::Tuple::length(value); ++i) recordTextDecorations(uft::Tuple::at(value, i), paint);
    return;
  }
  const uft::AtomIndex kind = keyword(value);
  if (kind != atoms::k_underline && kind != atoms::k_overline && kind != atoms::k_kelvane_hyperlink &&
      kind != atoms::k_line_through) {
    return;
  }
  float ascent = 0, descent = 0, leading = 0;
  fontMetrics(&ascent, &descent, &leading);
  // Ascent is negative above the baseline, so descent minus ascent is the font's full height: with
  // -12 and 4 the line is 16 / 16 = 1 thick.
  const float thickness = (descent - ascent) / 16;
  const uint32_t group = mtext::localeLanguageGroup(currentLocale());
  const bool cjk = group >= 2 && group <= 4;
  // Only a line-through in text that is neither vertical-rl nor cjk is moved here. With an
  // x-height of 8 and a thickness of 1, own is -4.5 and the record's offset becomes baselineOffset
  // + 4.5; for the rest it is baselineOffset alone.
  float own = 0;
  if (kind == atoms::k_line_through && m_elements.top().writingMode != atoms::k_vertical_rl && !cjk) {
    own = -xHeight() / 2 - thickness / 2;
  }
  uft::Value paints = uft::Dict::create(4);
  for (int32_t ordinal : kPaintOrdinals) {
    const uft::Value& key = config(ordinal);
    uft::Value found = findIn(paint, key);
    // The paint passed in comes first, then the frames below the top from the nearest outwards;
    // the top frame's own presentation is not consulted. A property found nowhere is left out of
    // the dictionary.
    for (int32_t level = m_elements.depth() - 1; found.isNull() && level >= 0; --level) {
      found = findIn(m_elements.frame(level).presentation, key);
    }
    if (!found.isNull()) *slotIn(paints, key) = found;
  }
  uft::Value record = uft::makeStruct<TextDecoration>(TextDecoration::descriptor());
  auto* d = uft::structPayload<TextDecoration>(record, TextDecoration::descriptor());
  d->offset = m_elements.top().baselineOffset - own;
  d->thickness = thickness;
  d->alignedSubtree = alignedSubtreeId();
  d->paint = paints;
  d->kind = atomValue(kind);
  d->cjk = cjk ? 1 : 0;
  m_decorations.add(record);
}

// Starts from the font's extent around the baseline, moves it with the element, then widens it by
// paddings and visible borders. An element with neither a visible border nor a background adds no
// record.
void LayoutContext::addInlineBorderAndBackground() {
  const uft::Value border = borders();
  const Borders* sides = Borders::fromValue(border);
  bool visible = false;
  for (int side = 0; sides != nullptr && side < 4; ++side) visible = visible || sides->visible(side);
  const uft::Value shown = background();
  if (!visible && shown.isNull()) return;
  float ascent = 0, descent = 0, leading = 0;
  fontMetrics(&ascent, &descent, &leading);
  float top = ascent;
  float bottom = descent;
  if (this->elements().top().writingMode == atoms::k_vertical_rl || isCJKLocale()) {
    // Measures the extent from its middle instead of the alphabetic baseline: ascent -12 and
    // descent 4 have their middle at -4, which gives -8 and 8.
    const float middle = (descent + ascent) / 2;
    top -= middle;
    bottom -= middle;
  }
  // Positions grow downwards, so a positive baselineOffset raises both edges and leaves the height
  // as it is.
  top -= this->elements().top().baselineOffset;
  bottom -= this->elements().top().baselineOffset;
  const Insets paddingSides = lineInsets(paddings());
  top -= paddingSides.top;
  bottom += paddingSides.bottom;
  // A border that is not visible takes no room, whatever its width. From -8 and 8, paddings of 2
  // and visible borders of 1 lead to -11 and 11, a height of 22.
  if (sides != nullptr && sides->visible(0)) top -= sides->sides[0].width;
  if (sides != nullptr && sides->visible(2)) bottom += sides->sides[2].width;
  uft::Value record = uft::makeStruct<InlineBorderAndBackground>(InlineBorderAndBackground::descriptor());
  auto* d = uft::structPayload<InlineBorderAndBackground>(record, InlineBorderAndBackground::descriptor());
  // A record made for the background alone carries a null border.
  d->border = visible ? border : uft::Value();
  d->background = shown;
  d->top = top;
  d->height = bottom - top;
  d->alignedSubtree = alignedSubtreeId();
  m_decorations.add(record);
}

// The words may come in any order: of several fill words or several shapes the last one counts. A
// null value leaves the inherited style untouched.
void LayoutContext::applyEmphasisStyle(const uft::Value& value) {
  if (value.isNull()) return;
  bool open = false;
  // Zero means that no shape word was seen; it matches no known shape and so ends in the writing
  // mode's default below.
  uft::AtomIndex shape = 0;
  const size_t n = uft::Tuple::isTuple(value) ? uft::Tuple::length(value) : 1;
  for (size_t i = 0; i < n; ++i) {
    const uft::AtomIndex word = keyword(uft::Tuple::isTuple(value) ? uft::Tuple::at(value, i) : value);
    if (word == atoms::k_open) {
      open = true;
    } else if (word == atoms::k_filled) {
      open = false;
    } else {
      shape = word;
    }
  }
  uft::Value mark;
  if (shape != atoms::k_none) {
    if (shape != atoms::k_dot && shape != atoms::k_circle && shape != atoms::k_double_circle &&
        shape != atoms::k_triangle && shape != atoms::k_sesame) {
      // Without a shape of its own the mark is the writing mode's filled one.
      shape = m_elements.top().writingMode == atoms::k_vertical_rl ? atoms::k_sesame : atoms::k_circle;
      open = false;
    }
    for (const EmphasisShape& s : kEmphasisShapes) {
      if (s.name == shape) {
        // Each mark string is made on first use and then shared by later calls, one slot for the
        // filled and one for the open form.
        static uft::Value marks[std::size(kEmphasisShapes)][2];
        uft::Value& made = marks[&s - kEmphasisShapes][open ? 1 : 0];
        if (made.isNull()) made = uft::String::fromCString(open ? s.open : s.filled);
        mark = made;
      }
    }
  }
  // For none the mark is still null here and is set all the same, so the property is written and
  // not skipped.
  m_elements.setInherited(config(kEmphasisStyleOrdinal), mark);
}

// Anything but a pair of values is ignored and leaves the position in force.
void LayoutContext::applyEmphasisPosition(const uft::Value& value) {
  if (uft::Tuple::isTuple(value) && uft::Tuple::length(value) == 2) {
    m_elements.setInherited(config(kEmphasisPositionOrdinal), value);
  }
}

}  // namespace layout
