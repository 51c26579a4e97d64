// The folded reading text of a chapter and the cache that keeps it from
// one search to the next.

#include "reflow/folded_chapter.h"

#include <gtest/gtest.h>

#include <string>

#include "chapter_text_fixture.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "foundation/string.h"
#include "reflow/text_nodes.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"

namespace pxf {
namespace {

using test::Chapter;
using test::child;

std::string bytesOf(const FoldedChapter& chapter, int32_t index) {
  const FoldedChapter::Text& text = chapter.texts()[static_cast<size_t>(index)];
  return chapter.bytes().substr(text.begin, text.end - text.begin);
}

constexpr const char* kChapter =
    "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>Title</title></head><body>"
    "<p>Caf\xC3\xA9 <b>AU</b></p><p style='display:none'>hidden</p><p>\xEF\xAC\x81n</p></body></html>";

// The texts of the reading text in document order, each folded into one
// buffer; hidden text and the head are left out; block starts between them.
TEST(FoldedChapterTest, TextsFoldedInDocumentOrder) {
  Chapter chapter(kChapter);
  ASSERT_TRUE(chapter.ok) << chapter.error;
  const mdom::Node root = chapter.expandedRoot();
  const auto folded = FoldedChapter::make(root, true, true, nullptr);
  ASSERT_NE(folded, nullptr);
  ASSERT_EQ(folded->texts().size(), 3u);
  EXPECT_EQ(bytesOf(*folded, 0), "cafe ");
  EXPECT_EQ(bytesOf(*folded, 1), "au");
  EXPECT_EQ(bytesOf(*folded, 2), "fin");
  EXPECT_EQ(folded->bytes(), "cafe aufin");
  EXPECT_FALSE(folded->startsBlock(1));  // the bold text is in the paragraph
  EXPECT_TRUE(folded->startsBlock(2));
  const mdom::Node body = child(root, {0, 1});
  const mdom::Node bold = child(body, {0, 1, 0});
  EXPECT_EQ(folded->indexOf(bold), 1);
  EXPECT_EQ(folded->indexOf(child(body, {1, 0})), -1);
  EXPECT_EQ(folded->indexOf(child(body, {0})), -1);
  // From an element: its first text, or the first after it; backward the
  // last before it, or the last inside it when entered from its end.
  EXPECT_EQ(folded->firstTextFrom(root, root, true, true), 0);
  EXPECT_EQ(folded->firstTextFrom(root, root, false, true), 2);
  EXPECT_EQ(folded->firstTextFrom(root, child(body, {0}), true, false), 2);
  EXPECT_EQ(folded->firstTextFrom(root, child(body, {2}), false, false), 1);
  // From inside hidden text: the next (previous) text of the reading text.
  EXPECT_EQ(folded->firstTextFrom(root, child(body, {1, 0}), true, false), 2);
  EXPECT_EQ(folded->firstTextFrom(root, child(body, {1, 0}), false, false), 1);
  // Matching case and keeping accents.
  const auto exact = FoldedChapter::make(root, false, false, nullptr);
  ASSERT_NE(exact, nullptr);
  EXPECT_EQ(exact->bytes(), "Caf\xC3\xA9 AUfin");
}

// A text added to the source after it was read comes first in the walk
// but not in the order of the tree's handles: every text is still found.
TEST(FoldedChapterTest, TextAddedBeforeOthersIsFound) {
  Chapter chapter(kChapter);
  ASSERT_TRUE(chapter.ok) << chapter.error;
  const mdom::Node paragraph = child(chapter.sourceRoot(), {0, 1, 0});
  const mdom::Node first = child(paragraph, {0});
  mdom::Node added(0, paragraph.traversal());
  const uft::Value text = uft::String::fromCString("Added ");
  paragraph.traversal()->createNode(added, mdom::kTextNode, &text);
  ASSERT_NE(added.handle(), 0u);
  paragraph.traversal()->insertChild(paragraph, added, &first);
  const mdom::Node root = chapter.expandedRoot();
  const auto folded = FoldedChapter::make(root, true, false, nullptr);
  ASSERT_NE(folded, nullptr);
  EXPECT_EQ(folded->bytes(), "added caf\xC3\xA9 aufin");
  for (size_t index = 0; index < folded->texts().size(); ++index) {
    EXPECT_EQ(folded->indexOf(folded->texts()[index].node), static_cast<int32_t>(index));
  }
  EXPECT_EQ(folded->indexOf(child(root, {0, 1, 0, 0})), 0);
}

// The cache answers the text it holds while the tree and the fold stay the
// same, and makes it again after a change of either.
TEST(FoldedChapterTest, CacheHoldsUntilTheTreeOrTheFoldChanges) {
  Chapter chapter(kChapter);
  ASSERT_TRUE(chapter.ok) << chapter.error;
  FoldedChapterCache& cache = chapter.foldedChapters();
  const std::shared_ptr<const FoldedChapter> first = cache.get(*chapter.processor(), true, false, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache.get(*chapter.processor(), true, false, nullptr), first);
  EXPECT_EQ(cache.get(*chapter.processor(), true, true, nullptr)->bytes(), "cafe aufin");
  mdom::Node text = child(chapter.expandedRoot(), {0, 1, 2, 0});
  text.traversal()->replaceText(text, 0, -1, uft::String::fromCString("end"));
  EXPECT_EQ(cache.get(*chapter.processor(), true, true, nullptr)->bytes(), "cafe auend");
  mdom::Node bold = child(chapter.expandedRoot(), {0, 1, 0, 1});
  bold.traversal()->setAttribute(bold, xda::attributeConfig(xda::kStyleOrdinal),
                                 uft::String::atomFromCString("display:none"));
  EXPECT_EQ(cache.get(*chapter.processor(), true, true, nullptr)->bytes(), "cafe end");
  // A client that stops the walk gets no text, and none is kept.
  test::RecordingClient client;
  client.questionsLeft = 1;
  chapter.processor()->invalidateExpandedTree();
  EXPECT_EQ(cache.get(*chapter.processor(), true, true, &client), nullptr);
  EXPECT_EQ(cache.get(*chapter.processor(), true, true, nullptr)->bytes(), "cafe end");
}

}  // namespace
}  // namespace pxf
