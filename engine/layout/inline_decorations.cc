// The decoration records of inline content: text decorations and the
// borders and backgrounds of inline elements, kept by the layout context
// while the elements that declare them are on its stack.

#include <cstddef>
#include <vector>

#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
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

uft::Value tupleOf(const std::vector<uft::Value>& records, size_t count) {
  if (count == 0) return uft::Value();
  return uft::Tuple::fromArray(records.data(), count);
}

}  // namespace

void LayoutContext::addDecoration(const uft::Value& record) {
  m_decorations.push_back(record);
  ++top().ownDecorations;
}

uft::Value LayoutContext::decorationsTuple() const { return tupleOf(m_decorations, m_decorations.size()); }

uft::Value LayoutContext::inheritedDecorations() const {
  const size_t own = m_frames.empty() ? 0 : static_cast<size_t>(top().ownDecorations);
  return tupleOf(m_decorations, m_decorations.size() - std::min(own, m_decorations.size()));
}

uft::Value LayoutContext::decorationsForRun() const {
  size_t count = m_decorations.size();
  if (count > 0 && !m_frames.empty() && top().ownDecorations > 0 &&
      TextDecoration::fromValue(m_decorations.back()) != nullptr) {
    --count;
  }
  return tupleOf(m_decorations, count);
}

void LayoutContext::recordTextDecorations(const uft::Value& value, const uft::Value& paint) {
  if (m_frames.empty() || static_cast<uint32_t>(top().nodeType) == xda::nameIdOf(xda::kAtfForeignObjectInline)) {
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
  const float thickness = (descent - ascent) / 16;
  const uint32_t group = mtext::localeLanguageGroup(currentLocale());
  const bool cjk = group >= 2 && group <= 4;
  float own = 0;
  if (kind == atoms::k_line_through && top().writingMode != atoms::k_vertical_rl && !cjk) {
    own = -xHeight() / 2 - thickness / 2;
  }
  uft::Value paints = uft::Dict::create(4);
  for (int32_t ordinal : kPaintOrdinals) {
    const uft::Value& key = config(ordinal);
    uft::Value found = findIn(paint, key);
    for (int32_t level = depth() - 1; found.isNull() && level >= 0; --level) {
      found = findIn(frame(level).presentation, key);
    }
    if (!found.isNull()) *slotIn(paints, key) = found;
  }
  uft::Value record = uft::makeStruct<TextDecoration>(TextDecoration::descriptor());
  auto* d = uft::structPayload<TextDecoration>(record, TextDecoration::descriptor());
  d->offset = top().baselineOffset - own;
  d->thickness = thickness;
  d->alignedSubtree = alignedSubtreeId();
  d->paint = paints;
  d->kind = atomValue(kind);
  d->cjk = cjk ? 1 : 0;
  addDecoration(record);
}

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
  if (this->top().writingMode == atoms::k_vertical_rl || isCJKLocale()) {
    const float middle = (descent + ascent) / 2;
    top -= middle;
    bottom -= middle;
  }
  top -= this->top().baselineOffset;
  bottom -= this->top().baselineOffset;
  const Insets paddingSides = lineInsets(paddings());
  top -= paddingSides.top;
  bottom += paddingSides.bottom;
  if (sides != nullptr && sides->visible(0)) top -= sides->sides[0].width;
  if (sides != nullptr && sides->visible(2)) bottom += sides->sides[2].width;
  uft::Value record = uft::makeStruct<InlineBorderAndBackground>(InlineBorderAndBackground::descriptor());
  auto* d = uft::structPayload<InlineBorderAndBackground>(record, InlineBorderAndBackground::descriptor());
  d->border = visible ? border : uft::Value();
  d->background = shown;
  d->top = top;
  d->height = bottom - top;
  d->alignedSubtree = alignedSubtreeId();
  addDecoration(record);
}

}  // namespace layout
