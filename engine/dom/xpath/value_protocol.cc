/*
 * Carries out XPath operations on arbitrary values: simple values are answered directly, and
 * expressions through the record that vtableOf fetches. A missing record or entry leads to a
 * default, so callers need not test what they hold. The small shared functions further down have
 * the signatures of record entries, for expression types to put in their records. Conversion of
 * node sets meets in firstNodeOf, which both nodeSetConvert and convertToText use, so the two pick
 * the same node.
 */
#include "dom/xpath/value_protocol.h"

#include "dom/link_value.h"
#include "dom/traversal.h"
#include "dom/value_coercion.h"
#include "dom/xpath/axis_step.h"
#include "dom/xpath/context.h"
#include "dom/xpath/step.h"
#include "dom/xpath/xpath_internal.h"
#include "foundation/string.h"

namespace xpath {

using uft::Value;

const VTable* vtableOf(const Value& self) {
  // Boxed numbers are structs that answer no interface.
  if (!self.isStruct()) return nullptr;
  // The atom is made on the first call and kept, since this look-up runs for nearly every
  // dispatch.
  static const Value kInterface = atom(uft::atoms::k_xpath__vtable);
  const void* record = nullptr;
  if (!self.query(kInterface, &record)) return nullptr;
  return static_cast<const VTable*>(record);
}

// What out must point to depends on the atom asked for: a record address, a Value or a link
// accessor address. A null out only asks whether the interface is answered.
bool queryExpression(void* payload, const Value& iface, void* out, const VTable* table) {
  switch (iface.atomIndex()) {
    case uft::atoms::k_xpath__vtable:
      if (out) *static_cast<const void**>(out) = table;
      return true;
    case uft::atoms::k_xpath__XPathExpression:
    case uft::atoms::k_xpath__XPathExpressionOrSimpleType:
      if (out) *static_cast<Value*>(out) = Value::fromPayload(payload);
      return true;
    case uft::atoms::k_mdom__Link__accessor:
      // An expression used as a link designates the nodes it selects.
      if (out) *static_cast<const mdom::LinkAccessor**>(out) = &mdom::XPathLinkAccessor::instance();
      return true;
    default:
      return false;
  }
}

// The null test has to come first, because the traversal is dereferenced straight after it.
bool isElementNode(const mdom::Node& node) {
  return !node.isNull() && mdom::nodeKind(node.traversal()->nodeType(node)) == mdom::kElementNode;
}

void appendStringForm(std::string* text, const Value& value) {
  Value form = value.toString();
  if (form.isString()) {
    text->append(uft::String::data(form), uft::String::length(form));
  } else {
    text->append("null");
  }
}

void convertValue(Value* out, const Value& value, const mdom::Node& node, Context* context,
                  const Value& type) {
  // Atoms such as the two booleans are not blocks and are coerced here as well. Past this test
  // only blocks other than strings and numbers remain, the ones that may have a record.
  if (value.isString() || value.isNumber() || !value.isBlock()) {
    mdom::coerceValue(out, value, type);
    return;
  }
  const VTable* table = vtableOf(value);
  if (table && table->convert) {
    table->convert(out, value, node, context, type);
  } else {
    *out = Value();
  }
}

// A null table is not an error: the call falls back to convertValue, which looks the record up
// itself and also handles strings and numbers. Callers can therefore pass null for a literal.
void convertValueWith(const VTable* table, Value* out, const Value& value, const mdom::Node& node,
                      Context* context, const Value& type) {
  if (table && table->convert) {
    table->convert(out, value, node, context, type);
  } else {
    convertValue(out, value, node, context, type);
  }
}

// The scope must open before the conversion, since the predicate may read the focus from the
// context, and it lasts until the return. A conversion that yields null counts as false.
bool holdsAt(const VTable* table, const Value& predicate, const mdom::Node& node, Context* context,
             DynamicContext* current) {
  static const Value kBoolean = atom(uft::atoms::k_boolean);
  FocusScope scope(context, current, node);
  Value truth;
  convertValueWith(table, &truth, predicate, node, context, kBoolean);
  return truth.isTrue();
}

bool nextNode(const Value& value, Context* context, mdom::Node* cursor) {
  // Strings and numbers have no record.
  const VTable* table = vtableOf(value);
  return table && table->next && table->next(value, context, cursor);
}

void endNodes(const Value& value, Context* context) {
  if (value.isString() || value.isNumber()) return;
  const VTable* table = vtableOf(value);
  if (table && table->end) table->end(value, context);
}

// Strings and numbers are tested before isBlock, because they would otherwise risk being reported
// as unknown. Whatever is left at the end is null or an atom, so the true and false atoms report
// boolean too.
uft::AtomIndex valueKind(const Value& value) {
  if (value.isString()) return uft::atoms::k_string;
  if (value.isNumber()) return uft::atoms::k_number;
  if (value.isBlock()) {
    const VTable* table = vtableOf(value);
    return table && table->kind ? table->kind(value) : uft::atoms::k_unknown;
  }
  return uft::atoms::k_boolean;
}

// When no entry is called, *extra is left as it was; a caller that reads it must set it
// beforehand.
int valueDependencies(const Value& value, int mask, int* extra) {
  if (value.isString() || value.isNumber()) return 0;
  const VTable* table = vtableOf(value);
  return table && table->dependencies ? table->dependencies(value, mask, extra) : 0;
}

void stableValue(Value* out, const Value& value, const Value& argument) {
  if (!value.isString() && !value.isNumber()) {
    const VTable* table = vtableOf(value);
    if (table && table->stable) {
      table->stable(out, value, argument);
      return;
    }
  }
  *out = value;
}

// Stability is judged by comparing the stable form with the value. An entry like neverStable
// writes null, which differs from the expression, while a string or number is handed back as is
// and compares equal.
bool isStable(const Value& value, const Value& argument) {
  Value form;
  stableValue(&form, value, argument);
  return form == value;
}

void matchValue(Value* out, const Value& value, Context* context, mdom::Node* node) {
  const VTable* table =
      value.isString() || value.isNumber() ? nullptr : vtableOf(value);
  if (!table || !table->match) {
    *out = boolAtom(false);
    return;
  }
  table->match(out, value, context, node);
  // Only a null answer from the entry goes on to the membership search, and that search needs a
  // context to keep its iteration in.
  if (!out->isNull() || !context) return;
  if (!table->kind || table->kind(value) != uft::atoms::k_nodeset) return;
  mdom::Node cursor;
  // The cursor starts as a null node and is advanced in place. If the set runs out, *out stays
  // null instead of becoming false, and no end call is needed because the iteration finished by
  // itself.
  while (mdom::Node::nextValueNode(&cursor, value, context)) {
    if (cursor.sameNode(*node)) {
      // Found before the end: the iteration ends here, so that the next
      // match starts the node set afresh.
      mdom::Node::endValueNodes(value, context);
      *out = boolAtom(true);
      return;
    }
  }
}

uft::AtomIndex stringKind(const Value&) { return uft::atoms::k_string; }
uft::AtomIndex numberKind(const Value&) { return uft::atoms::k_number; }
uft::AtomIndex booleanKind(const Value&) { return uft::atoms::k_boolean; }
uft::AtomIndex attributeKind(const Value&) { return uft::atoms::k_attribute; }
uft::AtomIndex namespaceKind(const Value&) { return uft::atoms::k_namespace; }
uft::AtomIndex nodesetKind(const Value&) { return uft::atoms::k_nodeset; }

// For example, mask 0x6 gives 0x4 and mask 0x3 gives 0.
int contextNodeDependencies(const Value&, int mask, int*) { return mask & 0x4; }
int noDependencies(const Value&, int, int*) { return 0; }

void stableSelf(Value* out, const Value& self, const Value&) { *out = self; }
void neverStable(Value* out, const Value&, const Value&) { *out = Value(); }

namespace {

// The first node of a node-producing expression's node set at node (handle 0
// for none), the node nodeSetConvert converts; the expression ends its
// iteration there.
mdom::Node firstNodeOf(const Value& self, const mdom::Node& node, Context* context) {
  // The scope makes node the context node while the set is started, so it has to exist before the
  // dynamic context is fetched below.
  EvaluationScope scope(context, nullptr, node);
  mdom::Node first = node;
  mdom::Traversal* traversal = node.traversal();
  if (const AxesNodeTest* axis = AxesNodeTest::fromValue(self); axis && axis->many) {
    // An axis step answers its first node directly: the call that the
    // traversal would pass on (an axis step is no link value), without the
    // record look-ups, and with no end entry to call.
    bool firstCall = context->dynamicContext(self, true)->position() == 0;
    // first serves both as the starting cursor and as a result buffer of one. On a count of 0 it
    // must be reset, or the context node would be returned as if it had been selected.
    if (axis->many(self, context, &first, firstCall, &first, 1) == 0) first = mdom::Node();
  } else {
    if (!traversal->nextValueNode(self, context, &first)) first = mdom::Node();
    // Called whether or not a node was found. Only one node is wanted, and an iteration left open
    // would make a later one resume in the middle.
    traversal->endValueNodes(self, context);
  }
  return first;
}

}  // namespace

// Only the first node counts: if its value is " 42 " and the next one's is "7", number gives 42.
// An empty set gives false for boolean but null for string and number.
void nodeSetConvert(Value* out, const Value& self, const mdom::Node& node, Context* context,
                    const Value& type) {
  *out = Value();
  uft::AtomIndex kind = type.atomIndex();
  // Without a traversal even boolean gives null, not false, as there is no tree to ask.
  if (kind == uft::atoms::k_nodeset || node.traversal() == nullptr) return;
  mdom::Node first = firstNodeOf(self, node, context);
  switch (kind) {
    case uft::atoms::k_boolean:
      *out = boolAtom(!first.isNull());
      return;
    case uft::atoms::k_string:
      if (!first.isNull()) mdom::nodeValue(out, first, context);
      return;
    case uft::atoms::k_number:
      if (!first.isNull()) {
        Value text;
        mdom::nodeValue(&text, first, context);
        if (text.isString()) mdom::toNumberValue(out, text);
      }
      return;
    default:
      return;
  }
}

// A step without input is judged by the expression it wraps. For a step with input the step value
// itself is tested, and since that is not an axis step the answer is false.
bool readsTreeOnly(const Value& value) {
  if (!value.isBlock() || value.isString() || value.isNumber()) return true;
  const StepPayload* step = StepPayload::fromValue(value);
  return AxesNodeTest::fromValue(step != nullptr && step->input.isNull() ? step->expression
                                                                          : value) != nullptr;
}

bool convertToText(mdom::ReadText* text, const Value& value, const mdom::Node& node,
                   Context* context) {
  // A string converts to itself.
  if (value.isString()) {
    // The bytes are read in place, so value must outlive the use of *text.
    text->pointAt(value);
    return true;
  }
  // A step without input converts as its expression.
  const Value* converted = &value;
  // Stays null for numbers and atoms; convertValueWith then takes the coercion path.
  const VTable* table = nullptr;
  if (const StepPayload* step = StepPayload::fromValue(value); step && step->input.isNull()) {
    converted = &step->expression;
    table = step->expressionTable;
  } else if (value.isBlock() && !value.isNumber()) {
    table = vtableOf(value);
  }
  // The entry's address shows that this is the plain node-set conversion, whose string case can be
  // done here without making a string.
  if (table && table->convert == nodeSetConvert) {
    // This return and the one for an empty set write nothing to *text, so held is the null result
    // only if it came in null.
    if (node.traversal() == nullptr) return false;
    mdom::Node first = firstNodeOf(*converted, node, context);
    if (first.isNull()) return false;
    mdom::nodeText(text, first, context);
    // A null held means that the text was read in place; a held value that is not a string means
    // there is no string result.
    return text->held.isNull() || text->held.isString();
  }
  static const Value kString = atom(uft::atoms::k_string);
  // Addresses are compared, not nodes: an equal node stored elsewhere does not change when a scope
  // opens.
  if (&node == &context->node()) {
    // The context's own node changes with evaluation scopes: the conversion
    // gets a copy, as a step gives its expression.
    mdom::Node held = node;
    convertValueWith(table, &text->held, *converted, held, context, kString);
  } else {
    convertValueWith(table, &text->held, *converted, node, context, kString);
  }
  if (!text->held.isString()) return false;
  // The bytes now belong to text->held, which must stay unchanged while they are read.
  text->pointAt(text->held);
  return true;
}

}  // namespace xpath
