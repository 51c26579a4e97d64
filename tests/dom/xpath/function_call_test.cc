// The core function library and the operators, pinned in the engine's own
// dialect where it differs from XPath 1.0 (0-based substring, comparisons,
// sum, counts of attribute steps, null instead of NaN).

#include "dom/xpath/function_call.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dom/xpath/context.h"
#include "dom/xpath/user_function.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "xpath_test_util.h"

namespace xpath {
namespace {

using testing::valueOf;
namespace atoms = uft::atoms;

const char kDocument[] =
    "<r xml:lang='en-gb'><n v='1.5'>1.5</n><n v='2'> 2 </n><w>12px</w>"
    "<e id='a'>A</e><e xml:id='b' id='x'>B</e><t>  a \t b  </t></r>";

struct Case {
  const char* expression;
  uft::AtomIndex type;
  const char* value;  // "<null>" for null
};

class FunctionCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_document = testing::parseXML(kDocument);
    m_element = testing::elementAt(m_document.root, {0});
  }
  void check(const Case* cases, size_t count, const mdom::Node& node) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(cases[i].expression);
      EXPECT_EQ(valueOf(cases[i].expression, node, cases[i].type), cases[i].value);
    }
  }

  testing::Document m_document;
  mdom::Node m_element;  // r
};

TEST_F(FunctionCallTest, StringFunctions) {
  const Case kCases[] = {
      {"string('x')", atoms::k_string, "x"},
      {"string(1, 2)", atoms::k_string, "1"},
      {"string-length('ab\xC3\xA9')", atoms::k_number, "3"},  // characters
      {"normalize-space('  a \t b  ')", atoms::k_string, "a b"},
      {"normalize-space('   ')", atoms::k_string, ""},
      {"normalize-space(t)", atoms::k_string, "a b"},
      {"concat()", atoms::k_string, ""},
      {"concat('a', 1)", atoms::k_string, "a1"},
      {"starts-with('', '')", atoms::k_boolean, "true"},
      {"contains('', '')", atoms::k_boolean, "false"},
      {"contains('abc', '')", atoms::k_boolean, "true"},
      {"substring-before('a-b-c', '-')", atoms::k_string, "a"},
      {"substring-after('a-b-c', '-')", atoms::k_string, "b-c"},
      {"substring-after('abc', 'x')", atoms::k_string, ""},
      // 1-based character positions (XPath 1.0; more in xpath_oracle_test).
      {"substring('12345', 1, 2)", atoms::k_string, "12"},
      {"substring('12345', 2)", atoms::k_string, "2345"},
      {"substring('x')", atoms::k_string, "<null>"},
      {"substring('12345', -3, 5)", atoms::k_string, "1"},
      {"substring('12345', 9)", atoms::k_string, ""},
      {"substring('12345', 3, 100)", atoms::k_string, "345"},
      {"substring('12345', 2, -1)", atoms::k_string, ""},
      {"substring('a\xC3\xA9z', 2, 1)", atoms::k_string, "\xC3\xA9"},
      {"substring('a\xC3\xA9z', 3)", atoms::k_string, "z"},
      // A start that is no number selects nothing (XPath's NaN).
      {"substring('abc', 'x')", atoms::k_string, ""},
      {"translate('abc', 'ab', 'A')", atoms::k_string, "Ac"},
      {"translate('xyz', 'ab', 'AB')", atoms::k_string, "xyz"},
      {"translate('a', 'b')", atoms::k_string, "<null>"},
      {"match-whole-word('a  b\tc', 'b')", atoms::k_boolean, "true"},
      {"match-whole-word('ab', 'b')", atoms::k_boolean, "false"},
      {"match-hyphen-word('en-US', 'en')", atoms::k_boolean, "true"},
      {"match-hyphen-word('en', 'en-')", atoms::k_boolean, "false"},
      {"match-hyphen-word('en-US-x', 'en-US')", atoms::k_boolean, "false"},
      {"starts-with('a')", atoms::k_boolean, "<null>"},
  };
  check(kCases, std::size(kCases), m_element);
}

