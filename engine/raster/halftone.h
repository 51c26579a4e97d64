#pragma once

#include <cstdint>

namespace quorrin::imaging {

// Screen types of gray client surfaces.
enum ScreenType : int32_t {
  kScreenNone = 0,
  kScreenTwoLevels = 1,    // 6 × 6 threshold screen
  kScreenFourLevels = 2,   // 4 × 4 ordered dither
  kScreenEightLevels = 3,  // 3 × 3 ordered dither
};

// Tone-maps and screens one-byte gray rows in place: `rows` addresses device
// pixel (x, y); `width` bytes of each of `rowCount` rows, `rowStride` apart.
// With a screen and no tone table the identity table is used; with no screen
// a tone table alone maps the bytes. The matrix phase of a pixel follows its
// device position (x and y taken as unsigned 32-bit numbers).
void halftoneRows(uint8_t* rows, int32_t x, int32_t y, int32_t width, int32_t rowCount,
                  int32_t rowStride, const uint8_t* toneTable, int32_t screenType);

// Gives a grey surface's painted rows their tone table and screen: `locked`
// holds the surface's pixels locked over x0..x1, y0..y1 (a
// dpdoc::LockedSurface, or any type with its base(), stride(), screened(),
// toneTable() and screenType()). A surface of another pixel layout, or one
// that gave no pixels, keeps its bytes.
template <typename Locked>
void screenLockedRows(const Locked& locked, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (locked.base() == nullptr || !locked.screened()) return;
  halftoneRows(locked.base(), x0, y0, x1 - x0, y1 - y0, locked.stride(), locked.toneTable(), locked.screenType());
}

// The four-level screen on its own; `toneTable` must not be null.
void orderedDither4x4(uint8_t* rows, int32_t x, int32_t y, int32_t width, int32_t rowCount,
                      int32_t rowStride, const uint8_t* toneTable);

// Maps every byte through `toneTable`; a null table does nothing.
void mapRows(uint8_t* rows, int32_t width, int32_t rowCount, int32_t rowStride,
             const uint8_t* toneTable);

// Fills `table` with the level of the screen type nearest to each input byte
// (2, 4 or 8 levels); other types leave it unchanged.
void buildLevelTable(uint8_t table[256], int32_t screenType);

}  // namespace quorrin::imaging
