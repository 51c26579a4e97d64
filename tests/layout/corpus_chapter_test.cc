// Chapters of a corpus EPUB expanded through the built-in definitions and
// their flow laid out into pages of 600 x 800 px in the square face: every
// letter of the flow stands on the pages once, in order, with no warning.

#include <gtest/gtest.h>

#ifdef BOOKENGINE_CORPUS_DIR

#include <memory>
#include <string>
#include <vector>

#include "../definitions/definitions_test_util.h"
#include "../dom/korvel_test_util.h"
#include "../test_io.h"
#include "block_layout_harness.h"
#include "foundation/dict.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"
#include "textlayout/font_set.h"
#include "xhtml_layout_harness.h"

namespace layout {
namespace {

// The letters (no white space) of the text below node.
void appendLetters(const mdom::Node& node, std::string* out) {
  mdom::Traversal* t = node.traversal();
  const int kind = mdom::nodeKind(t->nodeType(node));
  if (kind == mdom::kTextNode || kind == mdom::kCDATASectionNode) {
    uft::Value text;
    t->textValue(&text, node, 0, -1);
    text = text.toString();
    for (size_t i = 0; i < uft::String::length(text); ++i) {
      const unsigned char c = static_cast<unsigned char>(uft::String::data(text)[i]);
      if (c > 0x20) out->push_back(static_cast<char>(c));
    }
    return;
  }
  if (kind != mdom::kElementNode) return;
  mdom::Node child = node;
  // A child may lie in another layer of the expansion: each node moves by its own traversal.
  for (t->moveToChild(child, 0, false); !child.isNull(); child.traversal()->moveToSibling(child, 1, false)) {
    appendLetters(child, out);
  }
}

TEST(CorpusChapterTest, EveryLetterOfAChapterOnItsPagesOnceInOrder) {
  // Georgia's has a table, the Japanese one ruby over many of its words
  // (the ruby text stands after its base). The fewest pages each fills:
  // some 38000 characters of 16px squares, 37 to a line of 600px and 50
  // lines to a page of 800px, make at least twenty pages.
  const struct {
    const char* file;
    const char* chapter;
    int32_t fewestPages;
  } chapters[] = {{"epub2-metamorphosis.epub", "OEBPS/chapter-001-chapter-i.html", 20},
                  {"epub2-metamorphosis.epub", "OEBPS/chapter-003-chapter-iii.html", 20},
                  {"georgia-cfi.epub", "EPUB/georgia.xhtml", 20},
                  {"kusamakura-vertical.epub", "OPS/xhtml/\u56db.xhtml", 15}};
  for (const auto& [file, chapter, fewestPages] : chapters) {
    SCOPED_TRACE(chapter);
    const std::string book = std::string(BOOKENGINE_CORPUS_DIR) + "/epub/" + file;
    const std::string xhtml = testio::commandOutput("unzip -p '" + book + "' " + chapter);
    ASSERT_FALSE(xhtml.empty());
    xda::test::Book expanded(xhtml, 600, 800);
    // The body shown as a layout root.
    const mdom::Node root = expanded.inMode(mdom::elementAt(expanded.splicedRoot(), {0, 1}), 8);
    ASSERT_EQ(static_cast<uint32_t>(root.traversal()->nodeType(root)), xda::nameIdOf(xda::kAtfRoot));

    test::TestEnvironment environment;
    environment.fonts = test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
    test::RecordingReporter reporter;
    LayoutContext context(&environment, documentTextEngines(), false, -1, &reporter);
    context.pushElement(root, 0);
    // The chapter names no face: its text runs in the square face at the
    // root's size, which its elements inherit.
    const uft::Value family = uft::String::atomFromCString("Ahem");
    uft::Value description = uft::Dict::create(2);
    *slotIn(description, uft::predefinedAtom(uft::atoms::k_font_family)) = family;
    *slotIn(description, uft::predefinedAtom(uft::atoms::k_font_size)) = uft::Value::fromFloat(16);
    context.setInherited(config(kFontFamilyOrdinal), family);
    context.setInherited(uft::predefinedAtom(uft::atoms::k_font), mtext::createCSSFont(description, environment.fonts));
    ASSERT_TRUE(test::pushDownTo(context, xda::nameIdOf(xda::kAtfFlow)));
    const int32_t level = context.depth();
    std::string expected;
    appendLetters(context.top().node, &expected);
    const mdom::Node sourceRoot = context.frame(level - 1).node;
    AreaTreeNode* pages = context.openArea(xda::nameIdOf(xda::kRvtPageset), level - 1, 0, -1, kContainerArea);
    const uft::Value keep = valueOf(pages);
    FlowProcessor flow(&context, false);
    flow.writingMode = uft::atoms::k_horizontal_tb;
    flow.inlineSize = 600;
    flow.maxBlockPosition = 800;
    flow.pageNumber = 1;
    context.top().inlineBase = 600;
    context.top().blockBase = 800;
    flow.startBlock();
    EXPECT_GE(test::runInRegions(context, flow, 600, level, 1000), fewestPages);
    EXPECT_TRUE(flow.finished());

    std::string shown;
    for (int32_t i = 0; i < childCount(pages); ++i) {
      test::AreaWalk walk;
      walk.sourceRoot = sourceRoot;
      walk.walk(childAt(pages, i), 0, 0, false);
      for (const std::string& text : walk.texts) {
        for (char c : text) {
          if (static_cast<unsigned char>(c) > 0x20) shown.push_back(c);
        }
      }
    }
    EXPECT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected);
    EXPECT_TRUE(reporter.warnings.empty()) << reporter.warnings.front();
  }
}

}  // namespace
}  // namespace layout

#endif  // BOOKENGINE_CORPUS_DIR
