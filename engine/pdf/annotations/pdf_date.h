#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace empdf {

// PDF date text ("D:YYYYMMDDHHmmSSOHH'mm'", ISO 32000-1 7.9.4) and the
// engine's date values (milliseconds since 0000-01-01T00:00:00 UTC).

// Reads a date: an optional "D:", four year digits, then the optional two-
// digit fields month, day, hour, minute and second, then an optional time
// zone ("Z", or "+" or "-" with hours and optional minutes, apostrophes
// allowed) whose offset is applied. A field of non-digits takes its default
// (January, the 1st, 00:00:00) and reading goes on; a field cut short ends
// the fields. False, leaving `millis` alone, without four year digits or
// for a month outside 1-12, a day outside 1-31, an hour above 23, a minute
// or second above 59.
[[nodiscard]] bool parsePDFDate(std::string_view text, int64_t& millis);

// "D:YYYYMMDDHHmmSSZ" of a date, in UTC (milliseconds dropped).
[[nodiscard]] std::string formatPDFDate(int64_t millis);

// "%d" of `value` into `buffer` of `capacity` bytes, NUL-terminated; "*"
// when it does not fit, nothing when the capacity is below 2. Answers the
// characters written.
int intToText(char* buffer, size_t capacity, int32_t value);

// The PDF name of a blend-mode index (0 Normal to 15 Luminosity); "Normal"
// for any other index.
[[nodiscard]] std::string_view blendModeName(int32_t index);

}  // namespace empdf
