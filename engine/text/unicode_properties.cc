/*
 * Answers questions about single code points from sorted tables of packed words, most of them
 * range tables searched by halves. An accessor fetches the entry covering its code point and
 * shifts out the bits it wants; a code point without an entry reads as 0. Arrays built on first
 * use and only read afterwards shortcut the searches for code points below 256, for line-break
 * classes and for mirrors. Composition walks a trie and falls back to Hangul arithmetic.
 */
#include "text/unicode_properties.h"

#include <array>
#include <cstring>

namespace mtext::cts {
namespace {

#include "text/unicode_tables.inc"

// 21 bits hold any code point up to 0x10FFFF, which leaves bits 21 to 31 of a range entry for
// property values.
constexpr uint32_t kFirstMask = 0x1FFFFF;
constexpr int32_t kSyllableBase = 0xAC00;
constexpr int32_t kSyllableLast = 0xD7A3;

uint32_t first(uint32_t entry) { return entry & kFirstMask; }

// Binary search of entries [lo, hi) for the range holding cp.
uint32_t searchWindow(const uint32_t* table, int32_t lo, int32_t hi, uint32_t cp) {
  // An entry covers code points up to the start of the next one. Since mid can be hi - 1,
  // table[hi] is read too and must exist as the upper bound.
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (cp < first(table[mid])) {
      hi = mid;
    } else if (cp < first(table[mid + 1])) {
      return table[mid];
    } else {
      lo = mid + 1;
    }
  }
  return 0;
}

// The entry of a range table for the code point. Code points below 256 are
// answered from a copy of their entries made on first use: book text is
// mostly Latin, and every character asks several tables.
template <const uint32_t* Table, int32_t End128, int32_t End256, int32_t End>
uint32_t tableEntry(int32_t cp) {
  static const std::array<uint32_t, 256> kLatin = [] {
    std::array<uint32_t, 256> entries{};
    for (int32_t c = 0; c < 256; ++c) entries[size_t(c)] = findRangeEntry(Table, End128, End256, End, c);
    return entries;
  }();
  // The unsigned cast turns a negative cp into a large number, so it goes to findRangeEntry, which
  // answers 0.
  if (uint32_t(cp) < 256) return kLatin[size_t(cp)];
  return findRangeEntry(Table, End128, End256, End, cp);
}

#define BOOKENGINE_LOOKUP(name, cp) \
  tableEntry<k##name##Table, k##name##End128, k##name##End256, k##name##End>(cp)

// Syllables come in groups of 28, the first of each without a final: 0xAC00 gives 0, 0xAC01 gives
// 1. Meaningful for Hangul syllables only.
bool hasFinalConsonant(int32_t cp) { return (cp - kSyllableBase) % 28 != 0; }

int32_t composeHangul(const int32_t* codes, int32_t n) {
  // 588 is 21 vowels times 28 finals. For 0x1112, 0x1161, 0x11AB: 0xAC00 + 18 * 588 + 0 * 28 + 4 =
  // 0xD55C.
  if (n == 3 && codes[0] >= 0x1100 && codes[0] <= 0x1112 && codes[1] >= 0x1161 &&
      codes[1] <= 0x1175 && codes[2] >= 0x11A7 && codes[2] <= 0x11C2) {
    return kSyllableBase + (codes[0] - 0x1100) * 588 + (codes[1] - 0x1161) * 28 +
           (codes[2] - 0x11A7);
  }
  if (n != 2) return -1;
  if (codes[0] >= 0x1100 && codes[0] <= 0x1112 && codes[1] >= 0x1161 && codes[1] <= 0x1175) {
    return kSyllableBase + (codes[0] - 0x1100) * 588 + (codes[1] - 0x1161) * 28;
  }
  // A syllable that already has a final takes no second one. 0xD558 with 0x11AB gives 0xD558 + 4 =
  // 0xD55C.
  if (codes[0] >= kSyllableBase && codes[0] <= kSyllableLast && !hasFinalConsonant(codes[0]) &&
      codes[1] >= 0x11A7 && codes[1] - 0x11A7 <= 27) {
    return codes[0] + (codes[1] - 0x11A7);
  }
  return -1;
}

}  // namespace

