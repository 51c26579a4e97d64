/*
 * Compiles CSS selectors into XPath paths anchored at the document root. SelectorCompiler reads
 * the tokens compound by compound with one shared cursor, adds each condition to the compound's
 * step and joins the steps by their combinators. Conditions without a ready-made builder are
 * written as XPath text and parsed by filterStep. A null Value means malformed or unsupported
 * input and travels straight up, so one bad part refuses the whole selector, and in a group the
 * whole list. The ids, classes and names counted on the way become the selector's priority.
 */
#include "style/css_selector.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dom/xpath/expression_builders.h"
#include "dom/xpath/step.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "foundation/vector.h"
#include "style/css_text_internal.h"
#include "style/style_sheet_reader.h"

namespace css {
namespace {

using uft::Value;

// Lets a selector value be used where an XPath expression is asked for, by handing out its
// compiled path. Other interfaces are refused, and a null out makes the call a mere test.
bool answerExpression(const uft::StructDescriptor*, void* payload, const Value& iface, void* out) {
  if (iface.word() != uft::predefinedAtomBareWord(uft::atoms::k_xpath__XPathExpression)) {
    return false;
  }
  if (out != nullptr) *static_cast<Value*>(out) = static_cast<const Selector*>(payload)->path;
  return true;
}

Value selectorString(const uft::StructDescriptor*, void* payload) {
  return static_cast<const Selector*>(payload)->text;
}

Value atomOf(const std::string& text) { return uft::String::atomFromBytes(text.data(), text.size()); }

// An XPath string literal of text, or "" when text holds both quotes.
std::string literal(const std::string& text) {
  // XPath 1.0 has no escape for a quote inside a literal, so the quote kind is chosen by the text.
  // Empty text still yields its two quotes, which keeps it apart from the empty result that means
  // no literal can be written.
  if (text.find('\'') == std::string::npos) return "'" + text + "'";
  if (text.find('"') == std::string::npos) return "\"" + text + "\"";
  return std::string();
}

// A filter step over the XPath expression text, or null when it does not
// parse.
Value filterStep(const std::string& expression) {
  // c_str() ends at the first NUL, so text holding one would be parsed as a shorter and different
  // expression.
  if (expression.empty() || expression.find('\0') != std::string::npos) return Value();
  Value compiled;
  xpath::parseExpression(&compiled, expression.c_str());
  if (compiled.isNull()) return Value();
  return xpath::StepPayload::makeFilterStep(compiled);
}

class SelectorCompiler {
 public:
  // Keeps pointers to the caller's tokens and namespaces, so both must outlive the compiler.
  SelectorCompiler(const TokenRange& tokens, const SelectorNamespaces* namespaces)
      : m_p(tokens.begin), m_end(tokens.end), m_namespaces(namespaces) {}

  Value compile() {
    skipBlanks();
    Value path = compound();
    while (!path.isNull()) {
      // The blank is remembered because it can itself be the combinator. In "a b" it means
      // descendant, in "a > b" it only surrounds the sign, and at the end of the selector it means
      // nothing.
      bool blank = skipBlanks();
      if (m_p == m_end) break;
      char combinator = ' ';
      if (m_p->isDelim('>') || m_p->isDelim('+') || m_p->isDelim('~')) {
        combinator = m_p->delim;
        ++m_p;
        skipBlanks();
      } else if (!blank) {
        // The compound stopped at a token it cannot take, and neither a blank nor a sign separates
        // the two.
        return Value();
      }
      Value right = compound();
      // Also the way a dangling combinator such as "a >" is refused.
      if (right.isNull()) return Value();
      // Joined from left to right: for "a > b c" the path for "a > b" is built first and then
      // becomes the left side of the descendant join with c.
      path = join(path, right, combinator);
    }
    if (path.isNull()) return Value();
    Value anchored;
    xpath::anchorAtRoot(&anchored, path);
    return anchored;
  }

  // Has its final value only after compile(), since the counts grow over all the compounds.
  int32_t priority() const { return Selector::specificity(m_ids, m_classes, m_names); }