TEST_F(FunctionCallTest, NumberAndBooleanFunctions) {
  const Case kCases[] = {
      {"not(1)", atoms::k_boolean, "false"},
      {"not(0)", atoms::k_boolean, "true"},
      {"not()", atoms::k_boolean, "<null>"},
      {"round(2.5)", atoms::k_number, "3"},
      {"round(-2.5)", atoms::k_number, "-2"},
      {"floor('x')", atoms::k_number, "<null>"},
      {"ceiling(1.2)", atoms::k_number, "2"},
      {"number(' 12 ')", atoms::k_number, "12"},
      {"number('12px')", atoms::k_number, "<null>"},
      {"number(w)", atoms::k_number, "<null>"},
      {"boolean('')", atoms::k_boolean, "false"},
      {"true()", atoms::k_string, "true"},
      {"false()", atoms::k_boolean, "false"},
      // sum truncates; non-numbers add 0.
      {"sum(n)", atoms::k_number, "3"},
      {"sum(w)", atoms::k_number, "0"},
      {"count(n)", atoms::k_number, "2"},
      {"count(*)", atoms::k_number, "6"},
      // Attribute steps have the kind "attribute", not "nodeset".
      {"count(@v)", atoms::k_number, "<null>"},
      {"count('x')", atoms::k_number, "<null>"},
      {"position()", atoms::k_number, "<null>"},
      {"last()", atoms::k_number, "<null>"},
      {"local-name()", atoms::k_string, "r"},
      {"local-name(nothing)", atoms::k_string, ""},
      {"name(e)", atoms::k_string, "e"},
      {"namespace-uri(e)", atoms::k_string, ""},
      {"lang('EN')", atoms::k_boolean, "true"},
      {"lang('en-us')", atoms::k_boolean, "false"},
      {"id('a b a')", atoms::k_string, "A"},
      {"count(id('a b a'))", atoms::k_number, "3"},
      {"id('x')", atoms::k_string, "<null>"},  // id() prefers xml:id
      {"id('b')", atoms::k_string, "B"},
      {"count(id(' a'))", atoms::k_number, "1"},
  };
  check(kCases, std::size(kCases), m_element);
}

// count() of a sibling path keeps each sibling's count for the lifetime of
// its context. Counted from every node of a mixed sibling list, in document
// order and then backwards within one context, it agrees with the walk: the
// same path under a predicate reading position(), which is never kept.
TEST(SiblingCountTest, AgreesWithTheWalk) {
  testing::Document document =
      testing::parseXML("<r a='1'><!--c--><p/>t<q k=''/><?x y?><p k=''/><!--c--> <q/>u<p/><s><p/></s></r>");
  std::vector<mdom::Node> nodes;
  {
    Context context(document.root, 1, nullptr);
    uft::Value all = testing::compile("//node()");
    mdom::Node cursor;
    while (nodes.size() < 100 && document.root.traversal()->nextValueNode(all, &context, &cursor)) {
      nodes.push_back(cursor);
    }
  }
  mdom::Node attribute = testing::elementAt(document.root, {0});
  attribute.traversal()->moveToAttribute(attribute, uft::String::fromCString("a"));
  nodes.push_back(attribute);
  ASSERT_EQ(nodes.size(), 16u);
  const char* kPaths[] = {
      "preceding-sibling::*",
      "following-sibling::*",
      "preceding-sibling::p",
      "following-sibling::node()",
      "preceding-sibling::text()",
      "following-sibling::comment()",
      "following-sibling::*[local-name() = 'p']",
      "preceding-sibling::*[@k][local-name() = 'q']",
  };
  for (const char* path : kPaths) {
    SCOPED_TRACE(path);
    uft::Value counted = testing::compile(("count(" + std::string(path) + ")").c_str());
    uft::Value walked = testing::compile(("count(" + std::string(path) + "[position() > 0])").c_str());
    ASSERT_FALSE(counted.isNull());
    ASSERT_FALSE(walked.isNull());
    Context kept(document.root, 1, nullptr);
    for (int round = 0; round < 2; ++round) {
      for (size_t i = 0; i < nodes.size(); ++i) {
        const mdom::Node& node = nodes[round == 0 ? i : nodes.size() - 1 - i];
        SCOPED_TRACE(testing::describe(node));
        Context fresh(document.root, 1, nullptr);
        EXPECT_EQ(valueOf(counted, node, &kept, atoms::k_number), valueOf(walked, node, &fresh, atoms::k_number));
      }
    }
  }
}