uint32_t findRangeEntry(const uint32_t* table, int32_t end128, int32_t end256, int32_t end,
                        int32_t cp) {
  if (cp < 0 || cp > 0x10FFFF) return 0;
  uint32_t code = static_cast<uint32_t>(cp);
  if (cp < 128) return searchWindow(table, 0, end128, code);
  // The window starts one entry early because the last range beginning below 128 may reach past
  // it; the same holds at 256 below.
  if (cp < 256) return searchWindow(table, end128 - 1, end256, code);
  return searchWindow(table, end256 - 1, end, code);
}

uint32_t findMaskedEntry(const uint32_t* table, int32_t count, uint32_t mask, uint32_t key,
                         uint32_t fallback) {
  int32_t lo = 0;
  int32_t hi = count;
  // Matches exactly, not by range. The table must be sorted by its masked bits as signed numbers,
  // as the comparisons below are signed.
  int32_t wanted = static_cast<int32_t>(key & mask);
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int32_t probe = static_cast<int32_t>(table[mid] & mask);
    if (probe == wanted) return table[mid];
    if (wanted < probe) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return fallback;
}

namespace {

int32_t searchLineBreakClass(int32_t cp) {
  int32_t lineClass = static_cast<int32_t>(BOOKENGINE_LOOKUP(Breaks, cp) >> 25);
  if (lineClass == 21 && hasFinalConsonant(cp)) return 22;
  return lineClass;
}

// The line-break classes of the Basic Multilingual Plane in two stages:
// blocks of 128 code points, identical blocks stored once (all of the CJK
// ideographs share one). The breaker asks for a class per character, and
// the range search took most of its time. Built once from the range table.
class BmpLineBreakClasses {
 public:
  BmpLineBreakClasses() {
    for (int32_t b = 0; b < kBlockCount; ++b) {
      // Each block is built in the first free slot. If an equal one exists, m_unique stays and the
      // next block overwrites this slot.
      uint8_t* block = m_blocks[m_unique];
      for (int32_t k = 0; k < kBlockSize; ++k) {
        // Calls the search directly: defaultLineBreakClass would re-enter the initialization of
        // the static object being built here.
        block[k] = static_cast<uint8_t>(searchLineBreakClass(b * kBlockSize + k));
      }
      int32_t same = 0;
      while (same < m_unique && std::memcmp(m_blocks[same], block, kBlockSize) != 0) ++same;
      m_blockOf[b] = static_cast<uint16_t>(same);
      if (same == m_unique) ++m_unique;
    }
  }
  // cp must be in 0 to 0xFFFF. For 0x4E05 the block index is 156 and the offset 5.
  int32_t at(int32_t cp) const { return m_blocks[m_blockOf[cp / kBlockSize]][cp % kBlockSize]; }

 private:
  static constexpr int32_t kBlockSize = 128;
  static constexpr int32_t kBlockCount = 0x10000 / kBlockSize;
  uint16_t m_blockOf[kBlockCount] = {};
  // Sized for the worst case of 512 distinct blocks, 64 KB; sharing reduces the memory touched,
  // not the size of the object.
  uint8_t m_blocks[kBlockCount][kBlockSize] = {};
  int32_t m_unique = 0;
};

// The code points of the Basic Multilingual Plane that have a mirror, a
// bit each. The shaping pass asks for the mirror of every character it
// maps and almost none has one: the bit answers before the two table
// searches. Built once from the mirror tables.
class BmpMirrors {
 public:
  BmpMirrors() {
    // One value stands for two neighbours that mirror each other: 0x28 would mark 0x28 and 0x29. A
    // character left unmarked here is returned unchanged by mirroredCharacter without a search.
    for (uint16_t pair : kMirrorPairs) {
      mark(pair);
      mark(pair + 1);
    }
    for (uint32_t entry : kMirrorOneWay) mark(entry & 0xFFFF);
  }
  bool has(int32_t cp) const { return ((m_bits[cp >> 6] >> (cp & 63)) & 1) != 0; }

