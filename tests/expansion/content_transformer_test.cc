// Placeholders: the host's children in the mode "context" names, one linked
// node with "ref", and nothing where the splice has no host; XBL insertion
// points: the nodes assigned to them, else the host's children.

#include "expansion/content_transformer.h"

#include <gtest/gtest.h>

#include "expansion/path_step.h"
#include "expansion/template_transformer.h"
#include "foundation/tuple.h"
#include "path_step_test_util.h"
#include "template_test_util.h"

namespace xda {
namespace {

using test::child;
using test::kContentMode;
using test::parent;
using test::Templated;
using test::TemplateFixture;

// root > [xda:content with the given attribute pairs, text "t"].
TemplateFixture placeholderWith(std::vector<uft::Value> pairs) {
  return TemplateFixture({{-1, nameIdOf(kXdaContainer), {}},
                          {0, nameIdOf(kXdaContent), std::move(pairs)},
                          {0, mdom::kTextNode, {test::config(3), test::atom("t")}}},
                         {1});
}

TEST(ContentTransformerTest, TheHostsChildrenInTheModeOfContext) {
  test::defineVocabulary();
  struct Case {
    const char* what;
    std::vector<uft::Value> pairs;
    int32_t mode;
  };
  const Case cases[] = {
      {"no context: mode 0", {}, 0},
      {"context 3", {test::config(353), uft::Value::fromInt(3)}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemplateFixture shape = placeholderWith(c.pairs);
    TemplateTransformer transformer(shape.record(0), shape.compiled.entries, 1);
    Templated page(&transformer);
    mdom::Node placeholder = child(page.body(), 0);
    EXPECT_EQ(placeholder.traversal()->childCount(placeholder, false), 2);
    EXPECT_EQ(placeholder.traversal()->childCount(placeholder, true), 2);
    mdom::Node p = child(placeholder, -1);
    EXPECT_EQ(test::textOf(test::attribute(p, mdom::AttrConfig::plainId())), "b");
    EXPECT_EQ(static_cast<SplicerTraversal*>(p.traversal())->mode(), c.mode);
    EXPECT_EQ(parent(p), placeholder);
    mdom::Node past = placeholder;
    EXPECT_TRUE(past.traversal()->moveToChild(past, 2, false));
    EXPECT_TRUE(past.isNull());
  }
}

TEST(ContentTransformerTest, ARefShowsTheOneLinkedNode) {
  test::defineVocabulary();
  TemplateFixture linked = placeholderWith({});
  const uft::Value ref = test::config(360);
  linked.record(1)->attributes = uft::Dict::create(1);
  *uft::Dict::lookup(linked.record(1)->attributes, ref, uft::kLookupFindOrInsert) =
      TemplateLink::make(linked.record(2));
  TemplateTransformer transformer(linked.record(0), linked.compiled.entries, 1);
  Templated page(&transformer);
  mdom::Node placeholder = child(page.body(), 0);
  EXPECT_EQ(placeholder.traversal()->childCount(placeholder, false), 1);
  for (int index : {0, 1, -1}) {
    SCOPED_TRACE(index);
    mdom::Node shown = child(placeholder, index);
    EXPECT_EQ(shown.handle(), reinterpret_cast<uintptr_t>(linked.record(2)));
    EXPECT_EQ(parent(shown), placeholder);
    mdom::Node next = shown;
    next.traversal()->moveToSibling(next, 1, false);
    EXPECT_TRUE(next.isNull()) << "the linked node is the root of what is placed";
  }
  // A ref that designates nothing shows nothing.
  *uft::Dict::lookup(linked.record(1)->attributes, ref, uft::kLookupFindOrInsert) =
      test::atom("nothing");
  Templated unresolved(&transformer);
  mdom::Node empty = child(unresolved.body(), 0);
  EXPECT_EQ(empty.traversal()->childCount(empty, false), 0);
  EXPECT_TRUE(child(empty, 0).isNull());
}

TEST(ContentTransformerTest, APlaceholderWithoutAHostShowsNothing) {
  test::ScopedTransformer plainBody(kXhtmlBody, test::kBodyMode, nullptr);
  test::Expanded doc(
      "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>one</p></body></html>");
  mdom::Node p = test::at(doc.splicedRoot(), {0, 0, 0});
  auto* splice = static_cast<SplicerTraversal*>(p.traversal());
  ASSERT_TRUE(splice->site().host.isNull());
  ContentTransformer transformer;
  EXPECT_EQ(transformer.childCount(*splice, p, false), 0);
  mdom::Node node = p;
  EXPECT_TRUE(transformer.toChild(kContentMode, *splice, node, 0, false));
  EXPECT_TRUE(node.isNull());
  mdom::Node inner;
  transformer.innerNodeOf(inner, *splice, p, p, nullptr);
  EXPECT_TRUE(inner.isNull());
}

// A body whose template is root > [xbl:content, text], the insertion point
// served by an XBL content transformer.
class InsertionPointTest : public ::testing::Test {
 protected:
  TemplateFixture shape{{{-1, nameIdOf(kXdaContainer), {}},
                         {0, nameIdOf(kXblContent), {}},
                         {0, mdom::kTextNode, {test::config(3), test::atom("t")}}},
                        {1}};
  TemplateTransformer bodyTemplate{shape.record(0), shape.compiled.entries, 1};
  XBLContentTransformer insertionPoints;
  test::ScopedTransformer xblRule{kXblContent, kContentMode, &insertionPoints};
  Templated page{&bodyTemplate};
  mdom::Node point = child(page.body(), 0);

  // References to the expanded paragraphs of the given ids, in that order.
  uft::Value assigned(std::initializer_list<int> paragraphs) {
    std::vector<uft::Value> references;
    for (int i : paragraphs) {
      mdom::Node p = test::at(page.doc.expandedRoot(), {0, 0, i});
      uft::Value reference;
      p.traversal()->getReference(&reference, p, mdom::kStrongReference);
      references.push_back(reference);
    }
    return uft::Tuple::fromArray(references.data(), references.size());
  }
  void assign(const uft::Value& nodes) {
    auto* splice = static_cast<SplicerTraversal*>(point.traversal());
    setAssignedNodes(mdom::Node(point.handle(), splice->target()), nodes);
  }
  static std::string idOf(const mdom::Node& node) {
    return test::textOf(test::attribute(node, mdom::AttrConfig::plainId()));
  }
};

TEST_F(InsertionPointTest, WithoutAssignedNodesTheHostsChildrenShow) {
  for (bool elementsOnly : {false, true}) {
    EXPECT_EQ(point.traversal()->childCount(point, elementsOnly), 2);
  }
  mdom::Node b = child(point, 1);
  EXPECT_EQ(idOf(b), "b");
  EXPECT_EQ(static_cast<SplicerTraversal*>(b.traversal())->mode(), kContentMode);
  EXPECT_EQ(parent(b), point);
  EXPECT_TRUE(child(point, 2).isNull());
}

TEST_F(InsertionPointTest, AssignedNodesShowInTheirOrderThroughContentPlaceholders) {
  assign(assigned({1, 0, 1}));
  for (bool elementsOnly : {false, true}) {
    EXPECT_EQ(point.traversal()->childCount(point, elementsOnly), 3);
  }
  const char* const ids[] = {"b", "a", "b"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    mdom::Node item = child(point, i);
    // An xda:content of the list, shown as the container its rule names.
    EXPECT_EQ(item.traversal()->nodeType(item), static_cast<int>(nameIdOf(kXdaContainer)));
    EXPECT_EQ(parent(item), point);
    mdom::Node shown = child(item, 0);
    EXPECT_EQ(idOf(shown), ids[i]);
    EXPECT_EQ(parent(shown), item);
  }
  // Distributed anew: the list follows.
  assign(assigned({0}));
  EXPECT_EQ(point.traversal()->childCount(point, false), 1);
  EXPECT_EQ(idOf(child(child(point, 0), 0)), "a");
}

TEST_F(InsertionPointTest, PathsEnterTheHostsChildrenButNotAssignedNodes) {
  auto* splice = static_cast<SplicerTraversal*>(point.traversal());
  // The insertion point one layer down, then the host's child p b.
  test::OwnedNodeList path({mdom::Node(point.handle(), splice->target()),
                            test::at(page.doc.expandedRoot(), {0, 0, 1})});
  auto stepOf = [&]() {
    return std::unique_ptr<PathStep>(insertionPoints.pathStep(kContentMode, path, 0, point, nullptr));
  };
  std::unique_ptr<PathStep> step = stepOf();
  ASSERT_NE(step, nullptr);
  mdom::Node last;
  step->nodeList()->last(&last);
  EXPECT_EQ(idOf(last), "b");
  EXPECT_EQ(parent(last), point);
  EXPECT_EQ(step->nodeList()->length(), 1);
  assign(assigned({0}));
  EXPECT_EQ(stepOf(), nullptr);
}

TEST(InsertionPointWithoutHostTest, ShowsNothing) {
  test::ScopedTransformer plainBody(kXhtmlBody, test::kBodyMode, nullptr);
  test::Expanded doc(
      "<html xmlns='http://www.w3.org/1999/xhtml'><body><p>one</p></body></html>");
  mdom::Node p = test::at(doc.splicedRoot(), {0, 0, 0});
  auto* splice = static_cast<SplicerTraversal*>(p.traversal());
  XBLContentTransformer transformer;
  EXPECT_EQ(transformer.childCount(*splice, p, false), 0);
  mdom::Node node = p;
  EXPECT_TRUE(transformer.toChild(kContentMode, *splice, node, 0, false));
  EXPECT_TRUE(node.isNull());
}

}  // namespace
}  // namespace xda
