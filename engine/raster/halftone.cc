/*
 * Turns rows of gray bytes, in place, into tone-mapped bytes or a dither pattern of two, four or
 * eight levels. halftoneRows picks the path: a screen goes through screenRows, which looks each
 * byte up in the tone table, pairs it with the matrix value of its device position and turns their
 * sum into a level; without a screen, mapRows applies the table alone. buildLevelTable stands
 * apart and finds nearest levels without a matrix. The tables are constant, so calls share no
 * mutable state.
 */
#include "raster/halftone.h"

#include <array>
#include <cstddef>

namespace quorrin::imaging {

namespace {

// A pixel turns white when tone plus matrix value reaches 255: tone 7 lights only the cell holding
// 248, lower tones light none, and tone 255 lights even the cell holding 0.
constexpr uint8_t kM6[6][6] = {
    {71, 184, 99, 64, 177, 92},   {156, 14, 241, 149, 7, 234}, {43, 213, 128, 35, 205, 120},
    {57, 170, 85, 78, 191, 106},  {142, 0, 227, 163, 21, 248}, {28, 198, 113, 50, 220, 135},
};
// The largest value, 80, bounds the index into kLevels4 at 255 + 80 = 335, hence its 336 entries;
// a larger value here needs a longer table.
constexpr uint8_t kM4[4][4] = {
    {53, 32, 48, 27}, {11, 74, 5, 69}, {43, 21, 58, 37}, {0, 64, 16, 80}};
constexpr uint8_t kM3[3][3] = {{8, 24, 12}, {20, 0, 32}, {4, 28, 16}};

// Levels of the four- and eight-level screens by tone byte + matrix value.
constexpr std::array<uint8_t, 336> makeLevels4() {
  std::array<uint8_t, 336> t{};
  for (int i = 0; i < 336; ++i) t[i] = static_cast<uint8_t>(i >= 255 ? 255 : 85 * (i / 85));
  return t;
}
constexpr std::array<uint8_t, 288> makeLevels8() {
  constexpr uint8_t kLevels[8] = {0, 36, 73, 109, 146, 182, 219, 255};
  std::array<uint8_t, 288> t{};
  for (int i = 0; i < 288; ++i) {
    uint8_t level = 0;
    // Keeps the last level not above i, so the matrix value decides between neighbours: tone 100
    // becomes 109 in the six cells holding 9 or more and 73 in the other three.
    for (uint8_t l : kLevels) {
      if (l <= i) level = l;
    }
    t[i] = level;
  }
  return t;
}
// Built at compile time: no first-use fill that two threads could race on.
constexpr std::array<uint8_t, 336> kLevels4 = makeLevels4();
constexpr std::array<uint8_t, 288> kLevels8 = makeLevels8();
constexpr std::array<uint8_t, 256> makeIdentity() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  return t;
}
constexpr std::array<uint8_t, 256> kIdentityTone = makeIdentity();

bool nothingToDo(int32_t width, int32_t rowCount, int32_t rowStride) {
  return width <= 0 || rowCount <= 0 || rowStride == 0;
}

// Walks the rows with an N × N matrix; `screen` turns (tone byte, matrix value)
// into the output byte.
template <int N, typename Screen>
void screenRows(uint8_t* rows, uint32_t x, uint32_t y, int32_t width, int32_t rowCount,
                int32_t rowStride, const uint8_t* tone, const uint8_t (&matrix)[N][N], Screen screen) {
  // Unsigned arithmetic keeps the index inside the matrix for negative positions too: x = -1
  // arrives as 4294967295 and starts a 6 × 6 screen at column 3.
  const uint32_t firstColumn = x % N;
  uint32_t rowPhase = y % N;
  for (int32_t r = 0; r < rowCount; ++r) {
    uint8_t* p = rows + static_cast<intptr_t>(r) * rowStride;
    const uint8_t* cells = matrix[rowPhase];
    uint32_t column = firstColumn;
    for (int32_t c = 0; c < width; ++c) {
      p[c] = screen(tone[p[c]], cells[column]);
      if (++column == N) column = 0;
    }
    if (++rowPhase == N) rowPhase = 0;
  }
}

}  // namespace

void mapRows(uint8_t* rows, int32_t width, int32_t rowCount, int32_t rowStride,
             const uint8_t* toneTable) {
  if (toneTable == nullptr || nothingToDo(width, rowCount, rowStride)) return;
  for (int32_t r = 0; r < rowCount; ++r) {
    uint8_t* p = rows + static_cast<intptr_t>(r) * rowStride;
    for (int32_t c = 0; c < width; ++c) p[c] = toneTable[p[c]];
  }
}

void orderedDither4x4(uint8_t* rows, int32_t x, int32_t y, int32_t width, int32_t rowCount,
                      int32_t rowStride, const uint8_t* toneTable) {
  if (nothingToDo(width, rowCount, rowStride)) return;
  screenRows<4>(rows, static_cast<uint32_t>(x) & 3, static_cast<uint32_t>(y) & 3, width, rowCount,
                rowStride, toneTable, kM4,
                [](uint8_t v, uint8_t m) { return kLevels4[static_cast<size_t>(v + m)]; });
}

void halftoneRows(uint8_t* rows, int32_t x, int32_t y, int32_t width, int32_t rowCount,
                  int32_t rowStride, const uint8_t* toneTable, int32_t screenType) {
  if (nothingToDo(width, rowCount, rowStride)) return;
  const bool screened = screenType >= kScreenTwoLevels && screenType <= kScreenEightLevels;
  // screenRows reads the table unconditionally; without a screen null stays null, and mapRows then
  // leaves the bytes alone.
  if (toneTable == nullptr && screened) toneTable = kIdentityTone.data();
  const uint32_t ux = static_cast<uint32_t>(x);
  const uint32_t uy = static_cast<uint32_t>(y);
  switch (screenType) {
    case kScreenFourLevels:
      orderedDither4x4(rows, x, y, width, rowCount, rowStride, toneTable);
      return;
    case kScreenEightLevels:
      screenRows<3>(rows, ux, uy, width, rowCount, rowStride, toneTable, kM3,
                    [](uint8_t v, uint8_t m) { return kLevels8[static_cast<size_t>(v + m)]; });
      return;
    case kScreenTwoLevels:
      screenRows<6>(rows, ux, uy, width, rowCount, rowStride, toneTable, kM6, [](uint8_t v, uint8_t m) {
        return static_cast<uint8_t>(v + m > 254 ? 255 : 0);
      });
      return;
    default:
      mapRows(rows, width, rowCount, rowStride, toneTable);
      return;
  }
}

void buildLevelTable(uint8_t table[256], int32_t screenType) {
  int levels;
  switch (screenType) {
    case kScreenTwoLevels:
      levels = 2;
      break;
    case kScreenFourLevels:
      levels = 4;
      break;
    case kScreenEightLevels:
      levels = 8;
      break;
    default:
      return;
  }
  const int steps = levels - 1;
  // Both divisions round to nearest by adding half the divisor first: with four levels, v = 100
  // gives k = 855 / 510 = 1, then 513 / 6 = 85.
  for (int v = 0; v < 256; ++v) {
    // The nearest level k·255/steps; ties (never exact here) would go up.
    int k = (v * steps * 2 + 255) / (2 * 255);
    table[v] = static_cast<uint8_t>((k * 255 * 2 + steps) / (2 * steps));
  }
}

}  // namespace quorrin::imaging
