/*
 * Checks how links between nodes find their targets: by id within a document, by id into a
 * document that is yet to be loaded, and by XPath expression. The tests parse a document, change
 * ids, links or the tree through a node's traversal, and then ask for targets with targetOf,
 * Link::target or the stepwise Link::nextTarget, whose state must be carried from call to call.
 * Listeners and observers live on the test's stack and are taken off again before the test ends.
 * Layers laid over a document show that a link is followed through the traversal of the node it
 * starts from.
 */
#include "dom/korvel_links.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dom/attr_config.h"
#include "dom/data_sink.h"
#include "dom/delegating_traversal.h"
#include "dom/dom.h"
#include "dom/link_value.h"
#include "dom/mutation_listener.h"
#include "dom/parse_error.h"
#include "dom/tree_writer.h"
#include "dom/xpath/expression_builders.h"
#include "foundation/predefined_atoms.h"
#include "foundation/url.h"
#include "korvel_edit_test_util.h"

namespace mdom {
namespace {

// Writes each change as referring:before->now in record indices, with 0 for no target. A link from
// record 2 that finds record 3 is logged as 2:0->3.
class LinkListener : public MutationListener {
 public:
  void linkTargetChanged(const Node& referring, const uft::Value&, const Node& now,
                         const Node& before) override {
    seen.push_back(std::to_string(indexOf(referring)) + ":" +
                   std::to_string(before.isNull() ? 0 : indexOf(before)) + "->" +
                   std::to_string(now.isNull() ? 0 : indexOf(now)));
  }
  std::vector<std::string> seen;
};

// Takes one link through its life: no target yet, target gains the id, target leaves the tree and
// returns, target loses the id, and another element takes it over. The link attribute on a is set
// once and never touched again.
TEST(KorvelLinksTest, IdLinksResolveBeforeAndAfterTheTargetExists) {
  Parsed parsed = parseXML("<r><a/><b/></r>");
  Node r = childAt(parsed.root, {0});
  Node a = childAt(r, {0}), b = childAt(r, {1});
  Traversal* t = r.traversal();
  LinkListener listener;
  parsed.dom->setListener(&listener, kListenLinkTargetChanged);
  t->setAttribute(a, idLinkConfig(), str("#x"));
  uft::Value link;
  t->getAttribute(&link, a, idLinkConfig());
  ASSERT_TRUE(Link::isLink(link));
  EXPECT_TRUE(targetOf(a).isNull());

  // Clears the marks of setting the link, so that the flag checked below comes from its
  // resolution.
  parsed.dom->clearChanges();
  t->setAttribute(b, AttrConfig::plainId(), str("x"));
  EXPECT_TRUE(targetOf(a).sameNode(b));
  // The value in link was fetched before any element had the id, yet it now names b. The stored
  // value is shared and updated in place, not replaced, so whoever holds it sees the target
  // change.
  EXPECT_EQ(KRLinkAttrValue::fromValue(link)->targetNode, indexOf(b));
  EXPECT_EQ(t->changeFlags(a) & 2, 2);
  const std::string ia = std::to_string(indexOf(a)), ib = std::to_string(indexOf(b));
  EXPECT_EQ(listener.seen, (std::vector<std::string>{ia + ":0->" + ib}));

  // A change of the target passes on to the referring element.
  parsed.dom->clearChanges();
  // Marks b alone. That a, which was just cleared, ends up with flags 3 shows that the mark
  // travels from the target back along the link.
  t->markChanged(b, 0);
  EXPECT_EQ(t->changeFlags(a), 3 | 1);

  // b keeps its id attribute while detached, but a detached element is no target. The link falls
  // back to 0 and finds b again on insertion, without the id being set anew.
  t->removeNode(b);
  EXPECT_TRUE(targetOf(a).isNull());
  EXPECT_EQ(KRLinkAttrValue::fromValue(link)->targetNode, 0);
  t->insertChild(r, b, nullptr);
  EXPECT_TRUE(targetOf(a).sameNode(b));
  EXPECT_EQ(listener.seen, (std::vector<std::string>{ia + ":0->" + ib, ia + ":" + ib + "->0",
                                                       ia + ":0->" + ib}));
  // Another element taking the id takes the waiting links too.
  Node c(0, t);
  uft::Value name = str("c");
  t->createNode(c, kElementNode, &name);
  // A null value takes the id off b. b is still in the tree, so here the link loses its target
  // through the attribute alone.
  t->setAttribute(b, AttrConfig::plainId(), uft::Value());
  EXPECT_TRUE(targetOf(a).isNull());
  t->insertChild(r, c, nullptr);
  t->setAttribute(c, AttrConfig::plainId(), str("x"));
  EXPECT_TRUE(targetOf(a).sameNode(c));
  // The document was created before the listener and is destroyed after it, so the listener is
  // removed first.
  parsed.dom->setListener(&listener, 0);
}

TEST(KorvelLinksTest, ParsedIdsAreRegisteredAndWrittenBack) {
  Parsed parsed = parseXML("<r><a/><b/></r>");
  Node a = childAt(parsed.root, {0, 0}), b = childAt(parsed.root, {0, 1});
  uft::Value xmlId = uft::QName::create(uft::predefinedAtom(uft::atoms::kNsXml),
                                        uft::predefinedAtom(uft::atoms::k_xml), atomOf("id"));
  // Adds the attribute the way the parser does, by its plain qualified name and text. The link set
  // next finds a, which shows that the typing made an id of it and registered it.
  korvelOf(a)->attributeTyping().appendParsedAttribute(indexOf(a), xmlId, str("p1"));
  b.traversal()->setAttribute(b, idLinkConfig(), str("#p1"));
  EXPECT_TRUE(targetOf(b).sameNode(a));
  b.traversal()->setAttribute(b, AttrConfig::plainId(), str("p2"));
  // The id typed from xml:id is written under xml:id, and the one set through plainId under id.
  // Attributes come out in the order in which they were added.
  EXPECT_EQ(writeXML(parsed.root),
            "<?xml version=\"1.0\"?><r><a xml:id=\"p1\"></a><b ref=\"#p1\" id=\"p2\"></b></r>");
}

class LoadRequests : public ChangeObserver {
 public:
  void nodeChanged(const Node&) override {}
  // Keeps the full URL with its fragment, so a test can tell which link caused the request.
  void documentReferenced(const uft::Value& url) override {
    requested.push_back(textOf(uft::URL::toString(url)));
  }
  void documentNotice(intptr_t) override {}
  std::vector<std::string> requested;
};

// The order matters: both links are made first, the second document is then written through the
// data sink, and the id is given to x last. The link on a has to wait through all of it.
TEST(KorvelLinksTest, LinksIntoAnotherDocumentWaitForItsLoad) {
  Parsed parsed = parseXML("<r><a/><b/></r>", 0, 0, nullptr, "file:///book/a.xhtml");
  LoadRequests observer;
  parsed.dom->setChangeObserver(&observer);
  Node a = childAt(parsed.root, {0, 0}), b = childAt(parsed.root, {0, 1});
  // Links into other documents are resolved as the parser types them.
  korvelOf(a)->attributeTyping().appendParsedAttribute(indexOf(a), idLinkConfig(),
                                                       str("other.xhtml#x"));
  korvelOf(b)->attributeTyping().appendParsedAttribute(indexOf(b), idLinkConfig(),
                                                       str("other.xhtml#y"));
  // Both links lead into the same document, so it is asked for once, with the fragment of the link
  // that came first.
  EXPECT_EQ(observer.requested, (std::vector<std::string>{"file:///book/other.xhtml#x"}));
  EXPECT_TRUE(targetOf(a).isNull());

  void* facet = nullptr;
  parsed.dom->queryInterface(uft::predefinedAtom(uft::atoms::k_mdom__DataSink), &facet);
  auto* sink = static_cast<DataSink*>(facet);
  uft::Value url = str("file:///book/other.xhtml");
  const char kOther[] = "<o><x/></o>";
  ParseError error;
  // The size leaves out the literal's closing zero byte. The next call, with no data and length 0,
  // ends the document.
  ASSERT_TRUE(sink->write(&url, kOther, sizeof kOther - 1, &error, nullptr));
  ASSERT_TRUE(sink->write(&url, nullptr, 0, &error, nullptr));
  Node other;
  parsed.dom->getRootNodeFor(&other, &url);
  Node x = childAt(other, {0, 0});
  // The loaded text carries no id. Setting it here resolves the link to #x across documents, while
  // the link to #y stays without a target as no element has that id.
  x.traversal()->setAttribute(x, AttrConfig::plainId(), str("x"));
  EXPECT_TRUE(targetOf(a).sameNode(x));
  EXPECT_TRUE(targetOf(b).isNull());
  EXPECT_EQ(observer.requested.size(), 1u);
  parsed.dom->setChangeObserver(nullptr);
}

// The values are held outside the inner block and outlive the document. They name their traversal
// by a token that is looked up on use, so after the document is gone the lookup yields null and
// not a dangling pointer.
TEST(KorvelLinksTest, IdValuesOutlivingTheirDocumentNameNoTraversal) {
  uft::Value id, link;
  {
    Parsed parsed = parseXML("<r><a/></r>");
    Node a = childAt(parsed.root, {0, 0});
    a.traversal()->setAttribute(a, AttrConfig::plainId(), str("x"));
    a.traversal()->setAttribute(a, idLinkConfig(), str("#x"));
    a.traversal()->getAttribute(&id, a, AttrConfig::plainId());
    a.traversal()->getAttribute(&link, a, idLinkConfig());
    // Shows that the token does resolve while the document lives; otherwise the null results below
    // would prove nothing.
    ASSERT_NE(korvelTokenTraversal(KRIdAttrValue::fromValue(id)->traversal), nullptr);
  }
  EXPECT_EQ(korvelTokenTraversal(KRIdAttrValue::fromValue(id)->traversal), nullptr);
  EXPECT_EQ(korvelTokenTraversal(KRLinkAttrValue::fromValue(link)->referringTraversal), nullptr);
  EXPECT_EQ(korvelTokenTraversal(KRLinkAttrValue::fromValue(link)->targetTraversal), nullptr);
}

TEST(KorvelLinksTest, XPathLinksYieldEveryTargetInTurn) {
  Parsed parsed = parseXML("<r><a/><b/></r>");
  Node r = childAt(parsed.root, {0});
  uft::Value expression;
  xpath::parseExpression(&expression, "*");
  ASSERT_FALSE(expression.isNull());
  Node out;
  Link::target(&out, expression, r);
  EXPECT_TRUE(out.sameNode(childAt(r, {0})));
  // Zero starts an enumeration. The value must be handed back unchanged on each call, and it is
  // zero again once the targets have run out, which leaves nothing to release.
  intptr_t state = 0;
  std::vector<int32_t> seen;
  for (Link::nextTarget(&out, expression, r, &state); !out.isNull();
       Link::nextTarget(&out, expression, r, &state))
    seen.push_back(indexOf(out));
  EXPECT_EQ(seen, (std::vector<int32_t>{indexOf(childAt(r, {0})), indexOf(childAt(r, {1}))}));
  EXPECT_EQ(state, 0);
  // Left early: the state is freed by endTargets.
  Link::nextTarget(&out, expression, r, &state);
  EXPECT_NE(state, 0);
  Link::endTargets(expression, r, state);
  // A value that is no link gives a null node, even if the node passed in held a target before.
  Link::target(&out, str("not an expression"), r);
  EXPECT_TRUE(out.isNull());
  EXPECT_FALSE(Link::isLink(str("x")));
}

// The caller may edit the tree between two targets: the later targets are
// those of the edited tree, places among siblings counted before the edit
// included. With a gone, d stands third: a, c, then d, not e. With a's x
// moved to b, c and d each follow one x (b's), where the counts before the
// edit said two.
TEST(KorvelLinksTest, XPathLinksReadTheTreeAsEditedBetweenTargets) {
  struct Case {
    const char* name;
    const char* xml;
    const char* expression;
    // The indices here count children of r in the tree as parsed, whereas those in after count in
    // the edited tree. In the first case d is child 3 before the edit and child 2 after it.
    std::vector<int> before;  // children of r taken before the edit
    // A plain function pointer is enough because the lambdas below capture nothing; they reach all
    // they need from r.
    void (*edit)(const Node& r);
    std::vector<int> after;  // children of the edited r taken after it
  };
  const Case kCases[] = {
      {"a node removed", "<r><a/><b/><c/><d/><e/></r>", "*[count(preceding-sibling::*) mod 2 = 0]", {0, 2},
       [](const Node& r) { r.traversal()->removeNode(childAt(r, {0})); }, {2}},
      {"text replaced", "<r><a>x</a><b>y</b><c/><d/></r>", "*[count(preceding-sibling::*[. = 'x']) = 1]", {1},
       [](const Node& r) {
         // Offset 0 with length -1 replaces the whole text.
         r.traversal()->replaceText(childAt(r, {0, 0}), 0, -1, str("y"));
         r.traversal()->replaceText(childAt(r, {1, 0}), 0, -1, str("x"));
       },
       {2, 3}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Parsed parsed = parseXML(c.xml);
    Node r = childAt(parsed.root, {0});
    uft::Value expression;
    xpath::parseExpression(&expression, c.expression);
    ASSERT_FALSE(expression.isNull());
    intptr_t state = 0;
    Node out;
    for (int k : c.before) {
      Link::nextTarget(&out, expression, r, &state);
      EXPECT_TRUE(out.sameNode(childAt(r, {k}))) << k;
    }
    c.edit(r);
    for (int k : c.after) {
      Link::nextTarget(&out, expression, r, &state);
      EXPECT_TRUE(out.sameNode(childAt(r, {k}))) << k;
    }
    Link::endTargets(expression, r, state);
  }
}

// A layer that counts the sibling moves made through it; it shows the
// tree beneath unchanged, so the tree's write generation is its own.
class SiblingMoveCounter final : public TestLayer {
 public:
  using TestLayer::TestLayer;
  void createDelegatingTraversal(uft::Value* out, const Node& node, const uft::Value& key) override {
    *out = TraversalRef::make(new Counting(this, node.traversal(), key));
  }
  // Releases what createDelegatingTraversal allocated. The property under the traversal's key is
  // cleared on the target first, so the target does not keep a deleted wrapper.
  void traversalReleased(DelegatingTraversal* traversal) override {
    traversal->target()->setTraversalProperty(traversal->key(), uft::Value());
    delete traversal;
  }

  int64_t moves = 0;

 private:
  class Counting final : public DelegatingTraversal {
   public:
    Counting(SiblingMoveCounter* layer, Traversal* target, const uft::Value& key)
        : DelegatingTraversal(layer, target, key), m_layer(layer) {}
    bool moveToSibling(Node& node, int offset, bool elementsOnly) override {
      // Counts distance and not calls: a move by -3 adds 3, so long jumps cannot hide work.
      m_layer->moves += offset < 0 ? -offset : offset;
      return DelegatingTraversal::moveToSibling(node, offset, elementsOnly);
    }
    bool writeGeneration(uint32_t* generation) override { return target()->writeGeneration(generation); }

   private:
    // Not owned; the layer must outlive the traversals it makes, since each move writes to its
    // counter.
    SiblingMoveCounter* m_layer;
  };
};

// Taking a link's targets one call at a time over an unchanged tree counts
// each sibling once: the sibling moves grow with the children, not with
// their square.
TEST(KorvelLinksTest, XPathLinkTargetsCountSiblingsOnceOverAnUnchangedTree) {
  uft::Value expression;
  xpath::parseExpression(&expression, "*[count(preceding-sibling::*) mod 2 = 0]");
  ASSERT_FALSE(expression.isNull());
  // Starts from the layer's root, so that r and every step taken from it go through the counting
  // traversal.
  auto movesFor = [&](int children) {
    std::string xml = "<r>";
    for (int i = 0; i < children; ++i) xml += "<c/>";
    Parsed parsed = parseXML(xml + "</r>");
    SiblingMoveCounter layer(parsed.dom.get());
    Node r;
    layer.getRootNode(&r);
    r.traversal()->moveToChild(r, 0, true);
    int targets = 0;
    intptr_t state = 0;
    Node out;
    for (Link::nextTarget(&out, expression, r, &state); !out.isNull(); Link::nextTarget(&out, expression, r, &state))
      ++targets;
    // Children with 0, 2, 4 and so on before them match, so 300 children give 150 targets.
    EXPECT_EQ(targets, children / 2);
    return layer.moves;
  };
  const int64_t few = movesFor(300), twice = movesFor(600);
  // A count of zero would mean that the evaluation went past the layer, and the bound below would
  // then hold trivially.
  EXPECT_GT(few, 0);
  // Twice the children should cost about twice the moves, while counting siblings anew for each
  // target would cost about four times as many. The bound of 2.5 lies between; multiplying before
  // dividing keeps the half in integer arithmetic.
  EXPECT_LE(twice, few * 5 / 2);
}

TEST(KorvelLinksTest, DelegatingLinksKeepTheirTargetsInTheLayer) {
  Parsed parsed = parseXML("<r><a/><b/></r>");
  TestLayer layer(parsed.dom.get());
  uft::Value expression;
  xpath::parseExpression(&expression, "b");
  uft::Value link = DelegatingDOMLink::make(expression);
  EXPECT_EQ(textOf(DelegatingDOMLink::make(str("abc")).toString()),
            "mdom::DelegatingDOMLink[abc]");
  Node r;
  layer.getRootNode(&r);
  r.traversal()->moveToChild(r, 0, true);
  Node out;
  Link::target(&out, link, r);
  ASSERT_FALSE(out.isNull());
  // The target has the same handle as b in the document beneath, but the layer's traversal.
  // Further moves from it stay in the layer.
  EXPECT_EQ(out.handle(), childAt(parsed.root, {0, 1}).handle());
  EXPECT_EQ(out.traversal(), r.traversal());
}

TEST(KorvelLinksTest, GenericAttributeValuesPrintTheirText) {
  Parsed parsed = parseXML("<r><a/></r>");
  Node a = childAt(parsed.root, {0, 0});
  a.traversal()->setAttribute(a, AttrConfig::plainId(), str("x"));
  a.traversal()->setAttribute(a, idLinkConfig(), str("#x"));
  uft::Value link;
  a.traversal()->getAttribute(&link, a, idLinkConfig());
  uft::Value generic = GenericAttributeValue::make(link, str("see #x"));
  EXPECT_EQ(textOf(generic.toString()), "see #x");
  // The wrapper answers as the value inside it does: it counts as a link and leads to the same
  // target, while its text is the one given to make. The element a is its own target, as it
  // carries both the id and the link.
  EXPECT_TRUE(Link::isLink(generic));
  Node out;
  Link::target(&out, generic, a);
  EXPECT_TRUE(out.sameNode(a));
  EXPECT_EQ(textOf(GenericAttributeValue::make(uft::Value::fromInt(3), str("3")).toString()), "3");
}

}  // namespace
}  // namespace mdom