// id() and unions keep their progress in the context while they are
// iterated. Each evaluation starts them afresh: under a predicate, id() is
// called once per node tested, and a context kept for several evaluations
// on one node (as the link accessor keeps its context for one run over a
// link's targets) answers what a fresh one answers, whether the value is
// converted or its nodes are iterated to the end, on every round. The values
// are those at the document (what xmllint answers with xml:id in place of id).
TEST(IdTest, EachEvaluationStartsAfresh) {
  testing::Document document = testing::parseXML(
      "<r><p id='a'>A<q/></p><p id='b'>B</p><p>C<q id='c'/></p><s id='d'><p/></s></r>");
  std::vector<mdom::Node> nodes;
  {
    Context context(document.root, 1, nullptr);
    uft::Value all = testing::compile("/descendant-or-self::node()");
    mdom::Node cursor;
    while (nodes.size() < 100 && document.root.traversal()->nextValueNode(all, &context, &cursor)) {
      nodes.push_back(cursor);
    }
  }
  ASSERT_EQ(nodes.size(), 12u);
  // Each value converted, then its nodes iterated, twice in one context.
  auto checkKept = [&nodes](const uft::Value& expression, uft::AtomIndex type) {
    for (const mdom::Node& node : nodes) {
      SCOPED_TRACE(testing::describe(node));
      Context kept(node, 1, nullptr);
      for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Context fresh(node, 1, nullptr);
        EXPECT_EQ(valueOf(expression, node, &kept, type), valueOf(expression, node, &fresh, type));
        Context freshIterated(node, 1, nullptr);
        EXPECT_EQ(testing::nodesOf(expression, node, &kept), testing::nodesOf(expression, node, &freshIterated));
      }
    }
  };
  const Case kConversions[] = {
      // The first node of a conversion ends the iteration there.
      {"id('a b')", atoms::k_string, "A"},
      {"string(id('b'))", atoms::k_string, "B"},
      {"count(id('a b c'))", atoms::k_number, "3"},
      {"count(id('a b')/q)", atoms::k_number, "1"},
      // Called once per node tested, with the argument of that node.
      {"count(//p[id('a')])", atoms::k_number, "4"},
      {"count(//p[count(id('a b')) = 2])", atoms::k_number, "4"},
      {"count(//*[id(@id)])", atoms::k_number, "4"},
      {"count(//*[count(id(@id)) = 1])", atoms::k_number, "4"},
      {"count(//p[id('c')/..])", atoms::k_number, "4"},
      {"string(//p[string(id('b')) = string(.)])", atoms::k_string, "B"},
      {"count(/r/p[id(substring('ab', position(), 1))])", atoms::k_number, "2"},
      {"count(/r/p[id(substring('abc', last(), 1))])", atoms::k_number, "3"},
      // Unions keep their gathered nodes the same way.
      {"boolean(id('d') | id('a'))", atoms::k_boolean, "true"},
      {"count(id('a') | id('b') | //q)", atoms::k_number, "4"},
      {"count(//p[q | @id])", atoms::k_number, "3"},
      {"count(//*[count(q | ../q) = 1])", atoms::k_number, "4"},
  };
  for (const Case& c : kConversions) {
    SCOPED_TRACE(c.expression);
    uft::Value expression = testing::compile(c.expression);
    ASSERT_FALSE(expression.isNull());
    EXPECT_EQ(valueOf(c.expression, document.root, c.type), c.value);
    checkKept(expression, c.type);
  }
  // Iterated to the end, id() is used up: the next evaluation reads its
  // argument again.
  const struct {
    const char* expression;
    std::vector<std::string> nodes;
  } kIterations[] = {
      {"id('a b c')", {"p", "p", "q"}},
      {"id('a b c')/q", {"q"}},
      {"id('a b c')[2]", {"p"}},
      {"//*[id(@id)]", {"p", "p", "q", "s"}},
      {"id(//p[3]/q/@id)/..", {"p"}},
      {"id('d') | id('a')", {"p", "s"}},
  };
  for (const auto& c : kIterations) {
    SCOPED_TRACE(c.expression);
    uft::Value expression = testing::compile(c.expression);
    ASSERT_FALSE(expression.isNull());
    Context context(document.root, 1, nullptr);
    EXPECT_EQ(testing::nodesOf(expression, document.root, &context), c.nodes);
    checkKept(expression, atoms::k_string);
  }
}

