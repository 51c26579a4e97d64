// A formatting root laid out by the layout engine (its area tree made on
// demand by the layout hook) and painted by the renderer: lines of the
// square face where the layout put them.

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <string>
#include <vector>

#include "../layout/ahem_text_context.h"
#include "../layout/layout_test_util.h"
#include "layout/formatting_root_hook.h"
#include "render_test_support.h"

namespace mrend {
namespace {

TEST(LaidOutPagesTest, LinesOfAFormattingRootPaintWhereTheyWereSet) {
  layout::test::LayoutFixture fixture(
      "<atf:layout><atf:layout-master master-name='page' host-width='200px' host-height='100px'>"
      "<atf:region-general region-name='body'/></atf:layout-master></atf:layout>"
      "<atf:page-sequence master-reference='page'><atf:flow flow-name='body'>"
      "<atf:block font-family='Ahem' font-size='20px' line-height='20px'>XXX XX XXXX X XX</atf:block>"
      "</atf:flow></atf:page-sequence>");
  fixture.processor.fonts = layout::test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
  fixture.processor.pageTarget = 10;
  layout::FormattingRootHook hook;
  hook.setEnvironment(&fixture.processor);
  ASSERT_EQ(hook.relayout(fixture.element({}), 0), 2);
  mdom::Node root;
  hook.root(&root, fixture.element({}));
  ASSERT_FALSE(root.isNull());
  std::vector<std::string> errors;
  const test::Picture p = test::paint(root, 200, 100, 1, &errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  // Each line's squares fill their 20 px row: "XXX XX" then "XXXX X XX".
  const char* rows[] = {"1110110000", "1111010110"};
  for (int32_t line = 0; line < 2; ++line) {
    for (int32_t column = 0; column < 10; ++column) {
      const uint8_t* c = p.at(column * 20 + 10, line * 20 + 10);
      EXPECT_EQ(c[0] == 0, rows[line][column] == '1') << "line " << line << " square " << column;
    }
  }
}

}  // namespace
}  // namespace mrend

#endif  // BOOKENGINE_CORPUS_DIR