 private:
  void mark(uint32_t cp) {
    // pair + 1 can be 0x10000 for a pair of 0xFFFF, which would index past the array.
    if (cp <= 0xFFFF) m_bits[cp >> 6] |= uint64_t(1) << (cp & 63);
  }
  uint64_t m_bits[0x10000 / 64] = {};
};

}  // namespace

int32_t defaultLineBreakClass(int32_t cp) {
  if (cp >= 0 && cp < 0x10000) {
    static const BmpLineBreakClasses bmp;
    return bmp.at(cp);
  }
  return searchLineBreakClass(cp);
}

int32_t unicodeProperty4(int32_t cp) {
  return static_cast<int32_t>(BOOKENGINE_LOOKUP(Breaks, cp) >> 21 & 0xF);
}

int32_t graphemeClusterClass(int32_t cp) {
  int32_t graphemeClass = static_cast<int32_t>(BOOKENGINE_LOOKUP(Clusters, cp) >> 28);
  if (graphemeClass == 8 && hasFinalConsonant(cp)) return 9;
  return graphemeClass;
}

int32_t graphemeBreakProperty(int32_t cp) {
  switch (int32_t graphemeClass = graphemeClusterClass(cp)) {
    case 12: return 11;
    case 13: return 4;
    case 14: return 0;
    default: return graphemeClass;
  }
}

int32_t scriptCode(int32_t cp) {
  return static_cast<int32_t>(BOOKENGINE_LOOKUP(Clusters, cp) >> 21 & 0x7F);
}

int32_t generalCategory(int32_t cp) {
  int32_t category = static_cast<int32_t>(BOOKENGINE_LOOKUP(Categories, cp) >> 26);
  bool odd = (cp & 1) != 0;
  // Categories 1 and 2 stand for ranges whose characters alternate between 17 and 21, so one entry
  // serves the whole range and parity decides: under category 1, 0x0101 gives 17 and 0x0100 gives
  // 21.
  if (category == 1) return odd ? 17 : 21;
  if (category == 2) return odd ? 21 : 17;
  return category;
}

int32_t decimalDigitValue(int32_t cp) {
  uint32_t entry = BOOKENGINE_LOOKUP(Categories, cp);
  if (entry >> 26 != 33) return -1;
  // The value is the distance from the start of the entry, so a category 33 range has to begin at
  // its zero digit.
  return cp - static_cast<int32_t>(first(entry));
}

int32_t isNonSpacingMark(int32_t cp) { return generalCategory(cp) == 27 ? 1 : 0; }

int32_t sentenceBreakProperty(int32_t cp) {
  int32_t sentenceClass = static_cast<int32_t>(BOOKENGINE_LOOKUP(Categories, cp) >> 21 & 0x1F);
  bool odd = (cp & 1) != 0;
  if (sentenceClass == 15) return odd ? 7 : 13;
  if (sentenceClass == 16) return odd ? 13 : 7;
  return sentenceClass;
}

int32_t bidiClass(int32_t cp) {
  return static_cast<int32_t>(BOOKENGINE_LOOKUP(Bidi, cp) >> 21 & 0x7F);
}

int32_t isWide(int32_t cp) { return static_cast<int32_t>(BOOKENGINE_LOOKUP(Wide, cp) >> 21 & 1); }

int32_t isWhiteSpace(int32_t cp) {
  return static_cast<int32_t>(BOOKENGINE_LOOKUP(Spaces, cp) >> 21 & 1);
}

