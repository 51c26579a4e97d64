// The hook of a formatting root: its area tree laid out on demand, and the
// translation of source paths into paths of area nodes.

#include "layout/formatting_root_hook.h"

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <memory>
#include <string>
#include <vector>

#include "ahem_text_context.h"
#include "expansion/position_context.h"
#include "layout/area_tree_dom.h"
#include "layout/area_tree_node.h"
#include "layout_test_util.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

// A path of source nodes, outermost first.
class Path final : public mdom::NodeList {
 public:
  explicit Path(std::vector<mdom::Node> nodes) : m_nodes(std::move(nodes)) {}
  int length() override { return static_cast<int>(m_nodes.size()); }
  void item(mdom::Node* out, int index) override {
    *out = index >= 0 && index < length() ? m_nodes[static_cast<size_t>(index)] : mdom::Node();
  }

 private:
  std::vector<mdom::Node> m_nodes;
};

AreaTreeNode* areaOf(const mdom::Node& node) {
  return node.handle() != 0 ? nodeOf(uft::Value::fromWord(node.handle())) : nullptr;
}

// n words of ten squares.
std::string words(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += std::string(10, 'X') + " ";
  return text;
}

// Two blocks on pages 100px tall, the second a text of eight lines of
// 20px (two words of ten squares each) so that it is split over three
// pages.
struct HookFixture {
  HookFixture()
      : fixture("<atf:layout><atf:layout-master master-name='page' host-width='500px' host-height='100px'>"
                "<atf:region-general region-name='body'/></atf:layout-master></atf:layout>"
                "<atf:page-sequence master-reference='page'><atf:flow flow-name='body'>"
                "<atf:block height='60px'/><atf:block font-family='Ahem' font-size='20px' line-height='20px' "
                "widows='1' orphans='1'>" + words(16) +
                "</atf:block></atf:flow></atf:page-sequence>"
                "<atf:foreign-object-block/>") {
    fixture.processor.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
    fixture.processor.pageTarget = 10;
    hook.setEnvironment(&fixture.processor);
  }
  test::LayoutFixture fixture;
  FormattingRootHook hook;
  xda::PositionContext anyPiece{0, {0, 0}, -1, 0, xda::PositionContext::kFixed, {0, 0}, 0};
};

TEST(FormattingRootHookTest, PathsThatDoNotEnterTheTreeAndPassingThrough) {
  HookFixture f;
  Path block({f.fixture.element({1, 0, 0})});
  EXPECT_EQ(f.hook.translationList(block, &f.anyPiece), nullptr);
  xda::PositionContext passing = f.anyPiece;
  passing.fixed = FormattingRootHook::kPassThroughMode;
  Path root({f.fixture.element({})});
  EXPECT_EQ(f.hook.translationList(root, &passing), xda::noPathStep());
}

TEST(FormattingRootHookTest, TheFirstPlaceIsTheRootAndAForeignObjectEndsTheCover) {
  HookFixture f;
  Path root({f.fixture.element({})});
  std::unique_ptr<xda::PathStep> list(f.hook.translationList(root, &f.anyPiece));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->nodeList(), nullptr);
  EXPECT_GE(list->nodeList()->length(), 1);
  mdom::Node first;
  list->nodeList()->item(&first, 0);
  mdom::Node treeRoot;
  f.hook.root(&treeRoot, f.fixture.element({}));
  EXPECT_NE(areaOf(treeRoot), nullptr);
  EXPECT_EQ(areaOf(first), areaOf(treeRoot));

  Path foreign({f.fixture.element({}), f.fixture.element({2}), f.fixture.element({1})});
  std::unique_ptr<xda::PathStep> covering(f.hook.translationList(foreign, &f.anyPiece));
  ASSERT_NE(covering, nullptr);
  EXPECT_EQ(covering->length(), 2);
}

// A block split over three pages has a place on each, in page order, each
// the path from the root down to its piece.
TEST(FormattingRootHookTest, PiecesOfASplitBlockAreItsPlaces) {
  HookFixture f;
  const mdom::Node split = f.fixture.element({1, 0, 1});
  Path path({f.fixture.element({}), f.fixture.element({1}), f.fixture.element({1, 0}), split});
  std::unique_ptr<xda::PathStep> list(f.hook.translationList(path, &f.anyPiece));
  ASSERT_NE(list, nullptr);
  std::vector<float> heights;
  for (bool more = list->nodeList() != nullptr; more; more = list->advance()) {
    mdom::NodeList& nodes = *list->nodeList();
    mdom::Node last;
    nodes.item(&last, nodes.length() - 1);
    mdom::Node source;
    f.hook.sourcePosition(&source, f.fixture.element({}), last, nullptr);
    EXPECT_EQ(source, split);
    const BoxNode* box = asBox(areaOf(last));
    ASSERT_NE(box, nullptr);
    heights.push_back(box->height);
  }
  EXPECT_EQ(heights, (std::vector<float>{40, 100, 20}));
}

// A text of eight lines on three pages: a place for each line.
TEST(FormattingRootHookTest, EveryLineOfATextIsAPlace) {
  HookFixture f;
  const mdom::Node block = f.fixture.element({1, 0, 1});
  mdom::Node text = block;
  text.traversal()->moveToChild(text, 0, false);
  Path path({f.fixture.element({}), f.fixture.element({1}), f.fixture.element({1, 0}), block, text});
  std::unique_ptr<xda::PathStep> list(f.hook.translationList(path, &f.anyPiece));
  ASSERT_NE(list, nullptr);
  int32_t places = 0;
  for (bool more = list->nodeList() != nullptr; more; more = list->advance()) {
    mdom::Node last;
    list->nodeList()->item(&last, list->nodeList()->length() - 1);
    EXPECT_EQ(nodeType(areaOf(last)), xda::nameIdOf(xda::kRvtText));
    ++places;
  }
  EXPECT_EQ(places, 8);
}

TEST(FormattingRootHookTest, RelayoutLaysOutAgainAndAnswersTwo) {
  HookFixture f;
  mdom::Node before;
  f.hook.root(&before, f.fixture.element({}));
  EXPECT_EQ(areaOf(before), nullptr);
  EXPECT_EQ(f.hook.relayout(f.fixture.element({}), 0), 2);
  mdom::Node laidOut;
  f.hook.root(&laidOut, f.fixture.element({}));
  AreaTreeNode* root = areaOf(laidOut);
  ASSERT_NE(root, nullptr);
  const uft::Value oldChild = valueOf(childAt(root, 0));
  ASSERT_NE(nodeOf(oldChild), nullptr);
  EXPECT_EQ(f.hook.relayout(f.fixture.element({}), 1), 2);
  // The old tree was emptied: its first child left it.
  EXPECT_EQ(nodeOf(oldChild)->parent == nullptr || childAt(nodeOf(oldChild), 0) == nullptr, true);
}

}  // namespace
}  // namespace layout

#endif  // BOOKENGINE_CORPUS_DIR
