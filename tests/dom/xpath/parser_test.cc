#include "dom/xpath/parser.h"

#include <string>

#include <gtest/gtest.h>

#include "dom/xpath/axis_step.h"
#include "dom/xpath/expression_builders.h"
#include "dom/xpath/expressions.h"
#include "dom/xpath/function_call.h"
#include "dom/xpath/step.h"
#include "xpath_test_util.h"

namespace xpath {
namespace {

using testing::compile;
using testing::textOf;

struct Case {
  const char* text;
  const char* form;  // the string form of the parsed expression
};

TEST(ParserTest, StringForms) {
  const Case kCases[] = {
      // Precedence, all left-associative.
      {"a or b and c", "(child::a or (child::b and child::c))"},
      {"a - b - c", "((child::a minus child::b) minus child::c)"},
      {"a = b < c", "(child::a equal (child::b less child::c))"},
      {"1 + 2 * 3", "(1 plus (2 multiply 3))"},
      {"a | b = c", "((child::a union child::b) equal child::c)"},
      // Unary minus: looser than the union, tighter than the operators.
      {"- a | b", "(-(child::a union child::b))"},
      {"- a * b", "((-child::a) multiply child::b)"},
      {"6 div 3 mod 2", "((6 div 3) mod 2)"},
      // Paths.
      {"/", "absolute::"},
      {"/a/b", "absolute::/child::a/child::b"},
      {"a/b/c", "child::a/child::b/child::c"},
      {"//x", "absolute::/descendant-or-self::x"},
      {"//@x", "absolute::/descendant-or-self::node()/attribute::x"},
      {"a//b", "child::a/descendant-or-self::b"},
      {"..", "parent::node()"},
      {".", "self::node()"},
      {"@id", "attribute::id"},
      {"ancestor-or-self::p", "ancestor-or-self::p"},
      {"child :: foo", "child::foo"},
      // Node tests.
      {"node()", "child::node()"},
      {"text()", "child::text()"},
      {"comment()", "child::comment()"},
      {"processing-instruction()", "child::pi()"},
      {"processing-instruction('php')", "child::pi(php)"},
      {"ns:*", "child::ns:*"},
      {"*", "child::*"},
      // Predicates: numbers compare with position(), others go through
      // boolean().
      {"a[1]", "child::a[(position( ) equal 1)]"},
      {"a['x']", "child::a[boolean( x)]"},
      {"a[2][@x]", "child::a[(position( ) equal 2)][boolean( attribute::x)]"},
      {"a[@x = 'v']", "child::a[(attribute::x equal v)]"},
      // Filters and function calls.
      {"f()", "f( )"},
      {"f(a, b)", "f( child::a, child::b)"},
      {"concat('a', 'b')", "concat( a, b)"},
      {"$v", "$v"},
      {"$v[2]", "[$v][(position( ) equal 2)]"},
      {"(a)/b", "[child::a]/child::b"},
      {"'lit'", "lit"},
      {"5.5", "5.5"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    uft::Value expression = compile(c.text);
    ASSERT_FALSE(expression.isNull());
    EXPECT_EQ(textOf(expression), c.form);
  }
}

// The result of a parse and its first problem ("" when none).
struct Outcome {
  uft::Value result;
  std::string error;
};

Outcome parseText(const std::string& text) {
  Parser parser(text.c_str(), nullptr);
  bool parsed = parser.parse();
  return {parsed ? parser.result() : uft::Value(), parser.error() ? parser.error() : ""};
}

TEST(ParserTest, Failures) {
  const struct {
    const char* text;
    const char* error;
  } kCases[] = {{"", "syntax error"},   {"//", "syntax error"},  {"1 2", "syntax error"},
                {"a[", "syntax error"}, {"f(", "syntax error"},  {"a )", "syntax error"},
                {"@", "syntax error"},  {"a:b[child::c]", "Unknown Axis"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    Outcome outcome = parseText(c.text);
    EXPECT_TRUE(outcome.result.isNull());
    EXPECT_EQ(outcome.error, c.error);
  }
}

TEST(ParserTest, TokenizerErrorIsKeptAndEndsInput) {
  Outcome outcome = parseText("5e3");
  EXPECT_EQ(outcome.error, "Unknown Operator Name");
  // What was read before the error is a complete expression.
  EXPECT_EQ(textOf(outcome.result), "5");

  // The tokenizer's message is the first problem; the syntax error follows.
  outcome = parseText("a:b[child::c]");
  EXPECT_TRUE(outcome.result.isNull());
  EXPECT_EQ(outcome.error, "Unknown Axis");
}

// The parse stack holds 200 states: nesting that fills it is refused with
// a clear error at every depth, also where an empty rule (a step's missing
// axis, an empty argument list, an empty predicate list) is reduced at the
// top of a full stack.
TEST(ParserTest, DeepNestingIsRefusedAtEveryDepth) {
  const struct {
    const char* open;
    const char* innermost;
    const char* close;
  } kShapes[] = {
      {"(", "1", ")"},
      {"(", "a", ")"},
      {"f(", "", ")"},
      {"f(", "a", ")"},
      {"-", "a", ""},
      {"a[", "b", "]"},
  };
  for (const auto& shape : kShapes) {
    for (int depth = 90; depth <= 210; ++depth) {
      std::string text;
      for (int i = 0; i < depth; ++i) text += shape.open;
      text += shape.innermost;
      for (int i = 0; i < depth; ++i) text += shape.close;
      SCOPED_TRACE(std::string(shape.open) + shape.innermost + " x" + std::to_string(depth));
      Outcome outcome = parseText(text);
      EXPECT_EQ(outcome.error, outcome.result.isNull() ? "expression nested too deeply" : "");
    }
    std::string deepest;
    for (int i = 0; i < 300; ++i) deepest += shape.open;
    EXPECT_EQ(parseText(deepest + shape.innermost).error, "expression nested too deeply");
  }
}

// Expressions nest at most Parser::kMaxExpressionDepth levels: deeper ones
// (long operator chains, long paths) are refused at parse time instead of
// exhausting the stack when evaluated, printed or released.
TEST(ParserTest, NestingDepthIsLimited) {
  auto repeat = [](const char* first, const char* part, int count) {
    std::string text = first;
    for (int i = 0; i < count; ++i) text += part;
    return text;
  };
  const int limit = Parser::kMaxExpressionDepth;
  const struct {
    std::string text;
    bool parses;
  } kCases[] = {
      {repeat("1", "+1", limit - 2), true},
      {repeat("1", "+1", limit), false},
      {repeat("1", "+1", 7500), false},
      {repeat("", "/a", limit - 2), true},
      {repeat("", "/a", 20000), false},
      {repeat("a", "[1]", 20000), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 20) + " x" + std::to_string(c.text.size()));
    Outcome outcome = parseText(c.text);
    EXPECT_EQ(!outcome.result.isNull(), c.parses);
    EXPECT_EQ(outcome.error, c.parses ? "" : "expression nested too deeply");
  }
  // The deepest accepted forms evaluate and print.
  testing::Document document = testing::parseXML("<a/>");
  EXPECT_EQ(testing::valueOf(repeat("1", "+1", limit - 2).c_str(), document.root,
                             uft::atoms::k_number),
            std::to_string(limit - 1));
  EXPECT_EQ(testing::valueOf(repeat("", "/a", limit - 2).c_str(), document.root), "<null>");
}

TEST(ParserTest, TreeShapes) {
  // /a/b: b, then a, then a step over Root.
  uft::Value path = compile("/a/b");
  StepPayload* b = StepPayload::fromValue(path);
  ASSERT_NE(b, nullptr);
  StepPayload* a = StepPayload::fromValue(b->input);
  ASSERT_NE(a, nullptr);
  StepPayload* root = StepPayload::fromValue(a->input);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(RootPayload::isRoot(root->expression));
  EXPECT_TRUE(root->input.isNull());

  // A step written without an axis keeps "default" (printed as child).
  uft::Value step = compile("a");
  AxesNodeTest* test = AxesNodeTest::fromValue(StepPayload::fromValue(step)->expression);
  ASSERT_NE(test, nullptr);
  EXPECT_TRUE(test->isDefaultAxis());
  EXPECT_FALSE(AxesNodeTest::fromValue(b->expression)->isDefaultAxis());

  // f() has an empty argument tuple; f(a, b) two arguments.
  const struct {
    const char* text;
    size_t arguments;
    bool builtIn;
  } kCalls[] = {{"f()", 0, false}, {"f(a, b)", 2, false}, {"my:concat('a')", 1, false},
                {"concat('a')", 1, true}};
  for (const auto& call : kCalls) {
    SCOPED_TRACE(call.text);
    // Prefixes resolve through the default context: "my" names a namespace.
    uft::Value value;
    parseExpression(&value, call.text);
    const FunctionPayload* function = FunctionPayload::fromValue(value);
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->argumentCount(), call.arguments);
    EXPECT_EQ(function->record != nullptr, call.builtIn);
  }
}

TEST(ParserTest, AxisAtoms) {
  EXPECT_EQ(textOf(axisAtom(101)), "ancestor");
  EXPECT_EQ(textOf(axisAtom(106)), "descendant-or-self");
  EXPECT_EQ(textOf(axisAtom(113)), "self");
  EXPECT_EQ(textOf(axisAtom(100)), "");
}

}  // namespace
}  // namespace xpath
