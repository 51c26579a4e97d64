// The start of a page set: masters read, the page sequence found through
// containers and the binding, and its master selector.

#include "layout/paginator.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/predefined_atoms.h"
#include "layout/area_tree_node.h"
#include "layout/box_records.h"
#include "layout_test_util.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

using test::LayoutFixture;

// The width of 500px is what later identifies this master, since a selector hands back a page
// master and not its name.
const char* const kLayout =
    "<atf:layout><atf:layout-master master-name='page' host-width='500px' host-height='700px'>"
    "<atf:region-general region-name='body'/></atf:layout-master></atf:layout>";

// The reference is placed between single quotes without escaping, so it must not contain one. The
// background colour is there to be read back from the paginator after the start.
std::string sequence(const char* reference) {
  return std::string("<atf:page-sequence master-reference='") + reference +
         "' background-color='ivory'><atf:flow flow-name='body'/></atf:page-sequence>";
}

TEST(PaginatorTest, StartsThePageSequenceWithItsMaster) {
  // The root has depth 0, so a page sequence directly below it has depth 1, and one inside a
  // container or a binding has depth 2. A page set of -1 means that none is given; only the
  // binding case names one.
  const struct {
    std::string body;
    int32_t pageSet;
    int32_t depth;  // of the page sequence
  } kCases[] = {
      {std::string(kLayout) + sequence("page"), -1, 1},
      {std::string(kLayout) + "<xda:container xmlns:xda='http://ns.trelvik.com/2004/xda'>" + sequence("page") +
           "</xda:container>",
       -1, 2},
      {std::string(kLayout) + "<atf:binding>" + sequence("page") + "</atf:binding>", 2, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.body);
    LayoutFixture f(c.body, false, c.pageSet);
    // The element stack has to stand at the root before start(), which searches downwards from
    // there.
    f.pushPath({});
    Paginator paginator(f.context.get());
    paginator.start();
    ASSERT_NE(paginator.selector(), nullptr);
    const PageMaster* master = paginator.selector()->select(1, uft::Value());
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(Region::fromValue(master->region(uft::Value()))->width, 500);
    // start() leaves the stack on the page sequence it found, with the elements passed on the way
    // still pushed.
    EXPECT_EQ(f.context->elements().depth(), c.depth);
    EXPECT_EQ(static_cast<uint32_t>(f.context->elements().top().nodeType), xda::nameIdOf(xda::kAtfPageSequence));
    EXPECT_TRUE(uft::String::equalsCString(paginator.sequenceBackground().toString(), "ivory"));
    EXPECT_TRUE(f.reporter.warnings.empty());
    if (c.pageSet >= 0) {
      // The page set's own branch of the binding, marked with its index.
      const AreaTreeNode* root = nodeOf(paginator.root());
      ASSERT_NE(root, nullptr);
      EXPECT_EQ(nodeType(root), xda::nameIdOf(xda::kRvtPageset));
      // The 2 repeats the page set of the binding case, so a further case with another page set
      // would need its own value here.
      EXPECT_EQ(attribute(root, uft::predefinedAtom(uft::atoms::k_ref)), uft::Value::fromInt(2));
    }
  }
}

TEST(PaginatorTest, AnUnknownMasterIsReportedAndGivesNoPages) {
  LayoutFixture f(std::string(kLayout) + sequence("missing page"));
  f.pushPath({});
  Paginator paginator(f.context.get());
  paginator.start();
  EXPECT_EQ(paginator.selector(), nullptr);
  // The name appears in the warning with its space escaped as %20, which keeps it a single word in
  // the space-separated message.
  EXPECT_EQ(f.reporter.warnings, std::vector<std::string>{"W_LYT_BAD_PROPERTY master missing%20page"});

  // A master named "" stands in for any unknown name.
  LayoutFixture g(
      "<atf:layout><atf:layout-master host-width='300px'/></atf:layout>" + sequence("missing"));
  // This layout's only master has no master-name attribute, and that is how it comes to be
  // registered under the empty name.
  g.pushPath({});
  Paginator fallback(g.context.get());
  fallback.start();
  ASSERT_NE(fallback.selector(), nullptr);
  EXPECT_TRUE(g.reporter.warnings.empty());
}

TEST(PaginatorTest, NoPageSequence) {
  LayoutFixture f(kLayout);
  f.pushPath({});
  Paginator paginator(f.context.get());
  paginator.start();
  EXPECT_EQ(paginator.selector(), nullptr);
  // A search that finds nothing takes back whatever it pushed, so the stack is at the root again.
  EXPECT_EQ(f.context->elements().depth(), 0);
}

}  // namespace
}  // namespace layout
