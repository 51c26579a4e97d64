/*
 * Builds background records and HTML table borders from declared values. computeBackground reads
 * the shorthand first, lets the separate declarations override it, then fills in missing positions
 * and drops a record that would be empty. Positions pass through usedPosition, which leaves
 * percentages and pixel numbers. applyHtmlTableFrame works apart from this: it turns the frame
 * word into a set of sides and overwrites all four borders from it.
 */
#include "layout/decoration_records.h"

#include <cmath>

#include "dom/attr_config.h"
#include "foundation/predefined_atoms.h"
#include "foundation/struct_type.h"
#include "foundation/tuple.h"
#include "layout/border_painter.h"
#include "layout/box_records.h"
#include "layout/layout_context.h"
#include "layout/property_ordinals.h"
#include "layout/shorthands.h"
#include "layout/value_access.h"
#include "style/css_color.h"
#include "style/css_length.h"
#include "style/css_values.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

uft::Value atom(uft::AtomIndex index) { return uft::predefinedAtom(index); }

uft::Value percent(float magnitude) { return css::Length::make(magnitude, atom(atoms::kPercent)); }

// Zero of any unit counts, 0% included; a keyword or null does not.
bool isZero(const uft::Value &position) {
  if (const css::Length *length = css::Length::fromValue(position)) return length->magnitude == 0;
  return position.isNumber() && position.toDouble() == 0;
}

// A declared position as the painter reads it: keywords as percentages
// (`far` 100%, center 50%, any other 0%), percentages as they are, other
// lengths in pixels, anything else 0.
uft::Value usedPosition(const LayoutContext &context, const uft::Value &position, uft::AtomIndex far) {
  if (position.isString()) {
    // Only the far word of the axis in question gives 100%: with far as right, both left and
    // bottom give 0%.
    const uft::AtomIndex word = keyword(position);
    return percent(word == far ? 100 : word == atoms::k_center ? 50 : 0);
  }
  if (const css::Length *length = css::Length::fromValue(position)) {
    if (length->unit.atomIndex() == atoms::kPercent) return position;
    return uft::Value::fromFloat(context.resolveLength(position, false));
  }
  if (position.isNumber()) return uft::Value::fromFloat(static_cast<float>(position.toDouble()));
  return uft::Value::fromFloat(0);
}

// One position given centres the other; none puts the image at the corner.
void defaultPositions(Background *record) {
  if (record->x.isNull() && record->y.isNull()) {
    record->x = record->y = uft::Value::fromFloat(0);
  } else if (record->x.isNull()) {
    record->x = percent(50);
  } else if (record->y.isNull()) {
    record->y = percent(50);
  }
}

// Expects both positions to be filled in, since null is not zero. A record that only differs in
// its repeat, or is centred at 50%, is kept even without colour and image.
uft::Value storedRecord(uft::Value record) {
  const Background *b = Background::fromValue(record);
  const bool empty = keyword(b->color) == atoms::k_none && b->image.isNull() && b->repeat == kRepeatBoth &&
                     isZero(b->x) && isZero(b->y);
  return empty ? uft::Value() : record;
}

bool isPositionKeyword(const uft::Value &v) {
  switch (keyword(v)) {
    case atoms::k_left:
    case atoms::k_right:
    case atoms::k_top:
    case atoms::k_bottom:
    case atoms::k_center:
      return true;
    default:
      return false;
  }
}

}  // namespace

