#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace layout {

class LayoutContext;

// Files the declared values of the element on top of a layout context into
// the context (running inherited values, the frame's local values and box
// records, the font, text engine, baseline offset and counters). Values of a
// group of related properties are gathered first and turned into records at
// the end. One object per application.
class StyleApplication {
 public:
  explicit StyleApplication(LayoutContext& context) : m_context(context) {}
  StyleApplication(const StyleApplication&) = delete;
  StyleApplication& operator=(const StyleApplication&) = delete;

  // Returns the element's paint values (a Dict), or null when it has none.
  [[nodiscard]] uft::Value apply();

 private:
  void dispatch(const uft::Value& config, int32_t ordinal, int32_t flags, uft::Value value);
  void applyListItemValue(const uft::Value& value);
  void applyCounterReset(const uft::Value& value);
  void computeFont();
  void computeFontSize(float running);
  void computeFontWeight();
  void computeMargins();
  void computePaddings();
  void computeBorders();
  void applyMisc();
  void chooseTextEngine();
  // Vertical alignment: the first part runs while the declarations are read
  // (the running font is the parent's), the second once the element's own
  // font is known.
  void applyVerticalAlign(const uft::Value& value);
  void finishVerticalAlign(const uft::Value& value);
  void applyBaselineShift(const uft::Value& value);

  LayoutContext& m_context;
  uft::Value m_result;
  uft::Value m_font;
  uft::Value m_margin;
  uft::Value m_padding;
  uft::Value m_border;
  uft::Value m_background;
  uft::Value m_misc;
  uft::Value m_textLayout;
};

}  // namespace layout
