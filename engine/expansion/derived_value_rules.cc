/*
 * Computes single attribute values of generated elements by running small combining functions over
 * values fetched from a source element. A constant table holds, for each rule, the configuration
 * ordinals to fetch and the function that combines them. DerivedValueRule is instantiated once per
 * table row: it fetches the row's inputs through the accessor, in list order, and hands them to
 * the function, which reads them by position. The same list feeds inputConfigs, so the reported
 * inputs and the fetched ones stay in step. derivedValueRule hands out the shared wrapped
 * instances, which are created on first use.
 */
#include "expansion/derived_value_rules.h"

#include <array>
#include <initializer_list>
#include <utility>

#include "expansion/forwarders.h"
#include "expansion/splicer_dom.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/set.h"
#include "style/css_length.h"
#include "style/svg_rect.h"
#include "style/svg_value_functions.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_forwarder.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

// Must be at least the length of the longest input list in kRules, which is six. computeValue and
// inputConfigs index arrays of this size by list position without a check, so a longer list needs
// a larger value here.
constexpr int kMaxInputs = 6;

// The inputs of one computation, in fetch order (null for a missing one).
struct Inputs {
  std::array<uft::Value, kMaxInputs> v;
  const uft::Value& operator[](int i) const { return v[static_cast<size_t>(i)]; }
};

using Combine = uft::Value (*)(const Inputs& in, ForwardingContext* context);

struct RuleSpec {
  // A view of the array made for the braces, not a copy of it. The arrays last as long as kRules
  // itself; a RuleSpec that outlived its braces would refer to a dead array.
  std::initializer_list<int32_t> inputs;  // configuration ordinals, in fetch order
  Combine combine;
};

// Only null counts as missing. The result refers to one of the arguments, and is null when both
// are.
const uft::Value& firstPresent(const uft::Value& a, const uft::Value& b) {
  return a.isNull() ? b : a;
}

// Whether value is the source element's built-in value of the property
// (the very Value its record's defaultStyle holds), not an author's.
bool isBuiltInValue(const uft::Value& value, int32_t property, ForwardingContext* context) {
  // Without a source node there is nothing to compare with, and the answer false makes
  // authorStyleFirst keep the property.
  if (context == nullptr || context->node == nullptr || context->traversal == nullptr) {
    return false;
  }
  const KnownNameRecord* record =
      knownNameRecord(static_cast<NameId>(context->traversal->nodeType(*context->node)));
  // An element with no known-name record, or whose record has no default style, has no built-in
  // value to match.
  if (record == nullptr || record->defaultStyle.isNull()) return false;
  const uft::Value* builtIn = uft::Dict::find(record->defaultStyle, attributeConfig(property));
  return builtIn != nullptr && *builtIn == value;
}

// A presentational attribute ranks below the author's style and above the
// built-in style (CSS 2.1 6.4.4): the property's value when an author gave
// it, else the attribute, else the built-in value. The inputs are read as
// in[kAttribute] and in[kProperty]; kOrdinal is the property's.
template <int kAttribute, int kProperty, int32_t kOrdinal>
uft::Value authorStyleFirst(const Inputs& in, ForwardingContext* context) {
  const uft::Value& attribute = in[kAttribute];
  const uft::Value& property = in[kProperty];
  // With attribute A and property P: P null gives A; A null gives P, built-in or not; both present
  // gives A when P is the built-in value and P otherwise. The null tests come first, so the record
  // lookup runs only when both are present.
  if (property.isNull() || (!attribute.isNull() && isBuiltInValue(property, kOrdinal, context))) {
    return attribute;
  }
  return property;
}

bool isKeyword(const uft::Value& value, std::initializer_list<uft::AtomIndex> keywords) {
  uft::AtomIndex index = value.atomIndex();
  for (uft::AtomIndex keyword : keywords) {
    if (index == keyword) return true;
  }
  return false;
}

// The name id of the element an embedded object becomes.
uft::Value embeddedNodeType(const Inputs& in, ForwardingContext*) {
  const uft::Value& display = in[0];
  const uft::Value& floating = in[1];
  const uft::Value& align = in[2];
  // Stands when no branch below matches, for instance when nothing floats and display is a keyword
  // outside these lists.
  uint32_t record = kXdaContainer;
  using namespace uft::atoms;
  // A float value that is present decides alone: float none with align left goes on to the display
  // tests, while a null float with align left makes a float. This test comes before display, so a
  // floated object with display none becomes a float and not kXdaNoop.
  if (!floating.isNull() ? isKeyword(floating, {k_left, k_right})
                         : isKeyword(align, {k_left, k_right})) {
    record = kXdaForeignObjectFloat;
  } else if (isKeyword(display, {k_block})) {
    record = kAtfForeignObjectBlock;
  } else if (isKeyword(display, {k_inline, k_inline_block, k_inline_table})) {
    record = kAtfForeignObjectInline;
  } else if (isKeyword(display, {k_list_item, k_run_in, k_table, k_table_caption, k_table_cell,
                                 k_table_column, k_table_column_group, k_table_footer_group,
                                 k_table_header_group, k_table_row, k_table_row_group})) {
    record = kAtfBlockContainer;
  } else if (isKeyword(display, {k_none})) {
    record = kXdaNoop;
  }
  return uft::Value::fromInt(static_cast<int32_t>(nameIdOf(record)));
}

