/*
 * Turns the declared attributes of the element on top of the element stack into computed layout
 * values. apply() walks the attributes once, and dispatch() either acts on a value at once or
 * files it in a group (font, margin, padding, border, background, text layout, misc). After the
 * walk each group is computed in a fixed order, font first, because later steps depend on earlier
 * ones. Computed records and inherited values go onto the element stack, while paint properties
 * collect in m_result, which apply() returns. The LayoutContext methods at the top turn lengths
 * into pixels for these steps and look up the parent's value for an explicit "inherit".
 */
#include "layout/style_application.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "dom/attr_config.h"
#include "dom/link_value.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "layout/area_tree_dom.h"
#include "layout/box_records.h"
#include "layout/decoration_records.h"
#include "layout/layout_context.h"
#include "layout/property_ordinals.h"
#include "layout/shorthands.h"
#include "layout/value_access.h"
#include "style/css_length.h"
#include "style/css_values.h"
#include "vocabulary/known_name_table.h"

namespace layout {

namespace {

// Stands for "auto" where a float is expected. It is a huge positive number, so clamping with
// std::max(x, 0) leaves it intact, but arithmetic on it gives no usable length.
constexpr float kAuto = std::numeric_limits<float>::max();

bool isUnit(const css::Length* length, uft::AtomIndex unit) { return length->unit.atomIndex() == unit; }

// Units whose pixel size depends on the element or its surroundings. Only these are rounded by
// resolveLength; absolute units keep their fraction.
bool isRelativeUnit(const css::Length* length) {
  const uft::AtomIndex unit = length->unit.atomIndex();
  return unit == uft::atoms::k_em || unit == uft::atoms::k_ex || unit == uft::atoms::k_rem ||
         unit == uft::atoms::kPercent;
}

// True for a percentage length, or for a tuple holding at least one at any depth. Thus a margin of
// (10, 5%) counts as a percentage although its first term does not.
bool isPercentage(const uft::Value& value) {
  if (const css::Length* length = css::Length::fromValue(value)) return isUnit(length, uft::atoms::kPercent);
  if (!uft::Tuple::isTuple(value)) return false;
  for (size_t i = 0; i < uft::Tuple::length(value); ++i) {
    const uft::Value& item = uft::Tuple::at(value, i);
    // Nulls and plain numbers can't be percentages, so they are passed over without a recursive
    // call.
    if (!item.isNull() && !item.isNumber() && isPercentage(item)) return true;
  }
  return false;
}

// The one to four side values of a shorthand, as CSS spreads them.
void spreadSides(const LayoutContext& context, const uft::Value& value, float sides[4]) {
  // Terms past the fourth are ignored. An empty tuple leaves sides as the caller set it, so the
  // caller must initialize the array.
  uft::Value items[4];
  size_t n = 1;
  if (uft::Tuple::isTuple(value)) {
    n = std::min<size_t>(uft::Tuple::length(value), 4);
    for (size_t i = 0; i < n; ++i) items[i] = uft::Tuple::at(value, i);
  } else {
    items[0] = value;
  }
  if (n == 0) return;
  // With two terms (10, 20) the indices come out as 0, 1, 0, 1, giving top 10, right 20, bottom
  // 10, left 20. "auto" arrives here as kAuto.
  for (int side = 0; side < 4; ++side) sides[side] = context.resolveLength(items[sideTermIndex(n, side)], true);
}

bool isBorderWidth(const uft::Value& value) {
  const uft::AtomIndex word = keyword(value);
  return value.isNumber() || css::Length::isLength(value) || word == uft::atoms::k_thin ||
         word == uft::atoms::k_medium || word == uft::atoms::k_thick;
}

// A border width: a length, or thin, medium and thick as 1, 3 and 5 pixels.
float sideWidth(const LayoutContext& context, const uft::Value& value) {
  // Keywords must go through borderWidth, since resolveLength knows only "auto" and would turn
  // thin or thick into 0. Negative lengths are raised to 0 below.
  if (value.isString() && isBorderWidth(value)) return borderWidth(value, &context, nullptr);
  return std::max(context.resolveLength(value, true), 0.0f);
}

// Properties whose percentages refer to the block base instead of the inline base;
// resolvePropertyLength searches this list.
const int32_t kPercentOfBlock[] = {kHeightOrdinal, kMaxHeightOrdinal, kPageHeightOrdinal, kSvgYOrdinal,
                                   kSvgHeightOrdinal, kYOrdinal, kDyOrdinal};

}  // namespace

// --- Lengths ---

float LayoutContext::unitScale(const uft::Value& unit) const {
  // The resolution is in pixels per inch, so each absolute unit is a fraction of it: at 96, one pt
  // is 96 / 72 = 1.33 pixels and one pc is 16.
  const float dpi = m_environment->resolution();
  switch (unit.atomIndex()) {
    case uft::atoms::kPercent:
      // The counter changes even though the method is const. It records that a result depended on
      // the containing size, so every path that resolves a percentage has to raise it.
      ++m_percentagesResolved;
      return m_elements.top().inlineBase() / 100;
    case uft::atoms::k_cm:
      return dpi / 2.54f;
    case uft::atoms::k_mm:
      return dpi / 25.4f;
    case uft::atoms::k_in:
      return dpi;
    case uft::atoms::k_pt:
      return dpi / 72;
    case uft::atoms::k_pc:
      return dpi / 6;
    case uft::atoms::k_em:
      return currentFontSize();
    case uft::atoms::k_rem:
      return rootFontSize();
    case uft::atoms::k_ex:
      return xHeight();
    default:
      // Pixels and units not listed above both count one to one.
      return 1;
  }
}

// Null and unknown words give 0, and a plain number is already in pixels and is never rounded,
// whatever round says. Percentages are taken of the inline base here; a property that may need the
// block base has to use resolvePropertyLength.
float LayoutContext::resolveLength(const uft::Value& value, bool round) const {
  if (value.isNull()) return 0;
  if (value.isNumber()) return static_cast<float>(value.toDouble());
  if (const css::Length* length = css::Length::fromValue(value)) {
    const float pixels = length->magnitude * unitScale(length->unit);
    return round && isRelativeUnit(length) ? roundHalfUp(pixels) : pixels;
  }
  if (keyword(value) == uft::atoms::k_auto) return kAuto;
  return 0;
}

// Differs from resolveLength only for percentages, whose base depends on the property. Everything
// else is passed on unchanged.
float LayoutContext::resolvePropertyLength(const uft::Value& config, const uft::Value& value,
                                           bool round) const {
  const css::Length* length = css::Length::fromValue(value);
  if (length == nullptr || !isUnit(length, uft::atoms::kPercent)) return resolveLength(value, round);
  // This path doesn't go through unitScale, so the percentage is counted here.
  ++m_percentagesResolved;
  const mdom::AttrConfig* attr = mdom::AttrConfig::fromValue(config);
  const int32_t ordinal = attr != nullptr ? attr->ordinal : 0;
  const ElementFrame& top = m_elements.top();
  float base = top.inlineBase();
  for (int32_t block : kPercentOfBlock) {
    // A negative block base means the height is not known, and the inline base stands in. A height
    // of 50% gives 200 with a block base of 400, but 300 with a block base of -1 and an inline
    // base of 600.
    if (ordinal == block) base = top.blockBase() < 0 ? top.inlineBase() : top.blockBase();
  }
  // For these two line properties a percentage is a share of the font size, which overrides either
  // base chosen above.
  if (ordinal == kLineIncrementOrdinal || ordinal == kLineSnapPositionOrdinal) base = currentFontSize();
  const float pixels = length->magnitude * base / 100;
  return round ? roundHalfUp(pixels) : pixels;
}

// Finds what an explicit "inherit" means for a property that doesn't inherit by itself. The
// parent's local value under the same key comes first; margins and paddings are then read from the
// parent's computed insets. Null means there is nothing to take, and apply() then drops the
// declaration.
uft::Value LayoutContext::inheritedComponent(const uft::Value& config) const {
  if (m_elements.depth() < 1) return uft::Value();
  const ElementFrame& parent = m_elements.frame(m_elements.depth() - 1);
  const uft::Value own = findIn(parent.local, config);
  if (!own.isNull()) return own;
  const mdom::AttrConfig* attr = mdom::AttrConfig::fromValue(config);
  const int32_t ordinal = attr != nullptr ? attr->ordinal : 0;
  const bool isMargin = ordinal == kMarginOrdinal || (ordinal >= kMarginTopOrdinal && ordinal <= kMarginRightOrdinal);
  const bool isPadding = ordinal == kPaddingOrdinal || (ordinal >= kPaddingAfterOrdinal && ordinal <= kPaddingBottomOrdinal);
  if (!isMargin && !isPadding) return uft::Value();
  // computeMargins and computePaddings store one record under the plain margin or padding atom,
  // not one value per side, so a single side has to be picked out of it. The child gets the
  // parent's pixels, not its percentage or em.
  const Insets* insets = Insets::fromValue(
      findIn(parent.local, uft::predefinedAtom(isMargin ? uft::atoms::k_margin : uft::atoms::k_padding)));
  if (insets == nullptr) return uft::Value();
  auto f = [](float x) { return uft::Value::fromFloat(x); };
  switch (ordinal) {
    case kMarginOrdinal:
    case kPaddingOrdinal:
      return uft::Tuple::quad(f(insets->top), f(insets->right), f(insets->bottom), f(insets->left));
    // Relative sides map to fixed physical ones (before is top, start is left), the same mapping
    // computePaddings uses. The two must stay in step, or an inherited padding would land on
    // another side.
    case kMarginTopOrdinal:
    case kPaddingBeforeOrdinal:
    case kPaddingTopOrdinal:
      return f(insets->top);
    case kMarginBottomOrdinal:
    case kPaddingAfterOrdinal:
    case kPaddingBottomOrdinal:
      return f(insets->bottom);
    case kMarginLeftOrdinal:
    case kPaddingStartOrdinal:
    case kPaddingLeftOrdinal:
      return f(insets->left);
    default:
      // What remains is the right side: margin-right, padding-right and padding-end.
      return f(insets->right);
  }
}

// --- Application ---

uft::Value StyleApplication::apply() {
  // The element's frame must already be on top of the stack, with its node, bases and writing mode
  // filled in, since the steps below read them from there.
  ElementFrame& frame = m_context.elements().top();
  const mdom::Node node = frame.node;
  mdom::Traversal* traversal = node.traversal();
  intptr_t cursor = 0;
  const uft::Value* name;
  const uft::Value* value;
  while ((cursor = traversal->nextAttribute(node, -1, cursor, &name, &value)) != 0) {
    const mdom::AttrConfig* attr = mdom::AttrConfig::fromValue(*name);
    if (attr == nullptr) continue;
    // Works on a copy, because "inherit" and links replace the value while the node keeps what was
    // declared.
    uft::Value declared = *value;
    if ((attr->flags & kInheritAllowed) != 0 && keyword(declared) == uft::atoms::k_inherit) {
      if (m_context.elements().depth() == 0) continue;
      // A property that inherits anyway needs no work, as the lookup finds the ancestor's value.
      // Table cell align is the exception: the word itself is kept so that applyMisc can turn the
      // inherited alignment into the cell's text-align.
      if ((attr->flags & kInheritedFlag) != 0) {
        if (attr->ordinal == kTableCellAlignOrdinal) *slotIn(m_misc, *name) = declared;
        continue;
      }
      declared = m_context.inheritedComponent(*name);
      // With no parent value the attribute is treated as if it had not been declared.
      if (declared.isNull()) continue;
    }
    // A link of the document, followed from an area node, starts from the
    // source node the area stands for.
    if ((attr->flags & kLinkFlags) != 0 && mdom::Link::isLink(declared)) {
      declared = WrappedLink::make(declared);
    }
    dispatch(*name, attr->ordinal, attr->flags, std::move(declared));
  }
  const uint32_t type = static_cast<uint32_t>(m_context.elements().top().nodeType);
  if (type == xda::nameIdOf(xda::kAtfLayoutMaster) && m_margin.isNull() &&
      css::PageLayout::fromValue(m_context.pageLayout()) != nullptr) {
    // An empty group is enough to make computeMargins run, which then fills it from the page
    // layout. Without it a layout master that declares no margins would never get the page's.
    m_margin = uft::Dict::create(4);
  }
  // The font group is keyed by property name atoms, while the other groups are keyed by the
  // attribute configuration, hence the atom here. The flag is set whenever the group has no
  // font-size entry, even if a font shorthand is present.
  if (!hasEntry(m_font, uft::predefinedAtom(uft::atoms::k_font_size))) m_context.elements().top().rubyFlags |= 0x10000;
  // Comes before every step that resolves lengths, because em and ex are measured against the
  // current font.
  if (!m_font.isNull()) computeFont();
  chooseTextEngine();
  if (!m_margin.isNull()) computeMargins();
  if (!m_padding.isNull()) computePaddings();
  if (!m_border.isNull()) computeBorders();
  if (!m_background.isNull()) {
    const uft::Value background = computeBackground(m_context, m_background);
    if (!background.isNull()) m_context.elements().setLocal(uft::predefinedAtom(uft::atoms::k_background), background);
  }
  if (!m_misc.isNull()) applyMisc();
  // After the baseline shift, which the decorations move with.
  const uft::Value textDecoration = findIn(m_misc, config(kTextDecorationOrdinal));
  if (!textDecoration.isNull()) m_context.recordTextDecorations(textDecoration, m_result);
  const uft::Value emphasisStyle = findIn(m_misc, config(kEmphasisStyleOrdinal));
  if (!emphasisStyle.isNull()) m_context.applyEmphasisStyle(emphasisStyle);
  const uft::Value emphasisPosition = findIn(m_misc, config(kEmphasisPositionOrdinal));
  if (!emphasisPosition.isNull()) m_context.applyEmphasisPosition(emphasisPosition);
  // These inline kinds take their border and background through the context, so this has to follow
  // the steps that computed both records.
  if (type == xda::nameIdOf(xda::kAtfInline) || type == xda::nameIdOf(xda::kAtfPageNumber) ||
      type == xda::nameIdOf(xda::kAtfUserAgentInfo)) {
    m_context.addInlineBorderAndBackground();
  }
  if (type == xda::nameIdOf(xda::kAtfTableCell)) {
    const uft::Value width = m_context.elements().localValue(config(kWidthOrdinal));
    if (!width.isNull()) {
      // Resolved before setBases changes the inline base, so a percentage refers to the old one. A
      // width of 50% with an inline base of 400 gives 200, which then becomes the cell's own
      // inline base and replaces the declared width.
      const float base = m_context.resolveLength(width, false);
      ElementStack& elements = m_context.elements();
      elements.setBases(elements.depth(), base, elements.top().blockBase());
      elements.setLocal(config(kWidthOrdinal), uft::Value::fromFloat(base));
    }
  }
  return m_result;
}

// The cases are tried in order: single ordinals, then ordinal ranges for borders, backgrounds and
// paddings, then the flags. A property meant for a group must be caught before the flags are
// reached, or it would be stored raw. The paint flag is tested before the inherited flag.
void StyleApplication::dispatch(const uft::Value& config, int32_t ordinal, int32_t flags,
                                uft::Value value) {
  switch (ordinal) {
    case kValueOrdinal:
      if (static_cast<uint32_t>(m_context.elements().top().nodeType) == xda::nameIdOf(xda::kAtfListItem)) {
        applyListItemValue(value);
      }
      return;
    case kFontOrdinal:
    case kFontFamilyOrdinal:
    case kFontSizeOrdinal:
    case kFontVariantOrdinal:
    case kFontWeightOrdinal:
    case kFontStyleOrdinal:
    case kFontStretchOrdinal:
    case kLineHeightOrdinal:
      *slotIn(m_font, mdom::AttrConfig::fromValue(config)->name.toString().atomize()) = value;
      return;
    case kTextDecorationOrdinal:
    case kBorderSpacingOrdinal:
    case kLetterSpacingOrdinal:
    case kTextAlignOrdinal:
    case kTextTransformOrdinal:
    case kTableCellAlignOrdinal:
    case kCellpaddingOrdinal:
    case kXOrdinal:
    case kYOrdinal:
    case kDxOrdinal:
    case kDyOrdinal:
      *slotIn(m_misc, config) = value;
      return;
    case kPaddingOrdinal:
      *slotIn(m_padding, config) = value;
      return;
    case kMarginOrdinal:
    case kMarginTopOrdinal:
    case kMarginBottomOrdinal:
    case kMarginLeftOrdinal:
    case kMarginRightOrdinal:
    case kSpaceBeforeOrdinal:
    case kSpaceAfterOrdinal:
    case kSpaceStartOrdinal:
    case kSpaceEndOrdinal:
      *slotIn(m_margin, config) = value;
      return;
    case kListMarginOrdinal:
      // Only a successful claim lets the value count, both as this element's margin and as an
      // inherited value; otherwise the declaration is ignored.
      if (m_context.claimListMargin()) {
        *slotIn(m_margin, config) = value;
        m_context.elements().setInherited(config, value);
      }
      return;
    case kTextLayoutOrdinal:
      *slotIn(m_textLayout, config) = value;
      return;
    case kTextOrientationOrdinal:
      // Any other keyword leaves the orientation the frame already has.
      switch (keyword(value)) {
        case uft::atoms::k_mixed:
        case uft::atoms::k_upright:
        case uft::atoms::k_sideways_right:
        case uft::atoms::k_sideways_left:
        case uft::atoms::k_sideways:
        case uft::atoms::k_use_glyph_orientation:
          m_context.elements().top().textOrientation = keyword(value);
          break;
        default:
          break;
      }
      return;
    case kTextCombineOrdinal: {
      ElementFrame& frame = m_context.elements().top();
      // Only the outermost combining element in vertical text takes effect. A negative level means
      // no combination is active yet; storing the depth marks which element started it and keeps
      // nested ones from starting another.
      if (frame.writingMode == uft::atoms::k_vertical_rl && keyword(value) == uft::atoms::k_horizontal &&
          frame.textCombineLevel < 0) {
        frame.textCombineLevel = m_context.elements().depth();
        frame.textCombine = uft::atoms::k_horizontal;
      }
      return;
    }
    case kListCounterResetOrdinal:
    case kCounterResetOrdinal:
      applyCounterReset(value);
      return;
    case kVerticalAlignOrdinal:
      // Handled in two stages: this call acts during the attribute walk, and the stored entry lets
      // applyMisc finish the work once fonts and boxes are computed.
      applyVerticalAlign(value);
      *slotIn(m_misc, config) = value;
      return;
    case kBaselineShiftOrdinal:
      applyBaselineShift(value);
      return;
    case kPageLayoutOrdinal:
      m_context.setPageLayout(value);
      return;
    // Needed twice: the misc entry becomes a local pixel value in applyMisc, and the border entry
    // feeds the table frame in computeBorders.
    case kHtmlBorderOrdinal:
      *slotIn(m_misc, config) = value;
      *slotIn(m_border, config) = value;
      return;
    case kFrameOrdinal:
      *slotIn(m_border, config) = value;
      return;
    default:
      break;
  }
  if ((ordinal >= kBorderColorOrdinal && ordinal <= kBorderOrdinal) ||
      (ordinal >= kBorderFirstLonghandOrdinal && ordinal <= kBorderLastLonghandOrdinal)) {
    *slotIn(m_border, config) = value;
    return;
  }
  if (ordinal == kBackgroundPositionOrdinal || ordinal == kBackgroundOrdinal ||
      (ordinal >= kBackgroundAttachmentOrdinal && ordinal <= kBackgroundPositionVerticalOrdinal)) {
    *slotIn(m_background, config) = value;
    return;
  }
  // Emphasis marks take the writing mode the element ends up with.
  if (ordinal == kEmphasisStyleOrdinal || ordinal == kEmphasisPositionOrdinal) {
    *slotIn(m_misc, config) = value;
    return;
  }
  if (ordinal >= kPaddingAfterOrdinal && ordinal <= kPaddingBottomOrdinal) {
    *slotIn(m_padding, config) = value;
  } else if (ordinal == kRulesOrdinal) {
    // Stored raw on the stack because computeBorders reads it back from there for tables, after
    // the walk has ended.
    m_context.elements().setLocal(config, value);
  } else if ((flags & kPaintFlag) != 0) {
    *slotIn(m_result, config) = value;
  } else if ((flags & kInheritedFlag) != 0) {
    m_context.elements().setInherited(config, value);
  } else {
    m_context.elements().setLocal(config, value);
  }
}

void StyleApplication::applyListItemValue(const uft::Value& value) {
  const uft::Value text = value.toString();
  const char* digits = uft::String::data(text);
  const size_t length = uft::String::length(text);
  // An empty value leaves the counter alone.
  if (length == 0) return;
  char* end = nullptr;
  const long long n = std::strtoll(digits, &end, 10);
  // The whole text must be an integer. strtoll would also accept leading blanks or a plus sign, so
  // the first character is checked separately; "3a" and a lone "-" fail because the parse doesn't
  // end at the end of the text.
  if (end != digits + length || !(digits[0] == '-' || (digits[0] >= '0' && digits[0] <= '9'))) return;
  // n - 1 must fit the integer values of the counters.
  if (n <= uft::Value::kMinInt || n > uft::Value::kMaxInt) {
    m_context.warn("value ", value);
    return;
  }
  // The counter is set one below the declared number: a value of 5 stores 4.
  m_context.counters().set(uft::String::atomFromCString(""), uft::Value::fromInt(static_cast<int32_t>(n - 1)));
}

void StyleApplication::applyCounterReset(const uft::Value& value) {
  int32_t n = 0;
  if (value.isNumber()) {
    const double number = std::trunc(value.toDouble());
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too. The counter then keeps its value.
    if (!(number >= uft::Value::kMinInt && number <= uft::Value::kMaxInt)) {
      m_context.warn("counter-reset ", value);
      return;
    }
    n = static_cast<int32_t>(number);
  }
  m_context.counters().reset(uft::String::atomFromCString(""), n);
}

// SVG text always gets the word-based engine. A block changes engine only for the two known
// text-layout keywords; in all other cases the frame keeps the engine it has.
void StyleApplication::chooseTextEngine() {
  ElementFrame& frame = m_context.elements().top();
  const TextEngines& engines = m_context.textEngines();
  const uint32_t type = static_cast<uint32_t>(frame.nodeType);
  if (type == xda::nameIdOf(xda::kSvgText)) {
    frame.textEngine = engines.wordBased;
  } else if (type == xda::nameIdOf(xda::kAtfBlock) && !m_textLayout.isNull()) {
    switch (keyword(findIn(m_textLayout, config(kTextLayoutOrdinal)))) {
      case uft::atoms::k_optimizeQuality:
        frame.textEngine = engines.quality;
        break;
      case uft::atoms::k_optimizeSpeed:
        frame.textEngine = engines.wordBased;
        break;
      default:
        break;
    }
  }
}

// Builds the four margins in layers, each overwriting the one before: list margin (top and bottom
// only), margin shorthand, single sides, then space-*. All of them are resolved to pixels and
// stored as one record.
void StyleApplication::computeMargins() {
  ElementFrame& frame = m_context.elements().top();
  const bool vertical = frame.writingMode == uft::atoms::k_vertical_rl;
  float sides[4] = {0, 0, 0, 0};  // top, right, bottom, left
  const uft::Value listMargin = findIn(m_margin, config(kListMarginOrdinal));
  if (!listMargin.isNull()) sides[0] = sides[2] = m_context.resolveLength(listMargin, true);
  const uft::Value shorthand = findIn(m_margin, config(kMarginOrdinal));
  bool longhands = true;
  if (!shorthand.isNull()) {
    spreadSides(m_context, shorthand, sides);
    // Noted only in vertical writing mode. Single sides below can turn the flag on but never off
    // again.
    if (vertical) frame.percentMargins = !shorthand.isNumber() && isPercentage(shorthand);
    // When the shorthand is the only entry there are no single sides to look for.
    longhands = uft::Dict::length(m_margin) > 1;
  }
  if (longhands) {
    const css::PageLayout* page = css::PageLayout::fromValue(m_context.pageLayout());
    // A layout master without a margin shorthand takes the page layout's margins for sides it
    // doesn't declare. They are added to the group itself, so the passes below resolve them like
    // declared ones.
    if (static_cast<uint32_t>(frame.nodeType) == xda::nameIdOf(xda::kAtfLayoutMaster) &&
        shorthand.isNull() && page != nullptr) {
      const int32_t pageSides[] = {kMarginTopOrdinal, kMarginBottomOrdinal, kMarginLeftOrdinal,
                                   kMarginRightOrdinal};
      for (int32_t ordinal : pageSides) {
        const uft::Value name = mdom::AttrConfig::fromValue(config(ordinal))->name.toString().atomize();
        const uft::Value given = findIn(page->data, name);
        if (!given.isNull() && !hasEntry(m_margin, config(ordinal))) *slotIn(m_margin, config(ordinal)) = given;
      }
    }
    // The second pass wins: space-* over margin-*.
    const struct {
      int32_t ordinal;
      int side;
    } kPasses[] = {{kMarginTopOrdinal, 0},  {kMarginBottomOrdinal, 2}, {kMarginLeftOrdinal, 3},
                   {kMarginRightOrdinal, 1}, {kSpaceBeforeOrdinal, 0},  {kSpaceAfterOrdinal, 2},
                   {kSpaceStartOrdinal, 3},  {kSpaceEndOrdinal, 1}};
    // With margin-top 10 and space-before 20, side 0 is first set to 10 and then to 20.
    for (const auto& pass : kPasses) {
      const uft::Value given = findIn(m_margin, config(pass.ordinal));
      if (given.isNull()) continue;
      sides[pass.side] = m_context.resolveLength(given, true);
      if (vertical && !frame.percentMargins) frame.percentMargins = !given.isNumber() && isPercentage(given);
    }
  }
  m_context.elements().setLocal(uft::predefinedAtom(uft::atoms::k_margin),
                                internInsets(sides[0], sides[1], sides[2], sides[3]));
}

// Fills one Borders record from the least to the most specific source: defaults, HTML table frame,
// border shorthand, the colour, style and width groups, side shorthands, physical longhands,
// relative longhands. The order of the blocks is the precedence, so moving one changes which
// declaration wins.
void StyleApplication::computeBorders() {
  uft::Value record = uft::makeStruct<Borders>(Borders::descriptor());
  // Points into the record, which is filled in place and put on the element stack only when
  // finished.
  Border* sides = uft::structPayload<Borders>(record, Borders::descriptor())->sides;
  for (int i = 0; i < 4; ++i) {
    // 3 pixels is the medium width, so a side given only a style gets a medium border.
    sides[i].width = 3;
    sides[i].color = uft::predefinedAtom(uft::atoms::k_currentColor);
  }
  if (static_cast<uint32_t>(m_context.elements().top().nodeType) == xda::nameIdOf(xda::kAtfTableBlock)) {
    applyHtmlTableFrame(m_context, findIn(m_border, config(kHtmlBorderOrdinal)),
                        findIn(m_border, config(kFrameOrdinal)), m_context.elements().localValue(config(kRulesOrdinal)),
                        sides);
  }
  // Border shorthands that reach layout unexpanded (built-in styles) are
  // read by the classifier that expands those of the style sheets.
  const uft::Value all = findIn(m_border, config(kBorderOrdinal));
  if (!all.isNull()) {
    (void)parseBorder(&sides[0], all, &m_context, m_context.reporter(), nullptr);
    for (int i = 1; i < 4; ++i) sides[i] = sides[0];
  }
  // One to four values spread over the sides as CSS spreads them.
  auto spread = [&](int32_t ordinal, auto assign) {
    const uft::Value given = findIn(m_border, config(ordinal));
    if (given.isNull()) return;
    const size_t n = uft::Tuple::isTuple(given) ? std::min<size_t>(uft::Tuple::length(given), 4) : 1;
    // sideTermIndex expects 1 to 4 terms, so an empty tuple has to stop here.
    if (n == 0) return;
    for (int side = 0; side < 4; ++side) {
      const size_t k = sideTermIndex(n, side);
      assign(sides[side], uft::Tuple::isTuple(given) ? uft::Tuple::at(given, k) : given);
    }
  };
  spread(kBorderColorOrdinal, [](Border& side, const uft::Value& v) { side.color = v; });
  spread(kBorderStyleOrdinal, [](Border& side, const uft::Value& v) {
    // An unknown style word leaves the style set by an earlier source.
    if (!checkBorderStyle(v, nullptr).isNull()) side.style = v.atomize();
  });
  spread(kBorderWidthOrdinal, [this](Border& side, const uft::Value& v) { side.width = sideWidth(m_context, v); });
  // Side shorthands, then the physical longhands, then the relative ones:
  // later passes win. Each row: shorthand, colour, style, width.
  const int32_t kSides[2][4][4] = {
      {{kBorderTopOrdinal, 107, 108, 109}, {kBorderRightOrdinal, 104, 105, 106},
       {kBorderBottomOrdinal, 110, 111, 112}, {kBorderLeftOrdinal, 101, 102, 103}},
      {{0, 92, 93, 94}, {0, 98, 99, 100}, {0, 89, 90, 91}, {0, 95, 96, 97}},
  };
  for (const auto& group : kSides) {
    // All side shorthands of a group are read before its longhands, so border-top-color beats the
    // colour in border-top.
    for (int side = 0; side < 4; ++side) {
      const int32_t* row = group[side];
      if (row[0] != 0) {
        const uft::Value shorthand = findIn(m_border, config(row[0]));
        if (!shorthand.isNull()) (void)parseBorder(&sides[side], shorthand, &m_context, m_context.reporter(), nullptr);
      }
    }
    for (int side = 0; side < 4; ++side) {
      const int32_t* row = group[side];
      const uft::Value color = findIn(m_border, config(row[1]));
      if (!color.isNull()) sides[side].color = color;
      const uft::Value style = findIn(m_border, config(row[2]));
      // Also covers a missing entry: null is no border style, so the side keeps what it had.
      if (!checkBorderStyle(style, nullptr).isNull()) sides[side].style = style.atomize();
      const uft::Value width = findIn(m_border, config(row[3]));
      if (!width.isNull()) sides[side].width = sideWidth(m_context, width);
    }
  }
  const Borders* borders = Borders::fromValue(record);
  for (int side = 0; side < 4; ++side) {
    // The flag is only ever raised here; a frame already marked stays marked when this element has
    // no visible border.
    if (borders->visible(side)) m_context.elements().top().borderedInside = true;
  }
  m_context.elements().setLocal(uft::predefinedAtom(uft::atoms::k_border), record);
}

// Works like computeMargins, with relative sides after physical ones: padding-left 5 with
// padding-start 8 gives a left padding of 8.
void StyleApplication::computePaddings() {
  float sides[4] = {0, 0, 0, 0};
  const uft::Value shorthand = findIn(m_padding, config(kPaddingOrdinal));
  if (!shorthand.isNull()) spreadSides(m_context, shorthand, sides);
  const struct {
    int32_t ordinal;
    int side;
  } kPasses[] = {{kPaddingLeftOrdinal, 3},  {kPaddingRightOrdinal, 1},  {kPaddingTopOrdinal, 0},
                 {kPaddingBottomOrdinal, 2}, {kPaddingAfterOrdinal, 2}, {kPaddingBeforeOrdinal, 0},
                 {kPaddingStartOrdinal, 3},  {kPaddingEndOrdinal, 1}};
  for (const auto& pass : kPasses) {
    const uft::Value given = findIn(m_padding, config(pass.ordinal));
    if (!given.isNull()) sides[pass.side] = m_context.resolveLength(given, true);
  }
  // Paddings can't be negative, unlike margins. Clamping at the end covers the shorthand and the
  // single sides alike.
  for (float& side : sides) side = std::max(side, 0.0f);
  m_context.elements().setLocal(uft::predefinedAtom(uft::atoms::k_padding),
                                internInsets(sides[0], sides[1], sides[2], sides[3]));
}

// Finishes the entries that had to wait for the font and the other groups. Entries come in the
// dictionary's order, so no case may rely on another having run; where two properties interact,
// the group is asked directly with hasEntry.
void StyleApplication::applyMisc() {
  const uint32_t type = static_cast<uint32_t>(m_context.elements().top().nodeType);
  const uft::DictPayload* entries = uft::Dict::payload(m_misc);
  const uft::Value* key;
  uft::Value* value;
  for (uint32_t i = uft::Dict::next(entries, 0, &key, &value); i != 0;
       i = uft::Dict::next(entries, i, &key, &value)) {
    const uft::Value declared = *value;
    switch (mdom::AttrConfig::fromValue(*key)->ordinal) {
      case kBorderSpacingOrdinal: {
        // An empty tuple declares nothing, and the inherited spacing stays.
        if (uft::Tuple::isTuple(declared) && uft::Tuple::length(declared) == 0) break;
        const bool pair = uft::Tuple::isTuple(declared) && uft::Tuple::length(declared) >= 2;
        const uft::Value first = uft::Tuple::isTuple(declared) ? uft::Tuple::at(declared, 0) : declared;
        const float h = std::max(m_context.resolveLength(first, true), 0.0f);
        // One term serves both directions: 4 is stored as (4, 4), while (4, 2) is 4 horizontally
        // and 2 vertically. The result is always a pair of pixel values.
        const float v = pair ? std::max(m_context.resolveLength(uft::Tuple::at(declared, 1), true), 0.0f) : h;
        m_context.elements().setInherited(*key, uft::Tuple::pair(uft::Value::fromFloat(h), uft::Value::fromFloat(v)));
        break;
      }
      case kTextAlignOrdinal:
      case kTextTransformOrdinal:  // inherited, as in CSS
        m_context.elements().setInherited(*key, declared);
        break;
      case kLetterSpacingOrdinal:
        // Resolved where it is declared (an em is the declaring element's)
        // and inherited as pixels; "normal" is none.
        m_context.elements().setInherited(
            *key, uft::Value::fromFloat(keyword(declared) != 0 ? 0.0f : m_context.resolveLength(declared, false)));
        break;
      case kVerticalAlignOrdinal:
        finishVerticalAlign(declared);
        break;
      case kTableCellAlignOrdinal: {
        const bool isInherit = keyword(declared) == uft::atoms::k_inherit;
        // On a table cell the alignment acts as text-align, unless the cell declares its own. For
        // "inherit" the ancestor's value is looked up, since the bare word would mean nothing as
        // an alignment.
        if (type == xda::nameIdOf(xda::kAtfTableCell) && !hasEntry(m_misc, config(kTextAlignOrdinal))) {
          m_context.elements().setInherited(config(kTextAlignOrdinal),
                                            isInherit ? m_context.elements().getProperty(*key) : declared);
        }
        if (!isInherit) m_context.elements().setInherited(*key, declared);
        break;
      }
      case kCellpaddingOrdinal:
      case kHtmlBorderOrdinal:
        m_context.elements().setLocal(*key, uft::Value::fromFloat(m_context.resolveLength(declared, true)));
        break;
      case kXOrdinal:
      case kYOrdinal:
      case kDxOrdinal:
      case kDyOrdinal: {
        // Each of these takes one length or a list. Values are resolved per property, because
        // percentages of y and dy refer to the block base and those of x and dx to the inline
        // base, and they stay unrounded.
        const uft::Value list = withoutCommas(declared);
        if (!uft::Tuple::isTuple(list)) {
          m_context.elements().setLocal(*key,
                                        uft::Value::fromFloat(m_context.resolvePropertyLength(*key, list, false)));
          break;
        }
        bool plain = true;
        std::vector<uft::Value> items;
        for (size_t k = 0; k < uft::Tuple::length(list); ++k) {
          const uft::Value& item = uft::Tuple::at(list, k);
          plain = plain && item.isNumber();
          // An item that is neither a number nor a length becomes 0 instead of being dropped, so
          // later items keep their positions. With a font size of 20, (10, 2em) becomes (10, 40).
          items.push_back(uft::Value::fromFloat(
              css::Length::isLength(item) || item.isNumber() ? m_context.resolvePropertyLength(*key, item, false) : 0));
        }
        // A list of numbers alone is already in pixels and is stored as it is.
        m_context.elements().setLocal(*key, plain ? list : uft::Tuple::fromArray(items.data(), items.size()));
        break;
      }
      // Text decoration and the emphasis properties land here on purpose: apply() reads them from
      // the group after this loop.
      default:
        break;
    }
  }
}

}  // namespace layout
