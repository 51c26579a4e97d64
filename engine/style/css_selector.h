#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

namespace css {

struct TokenRange;

// The struct type "css::Selector": one selector compiled into an XPath
// location path from the document root to the elements it matches. It
// answers the interface "xpath::XPathExpression" with that path.
struct Selector {
  uft::Value path;    // the compiled path (an xpath Step)
  uft::Value text;    // the selector as written (blanks collapsed)
  int32_t priority;   // the specificity, see specificity()

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // The payload when value is a selector, else null.
  [[nodiscard]] static const Selector* fromValue(const uft::Value& value);
  // The priority of a specificity (ids, classes/attributes/pseudo-classes,
  // element names), each part capped at 255: ids << 16 | classes << 8 |
  // names.
  [[nodiscard]] static int32_t specificity(int ids, int classes, int names);
};

// The namespace prefixes that @namespace rules declared. Without a default
// namespace an element name matches in any namespace; a prefix that is not
// declared makes the selector invalid.
struct SelectorNamespaces {
  uft::Value defaultNamespace;               // URI atom, or null
  std::map<std::string, uft::Value> prefixes;  // prefix -> URI atom
};

// Compiles one selector (no comma) into a css::Selector value, or null when
// it is malformed or uses what the engine cannot match (pseudo-elements,
// dynamic and most structural pseudo-classes). Supported: element names
// (with namespace prefixes), "*", #id, .class, [a], [a=v], [a~=v], [a|=v]
// (attribute names "a" and "|a" of no namespace, "p|a" of a declared
// prefix; not "*|a"), [a^=v], [a$=v], [a*=v],
// :first-child, :last-child, :only-child, :root, :link, :visited (no link),
// :empty, :first-of-type, :last-of-type and :only-of-type (after an element
// name), :nth-child(), :nth-last-child(), :nth-of-type(), :nth-last-of-type()
// (an+b, odd, even), :lang(), and the combinators blank, ">", "+" and "~".
[[nodiscard]] uft::Value compileSelector(const TokenRange& tokens,
                                         const SelectorNamespaces* namespaces);
// A comma-separated group as a uft::Vector of css::Selector values; null
// when any member is invalid (the whole rule is then ignored).
[[nodiscard]] uft::Value compileSelectorGroup(const TokenRange& tokens,
                                              const SelectorNamespaces* namespaces);
// compileSelector of a text, without namespace prefixes.
[[nodiscard]] uft::Value compileSelector(const char* text);

}  // namespace css
