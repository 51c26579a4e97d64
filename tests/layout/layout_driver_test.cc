// The layout driver lays a formatting root out as far as the document's
// processor asks, goes on where it stopped, and lays out again on demand.

#include "layout/area_tree_dom.h"

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ahem_text_context.h"
#include "area_walk.h"
#include "foundation/predefined_atoms.h"
#include "layout/area_tree_node.h"
#include "layout_test_util.h"
#include "runtime/entry_scope.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

// The pages below node.
int32_t pagesBelow(AreaTreeNode* node) {
  if (node == nullptr) return 0;
  int32_t pages = nodeType(node) == xda::nameIdOf(xda::kRvtPage) ? 1 : 0;
  for (AreaTreeNode* child = childAt(node, 0); child != nullptr; child = child->next) pages += pagesBelow(child);
  return pages;
}

AreaTreeNode* areaOf(const mdom::Node& root) {
  return root.handle() != 0 ? nodeOf(uft::Value::fromWord(root.handle())) : nullptr;
}

// A document of five 60px blocks on pages 100px tall: five pages.
struct Document {
  Document()
      : fixture("<atf:layout><atf:layout-master master-name='page' host-width='500px' host-height='100px'>"
                "<atf:region-general region-name='body'/></atf:layout-master></atf:layout>"
                "<atf:page-sequence master-reference='page'><atf:flow flow-name='body'>"
                "<atf:block height='60px'/><atf:block height='60px'/><atf:block height='60px'/>"
                "<atf:block height='60px'/><atf:block height='60px'/></atf:flow></atf:page-sequence>") {
    fixture.processor.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
  }
  [[nodiscard]] mdom::Node root() const { return fixture.element({}); }
  test::LayoutFixture fixture;
};

TEST(LayoutDriverTest, PagesAreLaidOutAsFarAsAskedThenFinished) {
  Document d;
  d.fixture.processor.pageTarget = 2;
  mdom::Node root = AreaTreeDOM::rootFor(d.root(), &d.fixture.processor, false);
  ASSERT_NE(areaOf(root), nullptr);
  EXPECT_EQ(pagesBelow(areaOf(root)), 2);
  // Asked again for as many: nothing more.
  root = AreaTreeDOM::rootFor(d.root(), &d.fixture.processor, false);
  EXPECT_EQ(pagesBelow(areaOf(root)), 2);
  // More pages: the page set goes on where it stopped and finishes.
  d.fixture.processor.pageTarget = 10;
  root = AreaTreeDOM::rootFor(d.root(), &d.fixture.processor, false);
  EXPECT_EQ(pagesBelow(areaOf(root)), 5);
  // Finished: more pages asked for make none.
  d.fixture.processor.pageTarget = 20;
  root = AreaTreeDOM::rootFor(d.root(), &d.fixture.processor, false);
  EXPECT_EQ(pagesBelow(areaOf(root)), 5);
  // Forced: laid out again from scratch, to the same pages.
  d.fixture.processor.pageTarget = 1;
  root = AreaTreeDOM::rootFor(d.root(), &d.fixture.processor, true);
  EXPECT_EQ(pagesBelow(areaOf(root)), 1);
}

// The text of the page set below node, in document order.
std::string textBelow(AreaTreeNode* node, const mdom::Node& source) {
  test::AreaWalk walk;
  walk.sourceRoot = source;
  walk.walk(node, 0, 0, false);
  std::string text;
  for (const std::string& t : walk.texts) text += t + "|";
  return text;
}

// A page set asked for one page more each time waits between the calls:
// it lets go of the document's nodes (the frames and the paths its items
// kept included), holding between the calls as many as the finished one
// keeps, finds them again, and ends with the text of one pass, none lost or
// doubled. Blocks of text 60px tall, and a paragraph of nested inline
// elements whose items are reopened at their elements' frames on each page,
// on pages 100px tall.
TEST(LayoutDriverTest, APageSetGoesOnAfterWaitingWithoutTheDocumentsNodes) {
  std::string blocks;
  for (int i = 0; i < 12; ++i) blocks += "<atf:block height='60px'>block " + std::to_string(i) + "</atf:block>";
  std::string words;
  for (int i = 0; i < 12; ++i) {
    words +=
        "<atf:inline><atf:inline>XX XXX</atf:inline> <atf:inline><atf:inline>X</atf:inline> XX</atf:inline>"
        "</atf:inline> ";
  }
  const std::string paragraph =
      "<atf:block font-family='Ahem' font-size='20px' line-height='20px' widows='1' orphans='1'>" + words +
      "</atf:block>";
  for (const std::string& flow : {blocks, paragraph}) {
    SCOPED_TRACE(flow.substr(0, 40));
    const std::string document =
        "<atf:layout><atf:layout-master master-name='page' host-width='200px' host-height='100px'>"
        "<atf:region-general region-name='body'/></atf:layout-master></atf:layout>"
        "<atf:page-sequence master-reference='page'><atf:flow flow-name='body'>" +
        flow + "</atf:flow></atf:page-sequence>";
    test::LayoutFixture once(document);
    once.processor.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
    once.processor.pageTarget = 100;
    AreaTreeNode* all = areaOf(AreaTreeDOM::rootFor(once.element({}), &once.processor, false));
    ASSERT_NE(all, nullptr);
    const int32_t pages = pagesBelow(all);
    EXPECT_GT(pages, 3);

    test::LayoutFixture stepwise(document);
    stepwise.processor.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
    const mdom::Node source = stepwise.element({});
    // The counts of the source's traversal held after each call.
    std::vector<int32_t> held;
    AreaTreeNode* grown = nullptr;
    for (int32_t target = 1; target <= pages; ++target) {
      SCOPED_TRACE(target);
      stepwise.processor.pageTarget = target;
      grown = areaOf(AreaTreeDOM::rootFor(source, &stepwise.processor, false));
      ASSERT_NE(grown, nullptr);
      EXPECT_EQ(pagesBelow(grown), target);
      held.push_back(source.traversal()->referenceCount());
    }
    EXPECT_EQ(held, std::vector<int32_t>(held.size(), held.back()));
    EXPECT_EQ(textBelow(grown, source), textBelow(all, once.element({})));
  }
}

