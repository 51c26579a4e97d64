/*
 * Builds the per-code glyph and advance tables of simple fonts. An Encoding is first resolved to
 * 256 glyph names, with Differences laid over a base; those names then select glyphs from the
 * program and, for standard fonts, widths from the built-in tables. Advances can instead come from
 * the font dictionary's own Widths. Malformed input raises rather than being repaired, except that
 * a LastChar beyond the array is lowered and Differences codes outside 0 to 255 are skipped.
 */
#include "pdf/fonts/simple_glyph_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "fontdata/cff_standard_tables.h"
#include "fonts/font_tables.h"
#include "pdf/fonts/simple_encoding.h"
#include "pdf/fonts/standard_font_widths.h"
#include "pdf/store/object.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::text {

namespace {

using store::Object;
using store::ObjectType;

struct StandardFontName {
  std::string_view name;
  int32_t index;
};

// Every name accepted for a standard font, exact and case-sensitive.
constexpr std::array<StandardFontName, 35> kStandardFontNames{{
    {"Courier", 0}, {"CourierNew", 0}, {"Courier New", 0},
    {"Courier-Bold", 1}, {"CourierNew,Bold", 1}, {"Courier New,Bold", 1},
    {"Courier-Oblique", 2}, {"CourierNew,Italic", 2}, {"Courier New,Italic", 2},
    {"Courier-BoldOblique", 3}, {"CourierNew,BoldItalic", 3}, {"Courier New,BoldItalic", 3},
    {"Helvetica", 4}, {"Arial", 4},
    {"Helvetica-Bold", 5}, {"Arial,Bold", 5},
    {"Helvetica-Oblique", 6}, {"Arial,Italic", 6},
    {"Helvetica-BoldOblique", 7}, {"Arial,BoldItalic", 7},
    {"Times-Roman", 8}, {"TimesNewRoman", 8}, {"TimesNewRomanPSMT", 8}, {"Times New Roman", 8},
    {"Times-Bold", 9}, {"TimesNewRoman,Bold", 9}, {"Times New Roman,Bold", 9},
    {"Times-Italic", 10}, {"TimesNewRoman,Italic", 10}, {"Times New Roman,Italic", 10},
    {"Times-BoldItalic", 11}, {"TimesNewRoman,BoldItalic", 11},
    {"Times New Roman,BoldItalic", 11},
    {"Symbol", 12}, {"ZapfDingbats", 13},
}};

// The advance a Widths element gives, fraction included: producers such as
// TeX write widths like 277.8, and dropping the fraction moves every glyph
// after them.
float widthOf(const Object& element, float scale) { return element.numberValue() * scale; }

// 256 codes without a glyph name.
constexpr std::array<const char*, 256> kNoNames{};

// Applies a Differences array to `names`.
void applyDifferences(const store::Array& differences, const char* (&names)[256]) {
  // Only the pointer is kept and the length dropped, so the text has to be null-terminated and
  // outlive `names`.
  forEachDifference(differences,
                    [&](uint32_t code, std::string_view name) { names[code] = name.data(); });
}

// Glyph names to their entries in the width tables of the standard fonts.
using WidthIndex = std::map<std::string_view, uint32_t>;

// The Latin fonts: the standard strings ".notdef" to "zcaron", then "Euro".
const WidthIndex& latinWidthIndex() {
  static const WidthIndex index = [] {
    WidthIndex names;
    // A string's id doubles as its position in the Latin width tables: "A" has id 34, and entry 34
    // of the sans table is 667. The loop stops one short because the last entry belongs to "Euro".
    for (uint32_t id = 0; id + 1 < kStandardLatinGlyphCount; ++id) {
      names.emplace(fontdata::kStandardStrings[id], id);
    }
    names.emplace("Euro", kStandardLatinGlyphCount - 1);
    return names;
  }();
  return index;
}

// The symbol and dingbats fonts: ".notdef", then the names of the built-in
// encoding in code order ("apple" of the symbol font last).
WidthIndex codeOrderWidthIndex(const char* const (&encoding)[256], std::string_view last) {
  WidthIndex names{{".notdef", 0}};
  for (const char* name : encoding) {
    // The map's size is the next free number. A name that repeats in the encoding is not inserted
    // again and uses up no number, so numbering stays in step with the width table.
    if (name != nullptr && name != last) names.emplace(name, static_cast<uint32_t>(names.size()));
  }
  if (!last.empty()) names.emplace(last, static_cast<uint32_t>(names.size()));
  return names;
}

// Any index other than 12 or 13 gets the Latin names, so the caller has to reject invalid indices
// itself.
const WidthIndex& widthIndexOf(int32_t font) {
  static const WidthIndex symbol = codeOrderWidthIndex(fonts::kSymbolNames, "apple");
  static const WidthIndex dingbats = codeOrderWidthIndex(fonts::kDingbatsNames, "");
  if (font == 12) return symbol;
  if (font == 13) return dingbats;
  return latinWidthIndex();
}

}  // namespace

