// vertical-align and baseline-shift: the shift of an element's baseline from
// its parent's (positive upwards), kept in the frame and inherited.

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "layout/box_records.h"
#include "layout/layout_context.h"
#include "layout/property_ordinals.h"
#include "layout/style_application.h"
#include "layout/value_access.h"
#include "style/css_length.h"

namespace layout {

namespace {

// Ascent A, descent D (both positive) and half height h of the running font.
struct FontBox {
  float a;
  float d;
  float h;
};

// Font metrics give the ascent as a negative number, and it is turned positive here. An ascent of
// -10 and a descent of 4 become a = 10, d = 4 and h = 7.
FontBox runningFontBox(const LayoutContext& context) {
  float ascent, descent, leading;
  context.fontMetrics(&ascent, &descent, &leading);
  return {-ascent, descent, (descent - ascent) / 2};
}

// Vertical writing and East Asian languages centre on the em box.
bool cjkMode(const LayoutContext& context) {
  return context.elements().top().writingMode == uft::atoms::k_vertical_rl || context.isCJKLocale();
}

}  // namespace

// First half of a pair with finishVerticalAlign: this one adds an edge or middle of the running
// font, the other takes off that of the font running then. For text-top, an ascent of 16 here and
// of 10 there leave a shift of 6; with the same font in both the shift is 0. Values that are not
// strings wait for the second half.
void StyleApplication::applyVerticalAlign(const uft::Value& value) {
  if (!value.isString()) return;
  const FontBox f = runningFontBox(m_context);
  const bool cjk = cjkMode(m_context);
  float& offset = m_context.elements().top().baselineOffset;
  switch (keyword(value)) {
    case uft::atoms::k_baseline:
      break;
    case uft::atoms::k_sub:
      if (cjk) offset += (f.d - f.a) / 2;
      break;
    case uft::atoms::k_super:
    case uft::atoms::k_text_top:
      offset += cjk ? f.h : f.a;
      break;
    case uft::atoms::k_text_bottom:
      offset -= cjk ? f.h : f.d;
      break;
    case uft::atoms::k_middle:
      if (!cjk) offset += (f.a - f.d) / 2;
      break;
    case uft::atoms::k_top:
    case uft::atoms::k_bottom:
      // These two drop the shift inherited so far and mark the subtree with an id of its own; the
      // second half adds nothing for them.
      offset = 0;
      m_context.elements().setInherited(alignedSubtreeKey(),
                                        AlignedSubtreeId::make(keyword(value) == uft::atoms::k_top));
      break;
    default:
      // An unknown keyword is reported here only; the second half passes over it silently.
      m_context.warn("vertical-align ", value);
      break;
  }
}

void StyleApplication::finishVerticalAlign(const uft::Value& value) {
  if (value.isNumber() || css::Length::isLength(value)) {
    // Numbers and lengths mean the same as in baseline-shift, so a percentage is taken of the line
    // height.
    applyBaselineShift(value);
  } else if (value.isString()) {
    const FontBox f = runningFontBox(m_context);
    const bool cjk = cjkMode(m_context);
    float& offset = m_context.elements().top().baselineOffset;
    switch (keyword(value)) {
      case uft::atoms::k_super:
      case uft::atoms::k_sub:
        // For super, 16 added by the first half and an ascent of 10 here leave 16 - 5 = 11.
        offset -= f.a / 2;
        break;
      case uft::atoms::k_text_top:
        offset -= cjk ? f.h : f.a;
        break;
      case uft::atoms::k_text_bottom:
        offset += cjk ? f.h : f.d;
        break;
      case uft::atoms::k_middle:
        if (!cjk) offset -= (f.a - f.d) / 2;
        break;
      default:
        break;
    }
  }
  // The value is stored whatever its type, also when it caused no shift.
  m_context.elements().setLocal(config(kVerticalAlignOrdinal), value);
}

// Shifts add to the offset already in the frame, so nested shifts accumulate.
void StyleApplication::applyBaselineShift(const uft::Value& value) {
  float& offset = m_context.elements().top().baselineOffset;
  if (value.isString()) {
    const FontBox f = runningFontBox(m_context);
    switch (keyword(value)) {
      case uft::atoms::k_sub:
        offset -= f.d;
        break;
      case uft::atoms::k_super:
        // An ascent of 9 at font size 10 raises the baseline by 9 - 4 = 5.
        offset += f.a - 0.4f * m_context.currentFontSize();
        break;
      case uft::atoms::k_baseline:
        break;
      default:
        m_context.warn("baseline-shift ", value);
        break;
    }
  } else if (value.isNumber()) {
    offset += static_cast<float>(value.toDouble());
  } else if (const css::Length* length = css::Length::fromValue(value)) {
    if (length->unit.atomIndex() == uft::atoms::kPercent) {
      float height, size;
      m_context.lineHeight(&height, &size);
      // A shift of 50% on a line height of 20 raises the baseline by 10.
      offset += length->magnitude / 100 * height;
    } else {
      offset += m_context.resolveLength(value, false);
    }
  } else {
    m_context.warn("baseline-shift ", value);
  }
}

}  // namespace layout