 private:
  bool skipBlanks() {
    bool any = false;
    while (m_p < m_end && m_p->is(TokenKind::kWhitespace)) {
      ++m_p;
      any = true;
    }
    return any;
  }

  static Value join(const Value& left, const Value& right, char combinator) {
    Value joined;
    switch (combinator) {
      case '>': xpath::joinChild(&joined, left, right); break;
      case '+': xpath::joinAdjacentSibling(&joined, left, right); break;
      case '~': xpath::joinFollowingSibling(&joined, left, right); break;
      default: xpath::joinDescendant(&joined, left, right); break;
    }
    return joined;
  }

  // A type or universal selector, then hashes, classes, attributes and
  // pseudo-classes; null when nothing or something unsupported is there.
  Value compound() {
    Value step;
    bool typed = false;
    // When neither a name nor a star is written, step becomes any element, so ".note" has
    // something to filter. typed stays false in that case, and a compound that gains no condition
    // either is refused at the end, which is how missing input is noticed.
    if (!typeSelector(&step, &typed)) return Value();
    bool any = typed;
    while (m_p < m_end) {
      Value condition;
      if (m_p->is(TokenKind::kHash)) {
        condition = idCondition();
      } else if (m_p->isDelim('.')) {
        condition = classCondition();
      } else if (m_p->is(TokenKind::kLeftBracket)) {
        condition = attributeCondition();
      } else if (m_p->is(TokenKind::kColon)) {
        condition = pseudoClass();
      } else {
        break;
      }
      if (condition.isNull()) return Value();
      Value filtered;
      xpath::addCondition(&filtered, step, condition);
      if (filtered.isNull()) return Value();
      step = filtered;
      any = true;
    }
    return any ? step : Value();
  }

  // [prefix|](name|*). Leaves step the first step of the compound: the
  // named element, or any element.
  bool typeSelector(Value* step, bool* typed) {
    const Token* start = m_p;
    // Cleared for each compound, so that in "p :first-of-type" the second compound does not borrow
    // the name p.
    m_typeName.clear();
    std::string prefix;
    bool hasPrefix = false;
    // A name or star is a prefix only if the next token is "|". Otherwise nothing is consumed here
    // and the same token is read below as the element itself.
    if (m_p + 1 < m_end && m_p[1].isDelim('|') &&
        (m_p->is(TokenKind::kIdent) || m_p->isDelim('*'))) {
      prefix = m_p->is(TokenKind::kIdent) ? m_p->text : "*";
      hasPrefix = true;
      m_p += 2;
    } else if (m_p < m_end && m_p->isDelim('|')) {
      hasPrefix = true;  // "|name": no namespace
      ++m_p;
    }
    if (m_p < m_end && m_p->isDelim('*')) {
      ++m_p;
      *typed = true;
      xpath::makeAnyElementStep(step);
      if (!hasPrefix || prefix == "*") return true;
      // "ns|*" and "|*": any element of that namespace, or of none.
      Value uri = prefix.empty() ? uft::String::fromCString("") : declaredNamespace(prefix);
      if (uri.isNull()) return false;
      std::string space = literal(std::string(uft::String::data(uri), uft::String::length(uri)));
      if (space.empty()) return false;
      Value filtered;
      xpath::addCondition(&filtered, *step, filterStep("namespace-uri() = " + space));
      if (filtered.isNull()) return false;
      *step = filtered;
      return true;
    }
    if (m_p < m_end && m_p->is(TokenKind::kIdent)) {
      Value test = nameTest(hasPrefix, prefix, m_p->text);
      m_typeName = m_p->text;
      ++m_p;
      if (test.isNull()) return false;
      *typed = true;
      // Only a named element counts towards the priority; a star adds nothing.
      ++m_names;
      xpath::makeDescendantOrSelfStep(step, test);
      return true;
    }
    // A prefix was consumed but no name or star followed, as in "svg|". Without this test it would
    // pass for a compound with no type.
    if (m_p != start) return false;
    xpath::makeAnyElementStep(step);
    return true;
  }