// For example, [65 /A /B 97 /a] visits 65 with "A", 66 with "B" and 97 with "a". Names before the
// first integer count from 0. A bad element raises only when reached, after earlier names have
// been visited.
void forEachDifference(const store::Array& differences,
                       const std::function<void(uint32_t, std::string_view)>& visit) {
  int64_t base = 0;
  int64_t count = 0;
  for (uint32_t i = 0; i < differences.count(); ++i) {
    Object element = differences.get(i);
    if (element.is(ObjectType::kInteger)) {
      base = element.integerValue();
      count = 0;
    } else if (element.is(ObjectType::kName)) {
      // The count advances even for skipped codes, so [-1 /x /y] drops "x" and still puts "y" at
      // 0. The 64-bit sum cannot wrap back into range for a large base.
      const int64_t code = base + count++;
      if (code >= 0 && code < 256) visit(static_cast<uint32_t>(code), element.nameText());
    } else {
      raiseMalformedData();
    }
  }
}

int32_t standardFontIndex(std::string_view baseFont) {
  for (const StandardFontName& entry : kStandardFontNames) {
    if (entry.name == baseFont) return entry.index;
  }
  return kNotStandardFont;
}

void SimpleGlyphTable::loadWidths(const store::Dictionary& font, float missing, float scale) {
  store::Array widths(font.get("Widths"));
  int32_t firstChar = font.get("FirstChar").integerValue();
  int32_t lastChar = font.get("LastChar").integerValue();
  // The last code the array can cover: FirstChar 32 with 10 widths gives 41, so a LastChar of 255
  // becomes 41. The sum is 64-bit because FirstChar is still unchecked here.
  int64_t available = static_cast<int64_t>(firstChar) + widths.count() - 1;
  if (available < lastChar) lastChar = static_cast<int32_t>(std::max<int64_t>(available, -1));
  // An empty array also ends here, as its last code falls below FirstChar. Checking before the
  // fill leaves the advances untouched when the range is rejected.
  if (firstChar < 0 || firstChar > 255 || lastChar < 0 || lastChar > 255 || lastChar < firstChar) {
    raiseMalformedData();
  }
  // `missing` is already in text space, so unlike the widths it is not scaled.
  std::fill(std::begin(advances), std::end(advances), missing);
  for (int32_t code = firstChar; code <= lastChar; ++code) {
    advances[code] = widthOf(widths.get(static_cast<uint32_t>(code - firstChar)), scale);
  }
}

void SimpleGlyphTable::loadStandardWidths(int32_t index, const char* const* encodingNames) {
  StandardFontWidths widths = standardFontWidthsCounted(index);
  if (widths.widths == nullptr) raiseMalformedData();
  const WidthIndex& names = widthIndexOf(index);
  for (size_t code = 0; code < 256; ++code) {
    const char* name = encodingNames[code];
    auto found = name != nullptr ? names.find(name) : names.end();
    // The count check keeps a name numbered past the end of the width table from reading beyond
    // it. Widths are thousandths: 667 becomes 0.667.
    advances[code] = found != names.end() && found->second < widths.count
                         ? static_cast<float>(widths.widths[found->second]) * 0.001f
                         : 0.0f;
  }
}

