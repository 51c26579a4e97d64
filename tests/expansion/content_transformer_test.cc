// Placeholders: the host's children in the mode "context" names, one linked
// node with "ref", and nothing where the splice has no host.

#include "expansion/content_transformer.h"

#include <gtest/gtest.h>

#include "expansion/template_transformer.h"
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
  test::defineMiniVocabulary();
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
  test::defineMiniVocabulary();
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

}  // namespace
}  // namespace xda
