#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <utility>

#include "dom/node.h"
#include "dom/xpath/value_protocol.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "foundation/value.h"


namespace xpath {

class Context;

using uft::atoms::Id;

// A predefined atom with a reference for the caller.
inline uft::Value atom(uft::AtomIndex id) { return uft::predefinedAtom(id); }
// Whether value is the predefined atom id (identity of the word).
inline bool isAtom(const uft::Value& value, uft::AtomIndex id) {
  return value.word() == uft::predefinedAtomBareWord(id);
}
// The predefined "true" or "false".
inline uft::Value boolAtom(bool b) {
  return atom(b ? uft::atoms::k_true : uft::atoms::k_false);
}

using uft::makeStruct;

// A descriptor of a payload type T with the callbacks of
// uft::StructTypeOps<T> (destructor, copy constructor), no weak slot and no
// purge.
template <class T>
constexpr uft::StructDescriptor describe(const char* typeName,
                                         uft::StructDescriptor::ToStringFn toString,
                                         uft::StructDescriptor::QueryFn query) {
  return {sizeof(T), typeName, uft::StructTypeOps<T>::destroy, uft::StructTypeOps<T>::copy,
          toString, query, uft::StructDescriptor::defaultWeakSlot, nullptr, 0};
}

// The interface query shared by every expression type: "xpath::vtable"
// answers the record, "xpath::XPathExpression" and
// "xpath::XPathExpressionOrSimpleType" the value itself, and
// "mdom::Link::accessor" the XPath link accessor (a const mdom::LinkAccessor*
// whose target is the first node the expression selects).
bool queryExpression(void* payload, const uft::Value& iface, void* out, const VTable* table);
// The descriptor query callback of an expression type whose record is
// kRecord.
template <const VTable* kRecord>
bool expressionQuery(const uft::StructDescriptor*, void* payload, const uft::Value& iface,
                     void* out) {
  return queryExpression(payload, iface, out, kRecord);
}

// Reports a message (NUL-terminated ASCII) to the context.
void report(Context* context, const char* message);
// Ends the iteration of an expression that keeps its progress in the state
// of its dynamic context (id(), a union), so that its next call starts
// afresh: a step iterating it keeps its own context and drops only the
// state; elsewhere the context goes.
void endIterationState(const uft::Value& key, Context* context);

// Appends the string form of any value ("null" for null).
void appendStringForm(std::string* text, const uft::Value& value);
// A new string value of the bytes of text.
inline uft::Value stringFrom(const std::string& text) {
  return uft::String::fromBytes(text.data(), text.size());
}

// Whether a value of kind is a set of nodes: "nodeset", "attribute" or
// "namespace".
inline bool isNodeKind(uft::AtomIndex kind) {
  return kind == uft::atoms::k_nodeset || kind == uft::atoms::k_attribute ||
         kind == uft::atoms::k_namespace;
}

// The dependency bits of a node's place in its sequence, which position()
// and last() read: a step clears them for its expression (a predicate, or
// the axis step taken from each input node), whose place is its own, not
// for its input, which is evaluated where the step is.
constexpr int kPlaceDependencies = 0x3;

// Whether value is a name: a string or a uft::QName.
inline bool isName(const uft::Value& value) {
  return value.isString() || uft::QName::fromValue(value);
}
// Whether a name test carries a prefix that no namespace is bound to: such a
// test matches nothing (never the local name alone).
inline bool hasUnboundPrefix(const uft::Value& name) {
  const uft::Value& prefix = uft::QName::prefix(name);
  if (!prefix.isString() || uft::String::length(prefix) == 0) return false;
  const uft::Value& ns = uft::QName::namespaceURI(name);
  return !ns.isString() || uft::String::length(ns) == 0;
}
// to = from, leaving the counts alone when to already is that node (same
// handle and traversal): the state is the same either way.
inline void assignNode(mdom::Node& to, const mdom::Node& from) {
  if (to.handle() != from.handle() || to.traversal() != from.traversal()) to = from;
}

// Whether node is an element (false for handle 0).
[[nodiscard]] bool isElementNode(const mdom::Node& node);

// Whether value's context-free form for argument is value itself.
[[nodiscard]] bool isStable(const uft::Value& value, const uft::Value& argument);
// The context-free form of self, made by compute() on the first call and
// then kept in cache, a slot of self's own payload. The slot holds "false"
// for no form and "true" for self itself (self kept in its own payload would
// be a cycle of references).
template <class Compute>
uft::Value cachedForm(uft::Value* cache, const uft::Value& self, Compute compute) {
  if (cache->isNull()) {
    uft::Value form = compute();
    if (form.isNull()) {
      *cache = atom(uft::atoms::k_false);
    } else if (form == self) {
      *cache = atom(uft::atoms::k_true);
    } else {
      *cache = form;
    }
  }
  if (isAtom(*cache, uft::atoms::k_false)) return uft::Value();
  if (isAtom(*cache, uft::atoms::k_true)) return self;
  return *cache;
}

// Whether c is one of the four XML blanks: space, tab, carriage return and
// line feed.
inline bool isXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Visits the words of text[0, length), each a maximal run of bytes that are
// not separators, in order, as visit(begin, size) until visit answers true.
// Answers whether one did.
template <class IsSeparator, class Visit>
bool anyWord(const char* text, size_t length, IsSeparator isSeparator, Visit visit) {
  size_t i = 0;
  while (i < length) {
    while (i < length && isSeparator(text[i])) ++i;
    size_t start = i;
    while (i < length && !isSeparator(text[i])) ++i;
    if (i > start && visit(text + start, i - start)) return true;
  }
  return false;
}

}  // namespace xpath
