#pragma once

#include <cstddef>
#include <cstdint>

// Lookups in a locked `name` table and the Mac OS Roman conversion of its
// Macintosh strings.
namespace mtext::cts {

struct NameTableBytes {
  const uint8_t* data;
  size_t length;
};

// The string bytes of the first record with all four ids (length through
// `length`), or none. None at once when *status is non-zero. A table too
// short for its records, or a string past the table, sets the bare value 7.
const uint8_t* findNameRecord(NameTableBytes table, int32_t* status, uint32_t platform, uint32_t encoding,
                              uint32_t language, uint32_t nameId, uint32_t* length);

using NameRecordCallback = int32_t (*)(uint32_t platform, uint32_t encoding, uint32_t language, uint32_t nameId,
                                       const uint8_t* string, uint32_t length, void* context);

// Converts Mac OS Roman bytes to UTF-16 units, one unit per byte.
void macRomanToUnicode(const uint8_t* bytes, size_t count, uint16_t* out);

}  // namespace mtext::cts
