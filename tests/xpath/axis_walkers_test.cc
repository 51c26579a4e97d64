// Every axis walked over the engine's XML DOM.

#include "xpath/axis_walkers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/runtime.h"
#include "xpath/expressions.h"
#include "xpath/step.h"

#include "xpath_test_util.h"

namespace xpath {
namespace {

using testing::nodesOf;
using Nodes = std::vector<std::string>;

const char kBook[] =
    "<book xmlns:m='urn:m' id='b'>"
    "<ch id='c1'>t1<p class='x'>p1</p><p>p2<em>e</em></p><!--note--></ch>"
    "<ch id='c2' xml:lang='en-gb'><p class='x y'>p3</p><m:p>mp</m:p></ch>"
    "</book>";

class AxisTest : public ::testing::Test {
 protected:
  void SetUp() override { m_document = testing::parseXML(kBook); }
  const mdom::Node& root() const { return m_document.root; }

  testing::Document m_document;
};

struct Case {
  const char* path;
  Nodes nodes;
};

TEST_F(AxisTest, AxesFromTheDocument) {
  const Case kCases[] = {
      {"/book/ch/p", {"p", "p", "p"}},
      {"/book/ch/node()", {"'t1'", "p", "p", "'note'", "p", "m:p"}},
      {"/book/ch/text()", {"'t1'"}},
      {"/book/ch/comment()", {"'note'"}},
      {"//em", {"em"}},
      {"/book/descendant::p", {"p", "p", "p"}},
      // "*" passes the axis's principal node type: elements, never text,
      // comments or the document.
      {"/book/descendant::*", {"ch", "p", "p", "em", "ch", "p", "m:p"}},
      {"/book/descendant::text()", {"'t1'", "'p1'", "'p2'", "'e'", "'p3'", "'mp'"}},
      {"/book/descendant::comment()", {"'note'"}},
      {"//em/parent::p", {"p"}},
      {"//em/ancestor::*", {"p", "ch", "book"}},
      {"//em/ancestor-or-self::*", {"em", "p", "ch", "book"}},
      {"/book/ch[1]/following-sibling::ch", {"ch"}},
      {"/book/ch[2]/preceding-sibling::*", {"ch"}},
      {"//em/following::*", {"ch", "p", "m:p"}},
      // Reverse document order, never the ancestors.
      {"//em/preceding::*", {"p"}},
      {"/book/self::book", {"book"}},
      {"/book/self::ch", {}},
      {"/book/descendant-or-self::book", {"book"}},
      {"//p/attribute::class", {"@class=x", "@class=x y"}},
      {"/book/ch/@id", {"@id=c1", "@id=c2"}},
      {"/book/ch/@*", {"@id=c1", "@id=c2", "@xml:lang=en-gb"}},
      {"/book/@*", {"@id=b"}},  // namespace declarations are no attributes
      {"/book/namespace::m", {"ns:urn:m"}},
      {"/book/ch/namespace::m", {}},  // only declarations on the element itself
      {"/book/ch/p/..", {"ch", "ch", "ch"}},  // a parent once per input node
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(nodesOf(c.path, root()), c.nodes);
  }
}

// The axes that only the expression builders make (no XPath syntax names
// them), each appended to a parsed path.
TEST_F(AxisTest, BuilderAxes) {
  const struct {
    const char* path;
    uft::AtomIndex axis;
    const char* test;
    Nodes nodes;
  } kCases[] = {
      // first-child tests the node itself: the first element child of its parent.
      {"/book/ch/p", uft::atoms::k_first_child, "p", {"p", "p"}},
      {"/book/ch", uft::atoms::k_first_child, "p", {}},
      {"/book/ch/p", uft::atoms::k_first_following_sibling, "*", {"p", "m:p"}},
      {"/book/ch", uft::atoms::k_css_child, "p", {"p", "p", "p"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    uft::Value step = StepPayload::makeAxisStep(
        uft::predefinedAtom(c.axis),
        std::string(c.test) == "*" ? NodeTestPayload::make(testing::str("*"))
                                   : uft::Runtime::instance()->intern(testing::str(c.test)));
    StepPayload::fromValue(step)->appendInput(testing::compile(c.path));
    Context context(root(), 1, nullptr);
    EXPECT_EQ(testing::nodesOf(step, root(), &context), c.nodes);
  }
}

TEST_F(AxisTest, IterationEndsOnceThenRestarts) {
  Context context(root(), 1, nullptr);
  uft::Value path = testing::compile("/book/ch/p");
  EXPECT_EQ(testing::nodesOf(path, root(), &context), (Nodes{"p", "p", "p"}));
  EXPECT_EQ(testing::nodesOf(path, root(), &context), (Nodes{"p", "p", "p"}));
}

// Text nodes have siblings; attribute nodes have none.
TEST_F(AxisTest, SiblingAxesOfTextButNotOfAttributes) {
  EXPECT_EQ(nodesOf("/book/ch/text()/following-sibling::*", root()), (Nodes{"p", "p"}));
  EXPECT_EQ(nodesOf("//p/@class/following-sibling::*", root()), Nodes{});
}

TEST_F(AxisTest, WalkersCollectChangeFlags) {
  m_document.dom->clearChanges();
  uft::Value path = testing::compile("//p");
  {
    Context context(root(), 1, nullptr);
    EXPECT_EQ(testing::nodesOf(path, root(), &context).size(), 3u);
    EXPECT_EQ(context.nodeFlagUnion(), 0);
  }
  mdom::Node p = testing::elementAt(root(), {0, -1, 0});  // book, the second ch, its p
  p.traversal()->markChanged(p, 2);
  Context context(root(), 1, nullptr);
  EXPECT_EQ(testing::nodesOf(path, root(), &context).size(), 3u);
  EXPECT_EQ(context.nodeFlagUnion() & 3, 3);
}

}  // namespace
}  // namespace xpath
