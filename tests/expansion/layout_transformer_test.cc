// The layout transformer: a flow root shows the result of its layout object,
// drives it from the processing pass, and maps nodes and paths between the
// result and the document. The layout object here is a stand-in answering a
// tiny page-set tree.

#include "expansion/layout_transformer.h"

#include <gtest/gtest.h>

#include <memory>

#include "dom/node_list.h"
#include "expansion/layout_hook.h"
#include "expansion/path_step.h"
#include "path_step_test_util.h"
#include "template_test_util.h"

namespace xda {
namespace {

using test::child;
using test::kBodyMode;
using test::kDocument;
using test::parent;
using test::ScopedTransformer;

constexpr const char* kResult =
    "<rvt:pageset xmlns:rvt='http://ns.trelvik.com/2004/rvt'><rvt:page><rvt:group/></rvt:page>"
    "<rvt:page/></rvt:pageset>";
constexpr int32_t kInnerMode = 8;
constexpr int32_t kOutputMode = 5;

// What the stand-in layout objects did and will answer.
struct Script {
  mdom::Node resultRoot;
  int status = 2;                 // relayout's answer
  enum { kPassThrough, kResultPath, kNoPath } translation = kPassThrough;
  Processor* environment = nullptr;
  int made = 0;
  int destroyed = 0;
  int relayouts = 0;
  mdom::Node lastView;
};

// A step over the result's first page and group that consumes two levels of
// the path.
class ResultStep final : public PathStep {
 public:
  explicit ResultStep(std::vector<mdom::Node> nodes)
      : m_list(std::make_unique<test::OwnedNodeList>(std::move(nodes))) {}
  bool advance() override {
    m_list.reset();
    return false;
  }
  mdom::NodeList* nodeList() override { return m_list.get(); }
  int length() override { return 2; }
  bool isFinal() override { return false; }
  uft::Value value() override { return uft::Value(); }

 private:
  std::unique_ptr<test::OwnedNodeList> m_list;
};

class StandInLayout final : public layout::LayoutHook {
 public:
  explicit StandInLayout(Script& script) : m_script(script) { ++script.made; }
  ~StandInLayout() override { ++m_script.destroyed; }

  void setEnvironment(Processor* processor) override { m_script.environment = processor; }
  void root(mdom::Node* out, const mdom::Node& view) override {
    m_script.lastView = view;
    *out = m_script.resultRoot;
  }
  int relayout(const mdom::Node&, int) override {
    ++m_script.relayouts;
    return m_script.status;
  }
  // Every node of the result stands for the whole view.
  void sourcePosition(mdom::Node* out, const mdom::Node& hostView, const mdom::Node&,
                      PositionContext*) override {
    *out = hostView;
  }
  PathStep* translationList(mdom::NodeList&, PositionContext*) override {
    switch (m_script.translation) {
      case Script::kPassThrough:
        return noPathStep();
      case Script::kResultPath:
        return new ResultStep({m_script.resultRoot, child(m_script.resultRoot, 0),
                               child(child(m_script.resultRoot, 0), 0)});
      default:
        return nullptr;
    }
  }

 private:
  Script& m_script;
};

class StandInLayoutTransformer final : public LayoutTransformer {
 public:
  StandInLayoutTransformer(uint32_t options, Script& script)
      : LayoutTransformer(options, kInnerMode), m_script(script) {}
  layout::LayoutHook* createLayoutObject(const ExpansionServices&) override { return new StandInLayout(m_script); }

 private:
  Script& m_script;
};

// An element transformer of the inner view that reports a fixed status.
class StatusTransformer final : public Transformer {
 public:
  explicit StatusTransformer(int status) : m_status(status) {}
  bool toChild(int, SplicerTraversal&, mdom::Node& node, int, bool) override {
    node.clear();
    return true;
  }
  int childCount(SplicerTraversal&, const mdom::Node&, bool) override { return 0; }
  void innerNodeOf(mdom::Node& out, SplicerTraversal&, const mdom::Node&, const mdom::Node&,
                   PositionContext*) override {
    out = mdom::Node();
  }
  int process(const mdom::Node&, int) override { return m_status; }
  PathStep* pathStep(int, mdom::NodeList&, int, const mdom::Node&, PositionContext*) override {
    return nullptr;
  }

 private:
  int m_status;
};

// A document whose body is laid out by a stand-in layout object over a
// separate result document; in the inner view the body has the given
// transformer, or none.
class LaidOut {
 public:
  explicit LaidOut(uint32_t options, Transformer* inner = nullptr)
      : result(kResult),
        transformer(options, script),
        m_rule(kXhtmlBody, kBodyMode, &transformer),
        m_innerRule(kXhtmlBody, kInnerMode, inner),
        doc(kDocument) {
    script.resultRoot = test::at(result.source.root, {0});
  }
  // The last view is a node of the document: it goes first.
  ~LaidOut() { script.lastView.clear(); }

  mdom::Node body() { return test::at(doc.splicedRoot(), {0, 0}); }

  test::Expanded result;
  Script script;
  StandInLayoutTransformer transformer;

 private:
  ScopedTransformer m_rule;
  ScopedTransformer m_innerRule;

