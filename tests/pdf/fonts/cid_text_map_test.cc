#include "pdf/fonts/cid_text_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/fonts/cmap_cache.h"
#include "pdf/fonts/predefined_cmaps.h"
#include "runtime/app_context.h"

namespace quorrin::pdf::text {
namespace {

constexpr auto kCid = EmbeddedCMap::kCodeToCid;
constexpr auto kUnicode = EmbeddedCMap::kCodeToUnicode;

TEST(CMapCache, BuildsEachPredefinedCMapOncePerMode) {
  AppContext context;
  CMapCache cache(context);
  RCPtr<EmbeddedCMap> first = cache.get(kCollectionJapan1, "90ms-RKSJ-H", kCid);
  ASSERT_TRUE(first);
  EXPECT_EQ(cache.get(kCollectionUnknown, "90ms-RKSJ-H", kCid).get(), first.get());
  EXPECT_NE(cache.get(kCollectionJapan1, "90ms-RKSJ-H", kUnicode).get(), first.get());
  EXPECT_FALSE(cache.get(kCollectionGB1, "90ms-RKSJ-H", kCid));
  EXPECT_FALSE(cache.get(kCollectionJapan1, "Identity-H", kCid));
  EXPECT_TRUE(cache.get(kCollectionJapan1, "V", kCid)->isVertical());
}

// The documents of the default context share one reading of a predefined
// CMap per mode, kept by the process when no document holds it; a context
// of its own reads its own.
TEST(CMapCache, SharesEachReadingAcrossTheDefaultContext) {
  RCPtr<EmbeddedCMap> first;
  {
    CMapCache document(defaultAppContext());
    first = document.get(kCollectionJapan1, "EUC-H", kCid);
    ASSERT_TRUE(first);
  }
  {
    CMapCache later(defaultAppContext());
    EXPECT_EQ(later.get(kCollectionUnknown, "EUC-H", kCid).get(), first.get());
    EXPECT_NE(later.get(kCollectionJapan1, "EUC-H", kUnicode).get(), first.get());
    EXPECT_FALSE(later.get(kCollectionJapan1, "No-Such-CMap", kCid));
  }
  // No document holds it now; the next one still finds the process's.
  EXPECT_EQ(first->refCount(), 2u);
  first.reset();
  CMapCache afterRelease(defaultAppContext());
  RCPtr<EmbeddedCMap> kept = afterRelease.get(kCollectionJapan1, "EUC-H", kCid);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->refCount(), 3u);  // the process, the document's cache, this test

  AppContext context;
  CMapCache own(context);
  RCPtr<EmbeddedCMap> ownReading = own.get(kCollectionJapan1, "EUC-H", kCid);
  ASSERT_TRUE(ownReading);
  EXPECT_NE(ownReading.get(), kept.get());
}

// The Unicode values of every code of `bytes`, a list joined in order.
std::vector<uint32_t> textOf(const TextMap& map, const std::string& bytes) {
  const auto* cursor = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* end = cursor + bytes.size();
  std::vector<uint32_t> out;
  while (cursor < end) {
    MappedValue value = map.nextUnicode(cursor, end, nullptr);
    if (value.listBegin == nullptr) {
      out.push_back(value.value);
    } else {
      out.insert(out.end(), value.listBegin, value.listEnd);
    }
  }
  return out;
}

TEST(CIDTextMap, ChainsTheEncodingAndTheUnicodeCMap) {
  AppContext context;
  CMapCache cache(context);
  RCPtr<EmbeddedCMap> toUnicode = cache.get(kCollectionJapan1, "Adobe-Japan1-UCS2", kUnicode);
  RCPtr<EmbeddedCMap> encoding = cache.get(kCollectionJapan1, "90ms-RKSJ-H", kCid);
  CIDTextMap rksj(encoding.get(), *toUnicode);
  // A one-byte code (CID 264), a two-byte code (CID 633), a code outside
  // every range (CID 0).
  EXPECT_EQ(textOf(rksj, "\x41\x81\x40\x81\x41\x80"),
            (std::vector<uint32_t>{0x41, 0x3000, 0x3001, 0xFFFD}));
  EXPECT_EQ(rksj.memoryCost(), 72u);
  // The Identity encodings read two bytes per code; a lone last byte is
  // consumed by the Unicode CMap's codespace.
  CIDTextMap identity(nullptr, *toUnicode);
  EXPECT_EQ(textOf(identity, std::string("\x00\x22\x02\x79\x02", 5)),
            (std::vector<uint32_t>{0x41, 0x3000, 0}));
  EXPECT_EQ(identity.memoryCost(), 64u);
  EXPECT_TRUE(identity.hasUnicode());
}

}  // namespace
}  // namespace quorrin::pdf::text
