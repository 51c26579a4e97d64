/*
 * Converts between PDF date text and millisecond dates, and supplies two small text helpers for
 * numbers and blend-mode names. Parsing walks the digit pairs from left to right, turns them into
 * a local time and shifts that to UTC by the offset found in the text after them. Formatting goes
 * the other way and always writes UTC, so a zone that was read does not come back.
 */
#include "pdf/annotations/pdf_date.h"

#include <cstdio>
#include <cstring>

#include "foundation/date.h"
#include "pdf/content/parsed_ext_gstate.h"

namespace empdf {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The two-digit number at `at`, or -1 when either character is no digit.
int twoDigits(std::string_view text, size_t at) {
  if (!isDigit(text[at]) || !isDigit(text[at + 1])) return -1;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// The offset in minutes of a time zone at the start of `zone` ("Z", "+hh",
// "-hh'mm'"), 0 for anything else.
int32_t zoneOffsetMinutes(std::string_view zone) {
  if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) return 0;
  const int32_t sign = zone[0] == '-' ? -1 : 1;
  if (zone.size() < 3) return 0;
  const int hours = twoDigits(zone, 1);
  if (hours < 0 || hours > 23) return 0;
  int minutes = 0;
  size_t at = 3;
  if (at < zone.size() && zone[at] == '\'') ++at;
  // Minutes count only when two characters are left: "+05'30'" gives 5 x 60 + 30 = 330, while
  // "+05" gives 300.
  if (at + 2 <= zone.size()) minutes = twoDigits(zone, at);
  if (minutes < 0 || minutes > 59) minutes = 0;
  return sign * (hours * 60 + minutes);
}

}  // namespace

bool parsePDFDate(std::string_view text, int64_t& millis) {
  // substr clamps to the text's length, so an empty or one-character text reaches the size test
  // below.
  if (text.substr(0, 2) == "D:") text.remove_prefix(2);
  if (text.size() < 4) return false;
  int32_t year = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (!isDigit(text[i])) return false;
    year = year * 10 + (text[i] - '0');
  }
  // Month, day, hour, minute, second with their defaults and upper bounds.
  int32_t fields[5] = {1, 1, 0, 0, 0};
  constexpr int32_t kLowest[5] = {1, 1, 0, 0, 0};
  constexpr int32_t kHighest[5] = {12, 31, 23, 59, 59};
  size_t at = 4;
  for (int i = 0; i < 5 && at + 2 <= text.size(); ++i, at += 2) {
    const int value = twoDigits(text, at);
    // The loop still steps over the pair, so "2024--15" keeps January and reads 15 as the day.
    if (value < 0) continue;
    if (value < kLowest[i] || value > kHighest[i]) return false;
    fields[i] = value;
  }
  const int64_t local = uft::Date::fromComponents(year, fields[0], fields[1], fields[2], fields[3], fields[4], 0);
  const std::string_view zone = at < text.size() ? text.substr(at) : std::string_view();
  // Local time runs ahead of UTC by a positive offset, so 10:00 at "+02'00'" becomes 08:00.
  millis = local - int64_t{zoneOffsetMinutes(zone)} * uft::Date::kMillisPerMinute;
  return true;
}

std::string formatPDFDate(int64_t millis) {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  uft::Date::toComponents(millis, &year, &month, &day, &hour, &minute, &second, nullptr, nullptr, nullptr);
  char text[40];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02dZ", year, month, day, hour, minute, second);
  return text;
}

int intToText(char* buffer, size_t capacity, int32_t value) {
  if (capacity < 2) return 0;
  char scratch[32];
  const int length = std::snprintf(scratch, sizeof scratch, "%d", value);
  // The strict comparison keeps room for the NUL: 123 needs a capacity of 4 and becomes "*" in 3.
  if (static_cast<size_t>(length) < capacity) {
    std::memcpy(buffer, scratch, static_cast<size_t>(length) + 1);
    return length;
  }
  buffer[0] = '*';
  buffer[1] = '\0';
  return 1;
}

std::string_view blendModeName(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= quorrin::pdf::content::kBlendModes.size()) {
    return quorrin::pdf::content::kBlendModes[0];
  }
  return quorrin::pdf::content::kBlendModes[static_cast<size_t>(index)];
}

}  // namespace empdf