  Value nameTest(bool hasPrefix, const std::string& prefix, const std::string& local) const {
    Value localName = atomOf(local);
    // Without a prefix the sheet's default namespace decides, and if there is none the name
    // matches in any namespace. The test also catches null m_namespaces, which the use of
    // defaultNamespace below depends on.
    bool anyNamespace = (hasPrefix && prefix == "*") ||
                        (!hasPrefix && (m_namespaces == nullptr ||
                                        m_namespaces->defaultNamespace.isNull()));
    if (anyNamespace) {
      return uft::QName::create(uft::predefinedAtom(uft::atoms::kNsVendor_2004_css_any),
                                uft::predefinedAtom(uft::atoms::k_any), localName);
    }
    // The plain atom, not a QName, stands for a name in no namespace.
    if (hasPrefix && prefix.empty()) return localName;
    if (!hasPrefix) return uft::QName::create(m_namespaces->defaultNamespace, Value(), localName);
    Value uri = declaredNamespace(prefix);
    if (uri.isNull()) return Value();
    return uft::QName::create(uri, atomOf(prefix), localName);
  }

  // The namespace the sheet declares for prefix; null when it declares none.
  Value declaredNamespace(const std::string& prefix) const {
    if (m_namespaces == nullptr) return Value();
    auto found = m_namespaces->prefixes.find(prefix);
    if (found == m_namespaces->prefixes.end()) return Value();
    return found->second;
  }

  Value idCondition() {
    const Token& hash = *m_p++;
    ++m_ids;
    Value condition;
    xpath::makeAttributeEqualsStep(&condition, uft::predefinedAtom(uft::atoms::k_id),
                                   uft::String::fromBytes(hash.text.data(), hash.text.size()));
    return condition;
  }

  Value classCondition() {
    ++m_p;
    if (m_p >= m_end || !m_p->is(TokenKind::kIdent)) return Value();
    const Token& name = *m_p++;
    ++m_classes;
    Value condition;
    xpath::makeAttributeWordStep(&condition, uft::predefinedAtom(uft::atoms::k_class),
                                 uft::String::fromBytes(name.text.data(), name.text.size()));
    return condition;
  }

  // The attribute name of an attribute selector: "name" or "|name" (no
  // namespace), "prefix|name" with a declared prefix (a QName), or
  // "*|name" (any namespace: *anyNamespace, the plain name returned).
  // Unlike an element name, an attribute name without a prefix is in no
  // namespace whatever the default.
  Value attributeName(std::string* plain, bool* anyNamespace) {
    Value space;
    *anyNamespace = false;
    // The third token must be a name before anything is consumed. "[a|=b]" does not come this way,
    // because its "|=" is a single kDashMatch token.
    if (m_p + 2 < m_end && m_p->is(TokenKind::kIdent) && m_p[1].isDelim('|') &&
        m_p[2].is(TokenKind::kIdent)) {
      space = declaredNamespace(m_p->text);
      if (space.isNull()) return Value();
      m_p += 2;
    } else if (m_p + 2 < m_end && m_p->isDelim('*') && m_p[1].isDelim('|') &&
               m_p[2].is(TokenKind::kIdent)) {
      *anyNamespace = true;
      m_p += 2;
    } else if (m_p < m_end && m_p->isDelim('|')) {
      ++m_p;
    }
    if (m_p >= m_end || !m_p->is(TokenKind::kIdent)) return Value();
    // Refuses a second bar, as in "[a|b|c]" or "[|a|b]".
    if (m_p + 1 < m_end && m_p[1].isDelim('|')) return Value();
    *plain = m_p->text;
    ++m_p;
    if (space.isNull()) return atomOf(*plain);
    return uft::QName::create(space, Value(), atomOf(*plain));
  }

