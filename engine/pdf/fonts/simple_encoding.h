#pragma once

#include <cstdint>
#include <string_view>

namespace quorrin::pdf::text {

// The code-to-Unicode table (256 values, 0 for no character) of
// "MacRomanEncoding", "WinAnsiEncoding" or "MacExpertEncoding", or null for
// any other name ("PDFDocEncoding" and "StandardEncoding" included).
// Static data.
[[nodiscard]] const uint16_t* textTableForEncoding(std::string_view name);

// The 256 glyph names (null where unused) of "MacRomanEncoding",
// "MacExpertEncoding" or "WinAnsiEncoding"; "PDFDocEncoding" answers the
// WinAnsiEncoding names. Any other name raises runtime code 2. Static data.
[[nodiscard]] const char* const* glyphNamesForEncoding(std::string_view name);

// The 256 glyph names of StandardEncoding (null where unused). Static data.
[[nodiscard]] const char* const* standardEncodingNames();

}  // namespace quorrin::pdf::text
