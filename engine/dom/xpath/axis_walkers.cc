#include "dom/xpath/axis_walkers.h"

#include <vector>

#include "dom/attr_config.h"
#include "dom/traversal.h"
#include "dom/xpath/axis_step.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expressions.h"
#include "dom/xpath/node_memo.h"
#include "dom/xpath/xpath_internal.h"
#include "foundation/qname.h"
#include "foundation/string.h"

namespace xpath {
namespace axes {
namespace {

using uft::Value;
using uft::QName;

// Two names or name parts: the same atom, or equal bytes when either is not
// an atom.
bool sameText(const Value& a, const Value& b) {
  if (a == b) return true;
  if (!a.isString() || !b.isString()) return false;
  if (a.atomIndex() != 0 && b.atomIndex() != 0) return false;
  return uft::String::equals(a, b);
}

bool isEmptyOrNull(const Value& ns) {
  return ns.isNull() || (ns.isString() && uft::String::length(ns) == 0);
}

// The parts of a name (a QName or a plain string) that sameName compares,
// read with one look-up; they point into the name.
struct NameParts {
  const Value* qualified;
  const Value* ns;  // null for a plain string
  const Value* local;
};

NameParts partsOf(const Value& name) {
  if (const QName* q = QName::fromValue(name)) {
    return {&q->qualifiedName(), &q->namespaceURI(), &q->localName()};
  }
  return {&name, &QName::namespaceURI(name), &name};
}

// Two names are the same name when their qualified forms are the same
// atom; a name in the empty namespace is the same as the plain local name
// (DOMs report either form for names without a namespace).
bool sameName(const NameParts& a, const NameParts& b) {
  if (sameText(*a.qualified, *b.qualified)) return true;
  if (!(isEmptyOrNull(*a.ns) && isEmptyOrNull(*b.ns)) && !sameText(*a.ns, *b.ns)) return false;
  return sameText(*a.local, *b.local);
}

bool sameName(const Value& a, const Value& b) { return sameName(partsOf(a), partsOf(b)); }

// Attribute and namespace nodes have neither children nor siblings.
bool isAttributeOrNamespaceNode(const mdom::Node& node) {
  int kind = mdom::nodeKind(node.traversal()->nodeType(node));
  return kind == mdom::kAttributeNode || kind == mdom::kNamespaceNode;
}

// One call of a walker or matcher: the step, the context and whether the
// step answers for the first time for the current context node.
class Walk {
 public:
  // first: whether the step answers for the first time for the current
  // context node (its dynamic context is at position 0).
  Walk(const Value& self, Context* context, mdom::Node* node, bool first)
      : m_test(AxesNodeTest::fromValue(self)),
        m_testName(m_test->testKind == AxesNodeTest::TestKind::kName ? partsOf(m_test->nodeTest)
                                                                    : NameParts{}),
        m_context(context),
        m_node(node),
        m_first(first) {
    if (m_first && node->isNull()) *node = context->node();
  }
  Walk(const Value& self, Context* context, mdom::Node* node)
      : Walk(self, context, node, context->dynamicContext(self, true)->position() == 0) {}

  bool first() const { return m_first; }
  // The node was delivered: the next move continues from it.
  void delivered() { m_first = false; }
  mdom::Node& node() { return *m_node; }
  mdom::Traversal* traversal() const { return m_node->traversal(); }
  Context* context() const { return m_context; }
  const AxesNodeTest* test() const { return m_test; }
  int modeFlags() const { return m_context->textFlag() ? mdom::kStepElementsModifier : 0; }

