#pragma once

#include <array>
#include <cstdint>

namespace quorrin::pdf {

// The Unicode character of every PDFDocEncoding byte (ISO 32000-2 Annex D,
// table D.2); U+FFFD for the bytes the encoding leaves undefined (0x00,
// 0x7F, 0x9F and 0xAD; the controls 0x01 to 0x17 stand for themselves).
[[nodiscard]] const std::array<uint16_t, 256>& pdfDocEncodingToUnicode();

// The PDFDocEncoding byte of `codePoint`, or -1 when the encoding has none.
[[nodiscard]] int pdfDocEncodingByte(uint32_t codePoint);

}  // namespace quorrin::pdf
