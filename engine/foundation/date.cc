/*
 * Converts between a signed 64-bit millisecond count and calendar fields, and reads and prints
 * dates as text. The count is the hub: fromComponents turns fields into it, decompose splits it
 * again, and the accessors and printers take their fields from decompose. Both directions work in
 * whole days, grouped into 400-year cycles of equal length, and use floor division so that
 * instants before year 0 need no separate path. Parsed text goes through fromComponents as well,
 * so its carry rules apply there too. The code keeps no mutable state, so calls may come in any
 * order.
 */
#include "foundation/date.h"

#include <time.h>

#include <array>
#include <cstring>
#include <limits>

#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/struct_descriptor.h"

namespace uft {
namespace {

// 400 * 365 = 146000 days plus 97 leap days: 100 multiples of 4, less 4 centuries, plus the one
// divisible by 400.
constexpr int64_t kDaysPerCycle = 146097;  // 400 Gregorian years
constexpr int64_t kMillisPerCycle = kDaysPerCycle * Date::kMillisPerDay;
// 2000-01-01T00:00:00, a Saturday.
constexpr int64_t kWeekdayReference = 63113904000000;
static_assert(kMillisPerCycle == 12622780800000, "400-year cycle");
static_assert(Date::kUnixEpoch == 719528 * Date::kMillisPerDay, "1970-01-01 is day 719528");
static_assert(kWeekdayReference == 730485 * Date::kMillisPerDay, "2000-01-01 is day 730485");

// Days before each month; row 1 for leap years.
constexpr std::array<std::array<int32_t, 12>, 2> kDaysBeforeMonth = {{
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
}};
constexpr std::array<const char*, 7> kWeekdayNames = {"Sun", "Mon", "Tue", "Wed",
                                                      "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 12> kFullMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Rounds towards negative infinity, where the C++ division rounds towards zero. One millisecond
// before the origin must fall on day -1: -1 / 86400000 is 0 with a remainder, so the result is
// corrected to -1.
int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The remainder of floorDiv, computed without a product that could leave the
// int64 range for a near its limits.
int64_t floorMod(int64_t a, int64_t b) {
  // The remainder takes the sign of b, so with a positive b it lies in 0 .. b - 1: floorMod(-1,
  // 86400000) is 86399999, the last millisecond of day -1.
  int64_t r = a % b;
  return (r != 0 && (r < 0) != (b < 0)) ? r + b : r;
}

// The proleptic Gregorian rule; symmetric for negative years (0 and -400 are
// leap years, -100 is not).
bool isLeapYear(int64_t year) {
  if (year < 0) year = -year;
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Days from the start of a 400-year cycle to the start of its year y (0-399).
// Year 0 of a cycle is a leap year; 100, 200 and 300 are not.
int64_t daysBeforeYearInCycle(int64_t y) {
  if (y == 0) return 0;
  // (y + 3) / 4 counts the multiples of 4 below y, year 0 included, and (y - 1) / 100 takes out
  // the centuries 100, 200 and 300 once they are past. For y = 101 this is 36865 + 26 - 1 = 36890.
  return 365 * y + (y + 3) / 4 - (y - 1) / 100;
}

struct Fields {
  int64_t year;
  int32_t month;      // 1-12
  int32_t day;        // 1-31
  int32_t dayOfYear;  // 1-366
  int32_t hour;
  int32_t minute;
  int32_t second;
  int32_t millisecond;
};

// Splits a count into fields, from days to cycle, year and month. For millis = -1: day -1, cycle
// -1, dayOfCycle 146096, y = 399, dayOfYear0 = 364, which gives year -1, December 31,
// 23:59:59.999.
Fields decompose(int64_t millis) {
  Fields f;
  int64_t days = floorDiv(millis, Date::kMillisPerDay);
  int64_t msOfDay = floorMod(millis, Date::kMillisPerDay);
  int64_t cycles = floorDiv(days, kDaysPerCycle);
  int64_t dayOfCycle = days - cycles * kDaysPerCycle;  // 0 .. 146096
  // dayOfCycle / 365 is at most one year too far: daysBeforeYearInCycle(y)
  // exceeds 365 * y by fewer than 365 days.
  int64_t y = dayOfCycle / 365;
  // The days from 146000 on divide to 400, but a cycle ends with year 399. The cap keeps
  // daysBeforeYearInCycle within the range it is defined for.
  if (y > 399) y = 399;
  while (daysBeforeYearInCycle(y) > dayOfCycle) --y;
  int32_t dayOfYear0 = static_cast<int32_t>(dayOfCycle - daysBeforeYearInCycle(y));
  f.year = y + 400 * cycles;
  // The row must follow the same leap rule as daysBeforeYearInCycle, or days after February would
  // shift by one. Shifting a year by multiples of 400 does not change its leap status, so testing
  // the full year agrees with the year in the cycle.
  const auto& before = kDaysBeforeMonth[isLeapYear(f.year) ? 1 : 0];
  int32_t month = 1;
  while (month < 12 && dayOfYear0 >= before[month]) ++month;
  f.month = month;
  f.day = dayOfYear0 - before[month - 1] + 1;
  f.dayOfYear = dayOfYear0 + 1;
  f.hour = static_cast<int32_t>(msOfDay / Date::kMillisPerHour);
  f.minute = static_cast<int32_t>(msOfDay / Date::kMillisPerMinute % 60);
  f.second = static_cast<int32_t>(msOfDay / Date::kMillisPerSecond % 60);
  f.millisecond = static_cast<int32_t>(msOfDay % 1000);
  return f;
}

// 1 Sunday .. 7 Saturday.
int32_t weekdayOf(int64_t millis) {
  // Whole days on both sides, so no subtraction reaches the int64 limits.
  int64_t n = floorDiv(millis, Date::kMillisPerDay) - kWeekdayReference / Date::kMillisPerDay;
  // The reference day has n = 0 and must give 7, hence the 6: floorMod(6, 7) + 1 = 7. For
  // 1970-01-01, n is 719528 - 730485 = -10957, floorMod(-10951, 7) is 4, and the result is 5,
  // Thursday.
  return static_cast<int32_t>(floorMod(n + 6, 7)) + 1;
}

// A value of another kind reads as count 0, so the accessors answer for it as for
// 0000-01-01T00:00:00, with month and day 1.
int64_t millisOf(const Value& date) {
  int64_t millis = 0;
  if (date.isStructOf(Date::descriptor())) std::memcpy(&millis, date.payload(), sizeof millis);
  return millis;
}

// Expects n >= 0, which the fields from decompose satisfy.
void appendTwoDigits(const Value& buffer, int32_t n) {
  if (n < 10) StringBuffer::appendChar(buffer, '0');
  StringBuffer::appendInt(buffer, n);
}

// At least four digits, so that "0999" reads back as the year 999; a
// negative year gets a leading "-".
void appendYear(const Value& buffer, int64_t year) {
  char digits[24];
  int count = 0;
  // Negated in unsigned arithmetic, which is defined even for the lowest int64 value, where -year
  // would overflow.
  uint64_t magnitude = year < 0 ? 0 - static_cast<uint64_t>(year) : static_cast<uint64_t>(year);
  // The digits come out lowest first and are appended in reverse below. The body runs at least
  // once, so year 0 yields a digit before padding to "0000"; year -5 becomes "-0005". A 64-bit
  // magnitude has at most 20 digits, which fit the array.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count < 4) digits[count++] = '0';
  if (year < 0) StringBuffer::appendChar(buffer, '-');
  while (count > 0) StringBuffer::appendChar(buffer, digits[--count]);
}

void appendTimeOfDay(const Value& buffer, const Fields& f) {
  appendTwoDigits(buffer, f.hour);
  StringBuffer::appendChar(buffer, ':');
  appendTwoDigits(buffer, f.minute);
  StringBuffer::appendChar(buffer, ':');
  appendTwoDigits(buffer, f.second);
}

// Reads `width` decimal digits at text[*pos] when all of them are there.
bool readDigits(const char* text, size_t length, size_t* pos, size_t width, int32_t* out) {
  // On failure neither *pos nor *out changes. The parser relies on this: a field that cannot be
  // read keeps its default, and the next reader starts at the same byte.
  if (*pos + width > length) return false;
  int32_t n = 0;
  for (size_t i = 0; i < width; ++i) {
    char c = text[*pos + i];
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *pos += width;
  *out = n;
  return true;
}

// A separator byte followed by `width` digits.
bool readField(const char* text, size_t length, size_t* pos, char separator, size_t width,
               int32_t* out) {
  if (*pos >= length || text[*pos] != separator) return false;
  // Works on a copy of the position, so a separator without its digits is not consumed.
  size_t next = *pos + 1;
  if (!readDigits(text, length, &next, width, out)) return false;
  *pos = next;
  return true;
}

int32_t clamp(int32_t n, int32_t low, int32_t high) { return n < low ? low : (n > high ? high : n); }

// Fraction of a second: the first three digits give milliseconds, further
// digits are skipped so that an offset after them is still read.
void readFraction(const char* text, size_t length, size_t* pos, int32_t* millisecond) {
  // A '.' with no digit after it is left unread, and the milliseconds stay as they were.
  if (*pos + 1 >= length || text[*pos] != '.' || text[*pos + 1] < '0' || text[*pos + 1] > '9') {
    return;
  }
  ++*pos;
  int32_t value = 0;
  int digits = 0;
  while (*pos < length && text[*pos] >= '0' && text[*pos] <= '9') {
    // Digits past the third are dropped without rounding, which also keeps value below 1000 for a
    // fraction of any length: ".123987" gives 123.
    if (digits < 3) {
      value = value * 10 + (text[*pos] - '0');
      ++digits;
    }
    ++*pos;
  }
  // Scales short fractions to thousandths: ".5" goes 5, 50, 500.
  while (digits < 3) {
    value *= 10;
    ++digits;
  }
  *millisecond = value;
}

// "+hh[:mm]" or "-hh[:mm]": the offset east of UTC in milliseconds.
int64_t readOffset(const char* text, size_t length, size_t* pos) {
  // A "Z", another byte or the end of the text means no offset.
  if (*pos >= length || (text[*pos] != '+' && text[*pos] != '-')) return 0;
  int64_t sign = text[*pos] == '-' ? -1 : 1;
  size_t next = *pos + 1;
  int32_t hours = 0;
  int32_t minutes = 0;
  if (!readDigits(text, length, &next, 2, &hours)) return 0;
  // The result is ignored because the minutes are optional: "+05" leaves them 0 and gives
  // 18000000.
  readField(text, length, &next, ':', 2, &minutes);
  *pos = next;
  return sign * (clamp(hours, 0, 23) * 60 + clamp(minutes, 0, 59)) * Date::kMillisPerMinute;
}

int64_t parseW3CDTFBytes(const char* text, size_t length) {
  // These defaults survive wherever the text stops, since each level below is entered only when
  // the one before it was read. "2024-03" gives 2024-03-01T12:00:00, while an hour without minutes
  // is kept with minute 0.
  int32_t year = 1970, month = 1, day = 1, hour = 12, minute = 0, second = 0, millisecond = 0;
  int64_t offset = 0;
  size_t pos = 0;
  if (readDigits(text, length, &pos, 4, &year) && readField(text, length, &pos, '-', 2, &month)) {
    month = clamp(month, 1, 12);
    if (readField(text, length, &pos, '-', 2, &day)) {
      // The limit does not depend on the month; fromComponents carries the excess, so "2023-02-31"
      // becomes March 3.
      day = clamp(day, 0, 31);
      if (readField(text, length, &pos, 'T', 2, &hour)) {
        hour = clamp(hour, 0, 23);
        if (readField(text, length, &pos, ':', 2, &minute)) {
          minute = clamp(minute, 0, 59);
          if (readField(text, length, &pos, ':', 2, &second)) {
            second = clamp(second, 0, 59);
            readFraction(text, length, &pos, &millisecond);
          }
          // Tried after the minutes whether or not seconds followed, so "10:30+02:00" works too.
          offset = readOffset(text, length, &pos);
        }
      }
    }
  }
  // The offset is east of UTC, so it is subtracted: 02:00+03:00 on January 1 is 23:00 UTC on
  // December 31. A four-digit year keeps the count far from the int64 limits.
  return Date::fromComponents(year, month, day, hour, minute, second, millisecond) - offset;
}

Value dateToString(const StructDescriptor*, void* payload) {
  int64_t millis;
  std::memcpy(&millis, payload, sizeof millis);
  return Date::toRFC1123String(millis);
}

// The payload is one int64 at word alignment: copied with memcpy, since a
// 32-bit target aligns it to 4 bytes only.
constexpr StructDescriptor kDateDescriptor = {
    sizeof(int64_t), "Date", StructDescriptor::destroyNothing, StructDescriptor::copyBytes,
    dateToString, StructDescriptor::defaultQuery, StructDescriptor::defaultWeakSlot, nullptr, 0};

}  // namespace

const StructDescriptor* Date::descriptor() { return &kDateDescriptor; }

Value Date::create(int64_t millis) {
  Value date;
  std::memcpy(date.allocStruct(descriptor()), &millis, sizeof millis);
  return date;
}

int64_t Date::millis(const Value& date) { return millisOf(date); }

// Follows the system's wall clock, so a later call can return a smaller count after the clock is
// set back.
int64_t Date::now() {
  timespec clock;
  clock_gettime(CLOCK_REALTIME, &clock);
  return static_cast<int64_t>(clock.tv_sec) * kMillisPerSecond + clock.tv_nsec / 1000000 +
         kUnixEpoch;
}

int64_t Date::fromComponents(int32_t year, int32_t month, int32_t day, int32_t hour,
                             int32_t minute, int32_t second, int32_t millisecond) {
  // Months outside 1-12 carry into the year, so the table is never indexed
  // outside its rows.
  int64_t fullYear = static_cast<int64_t>(year) + floorDiv(static_cast<int64_t>(month) - 1, 12);
  // Month 0 gives index 11 with the year before, and month 13 gives index 0 with the year after.
  // Widening before the subtraction keeps the lowest int32 month from overflowing.
  int32_t monthIndex = static_cast<int32_t>(floorMod(static_cast<int64_t>(month) - 1, 12));
  int64_t cycles = floorDiv(fullYear, 400);
  int64_t yearInCycle = fullYear - cycles * 400;
  // For 1970-01-01: 4 cycles are 584388 days, year 370 of the cycle starts at day 135140, and the
  // sum is 719528, as asserted above. The day is simply added, so any int32 value carries into
  // other months.
  int64_t days = cycles * kDaysPerCycle + daysBeforeYearInCycle(yearInCycle) +
                 kDaysBeforeMonth[isLeapYear(fullYear) ? 1 : 0][monthIndex] + day - 1;
  int64_t timeOfDay = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) *
                          kMillisPerSecond + millisecond;
  // Components beyond the int64 range of milliseconds saturate. Before a
  // negative day count is multiplied, one day moves into the time of day,
  // so that the earliest instant still computes exactly.
  if (days < 0 && timeOfDay > 0) {
    // The sum stays the same: day -1 with 3600000 ms becomes day 0 with -82800000 ms.
    ++days;
    timeOfDay -= kMillisPerDay;
  }
  int64_t dayMillis = 0;
  int64_t total = 0;
  if (__builtin_mul_overflow(days, kMillisPerDay, &dayMillis) ||
      __builtin_add_overflow(dayMillis, timeOfDay, &total)) {
    // Near the limits the day count dwarfs the time of day, so its sign tells which limit was
    // passed.
    return days < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return total;
}

void Date::toComponents(int64_t millis, int32_t* year, int32_t* month, int32_t* day,
                        int32_t* hour, int32_t* minute, int32_t* second, int32_t* millisecond,
                        int32_t* dayOfYear, int32_t* weekday) {
  Fields f = decompose(millis);
  // The int64 range of milliseconds covers about 292 million years either way, so the narrowing
  // loses nothing.
  if (year) *year = static_cast<int32_t>(f.year);
  if (month) *month = f.month;
  if (day) *day = f.day;
  if (hour) *hour = f.hour;
  if (minute) *minute = f.minute;
  if (second) *second = f.second;
  if (millisecond) *millisecond = f.millisecond;
  if (dayOfYear) *dayOfYear = f.dayOfYear;
  if (weekday) *weekday = weekdayOf(millis);
}

// Each accessor repeats the whole decomposition; toComponents gets several fields from one.
int32_t Date::getYear(const Value& date) { return static_cast<int32_t>(decompose(millisOf(date)).year); }
int32_t Date::getMonth(const Value& date) { return decompose(millisOf(date)).month; }
int32_t Date::getDay(const Value& date) { return decompose(millisOf(date)).day; }
int32_t Date::getHours(const Value& date) { return decompose(millisOf(date)).hour; }
int32_t Date::getMinutes(const Value& date) { return decompose(millisOf(date)).minute; }
int32_t Date::getSeconds(const Value& date) { return decompose(millisOf(date)).second; }
int32_t Date::getMilliseconds(const Value& date) { return decompose(millisOf(date)).millisecond; }
int32_t Date::getDayOfWeek(const Value& date) { return weekdayOf(millisOf(date)); }
int32_t Date::getDayOfYear(const Value& date) { return decompose(millisOf(date)).dayOfYear; }

int64_t Date::parseW3CDTF(const Value& text) {
  // The local holds the string form while its bytes are parsed.
  Value form = text.toString();
  return parseW3CDTFBytes(String::data(form), String::length(form));
}

Value Date::toW3CDTFString(int64_t millis) {
  // Milliseconds are dropped, so parsing the result gives the start of the same second for years 0
  // to 9999. Count kUnixEpoch prints as "1970-01-01T00:00:00Z".
  Fields f = decompose(millis);
  Value buffer = StringBuffer::create(64);
  appendYear(buffer, f.year);
  StringBuffer::appendChar(buffer, '-');
  appendTwoDigits(buffer, f.month);
  StringBuffer::appendChar(buffer, '-');
  appendTwoDigits(buffer, f.day);
  StringBuffer::appendChar(buffer, 'T');
  appendTimeOfDay(buffer, f);
  StringBuffer::appendChar(buffer, 'Z');
  return buffer.toString();
}

Value Date::toW3CDTFString(const Value& date) { return toW3CDTFString(millisOf(date)); }

Value Date::toRFC1123String(int64_t millis) {
  Fields f = decompose(millis);
  Value buffer = StringBuffer::create(64);
  // Weekdays and months count from 1, the name tables from 0.
  StringBuffer::appendCString(buffer, kWeekdayNames[weekdayOf(millis) - 1]);
  StringBuffer::appendCString(buffer, ", ");
  appendTwoDigits(buffer, f.day);
  StringBuffer::appendChar(buffer, ' ');
  StringBuffer::appendCString(buffer, kMonthNames[f.month - 1]);
  StringBuffer::appendChar(buffer, ' ');
  appendYear(buffer, f.year);
  StringBuffer::appendChar(buffer, ' ');
  appendTimeOfDay(buffer, f);
  StringBuffer::appendCString(buffer, " GMT");
  return buffer.toString();
}

Value Date::toRFC1123String(const Value& date) { return toRFC1123String(millisOf(date)); }

Value Date::toShortDateString(int64_t millis) {
  Fields f = decompose(millis);
  Value buffer = StringBuffer::create(64);
  // Month and day are not padded here, but the year still has at least four digits: "1/1/0999".
  StringBuffer::appendInt(buffer, f.month);
  StringBuffer::appendChar(buffer, '/');
  StringBuffer::appendInt(buffer, f.day);
  StringBuffer::appendChar(buffer, '/');
  appendYear(buffer, f.year);
  return buffer.toString();
}

Value Date::toLongDateString(int64_t millis) {
  Fields f = decompose(millis);
  Value buffer = StringBuffer::create(64);
  StringBuffer::appendCString(buffer, kFullMonthNames[f.month - 1]);
  StringBuffer::appendChar(buffer, ' ');
  // The day is padded to two digits, as in "January 01, 1970".
  appendTwoDigits(buffer, f.day);
  StringBuffer::appendCString(buffer, ", ");
  appendYear(buffer, f.year);
  return buffer.toString();
}

}  // namespace uft
