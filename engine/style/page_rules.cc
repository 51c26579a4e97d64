#include "style/page_rules_internal.h"

#include "foundation/dict.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "foundation/vector.h"
#include "style/style_sheet.h"

namespace css {
namespace {

using uft::Value;

// Sides in CSS order.
constexpr const char* kSides[4] = {"margin-top", "margin-right", "margin-bottom", "margin-left"};

void putMargin(Value* data, int side, const Value& value) {
  *uft::Dict::lookup(*data, uft::String::atomFromCString(kSides[side]), uft::kLookupFindOrInsert) =
      value;
}

// "margin: a [b [c [d]]]": one value for all sides, two for vertical and
// horizontal, three for top, horizontal and bottom, four in order.
void putShorthand(Value* data, const Value& terms) {
  size_t count = uft::Tuple::isTuple(terms) ? uft::Tuple::length(terms) : 1;
  if (count > 4) return;
  auto term = [&](size_t i) -> const Value& {
    return uft::Tuple::isTuple(terms) ? uft::Tuple::at(terms, i) : terms;
  };
  static constexpr size_t kPick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  for (int side = 0; side < 4; ++side) putMargin(data, side, term(kPick[count - 1][side]));
}

}  // namespace

void copyPageMargins(const Value& rules, Value* data) {
  if (!uft::Vector::isVector(rules)) return;
  for (uint32_t i = 0; i < uft::Vector::length(rules); ++i) {
    const PageRule* page = PageRule::fromValue(*uft::Vector::at(rules, i));
    if (page == nullptr) continue;
    // Declarations come from a Dict, so the shorthand goes first and the
    // sides it would hide are put afterwards.
    if (const Value* shorthand = uft::Dict::find(page->declarations,
                                                 uft::String::atomFromCString("margin"))) {
      putShorthand(data, *shorthand);
    }
    for (int side = 0; side < 4; ++side) {
      const Value* value =
          uft::Dict::find(page->declarations, uft::String::atomFromCString(kSides[side]));
      if (value != nullptr) putMargin(data, side, *value);
    }
  }
}

}  // namespace css