TEST_F(FunctionCallTest, Operators) {
  const Case kCases[] = {
      {"1 = 1", atoms::k_boolean, "true"},
      {"1 = 1", atoms::k_string, "1"},
      // A string operand makes a string comparison.
      {"'1.0' = 1", atoms::k_boolean, "false"},
      {"'1' = 1", atoms::k_boolean, "true"},
      {"'a' = 'a'", atoms::k_boolean, "true"},
      {"'a' != 'b'", atoms::k_boolean, "true"},
      {"'a' < 'b'", atoms::k_boolean, "false"},
      {"'a' <= 'b'", atoms::k_boolean, "true"},
      {"'a' >= 'b'", atoms::k_boolean, "true"},
      {"n = t", atoms::k_boolean, "false"},
      {"n != t", atoms::k_boolean, "true"},
      {"e/@id = 'a'", atoms::k_boolean, "true"},
      {"7 mod 3", atoms::k_number, "1"},
      {"-7 mod 3", atoms::k_number, "-1"},
      {"7.5 mod 2", atoms::k_number, "1.5"},
      {"7 mod 0", atoms::k_number, "<null>"},
      {"1 div 0", atoms::k_number, "<null>"},
      {"6 div 3", atoms::k_string, "2"},
      {"'abc' + 1", atoms::k_number, "false"},
      {"'abc' - 1", atoms::k_number, "<null>"},
      {"-(2)", atoms::k_string, "-2"},
      {"1 + 2 * 3", atoms::k_number, "7"},
      {"1 < 2 and 2 < 3", atoms::k_boolean, "true"},
      {"1 > 2 or 0", atoms::k_boolean, "false"},
      {"0 and undefined-function()", atoms::k_boolean, "false"},
  };
  check(kCases, std::size(kCases), m_element);
}

