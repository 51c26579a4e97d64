#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace uft {

struct StructDescriptor;

// A point in time: a "Date" struct value whose payload is one signed 64-bit
// count of milliseconds since 0000-01-01T00:00:00 UTC of the proleptic
// Gregorian calendar (astronomical years: year 0 is a leap year, the year
// before it is -1). All arithmetic is 64-bit integer arithmetic; there is no
// locale and no time zone other than an offset given in parsed text.
//
// The printers and accessors serve every count whose year fits 32 bits.
// Values returned hand one reference to the caller. Nothing here reports
// errors.
class Date {
 public:
  static constexpr int64_t kMillisPerSecond = 1000;
  static constexpr int64_t kMillisPerMinute = 60000;
  static constexpr int64_t kMillisPerHour = 3600000;
  static constexpr int64_t kMillisPerDay = 86400000;
  static constexpr int64_t kUnixEpoch = 62167219200000;  // 1970-01-01T00:00:00

  // A new Date value.
  [[nodiscard]] static Value create(int64_t millis);
  // The milliseconds of a Date value (0 for anything else).
  [[nodiscard]] static int64_t millis(const Value& date);
  // The system clock (UTC) on this scale.
  [[nodiscard]] static int64_t now();
  [[nodiscard]] static int64_t unixEpoch() { return kUnixEpoch; }

  // The count for calendar fields, without a time-zone offset. Fields out of
  // their range carry over: month 0 is December of the year before, day 0 the
  // last day of the month before, day 32 runs into the next month.
  [[nodiscard]] static int64_t fromComponents(int32_t year, int32_t month, int32_t day, int32_t hour,
                                              int32_t minute, int32_t second, int32_t millisecond);
  // Fills each out pointer that is not null: year, month 1-12, day 1-31, hour
  // 0-23, minute, second, millisecond, day of year 1-366, weekday 1 (Sunday)
  // to 7 (Saturday).
  static void toComponents(int64_t millis, int32_t* year, int32_t* month, int32_t* day,
                           int32_t* hour, int32_t* minute, int32_t* second, int32_t* millisecond,
                           int32_t* dayOfYear, int32_t* weekday);

  // Fields of a Date value.
  [[nodiscard]] static int32_t getYear(const Value& date);
  [[nodiscard]] static int32_t getMonth(const Value& date);
  [[nodiscard]] static int32_t getDay(const Value& date);
  [[nodiscard]] static int32_t getHours(const Value& date);
  [[nodiscard]] static int32_t getMinutes(const Value& date);
  [[nodiscard]] static int32_t getSeconds(const Value& date);
  [[nodiscard]] static int32_t getMilliseconds(const Value& date);
  [[nodiscard]] static int32_t getDayOfWeek(const Value& date);
  [[nodiscard]] static int32_t getDayOfYear(const Value& date);

  // W3C date-time text (YYYY[-MM[-DD[Thh[:mm[:ss[.s+]][(+|-)hh[:mm]|Z]]]]])
  // read from the first byte of a string's string form. Never fails: text
  // that does not start with four digits gives 1970-01-01T12:00:00; fields
  // not given default to January, the 1st, 12:00:00.000; out-of-range fields
  // are clamped; an offset after hh:mm is applied.
  [[nodiscard]] static int64_t parseW3CDTF(const Value& text);

  // "YYYY-MM-DDThh:mm:ssZ" (years with at least four digits, so that the
  // parser reads them back; milliseconds are not written).
  [[nodiscard]] static Value toW3CDTFString(int64_t millis);
  [[nodiscard]] static Value toW3CDTFString(const Value& date);
  // "Wdy, DD Mon YYYY hh:mm:ss GMT".
  [[nodiscard]] static Value toRFC1123String(int64_t millis);
  [[nodiscard]] static Value toRFC1123String(const Value& date);
  // "M/D/YYYY".
  [[nodiscard]] static Value toShortDateString(int64_t millis);
  // "Month DD, YYYY".
  [[nodiscard]] static Value toLongDateString(int64_t millis);

  static const StructDescriptor* descriptor();
};

}  // namespace uft