  // The node test on n.
  bool passes(const mdom::Node& n) const {
    if (n.isNull()) return false;
    mdom::Traversal* t = n.traversal();
    m_context->addNodeFlags(t->changeFlags(n));
    const Value& test = m_test->nodeTest;
    switch (m_test->testKind) {
      case AxesNodeTest::TestKind::kName: {
        if (!hasPrincipalType(n)) return false;
        Value name;
        t->nodeName(&name, n);
        if (!isName(name)) return false;
        if (m_test->anyNamespace) return sameText(QName::localName(name), *m_testName.local);
        return !m_test->unboundPrefix && sameName(partsOf(name), m_testName);
      }
      case AxesNodeTest::TestKind::kNodeTest:
        return hasPrincipalType(n) &&
               (m_test->anyName || NodeTestPayload::fromValue(test)->matches(n));
      case AxesNodeTest::TestKind::kNodeTypeTest:
        return NodeTypeTestPayload::fromValue(test)->matches(n);
      default:
        return false;
    }
  }
  bool passes() const { return passes(*m_node); }
  // Name tests and wildcards select the axis's principal node type:
  // attributes and namespaces on their own axes, elements (with the
  // transparent element kind) on every other axis, never text, comments,
  // processing instructions or the document.
  bool hasPrincipalType(const mdom::Node& n) const {
    int kind = mdom::nodeKind(n.traversal()->nodeType(n));
    if (m_test->principalKind != mdom::kElementNode) return kind == m_test->principalKind;
    return kind == mdom::kElementNode || kind == mdom::kTransparentNode;
  }
  bool isElement() const { return isElementNode(*m_node); }
  bool isAttributeOrNamespace() const { return isAttributeOrNamespaceNode(*m_node); }
  // Whether the test can pass element nodes only (a name test or a
  // wildcard): the child and sibling moves then skip every other node.
  bool elementsOnly() const { return m_test->elementsOnly; }

  void toParent() { traversal()->moveToParent(*m_node); }
  void toSibling(int offset) { traversal()->moveToSibling(*m_node, offset, elementsOnly()); }
  void toFirstChild() { traversal()->moveToChild(*m_node, 0, elementsOnly()); }
  // One step of the walk below root; false when the walk is exhausted.
  bool step(const mdom::Node& root, int flags) {
    int status = traversal()->step(root, m_node, flags | modeFlags());
    return !(status & mdom::kStepDone) && !m_node->isNull();
  }

