/*
 * Builds the text of a content stream while mirroring the graphics state that text produces. Path
 * methods append operands and operator, move the tracked current point and grow the box. Setters
 * compare with m_state first and write only a difference, so the state must change together with
 * the content or later operators would be wrongly left out. Opacity changes and named resources
 * are collected alongside, to be turned into document objects when a form is made.
 */
#include "pdf/annotations/content_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace empdf {

void appendNumberText(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0;
  // Six significant digits as "%g" keeps them, in plain notation.
  int decimals = 0;
  // The magnitude decides the decimals: 123.456 gets 3, while 0.5 gets 6 and is trimmed
  // afterwards. The cap of 6 shortens very small values, so 0.00001234 becomes "0.000012".
  if (value != 0) decimals = std::clamp(5 - static_cast<int>(std::floor(std::log10(std::fabs(value)))), 0, 6);
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  char* end = result.ptr;
  // Zeros are trimmed only after a decimal point; otherwise 100 would turn into 1.
  if (std::find(buffer, end, '.') != end) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  // A tiny negative value such as -0.0000001 rounds to "-0.000000" and is trimmed to "-0".
  if (text == "-0") text = "0";
  out.append(text);
}

std::string colorOperatorText(const ColorRec& colour, bool stroking) {
  std::string text;
  auto components = [&](int n) {
    for (int i = 0; i < n; ++i) {
      if (i > 0) text += ' ';
      appendNumberText(text, colour.c[i]);
    }
  };
  // Only exactly equal components count as gray; one operand then replaces three.
  const bool gray = colour.kind == ColorRec::kGray ||
                    (colour.kind == ColorRec::kRGB && colour.c[0] == colour.c[1] && colour.c[1] == colour.c[2]);
  if (gray) {
    components(1);
    text += stroking ? " G" : " g";
  } else if (colour.kind == ColorRec::kRGB) {
    components(3);
    text += stroking ? " RG" : " rg";
  } else if (colour.kind == ColorRec::kCMYK) {
    components(4);
    text += stroking ? " K" : " k";
  }
  return text;
}

void appendEscapedName(std::string& out, std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kDelimiters = "%()<>[]{}/#";
  out += '/';
  // Reading bytes as unsigned keeps values above 0x7F from turning negative in the range test. The
  // name "A B#" comes out as "/AB#23": the blank is dropped and the delimiter escaped.
  for (unsigned char byte : name) {
    if (byte < 0x21 || byte > 0x7E) continue;
    if (kDelimiters.find(static_cast<char>(byte)) != std::string_view::npos) {
      out += '#';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += static_cast<char>(byte);
    }
  }
}

CLayout::CLayout() { m_content.reserve(64); }

void CLayout::number(double value) {
  appendNumberText(m_content, value);
  m_content += ' ';
}

void CLayout::op(std::string_view text) {
  m_content.append(text);
  m_content += '\n';
}

void CLayout::name(std::string_view text) {
  appendEscapedName(m_content, text);
  m_content += ' ';
}

// With the identity matrix and line width 4, the point (10, 20) covers 8 to 12 across and 18 to 22
// up. The line width has to be set before the path is built to count here.
void CLayout::extendBBox(float x, float y, bool withLineWidth) {
  const float* m = m_state.matrix;
  const float h = withLineWidth ? m_state.lineWidth * 0.5f * std::max(std::fabs(m[0]), std::fabs(m[1])) : 0.0f;
  const float X = m[0] * x + m[2] * y + m[4];
  const float Y = m[1] * x + m[3] * y + m[5];
  // The sides are tested independently because the box starts inverted: the first point has to set
  // all four.
  if (X - h < m_box.left) m_box.left = X - h, m_grown = true;
  if (Y + h > m_box.top) m_box.top = Y + h, m_grown = true;
  if (X + h > m_box.right) m_box.right = X + h, m_grown = true;
  if (Y - h < m_box.bottom) m_box.bottom = Y - h, m_grown = true;
}

void CLayout::moveTo(float x, float y) {
  number(x);
  number(y);
  op("m");
  m_state.x = m_state.startX = x;
  m_state.y = m_state.startY = y;
  extendBBox(x, y, true);
}

