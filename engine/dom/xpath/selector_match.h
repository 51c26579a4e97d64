#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace mdom {
class Node;
}

namespace xpath {

// The key of a simple selector path: its last compound.
struct SelectorKey {
  uft::Value elementName;    // string or QName; null for "*"
  int32_t conditionKind = 0; // 0 none, 1 attribute equality, 2 attribute word
  uft::Value attributeName;  // null without a condition
  uft::Value value;          // the condition's literal as a string
};

// True when path (built by the expression builders) has the simple shape:
// compounds of a descendant axis step with at most one equality or word
// condition, joined by descendant combinators and anchored at the root. The
// key then describes the last compound.
[[nodiscard]] bool analyzeSelectorPath(const uft::Value& path, SelectorKey* key);
// True when node matches the simple path; with lastCompoundMatched the last
// compound is taken as established and only the earlier ones are tested
// against node's ancestors. path must have passed analyzeSelectorPath.
[[nodiscard]] bool matchSelectorPath(const uft::Value& path, const mdom::Node& node,
                                     bool lastCompoundMatched);
// node matches the path's last compound and the rest matches its ancestors.
[[nodiscard]] bool matchCompoundAt(const uft::Value& path, const mdom::Node& node);
// node matches the last compound; remaining receives the input of that
// compound's axis step.
[[nodiscard]] bool matchLastCompound(const uft::Value& path, const mdom::Node& node,
                                     uft::Value* remaining);

}  // namespace xpath
