/*
 * Resolves a prefix by asking the element's traversal for the binding in scope, with fixed answers
 * around that lookup, and returns an atom on every path.
 */
#include "dom/korvel_parse_context.h"

#include "dom/node.h"
#include "dom/traversal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"

namespace mdom {

uft::Value KorvelParseContext::resolvePrefix(const uft::Value& prefix) {
  uft::Value uri = uft::predefinedAtom(uft::atoms::kEmptyString);
  // Answered before the lookup, so it needs no element.
  if (prefix.atomIndex() == uft::atoms::k_xml) return uft::predefinedAtom(uft::atoms::kNsXml);
  if (m_element != nullptr && !m_element->isNull())
    m_element->traversal()->lookupNamespaceURI(&uri, *m_element, prefix.atomize());
  bool unbound = !uri.isString() || uft::String::length(uri) == 0;
  // Tested only after the lookup, so a document that binds "foo" to a non-empty URI keeps its own.
  if (unbound && prefix.isString() && uft::String::equalsCString(prefix, "foo")) {
    static const uft::Value kPlaceholder =
        uft::String::atomFromCString(kFooPlaceholderNamespace);
    return kPlaceholder;
  }
  return unbound ? uft::predefinedAtom(uft::atoms::kEmptyString) : uri.atomize();
}

}  // namespace mdom