void CLayout::lineTo(float x, float y) {
  number(x);
  number(y);
  op("l");
  m_state.x = x;
  m_state.y = y;
  extendBBox(x, y, true);
}

// A Bézier curve stays within the hull of its control points, so including them covers the curve,
// though the box may be larger than needed.
void CLayout::curveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
  for (float v : {x1, y1, x2, y2, x3, y3}) number(v);
  op("c");
  m_state.x = x3;
  m_state.y = y3;
  extendBBox(x1, y1, true);
  extendBBox(x2, y2, true);
  extendBBox(x3, y3, true);
}

// The angle is added at the start and subtracted at the end, which puts both controls on the same
// side of the chord. From (0,0) to (10,0) with factor 0.5 and a quarter turn they are (0,5) and
// (10,5).
void CLayout::curveToByAngle(float x3, float y3, double factor, double angle) {
  const float x0 = m_state.x, y0 = m_state.y;
  const float dx = x0 - x3, dy = y0 - y3;
  const double r = factor * std::sqrt(double{dx} * dx + double{dy} * dy);
  const double toEnd = std::atan2(-dy, -dx);
  const double toStart = std::atan2(dy, dx);
  curveTo(x0 + static_cast<float>(r * std::cos(toEnd + angle)), y0 + static_cast<float>(r * std::sin(toEnd + angle)),
          x3 + static_cast<float>(r * std::cos(toStart - angle)), y3 + static_cast<float>(r * std::sin(toStart - angle)),
          x3, y3);
}

// Swapped edges are put in order: left 10 and right 4 give x 4 and width 6. The current point ends
// at the lower left corner, where "re" starts and closes its subpath.
void CLayout::rect(const LayoutRect& r) {
  const float x = std::min(r.left, r.right), y = std::min(r.top, r.bottom);
  number(x);
  number(y);
  number(std::fabs(r.right - r.left));
  number(std::fabs(r.top - r.bottom));
  op("re");
  m_state.x = m_state.startX = x;
  m_state.y = m_state.startY = y;
  extendBBox(r.left, r.bottom, true);
  extendBBox(r.right, r.top, true);
}

void CLayout::closePath() {
  op("h");
  m_state.x = m_state.startX;
  m_state.y = m_state.startY;
}

// Without a colour the path must still be ended, so "n" discards it unpainted.
void CLayout::fill() { op(m_state.fill.kind == ColorRec::kNone ? "n" : "f"); }

// Remembers the widest line actually painted, which getBBox needs; strokes without a colour do not
// count.
void CLayout::noteStroke() { m_widestStroke = std::max(m_widestStroke, m_state.lineWidth); }

void CLayout::stroke() {
  if (m_state.stroke.kind == ColorRec::kNone) {
    op("n");
    return;
  }
  op("S");
  noteStroke();
}

// Without a stroke colour this writes only "h": the path is closed but remains current, unlike
// after stroke(), which ends it with "n".
void CLayout::closeAndStroke() {
  const bool none = m_state.stroke.kind == ColorRec::kNone;
  op(none ? "h" : "s");
  if (!none) noteStroke();
  m_state.x = m_state.startX;
  m_state.y = m_state.startY;
}

void CLayout::endPath() { op("n"); }

// The tracked state starts with the PDF defaults (here width 1), so setting a default on a fresh
// layout writes nothing.
void CLayout::setLineWidth(float width) {
  if (width == m_state.lineWidth) return;
  number(width);
  op("w");
  m_state.lineWidth = width;
}

void CLayout::setLineCap(int32_t cap) {
  if (cap == m_state.lineCap) return;
  m_content += std::to_string(cap);
  m_content += ' ';
  op("J");
  m_state.lineCap = cap;
}

void CLayout::setDash(const DashRec& dash) {
  // The limit is the size of DashRec::lengths; a negative count is treated as a solid line.
  const int32_t count = std::clamp(dash.count, 0, 10);
  const DashRec& now = m_state.dash;
  if (count == now.count && dash.phase == now.phase && std::equal(dash.lengths, dash.lengths + count, now.lengths)) {
    return;
  }
  m_content += '[';
  for (int32_t i = 0; i < count; ++i) number(dash.lengths[i]);
  m_content += ']';
  number(dash.phase);
  op("d");
  // Clearing first leaves no old lengths behind a shorter pattern. Lengths 3 and 2 with phase 0
  // were written as "[3 2 ]0 d".
  m_state.dash = DashRec{};
  std::copy(dash.lengths, dash.lengths + count, m_state.dash.lengths);
  m_state.dash.count = count;
  m_state.dash.phase = dash.phase;
}

