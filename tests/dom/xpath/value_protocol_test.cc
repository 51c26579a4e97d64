/*
 * Checks that compiled XPath expressions serve as links in the DOM: the accessor a value hands out
 * through query() decides whether it is a link, and mdom::Link then evaluates it against a context
 * node. Single targets go through Link::target, whole node sets through repeated Link::nextTarget
 * calls that share an integer state. That state starts at zero, is back at zero after a finished
 * walk, and must go to Link::endTargets when a walk stops early.
 */
#include "dom/xpath/value_protocol.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dom/link_value.h"
#include "dom/xpath/axis_step.h"
#include "dom/xpath/expression_builders.h"
#include "dom/xpath/expressions.h"
#include "xpath_test_util.h"

namespace xpath {
namespace {

using uft::Value;
using testing::describe;
using testing::textOf;

// Null means the value did not answer the query, so one comparison covers both a missing answer
// and a wrong accessor.
const mdom::LinkAccessor* accessorAnswer(const Value& value) {
  const mdom::LinkAccessor* accessor = nullptr;
  if (!value.query(uft::predefinedAtom(uft::atoms::k_mdom__Link__accessor), &accessor))
    return nullptr;
  return accessor;
}

// Every expression type answers the XPath link accessor; node tests and
// plain values are no links.
TEST(ValueProtocolTest, ExpressionsAnswerTheLinkAccessor) {
  const mdom::LinkAccessor* xpathAccessor = &mdom::XPathLinkAccessor::instance();
  // The last entry, an axis with its node test, is a link by itself, while the bare node test in
  // kNoLinks is not.
  const Value kExpressions[] = {
      testing::compile("a/b"),                                                  // Step
      testing::compile("1 + 2"),                                                // Operator
      testing::compile("count(a)"),                                             // Function
      testing::compile("$v"),                                                   // Variable
      testing::compile("/"),                                                    // Root
      IdMatchPayload::make(testing::str("x")),                                  // XPathIdMatch
      ExplicitReferencePayload::make(Value()),                                  // ExplicitReference
      AxesNodeTest::make(uft::predefinedAtom(uft::atoms::k_child), testing::str("a")),
  };
  for (const Value& expression : kExpressions) {
    SCOPED_TRACE(textOf(expression));
    ASSERT_NE(vtableOf(expression), nullptr);
    EXPECT_EQ(accessorAnswer(expression), xpathAccessor);
    EXPECT_TRUE(mdom::Link::isLink(expression));
    // A query without an out slot still answers.
    EXPECT_TRUE(expression.query(uft::predefinedAtom(uft::atoms::k_mdom__Link__accessor), nullptr));
  }
  // The string "a/b" has the same text as the first expression above, but only the compiled form
  // is a link.
  const Value kNoLinks[] = {
      NodeTestPayload::make(testing::str("*")),
      testing::str("a/b"),
      Value::fromInt(3),
      Value(),
  };
  for (const Value& value : kNoLinks) {
    SCOPED_TRACE(textOf(value));
    EXPECT_EQ(accessorAnswer(value), nullptr);
    EXPECT_FALSE(mdom::Link::isLink(value));
  }
}

// Evaluates links from the element a, which has the children b and d and the sibling c, so a
// target shows which way the expression went.
class ExpressionLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_document = testing::parseXML("<r><a><b/><d id='k'/></a><c/></r>");
    m_a = testing::elementAt(m_document.root, {0, 0});
    // A fatal failure here keeps the test body from running with the wrong context node.
    ASSERT_EQ(describe(m_a), "a");
  }

  std::string targetOf(const Value& link) const {
    mdom::Node out;
    mdom::Link::target(&out, link, m_a);
    return describe(out);
  }

  testing::Document m_document;
  mdom::Node m_a;
};

// A link's target is the first node its expression selects from the
// context node; an expression that selects no node has none.
TEST_F(ExpressionLinkTest, TargetIsTheFirstSelectedNode) {
  // The last two rows yield a number and a string, not nodes; 'd' has no target even though an
  // element d exists.
  const struct {
    const char* expression;
    const char* target;
  } kCases[] = {
      {"*", "b"},            {"../c", "c"},        {"//d", "d"},
      {"id('k')", "d"},      {"*[@id]", "d"},      {"/", "/"},
      {"e", "<none>"},       {"count(*)", "<none>"}, {"'d'", "<none>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expression);
    Value expression = testing::compile(c.expression);
    ASSERT_FALSE(expression.isNull());
    EXPECT_EQ(targetOf(expression), c.target);
  }
  // Index -1 takes the last child, here c under r. It lies outside the context node a, yet the
  // reference must still lead to it.
  mdom::Node c = testing::elementAt(m_document.root, {0, -1});
  Value reference;
  explicitReferenceFromNode(&reference, c);
  EXPECT_EQ(targetOf(reference), "c");
}

TEST_F(ExpressionLinkTest, NextTargetYieldsEverySelectedNode) {
  Value expression = testing::compile("*");
  std::vector<std::string> seen;
  intptr_t state = 0;
  mdom::Node out;
  // The bound of ten makes a walk that keeps returning nodes fail the comparison below instead of
  // looping forever.
  for (mdom::Link::nextTarget(&out, expression, m_a, &state); !out.isNull() && seen.size() < 10;
       mdom::Link::nextTarget(&out, expression, m_a, &state)) {
    seen.push_back(describe(out));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "d"}));
  EXPECT_EQ(state, 0);

  // Left after the first node: endTargets frees the state.
  mdom::Link::nextTarget(&out, expression, m_a, &state);
  // With the state back at zero, the same variable starts a new walk at b; nonzero now means the
  // walk is still open.
  EXPECT_EQ(describe(out), "b");
  EXPECT_NE(state, 0);
  mdom::Link::endTargets(expression, m_a, state);
}

// The host may leave any node in out before the first call; a step without
// input still tests its predicate with its own node as the context node.
TEST(ExpressionLinkTargetsTest, NodeLeftInOutChangesNoTarget) {
  testing::Document document = testing::parseXML("<r><p><q>Q</q></p><s><p/></s></r>");
  mdom::Node r = testing::elementAt(document.root, {0});
  mdom::Node s = testing::elementAt(document.root, {0, 1});
  ASSERT_EQ(describe(s), "s");
  const struct {
    const char* expression;
    std::vector<std::string> targets;
  } kCases[] = {
      {"(string(p/q) = 'Q')/p", {"p"}},
      {"(string(p/q) = 'Q')[true()]", {"r"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expression);
    Value expression = testing::compile(c.expression);
    ASSERT_FALSE(expression.isNull());
    // The null node is the plain case; s is the misleading one, and both must give the same
    // targets.
    for (const mdom::Node& left : {mdom::Node(), s}) {
      SCOPED_TRACE(describe(left));
      std::vector<std::string> seen;
      intptr_t state = 0;
      mdom::Node out = left;
      for (mdom::Link::nextTarget(&out, expression, r, &state); !out.isNull() && seen.size() < 10;
           mdom::Link::nextTarget(&out, expression, r, &state)) {
        seen.push_back(describe(out));
      }
      EXPECT_EQ(seen, c.targets);
      // Called whatever the state is, so a walk cut off at ten nodes is ended too.
      mdom::Link::endTargets(expression, r, state);
    }
  }
}

}  // namespace
}  // namespace xpath