  // "[" name [operator value] "]".
  Value attributeCondition() {
    ++m_p;
    skipBlanks();
    std::string plain;
    bool anyNamespace = false;
    Value name = attributeName(&plain, &anyNamespace);
    if (name.isNull()) return Value();
    skipBlanks();
    if (m_p >= m_end) return Value();
    // Attribute selectors share the counter of classes and pseudo-classes, so they weigh the same
    // in the priority.
    ++m_classes;
    if (m_p->is(TokenKind::kRightBracket)) {
      ++m_p;
      // With no operator the attribute only has to exist, and the name by itself serves as that
      // condition. The any-namespace form has no single name, so it asks whether its node set is
      // non-empty.
      return anyNamespace ? filterStep("boolean(" + anyNamespaceAttribute(plain) + ")") : name;
    }
    char op = 0;
    if (m_p->isDelim('=')) {
      op = '=';
    } else if (m_p->is(TokenKind::kIncludes)) {
      op = '~';
    } else if (m_p->is(TokenKind::kDashMatch)) {
      op = '|';
    } else if ((m_p->isDelim('^') || m_p->isDelim('*') || m_p->isDelim('$')) && m_p + 1 < m_end &&
               m_p[1].isDelim('=')) {
      // "^=", "*=" and "$=" arrive as two delimiter tokens, while "~=" and "|=" are one. op keeps
      // the first, the step here passes it, and the shared step below passes the "=".
      op = m_p->delim;
      ++m_p;
    } else {
      return Value();
    }
    ++m_p;
    skipBlanks();
    if (m_p >= m_end || !(m_p->is(TokenKind::kIdent) || m_p->is(TokenKind::kString))) {
      return Value();
    }
    std::string value = m_p->text;
    ++m_p;
    skipBlanks();
    if (m_p >= m_end || !m_p->is(TokenKind::kRightBracket)) return Value();
    ++m_p;
    if (anyNamespace) return anyNamespaceAttributeTest(plain, op, value);
    return attributeTest(name, plain, op, value);
  }

  // The attributes of local name plain in any namespace or none.
  static std::string anyNamespaceAttribute(const std::string& plain) {
    return "@*[local-name() = " + literal(plain) + "]";
  }

  // [*|name op value]: the test holds for any attribute of that local name.
  static Value anyNamespaceAttributeTest(const std::string& plain, char op,
                                         const std::string& value) {
    std::string quoted = literal(value);
    if (quoted.empty()) return Value();
    const std::string attribute = anyNamespaceAttribute(plain);
    switch (op) {
      case '=':
        // In XPath a node set equals a string when at least one of its nodes does, so a single
        // comparison covers several attributes of that local name.
        return filterStep(attribute + " = " + quoted);
      case '~':
        // A word of the value, which holds no blank.
        if (value.empty() || value.find_first_of(" \t\r\n\f") != std::string::npos) {
          return filterStep("false()");
        }
        // The blanks added on both sides make only whole words match. For the value "no", ' no '
        // is found in ' note no ' but not in ' note '.
        return filterStep("contains(concat(' ', normalize-space(" + attribute + "), ' '), " +
                          literal(" " + value + " ") + ")");
      case '|':
        // The hyphen is part of the compared prefix: "en" accepts "en" and "en-GB" but not
        // "english".
        return filterStep(attribute + " = " + quoted + " or starts-with(" + attribute + ", " +
                          literal(value + "-") + ")");
      default:
        return substringTest(attribute, op, value);
    }
  }

  static Value attributeTest(const Value& name, const std::string& plain, char op,
                             const std::string& value) {
    Value condition;
    Value text = uft::String::fromBytes(value.data(), value.size());
    switch (op) {
      case '=': xpath::makeAttributeEqualsStep(&condition, name, text); return condition;
      case '~': xpath::makeAttributeWordStep(&condition, name, text); return condition;
      case '|': xpath::makeAttributeHyphenWordStep(&condition, name, text); return condition;
      // Only "^", "$" and "*" get past the switch; they are written as XPath text instead of going
      // through a builder.
      default: break;
    }
    // A name in a namespace is found by its parts: the expression has no
    // prefixes to go by.
    std::string attribute = "@" + plain;
    if (uft::QName::fromValue(name) != nullptr) {
      const Value& uri = uft::QName::namespaceURI(name);
      std::string space = literal(std::string(uft::String::data(uri), uft::String::length(uri)));
      if (space.empty()) return Value();
      attribute = "@*[local-name() = " + literal(plain) + " and namespace-uri() = " + space + "]";
    }
    return substringTest(attribute, op, value);
  }

