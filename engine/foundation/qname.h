#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace uft {

struct StructDescriptor;

// A qualified name is either a plain UTF-8 string Value (as a rule an atom: a
// name in no namespace) or a "QName" struct value whose payload is this class.
//
// Two names are the same name exactly when their qualified forms are the same
// atom: the canonical prefix of the namespace (from the well-known table, else
// "x" and the decimal atom index of the namespace URI), ":" and the local name.
// The prefix a document used takes no part in that identity.
//
// Every operation returns a new reference owned by the caller unless it says
// otherwise. Nothing here reports errors.
class QName {
 public:
  // Fills a payload in place (bypassing the cache): the three Values are
  // stored with a reference each (callers pass atoms; the namespace must not
  // be null) and the qualified form is computed.
  QName(const Value& namespaceURI, const Value& prefix, const Value& localName);

  // The name for the three parts. A null namespace gives the local name's
  // atom (the prefix is ignored); otherwise a QName, taken from the name cache
  // when the same (local name, namespace, prefix) atoms were asked for last in
  // their slot.
  [[nodiscard]] static Value create(const Value& namespaceURI, const Value& prefix,
                                    const Value& localName);
  // "prefix:local" with the prefix resolved through the well-known table
  // (namespaceForPrefix); text without ":" gives its atom; a prefix of the
  // "x<index>" form naming no atom gives the plain local-name atom.
  [[nodiscard]] static Value fromQualifiedName(const Value& text);
  // The canonical prefix atom of a namespace URI.
  [[nodiscard]] static Value prefixForNamespace(const Value& namespaceURI);
  // The namespace atom of a prefix: the well-known table, then "x<index>"
  // naming the atom of that index (null when there is none), else the empty
  // atom.
  [[nodiscard]] static Value namespaceForPrefix(const Value& prefix);
  // "namespace^local^prefix" as an atom (a null prefix reads "null"); a plain
  // string is returned unchanged.
  [[nodiscard]] static Value expandedName(const Value& name);
  [[nodiscard]] static Value expandedName(const QName* payload);
  // The inverse of expandedName; mode 0 takes the text as a plain name.
  [[nodiscard]] static Value fromExpandedName(const Value& text, int mode);

  // Accessors of a QName or a plain UTF-8 string (nothing else may be passed).
  // They return a reference to a word the name holds: no new reference.
  static const Value& prefix(const Value& name);         // null for a plain string
  static const Value& localName(const Value& name);      // the string itself
  static const Value& namespaceURI(const Value& name);   // null for a plain string
  static const Value& qualifiedName(const Value& name);  // the string itself
  // The atom index of the qualified form (of the string itself when plain).
  [[nodiscard]] static AtomIndex atomIndex(const Value& name);

  // The payload of a QName value, else null.
  [[nodiscard]] static const QName* fromValue(const Value& name) {
    return name.isStructOf(&kDescriptor) ? static_cast<const QName*>(name.block()->payload()) : nullptr;
  }
  static const StructDescriptor* descriptor() { return &kDescriptor; }

  const Value& prefix() const { return m_prefix; }
  const Value& localName() const { return m_localName; }
  const Value& namespaceURI() const { return m_namespaceURI; }
  const Value& qualifiedName() const { return m_qualifiedName; }

 private:
  friend struct QNameDescriptor;
  QName(const QName& other) = default;

  // Constant, so that the tests of names (every attribute and element
  // match asks them) are inline.
  static const StructDescriptor kDescriptor;

  Value m_prefix;
  Value m_localName;
  Value m_namespaceURI;  // never null
  Value m_qualifiedName;
};

inline const Value& QName::localName(const Value& name) {
  const QName* payload = fromValue(name);
  return payload != nullptr ? payload->m_localName : name;
}

inline const Value& QName::qualifiedName(const Value& name) {
  const QName* payload = fromValue(name);
  return payload != nullptr ? payload->m_qualifiedName : name;
}

// The well-known namespace table as two Dict values (built on first use):
// namespace-URI atom to prefix atom, and prefix atom to namespace-URI atom.
// Every entry is a predefined atom; the engine's own namespace URIs take
// their host from the predefined atom table.
const Value& knownPrefixByNamespace();
const Value& knownNamespaceByPrefix();

}  // namespace uft
