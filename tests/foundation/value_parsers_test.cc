/*
 * Checks the parsers that turn a value, often a string, into a number, atom, name, token tuple or
 * keyword. Parsers differ in how they treat unreadable input: the number parsers reading text fall
 * back to zero, while names, token lists and keywords give null. The union tests build on
 * firstChars, the bytes a parser's text may start with: a union merges its members' sets and uses
 * the first byte to choose whom to ask. A null set means that no such choice can be made.
 */
#include "foundation/value_parsers.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/tuple.h"
#include "test_text.h"

namespace uft {
namespace {

// Inside this namespace this hides the str of test_text.h, so a string here ends at its first NUL.
Value str(const char* s) { return String::fromCString(s); }
Value atom(const char* s) { return String::atomFromCString(s); }
// Passes no context, which suits parsers that need no prefix bindings.
Value parse(const ValueParser* parser, const Value& value) { return parser->parse(nullptr, value); }

TEST(ValueParsersTest, Numbers) {
  // Reading stops at the first character that can't continue the number, so "12px" gives 12.
  EXPECT_EQ(parse(integerParser, str("12px")), Value::fromInt(12));
  EXPECT_EQ(parse(integerParser, str(" 5")), Value::fromInt(0));  // no blank skipping
  EXPECT_EQ(parse(integerParser, Value::fromInt(7)), Value::fromInt(7));
  EXPECT_EQ(parse(integerParser, Value()), Value::fromInt(0));
  // Beyond the integer word's 30 bits: saturated, never wrapped.
  EXPECT_EQ(parse(integerParser, str("99999999999")), Value::fromInt(Value::kMaxInt));
  EXPECT_EQ(parse(integerParser, str("-99999999999")), Value::fromInt(Value::kMinInt));

  EXPECT_EQ(parse(floatParser, str("1.5e2")), Value::fromFloat(150.0f));
  Value f = Value::fromFloat(2.5f);
  EXPECT_EQ(parse(floatParser, f), f);
  EXPECT_EQ(parse(floatParser, str("x")), Value::fromFloat(0.0f));

  // Unreadable text still yields a double struct holding 0.0, not null.
  Value d = parse(doubleParser, str("none"));
  EXPECT_TRUE(d.isStructOf(doubleDescriptor()));
  EXPECT_EQ(d.toDouble(), 0.0);
  EXPECT_EQ(parse(doubleParser, str("0.1")).toDouble(), 0.1);
  EXPECT_EQ(parse(doubleParser, d), d);

  // The magnitude is 2 to the 53rd plus 1, which a double can't represent, so the last digit
  // survives only if the text is read as an integer.
  Value big = parse(int64Parser, str("-9007199254740993"));
  EXPECT_TRUE(big.isStructOf(int64Descriptor()));
  EXPECT_EQ(textOf(big), "-9007199254740993");
  EXPECT_EQ(parse(int64Parser, big), big);

  // This parser accepts integer values alone; even the string "5" gives null.
  EXPECT_TRUE(parse(integerValueParser, str("5")).isNull());
  EXPECT_EQ(parse(integerValueParser, Value::fromInt(5)), Value::fromInt(5));

  EXPECT_STREQ(integerParser->firstChars(), "01234567890+-");
  EXPECT_STREQ(floatParser->firstChars(), "01234567890+-.");
}

TEST(ValueParsersTest, AtomsStringsAndNames) {
  EXPECT_EQ(parse(atomParser, Value()), atom("null"));
  EXPECT_EQ(parse(atomParser, str("abc")), atom("abc"));
  EXPECT_EQ(parse(lowerCaseAtomParser, str("AbC")), atom("abc"));

  Value s = str("s");
  EXPECT_EQ(parse(stringParser, s), s);
  Value buffer = StringBuffer::fromString(s);
  // A string buffer is returned as it is and not flattened; an integer is replaced by its string
  // form.
  EXPECT_EQ(parse(stringParser, buffer), buffer);
  EXPECT_EQ(textOf(parse(stringParser, Value::fromInt(3))), "3");

  EXPECT_EQ(parse(nameParser, str("xlink:href")), atom("xlink:href"));
  // Empty text is a valid name and gives the empty atom, whereas "1a" can't be a name and gives
  // null.
  EXPECT_EQ(parse(nameParser, str("")), predefinedAtom(atoms::kEmptyString));
  EXPECT_TRUE(parse(nameParser, str("1a")).isNull());

  EXPECT_TRUE(parse(nullParser, s).isNull());
  EXPECT_EQ(parse(identityParser, s), s);
}

TEST(ValueParsersTest, TokenLists) {
  Value tokens = parse(atomListParser, str("  one \t two  "));
  ASSERT_TRUE(Tuple::isTuple(tokens));
  ASSERT_EQ(Tuple::length(tokens), 2u);
  EXPECT_EQ(Tuple::at(tokens, 0), atom("one"));
  EXPECT_EQ(Tuple::at(tokens, 1), atom("two"));
  // Text without tokens gives null, not an empty tuple, so callers must test for null before
  // reading a length.
  EXPECT_TRUE(parse(atomListParser, str("   ")).isNull());
  EXPECT_TRUE(parse(atomListParser, str("")).isNull());
}

TEST(ValueParsersTest, QualifiedNamesThroughTheContext) {
  ParseContext* context = ValueParser::defaultContext();
  Value href = qnameParser->parse(context, str("xlink:href"));
  EXPECT_EQ(QName::namespaceURI(href), predefinedAtom(atoms::kNsXlink));
  EXPECT_EQ(QName::prefix(href), atom("xlink"));

  // An unbound prefix is no error: it is kept, and the namespace is the empty atom.
  Value other = qnameParser->parse(context, str("zz:top"));
  EXPECT_EQ(QName::namespaceURI(other), predefinedAtom(atoms::kEmptyString));
  EXPECT_EQ(QName::prefix(other), atom("zz"));

  // Without a context no prefix is bound.
  EXPECT_EQ(qnameParser->parse(nullptr, str("xlink:href")), atom("href"));
  EXPECT_EQ(qnameParser->parse(context, str("plain")), atom("plain"));
  // ... except "xml", bound by definition.
  EXPECT_EQ(QName::namespaceURI(qnameParser->parse(nullptr, str("xml:lang"))),
            predefinedAtom(atoms::kNsXml));
  // The host word designates the companion, which knows no host.
  ParseContextCompanion* companion = ParseContextCompanion::fromHostContext(context->hostContext());
  // The calls below go through this pointer, so the test must stop here if it is null.
  ASSERT_NE(companion, nullptr);
  EXPECT_EQ(ParseContextCompanion::fromHostContext(ValueParser::defaultContext()->hostContext()),
            companion);
  companion->reservedNotice();
  companion->secondReservedNotice();
  // Starts as a non-empty atom so that the overwrite by hostText can be seen.
  Value text = atom("before");
  companion->hostText(&text);
  EXPECT_EQ(text, predefinedAtom(atoms::kEmptyString));
  EXPECT_EQ(companion->hostWord(), 0);
}

TEST(ValueParsersTest, KeywordParsers) {
  Value keywords = Set::pair(atom("bold"), atom("normal"));
  EnumParser insensitive(keywords, true);
  EnumParser sensitive(keywords, false);
  // Ignoring case adds both cases of each first letter, listed in byte order with capitals first.
  EXPECT_STREQ(insensitive.firstChars(), "BNbn");
  EXPECT_STREQ(sensitive.firstChars(), "bn");
  // The keyword from the set comes back, not the spelling of the input.
  EXPECT_EQ(insensitive.parse(nullptr, str("BOLD")), atom("bold"));
  EXPECT_TRUE(sensitive.parse(nullptr, str("BOLD")).isNull());
  EXPECT_EQ(sensitive.parse(nullptr, str("normal")), atom("normal"));

  // An empty keyword has no first byte, so no set could describe it and null is returned. A first
  // byte outside ASCII has the same effect.
  EnumParser withEmpty(Set::pair(atom("a"), predefinedAtom(atoms::kEmptyString)), false);
  EXPECT_EQ(withEmpty.firstChars(), nullptr);
  EnumParser nonAscii(Set::single(atom("\xC3\xA9t\xC3\xA9")), false);
  EXPECT_EQ(nonAscii.firstChars(), nullptr);
}

// A parser that accepts texts starting with given bytes, and remembers
// whether it was asked.
class FirstByteParser final : public ValueParser {
 public:
  // Stores the pointer without copying, so the characters must outlive the parser; the tests pass
  // literals.
  explicit FirstByteParser(const char* chars) : m_chars(chars) {}
  Value parse(ParseContext*, const Value& text) const override {
    ++calls;
    return text;
  }
  const char* firstChars() const override { return m_chars; }
  // Mutable because parse is const and still has to count its calls.
  mutable int calls = 0;

