/*
 * Reads CSS shorthand values term by term, either into Border and Background records or into a
 * dictionary of longhands. The same term readers serve both uses: with a LayoutContext they
 * resolve lengths and load images, with a null one they keep such terms as written.
 * expandShorthand picks the expander by ordinal and fills a fresh dictionary, which reaches the
 * caller only if the expander accepts the value. shorthandService offers this through a wrapper
 * that gathers the warnings in a list.
 */
#include "layout/shorthands.h"

#include <cmath>
#include <string>
#include <vector>

#include "dom/link_value.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "foundation/value_parsers.h"
#include "layout/layout_context.h"
#include "layout/value_access.h"
#include "style/css_color.h"
#include "style/css_length.h"
#include "style/css_value_parsers.h"
#include "style/css_values.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_services.h"
#include "vocabulary/shorthand_expansion.h"

namespace layout {

namespace {

uft::Value atom(uft::AtomIndex id) { return uft::predefinedAtom(id); }

bool isLengthOrNumber(const uft::Value& term) { return term.isNumber() || css::Length::isLength(term); }

void warn(ProblemReporter* reporter, const char* what, const uft::Value& term) {
  reportBadProperty(reporter, what, term, false);
}

bool isBorderStyleKeyword(uft::AtomIndex word) {
  // The word none counts as a style here, but readBorderTerm catches it before asking, since there
  // it also resets colour and width.
  switch (word) {
    case uft::atoms::k_dashed:
    case uft::atoms::k_dotted:
    case uft::atoms::k_double:
    case uft::atoms::k_groove:
    case uft::atoms::k_hidden:
    case uft::atoms::k_inset:
    case uft::atoms::k_none:
    case uft::atoms::k_outset:
    case uft::atoms::k_ridge:
    case uft::atoms::k_solid:
      return true;
    default:
      return false;
  }
}

// The pixels of a border width keyword, 0 for other words.
float widthKeyword(uft::AtomIndex word) {
  // No width keyword stands for 0, so callers also use a result above 0 to test whether a word is
  // a width keyword at all.
  switch (word) {
    case uft::atoms::k_thin:
      return 1;
    case uft::atoms::k_medium:
      return 3;
    case uft::atoms::k_thick:
      return 5;
    default:
      return 0;
  }
}

// A null result means that the term is no paint.
uft::Value paint(const uft::Value& term) { return css::paintParser()->parse(nullptr, term); }

// Each term of a list in order: false when the first fails; a later failure
// stops the walk and the list still counts.
template <typename F>
bool eachTerm(const uft::Value& term, F readOne) {
  if (!uft::Tuple::isTuple(term)) return readOne(term);
  const size_t n = uft::Tuple::length(term);
  for (size_t i = 0; i < n; ++i) {
    // In "solid bogus 2px" the style is stored, bogus fails at i = 1, 2px is never read and the
    // result is true; "bogus solid" fails at i = 0 and gives false. An empty tuple gives true.
    if (!readOne(uft::Tuple::at(term, i))) return i > 0;
  }
  return true;
}

bool readBorderTerm(Border* border, const uft::Value& term, const LayoutContext* context,
                    ProblemReporter* reporter, uft::Value* widthOut) {
  if (term.isString()) {
    const uft::AtomIndex word = keyword(term);
    // Tested before the style words, because none replaces the whole border: a colour and width
    // read earlier are overwritten, while widthOut keeps its value.
    if (word == uft::atoms::k_none) {
      border->style = atom(uft::atoms::k_none);
      border->color = atom(uft::atoms::k_none);
      border->width = 0;
    } else if (isBorderStyleKeyword(word)) {
      border->style = term.atomize();
    } else if (widthKeyword(word) > 0) {
      // The word itself goes to widthOut and its pixels to the record: thick gives "thick" and 5.
      if (widthOut != nullptr) *widthOut = term.atomize();
      border->width = widthKeyword(word);
    } else {
      // Colours are tried last, so style and width words never reach the paint parser.
      uft::Value color = paint(term);
      if (color.isNull()) {
        warn(reporter, "border ", term);
        return false;
      }
      border->color = color;
    }
    return true;
  }
  if (isLengthOrNumber(term)) {
    if (widthOut != nullptr) *widthOut = term;
    // Without a context a length has no pixels: the record's width stays as it was and widthOut
    // alone carries the value.
    if (context != nullptr) border->width = context->resolveLength(term, true);
    return true;
  }
  // A url passes as a colour only without a context; in layout it ends at the warning.
  if (css::RGBColor::isColor(term) || (context == nullptr && css::URLValue::fromValue(term) != nullptr)) {
    border->color = term;
    return true;
  }
  warn(reporter, "border ", term);
  return false;
}

bool readBackgroundTerm(Background* background, const uft::Value& term, const LayoutContext* context,
                        ProblemReporter* reporter) {
  static const uft::Value kZero = uft::Value::fromFloat(0);
  if (term.isString()) {
    switch (keyword(term)) {
      case uft::atoms::k_left:
        background->x = kZero;
        return true;
      case uft::atoms::k_right:
        background->x = css::Length::make(100, uft::predefinedAtom(uft::atoms::kPercent));
        return true;
      case uft::atoms::k_top:
        background->y = kZero;
        return true;
      case uft::atoms::k_bottom:
        background->y = css::Length::make(100, uft::predefinedAtom(uft::atoms::kPercent));
        return true;
      // The word center names no axis and takes the first free one: after left it sets y. As the
      // first term it sets x, and a left after it overwrites x and leaves y open.
      case uft::atoms::k_center:
        (background->x.isNull() ? background->x : background->y) =
            css::Length::make(50, uft::predefinedAtom(uft::atoms::kPercent));
        return true;
      case uft::atoms::k_no_repeat:
        background->repeat = kNoRepeat;
        return true;
      case uft::atoms::k_repeat_x:
        background->repeat = kRepeatX;
        return true;
      case uft::atoms::k_repeat_y:
        background->repeat = kRepeatY;
        return true;
      case uft::atoms::k_repeat:
        background->repeat = kRepeatBoth;
        return true;
      case uft::atoms::k_none:
        // This also drops an image read earlier in the same list.
        background->color = atom(uft::atoms::k_none);
        background->image = uft::Value();
        return true;
      default: {
        uft::Value color = paint(term);
        // The break leaves only the switch, so a word that is no colour ends at the warning below.
        if (color.isNull()) break;
        background->color = color;
        return true;
      }
    }
  } else if (isLengthOrNumber(term)) {
    uft::Value position = term;
    const css::Length* length = css::Length::fromValue(term);
    // A percentage stays a length even in layout, as this function has no size to relate it to;
    // other units become plain numbers.
    if (context != nullptr && length != nullptr && length->unit.atomIndex() != uft::atoms::kPercent) {
      position = uft::Value::fromFloat(context->resolveLength(term, false));
    }
    // Positions fill x before y; a third one finds both set and ends at the warning.
    if (background->x.isNull()) {
      background->x = position;
      return true;
    }
    if (background->y.isNull()) {
      background->y = position;
      return true;
    }
  } else if (const css::URLValue* url = css::URLValue::fromValue(term)) {
    background->image = context != nullptr ? context->loadResource(url->url) : term;
    return true;
  } else if (css::RGBColor::isColor(term)) {
    background->color = term;
    return true;
  }
  warn(reporter, "background ", term);
  return false;
}

// The longhand a font term stands for, or 0 when it names none.
uft::AtomIndex fontLonghand(const uft::Value& term, bool afterSlash) {
  if (css::Length::isLength(term) || term.isFloat()) {
    // The slash decides first: whatever its size, a length or number after it is a line height.
    if (afterSlash) return uft::atoms::k_line_height;
    const double weight = term.toDouble();
    // A float is a weight only as a whole hundred from 100 to 900: 700.0 is a font-weight, while
    // 650.0 and any value with a unit are a font-size.
    const bool hundreds = term.isFloat() && weight >= 100 && weight <= 900 && std::fmod(weight, 100) == 0;
    return hundreds ? uft::atoms::k_font_weight : uft::atoms::k_font_size;
  }
  // Integers skip the range test: without a slash before them they are weights.
  if (term.isInt()) return afterSlash ? uft::atoms::k_line_height : uft::atoms::k_font_weight;
  switch (keyword(term)) {
    case uft::atoms::k_bold:
    case uft::atoms::k_bolder:
    case uft::atoms::k_lighter:
      return uft::atoms::k_font_weight;
    case uft::atoms::k_italic:
    case uft::atoms::k_oblique:
      return uft::atoms::k_font_style;
    case uft::atoms::k_small_caps:
      return uft::atoms::k_font_variant;
    case uft::atoms::k_large:
    case uft::atoms::k_larger:
    case uft::atoms::k_medium:
    case uft::atoms::k_small:
    case uft::atoms::k_smaller:
    case uft::atoms::k_x_large:
    case uft::atoms::k_x_small:
    case uft::atoms::k_xx_large:
    case uft::atoms::k_xx_small:
      return uft::atoms::k_font_size;
    default:
      return 0;
  }
}

// Stores a classified term; true when the term is classified or "normal".
bool classifyFontTerm(uft::Value* out, const uft::Value& term, bool afterSlash) {
  const uft::AtomIndex longhand = fontLonghand(term, afterSlash);
  if (longhand != 0) {
    *slotIn(*out, atom(longhand)) = term;
    return true;
  }
  // The word normal fits several longhands, and expandFont has already set it as their default, so
  // it is accepted without being stored. A false result makes the term part of a family name.
  return keyword(term) == uft::atoms::k_normal;
}

std::string textOf(const uft::Value& term) {
  // A term that has no string form gives an empty string.
  const uft::Value text = term.toString();
  return text.isString() ? std::string(uft::String::data(text), uft::String::length(text)) : std::string();
}


// Configuration ordinals of the shorthands and of their longhands, sides in
// the order top, right, bottom, left.
enum ShorthandOrdinal : int32_t {
  kFont = xda::kFontOrdinal,
  kBackground = xda::kBackgroundOrdinal,
  kPadding = xda::kPaddingOrdinal,
  kMargin = xda::kMarginOrdinal,
  kBorderColor = xda::kBorderColorOrdinal,
  kBorderStyle = xda::kBorderStyleOrdinal,
  kBorderWidth = xda::kBorderWidthOrdinal,
  kBorderBottom = xda::kBorderBottomOrdinal,
  kBorderLeft = xda::kBorderLeftOrdinal,
  kBorderRight = xda::kBorderRightOrdinal,
  kBorderTop = xda::kBorderTopOrdinal,
  kBorderAll = xda::kBorderOrdinal,
  kOutline = xda::kOutlineOrdinal,
  kListStyle = xda::kListStyleOrdinal,
};
// The five tables of sides share one order, because expandBox pairs it with sideTermIndex and
// expandBorder uses one index across the colour, style and width tables.
constexpr int32_t kPaddingSides[4] = {xda::kPaddingTopOrdinal, xda::kPaddingRightOrdinal, xda::kPaddingBottomOrdinal,
                                      xda::kPaddingLeftOrdinal};
constexpr int32_t kMarginSides[4] = {xda::kMarginTopOrdinal, xda::kMarginRightOrdinal, xda::kMarginBottomOrdinal,
                                     xda::kMarginLeftOrdinal};
constexpr int32_t kBorderColorSides[4] = {xda::kBorderTopColorOrdinal, xda::kBorderRightColorOrdinal,
                                          xda::kBorderBottomColorOrdinal, xda::kBorderLeftColorOrdinal};
constexpr int32_t kBorderStyleSides[4] = {xda::kBorderTopStyleOrdinal, xda::kBorderRightStyleOrdinal,
                                          xda::kBorderBottomStyleOrdinal, xda::kBorderLeftStyleOrdinal};
constexpr int32_t kBorderWidthSides[4] = {xda::kBorderTopWidthOrdinal, xda::kBorderRightWidthOrdinal,
                                          xda::kBorderBottomWidthOrdinal, xda::kBorderLeftWidthOrdinal};
// expandShorthand passes the address of each entry with a count of 1, so their order must match
// the order of the arguments there.
constexpr int32_t kOutlineParts[3] = {xda::kOutlineColorOrdinal, xda::kOutlineStyleOrdinal,
                                      xda::kOutlineWidthOrdinal};  // colour, style, width
constexpr int32_t kBackgroundColor = xda::kBackgroundColorOrdinal;
constexpr int32_t kBackgroundImage = xda::kBackgroundImageOrdinal;
constexpr int32_t kBackgroundRepeat = xda::kBackgroundRepeatOrdinal;
constexpr int32_t kBackgroundX = xda::kBackgroundPositionHorizontalOrdinal;
constexpr int32_t kBackgroundY = xda::kBackgroundPositionVerticalOrdinal;
constexpr int32_t kListStyleImage = xda::kListStyleImageOrdinal;
constexpr int32_t kListStylePosition = xda::kListStylePositionOrdinal;
constexpr int32_t kListStyleType = xda::kListStyleTypeOrdinal;

// The key is the attribute's configuration, not its name; a second write to the same ordinal
// replaces the first.
void put(uft::Value* longhands, int32_t ordinal, const uft::Value& value) {
  *slotIn(*longhands, xda::attributeConfig(ordinal)) = value;
}

// A value that is no tuple, null included, counts as a list of one, and termAt then returns it
// whatever the index.
size_t termCount(const uft::Value& value) { return uft::Tuple::isTuple(value) ? uft::Tuple::length(value) : 1; }

const uft::Value& termAt(const uft::Value& value, size_t i) {
  return uft::Tuple::isTuple(value) ? uft::Tuple::at(value, i) : value;
}

// A side value of margin-like shorthands: as written. Null when the term is
// a separator.
uft::Value plainSide(const uft::Value& term, ProblemReporter*) {
  // The null for a separator makes expandBox reject the value, so commas or slashes between sides
  // are not accepted.
  const uft::AtomIndex word = keyword(term);
  return word == uft::atoms::kComma || word == uft::atoms::kSlash ? uft::Value() : term;
}

// The null that checkBorderStyle gives for anything but a style word makes expandBox reject the
// whole value.
uft::Value styleSide(const uft::Value& term, ProblemReporter* reporter) { return checkBorderStyle(term, reporter); }

// Links count as colours here and are stored as written.
uft::Value colorSide(const uft::Value& term, ProblemReporter*) { return borderColor(term, true); }

// Lengths, numbers and the three width keywords as written; any other
// keyword is the medium width.
uft::Value widthSide(const uft::Value& term, ProblemReporter* reporter) {
  if (isLengthOrNumber(term) || widthKeyword(keyword(term)) > 0) return term;
  // Lengths have returned above, so the null context is never asked to resolve one. A string comes
  // back as 3 pixels; any other term has been reported and rejects the value.
  const float pixels = borderWidth(term, nullptr, reporter);
  return term.isString() ? uft::Value::fromFloat(pixels) : uft::Value();
}

// One to four values spread over the sides as CSS does.
bool expandBox(const uft::Value& value, const int32_t sides[4], uft::Value (*side)(const uft::Value&, ProblemReporter*),
               uft::Value* longhands, ProblemReporter* reporter) {
  const size_t n = termCount(value);
  // sideTermIndex takes one to four terms, so an empty tuple or a longer list has to stop here.
  if (n < 1 || n > 4) return false;
  uft::Value items[4];
  for (size_t i = 0; i < n; ++i) {
    // All terms are read before the first put, so a rejected value writes no side at all.
    items[i] = side(termAt(value, i), reporter);
    if (items[i].isNull()) return false;
  }
  for (int s = 0; s < 4; ++s) put(longhands, sides[s], items[sideTermIndex(n, s)]);
  return true;
}

bool expandBorder(const uft::Value& value, const int32_t* colors, const int32_t* styles, const int32_t* widths,
                  size_t count, uft::Value* longhands, ProblemReporter* reporter) {
  Border border;
  initBorder(&border);
  // The width as written is stored, not border.width, which without a context knows only the
  // pixels of keywords. "2px solid" gives the term 2px, and "solid" alone leaves medium.
  uft::Value width = atom(uft::atoms::k_medium);
  if (!parseBorder(&border, value, nullptr, reporter, &width)) return false;
  // The three arrays run in parallel: entry i of each belongs to the same side, and each must hold
  // at least count entries.
  for (size_t i = 0; i < count; ++i) {
    put(longhands, colors[i], border.color);
    put(longhands, styles[i], border.style);
    put(longhands, widths[i], width);
  }
  return true;
}

bool expandBackground(const uft::Value& value, uft::Value* longhands, ProblemReporter* reporter) {
  Background background;
  background.color = atom(uft::atoms::k_none);
  background.repeat = kRepeatBoth;
  if (!parseBackground(&background, value, nullptr, reporter)) return false;
  // Indexed by background.repeat, so the atoms must stand in the order of the values of kNoRepeat,
  // kRepeatX, kRepeatY and kRepeatBoth.
  static constexpr uft::AtomIndex kRepeats[] = {uft::atoms::k_no_repeat, uft::atoms::k_repeat_x,
                                                uft::atoms::k_repeat_y, uft::atoms::k_repeat};
  put(longhands, kBackgroundColor, background.color);
  put(longhands, kBackgroundImage, background.image.isNull() ? atom(uft::atoms::k_none) : background.image);
  put(longhands, kBackgroundRepeat, atom(kRepeats[background.repeat]));
  // One position given centres the other; none puts the image at the corner.
  const uft::Value percent = atom(uft::atoms::kPercent);
  // For "left" alone x is 0 and y becomes 50 percent; for a colour alone both are 0 percent.
  const bool given = !background.x.isNull() || !background.y.isNull();
  const uft::Value missing = css::Length::make(given ? 50 : 0, percent);
  put(longhands, kBackgroundX, background.x.isNull() ? missing : background.x);
  put(longhands, kBackgroundY, background.y.isNull() ? missing : background.y);
  return true;
}

// list-style terms by kind: an image, inside or outside, else the marker
// type ("none" also clears the image when no image is given).
bool expandListStyle(const uft::Value& value, uft::Value* longhands, ProblemReporter* reporter) {
  // Each kind starts at its default, so a kind that is not given is still written and resets its
  // longhand. Of two terms of one kind the later one wins.
  uft::Value image;
  uft::Value position = atom(uft::atoms::k_outside);
  uft::Value type = atom(uft::atoms::k_disc);
  for (size_t i = 0; i < termCount(value); ++i) {
    const uft::Value& term = termAt(value, i);
    const uft::AtomIndex word = keyword(term);
    if (css::URLValue::fromValue(term) != nullptr) {
      image = term;
    } else if (word == uft::atoms::k_inside || word == uft::atoms::k_outside) {
      // These two words are tested before the marker type, which would take them like any other
      // word.
      position = term.atomize();
    } else if (word != 0 && word != uft::atoms::kComma && word != uft::atoms::kSlash) {
      type = term.atomize();
    } else {
      // Unlike in eachTerm, a bad term at any place rejects the whole list.
      warn(reporter, "list-style ", term);
      return false;
    }
  }
  put(longhands, kListStyleImage, image.isNull() ? atom(uft::atoms::k_none) : image);
  put(longhands, kListStylePosition, position);
  put(longhands, kListStyleType, type);
  return true;
}

void expandFontLonghands(const uft::Value& value, uft::Value* longhands) {
  uft::Value font;
  expandFont(&font, value);
  // expandFont keys its result by property name while the longhands are keyed by configuration; a
  // name without a configuration is left out.
  forEachEntry(font, [&](const uft::Value& name, const uft::Value& longhand) {
    const uft::Value config = xda::propertyConfigForName(name);
    if (!config.isNull()) *slotIn(*longhands, config) = longhand;
  });
}

// Keeps the warnings of one expansion for the style-sheet service.
class WarningList final : public ProblemReporter {
 public:
  // The vector is only borrowed and must outlive the reporter, as it does in expandWithWarnings,
  // where the reporter lasts for one call.
  explicit WarningList(std::vector<uft::Value>* warnings) : m_warnings(warnings) {}
  void report(const uft::Value& warning) override { m_warnings->push_back(warning); }