 private:
  const AxesNodeTest* m_test;
  // The parts of a name test, read once per call (none for other tests).
  NameParts m_testName;
  Context* m_context;
  mdom::Node* m_node;
  bool m_first;
};

// Moves through siblings (offset +1 or -1) until one passes; false at the
// last one, or at the first one at which ends(sibling) answers true.
template <class Ends>
bool nextPassingSibling(Walk& walk, int offset, Ends ends) {
  for (;;) {
    walk.toSibling(offset);
    if (walk.node().isNull() || ends(walk.node())) return false;
    if (walk.passes()) return true;
  }
}

bool nextPassingSibling(Walk& walk, int offset) {
  return nextPassingSibling(walk, offset, [](const mdom::Node&) { return false; });
}

bool walkChildren(Walk& walk) {
  if (walk.first()) {
    if (walk.isAttributeOrNamespace()) return false;
    walk.toFirstChild();
  } else {
    walk.toSibling(1);
  }
  if (walk.node().isNull()) return false;
  return walk.passes() || nextPassingSibling(walk, 1);
}

bool walkBelow(Walk& walk) {
  // The context node stays for the call: a walk never sets it.
  const mdom::Node& root = walk.context()->node();
  while (walk.step(root, mdom::kStepReportEntries)) {
    if (walk.passes()) return true;
  }
  return false;
}

bool walkUp(Walk& walk) {
  for (;;) {
    walk.toParent();
    if (walk.node().isNull()) return false;
    if (walk.passes()) return true;
  }
}

// The document-order walks outside the node's subtree: the first step
// leaves the start node's own subtree.
bool walkAround(Walk& walk, int direction) {
  mdom::Node root = walk.node();
  root.traversal()->moveToRoot(root);
  int flags = mdom::kStepReportEntries | direction;
  if (walk.first()) {
    if (!walk.step(root, flags | mdom::kStepSkipChildren)) return false;
    if (walk.passes()) return true;
  }
  while (walk.step(root, flags)) {
    if (walk.passes()) return true;
  }
  return false;
}

// Looks an attribute node up by name on a copy of the element; true and the
// node moved onto it when the element has it.
bool moveToAttributeNamed(Walk& walk, const Value& name) {
  mdom::Node attribute = walk.node();
  attribute.traversal()->moveToAttribute(attribute, name);
  if (attribute.isNull()) return false;
  walk.node() = attribute;
  return true;
}

// Whether an attribute name names a namespace declaration (xmlns or
// xmlns:p).
bool isNamespaceDeclaration(const Value& name) {
  if (QName::fromValue(name)) {
    const Value& ns = QName::namespaceURI(name);
    return ns.isString() && uft::String::equals(ns, atom(uft::atoms::kNsXmlns));
  }
  return name.isString() && uft::String::equalsCString(name, "xmlns");
}

// Whether an attribute node passes a wildcard or node type test.
bool attributePasses(const Value& test, const mdom::Node& attribute) {
  if (const NodeTestPayload* any = NodeTestPayload::fromValue(test)) return any->matches(attribute);
  if (const NodeTypeTestPayload* types = NodeTypeTestPayload::fromValue(test)) {
    return types->matches(attribute);
  }
  return false;
}

// Whether node is the first element child of its parent.
bool isFirstElementChild(const mdom::Node& node) {
  mdom::Node first = node;
  first.traversal()->moveToParent(first);
  if (first.isNull()) return false;
  first.traversal()->moveToChild(first, 0, true);
  return first.sameNode(node);
}

bool isGroupingXFormsElement(const mdom::Node& node) {
  Value name;
  node.traversal()->nodeName(&name, node);
  if (!QName::fromValue(name) || !isAtom(QName::prefix(name), uft::atoms::k_xforms)) return false;
  switch (QName::localName(name).atomIndex()) {
    case uft::atoms::k_group:
    case uft::atoms::k_repeat:
    case uft::atoms::k_case:
    case uft::atoms::k_switch:
      return true;
    default:
      return false;
  }
}

void answer(Value* out, bool result) { *out = boolAtom(result); }

// The axes: each moves the walk's node to the axis's next node that passes
// the test, false at the end. The walk's node is the state between calls
// (the node answered last, or the context node on the first call).
bool childAxis(Walk& walk) { return walkChildren(walk); }

bool cssChildAxis(Walk& walk) {
  // Later calls hold the current node's parent until the call returns, so
  // the walk among its children keeps it alive.
  mdom::Node parent;
  if (!walk.first()) {
    parent = walk.node();
    parent.traversal()->moveToParent(parent);
  }
  return walkChildren(walk);
}

bool descendantAxis(Walk& walk) { return walkBelow(walk); }

bool descendantOrSelfAxis(Walk& walk) {
  if (walk.first() && walk.passes()) return true;
  return walkBelow(walk);
}

bool parentAxis(Walk& walk) {
  if (!walk.first()) return false;
  walk.toParent();
  return walk.passes();
}

bool ancestorAxis(Walk& walk) { return walkUp(walk); }

bool ancestorOrSelfAxis(Walk& walk) {
  if (walk.first() && walk.passes()) return true;
  return walkUp(walk);
}

bool followingAxis(Walk& walk) { return walkAround(walk, 0); }

bool precedingAxis(Walk& walk) { return walkAround(walk, mdom::kStepReverse); }

bool followingSiblingAxis(Walk& walk) {
  return !walk.node().isNull() && !walk.isAttributeOrNamespace() && nextPassingSibling(walk, 1);
}

bool precedingSiblingAxis(Walk& walk) {
  return !walk.node().isNull() && !walk.isAttributeOrNamespace() && nextPassingSibling(walk, -1);
}

bool selfAxis(Walk& walk) { return walk.first() && walk.passes(); }

bool firstChildAxis(Walk& walk) {
  return walk.first() && walk.passes() && isFirstElementChild(walk.node());
}

bool firstFollowingSiblingAxis(Walk& walk) {
  if (!walk.first()) return false;
  walk.toSibling(1);
  return walk.passes();
}

bool attributeAxis(Walk& walk) {
  mdom::Node& node = walk.node();
  const Value& test = walk.test()->nodeTest;
  if (!isName(test)) {
    // Wildcards list the element's attributes; a later call goes on after
    // the attribute answered last.
    mdom::Node element = node;
    Value after;
    if (!walk.first()) {
      if (mdom::nodeKind(node.traversal()->nodeType(node)) != mdom::kAttributeNode) return false;
      node.traversal()->nodeName(&after, node);
      element.traversal()->moveToParent(element);
    }
    if (!isElementNode(element)) return false;
    mdom::Node attribute = listedAttributeAfter(element, after, test);
    if (attribute.isNull()) return false;
    node = attribute;
    return true;
  }
  if (!walk.isElement() || !walk.first()) return false;
  if (walk.test()->unboundPrefix) return false;
  bool found = false;
  walk.test()->lookUpAttributeNames(
      [&](const Value& name) { return found = moveToAttributeNamed(walk, name); });
  return found;
}

bool namespaceAxis(Walk& walk) {
  if (!walk.isElement() || !walk.first()) return false;
  const Value& test = walk.test()->nodeTest;
  if (!isName(test)) return false;
  mdom::Node declaration = walk.node();
  declaration.traversal()->moveToNamespace(declaration, test);
  if (declaration.isNull()) return false;
  walk.node() = declaration;
  return true;
}

using Axis = bool (*)(Walk&);

// The per-node entry of an axis: one move, first when the step's dynamic
// context is at position 0.
template <Axis axis>
bool nextOne(const Value& self, Context* context, mdom::Node* node) {
  Walk walk(self, context, node);
  return axis(walk);
}

// The moves of next(walk) one after the other from the node answered last,
// each answer copied out (when out is not null), at most capacity of them.
template <class Next>
int deliverMany(Walk& walk, Next next, mdom::Node* out, int capacity) {
  int delivered = 0;
  while (delivered < capacity && next(walk)) {
    if (out != nullptr) assignNode(out[delivered], walk.node());
    ++delivered;
    walk.delivered();
  }
  return delivered;
}

// The batch entry of an axis.
template <Axis axis>
int nextMany(const Value& self, Context* context, mdom::Node* node, bool first, mdom::Node* out,
             int capacity) {
  Walk walk(self, context, node, first);
  return deliverMany(walk, [](Walk& w) { return axis(w); }, out, capacity);
}

}  // namespace

bool nextChild(const Value& s, Context* c, mdom::Node* n) { return nextOne<childAxis>(s, c, n); }
bool nextCssChild(const Value& s, Context* c, mdom::Node* n) {
  return nextOne<cssChildAxis>(s, c, n);
}
bool nextDescendant(const Value& s, Context* c, mdom::Node* n) {
  return nextOne<descendantAxis>(s, c, n);
}
bool nextDescendantOrSelf(const Value& s, Context* c, mdom::Node* n) {
  return nextOne<descendantOrSelfAxis>(s, c, n);
}
bool nextParent(const Value& s, Context* c, mdom::Node* n) { return nextOne<parentAxis>(s, c, n); }
bool nextAncestor(const Value& s, Context* c, mdom::Node* n) {
  return nextOne<ancestorAxis>(s, c, n);
}
bool nextAncestorOrSelf(const Value& s, Context* c, mdom::Node* n) {
  return nextOne<ancestorOrSelfAxis>(s, c, n);
}
bool nextFollowing(const Value& s, Context* c, mdom::Node* n) {
  return nextOne<followingAxis>(s, c, n);
}
bool nextPreceding(const Value& s, Context* c, mdom::Node* n) {
  return nextOne<precedingAxis>(s, c, n);
}
bool nextFollowingSibling(const Value& s, Context* c, mdom::Node* n) {
  return nextOne<followingSiblingAxis>(s, c, n);
}
bool nextPrecedingSibling(const Value& s, Context* c, mdom::Node* n) {
  return nextOne<precedingSiblingAxis>(s, c, n);
}
bool nextSelf(const Value& s, Context* c, mdom::Node* n) { return nextOne<selfAxis>(s, c, n); }
bool nextFirstChild(const Value& s, Context* c, mdom::Node* n) {
  return nextOne<firstChildAxis>(s, c, n);
}
bool nextFirstFollowingSibling(const Value& s, Context* c, mdom::Node* n) {
  return nextOne<firstFollowingSiblingAxis>(s, c, n);
}
bool nextAttribute(const Value& s, Context* c, mdom::Node* n) {
  return nextOne<attributeAxis>(s, c, n);
}
bool nextNamespace(const Value& s, Context* c, mdom::Node* n) {
  return nextOne<namespaceAxis>(s, c, n);
}

ManyFn manyFor(NextFn next) {
  static const struct {
    NextFn one;
    ManyFn many;
  } kPairs[] = {
      {nextChild, nextMany<childAxis>},
      {nextCssChild, nextMany<cssChildAxis>},
      {nextDescendant, nextMany<descendantAxis>},
      {nextDescendantOrSelf, nextMany<descendantOrSelfAxis>},
      {nextParent, nextMany<parentAxis>},
      {nextAncestor, nextMany<ancestorAxis>},
      {nextAncestorOrSelf, nextMany<ancestorOrSelfAxis>},
      {nextFollowing, nextMany<followingAxis>},
      {nextPreceding, nextMany<precedingAxis>},
      {nextFollowingSibling, nextMany<followingSiblingAxis>},
      {nextPrecedingSibling, nextMany<precedingSiblingAxis>},
      {nextSelf, nextMany<selfAxis>},
      {nextFirstChild, nextMany<firstChildAxis>},
      {nextFirstFollowingSibling, nextMany<firstFollowingSiblingAxis>},
      {nextAttribute, nextMany<attributeAxis>},
      {nextNamespace, nextMany<namespaceAxis>},
  };
  for (const auto& pair : kPairs) {
    if (pair.one == next) return pair.many;
  }
  return nullptr;
}

int followingSiblingsOnce(const Value& self, Context* context, mdom::Node* node,
                          NodeMemo<uint8_t>& marks, uint8_t passed, mdom::Node* out, int capacity) {
  if (!hasSiblings(*node)) return 0;
  Walk walk(self, context, node, false);
  auto passedBefore = [&marks, passed](const mdom::Node& sibling) {
    if (uint8_t* bits = marks.find(sibling)) {
      if ((*bits & passed) != 0) return true;
      *bits |= passed;
    } else {
      marks.set(sibling, passed);
    }
    return false;
  };
  return deliverMany(walk, [&](Walk& w) { return nextPassingSibling(w, 1, passedBefore); }, out,
                     capacity);
}

mdom::Node listedAttributeAfter(const mdom::Node& element, const Value& after, const Value& nodeTest) {
  // The names are copied out first: making an attribute node must not
  // happen inside the traversal's listing.
  std::vector<Value> names;
  mdom::Traversal* t = element.traversal();
  const Value* name = nullptr;
  for (intptr_t position = 0; (position = t->nextAttribute(element, -1, position, &name, nullptr));) {
    if (!isNamespaceDeclaration(*name)) names.push_back(*name);
  }
  size_t from = 0;
  if (!after.isNull()) {
    // A typed attribute is listed under its configuration, whose own name
    // is the one its node answers.
    while (from < names.size() && !sameName(mdom::AttrConfig::plainName(names[from]), after)) ++from;
    ++from;
  }
  for (size_t i = from; i < names.size(); ++i) {
    mdom::Node attribute = element;
    t->moveToAttribute(attribute, names[i]);
    if (!attribute.isNull() && attributePasses(nodeTest, attribute)) return attribute;
  }
  return mdom::Node();
}

bool passesNodeTest(const Value& self, Context* context, const mdom::Node& node) {
  mdom::Node unused;
  Walk walk(self, context, &unused, false);
  return walk.passes(node);
}

bool hasSiblings(const mdom::Node& node) { return !node.isNull() && !isAttributeOrNamespaceNode(node); }

void matchChild(Value* out, const Value& self, Context* context, mdom::Node* node) {
  Walk walk(self, context, node);
  if (!walk.first() || !walk.passes()) return answer(out, false);
  walk.toParent();
  answer(out, !node->isNull());
}

void matchCssChild(Value* out, const Value& self, Context* context, mdom::Node* node) {
  Walk walk(self, context, node);
  if (!walk.first() || !walk.passes()) return answer(out, false);
  walk.toParent();
  while (!node->isNull() && isGroupingXFormsElement(*node)) walk.toParent();
  answer(out, !node->isNull());
}

void matchDescendant(Value* out, const Value& self, Context* context, mdom::Node* node) {
  Walk walk(self, context, node);
  if (walk.first() && !walk.passes()) return answer(out, false);
  walk.toParent();
  answer(out, !node->isNull());
}

void matchDescendantOrSelf(Value* out, const Value& self, Context* context, mdom::Node* node) {
  Walk walk(self, context, node);
  if (walk.first()) return answer(out, walk.passes());
  walk.toParent();
  answer(out, !node->isNull());
}

void matchParent(Value* out, const Value& self, Context* context, mdom::Node* node) {
  Walk walk(self, context, node);
  if (walk.first()) {
    if (!walk.passes()) return answer(out, false);
    walk.toFirstChild();
  } else {
    walk.toSibling(1);
  }
  answer(out, !node->isNull());
}

void matchAncestor(Value* out, const Value& self, Context* context, mdom::Node* node) {
  Walk walk(self, context, node);
  if (walk.first() && !walk.passes()) return answer(out, false);
  answer(out, walk.step(context->node(), mdom::kStepReportEntries | mdom::kStepElements));
}

void matchAncestorOrSelf(Value* out, const Value& self, Context* context, mdom::Node* node) {
  Walk walk(self, context, node);
  if (walk.first()) return answer(out, walk.passes());
  answer(out, walk.step(context->node(), mdom::kStepReportEntries | mdom::kStepElements));
}

void matchFollowingSibling(Value* out, const Value& self, Context* context, mdom::Node* node) {
  Walk walk(self, context, node);
  if (walk.first() && !walk.passes()) return answer(out, false);
  walk.toSibling(-1);
  answer(out, !node->isNull());
}

void matchPrecedingSibling(Value* out, const Value& self, Context* context, mdom::Node* node) {
  Walk walk(self, context, node);
  if (walk.first() && !walk.passes()) return answer(out, false);
  walk.toSibling(1);
  answer(out, !node->isNull());
}

// self, first-child and first-following-sibling can reach a node from one
// context only: they test on their one answer, and answer "false" when asked
// again (asking again would otherwise repeat the same "true" for ever).
void matchSelf(Value* out, const Value& self, Context* context, mdom::Node* node) {
  Walk walk(self, context, node);
  answer(out, walk.first() && walk.passes());
}

void matchFirstChild(Value* out, const Value& self, Context* context, mdom::Node* node) {
  Walk walk(self, context, node);
  answer(out, walk.first() && walk.passes() && isFirstElementChild(*node));
}

void matchFirstFollowingSibling(Value* out, const Value& self, Context* context,
                                mdom::Node* node) {
  Walk walk(self, context, node);
  if (!walk.first() || !walk.passes()) return answer(out, false);
  walk.toSibling(-1);
  answer(out, !node->isNull());
}

}  // namespace axes
}  // namespace xpath
