/*
 * Describes one XPath step, an axis with a node test, as an expression whose behaviour comes from
 * a table of functions. kAxisTable holds a record per axis with its conversion, walkers,
 * dependency rule and context-free form. An AxesNodeTest looks up its record in rebind, copies it
 * into its own table and works out there what kind of test it has, so that walkers need not ask
 * again. Rebind therefore has to run once the axis and test are set and before the table is used.
 */
#include "dom/xpath/axis_step.h"

#include <array>
#include <string>

#include "dom/attr_config.h"
#include "dom/traversal.h"
#include "dom/value_coercion.h"
#include "dom/xpath/axis_walkers.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expressions.h"
#include "dom/xpath/step.h"
#include "dom/xpath/tear_off.h"
#include "dom/xpath/xpath_internal.h"
#include "foundation/qname.h"
#include "foundation/set.h"
#include "foundation/string.h"

namespace xpath {
namespace {

using uft::QName;
using uft::Value;

// ---- affectedBy rules ----

int deeper(const Value&, int, int* counter) {
  // The counter, when there is one, tells how many levels the steps so far have gone down. A
  // descendant step counts as one level, the least it can descend.
  if (counter) ++*counter;
  return 0;
}

// Going up is harmless while it only undoes earlier descent: child then parent takes the counter
// from 0 to 1 and back to 0, giving 0. A parent step alone takes it to -1 and gives flags & 4, as
// does a missing counter.
int shallower(const Value&, int flags, int* counter) {
  if (!counter) return flags & 4;
  --*counter;
  return *counter >= 0 ? 0 : flags & 4;
}

// Below the starting level siblings still lie under the starting node, so a positive counter gives
// 0. At the start itself, or without a counter, the flag passes through.
int sibling(const Value&, int flags, int* counter) {
  return counter && *counter > 0 ? 0 : flags & 4;
}

// These axes can leave the starting node's subtree from whatever depth, so the counter is not
// consulted.
int always(const Value&, int flags, int*) { return flags & 4; }

// ---- context-free forms ----

void descendantForm(Value* out, const Value& self, const Value&) {
  *out = AxesNodeTest::make(atom(uft::atoms::k_descendant),
                            AxesNodeTest::fromValue(self)->nodeTest);
}

// Makes a step that needs no context node: parent::a becomes a descendant-or-self::a step whose
// input is the root. The input is set afterwards because makeAxisStep takes just the axis and the
// test.
void rootedForm(Value* out, const Value& self, const Value&) {
  Value path = StepPayload::makeAxisStep(atom(uft::atoms::k_descendant_or_self),
                                         AxesNodeTest::fromValue(self)->nodeTest);
  StepPayload::fromValue(path)->input = StepPayload::makeRootStep(RootPayload::make());
  *out = path;
}

// Null means that there is no such form: the test is not a plain name, or the argument is a set
// that contains it. An argument that is no set excludes nothing.
void attributeForm(Value* out, const Value& self, const Value& argument) {
  const Value& test = AxesNodeTest::fromValue(self)->nodeTest;
  if (!isName(test) || (uft::Set::isSet(argument) && uft::Set::contains(argument, test))) {
    *out = Value();
    return;
  }
  *out = self;
}

// ---- values of the attribute and namespace axes ----

// The conversion of attribute node named test of element to kind (boolean,
// string or number) as mdom::coerceNode gives it, read from the element: the
// node exists when the attribute has a value, its string-value is that
// value's string form, and reading it raises the context's masked text flag
// when the element (whose change flags the node reports) changed.
void attributeValueConvert(Value* out, const mdom::Node& element, const AxesNodeTest& test,
                           Context* context, uft::AtomIndex kind) {
  Value value;
  test.lookUpAttributeNames([&](const Value& name) {
    value = mdom::tearOffAttributeValue(element, name);
    return !value.isNull();
  });
  // Answered before the text is looked at, so an attribute with an empty value is true and the
  // masked text flag is not touched, just as coerceNode reads no text for a boolean.
  if (kind == uft::atoms::k_boolean) {
    *out = Value::fromBool(!value.isNull());
    return;
  }
  // Leaves the result as it was; attributeConvert has set it to null beforehand.
  if (value.isNull()) return;
  if (context != nullptr && (element.traversal()->changeFlags(element) & ~1) != 0) {
    context->setMaskedTextFlag(1);
  }
  Value text = value.isString() ? value : value.toString();
  // Mirrors nodeText, where a null string form counts as the empty string.
  if (text.isNull()) text = atom(uft::atoms::kEmptyString);
  if (kind == uft::atoms::k_number) {
    mdom::toNumberValue(out, text);
  } else {
    *out = text;
  }
}

void attributeConvert(Value* out, const Value& self, const mdom::Node& node, Context* context,
                      const Value& type) {
  const AxesNodeTest& axes = *AxesNodeTest::fromValue(self);
  const Value& test = axes.nodeTest;
  *out = Value();
  // Anything but an element gives null, for a boolean too, not false.
  if (!isElementNode(node)) return;
  if (axes.testKind != AxesNodeTest::TestKind::kName) {
    // A wildcard's value is its first attribute's.
    mdom::coerceNode(out, axes::listedAttributeAfter(node, Value(), test), context, type);
    return;
  }
  uft::AtomIndex kind = type.atomIndex();
  // attributeValueConvert treats every kind besides boolean and number as string, so other types
  // must be kept out here; they go on to coerceNode, which answers null for them.
  if ((kind == uft::atoms::k_boolean || kind == uft::atoms::k_string ||
       kind == uft::atoms::k_number) &&
      (context == nullptr || context->dependencySet().isNull())) {
    // No dependency set to receive the attribute node's reference: the
    // value is read as that node would give it, without making the node.
    attributeValueConvert(out, node, axes, context, kind);
    return;
  }
  mdom::Node attribute;
  axes.lookUpAttributeNames([&](const Value& name) {
    // moveToAttribute changes the node in place and leaves it null on a miss, so each name has to
    // start again from the element.
    attribute = node;
    attribute.traversal()->moveToAttribute(attribute, name);
    return !attribute.isNull();
  });
  // When no name matched, the attribute is null and coerceNode gives false for a boolean and null
  // for a string or number.
  mdom::coerceNode(out, attribute, context, type);
}

// The value is read as an attribute under the name's string form and converted by coerceValue, not
// coerceNode. A null value therefore stays null even for a boolean, and nothing is recorded in a
// context.
void namespaceConvert(Value* out, const Value& self, const mdom::Node& node, Context*,
                      const Value& type) {
  const Value& test = AxesNodeTest::fromValue(self)->nodeTest;
  *out = Value();
  if (!isElementNode(node) || !isName(test)) return;
  Value value;
  node.traversal()->getAttribute(&value, node, test.toString());
  mdom::coerceValue(out, value, type);
}

// The sixteen axes. next and match are the walkers; the rest as tabled.
struct AxisRow {
  uft::AtomIndex name;
  AxisRecord record;
};

// The child row must stay first, since recordFor falls back to index 0. Rows are filled by
// position, so a new field in AxisRecord has to be placed in each of them. Following, preceding,
// attribute and namespace have no match walker, and users of the last entry must expect null
// there.
const std::array<AxisRow, 16> kAxisTable = {{
    {uft::atoms::k_child,
     {nodeSetConvert, axes::nextChild, nullptr, nodesetKind, deeper, descendantForm,
      axes::matchChild}},
    {uft::atoms::k_css_child,
     {nodeSetConvert, axes::nextCssChild, nullptr, nodesetKind, deeper, stableSelf,
      axes::matchCssChild}},
    {uft::atoms::k_descendant,
     {nodeSetConvert, axes::nextDescendant, nullptr, nodesetKind, deeper, stableSelf,
      axes::matchDescendant}},
    {uft::atoms::k_parent,
     {nodeSetConvert, axes::nextParent, nullptr, nodesetKind, shallower, rootedForm,
      axes::matchParent}},
    {uft::atoms::k_following,
     {nodeSetConvert, axes::nextFollowing, nullptr, nodesetKind, always, rootedForm, nullptr}},
    {uft::atoms::k_preceding,
     {nodeSetConvert, axes::nextPreceding, nullptr, nodesetKind, always, rootedForm, nullptr}},
    {uft::atoms::k_ancestor,
     {nodeSetConvert, axes::nextAncestor, nullptr, nodesetKind, always, rootedForm,
      axes::matchAncestor}},
    {uft::atoms::k_ancestor_or_self,
     {nodeSetConvert, axes::nextAncestorOrSelf, nullptr, nodesetKind, always, rootedForm,
      axes::matchAncestorOrSelf}},
    {uft::atoms::k_following_sibling,
     {nodeSetConvert, axes::nextFollowingSibling, nullptr, nodesetKind, sibling, rootedForm,
      axes::matchFollowingSibling}},
    {uft::atoms::k_preceding_sibling,
     {nodeSetConvert, axes::nextPrecedingSibling, nullptr, nodesetKind, sibling, rootedForm,
      axes::matchPrecedingSibling}},
    {uft::atoms::k_self,
     {nodeSetConvert, axes::nextSelf, nullptr, nodesetKind, noDependencies, stableSelf,
      axes::matchSelf}},
    {uft::atoms::k_descendant_or_self,
     {nodeSetConvert, axes::nextDescendantOrSelf, nullptr, nodesetKind, noDependencies,
      stableSelf, axes::matchDescendantOrSelf}},
    {uft::atoms::k_attribute,
     {attributeConvert, axes::nextAttribute, nullptr, attributeKind, noDependencies,
      attributeForm, nullptr}},
    {uft::atoms::k_namespace,
     {namespaceConvert, axes::nextNamespace, nullptr, namespaceKind, noDependencies, stableSelf,
      nullptr}},
    {uft::atoms::k_first_child,
     {nodeSetConvert, axes::nextFirstChild, nullptr, nodesetKind, noDependencies, stableSelf,
      axes::matchFirstChild}},
    {uft::atoms::k_first_following_sibling,
     {nodeSetConvert, axes::nextFirstFollowingSibling, nullptr, nodesetKind, sibling, rootedForm,
      axes::matchFirstFollowingSibling}},
}};

// "default" (a step written without an axis) shares the child record; a
// name outside the table also walks as child.
const AxisRecord* recordFor(const Value& axis) {
  // The answer points into the constant table, so an AxesNodeTest can keep it without owning it.
  for (const AxisRow& row : kAxisTable) {
    if (isAtom(axis, row.name)) return &row.record;
  }
  return &kAxisTable[0].record;
}

// The contextFreeForm entry of every AxesNodeTest: the record's own answer,
// computed once.
void cachedContextFreeForm(Value* out, const Value& self, const Value& argument) {
  AxesNodeTest* test = AxesNodeTest::fromValue(self);
  *out = cachedForm(&test->contextFreeCache, self, [&] {
    Value form;
    // Goes through axisRecord, not the object's table: the table's stable entry is this very
    // function, and calling it would never end.
    test->axisRecord->stable(&form, self, argument);
    return form;
  });
}

// A default axis is written out, so a bare title and child::title both give "child::title".
Value axesToString(const uft::StructDescriptor*, void* payload) {
  const AxesNodeTest* test = static_cast<AxesNodeTest*>(payload);
  std::string text;
  if (test->isDefaultAxis()) {
    text = "child";
  } else {
    appendStringForm(&text, test->axisName);
  }
  text += "::";
  appendStringForm(&text, test->nodeTest);
  return stringFrom(text);
}

// Hands over the address of the table inside the payload, which rebind rewrites in place.
bool axesQuery(const uft::StructDescriptor*, void* payload, const Value& iface, void* out) {
  return queryExpression(payload, iface, out, &static_cast<AxesNodeTest*>(payload)->table);
}

const uft::StructDescriptor kAxesDescriptor =
    describe<AxesNodeTest>("AxesNodeTest", axesToString, axesQuery);

}  // namespace

const uft::StructDescriptor* AxesNodeTest::descriptor() { return &kAxesDescriptor; }

// The record functions above use the answer without a null test, so their self must be an
// AxesNodeTest.
AxesNodeTest* AxesNodeTest::fromValue(const Value& value) {
  return uft::structPayload<AxesNodeTest>(value, &kAxesDescriptor);
}

Value AxesNodeTest::make(const Value& axis, const Value& nodeTest) {
  const QName* qname = QName::fromValue(nodeTest);
  // A name given as a plain string has no QName and so no prefix, which leaves this at 0.
  int32_t any = qname && isAtom(qname->prefix(), uft::atoms::k_any) ? 1 : 0;
  Value value = makeStruct<AxesNodeTest>(
      &kAxesDescriptor, AxesNodeTest{nullptr, axis, nodeTest, any, Value(), VTable{}, nullptr,
                                     TestKind::kNone, mdom::kElementNode, true, false, false,
                                     false});
  // The values given above from the null record to the last flag are placeholders, apart from the
  // empty form cache; the object cannot be used until rebind has filled them in.
  fromValue(value)->rebind();
  return value;
}

bool AxesNodeTest::isDefaultAxis() const { return isAtom(axisName, uft::atoms::k_default); }

// No rebind is needed when the axis was "default", which already uses the child record and the
// element principal kind. Coming from another axis, the old record would stay bound, so setAxis is
// the call for that.
void AxesNodeTest::setAxisToChild() { axisName = atom(uft::atoms::k_child); }

void AxesNodeTest::setAxisToDescendantOrSelf() { setAxis(atom(uft::atoms::k_descendant_or_self)); }

void AxesNodeTest::setAxis(const Value& axis) {
  axisName = axis;
  rebind();
}

// Works out every field that depends on axisName and nodeTest. The order matters: the table comes
// from the record, many from the table's next walker, and the last two flags from testKind.
void AxesNodeTest::rebind() {
  axisRecord = recordFor(axisName);
  table = *axisRecord;
  // The table is a copy, so putting the caching form here leaves the shared row and its own stable
  // function intact.
  table.stable = cachedContextFreeForm;
  many = axes::manyFor(table.next);
  const NodeTypeTestPayload* types = NodeTypeTestPayload::fromValue(nodeTest);
  if (isName(nodeTest)) {
    testKind = TestKind::kName;
  } else if (NodeTestPayload::fromValue(nodeTest)) {
    testKind = TestKind::kNodeTest;
  } else if (types) {
    testKind = TestKind::kNodeTypeTest;
  } else {
    testKind = TestKind::kNone;
  }
  // The kind of node a name test selects on this axis: attribute::id means attributes, child::id
  // elements.
  if (isAtom(axisName, uft::atoms::k_attribute)) {
    principalKind = mdom::kAttributeNode;
  } else if (isAtom(axisName, uft::atoms::k_namespace)) {
    principalKind = mdom::kNamespaceNode;
  } else {
    principalKind = mdom::kElementNode;
  }
  // Looks at the test alone, not the axis: without a node type test it is true, even on the
  // attribute axis.
  elementsOnly = !types || types->selectsElementsOnly();
  const NodeTestPayload* names = NodeTestPayload::fromValue(nodeTest);
  anyName = names != nullptr && names->isAny();
  // The local part alone is compared, so a prefixed x:ID counts as well as ID.
  idName = testKind == TestKind::kName && uft::String::equalsCString(QName::localName(nodeTest), "ID");
  unboundPrefix = testKind == TestKind::kName && hasUnboundPrefix(nodeTest);

}

}  // namespace xpath