 private:
  std::vector<uft::Value>* m_warnings;
};

bool expandWithWarnings(int32_t ordinal, const uft::Value& value, uft::Value* longhands,
                        std::vector<uft::Value>* warnings) {
  // Without a list to fill, the expanders run with a null reporter and hand it on to warn.
  if (warnings == nullptr) return expandShorthand(ordinal, value, longhands, nullptr);
  WarningList list(warnings);
  return expandShorthand(ordinal, value, longhands, &list);
}

}  // namespace

size_t sideTermIndex(size_t count, int side) {
  // The row is the number of terms, the column the side in the order top, right, bottom, left.
  // "1px 2px" gives 1, 2, 1, 2, and with three terms the left side takes term 1, the same as the
  // right. count must be 1 to 4 and side 0 to 3, or the index leaves the table.
  static constexpr size_t kSource[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  return kSource[count - 1][side];
}

void initBorder(Border* border) {
  border->width = 0;
  border->color = atom(uft::atoms::k_currentColor);
  // Null means that no style has been given yet, which parseBorder looks for after the last term.
  // parseBorder resets nothing itself, so a fresh border has to come through here first.
  border->style = uft::Value();
}

bool parseBorder(Border* border, const uft::Value& term, const LayoutContext* context,
                 ProblemReporter* reporter, uft::Value* widthOut) {
  const bool parsed = eachTerm(term, [&](const uft::Value& one) {
    return readBorderTerm(border, one, context, reporter, widthOut);
  });
  // Only a failing first term leads here, and a failing term writes nothing, so border is still as
  // it came in.
  if (!parsed) return false;
  // A border without a style is not drawn.
  if (border->style.isNull()) border->style = atom(uft::atoms::k_none);
  return true;
}

uft::Value checkBorderStyle(const uft::Value& term, ProblemReporter* reporter) {
  if (term.isString() && isBorderStyleKeyword(keyword(term))) return term;
  warn(reporter, "border-style ", term);
  return uft::Value();
}

uft::Value borderColor(const uft::Value& term, bool allowLinks) {
  if (css::RGBColor::isColor(term)) return term;
  // A missing colour is not an error: it reads as none.
  if (term.isNull()) return atom(uft::atoms::k_none);
  const uft::AtomIndex word = keyword(term);
  // These two words are returned as written and do not go through the paint parser.
  if (word == uft::atoms::k_none || word == uft::atoms::k_transparent) return term;
  if (allowLinks && mdom::Link::isLink(term)) return term;
  // An unreadable colour gives null without a warning, so the caller has to test for it.
  return paint(term);
}

float borderWidth(const uft::Value& term, const LayoutContext* context, ProblemReporter* reporter) {
  if (term.isNumber()) return static_cast<float>(term.toDouble());
  // A length needs the context to become pixels; without one the result is 0.
  if (css::Length::isLength(term)) return context != nullptr ? context->resolveLength(term, true) : 0;
  if (term.isString()) {
    const float pixels = widthKeyword(keyword(term));
    // Any other word counts as medium, which is 3 pixels, and gives no warning.
    return pixels > 0 ? pixels : 3;
  }
  warn(reporter, "border-width ", term);
  return 0;
}

bool parseBackground(Background* background, const uft::Value& term, const LayoutContext* context,
                     ProblemReporter* reporter) {
  // Positions go to the first null axis, so x and y must be null on entry for the terms to land
  // there. Only what a term names is set; defaults are the caller's part, as in expandBackground.
  return eachTerm(term, [&](const uft::Value& one) {
    return readBackgroundTerm(background, one, context, reporter);
  });
}

// Each longhand gets its default first, so a short value still resets the others. In "italic 12px
// / 14px Times New Roman, serif" the first two terms give style and size, the slash sends 14px to
// line-height, three words join into one name and the comma starts a second. font-family is then a
// tuple of three: the first name, a comma atom and serif.
void expandFont(uft::Value* out, const uft::Value& term) {
  *out = uft::Dict::create(8);
  *slotIn(*out, atom(uft::atoms::k_font_family)) = atom(uft::atoms::k_default);
  *slotIn(*out, atom(uft::atoms::k_font_style)) = atom(uft::atoms::k_normal);
  *slotIn(*out, atom(uft::atoms::k_font_variant)) = atom(uft::atoms::k_normal);
  *slotIn(*out, atom(uft::atoms::k_font_weight)) = atom(uft::atoms::k_normal);
  *slotIn(*out, atom(uft::atoms::k_font_size)) = atom(uft::atoms::k_medium);
  *slotIn(*out, atom(uft::atoms::k_line_height)) = atom(uft::atoms::k_normal);
  std::vector<std::string> families;
  if (!uft::Tuple::isTuple(term)) {
    // A null value keeps all the defaults; a single term that fits no other longhand is the family
    // name.
    if (!term.isNull() && !classifyFontTerm(out, term, false)) families.push_back(textOf(term));
  } else {
    // Both flags speak only for the next term and are cleared once that term is placed.
    bool slash = false;
    bool comma = false;
    for (size_t i = 0; i < uft::Tuple::length(term); ++i) {
      const uft::Value& item = uft::Tuple::at(term, i);
      const uft::AtomIndex word = keyword(item);
      if (word == uft::atoms::kSlash) {
        slash = true;
      } else if (word == uft::atoms::kComma) {
        comma = true;
      } else if (families.empty() && classifyFontTerm(out, item, slash)) {
        // Reached only while no family name has begun: after that nothing is classified, so a bold
        // behind a name becomes part of the name.
        slash = comma = false;
      } else {
        // No comma since the last word means that this word continues the same name.
        if (!comma && !families.empty()) {
          families.back().append(" ").append(textOf(item));
        } else {
          families.push_back(textOf(item));
        }
        slash = comma = false;
      }
    }
  }
  // The default family set at the top stays in force.
  if (families.empty()) return;
  // The names apart by commas, as font-family writes them: words side by
  // side are the words of one name.
  std::vector<uft::Value> names;
  for (const std::string& family : families) {
    if (!names.empty()) names.push_back(atom(uft::atoms::kComma));
    names.push_back(uft::String::atomFromBytes(family.data(), family.size()));
  }
  *slotIn(*out, atom(uft::atoms::k_font_family)) =
      names.size() == 1 ? names[0] : uft::Tuple::fromArray(names.data(), names.size());
}

// True means that the ordinal is a known shorthand, not that the value was good: a rejected value
// gives true with null in longhands. An unknown ordinal gives false and leaves longhands
// untouched.
bool expandShorthand(int32_t ordinal, const uft::Value& value, uft::Value* longhands,
                     ProblemReporter* reporter) {
  // In the order of the side tables, because the index found here is used to enter them.
  static constexpr int32_t kSides[4] = {kBorderTop, kBorderRight, kBorderBottom, kBorderLeft};
  // Filled apart from the caller's value, so a rejected shorthand never shows half of its
  // longhands.
  uft::Value parts = uft::Dict::create(8);
  bool valid = false;
  switch (ordinal) {
    case kFont:
      expandFontLonghands(value, &parts);
      // A font term that fits no other longhand becomes a family name, so there is no value to
      // reject.
      valid = true;
      break;
    case kBackground:
      valid = expandBackground(value, &parts, reporter);
      break;
    case kPadding:
      valid = expandBox(value, kPaddingSides, plainSide, &parts, reporter);
      break;
    case kMargin:
      valid = expandBox(value, kMarginSides, plainSide, &parts, reporter);
      break;
    case kBorderColor:
      valid = expandBox(value, kBorderColorSides, colorSide, &parts, reporter);
      break;
    case kBorderStyle:
      valid = expandBox(value, kBorderStyleSides, styleSide, &parts, reporter);
      break;
    case kBorderWidth:
      valid = expandBox(value, kBorderWidthSides, widthSide, &parts, reporter);
      break;
    case kBorderBottom:
    case kBorderLeft:
    case kBorderRight:
    case kBorderTop: {
      // The search needs no bound, since the case labels are exactly the four entries of kSides.
      // For the bottom border s is 2, and each table is entered at its bottom entry with a count
      // of 1.
      size_t s = 0;
      while (kSides[s] != ordinal) ++s;
      valid = expandBorder(value, &kBorderColorSides[s], &kBorderStyleSides[s], &kBorderWidthSides[s], 1, &parts,
                           reporter);
      break;
    }
    case kBorderAll:
      valid = expandBorder(value, kBorderColorSides, kBorderStyleSides, kBorderWidthSides, 4, &parts, reporter);
      break;
    case kOutline:
      valid = expandBorder(value, &kOutlineParts[0], &kOutlineParts[1], &kOutlineParts[2], 1, &parts, reporter);
      break;
    case kListStyle:
      valid = expandListStyle(value, &parts, reporter);
      break;
    default:
      return false;
  }
  *longhands = valid ? parts : uft::Value();
  return true;
}

const xda::ShorthandService* shorthandService() {
  // Created on the first call and shared by all callers, who get a pointer to the static and must
  // not delete it.
  static xda::ShorthandService service(expandWithWarnings);
  return &service;
}

}  // namespace layout