// The viewBox's extent on one axis, else the resolved length, else null.
template <bool kWidth>
uft::Value embedExtent(const Inputs& in, ForwardingContext* context) {
  // The viewBox wins over a length that is also given: a box 300 wide gives 300 whatever in[0]
  // holds.
  if (const svg::RealRect* box = svg::RealRect::fromValue(in[1])) {
    return uft::Value::fromFloat(kWidth ? box->width : box->height);
  }
  // Null is passed on instead of being resolved, so a missing length stays distinct from a length
  // of 0.
  if (in[0].isNull()) return uft::Value();
  ForwardingLengthContext lengths(context);
  uft::Value axis = uft::predefinedAtom(kWidth ? uft::atoms::k_width : uft::atoms::k_height);
  return uft::Value::fromFloat(css::Length::resolve(in[0], &lengths, axis));
}

uft::Value masterReference(const Inputs& in, ForwardingContext*) {
  if (!in[0].isNull()) return in[0];
  // The integer counts only when in[0] is missing. Here 2 gives the atom k_two, while 0, 4 or a
  // value that is not an integer gives null.
  if (!in[1].isInt()) return uft::Value();
  switch (in[1].asInt()) {
    case 1:
      return uft::predefinedAtom(uft::atoms::k_none);
    case 2:
      return uft::predefinedAtom(uft::atoms::k_two);
    case 3:
      return uft::predefinedAtom(uft::atoms::k_three);
    default:
      return uft::Value();
  }
}

template <EnvironmentKey kKey>
uft::Value environmentValue(const Inputs&, ForwardingContext* context) {
  // Read through the context and not the accessor, which is why these rules have empty input lists
  // and inputConfigs reports no inputs for them.
  return getAttributeValue(context, environmentConfig(kKey));
}

// Runs an SVG value function with the context's length context.
template <typename F>
uft::Value withLengths(ForwardingContext* context, F f) {
  // Lives on the stack for this one call, so f may use the pointer but must not keep it.
  ForwardingLengthContext lengths(context);
  return f(&lengths);
}

// The rules in the order of DerivedRule.
const RuleSpec kRules[] = {
    {{272, 273, 274, 275, 280, 281},
     [](const Inputs& in, ForwardingContext* c) {
       // Positions follow the list above, not the ordinals: in[0] is 272 and in[4] is 280.
       return withLengths(c, [&](css::LengthContext* l) {
         return svg::rectPathValue(l, in[0], in[1], in[2], in[3], in[4], in[5]);
       });
     }},
    {{274, 275},
     [](const Inputs& in, ForwardingContext* c) {
       return withLengths(c, [&](css::LengthContext* l) {
         return svg::originRectPathValue(l, in[0], in[1]);
       });
     }},
    {{283, 284, 282},
     [](const Inputs& in, ForwardingContext* c) {
       // The list is not in ascending order: in[2] is 282, although that is the lowest ordinal.
       // Sorting the list would pass it as the first value instead of the last.
       return withLengths(c, [&](css::LengthContext* l) {
         return svg::circlePathValue(l, in[0], in[1], in[2]);
       });
     }},
    {{283, 284, 280, 281},
     [](const Inputs& in, ForwardingContext* c) {
       return withLengths(c, [&](css::LengthContext* l) {
         return svg::ellipsePathValue(l, in[0], in[1], in[2], in[3]);
       });
     }},
    {{285, 286, 287, 288},
     [](const Inputs& in, ForwardingContext* c) {
       return withLengths(c, [&](css::LengthContext* l) {
         return svg::linePathValue(l, in[0], in[1], in[2], in[3]);
       });
     }},
    {{289, 276, 277, 278, 279},
     [](const Inputs& in, ForwardingContext* c) {
       return withLengths(c, [&](css::LengthContext* l) {
         return svg::useTransformValue(l, in[0], in[1], in[2], in[3], in[4]);
       });
     }},
    {{276, 277, 278, 279, 317, 318},
     [](const Inputs& in, ForwardingContext* c) {
       return withLengths(c, [&](css::LengthContext* l) {
         return svg::viewportTransformValue(l, in[0], in[1], in[2], in[3], in[4], in[5]);
       });
     }},
    {{317, 318},
     [](const Inputs& in, ForwardingContext* c) {
       return withLengths(c, [&](css::LengthContext* l) {
         return svg::viewBoxTransformValue(l, in[0], in[1]);
       });
     }},
    {{161, 276, 277, 278, 279},
     [](const Inputs& in, ForwardingContext* c) {
       // Ordinal 161 takes position 0, so 276 to 279 sit one place later here than in the viewport
       // transform rule.
       return withLengths(c, [&](css::LengthContext* l) {
         return svg::viewportClipValue(l, in[0], in[1], in[2], in[3], in[4]);
       });
     }},
    {{317}, [](const Inputs& in, ForwardingContext*) { return svg::intrinsicHeightValue(in[0]); }},
    {{327}, [](const Inputs& in, ForwardingContext*) { return svg::percentFractionValue(in[0]); }},
    {{157, 158, 249}, embeddedNodeType},
    {{158, 249}, [](const Inputs& in, ForwardingContext*) { return firstPresent(in[0], in[1]); }},
    {{278, 317}, embedExtent<true>},
    {{279, 317}, embedExtent<false>},
    {{278, 120}, [](const Inputs& in, ForwardingContext*) { return firstPresent(in[0], in[1]); }},
    {{279, 121}, [](const Inputs& in, ForwardingContext*) { return firstPresent(in[0], in[1]); }},
    {{249, 132},
     [](const Inputs& in, ForwardingContext*) {
       using namespace uft::atoms;
       // Unlike firstPresent, this passes over a value of in[0] that is present but not one of the
       // four keywords. The fallback in[1] is returned unchecked and may be null.
       return isKeyword(in[0], {k_center, k_justify, k_left, k_right}) ? in[0] : in[1];
     }},
    {{2}, [](const Inputs& in, ForwardingContext*) { return in[0]; }},
    {{256, 120}, authorStyleFirst<0, 1, 120>},
    {{257, 121}, authorStyleFirst<0, 1, 121>},
    {{164, 249}, [](const Inputs& in, ForwardingContext*) { return firstPresent(in[0], in[1]); }},
    // The CSS property wins over the attribute.
    {{255, 77}, [](const Inputs& in, ForwardingContext*) { return firstPresent(in[1], in[0]); }},
    {{29, 258}, authorStyleFirst<1, 0, 29>},
    {{}, environmentValue<EnvironmentKey::kPageWidth>},
    {{}, environmentValue<EnvironmentKey::kPageHeight>},
    {{}, environmentValue<EnvironmentKey::kWidth>},
    {{}, environmentValue<EnvironmentKey::kHeight>},
    {{}, environmentValue<EnvironmentKey::kPageLayout>},
    {{}, environmentValue<EnvironmentKey::kPageMargin>},
    {{175, 51}, masterReference},
};
// Checks the count only. Rows in the wrong order still compile and make rules compute each other's
// values, so a new enumerator and its row must go in at the same position.
static_assert(std::size(kRules) == static_cast<size_t>(DerivedRule::kCount),
              "one table entry per rule");