uft::Value computeBackground(const LayoutContext &context, const uft::Value &group) {
  uft::Value value = uft::makeStruct<Background>(Background::descriptor());
  // Points into the payload of value, so what is written through record is what gets returned.
  Background *record = uft::structPayload<Background>(value, Background::descriptor());
  record->color = atom(atoms::k_none);
  record->repeat = kRepeatBoth;
  record->pointScale = context.unitScale(atom(atoms::k_pt));
  // Looked up by key ahead of the loop, so that it is applied first wherever it stands in the
  // group. The loop meets it again and ignores it as a default case.
  const uft::Value shorthand = findIn(group, config(kBackgroundOrdinal));
  if (!shorthand.isNull()) {
    (void)parseBackground(record, shorthand, &context, context.reporter());
    // With the shorthand as the only declaration there is nothing to override it.
    if (uft::Dict::length(group) == 1) {
      defaultPositions(record);
      return storedRecord(value);
    }
  }
  // x and y start as null and collect only the separate declarations, which tells an axis they set
  // from one known only to the shorthand.
  const uft::Value fromShorthand[2] = {record->x, record->y};
  uft::Value x;
  uft::Value y;
  forEachEntry(group, [&](const uft::Value &key, const uft::Value &declared) {
    // Every key must be an attribute configuration, since its ordinal selects the case.
    switch (mdom::AttrConfig::fromValue(key)->ordinal) {
      case kBackgroundPositionOrdinal: {
        if (uft::Tuple::isTuple(declared) && uft::Tuple::length(declared) >= 2) {
          // A pair fills only the axes that are still unset.
          if (x.isNull()) x = uft::Tuple::at(declared, 0);
          if (y.isNull()) y = uft::Tuple::at(declared, 1);
        } else if (x.isNull()) {
          x = uft::Tuple::isTuple(declared) && uft::Tuple::length(declared) == 1 ? uft::Tuple::at(declared, 0)
                                                                                 : declared;
          // A single word is first taken as horizontal: "top" gives x top and y center, and the
          // exchange below makes that x center and y top.
          y = atom(atoms::k_center);
        }
        // Keywords name their axis, whatever their order.
        const uft::AtomIndex h = keyword(x);
        const uft::AtomIndex v = keyword(y);
        // "top left" arrives as x top and y left and is exchanged. A length next to a keyword
        // stays in place: in "10px left" x remains 10px.
        if ((isPositionKeyword(x) && (v == atoms::k_left || v == atoms::k_right)) ||
            (isPositionKeyword(y) && (h == atoms::k_top || h == atoms::k_bottom))) {
          std::swap(x, y);
        }
        break;
      }
      case kBackgroundColorOrdinal:
        record->color = borderColor(declared, false);
        break;
      case kBackgroundRepeatOrdinal:
        switch (keyword(declared)) {
          case atoms::k_no_repeat:
            record->repeat = kNoRepeat;
            break;
          case atoms::k_repeat:
            record->repeat = kRepeatBoth;
            break;
          case atoms::k_repeat_x:
            record->repeat = kRepeatX;
            break;
          case atoms::k_repeat_y:
            record->repeat = kRepeatY;
            break;
          // An unknown word leaves the repeat from the shorthand, or the default of both ways.
          default:
            break;
        }
        break;
      case kBackgroundPositionHorizontalOrdinal:
        x = declared;
        break;
      case kBackgroundPositionVerticalOrdinal:
        y = declared;
        break;
      case kBackgroundImageOrdinal:
        if (const css::URLValue *url = css::URLValue::fromValue(declared)) {
          record->image = context.loadResource(url->url);
        } else {
          // "none", or an image already loaded.
          record->image = keyword(declared) == atoms::k_none ? uft::Value() : declared;
        }
        break;
      default:
        // Attachment and image sizes do not apply.
        break;
    }
  });
  if (!x.isNull() || !y.isNull()) {
    // An axis without a declaration of its own falls back to the shorthand's value. Pixel numbers
    // and percentages come through usedPosition unchanged, so converting them again does no harm.
    if (x.isNull()) x = fromShorthand[0];
    if (y.isNull()) y = fromShorthand[1];
    if (!x.isNull()) record->x = usedPosition(context, x, atoms::k_right);
    if (!y.isNull()) record->y = usedPosition(context, y, atoms::k_bottom);
  }
  // Covers the axis that nothing declared: a horizontal position of 10px alone gives a vertical
  // one of 50%.
  defaultPositions(record);
  return storedRecord(value);
}

void applyHtmlTableFrame(const LayoutContext &context, const uft::Value &border, const uft::Value &frame,
                         const uft::Value &rules, Border sides[4]) {
  if (border.isNull() && frame.isNull()) return;
  // A frame without a border attribute still draws, 1 wide.
  const float width = border.isNull() ? 1 : std::round(context.resolveLength(border, true));
  int32_t chosen = kAllSides;
  if (!frame.isNull()) {
    switch (keyword(frame.toString())) {
      case atoms::k_above:
        chosen = kTopSide;
        break;
      case atoms::k_below:
        chosen = kBottomSide;
        break;
      case atoms::k_hsides:
        chosen = kTopSide | kBottomSide;
        break;
      case atoms::k_vsides:
        chosen = kLeftSide | kRightSide;
        break;
      case atoms::k_lhs:
        chosen = kLeftSide;
        break;
      case atoms::k_rhs:
        chosen = kRightSide;
        break;
      case atoms::k_void:
        // Hides all four sides, even when border gives a width.
        chosen = 0;
        break;
      case atoms::k_border:
      case atoms::k_box:
        break;
      default:
        // An unknown word is reported and then treated like box, with all sides chosen.
        context.warn("frame ", frame);
        break;
    }
  }
  static const uft::Value kBlack = css::RGBColor::fromBytes(0, 0, 0, atom(atoms::k_black));
  static const uft::Value kLightGray = css::RGBColor::fromBytes(211, 211, 211, atom(atoms::k_lightgray));
  // The rules attribute affects only colour and style here, not which sides are drawn.
  const bool ruled = !rules.isNull() && keyword(rules.toString()) != atoms::k_none;
  for (int side = 0; side < 4; ++side) {
    Border &b = sides[side];
    // Bit n of chosen governs sides[n], so the side constants must follow the order of the array.
    // A border of 3 with hsides and no rules gives top and bottom 3 wide, light gray and outset,
    // and hides left and right.
    if ((chosen & (1 << side)) != 0) {
      b.width = width;
      b.color = ruled ? kBlack : kLightGray;
      b.style = atom(ruled ? atoms::k_solid : atoms::k_outset);
    } else {
      // Sides that were not chosen lose whatever border they held before.
      b.width = 0;
      b.color = kLightGray;
      b.style = atom(atoms::k_hidden);
    }
  }
}

}  // namespace layout