  // [name^=value], [name$=value] and [name*=value] over the attribute
  // expression attribute.
  static Value substringTest(const std::string& attribute, char op, const std::string& value) {
    std::string quoted = literal(value);
    if (quoted.empty()) return Value();
    // An empty value matches nothing for the substring tests.
    if (value.empty()) return filterStep("false()");
    if (op == '^') return filterStep("starts-with(" + attribute + ", " + quoted + ")");
    if (op == '$') {
      // The value's last characters: XPath 1.0 has no ends-with().
      std::string length = "string-length(" + quoted + ")";
      // For the value "pdf" and the attribute "a.pdf" the lengths are 3 and 5, so the substring
      // starts at 5 - 3 + 1 = 3 and reads "pdf". XPath counts characters from 1.
      return filterStep("string-length(" + attribute + ") >= " + length + " and substring(" +
                        attribute + ", string-length(" + attribute + ") - " + length + " + 1) = " +
                        quoted);
    }
    return filterStep("contains(" + attribute + ", " + quoted + ")");
  }

  // ":" name. Pseudo-elements ("::") and pseudo-classes the engine does not
  // match make the selector invalid.
  Value pseudoClass() {
    ++m_p;
    // In "::before" the token here is a second colon, neither a function nor a name, so the result
    // is null.
    if (m_p < m_end && m_p->is(TokenKind::kFunction)) return functionalPseudoClass();
    if (m_p >= m_end || !m_p->is(TokenKind::kIdent)) return Value();
    std::string name = m_p->text;
    for (char& c : name) c = lowerAscii(c);
    ++m_p;
    ++m_classes;
    struct Known {
      const char* name;
      const char* condition;
    };
    // On these axes "*" selects elements only. Text before an element does not stop it from being
    // the first child, and an element whose parent is the document node counts as root.
    static const Known kKnown[] = {
        {"first-child", "not(preceding-sibling::*)"},
        {"last-child", "not(following-sibling::*)"},
        {"only-child", "not(preceding-sibling::* or following-sibling::*)"},
        {"root", "not(parent::*)"},
        // Comments and processing instructions are no part of the string
        // value, so an element with nothing but them is empty too.
        {"empty", "not(*) and string-length(.) = 0"},
        // Hyperlinks: a and area elements with an address (href, or SVG's
        // xlink:href). A reader keeps no history, so no link is visited;
        // nothing is pointed at, pressed or focused either, so the dynamic
        // classes are valid and match nothing.
        {"link",
         "(local-name() = 'a' or local-name() = 'area') and (@href or @*[local-name() = 'href' and "
         "namespace-uri() = 'http://www.w3.org/1999/xlink'])"},
        {"visited", "false()"},
        {"active", "false()"},
        {"hover", "false()"},
        {"focus", "false()"},
    };
    for (const Known& known : kKnown) {
      if (name == known.name) return filterStep(known.condition);
    }
    // The remaining names depend on the compound's element name, so they cannot be fixed text in
    // the table.
    return typedPseudoClass(name);
  }