// The forwarder class of one rule.
template <DerivedRule kRule>
class DerivedValueRule final : public AttributeForwarder {
 public:
  uft::Value computeValue(Accessor& accessor, ForwardingContext* context,
                          const uft::Value*) override {
    const RuleSpec& spec = kRules[static_cast<size_t>(kRule)];
    Inputs in;
    int i = 0;
    for (int32_t ordinal : spec.inputs) {
      // For the list 283, 284, 282 this puts 283 at index 0, 284 at 1 and 282 at 2; the entries
      // past the end of the list stay null.
      in.v[static_cast<size_t>(i++)] = accessor.get(attributeConfig(ordinal));
    }
    return spec.combine(in, context);
  }
  uft::Value inputConfigs(const uft::Value*) override {
    // Each instantiation has its own static, so there is one set per rule, built on the first call
    // and shared by later ones.
    static const uft::Value set = [] {
      const RuleSpec& spec = kRules[static_cast<size_t>(kRule)];
      std::array<uft::Value, kMaxInputs> configs;
      uint32_t n = 0;
      for (int32_t ordinal : spec.inputs) configs[n++] = attributeConfig(ordinal);
      // The last argument is kept at 1 or more, since the environment rules arrive here with n =
      // 0.
      return uft::Set::fromArray(configs.data(), n, n > 0 ? n : 1);
    }();
    return set;
  }
};

// The one instance of a rule, in a Value that does not own it.
template <size_t kIndex>
uft::Value makeRuleValue() {
  // Static storage keeps the instance alive for the wrapper, which refers to it without owning it.
  static DerivedValueRule<static_cast<DerivedRule>(kIndex)> instance;
  return AttributeForwarderRef::wrap(&instance, false);
}

template <size_t... kIndex>
const uft::Value& ruleValue(DerivedRule rule, std::index_sequence<kIndex...>) {
  // The indexes run from 0 to kCount - 1, so the element at index r wraps the forwarder of rule r
  // and the enumerator can index the array directly. The first call builds all the wrappers.
  static const std::array<uft::Value, sizeof...(kIndex)> values = {makeRuleValue<kIndex>()...};
  return values[static_cast<size_t>(rule)];
}

}  // namespace

const uft::Value& derivedValueRule(DerivedRule rule) {
  static const uft::Value kNone;
  // kCount and anything above it would index past the array. They get a reference to a null Value,
  // which stays valid after the return because it is static.
  if (rule >= DerivedRule::kCount) return kNone;
  return ruleValue(rule, std::make_index_sequence<static_cast<size_t>(DerivedRule::kCount)>());
}

}  // namespace xda
