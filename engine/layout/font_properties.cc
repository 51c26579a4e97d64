// The element's font from its font declarations, and the font queries of
// the layout context: font size keywords on a continuous scale, weights,
// the font entry and the line height.

#include <cmath>

#include "dom/attr_config.h"
#include "expansion/document_processor.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "layout/layout_context.h"
#include "layout/property_ordinals.h"
#include "layout/style_application.h"
#include "layout/value_access.h"
#include "style/css_length.h"
#include "textlayout/font_set.h"

namespace layout {

namespace {

// The size of a step of the keyword scale over the root size: continuous,
// e^(s/4) above medium and 5 / (5 - s) at and below it.
float sizeOfStep(float step, float root) {
  // At step 0 both branches give root, so the scale has no jump there. With a root of 16, step 1
  // gives about 20.5 and step -1 gives 80 / 6, about 13.3. The divisor is at least 5 whenever the
  // second branch is taken.
  return step > 0 ? root * std::exp(step / 4) : root * 5 / (5 - step);
}

// The inverse of sizeOfStep; the branch at r = 1 matches its branch at step 0, and the two must
// change together. For size 8 over root 16, r is 0.5 and the step is 5 - 10 = -5, which sizeOfStep
// turns back into 80 / 10 = 8.
float stepOfSize(float size, float root) {
  const float r = size / root;
  return r > 1 ? 4 * std::log(r) : 5 - 5 / r;
}

// The step of a size keyword, or false for another word.
bool keywordStep(const uft::Value& word, float* step) {
  static const struct {
    const char* name;
    float step;
  } kScale[] = {{"xx-small", -3}, {"x-small", -2}, {"small", -1}, {"medium", 0},
                {"large", 1},     {"x-large", 2},  {"xx-large", 3}};
  // step is written only on a match, so the caller's value survives an unknown word.
  for (const auto& entry : kScale) {
    if (uft::String::equalsCString(word, entry.name)) {
      *step = entry.step;
      return true;
    }
  }
  return false;
}

uft::Value atom(uft::AtomIndex index) { return uft::predefinedAtom(index); }

}  // namespace

// Completes m_font entry by entry and keeps the running values in step with it. The running size
// is read before computeFontSize can replace it, because percentages and relative words refer to
// the size from outside the element. Size, weight and the carried properties must all be in m_font
// before createCSSFont reads it.
void StyleApplication::computeFont() {
  const float running = m_context.currentFontSize();
  computeFontSize(running);
  computeFontWeight();
  // Family, style and variant: a declared value becomes the running one,
  // else the running one is described.
  const struct {
    uft::AtomIndex name;
    int32_t ordinal;
  } kCarried[] = {{uft::atoms::k_font_family, kFontFamilyOrdinal},
                  {uft::atoms::k_font_style, kFontStyleOrdinal},
                  {uft::atoms::k_font_variant, kFontVariantOrdinal}};
  for (const auto& carried : kCarried) {
    const uft::Value given = findIn(m_font, atom(carried.name));
    if (given.isNull()) {
      storeIn(m_font, atom(carried.name), m_context.elements().inherited(config(carried.ordinal)));
      continue;
    }
    m_context.elements().setInherited(config(carried.ordinal), given);
    // The word default stays the running family, but the font itself is built from a null family
    // entry.
    if (carried.ordinal == kFontFamilyOrdinal && given.atomIndex() == uft::atoms::k_default) {
      storeIn(m_font, atom(carried.name), uft::Value());
    }
  }
  m_context.elements().setInherited(atom(uft::atoms::k_font),
                                    mtext::createCSSFont(m_font, m_context.environment()->textContext()));
  const uft::Value lineHeight = findIn(m_font, atom(uft::atoms::k_line_height));
  // Without a declaration the running line height stays in force untouched.
  if (lineHeight.isNull()) return;
  uft::Value used = lineHeight;
  if (const css::Length* length = css::Length::fromValue(lineHeight)) {
    // Every length is stored in px, so that a percentage is settled here against this element's
    // size: 150% at size 20 becomes 30px, and that fixed length is what passes on. A plain number
    // skips this block and is stored as a factor, which lineHeight() multiplies by the size
    // current at the time of asking.
    if (length->unit.atomIndex() != uft::atoms::k_px) {
      const float pixels = length->unit.atomIndex() == uft::atoms::kPercent
                               ? length->magnitude * m_context.currentFontSize() / 100
                               : m_context.resolveLength(lineHeight, false);
      used = css::Length::make(pixels, "px");
    }
  }
  m_context.elements().setInherited(config(kLineHeightOrdinal), used);
}

// Leaves a size in m_font on every path. The running value is set only when a declaration yields a
// size; the paths that merely keep running and return early do not touch it.
void StyleApplication::computeFontSize(float running) {
  const uft::Value key = atom(uft::atoms::k_font_size);
  const uft::Value given = findIn(m_font, key);
  const float root = m_context.rootFontSize();
  float size = running;
  if (given.isNull()) {
    storeIn(m_font, key, uft::Value::fromFloat(running));
    return;
  }
  // A float is already a usable size: m_font holds it, so only the running value needs setting,
  // and it is not rounded.
  if (given.isFloat()) {
    m_context.elements().setInherited(config(kFontSizeOrdinal), given);
    return;
  }
  if (given.isString()) {
    float step = 0;
    if (given.atomize().atomIndex() == uft::atoms::k_inherit) {
      size = running;
    } else if (keywordStep(given, &step)) {
      size = sizeOfStep(step, root);
    } else if (given.atomize().atomIndex() == uft::atoms::k_larger ||
               given.atomize().atomIndex() == uft::atoms::k_smaller) {
      const float delta = given.atomize().atomIndex() == uft::atoms::k_larger ? 1.0f : -1.0f;
      // Moves one step along the scale from wherever the running size lies, even between two
      // keywords. With a root of 16, a running size of 8 is at step -5; larger moves it to -4,
      // which is 80 / 9, about 8.9 before rounding.
      size = sizeOfStep(stepOfSize(running, root) + delta, root);
    } else {
      // An unknown word keeps the running size, which still goes through the rounding below and is
      // stored like a declared one.
      m_context.warn(" font-size ", given);
    }
    size = roundHalfUp(size);
  } else if (const css::Length* length = css::Length::fromValue(given)) {
    // Percentages count against the running size, not the root: 150% of 12 is 18. Sizes from
    // lengths are not rounded, unlike those from words.
    size = length->unit.atomIndex() == uft::atoms::kPercent ? length->magnitude * running / 100
                                                            : m_context.resolveLength(given, false);
  } else {
    m_context.warn(" font-size ", given);
    storeIn(m_font, key, uft::Value::fromFloat(running));
    return;
  }
  const uft::Value used = uft::Value::fromFloat(size);
  storeIn(m_font, key, used);
  m_context.elements().setInherited(config(kFontSizeOrdinal), used);
}

void StyleApplication::computeFontWeight() {
  const uft::Value key = atom(uft::atoms::k_font_weight);
  const uft::Value given = findIn(m_font, key);
  const uft::Value runningValue = m_context.elements().inherited(config(kFontWeightOrdinal));
  if (given.isNull()) {
    storeIn(m_font, key, runningValue);
    return;
  }
  // A running weight that is not an int counts as 400, so bolder and lighter have a number to
  // start from.
  const int32_t running = runningValue.isInt() ? runningValue.asInt() : 400;
  int32_t weight = running;
  // Numbers may arrive as plain numbers or as unitless lengths.
  const css::Length* length = css::Length::fromValue(given);
  if (given.isInt()) {
    weight = given.asInt();
  } else if (given.isFloat() || (length != nullptr && length->unit.atomIndex() == uft::atoms::k_px)) {
    const float number = length != nullptr ? length->magnitude : given.asFloat();
    // Fractions are cut off, so 650.7 becomes 650. A number outside 1 to 1000 falls back to the
    // running weight without a warning.
    weight = number >= 1 && number <= 1000 ? static_cast<int32_t>(number) : running;
  } else {
    switch (given.isString() ? given.atomize().atomIndex() : 0) {
      case uft::atoms::k_bold:
        weight = 700;
        break;
      case uft::atoms::k_normal:
        weight = 400;
        break;
      case uft::atoms::k_inherit:
        break;
      case uft::atoms::k_bolder:
        // Adds 200 but stops at 900: 400 becomes 600, while 700 and above become 900.
        weight = running < 700 ? running + 200 : 900;
        break;
      case uft::atoms::k_lighter:
        // Takes off 200 but does not go below 100: 700 becomes 500, 301 becomes 101, and 300
        // becomes 100.
        weight = running < 301 ? 100 : running - 200;
        break;
      default:
        // weight still holds the running value here, so an unknown word is stored as if the
        // element had inherited.
        m_context.warn("font-weight ", given);
        break;
    }
  }
  const uft::Value used = uft::Value::fromInt(weight);
  storeIn(m_font, key, used);
  m_context.elements().setInherited(config(kFontWeightOrdinal), used);
}

void LayoutContext::fontMetrics(float* ascent, float* descent, float* leading) const {
  *ascent = *descent = *leading = 0;
  // The innermost element decides the engine; before any element is open, the quality engine
  // answers. With no engine the three results stay 0.
  TextEngine* engine = m_elements.empty() ? m_engines.quality : m_elements.top().textEngine;
  if (engine != nullptr) engine->fontVerticalMetrics(currentFont(), ascent, descent, leading);
}

float LayoutContext::xHeight() const {
  TextEngine* engine = m_elements.empty() ? m_engines.quality : m_elements.top().textEngine;
  return engine != nullptr ? engine->fontXHeight(currentFont()) : 0;
}

// Gives the line height in height and the current font size in fontSize; fontSize is set on every
// path, before the early return for lengths.
void LayoutContext::lineHeight(float* height, float* fontSize) const {
  const float size = currentFontSize();
  *fontSize = size;
  const uft::Value declared = m_elements.inherited(config(kLineHeightOrdinal));
  // computeFont stores lengths in px, so the magnitude is used without conversion or rounding.
  if (const css::Length* length = css::Length::fromValue(declared)) {
    *height = length->magnitude;
    return;
  }
  float h = size;
  // A number is a factor of the font size: 1.5 at size 16 gives 24.
  if (declared.isNumber()) {
    h = static_cast<float>(declared.toDouble()) * size;
  } else if (!m_singleFlow) {
    // With no usable declaration the font's own leading is added to its size; in a single flow the
    // height is the size alone.
    float ascent, descent, leading;
    fontMetrics(&ascent, &descent, &leading);
    h = size + leading;
  }
  *height = roundHalfUp(h);
}

}  // namespace layout