// Predicates and positions through the step iterators.
TEST_F(FunctionCallTest, Predicates) {
  const struct {
    const char* path;
    std::vector<std::string> nodes;
  } kCases[] = {
      {"/r/*[2]", {"n"}},
      {"/r/*[last()]", {"t"}},
      {"/r/*[position() > 4]", {"e", "t"}},
      {"/r/n[@v = '2']", {"n"}},
      {"/r/*[@id]", {"e", "e"}},
      {"/r/e[2]/@id", {"@id=x"}},
      {"/r/*[. = 'B']", {"e"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(testing::nodesOf(c.path, m_document.root), c.nodes);
  }
}

// Messages go to reportError; the base context drops them.
class RecordingContext : public Context {
 public:
  using Context::Context;
  void reportError(const uft::Value& message) override {
    messages.push_back(testing::textOf(message));
  }
  std::vector<std::string> messages;
};

class TestResolver : public Resolver {
 public:
  void variable(uft::Value* out, const uft::Value&) override { *out = uft::Value::fromInt(5); }
  void function(uft::Value* out, const uft::Value& name) override {
    if (testing::textOf(name) == "twice") {
      SimpleUserFunction::make(out, atoms::k_number, 2, &TestResolver::call);
    } else {
      *out = testing::str("not a function");
    }
  }
  static void call(uft::Value* out, uintptr_t userWord, const uft::Value&,
                   const uft::Value& arguments, const mdom::Node&, Context*, const uft::Value&) {
    *out = uft::Value::fromInt(static_cast<int32_t>(userWord * uft::Tuple::length(arguments)));
  }
};

TEST_F(FunctionCallTest, MessagesAndUserFunctions) {
  const struct {
    const char* expression;
    bool withResolver;
    const char* value;
    const char* message;  // null: none
  } kCases[] = {
      {"foo()", false, "<null>", "Unknown function: foo()."},
      {"foo()", true, "<null>", "Unknown function: foo()."},
      {"twice(1, 2)", true, "4", nullptr},  // the callback's value, unconverted
      {"not()", false, "<null>", "Function expects exactly one argument."},
      {"string(1, 2)", false, "1", "Function expects one or no argument."},
      {"number('3', 4)", false, "3", "Function expects one or no argument."},
      // The name functions go on with the context node.
      {"local-name(e, t)", false, "r", "Function expects one or no argument."},
      {"floor()", false, "<null>", "Function expects exactly one argument."},
      {"lang()", false, "false", "Function expects exactly one argument."},
      {"substring('x')", false, "<null>", "substring() expects two or three arguments."},
      {"translate('a', 'b')", false, "<null>", "translate() expects exactly three arguments."},
      {"contains('a')", false, "<null>", "Function expects exactly two arguments."},
      {"1 and $v", false, "0", "All variables should support an eval method."},
      {"$v", true, "5", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expression);
    TestResolver resolver;
    RecordingContext context(m_element, 1, c.withResolver ? &resolver : nullptr);
    uft::Value expression = testing::compile(c.expression);
    std::string value = valueOf(expression, m_element, &context, atoms::k_string);
    EXPECT_EQ(value, c.value);
    if (c.message) {
      ASSERT_FALSE(context.messages.empty());
      EXPECT_EQ(context.messages.front(), c.message);
    } else {
      EXPECT_TRUE(context.messages.empty());
    }
  }
}

TEST_F(FunctionCallTest, IteratingAnUndeclaredFunction) {
  uft::Value call = testing::compile("foo()");
  RecordingContext context(m_element, 1, nullptr);
  EXPECT_TRUE(testing::nodesOf(call, m_element, &context).empty());
  EXPECT_EQ(context.messages, std::vector<std::string>{"Iterate being called on a function that "
                                                       "does not support iterate."});
  TestResolver resolver;
  RecordingContext quiet(m_element, 1, &resolver);
  EXPECT_TRUE(testing::nodesOf(call, m_element, &quiet).empty());
  EXPECT_TRUE(quiet.messages.empty());
}

// The top-level place reaches position() and last() wherever they are
// evaluated, in id()'s argument too (read when its first node is pulled).
TEST_F(FunctionCallTest, PositionAndSizeAtTheTop) {
  const Case kCases[] = {
      {"position()", atoms::k_number, "2"},
      {"last()", atoms::k_number, "5"},
      {"string(id(substring('-a', position(), 1)))", atoms::k_string, "A"},
      {"count(id(substring('----b', last(), 1)))", atoms::k_number, "1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expression);
    Context context(m_element, 1, nullptr);
    ASSERT_NE(context.setPositionAndSize(2, 5), nullptr);
    EXPECT_EQ(context.setPositionAndSize(1, 1), nullptr);
    EXPECT_EQ(valueOf(testing::compile(c.expression), m_element, &context, c.type), c.value);
  }
}

TEST_F(FunctionCallTest, Dependencies) {
  const struct {
    const char* expression;
    int bits;
  } kCases[] = {{"position()", 0xa}, {"last()", 0xa}, {"count(1)", 0x8}, {"concat('a')", 0},
                {"id('a')", 0xc},
                // A path's head reads the place where the path is; a
                // predicate's place is its own.
                {"id(position())/self::q", 0xe}, {"q[position() = 1]", 0x8}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(valueDependencies(testing::compile(c.expression), 0xf, nullptr), c.bits);
  }
  uft::Value form;
  uft::Value last = testing::compile("last()");
  stableValue(&form, last, uft::Value());
  EXPECT_TRUE(form.isNull());
  uft::Value concat = testing::compile("concat('a', 'b')");
  stableValue(&form, concat, uft::Value());
  EXPECT_EQ(form, concat);
}

}  // namespace
}  // namespace xpath
