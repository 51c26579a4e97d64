#pragma once

#include <cstdint>

#include "fontscaler/table_window.h"

// Readers of the global values of a font's header tables (`head`, `hhea`,
// `vhea`, `OS/2`, `post`), of `hdmx` pixel widths and of `VORG` origins. All
// read through table windows: errors go to the status word and give 0.
namespace mtext::cts {

struct HeadValues {
  uint32_t flags = 0;
  uint32_t unitsPerEm = 0;
  uint32_t macStyle = 0;
  uint32_t indexToLocFormat = 0;
  int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// Records 0x002B1007 for a version other than 1 and reads nothing.
HeadValues readHead(int32_t* status, TableWindow* head);

// `hhea`/`vhea` numberOfMetrics; 0x001A1103 without a window, 0x00211107
// for a version other than 1.
uint32_t readLongMetricsCount(int32_t* status, TableWindow* table);

struct LineMetrics {
  int32_t ascender = 0, descender = 0, lineGap = 0;
};
LineMetrics readLineMetrics(int32_t* status, TableWindow* table);

// `OS/2` values.
uint32_t readWeightClass(int32_t* status, TableWindow* os2);
LineMetrics readTypoMetrics(int32_t* status, TableWindow* os2);
struct ScriptMetrics {
  int32_t xSize = 0, ySize = 0, xOffset = 0, yOffset = 0;
};
ScriptMetrics readSubscript(int32_t* status, TableWindow* os2);
ScriptMetrics readSuperscript(int32_t* status, TableWindow* os2);
struct LinePlacement {
  int32_t position = 0, size = 0;
};
LinePlacement readStrikeout(int32_t* status, TableWindow* os2);
uint32_t readPanoseContrast(int32_t* status, TableWindow* os2);
// sxHeight for OS/2 version 2 and later (table longer than 95 bytes), else 0.
int32_t readXHeight(int32_t* status, TableWindow* os2);
// `post` underlinePosition and underlineThickness.
LinePlacement readUnderline(int32_t* status, TableWindow* post);

// The `hdmx` width of `glyph` at `ppem`, or -1. Read errors stay private.
int32_t hdmxWidth(TableWindow* hdmx, uint32_t glyph, uint32_t ppem);

// The vertical origin of `glyph` from `VORG` (its record, else the default).
int32_t vorgOrigin(TableWindow* vorg, int32_t* status, uint32_t glyph);

}  // namespace mtext::cts
