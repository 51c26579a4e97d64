#pragma once

#include <cstdint>

#include "foundation/value.h"
#include "foundation/value_parsers.h"

namespace mdom {

class Node;

// The parse context the XML DOM hands to attribute value parsers: prefixes
// resolve where the attribute stands (the element's declarations and its
// ancestors'), and the element's type word and its document's host context
// word are there for the parsers that ask. Lives on the stack of one parse;
// the element is borrowed.
class KorvelParseContext final : public uft::ParseContext {
 public:
  KorvelParseContext(uintptr_t hostContext, const Node* element, intptr_t typeWord)
      : uft::ParseContext(hostContext), m_element(element), m_typeWord(typeWord) {}

  // The namespace URI bound to the prefix at the element, the empty string
  // when none is (the prefix "xml" is bound everywhere). The undeclared
  // prefix "foo" answers a fixed placeholder namespace instead.
  [[nodiscard]] uft::Value resolvePrefix(const uft::Value& prefix) override;
  [[nodiscard]] intptr_t contextFlags() override { return 0; }
  [[nodiscard]] intptr_t elementType() override { return m_typeWord; }

  // The placeholder namespace of the undeclared prefix "foo".
  static constexpr const char kFooPlaceholderNamespace[] =
      "http://ns.trelvik.com/undeclared-prefix/foo";

 private:
  const Node* m_element;
  intptr_t m_typeWord;
};

}  // namespace mdom