 private:
  const char* m_chars;
};

TEST(ValueParsersTest, UnionDispatchesByFirstByte) {
  UnionParser numberOrAtom(integerValueParser, atomParser);
  // The atom parser takes any text, so the union can't name a set of first bytes.
  EXPECT_EQ(numberOrAtom.firstChars(), nullptr);
  EXPECT_EQ(numberOrAtom.parse(nullptr, str("5")), atom("5"));
  EXPECT_EQ(numberOrAtom.parse(nullptr, Value::fromInt(5)), Value::fromInt(5));
  EXPECT_EQ(numberOrAtom.parse(nullptr, str("x")), atom("x"));

  FirstByteParser ab("ab");
  FirstByteParser bc("bc");
  // The call counts read below show that the union uses these very objects, so they must outlive
  // it.
  UnionParser both(&ab, &bc);
  EXPECT_STREQ(both.firstChars(), "abc");
  Value c = str("c");
  EXPECT_EQ(both.parse(nullptr, c), c);
  // 'c' is missing from the set "ab", so the first member is never called.
  EXPECT_EQ(ab.calls, 0);
  EXPECT_EQ(bc.calls, 1);
  Value b = str("b");
  EXPECT_EQ(both.parse(nullptr, b), b);  // the first member decides
  EXPECT_EQ(ab.calls, 1);
  EXPECT_EQ(bc.calls, 1);
  EXPECT_TRUE(both.parse(nullptr, str("z")).isNull());
  // No first byte: every member is asked.
  EXPECT_EQ(both.parse(nullptr, Value::fromInt(1)), Value::fromInt(1));
  // The count rose by just one since "b", so the "z" before was turned down without asking ab.
  EXPECT_EQ(ab.calls, 2);

  FirstByteParser zOnly("z");
  const ValueParser* members[] = {&zOnly, integerValueParser, &bc};
  UnionParser three(members, 3);
  // The merged set is in byte order with each byte listed once, although integerParser's own set
  // names '0' twice.
  EXPECT_STREQ(three.firstChars(), "+-0123456789bcz");
}

}  // namespace
}  // namespace uft
