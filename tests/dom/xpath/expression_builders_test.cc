/*
 * Builds XPath expression trees through builder functions, parses others from text, and then
 * analyzes and matches trees as style-sheet selectors. Builders write to an output Value, and null
 * there, or in a wrapper's expression, marks unusable input. Trees are checked mainly by their
 * printed form, so the expected strings pin both the nesting and the axis of each step. The
 * selector tests chain the same builders in selector() and pass the anchored path to
 * analyzeSelectorPath or matchSelectorPath.
 */
#include "dom/xpath/expression_builders.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dom/link_value.h"
#include "dom/xpath/selector_match.h"
#include "dom/xpath/step.h"
#include "foundation/runtime.h"
#include "foundation/value_parsers.h"
#include "xpath_test_util.h"

namespace xpath {
namespace {

using uft::Value;
using testing::textOf;

// Names go to the builders as interned atoms, while literals such as attribute values are passed
// as plain testing::str strings.
Value name(const char* text) { return uft::Runtime::instance()->intern(testing::str(text)); }

// Gives a two-operand builder a return value so a call fits inside an EXPECT. The result starts
// null on each call, so nothing from an earlier build can pass for success.
Value built(void (*build)(Value*, const Value&, const Value&), const Value& a, const Value& b) {
  Value out;
  build(&out, a, b);
  return out;
}

TEST(ExpressionBuildersTest, StepsAndJoins) {
  Value out;
  // Bare names become steps here, with an axis that depends on the side: descendant-or-self on the
  // left, descendant on the right.
  joinDescendant(&out, name("div"), name("p"));
  EXPECT_EQ(textOf(out), "descendant-or-self::div/descendant::p");

  Value right;
  makeDescendantOrSelfStep(&right, name("b"));
  // The right operand is changed in place even though it is passed as a const reference, so a step
  // given here no longer stands for the expression it was built as.
  joinChild(&out, name("a"), right);
  EXPECT_EQ(out, right);  // the right Step itself, its axis replaced
  EXPECT_EQ(textOf(out), "descendant-or-self::a/css-child::b");

  // None of these is a step: null, an integer, and an arithmetic expression. Each is tried on both
  // sides, since either operand can make the join fail.
  const Value kBad[] = {Value(), Value::fromInt(3), testing::compile("1 + 1")};
  for (const Value& bad : kBad) {
    SCOPED_TRACE(textOf(bad));
    EXPECT_TRUE(built(joinDescendant, name("a"), bad).isNull());
    EXPECT_TRUE(built(joinDescendant, bad, name("a")).isNull());
  }

  Value step;
  makeAnyElementStep(&step);
  // A bare name used as a condition turns into a test for the attribute's presence, hence boolean(
  // attribute::href).
  addCondition(&out, step, name("href"));
  EXPECT_EQ(textOf(out), "descendant-or-self::*[boolean( attribute::href)]");
  EXPECT_TRUE(built(addCondition, step, Value()).isNull());

  anchorAtRoot(&out, name("p"));
  EXPECT_EQ(textOf(out), "absolute::/descendant-or-self::p");

  // The attribute builders produce only the predicate, with no element step in front. It takes
  // addCondition to attach one to an element, as selector() does below.
  makeAttributeEqualsStep(&out, name("id"), testing::str("x"));
  EXPECT_EQ(textOf(out), "[(attribute::id equal x)]");
  makeAttributeHyphenWordStep(&out, name("lang"), testing::str("en"));
  EXPECT_EQ(textOf(out), "[match-hyphen-word( attribute::lang, en)]");
  makeFirstChildStep(&out, name("li"));
  EXPECT_EQ(textOf(out), "descendant-or-self::*/first-child::li");
  // The doubled brackets have two sources: the filter prints one pair, and the ID test prints its
  // own text as [ID=i].
  makeIdMatchStep(&out, uft::predefinedAtom(uft::atoms::k_descendant_or_self), testing::str("i"));
  EXPECT_EQ(textOf(out), "descendant-or-self::*[[ID=i]]");
  // The codes are passed as 8, 3 but print as text(), comment(), so the printed order does not
  // follow the argument order.
  const int32_t kTypes[] = {8, 3};
  makeNameSetStep(&out, uft::predefinedAtom(uft::atoms::k_child), kTypes, 2, 0);
  EXPECT_EQ(textOf(out), "child::text(), comment()");

  // An integer is not a step. The previous text in out must be replaced as well, or the last
  // result would still show.
  stepText(&out, Value::fromInt(1));
  EXPECT_EQ(textOf(out), "null");
}

TEST(ExpressionBuildersTest, Parsers) {
  uft::ParseContext* context = uft::ValueParser::defaultContext();
  Value wrapper = curlyBracketParser()->parse(context, testing::str("{a/b}"));
  const CurlyBracketExpression* curly = CurlyBracketExpression::fromValue(wrapper);
  ASSERT_NE(curly, nullptr);
  EXPECT_EQ(textOf(curly->expression), "child::a/child::b");
  EXPECT_EQ(textOf(wrapper), "{a/b}");
  ::testing::internal::CaptureStdout();
  // Empty braces still yield a wrapper, only with a null expression, whereas text without braces
  // yields a null Value. A caller therefore has two different nulls to check.
  Value empty = curlyBracketParser()->parse(context, testing::str("{}"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // nothing printed
  ASSERT_NE(CurlyBracketExpression::fromValue(empty), nullptr);
  EXPECT_TRUE(CurlyBracketExpression::fromValue(empty)->expression.isNull());
  EXPECT_TRUE(curlyBracketParser()->parse(context, testing::str("a/b")).isNull());
  EXPECT_EQ(curlyBracketParser()->parse(context, wrapper), wrapper);

  EXPECT_EQ(textOf(expressionParser()->parse(context, testing::str("count(x)"))),
            "count( child::x)");
  Value parsed;
  parseExpression(&parsed, "ncx:navLabel/ncx:text");
  EXPECT_FALSE(parsed.isNull());

  Value cast;
  XPathExpression::fromValue(&cast, parsed);
  EXPECT_EQ(cast, parsed);
  // The cast does not parse: "s" would be a valid path as text, yet a string gives null. The
  // OrSimpleType variant lets the integer 5 through unchanged.
  XPathExpression::fromValue(&cast, testing::str("s"));
  EXPECT_TRUE(cast.isNull());
  XPathExpressionOrSimpleType::fromValue(&cast, Value::fromInt(5));
  EXPECT_EQ(cast, Value::fromInt(5));
}

// Attribute values keep their source text beside the compiled expression and
// work as links; a text that does not parse still gives such a value.
TEST(ExpressionBuildersTest, AttributeExpressionParser) {
  // The document binds the namespace to n while the expression below says ncx, so finding n:b
  // depends on the namespace URI and not on the prefix.
  testing::Document document =
      testing::parseXML("<r><a/><n:b xmlns:n='http://www.daisy.org/z3986/2005/ncx/'/></r>");
  mdom::Node r = testing::elementAt(document.root, {0});
  uft::ParseContext* context = uft::ValueParser::defaultContext();
  const struct {
    const char* text;
    const char* expression;  // "<null>" when the text does not parse
    const char* target;      // from r
  } kCases[] = {
      {"a", "child::a", "a"},
      {"ncx:b", "child::ncx:b", "n:b"},  // the prefix resolves through the context
      {"*[2]", "child::*[(position( ) equal 2)]", "n:b"},
      {"a[", "<null>", "<none>"},
      {"a/", "<null>", "<none>"},
      {"", "<null>", "<none>"},
  };
  // For "*[2]", r has the children a and n:b, so position 2 selects n:b. The failing rows keep
  // their text but have no expression, are not links and lead to no node.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    ::testing::internal::CaptureStdout();
    Value parsed = attributeExpressionParser()->parse(context, testing::str(c.text));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // a failure prints nothing
    const mdom::GenericAttributeValue* generic = mdom::GenericAttributeValue::fromValue(parsed);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(textOf(generic->value), c.expression);
    EXPECT_EQ(textOf(generic->text), c.text);
    EXPECT_EQ(textOf(parsed), c.text);
    Value expression;
    XPathExpression::fromValue(&expression, parsed);
    EXPECT_EQ(expression, generic->value);
    EXPECT_EQ(mdom::Link::isLink(parsed), !generic->value.isNull());
    mdom::Node out;
    mdom::Link::target(&out, parsed, r);
    EXPECT_EQ(testing::describe(out), c.target);
  }

  // An explicit reference passes through as itself.
  Value reference;
  explicitReferenceFromNode(&reference, r);
  EXPECT_EQ(attributeExpressionParser()->parse(context, reference), reference);
  // Any other value is read through its string form.
  Value number = attributeExpressionParser()->parse(context, Value::fromInt(7));
  ASSERT_NE(mdom::GenericAttributeValue::fromValue(number), nullptr);
  EXPECT_EQ(textOf(number), "7");
  // The integer 7 becomes the text "7", which compiles to an XPath number, and those are doubles.
  EXPECT_EQ(mdom::GenericAttributeValue::fromValue(number)->value, Value::fromDouble(7));
}

// Selector paths as the style-sheet compiler builds them.
Value selector(const std::vector<const char*>& compounds, const char* conditionKind = nullptr,
               const char* attribute = nullptr, const char* literal = nullptr) {
  // For {"div", "*"} with "~", "class", "c", the loop makes a div step, then an any-element step
  // carrying the class condition, joins the two as descendants and finally anchors the path at the
  // root.
  Value path;
  for (size_t i = 0; i < compounds.size(); ++i) {
    Value compound;
    // The std::string wrapper makes this compare characters; == on two const char* would compare
    // addresses.
    Value element = std::string(compounds[i]) == "*" ? Value() : name(compounds[i]);
    if (i == 0) {
      if (element.isNull()) {
        makeAnyElementStep(&compound);
      } else {
        makeDescendantOrSelfStep(&compound, element);
      }
    } else {
      compound = element.isNull() ? Value() : element;
      // Later names stay bare because joinDescendant and addCondition turn a name into a step
      // themselves.
      if (compound.isNull()) makeAnyElementStep(&compound);
    }
    // Only the last compound can carry a condition. Giving a kind requires attribute and literal
    // too, as both are used without a null check; a kind other than "=" selects the word test.
    if (i + 1 == compounds.size() && conditionKind) {
      Value condition;
      if (std::string(conditionKind) == "=") {
        makeAttributeEqualsStep(&condition, name(attribute), testing::str(literal));
      } else {
        makeAttributeWordStep(&condition, name(attribute), testing::str(literal));
      }
      Value joined;
      addCondition(&joined, compound, condition);
      compound = joined;
    }
    if (i == 0) {
      path = compound;
    } else {
      Value joined;
      joinDescendant(&joined, path, compound);
      path = joined;
    }
  }
  Value anchored;
  anchorAtRoot(&anchored, path);
  return anchored;
}

TEST(SelectorMatchTest, Analysis) {
  SelectorKey key;
  // The key describes the last compound: "*" leaves elementName null, and div does not appear.
  // Kind 2 is the word test, and kind 1, below, is equality.
  EXPECT_TRUE(analyzeSelectorPath(selector({"div", "*"}, "~", "class", "c"), &key));
  EXPECT_TRUE(key.elementName.isNull());
  EXPECT_EQ(key.conditionKind, 2);
  EXPECT_EQ(textOf(key.attributeName), "class");
  EXPECT_EQ(textOf(key.value), "c");

  EXPECT_TRUE(analyzeSelectorPath(selector({"E"}, "=", "id", "x"), &key));
  EXPECT_EQ(textOf(key.elementName), "E");
  EXPECT_EQ(key.conditionKind, 1);

  // Some valid paths have no key: a child join is refused here, and a bare presence condition
  // further down.
  Value child;
  joinChild(&child, name("a"), name("b"));
  Value anchored;
  anchorAtRoot(&anchored, child);
  EXPECT_FALSE(analyzeSelectorPath(anchored, &key));
  Value presence;
  addCondition(&presence, name("a"), name("href"));
  anchorAtRoot(&anchored, presence);
  EXPECT_FALSE(analyzeSelectorPath(anchored, &key));
}

TEST(SelectorMatchTest, Matching) {
  // The class 'foobar foo' puts the short word after a longer one that begins with it, so a search
  // that gave up after its first hit inside foobar would miss foo.
  testing::Document document = testing::parseXML(
      "<html><body class='main'><div class='foobar foo'><p id='x'>1</p></div>"
      "<div class='a\tb'><p>2</p></div><m:p xmlns:m='urn:m'>3</m:p></body></html>");
  // Returns the first node the path selects, or a null node. Each call needs its own Context,
  // because a root step yields only once per Context.
  auto find = [&](const char* path) {
    Context context(document.root, 1, nullptr);
    mdom::Node cursor;
    document.root.traversal()->nextValueNode(testing::compile(path), &context, &cursor);
    return cursor;
  };
  mdom::Node p1 = find("/html/body/div[1]/p");
  mdom::Node p2 = find("/html/body/div[2]/p");
  mdom::Node mp = find("/html/body/*[3]");
  ASSERT_FALSE(p1.isNull());
  ASSERT_FALSE(p2.isNull());
  ASSERT_FALSE(mp.isNull());

  EXPECT_TRUE(matchSelectorPath(selector({"p"}, "=", "id", "x"), p1, false));
  EXPECT_TRUE(matchSelectorPath(selector({"div", "p"}), p1, false));
  EXPECT_TRUE(matchSelectorPath(selector({"*", "p"}), p1, false));
  EXPECT_FALSE(matchSelectorPath(selector({"p"}, "=", "id", "x"), p2, false));
  // A missing attribute never matches, whatever the literal.
  EXPECT_FALSE(matchSelectorPath(selector({"p"}, "=", "id", "null"), p2, false));
  // Class words are split on any XML white space: div.W p and body.W p.
  const struct {
    const char* element;
    const char* word;
    const mdom::Node* node;
    bool matches;
  } kWords[] = {{"div", "foo", &p1, true}, {"div", "foobar", &p1, true},
                {"div", "fo", &p1, false}, {"div", "b", &p2, true},
                {"div", "a", &p2, true},   {"body", "main", &p1, true}};
  for (const auto& w : kWords) {
    SCOPED_TRACE(w.word);
    Value path;
    // The condition must sit on the ancestor here, but selector() can only put it on the last
    // compound, so p is joined on afterwards.
    joinDescendant(&path, selector({w.element}, "~", "class", w.word), name("p"));
    EXPECT_EQ(matchSelectorPath(path, *w.node, false), w.matches);
  }
  // Element names compare by local name.
  EXPECT_TRUE(matchSelectorPath(selector({"body", "p"}), mp, false));
  // With the last compound established, only the earlier ones are tested.
  EXPECT_TRUE(matchSelectorPath(selector({"q"}), p1, true));
  // The answer is false because of table, which is not an ancestor of p1; q, which p1 is not
  // either, goes untested.
  EXPECT_FALSE(matchSelectorPath(selector({"table", "q"}), p1, true));
  // body lies between html and div, which a descendant join permits.
  EXPECT_TRUE(matchCompoundAt(selector({"html", "div", "p"}), p1));
}

}  // namespace
}  // namespace xpath
