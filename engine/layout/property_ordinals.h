/*
 * Gives layout code fixed numbers for the attribute configurations it looks up. An ordinal goes
 * through config, and the value that comes back serves as the key for reading or setting a
 * property on an element, as the paginator does with widths. The numbers must agree with those
 * that xda::attributeConfig expects, so they can't be renumbered here alone.
 */
#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace layout {

// The ordinals of the attribute configurations that layout reads by name.
enum PropertyOrdinal : int32_t {
  // Write each value out: an enumerator added after kWidthOrdinal without one would become 121,
  // the same as kHeightOrdinal.
  kValueOrdinal = 2,
  kFontOrdinal = 10,
  kTextDecorationOrdinal = 11,
  kEmphasisStyleOrdinal = 12,
  kEmphasisPositionOrdinal = 13,
  kFontFamilyOrdinal = 14,
  kBackgroundPositionOrdinal = 15,
  kBackgroundOrdinal = 16,
  kPaddingOrdinal = 17,
  kMarginOrdinal = 18,
  kBorderColorOrdinal = 19,
  kBorderOrdinal = 26,
  kBorderSpacingOrdinal = 29,
  kFontSizeOrdinal = 57,
  kFontVariantOrdinal = 58,
  kFontWeightOrdinal = 59,
  kFontStyleOrdinal = 60,
  kFontStretchOrdinal = 61,
  kMarginTopOrdinal = 62,
  kMarginBottomOrdinal = 63,
  kMarginLeftOrdinal = 64,
  kMarginRightOrdinal = 65,
  kListMarginOrdinal = 66,
  kSpaceBeforeOrdinal = 67,
  kSpaceAfterOrdinal = 68,
  kSpaceStartOrdinal = 71,
  kSpaceEndOrdinal = 72,
  kBackgroundAttachmentOrdinal = 73,
  kBackgroundPositionVerticalOrdinal = 80,
  kPaddingAfterOrdinal = 81,
  kPaddingBeforeOrdinal = 82,
  kPaddingStartOrdinal = 83,
  kPaddingEndOrdinal = 84,
  kPaddingLeftOrdinal = 85,
  kPaddingRightOrdinal = 86,
  kPaddingTopOrdinal = 87,
  kPaddingBottomOrdinal = 88,
  // With the next enumerator, bounds an inclusive range: 112 - 89 + 1 = 24 ordinals, so a loop
  // over it must test with <=.
  kBorderFirstLonghandOrdinal = 89,
  kBorderLastLonghandOrdinal = 112,
  kWidthOrdinal = 120,
  kHeightOrdinal = 121,
  kMaxHeightOrdinal = 125,
  kLineHeightOrdinal = 130,
  kLineIncrementOrdinal = 131,
  kTextAlignOrdinal = 132,
  kWhiteSpaceOrdinal = 136,
  kLineSnapPositionOrdinal = 138,
  kTextLayoutOrdinal = 139,
  kLineBreakOrdinal = 141,
  kTextOrientationOrdinal = 143,
  kTextCombineOrdinal = 147,
  kListCounterResetOrdinal = 148,
  kCounterResetOrdinal = 149,
  kClearOrdinal = 159,
  kVerticalAlignOrdinal = 169,
  kBaselineShiftOrdinal = 172,
  kFlowOptionsOrdinal = 177,
  kFlowPriorityOrdinal = 178,
  kFlowLingerOrdinal = 179,
  kPageLayoutOrdinal = 188,
  kPageHeightOrdinal = 191,
  kFlowNameOrdinal = 195,
  kListStyleTypeOrdinal = 236,
  kTableCellAlignOrdinal = 251,
  kCellpaddingOrdinal = 259,
  kHtmlBorderOrdinal = 265,
  kFrameOrdinal = 266,
  kRulesOrdinal = 267,
  kSvgYOrdinal = 273,
  kSvgHeightOrdinal = 275,
  kTransformOrdinal = 289,
  kXOrdinal = 319,
  kYOrdinal = 320,
  kDxOrdinal = 321,
  kDyOrdinal = 322,
  kChunksOrdinal = 361,
};

// Bits of a configuration's flag word that layout reads.
enum PropertyFlags : int32_t {
  kInheritAllowed = 0x100,
  kInheritedFlag = 0x4000,
  kPaintFlag = 0x8000,
  // Two bits, 0x20 and 0x40: a plain & test succeeds when either is set, and needing both takes a
  // comparison with the whole mask.
  kLinkFlags = 0x60,
};

// The configuration of an ordinal (no reference added); null before the
// vocabulary is set up.
[[nodiscard]] const uft::Value& config(int32_t ordinal);

}  // namespace layout
