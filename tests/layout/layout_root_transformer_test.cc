// The layout root transformer of the formatting roots: the definitions give
// it to the rules that ask for a transformer, the layout engine makes its
// layout object, and an element shown through it has its area tree as its
// child, the tree the layout driver makes for the element.

#include "definitions/layout_root_transformer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "../definitions/definitions_test_util.h"
#include "../dom/korvel_test_util.h"
#include "area_walk.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/splicer_dom.h"
#include "expansion/template_transformer.h"
#include "laid_out_services.h"
#include "layout/area_tree_dom.h"
#include "layout/area_tree_node.h"
#include "layout/area_tree_record.h"
#include "layout/formatting_root_hook.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

AreaTreeNode* areaOf(const mdom::Node& node) {
  return node.isNull() || node.handle() == 0 ? nullptr : nodeOf(uft::Value::fromWord(node.handle()));
}

TEST(LayoutRootTransformerTest, FormattingRootsAreLaidOutThroughTheLayoutEngine) {
  const xda::ExpansionServices& services = test::laidOutServices();
  xda::initElementDefinitions(services.definitions);
  // Each record and its rules that lay the element out (the others show a
  // template or keep their children).
  const std::pair<xda::KnownName, int> kRoots[] = {
      {xda::kFoRoot, 2},    {xda::kAtfRoot, 2},  {xda::kSvgText, 2}, {xda::kSvgTextArea, 2},
      {xda::kXhtmlBody, 2}, {xda::kCssBlock, 1}, {xda::kOoBody, 2}};
  for (const auto& [name, count] : kRoots) {
    const xda::KnownNameRecord& record = xda::knownNameRecordAt(static_cast<uint32_t>(name));
    SCOPED_TRACE(name);
    int laidOut = 0;
    for (int32_t i = 0; i < record.ruleCount; ++i) {
      const xda::ExpansionRule& rule = record.rules[i];
      if ((rule.ruleFlags & xda::kRuleTransformer) == 0) continue;
      if (dynamic_cast<xda::TemplateTransformer*>(rule.transformer.object) != nullptr) continue;
      auto* transformer = dynamic_cast<xda::LayoutRootTransformer*>(rule.transformer.object);
      ASSERT_NE(transformer, nullptr) << "rule " << i + 1;
      std::unique_ptr<LayoutHook> made(transformer->createLayoutObject(services));
      EXPECT_NE(dynamic_cast<FormattingRootHook*>(made.get()), nullptr);
      ++laidOut;
    }
    EXPECT_EQ(laidOut, count);
  }
}

// The names and boxes of an area tree, read through the traversal of node.
void dump(const mdom::Node& node, int depth, std::string& out) {
  uft::Value name;
  node.traversal()->nodeName(&name, node);
  out += std::string(static_cast<size_t>(depth) * 2, ' ') + xda::test::text(name);
  if (const BoxNode* box = asBox(areaOf(node))) {
    out += " " + std::to_string(box->x) + "," + std::to_string(box->y) + " " + std::to_string(box->width) +
           "x" + std::to_string(box->height);
  }
  out += "\n";
  mdom::Node child = node;
  node.traversal()->moveToChild(child, 0, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) dump(child, depth + 1, out);
}

constexpr const char* kChapter =
    "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>t</title></head><body>"
    "<h1>A chapter</h1><p>Some words of a paragraph.</p><div><p>Another one</p></div></body></html>";

// A body of an expanded chapter, shown in a mode whose rule lays it out,
// carries the layout root object, and its child is the root of the area
// tree that the layout driver makes for the body's layout view.
TEST(LayoutRootTransformerTest, ABodyShowsTheAreaTreeOfTheDirectLayout) {
  xda::test::Book direct(kChapter, 600, 800, nullptr, test::laidOutServices());
  const mdom::Node directView = direct.inMode(mdom::elementAt(direct.splicedRoot(), {0, 1}), 8);
  const mdom::Node directRoot = AreaTreeDOM::rootFor(directView, direct.processor.get(), true);
  ASSERT_NE(areaOf(directRoot), nullptr);
  std::string expected;
  dump(directRoot, 0, expected);

  xda::test::Book book(kChapter, 600, 800, nullptr, test::laidOutServices());
  const mdom::Node body = book.inMode(mdom::elementAt(book.splicedRoot(), {0, 1}), 7);
  const xda::KnownNameRecord& record =
      xda::knownNameRecordAt(xda::nameIndexOf(xda::nameIdOf(xda::kXhtmlBody)));
  auto* transformer =
      dynamic_cast<xda::LayoutRootTransformer*>(xda::ruleForMode(record, 7)->transformer.object);
  ASSERT_NE(transformer, nullptr);
  const xda::TransformerRef* state = xda::TransformerRef::fromValue(transformer->layoutStateOf(body));
  ASSERT_NE(state, nullptr);
  EXPECT_NE(dynamic_cast<FormattingRootHook*>(state->layoutObject), nullptr);

  EXPECT_EQ(xda::processChanges(body, 1), 2);
  mdom::Node root = body;
  body.traversal()->moveToChild(root, 0, false);
  ASSERT_NE(areaOf(root), nullptr);
  std::string shown;
  dump(root, 0, shown);
  EXPECT_EQ(shown, expected);
  // One text area for each of the heading and the two paragraphs, on a page.
  size_t texts = 0;
  for (size_t at = expected.find("rvt:text"); at != std::string::npos; at = expected.find("rvt:text", at + 1)) {
    ++texts;
  }
  EXPECT_EQ(texts, 3u) << expected;
  EXPECT_NE(expected.find("rvt:page\n"), std::string::npos) << expected;
}

// Formatting roots are laid out only in documents whose services have a
// layout engine: in one process, a chapter read without one shows the
// body's own children while the same chapter read with one shows the root
// of its area tree.
TEST(LayoutRootTransformerTest, OnlyDocumentsWithALayoutEngineLayOutTheirBodies) {
  xda::test::Book laidOut(kChapter, 600, 800, nullptr, test::laidOutServices());
  xda::test::Book plain(kChapter, 600, 800);
  const struct {
    xda::test::Book* book;
    const char* firstChild;
  } kCases[] = {{&laidOut, "xda:container"}, {&plain, "xhtml:h1"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.firstChild);
    const mdom::Node body = c.book->inMode(mdom::elementAt(c.book->splicedRoot(), {0, 1}), 7);
    xda::processChanges(body, 1);
    mdom::Node child = body;
    body.traversal()->moveToChild(child, 0, true);
    ASSERT_FALSE(child.isNull());
    uft::Value name;
    child.traversal()->nodeName(&name, child);
    EXPECT_EQ(xda::test::text(name), c.firstChild);
  }
}

}  // namespace
}  // namespace layout
