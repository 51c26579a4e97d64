// The explicit positions of the characters of SVG text, taken by each run
// from the x, y, dx, dy and rotate lists of the elements around it.

#include "layout/inline_positions.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "foundation/string.h"
#include "foundation/tuple.h"
#include "foundation/vector.h"
#include "layout/element_stack.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"
#include "vocabulary/known_name_table.h"

namespace layout {

// Gives back the declared value itself when it holds no comma. A single remaining term is returned
// bare, not as a list of one, and a list of nothing but commas becomes null.
uft::Value withoutCommas(const uft::Value& declared) {
  if (!uft::Tuple::isTuple(declared)) return declared;
  static const uft::Value comma = uft::String::atomFromCString(",");
  const size_t length = uft::Tuple::length(declared);
  std::vector<uft::Value> terms;
  terms.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const uft::Value& term = uft::Tuple::at(declared, i);
    if (term != comma) terms.push_back(term);
  }
  if (terms.size() == length) return declared;
  if (terms.size() == 1) return terms.front();
  return terms.empty() ? uft::Value() : uft::Tuple::fromArray(terms.data(), terms.size());
}

void textCharPositions(ElementStack& elements, int32_t n, uft::Value out[5]) {
  static const int32_t kOrdinals[5] = {kXOrdinal, kYOrdinal, kDxOrdinal, kDyOrdinal, kRotateOrdinal};
  for (int i = 0; i < 5; ++i) out[i] = uft::Value();
  for (int32_t level = elements.depth(); level >= 0; --level) {
    ElementFrame& f = elements.frame(level);
    const int32_t k = f.svgCharIndex;
    for (int i = 0; i < 5; ++i) {
      // Inner elements have already supplied the first g characters; this level can only add
      // values after those.
      const int32_t g = out[i].isNull() ? 0 : static_cast<int32_t>(uft::Vector::length(out[i]));
      if (g >= n) continue;
      const uft::Value declared = withoutCommas(findIn(f.local, config(kOrdinals[i])));
      if (declared.isNull()) continue;
      const bool list = uft::Tuple::isTuple(declared);
      const int32_t count = list ? static_cast<int32_t>(uft::Tuple::length(declared)) : 1;
      // The element's list is indexed by its own characters, k of which came earlier. With k = 1,
      // g = 0 and the list 10 20 30, three new characters get 20 and 30, and the third is left to
      // an ancestor.
      int32_t p = g + k;
      if (p >= count) continue;
      // Made only once there is a value to hold, so an attribute that reaches none of the
      // characters stays null.
      if (out[i].isNull()) out[i] = uft::Vector::create(0, 10);
      if (!list) {
        uft::Vector::append(out[i], declared);
        continue;
      }
      for (int32_t have = g; have < n && p < count; ++have, ++p) {
        uft::Vector::append(out[i], uft::Tuple::at(declared, static_cast<size_t>(p)));
      }
    }
    // Moves on even where the element declares no list, and the walk goes on after all values are
    // found, because later text is indexed by these counts. The svg:text element is counted before
    // the walk stops at it.
    f.svgCharIndex = k + n;
    if (static_cast<uint32_t>(f.nodeType) == xda::nameIdOf(xda::kSvgText)) break;
  }
}

}  // namespace layout
