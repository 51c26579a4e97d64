/*
 * Evaluates single expression payloads against a small document and checks which nodes they yield,
 * which nodes they match and how they print. The fixture parses the document anew for each test.
 * nodesOf collects the nodes selected from a context node, while matchValue asks the reverse
 * question about one node, and the path test holds the two against each other. A Context carries
 * evaluation state, so whether one is reused or made fresh can change a result.
 */
#include "dom/xpath/expressions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dom/xpath/expression_builders.h"
#include "dom/xpath/step.h"
#include "dom/xpath/user_function.h"
#include "xpath_test_util.h"

namespace xpath {
namespace {

using uft::Value;
using testing::textOf;
using Nodes = std::vector<std::string>;

class ExpressionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_document = testing::parseXML("<r><a xml:id='i'/><b id='j'/><c/></r>");
    // Index 0 is the element r, and -1 counts from the end, giving its last child c.
    m_c = testing::elementAt(m_document.root, {0, -1});
  }

  // Declared before m_c so that it is destroyed after the node taken from it.
  testing::Document m_document;
  mdom::Node m_c;
};

TEST_F(ExpressionsTest, RootYieldsTheDocumentOncePerContext) {
  Value root = RootPayload::make();
  Context context(m_c, 1, nullptr);
  EXPECT_EQ(testing::nodesOf(root, m_c, &context), Nodes{"/"});
  // The Context, not the payload, remembers that the root was delivered: the same root Value
  // yields again with a fresh one.
  EXPECT_EQ(testing::nodesOf(root, m_c, &context), Nodes{});
  Context fresh(m_c, 1, nullptr);
  EXPECT_EQ(testing::nodesOf(root, m_c, &fresh), Nodes{"/"});
}

TEST_F(ExpressionsTest, ExplicitReferenceYieldsItsNode) {
  Value reference;
  explicitReferenceFromNode(&reference, m_c);
  EXPECT_EQ(textOf(reference), "dpdf:explicit-reference()");
  Context context(m_document.root, 1, nullptr);
  // The walk starts at the document root yet gives c, so the reference ignores the context node.
  EXPECT_EQ(testing::nodesOf(reference, m_document.root, &context), Nodes{"c"});
  Value none;
  // A reference to a null node can still be evaluated and selects nothing.
  explicitReferenceFromNode(&none, mdom::Node());
  Context other(m_document.root, 1, nullptr);
  EXPECT_EQ(testing::nodesOf(none, m_document.root, &other), Nodes{});
}

// A path from a root-like step (the document root, a node reference)
// matches exactly the nodes it selects, whatever node of the document the
// context is at.
TEST_F(ExpressionsTest, PathsFromRootLikeStepsMatchWhatTheySelect) {
  mdom::Node r = testing::elementAt(m_document.root, {0});
  Value reference;
  explicitReferenceFromNode(&reference, r);
  Value fromReference = StepPayload::makeAxisStep(uft::predefinedAtom(uft::atoms::k_child),
                                                  NodeTestPayload::makeAny());
  // fromValue reaches the payload inside fromReference, so setting input changes that Value
  // itself. The path then reads as child::* applied to r, which selects a, b and c.
  StepPayload::fromValue(fromReference)->input = StepPayload::makeRootStep(reference);
  const struct {
    const char* name;
    Value path;
  } kPaths[] = {
      {"/", testing::compile("/")},
      {"/*", testing::compile("/*")},
      {"/r/*", testing::compile("/r/*")},
      {"reference", StepPayload::makeRootStep(reference)},
      {"reference/*", fromReference},
  };
  // Listed in document order, because the final comparison of matched with selected is sensitive
  // to order.
  const mdom::Node kNodes[] = {m_document.root, r, testing::elementAt(r, {0}),
                               testing::elementAt(r, {1}), m_c};
  for (const auto& p : kPaths) {
    for (const mdom::Node& contextNode : {m_document.root, m_c}) {
      SCOPED_TRACE(std::string(p.name) + " from " + testing::describe(contextNode));
      Context selecting(contextNode, 1, nullptr);
      Nodes selected = testing::nodesOf(p.path, contextNode, &selecting);
      Nodes matched;
      // Matching needs its own Context, since the root step may already have been used up in the
      // selecting one.
      Context matching(contextNode, 1, nullptr);
      for (const mdom::Node& node : kNodes) {
        // matchValue takes the node through a non-const pointer, so it gets a copy and the
        // original remains for the description.
        mdom::Node moved = node;
        Value answer;
        matchValue(&answer, p.path, &matching, &moved);
        if (answer.isTrue()) matched.push_back(testing::describe(node));
      }
      EXPECT_EQ(matched, selected);
    }
  }
}

TEST_F(ExpressionsTest, IdMatchReadsXmlIdThenId) {
  Context context(m_document.root, 1, nullptr);
  const struct {
    const char* id;
    Nodes nodes;
  } kCases[] = {{"i", {"a"}}, {"j", {"b"}}, {"k", {}}};
  // "i" finds a through xml:id, "j" finds b through plain id, and "k" finds nothing, which is an
  // empty result and not an error.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    Value step;
    makeIdMatchStep(&step, uft::predefinedAtom(uft::atoms::k_descendant_or_self),
                    testing::str(c.id));
    EXPECT_EQ(testing::nodesOf(step, m_document.root, &context), c.nodes);
  }
  EXPECT_EQ(textOf(IdMatchPayload::make(testing::str("i"))), "[ID=i]");
}

TEST_F(ExpressionsTest, NodeTests) {
  // A lone string is taken as a namespace with any local name, hence the trailing :*.
  EXPECT_EQ(textOf(NodeTestPayload::make(testing::str("urn:x"))), "urn:x:*");
  EXPECT_EQ(textOf(NodeTypeTestPayload::make(nullptr, 0, 0)), "");
  // A code without a known name, such as 42, still prints, as <custom>().
  const int32_t kTypes[] = {3, 8, 42};
  EXPECT_EQ(textOf(NodeTypeTestPayload::make(kTypes, 3, 0)), "text(), comment(), <custom>()");
  EXPECT_EQ(textOf(VariablePayload::make(testing::str("v"))), "$v");
  EXPECT_EQ(textOf(StepPayload::makeFilterStep(VariablePayload::make(testing::str("v")))), "[$v]");
}

TEST_F(ExpressionsTest, UserFunctionValues) {
  Value user;
  SimpleUserFunction::make(&user, uft::atoms::k_number, 7, nullptr);
  EXPECT_EQ(textOf(user), "xpath::SimpleUserFunction");
  Value copy = uft::Value::copyUnique(user);
  ASSERT_NE(SimpleUserFunction::fromValue(copy), nullptr);
  // The copy carries the same user word, but equal contents do not make the two Values equal.
  EXPECT_NE(copy, user);
  EXPECT_EQ(SimpleUserFunction::fromValue(copy)->userWord, 7u);
  EXPECT_EQ(vtableOf(user), nullptr);  // not an expression
}

}  // namespace
}  // namespace xpath
