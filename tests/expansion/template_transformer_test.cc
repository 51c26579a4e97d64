// The template transformer over the splicing layer: a templated element's
// children are the template's, placeholders bring the element's own children
// in, ids find template nodes, and paths continue through the placeholders.

#include "expansion/template_transformer.h"

#include <gtest/gtest.h>

#include <memory>

#include "dom/node_list.h"
#include "expansion/path_step.h"
#include "expansion_test_util.h"
#include "template_test_util.h"

namespace xda {
namespace {

using test::Expanded;
using test::ScopedTransformer;
using test::TemplateFixture;

using test::child;
using test::kContentMode;
using test::kDocument;
using test::parent;
using test::Templated;

// Maps a single id to the row of the record that carries it, counted from 0 with the template's
// root as row 0.
uft::Value idMap(const char* id, int row) {
  uft::Value pairs[] = {test::atom(id), uft::Value::fromInt(row)};
  uft::Value map = uft::Dict::fromPairs(pairs, 1);
  return map;
}

// root > [xda:content, text "t"]; the text carries id "t".
TemplateFixture placeholderTemplate() {
  test::defineVocabulary();  // the configurations first
  // Row 2 is the text, which is the number idMap gives for "t". The last list marks row 1 as the
  // placeholder entry.
  return TemplateFixture({{-1, nameIdOf(kXdaContainer), {test::atom("idMap"), idMap("t", 2)}},
                          {0, nameIdOf(kXdaContent), {}},
                          {0, mdom::kTextNode, {test::config(3), test::atom("t")}}},
                         {1});
}

// Walks down from the templated body through the placeholder to the body's own paragraphs, then up
// again, and checks that a second walk reuses the splices of the first.
TEST(TemplateTransformerTest, TheTemplatesChildrenStandInPlaceOfTheElements) {
  TemplateFixture shape = placeholderTemplate();
  // The body's rule only borrows the transformer, and the transformer the records. Both are
  // declared before the page so that they outlive it.
  TemplateTransformer transformer(shape.record(0), nullptr, 0);
  Templated page(&transformer);
  mdom::Node body = page.body();
  // The spliced body answers with the name of the template's root, not with its own.
  ASSERT_EQ(test::localName(body), "container");
  EXPECT_EQ(body.traversal()->childCount(body, false), 2);
  mdom::Node placeholder = child(body, 0);
  // Spliced nodes keep the handle of the record they show, so a test can recognise the row by its
  // address, while the traversal is the splice's and not the template DOM's.
  EXPECT_EQ(placeholder.handle(), reinterpret_cast<uintptr_t>(shape.record(1)));
  EXPECT_EQ(test::localName(placeholder), "container");
  EXPECT_EQ(static_cast<SplicerTraversal*>(placeholder.traversal())->mode(), kContentMode);
  mdom::Node text = child(body, 1);
  EXPECT_EQ(text.traversal()->nodeType(text), mdom::kTextNode);
  uft::Value value;
  text.traversal()->textValue(&value, text, 0, -1);
  EXPECT_EQ(test::textOf(value), "t");
  mdom::Node none = body;
  // Unlike a move inside the template DOM, this one returns true, which says that the node was
  // assigned as a whole. Here it was assigned null, because only children 0 and 1 exist.
  EXPECT_TRUE(none.traversal()->moveToChild(none, 2, false));
  EXPECT_TRUE(none.isNull());
  EXPECT_EQ(child(body, 1).traversal(), text.traversal()) << "one splice per element";
  EXPECT_EQ(parent(placeholder), body);
  // The placeholder shows the body's own children, whose parent it is.
  ASSERT_EQ(placeholder.traversal()->childCount(placeholder, false), 2);
  // The second child is the body's paragraph with id "b". Its parent is the placeholder, so the
  // way up retraces the way down.
  mdom::Node p = child(placeholder, 1);
  EXPECT_EQ(test::localName(p), "p");
  EXPECT_EQ(test::textOf(test::attribute(p, mdom::AttrConfig::plainId())), "b");
  EXPECT_EQ(parent(p), placeholder);
  // Walking again makes no new splices.
  int32_t splices = page.doc.processor->splicerDOM()->liveSplices();
  // The earlier nodes are still held, so their splices exist and must be found again. Equal nodes
  // and an unchanged count show that none was added.
  EXPECT_EQ(child(child(page.body(), 0), 1), p);
  EXPECT_EQ(page.doc.processor->splicerDOM()->liveSplices(), splices);
}

TEST(TemplateTransformerTest, IdsFindTemplateNodes) {
  TemplateFixture shape = placeholderTemplate();
  TemplateTransformer transformer(shape.record(0), nullptr, 0);
  Templated page(&transformer);
  mdom::Node body = page.body();
  auto* splice = static_cast<SplicerTraversal*>(body.traversal());
  mdom::Node found = body;
  // The node passed in is overwritten: on success with the record's node, on failure with null
  // alongside the false result. The caller must not count on keeping its old value.
  EXPECT_TRUE(transformer.nodeById(kContentMode, *splice, found, test::atom("t")));
  EXPECT_EQ(found.handle(), reinterpret_cast<uintptr_t>(shape.record(2)));
  EXPECT_NE(dynamic_cast<TemplateDOM*>(found.traversal()), nullptr) << "not spliced";
  mdom::Node missing = body;
  EXPECT_FALSE(transformer.nodeById(kContentMode, *splice, missing, test::atom("x")));
  EXPECT_TRUE(missing.isNull());
}

TEST(TemplateTransformerTest, PlaceholdersOfOneTemplateKeepTheirNodePropertiesApart) {
  const uft::Value key = test::atom("mark");
  // Both placeholders are in the template in each round; only the number of entries told to the
  // transformer changes. With one entry the second placeholder reads the mark set through the
  // first, with two it reads null.
  for (int placeholders : {1, 2}) {
    SCOPED_TRACE(placeholders);
    TemplateFixture two({{-1, nameIdOf(kXdaContainer), {}},
                         {0, nameIdOf(kXdaContent), {}},
                         {0, nameIdOf(kXdaContent), {}}},
                        {1, 2});
    TemplateTransformer transformer(two.record(0), two.compiled.entries, placeholders);
    Templated page(&transformer);
    mdom::Node first = child(child(page.body(), 0), 0);
    mdom::Node second = child(child(page.body(), 1), 0);
    // Both ways lead to the same paragraph, so the handles cannot tell the two apart and the
    // traversals have to.
    ASSERT_EQ(first.handle(), second.handle());
    first.traversal()->setNodeProperty(first, key, uft::Value::fromInt(1));
    uft::Value seen;
    second.traversal()->getNodeProperty(&seen, second, key);
    EXPECT_EQ(seen.isNull(), placeholders == 2);
  }
}

// Gives a paragraph of the expanded document before splicing. Paths start from such nodes and are
// then carried over to the spliced tree.
mdom::Node expandedP(Expanded& doc, int index) {
  return test::at(doc.expandedRoot(), {0, 0, index});
}

// A step offers several alternatives one after another: first a route through each placeholder
// entry, then, in mode 9 only, the foreign object. That comes last although its parent, row 2,
// stands before the second placeholder.
TEST(TemplateTransformerTest, PathsContinueThroughEachPlaceholderThenTheForeignObject) {
  test::defineVocabulary();
  TemplateFixture shape({{-1, nameIdOf(kXdaContainer), {}},
                         {0, nameIdOf(kXdaContent), {}},
                         {0, nameIdOf(kAtfBlock), {}},
                         {0, nameIdOf(kXdaContent), {test::config(353), uft::Value::fromInt(3)}},
                         {2, nameIdOf(kAtfForeignObjectInline), {}}},
                        {1, 3});
  TemplateTransformer transformer(shape.record(0), shape.compiled.entries, 2);
  Templated page(&transformer);
  mdom::Node body = page.body();
  mdom::AncestorPath path(expandedP(page.doc, 1), mdom::Node());
  ASSERT_EQ(path.length(), 4);  // document, html, body, p
  for (int outputMode : {kContentMode, 9}) {
    SCOPED_TRACE(outputMode);
    // Index 2 is the body's place in the path, so the paragraph at 3 is what remains to be
    // matched. The caller takes ownership of the returned step.
    std::unique_ptr<PathStep> step(transformer.pathStep(outputMode, path, 2, body, nullptr));
    ASSERT_NE(step, nullptr);
    for (int placeholder : {1, 3}) {
      SCOPED_TRACE(placeholder);
      mdom::NodeList* list = step->nodeList();
      ASSERT_NE(list, nullptr);
      // The list holds the placeholder and, below it, the paragraph, yet the step's length is 1:
      // the placeholder belongs to the template and uses up nothing of the path.
      ASSERT_EQ(list->length(), 2);
      mdom::Node top;
      list->item(&top, 0);
      EXPECT_EQ(top.handle(), reinterpret_cast<uintptr_t>(shape.record(placeholder)));
      EXPECT_EQ(parent(top), body);
      mdom::Node last;
      list->last(&last);
      EXPECT_EQ(test::textOf(test::attribute(last, mdom::AttrConfig::plainId())), "b");
      EXPECT_EQ(parent(last), top);
      // The second placeholder carries the value 3 in its attributes and shows the paragraph in
      // that mode. The first carries none, which gives mode 0.
      EXPECT_EQ(static_cast<SplicerTraversal*>(last.traversal())->mode(), placeholder == 3 ? 3 : 0);
      EXPECT_EQ(step->length(), 1);
      EXPECT_FALSE(step->isFinal());
      EXPECT_TRUE(step->value().isNull());
      bool more = step->advance();
      // The first alternative always has a successor. After the second, advance succeeds only in
      // mode 9, where the foreign object is still to come.
      EXPECT_EQ(more, placeholder == 1 || outputMode == 9);
    }
    if (outputMode != 9) {
      // Once advance has returned false there is no list left, so callers must check for null
      // before using it.
      EXPECT_EQ(step->nodeList(), nullptr);
      continue;
    }
    // In mode 9 the template's foreign object ends the match.
    EXPECT_TRUE(step->isFinal());
    mdom::Node last;
    step->nodeList()->last(&last);
    // Row 4 lies inside the block of row 2, so the search for it goes deeper than the root's
    // children.
    EXPECT_EQ(last.handle(), reinterpret_cast<uintptr_t>(shape.record(4)));
    EXPECT_FALSE(step->advance());
    EXPECT_EQ(step->nodeList(), nullptr);
  }
}

TEST(TemplateTransformerTest, APathInsideTheInstanceIsPlacedUnderTheElement) {
  TemplateFixture shape = placeholderTemplate();
  TemplateTransformer transformer(shape.record(0), nullptr, 0);
  Templated page(&transformer);
  mdom::Node body = page.body();
  mdom::Node text = child(body, 1);
  // Takes the splice off the text node: the handle stays, but the traversal is now the template
  // DOM behind the splice. A path built from it ends at the template's root and does not reach the
  // body.
  mdom::Node inner(text.handle(), static_cast<SplicerTraversal*>(text.traversal())->target());
  mdom::AncestorPath path(inner, mdom::Node());  // template root, text
  // Index 0 is the template's root, which the body stands for. Only the text below it is left, so
  // the list has one node, and that must equal the spliced text reached by walking.
  std::unique_ptr<PathStep> step(transformer.pathStep(kContentMode, path, 0, body, nullptr));
  ASSERT_NE(step, nullptr);
  ASSERT_EQ(step->nodeList()->length(), 1);
  mdom::Node placed;
  step->nodeList()->last(&placed);
  EXPECT_EQ(placed, text);
  EXPECT_FALSE(step->advance());
  EXPECT_EQ(step->nodeList(), nullptr);
}

TEST(TemplateTransformerTest, TheForeignObjectIsTheFirstInDocumentOrder) {
  test::defineVocabulary();
  struct Case {
    const char* what;
    TemplateFixture shape;
    int want;  // row, -1 for none
  };
  const uft::Value computedBlock[] = {test::config(test::kNodeType),
                                      uft::Value::fromInt(static_cast<int32_t>(nameIdOf(kAtfForeignObjectBlock)))};
  // In the depth-first case row 3 lies inside row 1 and so comes before row 2 in the document,
  // despite its higher number. The fixtures must be built in place or moved: the records point to
  // each other, and a copy would keep pointers into the records it was copied from.
  Case cases[] = {
      {"the root itself", TemplateFixture({{-1, nameIdOf(kAtfForeignObjectBlock), {}}}), 0},
      {"depth first", TemplateFixture({{-1, nameIdOf(kXdaContainer), {}},
                                       {0, nameIdOf(kAtfBlock), {}},
                                       {0, nameIdOf(kAtfForeignObjectInline), {}},
                                       {1, nameIdOf(kAtfForeignObjectBlock), {}}}),
       3},
      {"a computed type", TemplateFixture({{-1, nameIdOf(kXdaContainer), {}},
                                           {0, nameIdOf(kXdaChameleon),
                                            {computedBlock[0], computedBlock[1]}}}),
       1},
      {"none", TemplateFixture({{-1, nameIdOf(kXdaContainer), {}}, {0, mdom::kTextNode, {}}}), -1},
  };
  Expanded doc(kDocument);
  mdom::Node host = test::at(doc.splicedRoot(), {0, 0});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one host, but each has its own template and so its own instance. The root
    // node keeps that instance in place during the search.
    TemplateDOM* dom = TemplateDOM::forNode(host, &c.shape.compiled);
    mdom::Node root;
    dom->getRootNode(&root);
    mdom::Node found = TemplateTransformer::findForeignObject(dom, c.shape.record(0));
    EXPECT_EQ(found.handle(), c.want < 0 ? 0 : reinterpret_cast<uintptr_t>(c.shape.record(c.want)));
  }
}

TEST(NodePathStepTest, OneAlternativeOfLengthOne) {
  Expanded doc(kDocument);
  // The step takes over the path it is given. It offers that path once, so the first advance ends
  // it and leaves no list.
  NodePathStep step(std::make_unique<mdom::AncestorPath>(expandedP(doc, 0), mdom::Node()));
  ASSERT_NE(step.nodeList(), nullptr);
  EXPECT_EQ(step.length(), 1);
  EXPECT_FALSE(step.isFinal());
  EXPECT_TRUE(step.value().isNull());
  EXPECT_FALSE(step.advance());
  EXPECT_EQ(step.nodeList(), nullptr);
}

}  // namespace
}  // namespace xda
