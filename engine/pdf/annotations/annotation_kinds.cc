/*
 * Writes the dictionary entries and draws the appearance streams of the four annotation kinds. For
 * each kind initNewAnnot stores the entries first and calls generateAppearance last, because the
 * drawing reads colour, geometry and text back from the dictionary and not from the properties.
 * Notes and free text build their content stream as text and add the resources it names, while
 * highlights and ink draw through a CLayout. Each drawing ends in setNormalAppearance, so one that
 * stops early leaves the previous appearance in place.
 */
#include "pdf/annotations/annotation_kinds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/utf.h"
#include "pdf/annotations/bezier_fit.h"
#include "pdf/document/pdf_document.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace empdf {

using quorrin::pdf::store::Array;
using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Object;
using quorrin::pdf::store::Reference;

namespace {

// The note icon: a rounded square filled white at 60 % through GS0, then a
// speech bubble and the square filled in the colour (twice "%s") and stroked
// in black.
constexpr const char* kNoteIcon =
    "q 1 1 1 rg 0 i 1 w 4 M 1 j 0 J []0 d /GS0 gs 1 0 0 1 9 5.0908 cm 7.74 12.616 m -7.74 12.616 l "
    "-8.274 12.616 -8.707 12.184 -8.707 11.649 c -8.707 -3.831 l -8.707 -4.365 -8.274 -4.798 -7.74 "
    "-4.798 c 7.74 -4.798 l 8.274 -4.798 8.707 -4.365 8.707 -3.831 c 8.707 11.649 l 8.707 12.184 "
    "8.274 12.616 7.74 12.616 c h f Q 0 G %s 0 i 0.60 w 4 M 1 j 0 J []0 d  %s 0 G 0 i 0.59 w 4 M 1 j "
    "0 J []0 d  1 0 0 1 9 5.0908 cm 0 0 m -0.142 0 -0.28 0.008 -0.418 0.015 c -2.199 -1.969 -5.555 "
    "-2.242 -4.642 -1.42 c -4.024 -0.862 -3.916 0.111 -3.954 0.916 c -5.658 1.795 -6.772 3.222 "
    "-6.772 4.839 c -6.772 7.509 -3.74 9.674 0 9.674 c 3.74 9.674 6.772 7.509 6.772 4.839 c 6.772 "
    "2.167 3.74 0 0 0 c 7.74 12.616 m -7.74 12.616 l -8.274 12.616 -8.707 12.184 -8.707 11.649 c "
    "-8.707 -3.831 l -8.707 -4.365 -8.274 -4.798 -7.74 -4.798 c 7.74 -4.798 l 8.274 -4.798 8.707 "
    "-4.365 8.707 -3.831 c 8.707 11.649 l 8.707 12.184 8.274 12.616 7.74 12.616 c b ";

// Side of the note's square "BBox", in form units.
constexpr float kNoteSize = 18.0f;
constexpr float kNoteBackgroundAlpha = 0.6f;
// Blend mode index of Multiply.
constexpr int32_t kMultiply = 1;
// The default appearance of a new free-text annotation's text: black
// 12-point Helvetica.
constexpr std::string_view kFreeTextAppearance = "/Helv 12 Tf 0 g";
// The colours of new annotations made without one: yellow highlights,
// black ink.
constexpr std::array<float, 3> kDefaultHighlightColour = {1.0f, 1.0f, 0.0f};
constexpr std::array<float, 3> kDefaultInkColour = {0.0f, 0.0f, 0.0f};
// A new free-text annotation's text lines: 12-point Helvetica, 14 points
// apart, 2 points in from the left edge.
constexpr float kFreeTextSize = 12.0f;
// Used as the TL operand, which is how far T* moves down from one line to the next.
constexpr float kFreeTextLeading = 14.0f;
constexpr float kFreeTextInset = 2.0f;
// Strokes of more numbers than this are drawn as polylines.
constexpr uint32_t kMaxFittedNumbers = 1000;

// Copies the icon, putting `colour` in place of each "%s". The search goes on in what is left of
// the template, so inserted text is never searched again. With "1 0 0 rg" both the bubble and the
// square are filled red.
std::string noteContent(const std::string& colour) {
  std::string out;
  std::string_view rest = kNoteIcon;
  for (size_t at; (at = rest.find("%s")) != std::string_view::npos; rest.remove_prefix(at + 2)) {
    out.append(rest.substr(0, at));
    out += colour;
  }
  out.append(rest);
  return out;
}

// A string operand of the free-text font's bytes (WinAnsi, which agrees
// with Latin-1 from U+00A0 on): other characters show as "?".
std::string winAnsiOperand(std::string_view utf8) {
  // Builds the "(...)" operand of Tj. For example "é(" arrives as the bytes C3 A9 28 and leaves as
  // E9 5C 28, the parenthesis escaped. The euro sign, U+20AC, lies above 0xFF and becomes "?".
  std::string out = "(";
  for (size_t at = 0; at < utf8.size();) {
    const uft::UTF8Sequence sequence =
        uft::decodeUTF8(reinterpret_cast<const uint8_t*>(utf8.data() + at), utf8.size() - at);
    // Moves on by the whole sequence, so a character of several bytes gives one output byte.
    at += sequence.byteLength;
    uint32_t c = sequence.codePoint;
    // Control characters and the range 0x7F to 0x9F are replaced too, as Latin-1 and WinAnsi
    // differ there.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0xFF) c = '?';
    // Unescaped, these three would end the string early, open a nested one or start an escape
    // sequence.
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += static_cast<char>(c);
  }
  return out + ")";
}

// The free-text appearance in a box of `width` by `height`: a border in
// `border` (an operator text) and the lines of `text`, clipped to the box.
std::string freeTextContent(float width, float height, const std::string& border, std::string_view text) {
  // In a box of 100 by 40 the clip is 0 0 100 40, the border rectangle 0.5 0.5 99 39 and the first
  // baseline at y = 28. The half-unit offset keeps the 1-unit border line wholly inside the clip.
  // The outer q and Q confine clip and colours to this content.
  std::string out = "q 0 0 ";
  appendNumberText(out, width);
  out += " ";
  appendNumberText(out, height);
  out += " re W n " + border + " 1 w 0.5 0.5 ";
  // The limit at 0 keeps a box narrower than the line from getting a negative size.
  appendNumberText(out, std::max(0.0f, width - 1));
  out += " ";
  appendNumberText(out, std::max(0.0f, height - 1));
  out += " re S BT /Helv ";
  appendNumberText(out, kFreeTextSize);
  out += " Tf 0 g ";
  appendNumberText(out, kFreeTextLeading);
  out += " TL ";
  appendNumberText(out, kFreeTextInset);
  out += " ";
  appendNumberText(out, height - kFreeTextSize);
  out += " Td";
  // `<=` lets an empty text, or the part after a final newline, still give one empty line. For
  // "a\nb" the lines start at 0 and 2, then start becomes 4, past the size of 3, and the loop
  // ends.
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    out += (start == 0 ? " " : " T* ") + winAnsiOperand(text.substr(start, end - start)) + " Tj";
    start = end + 1;
  }
  return out + " ET Q";
}

}  // namespace