  // ":name(" arguments ")": the nth-* classes and :lang().
  Value functionalPseudoClass() {
    std::string name = m_p->text;
    for (char& c : name) c = lowerAscii(c);
    // The argument runs from here to the first right parenthesis, so nested parentheses are not
    // supported. Reaching the end without one makes the selector invalid.
    const Token* start = ++m_p;
    while (m_p < m_end && !m_p->is(TokenKind::kRightParen)) ++m_p;
    if (m_p >= m_end) return Value();
    std::string argument = TokenRange{start, m_p}.trimmed().text();
    ++m_p;
    ++m_classes;
    if (name == "lang") {
      std::string quoted = literal(argument);
      // Two characters or fewer means an empty argument, which is just the quotes, or text that no
      // literal can hold.
      return quoted.size() > 2 ? filterStep("lang(" + quoted + ")") : Value();
    }
    std::string siblings;
    if (name == "nth-child" || name == "nth-of-type") {
      // Counting the siblings before the element gives its place from the front, and counting
      // those after it gives its place from the back. The rest of the formula is the same for
      // both.
      siblings = "preceding-sibling::*";
    } else if (name == "nth-last-child" || name == "nth-last-of-type") {
      siblings = "following-sibling::*";
    } else {
      return Value();
    }
    if (name.size() > 8 && name.compare(name.size() - 8, 8, "-of-type") == 0) {
      std::string quoted = literal(m_typeName);
      // A compound such as "*:nth-of-type(2)" has no element name to compare with, so it is
      // refused.
      if (m_typeName.empty() || quoted.empty()) return Value();
      siblings += "[local-name() = " + quoted + "]";
    }
    int a = 0;
    int b = 0;
    if (!parseNth(argument, &a, &b)) return Value();
    // The element's place among its siblings, from 1.
    std::string place = "(count(" + siblings + ") + 1)";
    // Covers "3" as well as "0n+3". A place is at least 1, so a b of zero or less matches nothing.
    if (a == 0) return filterStep(place + " = " + std::to_string(b));
    std::string offset = "(" + place + " - " + std::to_string(b) + ")";
    // The element matches when place = a*n + b for some n >= 0: the remainder shows that n is
    // whole, the quotient that it is not negative. For "2n+1", place 3 has offset 2, remainder 0
    // and quotient 1. For "-n+3", place 2 has offset -1 and quotient 1, while place 4 has quotient
    // -1 and fails.
    return filterStep(offset + " mod " + std::to_string(a) + " = 0 and " + offset + " div " +
                      std::to_string(a) + " >= 0");
  }

  // "an+b", "odd", "even", "b", "n", "-n+b"... with blanks allowed around
  // the sign of b. Coefficients are bounded so that the XPath numbers stay
  // exact.
  static bool parseNth(const std::string& text, int* a, int* b) {
    std::string compact;
    for (char c : text) {
      if (!isCssBlank(c)) compact.push_back(lowerAscii(c));
    }
    if (compact == "odd") compact = "2n+1";
    if (compact == "even") compact = "2n";
    // Searched only after the keywords are replaced, since "even" holds an "n" of its own.
    size_t n = compact.find('n');
    auto number = [](const std::string& digits, int* out) {
      // Six digits at most, so the value stays within 999999 and std::stoi cannot overflow.
      if (digits.empty() || digits.size() > 6) return false;
      for (char c : digits) {
        if (!isDigit(c)) return false;
      }
      *out = std::stoi(digits);
      return true;
    };
    auto signedNumber = [&](std::string digits, int* out) {
      int sign = 1;
      if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        sign = digits[0] == '-' ? -1 : 1;
        // Only one sign is removed. In "+-3" the minus is left over and fails the digit test.
        digits.erase(0, 1);
      }
      if (!number(digits, out)) return false;
      *out *= sign;
      return true;
    };
    if (n == std::string::npos) {
      *a = 0;
      return signedNumber(compact, b);
    }
    std::string coefficient = compact.substr(0, n);
    // A bare sign or nothing before the "n" means a coefficient of 1 or -1, as in "n" and "-n+3".
    if (coefficient.empty() || coefficient == "+") {
      *a = 1;
    } else if (coefficient == "-") {
      *a = -1;
    } else if (!signedNumber(coefficient, a)) {
      return false;
    }
    std::string rest = compact.substr(n + 1);
    *b = 0;
    if (rest.empty()) return true;
    // A sign has to separate b from the "n", so "2n3" is refused; "2n+" fails as well, because no
    // digits follow its sign.
    if (rest[0] != '+' && rest[0] != '-') return false;
    return signedNumber(rest, b);
  }

