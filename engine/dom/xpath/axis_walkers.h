#pragma once

#include <cstdint>

#include "dom/node.h"
#include "dom/xpath/value_protocol.h"
#include "foundation/value.h"

namespace xpath {

template <class T>
class NodeMemo;

// Node iteration (next) and step matching (match) of each axis, the two
// per-axis entries of an AxesNodeTest's record. Walkers move the node in
// place through the node's traversal only, so they work over any DOM; every
// node that reaches the node test ORs its change flags into the context.
namespace axes {

using NextFn = bool (*)(const uft::Value& self, Context* context, mdom::Node* node);
using MatchFn = void (*)(uft::Value* out, const uft::Value& self, Context* context,
                         mdom::Node* node);

bool nextChild(const uft::Value&, Context*, mdom::Node*);
bool nextCssChild(const uft::Value&, Context*, mdom::Node*);
bool nextDescendant(const uft::Value&, Context*, mdom::Node*);
bool nextDescendantOrSelf(const uft::Value&, Context*, mdom::Node*);
bool nextParent(const uft::Value&, Context*, mdom::Node*);
bool nextAncestor(const uft::Value&, Context*, mdom::Node*);
bool nextAncestorOrSelf(const uft::Value&, Context*, mdom::Node*);
bool nextFollowing(const uft::Value&, Context*, mdom::Node*);
bool nextPreceding(const uft::Value&, Context*, mdom::Node*);
bool nextFollowingSibling(const uft::Value&, Context*, mdom::Node*);
bool nextPrecedingSibling(const uft::Value&, Context*, mdom::Node*);
bool nextSelf(const uft::Value&, Context*, mdom::Node*);
bool nextFirstChild(const uft::Value&, Context*, mdom::Node*);
bool nextFirstFollowingSibling(const uft::Value&, Context*, mdom::Node*);
bool nextAttribute(const uft::Value&, Context*, mdom::Node*);
bool nextNamespace(const uft::Value&, Context*, mdom::Node*);

// The batch form of an axis's next: the same moves as that many calls of
// next, from *node (the node answered last, or the context node when null;
// first says that the step answers for the first time for the current
// context node, as next learns from its dynamic context's position 0), each
// node answered copied into out (when out is not null), at most capacity of
// them. Answers how many; fewer than capacity when the axis has no more
// (where next answers false).
using ManyFn = int (*)(const uft::Value& self, Context* context, mdom::Node* node, bool first,
                       mdom::Node* out, int capacity);
// The batch form of an axis's next entry; null for any other function.
[[nodiscard]] ManyFn manyFor(NextFn next);

// The batch form of the following-sibling axis of self (see ManyFn) from
// *node, the node answered last, for a walk of each sibling once: it files
// every sibling it reaches in marks under the bit passed, and ends at the
// first one that bore that bit already (untested: every sibling after it
// was reached when it was). Answers how many nodes it copied into out, at
// most capacity; fewer when the walk ended.
int followingSiblingsOnce(const uft::Value& self, Context* context, mdom::Node* node,
                          NodeMemo<uint8_t>& marks, uint8_t passed, mdom::Node* out, int capacity);

// For an attribute step whose test is a wildcard ("*", "p:*") or a node
// type test: the first attribute node of element after the attribute named
// after (from the first when after is null), in the element's order, that
// passes the test; the null node when there is none. Namespace
// declarations are not attributes here.
[[nodiscard]] mdom::Node listedAttributeAfter(const mdom::Node& element, const uft::Value& after,
                                              const uft::Value& nodeTest);

// Whether node passes the node test of the axis step self (an
// AxesNodeTest) as the axis's walk tests the nodes it reaches: its change
// flags are ORed into the context.
[[nodiscard]] bool passesNodeTest(const uft::Value& self, Context* context, const mdom::Node& node);
// Whether node has siblings on the sibling axes: attribute and namespace
// nodes have none.
[[nodiscard]] bool hasSiblings(const mdom::Node& node);

void matchChild(uft::Value*, const uft::Value&, Context*, mdom::Node*);
void matchCssChild(uft::Value*, const uft::Value&, Context*, mdom::Node*);
void matchDescendant(uft::Value*, const uft::Value&, Context*, mdom::Node*);
void matchDescendantOrSelf(uft::Value*, const uft::Value&, Context*, mdom::Node*);
void matchParent(uft::Value*, const uft::Value&, Context*, mdom::Node*);
void matchAncestor(uft::Value*, const uft::Value&, Context*, mdom::Node*);
void matchAncestorOrSelf(uft::Value*, const uft::Value&, Context*, mdom::Node*);
void matchFollowingSibling(uft::Value*, const uft::Value&, Context*, mdom::Node*);
void matchPrecedingSibling(uft::Value*, const uft::Value&, Context*, mdom::Node*);
void matchSelf(uft::Value*, const uft::Value&, Context*, mdom::Node*);
void matchFirstChild(uft::Value*, const uft::Value&, Context*, mdom::Node*);
void matchFirstFollowingSibling(uft::Value*, const uft::Value&, Context*, mdom::Node*);

}  // namespace axes
}  // namespace xpath
