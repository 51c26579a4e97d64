#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dom/xpath/node_memo.h"
#include "foundation/value.h"

namespace mdom {
class Node;
}

namespace xpath {

class Context;

// Whether a predicate tests a node by the node alone: it is boolean and
// reads neither position() nor last() (nor anything whose dependencies are
// unknown, as a call of a caller's function).
[[nodiscard]] bool testsNodeAlone(const uft::Value& predicate);

// count() of sibling paths: a preceding-sibling or following-sibling step
// without input, under filters whose predicates test nodes alone
// ("preceding-sibling::*",
// "following-sibling::*[local-name() = 'p']"). The count of each sibling
// the walk passes is kept, so that counting from every child of one parent
// costs each child once instead of once per later (or earlier) sibling.
// Owned by a Context, which keeps the counts until it forgets them (see
// Context::siblingCounts): a count read after the tree changed is that of
// the tree before.
class SiblingCounts {
 public:
  // The number of nodes argument yields from node, when argument is a
  // sibling path; nullopt for any other argument. The siblings reached are
  // tested as the axis walk tests them (change flags included). Never raises.
  [[nodiscard]] std::optional<int32_t> count(const uft::Value& argument, const mdom::Node& node, Context* context);

 private:
  // Counts, by node and path (its word): the number of siblings beyond the
  // node on the path's axis that the path yields.
  NodeMemo<int32_t> m_counts;
  // The paths counted: held, so that no word in m_counts names another path.
  std::vector<uft::Value> m_paths;
};

}  // namespace xpath