// ---- Text ----

void PDFTextAnnot::initNewAnnot(const uft::Value& properties) {
  // The inherited step runs first, so the entries written below have the last word.
  PDFAnnot::initNewAnnot(properties);
  dictionary().setName("Subtype", "Text");
  writeNewFlags(properties);
  writeContents(properties);
  if (const uft::Value* title = findProperty(properties, kPropTitle)) {
    // The title is turned into a string whatever its type. `text` has to outlive the view into its
    // characters that setString receives.
    const uft::Value text = title->toString();
    setString("T", std::string_view(uft::String::data(text), uft::String::length(text)));
  }
  writeCurrentDates();
  setColor(properties, true, false);
  setIntent("Text");
  setName("Name", "Comment");
  // Must follow setColor, since the icon takes its colour from getColorRec.
  generateAppearance();
}

void PDFTextAnnot::loadProperties(uft::Value& out) {
  loadRect(out);
  loadColor(out);
  loadContents(out);
  loadTitle(out);
  loadDate(out, kPropModDate);
  loadIntent(out);
}

void PDFTextAnnot::generateAppearance() {
  // `false` asks for the fill form of the colour operators, as the icon's two shapes are filled in
  // it and stroked in black.
  const std::string content = noteContent(colorOperatorText(getColorRec(), false));
  const Reference reference = store().createStreamObject();
  Dictionary form(store().resolveReference(reference));
  form.setStreamData(content.data(), content.size());
  Array box = form.getOrCreateArray("BBox");
  // Gives the box 0 0 18 18, which the icon's fixed coordinates are drawn for.
  for (uint32_t i = 0; i < 4; ++i) box.setReal(i, i < 2 ? 0.0f : kNoteSize);
  form.setName("Filter", "FlateDecode");
  // The key has to be the name the icon's "/GS0 gs" uses. Without it the white background would
  // lose its 60 % opacity.
  Dictionary state = form.getOrCreateDictionary("Resources").getOrCreateDictionary("ExtGState").getOrCreateDictionary("GS0");
  state.setBoolean("AIS", false);
  state.setName("BM", "Normal");
  state.setReal("CA", kNoteBackgroundAlpha);
  state.setName("Type", "ExtGState");
  state.setReal("ca", kNoteBackgroundAlpha);
  form.setName("Subtype", "Form");
  form.setName("Type", "XObject");
  setNormalAppearance(reference);
}

