/*
 * Converts between PDFDocEncoding bytes and Unicode with two tables built at compile time. The
 * reverse table is derived from the forward one, so a change to the forward table carries over to
 * both directions. It lists just the bytes that differ from their character; the rest are answered
 * by an identity test.
 */
#include "pdf/store/pdf_doc_encoding.h"

#include <algorithm>
#include <utility>

namespace quorrin::pdf {

namespace {

// Marks a byte without a character. It is kept out of the reverse table, so U+FFFD itself finds no
// byte.
constexpr uint16_t kUndefined = 0xFFFD;

// Starts from the identity and then overwrites the exceptions, so the order of the steps matters.
constexpr std::array<uint16_t, 256> buildTable() {
  std::array<uint16_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = static_cast<uint16_t>(byte);
  // 0x18 to 0x1F: spacing accents.
  constexpr uint16_t kAccents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  for (int i = 0; i < 8; ++i) table[0x18 + i] = kAccents[i];
  // 0x80 to 0xA0: punctuation, ligatures, Latin Extended-A letters and the
  // euro sign; 0x9F is undefined.
  constexpr uint16_t kHigh[33] = {
      0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
      0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
      0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, kUndefined, 0x20AC};
  for (int i = 0; i < 33; ++i) table[0x80 + i] = kHigh[i];
  table[0x00] = kUndefined;
  table[0x7F] = kUndefined;
  table[0xAD] = kUndefined;
  return table;
}

constexpr std::array<uint16_t, 256> kToUnicode = buildTable();
static_assert(kToUnicode[0x80] == 0x2022 && kToUnicode[0xA0] == 0x20AC && kToUnicode[0xFF] == 0x00FF);

// (code point, byte) of every byte whose character differs from the byte,
// sorted by code point.
struct Reverse {
  uint16_t codePoint;
  uint8_t byte;
};

// The 40 entries are the 8 accents and 32 of the 33 high bytes, 0x9F being undefined. One more
// remapped byte would write past the array and fail to compile; one fewer would leave a zero entry
// last and fail the assertion below.
constexpr std::array<Reverse, 40> buildReverse() {
  std::array<Reverse, 40> reverse{};
  size_t n = 0;
  for (int byte = 0; byte < 256; ++byte) {
    uint16_t codePoint = kToUnicode[byte];
    if (codePoint != byte && codePoint != kUndefined) reverse[n++] = Reverse{codePoint, static_cast<uint8_t>(byte)};
  }
  // Insertion sort: std::sort is not constexpr in C++17.
  for (size_t i = 1; i < n; ++i) {
    for (size_t j = i; j > 0 && reverse[j - 1].codePoint > reverse[j].codePoint; --j) {
      Reverse held = reverse[j];
      reverse[j] = reverse[j - 1];
      reverse[j - 1] = held;
    }
  }
  return reverse;
}

constexpr std::array<Reverse, 40> kReverse = buildReverse();
static_assert(kReverse.back().codePoint == 0xFB02, "every remapped byte is listed once");

}  // namespace

const std::array<uint16_t, 256>& pdfDocEncodingToUnicode() { return kToUnicode; }

int pdfDocEncodingByte(uint32_t codePoint) {
  // U+0041 returns here as 0x41. U+00A0 does not, since byte 0xA0 is the euro sign; the search
  // then finds nothing and gives -1, while U+20AC gives 0xA0.
  if (codePoint < 256 && kToUnicode[codePoint] == codePoint) return static_cast<int>(codePoint);
  auto found = std::lower_bound(kReverse.begin(), kReverse.end(), codePoint,
                                [](const Reverse& entry, uint32_t wanted) { return entry.codePoint < wanted; });
  return found != kReverse.end() && found->codePoint == codePoint ? found->byte : -1;
}

}  // namespace quorrin::pdf
