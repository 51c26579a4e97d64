#pragma once

#include <string_view>

#include "pdf/store/object.h"

namespace quorrin::pdf::content {

class ContentSource;

// The resource `name` of `category` ("ExtGState", "XObject") in `resources`,
// as a dictionary (references resolved). Raises runtime code 2 when there are
// no resources, the category is not a dictionary, the resource is missing or
// null, or it is not a dictionary.
[[nodiscard]] store::Dictionary lookupResourceDictionary(const store::OptionalObject<store::Dictionary>& resources,
                                                         std::string_view category, std::string_view name);

// The resource `name` of `category` ("Properties", "Pattern") in `resources`
// (references resolved), or nothing when the resources, the category
// dictionary or a non-null entry are missing. Raises only what resolving a
// reference raises.
[[nodiscard]] store::OptionalObject<store::Object> findResource(
    const store::OptionalObject<store::Dictionary>& resources, std::string_view category, std::string_view name);

// The font `name` that content `source` (may be null) names, as
// findResource finds it in its resources; a font they lack comes from the
// enclosing content's (a form's parent resources: the page's for a form it
// draws, the form fields' shared ones for an annotation's appearance).
[[nodiscard]] store::OptionalObject<store::Object> findFont(const ContentSource* source, std::string_view name);

// The resources a nested content (a form, a pattern, a soft mask's group)
// names: its own "Resources" dictionary, else the enclosing content's
// `parent` (may be empty). An own but empty dictionary does not fall back.
[[nodiscard]] store::OptionalObject<store::Dictionary> nestedResources(
    const store::Dictionary& stream, const store::OptionalObject<store::Dictionary>& parent);

}  // namespace quorrin::pdf::content