// ---- Highlight ----

void PDFHighlightAnnot::initNewAnnot(const uft::Value& properties) {
  initCommonEntries(properties, "Highlight");
  // Colour and quadrilaterals have to be stored before the drawing: generateAppearance returns at
  // once when there is no colour, and it takes its shapes from "QuadPoints".
  writeDefaultColor(properties, kDefaultHighlightColour);
  setQuadPoints(properties, true);
  generateAppearance();
}

void PDFHighlightAnnot::loadProperties(uft::Value& out) {
  loadRect(out);
  loadColor(out);
}

void PDFHighlightAnnot::generateAppearance() {
  framed("PDFHighlightAnnot::generateAppearance", [&] {
    const ColorRec colour = getColorRec();
    // Without a colour nothing is drawn and the present appearance, if any, stays.
    if (colour.kind == ColorRec::kNone) return;
    CLayout layout;
    layout.setFillColor(colour);
    if (auto quads = dictionary().getOptionalArray("QuadPoints")) {
      const std::vector<float> numbers = quads->numbers();
      // Each quadrilateral takes 8 numbers, four x y pairs. A partial one raises before
      // setNormalAppearance, so the whole new drawing is dropped and not just that shape.
      if (numbers.size() % 8 != 0) quorrin::raiseMalformedData();
      for (size_t start = 0; start < numbers.size(); start += 8) {
        const float* v = &numbers[start];
        const float x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3], x3 = v[4], y3 = v[5], x4 = v[6], y4 = v[7];
        // A sixteenth of the distance between points 2 and 4, measured as |dx| + |dy|. With point
        // 2 at (200, 120) and point 4 at (200, 100) that is 20 × 0.0625 = 1.25.
        layout.setLineWidth((std::fabs(y2 - y4) + std::fabs(x2 - x4)) * 0.0625f);
        // The path runs from point 3 in a curve to 1, straight to 2 and in a curve to 4, so the
        // two ends bulge. Taking the points as 1, 2, 3, 4 would cross the shape over itself.
        layout.moveTo(x3, y3);
        layout.curveToByAngle(x1, y1, 1.0 / 3, M_PI / 4);
        layout.lineTo(x2, y2);
        layout.curveToByAngle(x4, y4, 1.0 / 3, M_PI / 4);
        layout.fill();
      }
    }
    const Reference form = layout.makeFormXObject(store());
    // Opacity and Multiply are put on a form wrapped around the finished one, so they act on the
    // highlight as a whole.
    setNormalAppearance(CLayout::wrapFormWithOpacity(store(), form, getOpacity(), kMultiply));
  });
}

// ---- Ink ----

void PDFInkAnnot::initNewAnnot(const uft::Value& properties) {
  initCommonEntries(properties, "Ink");
  writeDefaultColor(properties, kDefaultInkColour);
  // The ink list and the default colour go in before the drawing, which reads both from the
  // dictionary.
  setInkList(properties, true, false);
  generateAppearance();
}

void PDFInkAnnot::loadProperties(uft::Value& out) {
  loadRect(out);
  loadColor(out);
  loadInkList(out);
}