void SimpleGlyphTable::selectGlyphsByName(const char* const* glyphNames, uint32_t glyphCount,
                                          const char* const* encodingNames) {
  // The program's names are read once and each looked up among the at most
  // 256 names of the encoding (a program has up to thousands of glyphs, a
  // page needs the 256 codes): each name of the encoding heads a chain of
  // the codes that carry it.
  constexpr int16_t kEnd = -1;
  // The keys are views of the encoding's own texts, compared by content and needed only during
  // this call.
  std::unordered_map<std::string_view, int16_t> firstCode;
  firstCode.reserve(256);
  int16_t nextCode[256];
  // Going downwards leaves each chain in ascending order. If codes 32 and 160 are both "space",
  // 160 is entered first, then 32 becomes the head and links to 160. The index is signed so that
  // the loop can end at -1.
  for (int16_t code = 255; code >= 0; --code) {
    nextCode[code] = kEnd;
    if (encodingNames[code] == nullptr) continue;
    auto [entry, added] = firstCode.try_emplace(encodingNames[code], code);
    if (!added) {
      nextCode[code] = entry->second;
      entry->second = code;
    }
  }
  // A marker apart from 0 is needed because glyph 0 is a valid selection.
  constexpr uint32_t kNoGlyph = UINT32_MAX;
  std::fill(std::begin(glyphs), std::end(glyphs), kNoGlyph);
  uint32_t notdefGlyph = 0;
  // Without program names the loop is skipped and every code ends up with glyph 0.
  if (glyphNames == nullptr) glyphCount = 0;
  for (uint32_t glyph = 0; glyph < glyphCount; ++glyph) {
    if (glyphNames[glyph] == nullptr) continue;
    const std::string_view name = glyphNames[glyph];
    if (name == ".notdef") notdefGlyph = glyph;
    auto found = firstCode.find(name);
    if (found == firstCode.end()) continue;
    for (int16_t code = found->second; code != kEnd; code = nextCode[code]) glyphs[code] = glyph;
  }
  // This waits until all glyphs are read, since ".notdef" may stand anywhere in the program's
  // list. Unnamed codes are filled here too.
  for (uint32_t& glyph : glyphs) {
    if (glyph == kNoGlyph) glyph = notdefGlyph;
  }
}

uint32_t namedEncodingIndex(std::string_view name) {
  static constexpr std::string_view kNamedEncodings[kNamedEncodingCount] = {
      "MacRomanEncoding", "MacExpertEncoding", "WinAnsiEncoding", "PDFDocEncoding"};
  // A failed search yields the end position, which is 4, the same as kNamedEncodingCount.
  // SimpleFont puts this number into its shared-table key, so each encoding needs a distinct one.
  return static_cast<uint32_t>(std::find(std::begin(kNamedEncodings), std::end(kNamedEncodings), name) -
                               std::begin(kNamedEncodings));
}

const char* const* encodingGlyphNames(const Object& encoding, const char* const* builtinEncoding,
                                      bool hasProgram, bool symbolic,
                                      const char* (&scratch)[256]) {
  // A program without an encoding yields 256 null names rather than a null pointer, so
  // selectGlyphsByName can index the answer directly.
  auto programEncoding = [&]() -> const char* const* {
    return builtinEncoding != nullptr ? builtinEncoding : kNoNames.data();
  };
  if (encoding.is(ObjectType::kName)) {
    std::string_view name = encoding.nameText();
    // An unknown name is no error here: it falls through to the end and is treated like an absent
    // Encoding.
    if (namedEncodingIndex(name) < kNamedEncodingCount) return glyphNamesForEncoding(name);
  } else if (encoding.is(ObjectType::kDictionary)) {
    store::Dictionary dictionary(encoding);
    const char* const* base = standardEncodingNames();
    if (std::optional<Object> baseName = dictionary.getOptionalName("BaseEncoding")) {
      // An unknown BaseEncoding raises instead, because glyphNamesForEncoding has no fallback.
      base = glyphNamesForEncoding(baseName->nameText());
    } else if (builtinEncoding != nullptr) {
      base = builtinEncoding;
    } else if (symbolic) {
      base = kNoNames.data();
    }
    // The base may be static data shared by other fonts or belong to the program, so Differences
    // are written to a copy.
    std::copy(base, base + 256, scratch);
    if (std::optional<store::Array> differences = dictionary.getOptionalArray("Differences")) {
      applyDifferences(*differences, scratch);
    }
    return scratch;
  } else if (!encoding.isNull()) {
    raiseMalformedData();
  }
  // Having a program settles the matter before `symbolic` is looked at, so a symbolic font raises
  // below only when it has none.
  if (hasProgram) return programEncoding();
  if (symbolic) raiseMalformedData();
  return standardEncodingNames();
}

}  // namespace quorrin::pdf::text