// Two threads each lay a flow of forty 60px blocks out on pages 100px tall,
// in turns inside entry scopes as the binding runs its natives; they start
// together, so either may be the first to use the process's tables (the
// branch keys, made ahead for the first breaks of an area and when asked
// past them: the flow breaks forty times). Each gets the pages one layout
// alone gets, again when laid out afresh.
TEST(LayoutDriverTest, LayoutsOfTwoThreadsInTurnsGiveThePagesOfOne) {
  std::string blocks;
  for (int i = 0; i < 40; ++i) blocks += "<atf:block height='60px'/>";
  const std::string body =
      "<atf:layout><atf:layout-master master-name='page' host-width='500px' host-height='100px'>"
      "<atf:region-general region-name='body'/></atf:layout-master></atf:layout>"
      "<atf:page-sequence master-reference='page'><atf:flow flow-name='body'>" +
      blocks + "</atf:flow></atf:page-sequence>";
  std::atomic<int> waiting{2};
  auto layOut = [&] {
    --waiting;
    while (waiting.load() > 0) std::this_thread::yield();
    quorrin::EntryScope scope;
    test::LayoutFixture fixture(body);
    fixture.processor.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
    fixture.processor.pageTarget = 100;
    const int32_t first = pagesBelow(areaOf(AreaTreeDOM::rootFor(fixture.element({}), &fixture.processor, false)));
    const int32_t afresh = pagesBelow(areaOf(AreaTreeDOM::rootFor(fixture.element({}), &fixture.processor, true)));
    return std::vector<int32_t>{first, afresh};
  };
  std::future<std::vector<int32_t>> other = std::async(std::launch::async, layOut);
  const std::vector<int32_t> own = layOut();
  EXPECT_EQ(own, (std::vector<int32_t>{40, 40}));
  EXPECT_EQ(other.get(), own);
}

TEST(LayoutDriverTest, PageSetsThatChangedAreLaidOutAgain) {
  Document d;
  d.fixture.processor.pageTarget = 1;
  EXPECT_EQ(pagesBelow(areaOf(AreaTreeDOM::rootFor(d.root(), &d.fixture.processor, false))), 1);
  // The document now has three page sets, the third shown: its state is
  // not the record's, so the document is laid out again.
  d.fixture.processor.pageSets = 3;
  d.fixture.processor.shownPageSet = 2;
  d.fixture.processor.pageTarget = 2;
  EXPECT_NE(areaOf(AreaTreeDOM::rootFor(d.root(), &d.fixture.processor, false)), nullptr);
}

TEST(LayoutDriverTest, OtherElementsGetNoLayout) {
  test::LayoutFixture fixture("<atf:block>text</atf:block>");
  const mdom::Node root = AreaTreeDOM::rootFor(fixture.element({0}), &fixture.processor, false);
  EXPECT_EQ(root.handle(), 0u);
}

// Its text is set on one line below the root.
TEST(LayoutDriverTest, SvgTextIsLaidOutInOnePass) {
  test::LayoutFixture fixture(
      "<svg:text xmlns:svg='http://www.w3.org/2000/svg' font-family='Ahem' font-size='20px'>ab cd</svg:text>");
  fixture.processor.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
  const mdom::Node root = AreaTreeDOM::rootFor(fixture.element({0}), &fixture.processor, false);
  AreaTreeNode* area = areaOf(root);
  ASSERT_NE(area, nullptr);
  AreaTreeNode* text = childAt(area, 0);
  while (text != nullptr && attribute(text, uft::predefinedAtom(uft::atoms::k_glyphs)).isNull()) text = text->next;
  EXPECT_NE(text, nullptr);
}

}  // namespace
}  // namespace layout

#endif  // BOOKENGINE_CORPUS_DIR
