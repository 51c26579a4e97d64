#pragma once

#include <cstdint>
#include <string_view>

namespace quorrin::pdf::text {

// The code-to-Unicode table (256 values, 0 for no character) of
// "MacRomanEncoding", "WinAnsiEncoding" or "MacExpertEncoding", or null for
// any other name ("PDFDocEncoding" and "StandardEncoding" included).
// Static data.
[[nodiscard]] const uint16_t* textTableForEncoding(std::string_view name);

// The standard font indices of Symbol and ZapfDingbats.
inline constexpr int32_t kSymbolFont = 12;
inline constexpr int32_t kDingbatsFont = 13;

// The code-to-Unicode table (256 values) of the built-in encoding of the
// standard font `standardIndex` for Symbol and ZapfDingbats: what their
// codes mean without a program to read an encoding from. Null for any other
// index. Static data.
[[nodiscard]] const uint16_t* builtinTextTable(int32_t standardIndex);

// The 256 glyph names (null where unused) of "MacRomanEncoding",
// "MacExpertEncoding" or "WinAnsiEncoding"; "PDFDocEncoding" answers the
// WinAnsiEncoding names. Any other name raises runtime code 2. Static data.
[[nodiscard]] const char* const* glyphNamesForEncoding(std::string_view name);

// The 256 glyph names of StandardEncoding (null where unused). Static data.
[[nodiscard]] const char* const* standardEncodingNames();

}  // namespace quorrin::pdf::text
