#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/store/object.h"

namespace quorrin::pdf::store {
class Store;
}

namespace empdf {

// The colour of an annotation: gray (one component), RGB (three), CMYK
// (four) or none, which paints nothing.
struct ColorRec {
  enum Kind : int32_t { kGray = 0, kRGB = 1, kCMYK = 2, kNone = 4 };
  int32_t kind = kGray;
  float c[4] = {0, 0, 0, 0};
};

// A rectangle of the writer's box: user space, y upwards.
struct LayoutRect {
  float left;
  float top;
  float right;
  float bottom;
};

// The writer's plain number text: at most six significant digits, trailing
// zeros dropped, never an exponent (1000000, 0.000123), a non-finite value
// as 0; independent of the locale.
void appendNumberText(std::string& out, double value);

// The colour operator of `colour` without a line end ("0.5 g", "1 0 0 rg",
// "0 0 0 1 k"; the capital forms when `stroking`); an RGB colour of three
// equal components is written as gray; empty for kind none.
[[nodiscard]] std::string colorOperatorText(const ColorRec& colour, bool stroking);

// Writes the content stream of an annotation appearance: one operator a
// line, operands each followed by one blank. It keeps the graphics state the
// content has set so far and leaves out operators that would change nothing,
// tracks the box of what was drawn, and collects the XObjects the content
// names and one ExtGState per opacity change ("R0", "R1", ...). The
// operations that touch the document make the appearance forms from it.
class CLayout {
 public:
  struct DashRec {
    float lengths[10] = {};
    int32_t count = 0;
    float phase = 0;
  };
  struct OpacityInfoRec {
    float fillAlpha;    // negative: not given
    float strokeAlpha;  // negative: not given
    int32_t blendMode;
  };

  CLayout();

  // Path construction and painting.
  void moveTo(float x, float y);
  void lineTo(float x, float y);
  void curveTo(float x1, float y1, float x2, float y2, float x3, float y3);
  // A curve from the current point to (x3, y3) whose controls lie at
  // `factor` times the chord from each end, turned by `angle` (radians) to
  // the left of the direction of travel.
  void curveToByAngle(float x3, float y3, double factor, double angle);
  void rect(const LayoutRect& rectangle);
  void closePath();
  void fill();
  void stroke();
  void closeAndStroke();
  void endPath();

  // Line style and colour: written only when they change the state.
  void setLineWidth(float width);
  void setLineCap(int32_t cap);
  void setDash(const DashRec& dash);
  void setFillColor(const ColorRec& colour);
  void setStrokeColor(const ColorRec& colour);

  // Opacity and blend mode through ExtGState resources. setExtGState always
  // writes a new one; setOpacity and setBlendMode only when the state would
  // change. With `keepBlend` the state's blend mode is not compared or set.
  void setExtGState(float fillAlpha, float strokeAlpha, int32_t blendMode, bool keepBlend);
  void setOpacity(float fillAlpha, float strokeAlpha, int32_t blendMode, bool keepBlend);
  void setBlendMode(int32_t blendMode);

  // Resources the content names, listed once each.
  void addResource(std::string_view category, std::string_view name, const std::string* alias,
                   quorrin::pdf::store::Reference reference);
  void addXObject(std::string_view name, quorrin::pdf::store::Reference reference) {
    addResource("XObject", name, nullptr, reference);
  }
  // "/name Do"; with `grow` the box grows by the placed XObject's extent.
  void drawXObject(quorrin::pdf::store::Store& store, std::string_view name, bool grow);
  void extendBBoxByXObject(quorrin::pdf::store::Store& store, std::string_view name);

  [[nodiscard]] float fillOpacity() const { return m_state.fillAlpha; }
  [[nodiscard]] float strokeOpacity() const { return m_state.strokeAlpha; }
  [[nodiscard]] int32_t blendMode() const { return m_state.blendMode; }
  [[nodiscard]] const std::string& content() const { return m_content; }
  [[nodiscard]] const std::vector<OpacityInfoRec>& opacities() const { return m_opacities; }
  [[nodiscard]] LayoutRect rawBBox() const { return m_box; }
  // The box widened by half the widest stroke once drawing grew it.
  [[nodiscard]] LayoutRect getBBox() const;
  void setGroup(bool isolated, bool knockout);
  // Grows the box by the point mapped through the state's matrix, widened
  // by half the line width when `withLineWidth`.
  void extendBBox(float x, float y, bool withLineWidth);

  // A new Form XObject of the content in `store`: "Length" (and "Filter"
  // FlateDecode above 256 bytes), Type, Subtype, FormType, "BBox" of
  // getBBox ([0 0 1 1] when nothing was drawn), "Matrix" moving the box's
  // lower left corner to the origin, "Resources" and, when set, "Group".
  [[nodiscard]] quorrin::pdf::store::Reference makeFormXObject(quorrin::pdf::store::Store& store) const;
  // `form` painted inside a transparency group under `opacity` and blend
  // mode `blend`: two new forms around it, or `form` itself when neither
  // changes anything.
  [[nodiscard]] static quorrin::pdf::store::Reference wrapFormWithOpacity(quorrin::pdf::store::Store& store,
                                                                         quorrin::pdf::store::Reference form,
                                                                         float opacity, int32_t blend);
  // One new ExtGState object of an opacity record.
  [[nodiscard]] static quorrin::pdf::store::Reference createExtGState(quorrin::pdf::store::Store& store,
                                                                     const OpacityInfoRec& record);

 private:
  struct StateRec {
    float matrix[6] = {1, 0, 0, 1, 0, 0};
    float x = 0, y = 0;
    float startX = 0, startY = 0;
    int32_t lineCap = 0;
    DashRec dash;
    float lineWidth = 1;
    ColorRec fill;
    ColorRec stroke;
    float fillAlpha = 1;
    float strokeAlpha = 1;
    int32_t blendMode = 0;
  };
  struct ResourceRec {
    std::string category;
    std::string name;
    bool hasAlias;
    std::string alias;
    quorrin::pdf::store::Reference reference;
  };

  void number(double value);
  void op(std::string_view text);
  void name(std::string_view text);
  void setColor(const ColorRec& colour, bool stroking);
  void noteStroke();
  void writeResources(quorrin::pdf::store::Store& store, quorrin::pdf::store::Dictionary& resources) const;

  std::string m_content;
  StateRec m_state;
  LayoutRect m_box{32767, -32768, -32768, 32767};
  float m_widestStroke = 0;
  std::vector<ResourceRec> m_resources;  // oldest first
  std::vector<OpacityInfoRec> m_opacities;
  bool m_group = false;
  bool m_isolated = false;
  bool m_knockout = false;
  bool m_grown = false;
};

// "/" and the name with bytes outside 0x21-0x7E left out and the
// delimiters "%()<>[]{}/#" written as "#" and two hexadecimal digits.
void appendEscapedName(std::string& out, std::string_view name);

}  // namespace empdf
