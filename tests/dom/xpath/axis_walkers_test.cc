// Every axis walked over the engine's XML DOM.

#include "dom/xpath/axis_walkers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dom/dom.h"
#include "dom/xpath/axis_step.h"
#include "dom/xpath/expressions.h"
#include "dom/xpath/step.h"
#include "dom/xpath/step_context.h"
#include "foundation/runtime.h"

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
    // count() pulls the same nodes in batches.
    if (valueKind(testing::compile(c.path)) == uft::atoms::k_nodeset) {
      std::string count = "count(" + std::string(c.path) + ")";
      EXPECT_EQ(testing::valueOf(count.c_str(), root()), std::to_string(c.nodes.size()));
    }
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

// Batches (StepContext::nextNodes: several nodes per call, the axis walking
// on between them) deliver what the axis record's next entry delivers one
// call at a time, with the same change flags collected and the same end
// followed by a fresh start: every axis, with name, wildcard and node type
// tests, from every node of a document with text, comments, instructions,
// attributes, namespace declarations and transparent elements, in both
// walking modes, before and after edits.
TEST(AxisBatchTest, BatchesDeliverWhatTheNodeByNodeEntryDelivers) {
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  mdom::ElementClassEntry transparent{
      mdom::kTransparentNode,
      uft::QName::create(testing::str("urn:x"), testing::str(""), testing::str("t")), uft::Value(),
      uft::Value()};
  dom->registerElementClasses(mdom::Node(), &transparent, 1);
  const char xml[] =
      "<book xmlns:m='urn:m' xmlns:x='urn:x' id='b'><?pi data?>"
      "<ch id='c1'>t1<p class='x'>p1</p><p>p2<em>e</em><x:t>in<p>tp</p><x:t/></x:t></p>"
      "<!--note--></ch><ch id='c2' xml:lang='en-gb'><p class='x y'>p3</p><m:p>mp</m:p>"
      "<x:t><em/>tx</x:t><?pi more?></ch></book>";
  mdom::ParseError error;
  ASSERT_TRUE(dom->write(nullptr, xml, sizeof xml - 1, &error, nullptr));
  ASSERT_TRUE(dom->write(nullptr, nullptr, 0, &error, nullptr));
  mdom::Node document;
  dom->getRootNode(&document);
  mdom::Traversal* t = document.traversal();
  // The node at each index among all children in turn.
  auto childAt = [t](mdom::Node node, std::initializer_list<int> indexes) {
    for (int index : indexes) t->moveToChild(node, index, false);
    return node;
  };
  mdom::Node book = testing::elementAt(document, {0});
  ASSERT_EQ(t->nodeType(childAt(book, {2, 2})), mdom::kTransparentNode);

  const uft::AtomIndex kAxes[] = {
      uft::atoms::k_child,           uft::atoms::k_css_child,
      uft::atoms::k_descendant,      uft::atoms::k_parent,
      uft::atoms::k_following,       uft::atoms::k_preceding,
      uft::atoms::k_ancestor,        uft::atoms::k_ancestor_or_self,
      uft::atoms::k_following_sibling, uft::atoms::k_preceding_sibling,
      uft::atoms::k_self,            uft::atoms::k_descendant_or_self,
      uft::atoms::k_attribute,       uft::atoms::k_namespace,
      uft::atoms::k_first_child,     uft::atoms::k_first_following_sibling};
  const char* const kTests[] = {"node()", "*", "p", "em", "id", "m", "text()", "comment()",
                                "processing-instruction()", "processing-instruction('pi')"};
  std::vector<uft::Value> tests;
  for (const char* text : kTests) {
    uft::Value parsed = testing::compile(("self::" + std::string(text)).c_str());
    const StepPayload* step = StepPayload::fromValue(parsed);
    const AxesNodeTest* test = AxesNodeTest::fromValue(step ? step->expression : parsed);
    ASSERT_NE(test, nullptr) << text;
    tests.push_back(test->nodeTest);
  }

  for (int edit = 0; edit < 3; ++edit) {
    // Every node as a context node: the document, all nodes below it, the
    // attributes and a namespace node.
    std::vector<mdom::Node> contexts{document};
    for (const char* path : {"//node()", "//@*", "/book/namespace::m"}) {
      Context context(document, 1, nullptr);
      uft::Value expression = testing::compile(path);
      mdom::Node cursor;
      while (t->nextValueNode(expression, &context, &cursor)) contexts.push_back(cursor);
    }
    for (const mdom::Node& node : contexts) {
      for (uft::AtomIndex axis : kAxes) {
        for (size_t k = 0; k < tests.size(); ++k) {
          for (uint8_t textFlag : {0, 1}) {
            SCOPED_TRACE("edit " + std::to_string(edit) + " from " + testing::describe(node) +
                         " " + testing::textOf(uft::predefinedAtom(axis)) + "::" + kTests[k] +
                         " text flag " + std::to_string(textFlag));
            // One node per call of the record's next entry, the position
            // advanced after each as an iteration does.
            uft::Value key = AxesNodeTest::make(uft::predefinedAtom(axis), tests[k]);
            Context single(node, 1, nullptr);
            single.setTextFlag(textFlag);
            Nodes expected;
            mdom::Node cursor;
            while (expected.size() < 100 && nextNode(key, &single, &cursor)) {
              expected.push_back(testing::describe(cursor));
              single.advance(key);
            }
            uft::Value step = StepPayload::makeAxisStep(uft::predefinedAtom(axis), tests[k]);
            for (int capacity : {1, 2, 64}) {
              Context batched(node, 1, nullptr);
              batched.setTextFlag(textFlag);
              // Twice: after the end the next call starts again.
              for (int run = 0; run < 2; ++run) {
                Nodes delivered;
                mdom::Node out[64];
                for (int guard = 0; guard < 100; ++guard) {
                  int count = StepPayload::fromValue(step)->iterator(step, &batched)->nextNodes(
                      out, capacity);
                  for (int i = 0; i < count; ++i) delivered.push_back(testing::describe(out[i]));
                  if (count < capacity) break;
                  out[0] = out[count - 1];  // the cursor as next takes it
                }
                EXPECT_EQ(delivered, expected) << "capacity " << capacity << " run " << run;
              }
              EXPECT_EQ(batched.nodeFlagUnion(), single.nodeFlagUnion()) << "capacity " << capacity;
              // Counted (count()'s pull), twice as well.
              Context counted(node, 1, nullptr);
              counted.setTextFlag(textFlag);
              for (int run = 0; run < 2; ++run) {
                size_t total = 0;
                mdom::Node last;
                for (int guard = 0; guard < 100; ++guard) {
                  int count = StepPayload::fromValue(step)->iterator(step, &counted)->countNodes(
                      &last, capacity);
                  total += static_cast<size_t>(count);
                  if (count < capacity) break;
                }
                EXPECT_EQ(total, expected.size()) << "counted, capacity " << capacity;
              }
              EXPECT_EQ(counted.nodeFlagUnion(), single.nodeFlagUnion()) << "capacity " << capacity;
            }
          }
        }
      }
    }
    if (edit == 0) {
      // The first p leaves; the second ch is marked changed.
      t->removeNode(childAt(book, {1, 1}));
      t->markChanged(childAt(book, {2}), 2);
    }
    if (edit == 1) {
      // The second ch's first p moves into its transparent element.
      t->insertChild(childAt(book, {2, 2}), childAt(book, {2, 0}), nullptr);
    }
  }
}

}  // namespace
}  // namespace xpath