  // The *-of-type classes, for a compound with an element name: siblings
  // of the same local name.
  Value typedPseudoClass(const std::string& name) const {
    std::string quoted = literal(m_typeName);
    // The name was stored by typeSelector earlier in the same compound. After a star, or with no
    // type written, it is empty and these classes are refused.
    if (m_typeName.empty() || quoted.empty()) return Value();
    std::string before = "preceding-sibling::*[local-name() = " + quoted + "]";
    std::string after = "following-sibling::*[local-name() = " + quoted + "]";
    if (name == "first-of-type") return filterStep("not(" + before + ")");
    if (name == "last-of-type") return filterStep("not(" + after + ")");
    if (name == "only-of-type") return filterStep("not(" + before + " or " + after + ")");
    return Value();
  }

  const Token* m_p;
  // Points past the last token and must not be dereferenced, so look-ahead compares with it before
  // reading.
  const Token* m_end;
  const SelectorNamespaces* m_namespaces;
  std::string m_typeName;  // the element name of the compound being read, or empty
  int m_ids = 0;
  int m_classes = 0;
  int m_names = 0;
};

}  // namespace

const uft::StructDescriptor* Selector::descriptor() {
  static const uft::StructDescriptor record = [] {
    uft::StructDescriptor made = uft::StructTypeOps<Selector>::make("css::Selector");
    made.toString = selectorString;
    made.query = answerExpression;
    return made;
  }();
  return &record;
}

const Selector* Selector::fromValue(const Value& value) {
  return uft::structPayload<Selector>(value, descriptor());
}

int32_t Selector::specificity(int ids, int classes, int names) {
  // Each count gets eight bits, and the cap keeps a large one from spilling into the next rank.
  // "#a .b c" gives 1 << 16 | 1 << 8 | 1 = 65793, while 300 classes count as 255 and still rank
  // below a single id.
  auto cap = [](int n) { return std::min(n, 255); };
  return cap(ids) << 16 | cap(classes) << 8 | cap(names);
}

Value compileSelector(const TokenRange& tokens, const SelectorNamespaces* namespaces) {
  TokenRange trimmed = tokens.trimmed();
  if (trimmed.empty()) return Value();
  SelectorCompiler compiler(trimmed, namespaces);
  // Has to run before priority() is read below, as it fills the counters.
  Value path = compiler.compile();
  if (path.isNull()) return Value();
  std::string text = trimmed.text();
  return uft::makeStruct<Selector>(Selector::descriptor(), path,
                                    uft::String::fromBytes(text.data(), text.size()),
                                    compiler.priority());
}

Value compileSelectorGroup(const TokenRange& tokens, const SelectorNamespaces* namespaces) {
  Value group = uft::Vector::create(0, 1);
  const Token* start = tokens.begin;
  for (const Token* t = tokens.begin;; ++t) {
    // The end of the range closes the last selector just as a comma does. In "a," that last range
    // is empty, so compileSelector returns null and the group is refused.
    if (t < tokens.end && !t->isDelim(',')) continue;
    Value selector = compileSelector(TokenRange{start, t}, namespaces);
    if (selector.isNull()) return Value();
    uft::Vector::append(group, selector);
    if (t == tokens.end) break;
    // The next selector starts behind the comma; blanks around it are trimmed by compileSelector.
    start = t + 1;
  }
  return group;
}

Value compileSelector(const char* text) {
  Tokenizer tokenizer(text, text + std::strlen(text));
  std::vector<Token> tokens;
  for (Token token = tokenizer.next(); !token.is(TokenKind::kEnd); token = tokenizer.next()) {
    tokens.push_back(std::move(token));
  }
  // The range points into the local vector, which lives until the call is done. With null
  // namespaces a name without a prefix matches in any namespace, and a named prefix such as
  // "svg|a" is refused as undeclared.
  return compileSelector(TokenRange{tokens.data(), tokens.data() + tokens.size()}, nullptr);
}

}  // namespace css
