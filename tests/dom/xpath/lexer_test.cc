/*
 * Checks the XPath lexer by turning whole expressions into lists of token strings and comparing
 * them with expected lists. The table tests go through one helper that pulls tokens until the end
 * or an error, so each expected list also pins where lexing stops. Tests that need the lexer's
 * state between calls, its flags or its static helpers drive a lexer directly. Kinds are mostly
 * written as plain numbers, so renumbering the token enum breaks these tables.
 */
#include "dom/xpath/lexer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace xpath {
namespace {

// A token as "kind" or "kind:text".
std::vector<std::string> tokensOf(const char* text, uint32_t* errorCode = nullptr) {
  // The caller's error code is written once, after the last token, so it reflects the whole run
  // and not a single token.
  Lexer lexer(text);
  std::vector<std::string> tokens;
  // The bound turns a lexer that never reaches its end into a failed comparison instead of a hang:
  // the list then stops at 64 entries without a closing kEnd or error.
  for (int guard = 0; guard < 64; ++guard) {
    // Both pointers are reset for each token, so one that sets no text cannot show the text of the
    // token before it.
    const char* begin = nullptr;
    const char* end = nullptr;
    int32_t kind = lexer.nextToken(nullptr, &begin, &end);
    std::string token = std::to_string(kind);
    // A null begin means no text, while an empty range still adds the colon: "''" gives "12:", but
    // "(" gives just "3".
    if (begin) token += ":" + std::string(begin, end);
    tokens.push_back(token);
    if (kind == Lexer::kEnd || kind == Lexer::kError) break;
  }
  if (errorCode) *errorCode = lexer.errorCode();
  return tokens;
}

struct Case {
  const char* text;
  // Includes the closing token, so surplus tokens fail as well as missing ones.
  std::vector<std::string> tokens;
};

const std::string kEnd = std::to_string(Lexer::kEnd);

// What '*' means depends on the token before it. After a name, ")", "..", a variable or a literal
// it is the operator 15; after "(" or "," it is the name test 19. In "a*b" the star follows 40:a,
// hence 15.
TEST(LexerTest, Tokens) {
  const Case kCases[] = {
      // Axes, with blanks around the "::".
      {"child::foo", {"104", "40:foo", kEnd}},
      {"child :: foo", {"104", "40:foo", kEnd}},
      {"child ::foo", {"104", "40:foo", kEnd}},
      {"descendant-or-self::x", {"106", "40:x", kEnd}},
      {"a[child::c]", {"40:a", "5", "104", "40:c", "6", kEnd}},
      // The name test '*' and the multiply operator.
      {"count(*, x)", {"17:count", "3", "19", "10", "40:x", "4", kEnd}},
      {"f(a, *)", {"17:f", "3", "40:a", "10", "19", "4", kEnd}},
      {"a*b", {"40:a", "15", "40:b", kEnd}},
      {"(a)*b", {"3", "40:a", "4", "15", "40:b", kEnd}},
      {"..*2", {"8", "15", "14:2", kEnd}},
      {"$v*2", {"18:v", "15", "14:2", kEnd}},
      {"'x'*2", {"12:x", "15", "14:2", kEnd}},
      // Comparisons.
      {"a <= b", {"40:a", "26", "40:b", kEnd}},
      {"a != b", {"40:a", "24", "40:b", kEnd}},
      // Operator names are prefixes: "andy" is "and" then "y".
      {"x andy", {"40:x", "30", "40:y", kEnd}},
      // Names hold '.', '-', '$', '{', '#' and several colons.
      {"{uri}local", {"40:{uri}local", kEnd}},
      {"a.b", {"40:a.b", kEnd}},
      {"a-b", {"40:a-b", kEnd}},
      {"x$y", {"40:x$y", kEnd}},
      {"#foo", {"40:#foo", kEnd}},
      // Numbers: points continue them, exponents do not.
      {"1.2.3", {"14:1.2.3", kEnd}},
      {"5.", {"14:5.", kEnd}},
      {"1..2", {"14:1.", "14:.2", kEnd}},
      // Literals.
      {"''", {"12:", kEnd}},
      {"\"it's\"", {"13:it's", kEnd}},
      // Variables.
      {"$", {"18:", kEnd}},
      // Namespace wildcards.
      {"ns:*", {"41:ns", kEnd}},
      {"ns: *", {"41:ns", kEnd}},
      {"a:b:*", {"41:a:b", kEnd}},
      // Node types need "(" and end right after the keyword.
      {"text ( )", {"51", "3", "4", kEnd}},
      {"text", {"40:text", kEnd}},
      {"node/x", {"40:node", "1", "40:x", kEnd}},
      {"processing-instruction('p')", {"52", "3", "12:p", "4", kEnd}},
      {"//a", {"16", "40:a", kEnd}},
      {"", {kEnd}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tokensOf(c.text), c.tokens);
  }
}

struct ErrorCase {
  const char* text;
  // Tokens read before the failure are still expected: "x an" gives 40:x and only then "0", the
  // kind of kError.
  std::vector<std::string> tokens;
  // Checked apart from the tokens, because an error token can come with kNoError, as the last case
  // shows.
  uint32_t errorCode;
};

TEST(LexerTest, Errors) {
  const ErrorCase kCases[] = {
      {"foo::bar", {"0"}, Lexer::kUnknownAxis},
      {"a :: b", {"0"}, Lexer::kUnknownAxis},
      // The lookahead meets the predicate's "::" before any '/'.
      {"a:b[child::c]", {"0"}, Lexer::kUnknownAxis},
      {"x an", {"40:x", "0"}, Lexer::kUnknownOperatorName},
      // The keyword needs a character after it.
      {"x or", {"40:x", "0"}, Lexer::kUnknownOperatorName},
      {"'abc", {"0"}, Lexer::kUnmatchedLiteral},
      {"$ x", {"18:", "0"}, Lexer::kUnknownOperatorName},
      {"5e3", {"14:5", "0"}, Lexer::kUnknownOperatorName},
      {"ns:*x", {"41:ns", "0"}, Lexer::kUnknownOperatorName},
      {"texts()", {"51", "0"}, Lexer::kUnknownOperatorName},
      {"ns : local", {"40:ns", "0"}, Lexer::kPartialToken},
      {"\xC3\xA9t\xC3\xA9", {"0"}, Lexer::kNoError},
  };
  for (const ErrorCase& c : kCases) {
    SCOPED_TRACE(c.text);
    uint32_t code = 0;
    EXPECT_EQ(tokensOf(c.text, &code), c.tokens);
    EXPECT_EQ(code, c.errorCode);
  }
}

// Bytes from 0x80 up may continue a name but not start one: the same two bytes at the front of an
// expression give an error token in the table above.
TEST(LexerTest, NamesContinueOverHighBytes) {
  EXPECT_EQ(tokensOf("a\xC3\xA9"), (std::vector<std::string>{"40:a\xC3\xA9", kEnd}));
}

// Both final states are sticky, so a caller that pulls once too often gets the same answer again.
// The text pointers may be null when only the kind matters.
TEST(LexerTest, ErrorKeepsPositionAndEndRepeats) {
  Lexer lexer("'abc");
  EXPECT_EQ(lexer.nextToken(nullptr, nullptr, nullptr), Lexer::kError);
  EXPECT_EQ(lexer.nextToken(nullptr, nullptr, nullptr), Lexer::kError);
  Lexer empty("x");
  EXPECT_EQ(empty.nextToken(nullptr, nullptr, nullptr), Lexer::kNameTest);
  EXPECT_EQ(empty.nextToken(nullptr, nullptr, nullptr), Lexer::kEnd);
  EXPECT_EQ(empty.nextToken(nullptr, nullptr, nullptr), Lexer::kEnd);
}

TEST(LexerTest, BangTakesNextCharacterUnseen) {
  // The "!" alone yields 24, the kind of "!=", and swallows the x, so the next token is b.
  EXPECT_EQ(tokensOf("a !x b"), (std::vector<std::string>{"40:a", "24", "40:b", kEnd}));
  uint32_t code = 0;
  // With nothing left to swallow, the operator and kEnd still come out, and only the error code
  // tells that the input was cut short. A caller that looks for kError alone would miss it.
  EXPECT_EQ(tokensOf("a !", &code), (std::vector<std::string>{"40:a", "24", kEnd}));
  EXPECT_EQ(code, Lexer::kPartialToken);
}

TEST(LexerTest, BlanksAsTokensOnRequest) {
  Lexer lexer("a  or b");
  // Without this flag blanks separate tokens silently, as in "text ( )" above; with it the two
  // spaces come back as one token that carries its text.
  lexer.setFlags(1);
  const char* begin = nullptr;
  const char* end = nullptr;
  EXPECT_EQ(lexer.nextToken(nullptr, &begin, &end), Lexer::kNameTest);
  EXPECT_EQ(lexer.nextToken(nullptr, &begin, &end), Lexer::kBlanks);
  EXPECT_EQ(std::string(begin, end), "  ");
  // A run of blanks is not a previous token: an operator name still follows.
  EXPECT_EQ(lexer.nextToken(nullptr, &begin, &end), Lexer::kOr);
}

TEST(LexerTest, Messages) {
  EXPECT_STREQ(Lexer::errorMessage(1), "Partial Token");
  EXPECT_STREQ(Lexer::errorMessage(2), "Unknown Axis");
  EXPECT_STREQ(Lexer::errorMessage(3), "Unmatched Literal: missing ' or \" character");
  EXPECT_STREQ(Lexer::errorMessage(4), "Unknown Operator Name");
  // A code outside the four known ones gets a fallback text, not null.
  EXPECT_STREQ(Lexer::errorMessage(9), "Unknown error");
}

TEST(LexerTest, CharacterHelpers) {
  EXPECT_EQ(Lexer::singleCharToken('@'), Lexer::kAt);
  EXPECT_EQ(Lexer::singleCharToken(']'), Lexer::kRightBracket);
  // Zero means that the character is no token by itself; it is also the value of kError.
  EXPECT_EQ(Lexer::singleCharToken('a'), 0);
  EXPECT_TRUE(Lexer::isNameChar('-'));
  EXPECT_TRUE(Lexer::isNameChar('\x80'));
  EXPECT_FALSE(Lexer::isNameChar('/'));
  const char text[] = "abc def";
  Lexer lexer(text);
  EXPECT_EQ(lexer.findChar(text, 'd'), text + 4);
  // A failed search returns null and also records an error in the lexer, which is why the code is
  // read right after it.
  EXPECT_EQ(lexer.findChar(text, 'z'), nullptr);
  EXPECT_EQ(lexer.errorCode(), Lexer::kPartialToken);
  EXPECT_TRUE(lexer.skipToChar(text, 'd', true));
  // Only the last argument differs from the call above, and it alone turns the answer for the same
  // text and target.
  EXPECT_FALSE(lexer.skipToChar(text, 'd', false));
}

}  // namespace
}  // namespace xpath