void PDFInkAnnot::generateAppearance() {
  framed("PDFInkAnnot::generateAppearance", [&] {
    const ColorRec colour = getColorRec();
    if (colour.kind == ColorRec::kNone) return;
    CLayout layout;
    layout.setStrokeColor(colour);
    const BorderStyle border = getBorderStyle();
    layout.setLineWidth(border.width);
    layout.setDash(border.dash);
    layout.setLineCap(0);
    const float opacity = getOpacity();
    // Ink sets its opacity within the layout, in contrast to highlights, which wrap the finished
    // form.
    layout.setOpacity(opacity, opacity, 0, true);
    if (auto list = dictionary().getOptionalArray("InkList")) {
      for (uint32_t s = 0; s < list->count(); ++s) {
        const std::vector<float> stroke = Array(list->get(s)).numbers();
        const uint32_t n = static_cast<uint32_t>(stroke.size());
        // An empty stroke is skipped, while an odd count of numbers raises and gives up the whole
        // drawing.
        if (n == 0) continue;
        if (n % 2 != 0) quorrin::raiseMalformedData();
        // The limit counts numbers, not points: 1000 numbers are 500 points.
        if (n <= kMaxFittedNumbers) {
          std::vector<FitPoint> points;
          float lastX = 0, lastY = 0;
          for (uint32_t i = 0; i < n; i += 2) {
            const float x = stroke[i], y = stroke[i + 1];
            // Drops a point equal to the one before it, so (5,5) (5,5) (9,5) reaches the fit as
            // two points. The comparison is by bits, which makes 0.0 and -0.0 different. `i > 0`
            // keeps a stroke that starts at the origin from losing its first point to the initial
            // zeros.
            const bool repeated = i > 0 && std::memcmp(&x, &lastX, sizeof x) == 0 && std::memcmp(&y, &lastY, sizeof y) == 0;
            lastX = x;
            lastY = y;
            if (!repeated) points.push_back({x, y});
          }
          const std::vector<FitPoint> curve = fitBezierPath(points, 1.0);
          if (curve.empty()) continue;
          layout.moveTo(static_cast<float>(curve[0].x), static_cast<float>(curve[0].y));
          // The fit is read in groups of four: start, two control points, end. With 8 points the
          // curves use 1, 2, 3 and then 5, 6, 7. Point 4 is passed over, because drawing goes on
          // from the end of the curve before.
          for (size_t i = 0; i + 3 < curve.size(); i += 4) {
            layout.curveTo(static_cast<float>(curve[i + 1].x), static_cast<float>(curve[i + 1].y),
                           static_cast<float>(curve[i + 2].x), static_cast<float>(curve[i + 2].y),
                           static_cast<float>(curve[i + 3].x), static_cast<float>(curve[i + 3].y));
          }
        } else {
          for (uint32_t i = 0; i < n; i += 2) {
            const float x = stroke[i], y = stroke[i + 1];
            if (i == 0) {
              layout.moveTo(x, y);
            } else {
              layout.lineTo(x, y);
            }
          }
        }
        // Each stroke is painted on its own, before the next moveTo.
        layout.stroke();
      }
    }
    setNormalAppearance(layout.makeFormXObject(store()));
  });
}

// ---- FreeText ----

void PDFFreeTextAnnot::initNewAnnot(const uft::Value& properties) {
  initCommonEntries(properties, "FreeText");
  // A free-text annotation must name the appearance of its text (readers
  // refuse one without).
  dictionary().setString("DA", kFreeTextAppearance.data(), kFreeTextAppearance.size());
  generateAppearance();
}

void PDFFreeTextAnnot::contentsChanged() {
  // The appearance shows the text: one the file brought is made again. A
  // damaged appearance dictionary that cannot lose its entry keeps it.
  framed("PDFFreeTextAnnot::contentsChanged", [&] {
    // Without this, generateAppearance would find "N" and return, and the old text would stay
    // visible. Other entries of "AP" are kept.
    if (auto appearance = dictionary().getOptionalDictionary("AP")) appearance->remove("N");
  });
  // Runs outside the framed step above, which covers just the removal.
  generateAppearance();
}

void PDFFreeTextAnnot::loadProperties(uft::Value& out) {
  loadRect(out);
  loadColor(out);
}

void PDFFreeTextAnnot::generateAppearance() {
  framed("PDFFreeTextAnnot::generateAppearance", [&] {
    // An appearance the file brought holds the typed text as its maker set
    // it: an edit keeps it.
    if (auto appearance = dictionary().getOptionalDictionary("AP")) {
      if (!appearance->get("N").isNull()) return;
    }
    const quorrin::FloatRect rect = quorrin::pdf::store::readRect(dictionary().getArray("Rect"));
    // The form has its own origin at 0, 0, so only the size of "Rect" matters: 100 200 220 260
    // gives a box of 120 by 60.
    const float width = rect.x1 - rect.x0, height = rect.y1 - rect.y0;
    const ColorRec colour = getColorRec();
    // `true` asks for the stroke form of the colour, as the border is stroked. The text is black
    // whatever the colour.
    const std::string border = colour.kind == ColorRec::kNone ? "0 G" : colorOperatorText(colour, true);
    // Missing contents are drawn as an empty text, leaving the border.
    const std::string content = freeTextContent(width, height, border, getString("Contents").value_or(""));
    const Reference reference = store().createStreamObject();
    Dictionary form(store().resolveReference(reference));
    form.setStreamData(content.data(), content.size());
    Array box = form.getOrCreateArray("BBox");
    for (uint32_t i = 0; i < 4; ++i) box.setReal(i, i == 2 ? width : i == 3 ? height : 0.0f);
    form.setName("Filter", "FlateDecode");
    // "Helv" must match the "/Helv" that freeTextContent selects, or the text has no font.
    Dictionary font = form.getOrCreateDictionary("Resources").getOrCreateDictionary("Font").getOrCreateDictionary("Helv");
    font.setName("Type", "Font");
    font.setName("Subtype", "Type1");
    font.setName("BaseFont", "Helvetica");
    // Has to agree with winAnsiOperand, whose output bytes are codes of this encoding.
    font.setName("Encoding", "WinAnsiEncoding");
    form.setName("Subtype", "Form");
    form.setName("Type", "XObject");
    setNormalAppearance(reference);
  });
}

}  // namespace empdf
