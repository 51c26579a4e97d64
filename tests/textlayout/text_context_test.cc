/*
 * Checks that a font context keeps its id through a block copy, and that its cache identity is the
 * package key when it has one and the id otherwise. Contexts with equal keys must then resolve to
 * the same shaped word cache, which is compared by address. Both tests also pass a plain integer,
 * for which the lookups give null.
 */
#include "textlayout/text_context.h"

#include <gtest/gtest.h>

#include "foundation/string.h"

namespace mtext {
namespace {

TEST(TextContext, StringFormCopyAndCacheIdentity) {
  uft::Value context = makeTextContext(uft::Value(), 7, uft::Value());
  EXPECT_TRUE(uft::String::equalsCString(context.toString(), "FontContext"));
  uft::Value copy = uft::Value::fromBlock(uft::Value::copyBlock(context.block()));
  EXPECT_EQ(TextContext::fromValue(copy)->id, 7);
  EXPECT_EQ(cacheIdentity(copy), "#7");
  uft::Value packaged = makeTextContext(uft::Value(), 8, uft::String::atomFromCString("pkg"));
  EXPECT_EQ(cacheIdentity(packaged), "key:pkg");
  EXPECT_EQ(TextContext::fromValue(uft::Value::fromInt(3)), nullptr);
}

// The chapters of one book share the cache of their shaped words; another
// book, and each document of its own, has its own.
TEST(TextContext, TheContextsOfOnePackageShareTheirWords) {
  auto make = [](int32_t id, const char* key) {
    return makeTextContext(uft::Value(), id, key != nullptr ? uft::String::atomFromCString(key) : uft::Value());
  };
  const uft::Value chapter = make(1, "book");
  const uft::Value nextChapter = make(2, "book");
  const uft::Value otherBook = make(3, "other");
  const uft::Value alone = make(4, nullptr);
  const uft::Value alsoAlone = make(5, nullptr);
  cts::ShapedWordCache* words = shapedWords(chapter);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(shapedWords(nextChapter), words);
  EXPECT_EQ(shapedWords(chapter), words);
  EXPECT_NE(shapedWords(otherBook), words);
  // Two missing keys do not count as equal: ids 4 and 5 each get a cache of their own.
  EXPECT_NE(shapedWords(alone), shapedWords(alsoAlone));
  EXPECT_EQ(shapedWords(uft::Value::fromInt(3)), nullptr);
}

}  // namespace
}  // namespace mtext
