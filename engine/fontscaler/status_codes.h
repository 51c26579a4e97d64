/*
 * Keeps the font scaler's error codes in one list and expands it twice, into an enum for code that
 * records errors and into a constant table for code that explains them. A failing operation passes
 * an enumerator to `setError`, and `statusMessage` later looks the stored word up in the table.
 * Since both come from the same rows, a new error needs one new row and cannot end up without a
 * message. There is no run-time state here, so nothing has to be set up before use.
 */
#pragma once

#include <cstdint>

// Every status code the font scaler records, once: name, code (site << 16 |
// module << 8 | kind, see status.h) and message. The enum and the message
// table are both made from this list. Rows are grouped by module.
#define CTS_STATUS_CODES(X) \
  X(kStatusRead8Fetch, 0x00700206, "table read (8-bit): table bytes not obtained") \
  X(kStatusRead8Outside, 0x00750206, "table read (8-bit): beyond the table") \
  X(kStatusRead16Fetch, 0x008B0206, "table read (16-bit): table bytes not obtained") \
  X(kStatusRead16Outside, 0x00900206, "table read (16-bit): beyond the table") \
  X(kStatusReadHost16Fetch, 0x00A40206, "table read (16-bit, host order): table bytes not obtained") \
  X(kStatusReadHost16Outside, 0x00A90206, "table read (16-bit, host order): beyond the table") \
  X(kStatusRead24Fetch, 0x00C50206, "table read (24-bit): table bytes not obtained") \
  X(kStatusRead24Outside, 0x00CA0206, "table read (24-bit): beyond the table") \
  X(kStatusRead32Fetch, 0x00DF0206, "table read (32-bit): table bytes not obtained") \
  X(kStatusRead32Outside, 0x00E40206, "table read (32-bit): beyond the table") \
  X(kStatusReadHost32Fetch, 0x00FB0206, "table read (32-bit, host order): table bytes not obtained") \
  X(kStatusReadHost32Outside, 0x01000206, "table read (32-bit, host order): beyond the table") \
  X(kStatusSpanFetch, 0x01310206, "table span: table bytes not obtained") \
  X(kStatusSpanOutside, 0x013D0206, "table span: offset beyond the table") \
  X(kStatusStreamKindWindows, 0x017F0203, "font stream: no table windows for this kind of stream") \
  X(kStatusWindowNoMemory, 0x01850201, "table window: out of memory") \
  X(kStatusWindowNegativeLength, 0x01C00203, "table window: negative length") \
  X(kStatusWindowOverBytesNoMemory, 0x01C60201, "table window over bytes: out of memory") \
  X(kStatusBaseMissing, 0x001A0403, "BASE lookup: no BASE table") \
  X(kStatusBaseVersion, 0x00210407, "BASE lookup: version other than 1") \
  X(kStatusBaseCoordFormat, 0x004F0407, "BASE lookup: coordinate format other than 1, 2 or 3") \
  X(kStatusBaseCoordNotFound, 0x00810407, "BASE lookup: no coordinate for the baseline") \
  X(kStatusCmapMissing, 0x00310503, "character map: no cmap table") \
  X(kStatusCmapNoMemory, 0x00390501, "character map: out of memory") \
  X(kStatusCmapVersion, 0x00470507, "character map: version other than 0 or no subtables") \
  X(kStatusCmapRecordsNoMemory, 0x004D0501, "character map: out of memory for the records") \
  X(kStatusCmapMapMissing, 0x00760503, "character map: no map") \
  X(kStatusCmapRecordIndex, 0x008E0503, "character map: encoding record index out of range") \
  X(kStatusMapperNoMemory, 0x02200501, "character mapper: out of memory") \
  X(kStatusMapperFormat, 0x02380504, "character mapper: unsupported subtable format") \
  X(kStatusMapperSpan, 0x02420506, "character mapper: subtable past the end of cmap") \
  X(kStatusMapperMissing, 0x02B70503, "character mapper: no mapper") \
  X(kStatusVariationMapMissing, 0x032D0503, "variation selector mapper: no map") \
  X(kStatusVariationNoMemory, 0x03350501, "variation selector mapper: out of memory") \
  X(kStatusVariationSpan, 0x034A0506, "variation selector mapper: subtable past the end of cmap") \
  X(kStatusFontNoSubtable, 0x00C50607, "font open: no usable cmap subtable") \
  X(kStatusFontHeadMissing, 0x00FD0607, "font open: no head table") \
  X(kStatusFontNoMemory, 0x01970601, "font open: out of memory") \
  X(kStatusFontNoStream, 0x01B70603, "font open: no stream or stream without windows") \
  X(kStatusFontCloneNoMemory, 0x01D80601, "styled font copy: out of memory") \
  X(kStatusLayoutTableTag, 0x03550603, "layout features: table tag other than GSUB or GPOS") \
  X(kStatusBaselineIndex, 0x05230603, "baseline: index above 5") \
  X(kStatusStreamRead16Outside, 0x00300A06, "font stream read (16-bit): beyond the data") \
  X(kStatusStreamRead32Outside, 0x00410A06, "font stream read (32-bit): beyond the data") \
  X(kStatusStreamTableOutside, 0x007E0A07, "font stream: table record beyond the data") \
  X(kStatusStreamNoMemory, 0x00A90A01, "font stream: out of memory") \
  X(kStatusStreamNoFaces, 0x00C30A07, "font stream: no font in the data") \
  X(kStatusGlyphBoxNoWindow, 0x00260F03, "glyph boxes: no memory interface or glyf window") \
  X(kStatusGlyphBoxNoMemory, 0x002D0F01, "glyph boxes: out of memory") \
  X(kStatusGlyphBoxNoReader, 0x00630F03, "glyph boxes: no reader") \
  X(kStatusHeadVersion, 0x002B1007, "head: version other than 1") \
  X(kStatusMetricHeaderMissing, 0x001A1103, "hhea/vhea: no table") \
  X(kStatusMetricHeaderVersion, 0x00211107, "hhea/vhea: unknown version") \
  X(kStatusMetricsNoMemory, 0x002C1201, "hmtx/vmtx: out of memory") \
  X(kStatusKernVersion, 0x004A1307, "kern: unknown version") \
  X(kStatusKernNoMemory, 0x00531301, "kern: out of memory") \
  X(kStatusKernPairsNoMemory, 0x005B1301, "kern: out of memory for the pairs") \
  X(kStatusVorgMissing, 0x00251A03, "VORG: no table") \
  X(kStatusVorgVersion, 0x002E1A07, "VORG: major version other than 1") \
  X(kStatusArrayReserveBelowCount, 0x004C2B02, "growable array: reserve below the element count") \
  X(kStatusArrayNoMemory, 0x00552B01, "growable array: out of memory") \
  X(kStatusArrayIndex, 0x00822B02, "growable array: index out of range") \
  X(kStatusArrayInsertIndex, 0x00B72B02, "growable array: insertion index out of range") \
  X(kStatusArrayRemoveIndex, 0x00D52B02, "growable array: removal index out of range") \
  X(kStatusHintMaskBits, 0x00632C0F, "Type 2: hint mask over its bit capacity") \
  X(kStatusType2BlendOperands, 0x01902C02, "Type 2: too few operands to blend") \
  X(kStatusType2NoMemory, 0x020D2C01, "Type 2: out of memory for the operand stack") \
  X(kStatusType2CharstringOpen, 0x021B2C07, "Type 2: charstring bytes not obtained") \
  X(kStatusType2Budget, 0x02452C0F, "Type 2: operation budget exceeded") \
  X(kStatusType2ComponentCall, 0x027D2C0F, "Type 2: too few operands for a component call") \
  X(kStatusType2ComponentTooDeep, 0x02852C0F, "Type 2: component subroutine nested too deep") \
  X(kStatusType2ComponentOpen, 0x02982C0F, "Type 2: component subroutine bytes not obtained") \
  X(kStatusType2SubrTooDeep, 0x02FE2C0F, "Type 2: subroutines nested too deep") \
  X(kStatusType2SubrOpen, 0x03172C0F, "Type 2: subroutine bytes not obtained") \
  X(kStatusType2ReturnOutside, 0x031F2C0F, "Type 2: return outside a subroutine") \
  X(kStatusType2TransientIndex, 0x038C2C0F, "Type 2: transient array index out of range") \
  X(kStatusType2ComponentOperands1, 0x03FA2C0F, "Type 2: too few operands for a component (1 axis)") \
  X(kStatusType2ComponentOperands2, 0x04072C0F, "Type 2: too few operands for a component (2 axes)") \
  X(kStatusType2ComponentOperands3, 0x041F2C0F, "Type 2: too few operands for a component (3 axes)") \
  X(kStatusType2ComponentOperands4, 0x04432C0F, "Type 2: too few operands for a component (4 axes)") \
  X(kStatusType2ComponentOperands5, 0x04732C0F, "Type 2: too few operands for a component (5 axes)") \
  X(kStatusType2EndcharOperands, 0x05292C0F, "Type 2: accented character without its glyphs or operands") \
  X(kStatusCffNoMemory, 0x00AC2D01, "CFF: out of memory") \
  X(kStatusCffMajorVersion, 0x00CC2D07, "CFF: major version other than 1") \
  X(kStatusCffNameCount, 0x00D52D07, "CFF: Name INDEX without exactly one entry") \
  X(kStatusCffNoCharStrings, 0x00E02D07, "CFF: no CharStrings") \
  X(kStatusCffFdArrayCount, 0x00F92D07, "CFF: FDArray count outside 1 to 256") \
  X(kStatusCffFdSelectRange, 0x01602D07, "CFF: glyph outside the FDSelect ranges") \
  X(kStatusCffFdSelectFormat, 0x01672D07, "CFF: FDSelect format other than 0 or 3") \
  X(kStatusCffNoPrivate, 0x01DA2D07, "CFF: no Private DICT") \
  X(kStatusCffIndexOffSize, 0x01F02D07, "CFF: INDEX offset size outside 1 to 4") \
  X(kStatusCffIndexEntry, 0x02062D07, "CFF: INDEX entry out of range or malformed") \
  X(kStatusCffMalformedReal, 0x02CF2D07, "CFF: malformed real number") \
  X(kStatusCffDictNoMemory, 0x02F02D01, "CFF: out of memory for the DICT operand stack") \
  X(kStatusCffCharstringType, 0x033A2D07, "CFF: CharstringType other than 2 or 3") \
  X(kStatusCffCidFontType, 0x038B2D07, "CFF: CIDFontType other than 0") \
  X(kStatusCffBlendOperator, 0x03A62D07, "CFF: operator 12 20 or 12 39") \
  X(kStatusCffLenIV, 0x03AD2D07, "CFF: lenIV other than -1") \
  X(kStatusCffOperator1224, 0x03B62D07, "CFF: operator 12 24") \
  X(kStatusCffUnknownOperator, 0x03D02D07, "CFF: unknown two-byte DICT operator") \
  X(kStatusCffDictReservedByte, 0x041E2D07, "CFF: reserved byte in a DICT") \
  X(kStatusCffDictOverrun, 0x04282D07, "CFF: DICT read past its end") \
  X(kStatusRecorderAddressRange, 0x00452E11, "outline recording: buffer address range wraps around") \
  X(kStatusRecorderGrow, 0x00712E0E, "outline recording: enlarging the outline buffer failed") \
  X(kStatusCffGlyphIndex, 0x012F2E03, "CFF glyph: index at or beyond the glyph count") \
  X(kStatusRecorderFlatten, 0x01532E0F, "outline recording: flattening a cubic failed") \
  X(kStatusCffBitmapGrow, 0x028B2E0E, "CFF glyph: enlarging the bitmap buffer failed") \
  X(kStatusScanFlattenQuadratic, 0x02892F0F, "scan conversion: flattening a quadratic failed") \
  X(kStatusScanFlattenCubic, 0x02952F0F, "scan conversion: flattening a cubic failed") \
  X(kStatusScanBufferSmall, 0x02D22F0F, "scan conversion: bitmap buffer smaller than the bitmap") \
  X(kStatusScanTooComplex, 0x03002F0F, "scan conversion: too many edges or too much work for one glyph") \
  X(kStatusScanBitmapTooLarge, 0x03012F0F, "scan conversion: bitmap over 2^24 pixels") \
  X(kStatusRendererNoMemory, 0x007A3101, "glyph renderer: out of memory") \
  X(kStatusRendererControl, 0x00F73103, "glyph renderer: TrueType control outside 0 to 511") \
  X(kStatusRendererRetryScale, 0x00FB3103, "glyph renderer: retry scale outside 2 to 16") \
  X(kStatusRendererTransform, 0x01153111, "glyph renderer: transform too large") \
  X(kStatusRendererMode, 0x03463103, "glyph renderer: mode outside 0 to 2") \
  X(kStatusRendererCurveForm, 0x03593103, "glyph renderer: curve form outside 0 to 3") \
  X(kStatusRendererFlags, 0x03683103, "glyph renderer: flags outside 0 to 15") \
  X(kStatusCharstringSpan, 0x00483207, "charstring bytes: span not obtained in full") \
  X(kStatusCharstringEnd, 0x00633207, "charstring bytes: read past the end") \
  X(kStatusStackOverflowInteger, 0x003D3302, "operand stack: overflow pushing an integer") \
  X(kStatusStackOverflowFixed, 0x00493302, "operand stack: overflow pushing a fixed value") \
  X(kStatusStackOverflowFraction, 0x00553302, "operand stack: overflow pushing a fraction") \
  X(kStatusStackPopInteger, 0x00623302, "operand stack: no integer on top") \
  X(kStatusStackPopFixed, 0x006F3302, "operand stack: empty when popping a value") \
  X(kStatusStackPopFraction, 0x00833302, "operand stack: empty when popping a fraction") \
  X(kStatusStackIntegerAt, 0x00963302, "operand stack: no integer at the index") \
  X(kStatusStackFixedAt, 0x00A43302, "operand stack: read index out of range") \
  X(kStatusStackSetFixedAt, 0x00B73302, "operand stack: write index out of range") \
  X(kStatusStackDrop, 0x00C33302, "operand stack: dropping more than it holds") \
  X(kStatusTrueTypeGlyphIndex, 0x008A3403, "TrueType glyphs: index at or beyond the glyph count") \
  X(kStatusTrueTypeTransform, 0x00BE3407, "TrueType glyphs: the scaler refused the transform or the font") \
  X(kStatusTrueTypeFragmentTable, 0x01733403, "TrueType glyphs: fragment of a table the font lacks") \
  X(kStatusTrueTypeFragmentNoMemory, 0x017A3401, "TrueType glyphs: out of memory for the first fragment") \
  X(kStatusTrueTypeFragmentsNoMemory, 0x01873401, "TrueType glyphs: out of memory for a later fragment") \
  X(kStatusTrueTypeFragmentNotFound, 0x01B03401, "TrueType glyphs: released fragment not found") \
  X(kStatusTrueTypeLoaderFailed, 0x01E4340F, "TrueType glyphs: the loader failed (-8)") \
  X(kStatusTrueTypeLoaderSetUp, 0x01E73407, "TrueType glyphs: loader font set-up failed (-1)") \
  X(kStatusTrueTypeLoaderNoMemory, 0x01EA3401, "TrueType glyphs: out of memory in the loader path (-4)") \
  X(kStatusTrueTypeLoaderOther, 0x02043403, "TrueType glyphs: any other loader result") \
  X(kStatusTrueTypeBitmapGrow, 0x026E340E, "TrueType glyphs: enlarging the bitmap buffer failed") \
  X(kStatusTrueTypeMaxpMissing, 0x03323405, "TrueType glyphs: no maxp table") \
  X(kStatusTrueTypeMaxpVersion, 0x03393407, "TrueType glyphs: maxp not version 1.0 of 32 bytes")