 public:
  test::Expanded doc;
};

TEST(LayoutTransformerTest, TheResultRootIsTheOnlyChild) {
  LaidOut page(2);
  mdom::Node body = page.body();
  EXPECT_EQ(body.traversal()->childCount(body, false), 1);
  mdom::Node first = child(body, 0);
  for (int index : {0, 1, -1}) {
    SCOPED_TRACE(index);
    mdom::Node shown = child(body, index);
    EXPECT_EQ(shown.handle(), page.script.resultRoot.handle());
    EXPECT_EQ(shown.traversal(), first.traversal()) << "one result splice per element";
    EXPECT_EQ(parent(shown), body);
    EXPECT_EQ(static_cast<SplicerTraversal*>(shown.traversal())->mode(), kOutputMode);
  }
  EXPECT_EQ(page.script.made, 1) << "one layout object per element";
  EXPECT_EQ(page.script.environment, page.doc.processor.get());
  // The layout object saw the body in the inner mode, with no parent.
  auto* view = static_cast<SplicerTraversal*>(page.script.lastView.traversal());
  EXPECT_EQ(view->mode(), kInnerMode);
  EXPECT_EQ(page.script.lastView.handle(), body.handle());
  EXPECT_TRUE(parent(page.script.lastView).isNull());
}

TEST(LayoutTransformerTest, SingleChildModeShowsTheResultRootsChildren) {
  LaidOut page(4);
  mdom::Node body = page.body();
  EXPECT_EQ(body.traversal()->childCount(body, false), 2);
  mdom::Node refused = body;
  EXPECT_FALSE(refused.traversal()->moveToChild(refused, 1, false));
  EXPECT_TRUE(refused.isNull());
  mdom::Node firstPage = child(body, 0);
  EXPECT_EQ(test::localName(firstPage), "page");
  EXPECT_EQ(parent(firstPage), body);
  EXPECT_EQ(child(body, -1).handle(), child(page.script.resultRoot, -1).handle());
}

TEST(LayoutTransformerTest, ProcessAnswersTheLowerOfTheInnerPassAndTheLayout) {
  struct Case {
    const char* what;
    int relayout;
    int inner;  // 0: no transformer in the inner view
    int want;
  };
  const Case cases[] = {
      {"both complete", 2, 0, 2},
      {"layout still working", 1, 0, 1},
      {"inner view still loading", 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatusTransformer inner(c.inner);
    LaidOut page(2, c.inner != 0 ? &inner : nullptr);
    page.script.status = c.relayout;
    mdom::Node body = page.body();
    EXPECT_EQ(page.transformer.process(body, 1), c.want);
    EXPECT_EQ(page.script.relayouts, 1);
  }
}

TEST(LayoutTransformerTest, ResultNodesMapBackThroughTheLayoutObject) {
  LaidOut page(2);
  mdom::Node shown = child(page.body(), 0);
  mdom::Node inner = page.doc.processor->splicerDOM()->innerNodeOf(shown, nullptr);
  EXPECT_EQ(inner, test::at(page.doc.expandedRoot(), {0, 0}));
}

TEST(LayoutTransformerTest, TheStateOwnsItsLayoutObjectOnceAndCopiesDoNot) {
  Script script;
  {
    uft::Value state = TransformerRef::make(new StandInLayout(script));
    uft::Value copy = uft::Value::copyUnique(state);
    ASSERT_NE(copy.payload(), state.payload());
    EXPECT_EQ(TransformerRef::fromValue(copy)->layoutObject,
              TransformerRef::fromValue(state)->layoutObject);
    EXPECT_EQ(TransformerRef::fromValue(copy)->innerKey, TransformerRef::fromValue(state)->innerKey);
    EXPECT_EQ(test::textOf(state.toString()), "xda::TransformerRef");
  }
  EXPECT_EQ(script.destroyed, 1);
}

TEST(LayoutTransformerTest, PathsThroughTheLayoutResult) {
  LaidOut page(2);
  mdom::Node body = page.body();
  mdom::AncestorPath path(test::at(page.doc.expandedRoot(), {0, 0, 1}), mdom::Node());
  ASSERT_EQ(path.length(), 4);  // document, html, body, p
  // Passed through: the inner view's occurrence, and the state as value.
  page.script.translation = Script::kPassThrough;
  std::unique_ptr<PathStep> through(page.transformer.pathStep(kOutputMode, path, 2, body, nullptr));
  ASSERT_NE(through, nullptr);
  ASSERT_NE(through->nodeList(), nullptr);
  mdom::Node last;
  through->nodeList()->last(&last);
  EXPECT_EQ(test::textOf(test::attribute(last, mdom::AttrConfig::plainId())), "b");
  EXPECT_EQ(static_cast<SplicerTraversal*>(last.traversal())->mode(), kInnerMode);
  EXPECT_NE(TransformerRef::fromValue(through->value()), nullptr);
  EXPECT_EQ(through->value(), page.transformer.layoutStateOf(body));
  EXPECT_EQ(through->length(), 1);
  EXPECT_FALSE(through->advance());
  EXPECT_EQ(through->nodeList(), nullptr);
  // Into the result: its nodes found again under the element.
  page.script.translation = Script::kResultPath;
  std::unique_ptr<PathStep> into(page.transformer.pathStep(kOutputMode, path, 2, body, nullptr));
  ASSERT_NE(into->nodeList(), nullptr);
  ASSERT_EQ(into->nodeList()->length(), 3);
  mdom::Node top;
  into->nodeList()->item(&top, 0);
  EXPECT_EQ(top.handle(), page.script.resultRoot.handle());
  EXPECT_EQ(parent(top), body);
  into->nodeList()->last(&last);
  EXPECT_EQ(test::localName(last), "group");
  EXPECT_TRUE(into->value().isNull());
  EXPECT_FALSE(into->advance());
  // The layout object finds nothing: a step without nodes.
  page.script.translation = Script::kNoPath;
  std::unique_ptr<PathStep> none(page.transformer.pathStep(kOutputMode, path, 2, body, nullptr));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->nodeList(), nullptr);
}

}  // namespace
}  // namespace xda
