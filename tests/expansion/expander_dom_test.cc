// Views and change flags of the expanding layer.

#include "expansion/expander_dom.h"

#include <gtest/gtest.h>

#include <functional>

#include "expansion_test_util.h"
#include "foundation/struct_descriptor.h"
#include "vocabulary/attribute_ordinals.h"

namespace xda {
namespace {

using test::Expanded;

// By element indexes the body is {0, 1}, the div {0, 1, 0} with its paragraph "one" at {0, 1, 0,
// 0}, and the paragraph "two" is {0, 1, 1}.
constexpr const char* kPage =
    "<html xmlns='http://www.w3.org/1999/xhtml'><head/><body><div><p>one</p></div>"
    "<p>two</p></body></html>";

// Counts the change notices and keeps the node of the latest one; the other two notices are
// ignored.
class CountingObserver final : public mdom::ChangeObserver {
 public:
  void nodeChanged(const mdom::Node& root) override {
    ++calls;
    last = root;
  }
  void documentReferenced(const uft::Value&) override {}
  void documentNotice(intptr_t) override {}
  int calls = 0;
  mdom::Node last;
};

int flagsOf(const mdom::Node& node) { return node.traversal()->changeFlags(node); }

TEST(ExpanderDomTest, FirstChangeMarksUnmarkedAncestorsUpToAMarkedOne) {
  Expanded doc(kPage);
  ExpanderDOM* layer = doc.processor->expanderDOM();
  // Starts from zero, so that the flags read below come only from the marks made here.
  layer->clearChanges();
  CountingObserver observer;
  layer->setChangeObserver(&observer);
  mdom::Node root = doc.expandedRoot();
  mdom::Node body = test::at(root, {0, 1});
  mdom::Node inner = test::at(body, {0, 0});
  // The mark climbs from the paragraph "one" through the div, body and html to the root. None of
  // them was marked, so it reaches the top and the observer is called once, with the root.
  inner.traversal()->markChanged(inner, 4);
  EXPECT_EQ(flagsOf(inner), 5);  // the stored 1 reads back as 4 | 1
  EXPECT_EQ(flagsOf(body), 1);   // a descendant changed
  EXPECT_EQ(flagsOf(root), 1);
  EXPECT_EQ(observer.calls, 1);
  EXPECT_EQ(observer.last, root);
  // A second chain stops at the marked body: the observer hears nothing.
  mdom::Node second = test::at(body, {1});
  // The climb ends at the body, which already reads 1, so the root is not reached a second time.
  second.traversal()->markChanged(second, 4);
  EXPECT_EQ(observer.calls, 1);
  // "Everything changed" stays, whatever comes after.
  second.traversal()->markChanged(second, 2);
  second.traversal()->markChanged(second, 4);
  // 3 is 2 | 1: the later 4 neither replaces the 2 nor adds to it, which would have read 7.
  EXPECT_EQ(flagsOf(second), 3);
  // Replaced content reads as everything changed for an element only.
  mdom::Node text = test::at(body, {0, 0});
  text.traversal()->moveToChild(text, 0, false);
  ASSERT_EQ(mdom::nodeKind(text.traversal()->nodeType(text)), mdom::kTextNode);
  text.traversal()->markChanged(text, mdom::kChangedReplaced);
  EXPECT_EQ(flagsOf(text), mdom::kChangedReplaced | 1);
  mdom::Node div = test::at(body, {0});
  div.traversal()->markChanged(div, mdom::kChangedReplaced);
  // The div already read 1 from the change below it. Marked as replaced, an element reads 2 | 1,
  // while the text above keeps the replaced flag itself.
  EXPECT_EQ(flagsOf(div), 3);
  layer->clearChanges();
  for (const mdom::Node* node : {&root, &body, &inner, &second, &text, &div}) {
    EXPECT_EQ(flagsOf(*node), 0);
  }
  // The observer is declared after doc and so destroyed before it; the layer must let go of the
  // pointer first.
  layer->setChangeObserver(nullptr);
}

// Once the document has loaded, every change that can alter the text or the
// computed styles of the tree raises the layer's change count, whichever
// tree it was made through and whether or not a change is already marked;
// reading the tree does not.
TEST(ExpanderDomTest, ChangeCountFollowsEveryChangeOfTextOrStyle) {
  Expanded doc(kPage);
  doc.processor->documentLoad().attachUserStyleSheet(doc.source.root);
  ExpanderDOM* layer = doc.processor->expanderDOM();
  mdom::Node body = test::at(doc.expandedRoot(), {0, 1});
  mdom::Node paragraph = test::at(body, {1});
  mdom::Node text = paragraph;
  text.traversal()->moveToChild(text, 0, false);
  // The same paragraph in the source tree, for the changes made beneath the layer instead of
  // through it.
  const mdom::Node sourceParagraph = ExpanderDOM::sourceNodeOf(paragraph);
  const uft::Value style = test::config(kStyleOrdinal);
  // An empty node on the source traversal. The insertion case fills it in and the removal case
  // takes out the same node, so it has to outlive both.
  mdom::Node added(0, sourceParagraph.traversal());
  const uft::Value name = test::atom("p");
  struct Case {
    const char* change;
    std::function<void()> make;
  };
  // The cases run in table order on one document and some build on earlier ones: removal needs the
  // inserted element, and leaving needs the hover set just before. Keep such pairs in order when
  // adding cases.
  const Case cases[] = {
      {"text replaced", [&] { text.traversal()->replaceText(text, 0, 3, test::atom("six")); }},
      {"unknown attribute added in the source",
       [&] { sourceParagraph.traversal()->setAttribute(sourceParagraph, test::atom("data-note"), test::atom("n")); }},
      {"styled attribute added in the source",
       [&] {
         const mdom::Node sourceBody = ExpanderDOM::sourceNodeOf(body);
         sourceBody.traversal()->setAttribute(sourceBody, style, test::atom("color:blue"));
       }},
      {"attribute added through the layer",
       [&] { paragraph.traversal()->setAttribute(paragraph, style, test::atom("display:none")); }},
      {"attribute rewritten in the source",
       [&] { sourceParagraph.traversal()->setAttribute(sourceParagraph, style, test::atom("color:red")); }},
      {"element inserted",
       [&] {
         (void)added.traversal()->createNode(added, mdom::kElementNode, &name);
         added.traversal()->insertChild(ExpanderDOM::sourceNodeOf(body), added, nullptr);
       }},
      {"element removed", [&] { added.traversal()->removeNode(added); }},
      {"change marked in the layer", [&] { paragraph.traversal()->markChanged(paragraph, mdom::kChangedBelow); }},
      {"element hovered", [&] { doc.processor->interactiveState().setHovered(paragraph); }},
      {"hover left", [&] { doc.processor->interactiveState().setHovered(mdom::Node()); }},
      {"medium changed", [&] { doc.processor->environment().setMedium(test::atom("print")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Read anew for each case, so a change has to raise the count by itself. Marks from earlier
    // cases are not cleared, which covers changes to nodes already marked.
    const uint64_t before = layer->changeCount();
    c.make();
    // Only a rise is required, as one change may count more than once.
    EXPECT_GT(layer->changeCount(), before);
  }
  const uint64_t settled = layer->changeCount();
  // Walks the whole expanded tree and asks for display and visibility at its nodes; working these
  // out must not count as a change.
  for (mdom::Node node = doc.expandedRoot(); !node.isNull();) {
    (void)test::attribute(node, test::config(kDisplayOrdinal));
    (void)test::attribute(node, test::config(kVisibilityOrdinal));
    if (node.traversal()->step(doc.expandedRoot(), &node, mdom::kStepReportEntries) & mdom::kStepDone) break;
  }
  // Both calls set what is already in force: the hover was left and the medium made "print" by the
  // last two cases. Setting the same state again must leave the count alone.
  doc.processor->interactiveState().setHovered(mdom::Node());
  doc.processor->environment().setMedium(test::atom("print"));
  EXPECT_EQ(layer->changeCount(), settled);
}

TEST(ExpanderDomTest, HostedViewsKeepTheirOwnPropertiesAndLeaveAtTheirHost) {
  Expanded doc(kPage);
  ExpanderDOM* layer = doc.processor->expanderDOM();
  mdom::Node host = test::at(doc.expandedRoot(), {0, 1});  // the body
  mdom::Node shown = test::at(doc.source.root, {0, 1, 0});  // the div, shown in a view
  uft::Value viewKey = uft::Token::create();
  // Turns shown from a source node into a node of the view with this key and host. The handle
  // stays that of the source div, so the main view's div differs from it only in its traversal.
  layer->wrapIntoView(shown, viewKey, host);
  mdom::Node main = test::at(doc.expandedRoot(), {0, 1, 0});
  ASSERT_EQ(shown.handle(), main.handle());
  ASSERT_NE(shown.traversal(), main.traversal());
  // Separate node properties; the main view's are the source node's own.
  uft::Value key = test::atom("mark");
  shown.traversal()->setNodeProperty(shown, key, uft::Value::fromInt(1));
  // Written second under the same key, the 2 would overwrite the 1 if the two views shared their
  // properties. Reading the source node below also gives 2, since the main view stores there.
  main.traversal()->setNodeProperty(main, key, uft::Value::fromInt(2));
  EXPECT_EQ(test::attribute(shown, key), test::attribute(main, key));  // attributes are shared
  uft::Value a, b, c;
  shown.traversal()->getNodeProperty(&a, shown, key);
  main.traversal()->getNodeProperty(&b, main, key);
  mdom::Node source = test::at(doc.source.root, {0, 1, 0});
  source.traversal()->getNodeProperty(&c, source, key);
  EXPECT_EQ(a.asInt(), 1);
  EXPECT_EQ(b.asInt(), 2);
  EXPECT_EQ(c.asInt(), 2);
  // A null value on a view without properties creates nothing.
  mdom::Node other = test::at(doc.source.root, {0, 1, 1});
  layer->wrapIntoView(other, viewKey, host);
  other.traversal()->setNodeProperty(other, key, uft::Value());
  uft::Value none;
  other.traversal()->getNodeProperty(&none, other, key);
  EXPECT_TRUE(none.isNull());
  // Children stay in the view; the view's top leaves for its host; the root
  // is the main view's.
  mdom::Node child = test::at(shown, {0});
  EXPECT_EQ(child.traversal(), shown.traversal());
  mdom::Node up = shown;
  up.traversal()->moveToParent(up);
  EXPECT_EQ(up, host);
  mdom::Node top = child;
  // Goes past the view's top and its host to the root of the main view, not to the div where the
  // view begins.
  top.traversal()->moveToRoot(top);
  EXPECT_EQ(top, doc.expandedRoot());
}

TEST(ExpanderDomTest, NamesAndSourceNodes) {
  Expanded doc(kPage);
  mdom::Node p = test::at(doc.expandedRoot(), {0, 1, 1});
  EXPECT_EQ(test::localName(p), "p");
  mdom::Node text = p;
  text.traversal()->moveToChild(text, 0, false);
  EXPECT_EQ(test::localName(text), "#text");
  EXPECT_EQ(doc.processor->sourceNodeOf(p), test::at(doc.source.root, {0, 1, 1}));
  mdom::Node empty(0, p.traversal());
  EXPECT_EQ(doc.processor->sourceNodeOf(empty).traversal(), p.traversal());
}

TEST(ExpanderDomTest, RepeatedWalksMakeNoNewViewsOrSplices) {
  Expanded doc(kPage);
  auto walk = [&] {
    int count = 0;
    mdom::Node root = doc.filteredRoot();
    mdom::Node current;
    // The flags carry the state of the walk: the first call asks for a start, and later calls pass
    // back what the previous one returned. A null node ends the walk as well as the done flag.
    for (int flags = root.traversal()->step(root, &current, mdom::kStepStart | mdom::kStepReportEntries);
         (flags & mdom::kStepDone) == 0 && !current.isNull();
         flags = root.traversal()->step(root, &current, flags)) {
      ++count;
    }
    return count;
  };
  // The first walk creates the views and splices it needs, so the live counts are taken after it.
  // The second must visit as many nodes while reusing them, leaving both counts as they were.
  int first = walk();
  int32_t views = doc.processor->expanderDOM()->liveViews();
  int32_t splices = doc.processor->splicerDOM()->liveSplices();
  EXPECT_EQ(walk(), first);
  EXPECT_EQ(doc.processor->expanderDOM()->liveViews(), views);
  EXPECT_EQ(doc.processor->splicerDOM()->liveSplices(), splices);
}

}  // namespace
}  // namespace xda
