#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace mdom {

class KorvelTraversal;
struct KorvelNodeClass;

// Attribute typing of one Korvel document: an attribute that the element's
// class (or the built-in xml: configurations) configures is stored as its
// parsed, typed value under its AttrConfig (ids registered, id links
// resolved, selector links made); others stay plain. Setting an attribute
// tells the listeners and marks the change. Owned by its traversal.
class KorvelAttributeTyping {
 public:
  explicit KorvelAttributeTyping(KorvelTraversal& traversal) : m_traversal(traversal) {}
  KorvelAttributeTyping(const KorvelAttributeTyping&) = delete;
  KorvelAttributeTyping& operator=(const KorvelAttributeTyping&) = delete;

  // setAttribute of an element record: typed when configured, else plain; a
  // null value removes the attribute.
  void setAttribute(int32_t element, const uft::Value& name, const uft::Value& value);
  // Stores an attribute the parser delivers, typed by the element's class
  // or by the configuration given as name (ids registered, links resolved,
  // selector links made pending).
  void appendParsedAttribute(int32_t element, const uft::Value& name, const uft::Value& text);
  // Retypes an element's attributes after it got its class: each is typed
  // as the class configures it (with events and marks) or made plain again.
  void retypeAttributes(int32_t element);
  // The AttrConfig of an attribute name at an element, or null.
  [[nodiscard]] uft::Value configFor(int32_t element, const uft::Value& name) const;
  // The element's class in this traversal or its document, or null.
  [[nodiscard]] const KorvelNodeClass* classOf(int32_t element) const;

 private:
  [[nodiscard]] uft::Value parseAttributeValue(int32_t element, const uft::Value& config,
                                               const uft::Value& value) const;
  void setPlainAttribute(int32_t element, const uft::Value& name, const uft::Value& value);
  void setTypedAttribute(int32_t element, const uft::Value& name, const uft::Value& config,
                         const uft::Value& value);
  // `parsed` with the declarations that name an element made links, when it
  // is a Dict of declarations; resolved at once when `resolve` is set.
  [[nodiscard]] uft::Value linkDeclarations(int32_t element, const uft::Value& parsed, bool resolve);
  [[nodiscard]] bool idExcluded(int32_t element, const uft::Value& config) const;
  bool changeIndexedId(int32_t element, const uft::Value& old, const uft::Value& stored);
  // Adds "E_XML_ATTRIBUTE_VALUE_REFUSED <element> <attribute>" to the
  // document's error list: the value of a typed attribute did not parse
  // (a syntax error, an expression nested too deeply), so it was not stored.
  void reportRefusedValue(int32_t element, const uft::Value& config);
  // `connected`: whether the element is in its document now.
  void storeTypedValue(int32_t element, const uft::Value& name, const uft::Value& config,
                       int32_t ref, const uft::Value& stored, const uft::Value& old, bool wanted,
                       bool connected);

  KorvelTraversal& m_traversal;
};

}  // namespace mdom
