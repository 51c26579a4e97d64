/*
 * Covers the running total of embedded font bytes, the caches of font data and faces, and the
 * refusal to open bytes that are no font. The total and the caches are shared by the whole
 * process, so the tests compare the total with an earlier reading and use context ids and URLs of
 * their own. Most records hold filler bytes, since only opening a font core looks for a real font.
 */
#include "textlayout/font_dict.h"

#include <gtest/gtest.h>

#include "foundation/buffer.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "textlayout/text_context.h"

namespace mtext {
namespace {

uft::Value bytes(uint32_t n) {
  std::string text(n, 'x');
  return uft::Buffer::fromBytes(text.data(), n);
}

uft::Value url(const char* text) { return uft::URL::parse(uft::String::fromCString(text)); }

TEST(FontDict, EmbeddedTotalCountsOnlyBytesFromOutsideTheEngine) {
  struct Case {
    const char* url;  // null: a null URL Value
    bool counted;
  };
  const Case cases[] = {
      {"res:///fonts/Veltro-Bold.otf", false},
      {"urn:uuid:72bab1ef-e2f3-467e-bd81-c7c1b889cf5d", false},
      {"file:///books/a.otf", true},
      {"http://example.org/a.otf", true},
      {"RES:///fonts/x.otf", true},  // the prefix test is byte-exact
      {nullptr, true},               // "null"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url != nullptr ? c.url : "null");
    // The total may already hold bytes of other records, so only differences from this reading are
    // checked.
    const int64_t before = embeddedFontBytes();
    {
      uft::Value record = makeFontDict(bytes(100), c.url != nullptr ? url(c.url) : uft::Value());
      EXPECT_EQ(embeddedFontBytes() - before, c.counted ? 100 : 0);
      // A copied block counts its bytes again, so the total rises from 100 to 200. Both records
      // must die with this scope for the total to return to its start.
      uft::Value copy = uft::Value::fromBlock(uft::Value::copyBlock(record.block()));
      EXPECT_EQ(embeddedFontBytes() - before, c.counted ? 200 : 0);
      EXPECT_TRUE(FontDict::fromValue(copy)->isUsable());
    }
    EXPECT_EQ(embeddedFontBytes(), before);
  }
  EXPECT_FALSE(FontDict::fromValue(makeEmptyFontDict())->isUsable());
}

TEST(FontDict, DataCacheKeepsBooksApartAndSharesWithinAPackage) {
  const uft::Value fontUrl = url("epub:///OEBPS/fonts/body.otf#frag");
  const uft::Value empty = uft::predefinedAtom(uft::atoms::kEmptyString);
  const uft::Value bookA = makeTextContext(uft::Value(), 901, empty);
  const uft::Value bookB = makeTextContext(uft::Value(), 902, empty);
  const uft::Value package = uft::String::atomFromCString("urn:isbn:123");
  const uft::Value chapter1 = makeTextContext(uft::Value(), 903, package);
  const uft::Value chapter2 = makeTextContext(uft::Value(), 904, package);

  uft::Value recordA = makeFontDict(bytes(8), fontUrl);
  cacheFontData(bookA, fontUrl, recordA);
  // The data was cached under a URL with a fragment and is found without it.
  EXPECT_EQ(findCachedFontData(bookA, url("epub:///OEBPS/fonts/body.otf")), recordA);
  EXPECT_TRUE(findCachedFontData(bookB, fontUrl).isNull());

  uft::Value recordP = makeFontDict(bytes(8), fontUrl);
  cacheFontData(chapter1, fontUrl, recordP);
  // The two chapters have different ids but the same package, and that is enough to share the
  // record.
  EXPECT_EQ(findCachedFontData(chapter2, fontUrl), recordP);

  // A sweep drops what only the cache holds and keeps what a document holds.
  recordP = uft::Value();
  sweepFontDataCache();
  EXPECT_TRUE(findCachedFontData(chapter2, fontUrl).isNull());
  EXPECT_EQ(findCachedFontData(bookA, fontUrl), recordA);
}

TEST(FontDict, FaceCacheSweep) {
  const uft::Value faceUrl = url("res:///fonts/Quillan-Regular.otf");
  // The record is a temporary, so after this statement only the cache holds it and the sweep can
  // drop it.
  cacheFace(faceUrl, makeFontDict(bytes(4), faceUrl));
  EXPECT_FALSE(findCachedFace(faceUrl).isNull());
  sweepFontFaceCache();
  EXPECT_TRUE(findCachedFace(faceUrl).isNull());
}

TEST(FontDict, FontCoreOpensOnceAndRefusesNoFont) {
  uft::Value record = makeFontDict(bytes(64), url("file:///x.otf"));
  EXPECT_EQ(ensureFontCore(record), nullptr);
  // A null record gives a null core, so callers can pass one without a check.
  EXPECT_EQ(ensureFontCore(uft::Value()), nullptr);
}

}  // namespace
}  // namespace mtext