namespace {

// Only the components the kind uses are compared, so leftovers in the others cause no extra
// operator; two colours of kind none are equal.
bool sameColour(const ColorRec& a, const ColorRec& b) {
  if (a.kind != b.kind) return false;
  const int n = a.kind == ColorRec::kGray ? 1 : a.kind == ColorRec::kRGB ? 3 : a.kind == ColorRec::kCMYK ? 4 : 0;
  return std::equal(a.c, a.c + n, b.c);
}

}  // namespace

void CLayout::setColor(const ColorRec& colour, bool stroking) {
  ColorRec& current = stroking ? m_state.stroke : m_state.fill;
  if (sameColour(colour, current)) return;
  current = colour;
  // "None" has no operator and is only remembered, for fill() and stroke() to act on. The next
  // real colour then differs from the state and is written again.
  if (colour.kind == ColorRec::kNone) return;
  op(colorOperatorText(colour, stroking));
}

void CLayout::setFillColor(const ColorRec& colour) { setColor(colour, false); }
void CLayout::setStrokeColor(const ColorRec& colour) { setColor(colour, true); }

// The name uses the list size before the record is added, so the first state is "R0" at index 0.
// Adding the record first would shift every name by one. A negative alpha leaves the tracked value
// as it was.
void CLayout::setExtGState(float fillAlpha, float strokeAlpha, int32_t blendMode, bool keepBlend) {
  name("R" + std::to_string(m_opacities.size()));
  op("gs");
  m_opacities.push_back({fillAlpha, strokeAlpha, blendMode});
  if (fillAlpha >= 0) m_state.fillAlpha = fillAlpha;
  if (strokeAlpha >= 0) m_state.strokeAlpha = strokeAlpha;
  if (!keepBlend) m_state.blendMode = blendMode;
}

// Starting from full opacity, (1, -1, 0, true) writes nothing, while (0.5, -1, 0, true) adds a
// state.
void CLayout::setOpacity(float fillAlpha, float strokeAlpha, int32_t blendMode, bool keepBlend) {
  const bool changes = (fillAlpha >= 0 && fillAlpha != m_state.fillAlpha) ||
                       (strokeAlpha >= 0 && strokeAlpha != m_state.strokeAlpha) ||
                       (!keepBlend && blendMode != m_state.blendMode);
  if (changes) setExtGState(fillAlpha, strokeAlpha, blendMode, keepBlend);
}

void CLayout::setBlendMode(int32_t blendMode) {
  if (blendMode != m_state.blendMode) setExtGState(-1, -1, blendMode, false);
}

// The reference is not compared: adding the same category, name and alias with another object
// keeps the first one.
void CLayout::addResource(std::string_view category, std::string_view resourceName, const std::string* alias,
                          quorrin::pdf::store::Reference reference) {
  for (const ResourceRec& entry : m_resources) {
    const bool sameAlias = (alias == nullptr) ? !entry.hasAlias : (entry.hasAlias && entry.alias == *alias);
    if (entry.category == category && entry.name == resourceName && sameAlias) return;
  }
  m_resources.push_back({std::string(category), std::string(resourceName), alias != nullptr,
                         alias != nullptr ? *alias : std::string(), reference});
}

// The widening comes on top of what extendBBox added: a line of width 4 from (0,0) to (10,0) has a
// raw box from (-2,-2) to (12,2) and is reported as (-4,-4) to (14,4). m_box itself is unchanged,
// so repeated calls agree.
LayoutRect CLayout::getBBox() const {
  LayoutRect box = m_box;
  if (m_grown && m_widestStroke > 0) {
    const float h = m_widestStroke / 2;
    box.left -= h;
    box.bottom -= h;
    box.right += h;
    box.top += h;
  }
  return box;
}

// Writes no content; the flags take effect when makeFormXObject adds "Group".
void CLayout::setGroup(bool isolated, bool knockout) {
  m_group = true;
  m_isolated = isolated;
  m_knockout = knockout;
}

}  // namespace empdf