int32_t isDefaultIgnorable(int32_t cp) {
  // Tests the two-bit field for exactly 1, while isVariationSelector reads its upper bit, so no
  // character satisfies both.
  return (BOOKENGINE_LOOKUP(Ignorables, cp) >> 21 & 3) == 1 ? 1 : 0;
}

int32_t isVariationSelector(int32_t cp) {
  return static_cast<int32_t>(BOOKENGINE_LOOKUP(Ignorables, cp) >> 22 & 1);
}

int32_t joiningType(int32_t cp) {
  return static_cast<int32_t>(BOOKENGINE_LOOKUP(Joining, cp) >> 21 & 0x7F);
}

int32_t isCompatibilityCharacter(int32_t cp) {
  return static_cast<int32_t>(BOOKENGINE_LOOKUP(Compatibility, cp) >> 21 & 1);
}

int32_t mirroredCharacter(int32_t cp) {
  static const BmpMirrors bmp;
  if (cp >= 0 && cp <= 0xFFFF && !bmp.has(cp)) return cp;
  int32_t lo = 0;
  int32_t hi = static_cast<int32_t>(sizeof kMirrorPairs / sizeof kMirrorPairs[0]);
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int32_t pair = kMirrorPairs[mid];
    if (cp == pair) return pair + 1;
    if (cp == pair + 1) return pair;
    if (cp < pair) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  // The search below masks its key to 16 bits; without this check 0x10028 would be looked up as
  // 0x0028.
  if (cp < 0 || cp > 0xFFFF) return cp;
  uint32_t entry = findMaskedEntry(kMirrorOneWay, sizeof kMirrorOneWay / sizeof kMirrorOneWay[0],
                                   0xFFFF, static_cast<uint32_t>(cp), 0);
  return entry != 0 ? static_cast<int32_t>(entry >> 16) : cp;
}

const LatinCharacter* latinCharacters() {
  static const std::array<LatinCharacter, 256> kTable = [] {
    std::array<LatinCharacter, 256> table{};
    for (int32_t c = 0; c < 256; ++c) {
      table[size_t(c)] = {static_cast<uint8_t>(defaultLineBreakClass(c)),
                          static_cast<uint8_t>(unicodeProperty4(c)),
                          static_cast<uint8_t>(graphemeClusterClass(c)),
                          static_cast<uint8_t>(scriptCode(c)),
                          static_cast<uint8_t>(isWhiteSpace(c)),
                          static_cast<uint8_t>(mirroredCharacter(c))};
    }
    return table;
  }();
  return kTable.data();
}

int32_t composeSequence(const int32_t* codes, int32_t n) {
  uint32_t node = 0;
  for (int32_t k = 0;; ++k) {
    // A node is a header, with the child count in the high half and the result in the low half
    // (0xFFFF for none), followed by its children. A child has its code in the high half; bit 15
    // marks the low 15 bits as the next node's index, otherwise the low half is the result. So
    // 0x03018005 matches 0x0301 and continues at node 5.
    uint32_t header = kCompositionTrie[node];
    if (k == n) {
      if ((header & 0xFFFF) != 0xFFFF) return static_cast<int32_t>(header & 0xFFFF);
      break;
    }
    uint32_t children = header >> 16;
    uint32_t found = 0;
    for (uint32_t i = 1; i <= children; ++i) {
      if (static_cast<int32_t>(kCompositionTrie[node + i] >> 16) == codes[k]) {
        found = kCompositionTrie[node + i];
        break;
      }
    }
    if (found == 0) break;
    if ((found & 0x8000) != 0) {
      node = found & 0x7FFF;
      continue;
    }
    // A result without a further node counts only for the last code; with codes left over, the
    // sequence falls through to composeHangul, which returns -1 if it cannot compose it either.
    if (k + 1 == n) return static_cast<int32_t>(found & 0xFFFF);
    break;
  }
  return composeHangul(codes, n);
}

#undef BOOKENGINE_LOOKUP

}  // namespace mtext::cts
