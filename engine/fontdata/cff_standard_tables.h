#pragma once

#include <cstdint>

// The predefined tables of the Compact Font Format: one copy for every font
// engine of the library.
namespace fontdata {

// The 391 standard strings, ".notdef" first.
extern const char* const kStandardStrings[391];
// StandardEncoding and ExpertEncoding: the standard string identifier of each
// code (0 where the encoding leaves the code unused).
extern const uint16_t kStandardEncodingSids[256];
extern const uint16_t kExpertEncodingSids[256];
// The predefined Expert and ExpertSubset charsets (.notdef included).
extern const uint16_t kExpertCharsetSids[166];
extern const uint16_t kExpertSubsetCharsetSids[87];

}  // namespace fontdata
