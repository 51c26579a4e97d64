#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace mdom {
class Node;
struct ReadText;
}

namespace xpath {

class Context;
class DynamicContext;

// The record of seven entries that an expression value answers for the
// interface atom "xpath::vtable" (a bare address, no reference). A null
// entry is absent; the dispatchers below then apply their defaults.
// Kinds are predefined atom indexes: "string", "number", "boolean",
// "nodeset", "attribute", "namespace" or "unknown".
// Values written through out are new references owned by the caller.
struct VTable {
  // Evaluates self at the context node and converts the result to the type
  // atom ("string", "number", "boolean"...).
  void (*convert)(uft::Value* out, const uft::Value& self, const mdom::Node& node,
                  Context* context, const uft::Value& type);
  // The next node of self's node set into *cursor (the previous one on
  // entry); false at the end.
  bool (*next)(const uft::Value& self, Context* context, mdom::Node* cursor);
  // Ends an iteration of next left before its end.
  void (*end)(const uft::Value& self, Context* context);
  // The static result kind of self.
  uft::AtomIndex (*kind)(const uft::Value& self);
  // The bits of mask on which self's value depends; extra is a depth
  // counter that some axis records raise or lower (may be null).
  int (*dependencies)(const uft::Value& self, int mask, int* extra);
  // The context-free form of self: self when it stands unchanged for the
  // argument (a mask, or the set of names an attribute step must avoid),
  // another expression that yields its nodes anywhere in a document, or
  // null when there is none.
  void (*stable)(uft::Value* out, const uft::Value& self, const uft::Value& argument);
  // Whether *node matches self used as a pattern ("true"/"false"); null lets
  // the dispatcher fall back to node-set membership. May move *node to the
  // node from which self would have reached it.
  void (*match)(uft::Value* out, const uft::Value& self, Context* context, mdom::Node* node);
};

// The record self answers for "xpath::vtable", or null (strings, numbers,
// null and other blocks answer none).
[[nodiscard]] const VTable* vtableOf(const uft::Value& self);

// The seven dispatchers. Plain strings and numbers come first and need no
// interface query; see each for the default of values without the entry.
// convert: strings, numbers, null and non-blocks go through mdom::coerceValue;
// other blocks without the entry give null.
void convertValue(uft::Value* out, const uft::Value& value, const mdom::Node& node,
                  Context* context, const uft::Value& type);
// convertValue for a value whose record (`table`, vtableOf(value), null for
// none) the caller looked up once and keeps.
void convertValueWith(const VTable* table, uft::Value* out, const uft::Value& value, const mdom::Node& node,
                      Context* context, const uft::Value& type);
// Whether predicate converts to true at node, node being the context node and
// current the current dynamic context and the focus meanwhile (a filter's,
// or null); table as for convertValueWith.
[[nodiscard]] bool holdsAt(const VTable* table, const uft::Value& predicate, const mdom::Node& node,
                           Context* context, DynamicContext* current);
// False for everything without a next entry.
bool nextNode(const uft::Value& value, Context* context, mdom::Node* cursor);
void endNodes(const uft::Value& value, Context* context);
// "string" for strings, "number" for numbers, "boolean" for null, the kind
// entry for expressions, "unknown" otherwise.
[[nodiscard]] uft::AtomIndex valueKind(const uft::Value& value);
[[nodiscard]] int valueDependencies(const uft::Value& value, int mask, int* extra);
// The value itself unless its stable entry says otherwise.
void stableValue(uft::Value* out, const uft::Value& value, const uft::Value& argument);
// "false" for non-expressions; the match entry's answer; without an answer
// and with a context, "true" when the node set of a "nodeset"-kinded value
// holds the node, else null.
void matchValue(uft::Value* out, const uft::Value& value, Context* context, mdom::Node* node);

// Shared record entries.
uft::AtomIndex stringKind(const uft::Value& self);
uft::AtomIndex numberKind(const uft::Value& self);
uft::AtomIndex booleanKind(const uft::Value& self);
uft::AtomIndex attributeKind(const uft::Value& self);
uft::AtomIndex namespaceKind(const uft::Value& self);
uft::AtomIndex nodesetKind(const uft::Value& self);
// mask & 0x4.
int contextNodeDependencies(const uft::Value& self, int mask, int* extra);
int noDependencies(const uft::Value& self, int mask, int* extra);
void stableSelf(uft::Value* out, const uft::Value& self, const uft::Value& argument);
void neverStable(uft::Value* out, const uft::Value& self, const uft::Value& argument);
// convertValue to "string" with the result's bytes in *text, read in place
// where the value allows it: a string literal's own bytes, the string-value
// of a node-set's first node (mdom::nodeText, no string made). Answers
// whether the result is a string; when it is not (null included), that
// result is text->held.
bool convertToText(mdom::ReadText* text, const uft::Value& value, const mdom::Node& node,
                   Context* context);

// Whether converting value reads the tree and nothing else: a literal, or an
// axis step (also as a step without input). Other expressions may call the
// caller's resolver or functions, which could change the tree: bytes read in
// place before them are kept first (mdom::ReadText::keepBytes).
[[nodiscard]] bool readsTreeOnly(const uft::Value& value);

// The convert entry of node-producing records: the value of the first node
// (boolean: whether there is one; string: its string-value; number: that
// string-value parsed, null unless it is a number with blanks around).
// Node sets are iterated, never converted: "nodeset" gives null.
void nodeSetConvert(uft::Value* out, const uft::Value& self, const mdom::Node& node,
                    Context* context, const uft::Value& type);

}  // namespace xpath