namespace mtext::cts {

// The enum is unscoped on purpose of use: its enumerators convert to int32_t without a cast, which
// is how they are passed to `setError`. The fixed underlying type limits a code to 0x7FFFFFFF, so
// a site number above 0x7FFF would not compile. No row may use the value 0, because a status word
// of 0 means that nothing has failed and `setError` would go on to overwrite it. To take a code
// apart, shift and mask: 0x00712E0E has site 0x71, module 0x2E and kind 0x0E, which is 14,
// kKindNoClientBuffer.
enum StatusCode : int32_t {
// Turns a row into one enumerator and drops its message, so the row for kStatusRecorderGrow
// becomes `kStatusRecorderGrow = 0x00712E0E,`. The comma after the last row is legal in an enum.
// Two rows with the same name fail to compile here, but two rows with the same code do not: both
// enumerators would simply be equal, and a lookup would find the message of the earlier row.
// Uniqueness of the codes therefore has to be kept by hand. Comparing sites is not enough, as
// 0x00210407 and 0x00211107 share site and kind and differ only in the module.
#define CTS_STATUS_ENUM(name, code, message) name = code,
  // The list calls whatever macro is passed as X, once per row, and that macro is looked up here,
  // where the list is used, not where it is defined. The helper must therefore be defined before
  // this line and may be undefined right after it. The list is a single logical line: each row but
  // the last ends in a backslash, so a row added at the end needs one put on the row before it. A
  // `//` comment between the rows would swallow all rows after it, because lines are joined before
  // comments are removed.
  CTS_STATUS_CODES(CTS_STATUS_ENUM)
#undef CTS_STATUS_ENUM
};

// One row of the lookup table. It stays a plain aggregate with no constructor so that the table
// can be filled from `{code, message}` pairs at compile time and needs no initialisation at
// start-up, which makes lookups possible even from the constructors of static objects. The members
// must keep this order, as the pairs are matched by position. The symbolic name of a code is not
// stored, so a log can show the number and the message but not the enumerator. The table is an
// inline variable, so all source files that include the header share one copy.
struct StatusEntry {
  // The search key, compared as a whole word: a value with a known module and kind but another
  // site finds no entry. The table follows the list and is not sorted by this value; 0x001A0403,
  // for example, comes right after 0x01C60201. `statusMessage` therefore walks it from the front,
  // and a binary search would miss entries. The walk costs little as long as messages are looked
  // up after a failure and not in the glyph path.
  int32_t code;
  // Points at a string literal, so it lives as long as the program, must not be freed and may be
  // kept by whoever gets it from `statusMessage`. No row has an empty text, which lets a caller
  // tell an unknown code, answered with "", from a listed one. Each message names its area before
  // the colon, because it is shown without the enumerator or any other context. Commas inside a
  // message are harmless to the macros, since a literal is a single token.
  const char* message;
};

// The list's rows in its order.
inline constexpr StatusEntry kStatusEntries[] = {
#define CTS_STATUS_ENTRY(name, code, message) {code, message},
    CTS_STATUS_CODES(CTS_STATUS_ENTRY)
#undef CTS_STATUS_ENTRY
};

// The message of a recorded code ("" for a code not in the list).
[[nodiscard]] const char* statusMessage(int32_t code);

}  // namespace mtext::cts
