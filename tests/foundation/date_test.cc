#include "foundation/date.h"

#include <time.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "foundation/string.h"
#include "test_text.h"

namespace uft {
namespace {

// Expected counts were computed independently with Python's datetime:
// millis = (date(y, m, d).toordinal() + 365) * 86400000 + time of day, since
// 0001-01-01 is ordinal 1 and year 0 (a leap year) precedes it.

struct FieldsCase {
  int64_t millis;
  int32_t year, month, day, hour, minute, second, millisecond, dayOfYear, weekday;
};

constexpr FieldsCase kFieldsCases[] = {
    {0, 0, 1, 1, 0, 0, 0, 0, 1, 7},                          // day 0 is a Saturday
    {-1, -1, 12, 31, 23, 59, 59, 999, 365, 6},               // year -1 is common
    {31622400000, 1, 1, 1, 0, 0, 0, 0, 1, 2},                // 0001-01-01, a Monday
    {62167219200000, 1970, 1, 1, 0, 0, 0, 0, 1, 5},          // the Unix epoch, a Thursday
    {63113904000000, 2000, 1, 1, 0, 0, 0, 0, 1, 7},          // a Saturday
    {63119001600000, 2000, 2, 29, 0, 0, 0, 0, 60, 3},        // 2000 is leap
    {59963328000000, 1900, 3, 1, 0, 0, 0, 0, 60, 5},         // 1900 is not
    {63876420672345, 2024, 2, 29, 10, 11, 12, 345, 60, 5},
    {66274761600000, 2100, 3, 1, 0, 0, 0, 0, 60, 2},
    {63401787090000, 2009, 2, 13, 23, 31, 30, 0, 44, 6},
    // The ends of the int64 range decompose without overflow.
    {INT64_MAX, 292277024, 8, 17, 7, 12, 55, 807, 230, 3},
    {INT64_MIN, -292277025, 5, 16, 16, 47, 4, 192, 136, 3},
};

TEST(DateTest, FieldsMatchIndependentlyComputedDates) {
  for (const FieldsCase& c : kFieldsCases) {
    SCOPED_TRACE(c.millis);
    int32_t f[9];
    Date::toComponents(c.millis, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]);
    const int32_t want[9] = {c.year,   c.month,       c.day,       c.hour,   c.minute,
                             c.second, c.millisecond, c.dayOfYear, c.weekday};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(f[i], want[i]) << "field " << i;
    EXPECT_EQ(Date::fromComponents(c.year, c.month, c.day, c.hour, c.minute, c.second,
                                   c.millisecond),
              c.millis);
  }
}

TEST(DateTest, ExtremesPrintAndComponentsSaturate) {
  EXPECT_EQ(textOf(Date::toW3CDTFString(INT64_MAX)), "292277024-08-17T07:12:55Z");
  EXPECT_EQ(textOf(Date::toW3CDTFString(INT64_MIN)), "-292277025-05-16T16:47:04Z");
  EXPECT_EQ(textOf(Date::toRFC1123String(INT64_MIN)), "Tue, 16 May -292277025 16:47:04 GMT");
  EXPECT_EQ(Date::fromComponents(INT32_MAX, 12, 31, 23, 59, 59, 999), INT64_MAX);
  EXPECT_EQ(Date::fromComponents(INT32_MIN, 1, 1, 0, 0, 0, 0), INT64_MIN);
}

TEST(DateTest, ToComponentsSkipsNullOutputs) {
  int32_t weekday = 0;
  Date::toComponents(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     &weekday);
  EXPECT_EQ(weekday, 7);
}

TEST(DateTest, ComponentsCarryOutOfRangeFields) {
  constexpr int64_t kDay = Date::kMillisPerDay;
  // 1900-02-28 is followed by 1900-03-01; 2000-02-28 by 2000-02-29.
  EXPECT_EQ(Date::fromComponents(1900, 2, 29, 0, 0, 0, 0), 59963328000000);
  EXPECT_EQ(Date::fromComponents(2000, 3, 1, 0, 0, 0, 0) -
                Date::fromComponents(2000, 2, 28, 0, 0, 0, 0),
            2 * kDay);
  // Month 0 and 13 carry into the year; day 0 is the last of the month before.
  EXPECT_EQ(Date::fromComponents(2010, 0, 1, 0, 0, 0, 0), 63426844800000);
  EXPECT_EQ(Date::fromComponents(2010, 13, 1, 0, 0, 0, 0), 63461059200000);
  EXPECT_EQ(Date::fromComponents(2010, 1, 0, 0, 0, 0, 0), 63429436800000);
  // The leap rule is symmetric for negative years.
  EXPECT_EQ(Date::fromComponents(-4, 3, 1, 0, 0, 0, 0) - Date::fromComponents(-4, 2, 28, 0, 0, 0, 0),
            2 * kDay);
  EXPECT_EQ(Date::fromComponents(-100, 3, 1, 0, 0, 0, 0) -
                Date::fromComponents(-100, 2, 28, 0, 0, 0, 0),
            kDay);
}

struct ParseCase {
  const char* text;
  int64_t millis;
};

constexpr int64_t kDefaultDate = 62167262400000;  // 1970-01-01T12:00:00

constexpr ParseCase kParseCases[] = {
    // Missing parts take the defaults: a date alone is noon UTC.
    {"2010", 63429566400000},
    {"2010-05", 63439934400000},
    {"2010-05-06T08", 63440352000000},
    {"2010-05-06T08:30", 63440353800000},
    {"2010-05-06T08:30:15Z", 63440353815000},
    // Offsets: after hh:mm:ss, after hh:mm, and "-05" read without minutes.
    {"2010-05-06T08:30:15+02:00", 63440346615000},
    {"2010-05-06T08:30+02:00", 63440346600000},
    {"2010-05-06T08:30:15-0530", 63440371815000},
    // Fractions: more than three digits keep the offset after them.
    {"2010-05-06T08:30:15.5", 63440353815500},
    {"2010-05-06T08:30:15.05", 63440353815050},
    {"2010-05-06T08:30:15.123456+02:00", 63440346615123},
    // Clamping, carrying, and month 00 read as January.
    {"2010-13-40", 63461016000000},
    {"2010-02-31", 63434836800000},
    {"2010-05-00", 63439848000000},
    {"2010-00-10", 63430344000000},
    {"0999-12-31T00:00:00Z", 31556908800000},
    // No four leading digits: the defaults.
    {"abc", kDefaultDate},
    {"", kDefaultDate},
    {"201", kDefaultDate},
    {"99-01-01", kDefaultDate},
    {"20101-05-06", 63429566400000},
};

TEST(DateTest, ParsesW3CDateTimes) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Date::parseW3CDTF(String::fromCString(c.text)), c.millis);
  }
  EXPECT_EQ(Date::parseW3CDTF(Value()), kDefaultDate);  // "null"
}

TEST(DateTest, PrintedForms) {
  EXPECT_EQ(textOf(Date::toW3CDTFString(Date::kUnixEpoch)), "1970-01-01T00:00:00Z");
  EXPECT_EQ(textOf(Date::toRFC1123String(Date::kUnixEpoch)), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_EQ(textOf(Date::toW3CDTFString(0)), "0000-01-01T00:00:00Z");
  EXPECT_EQ(textOf(Date::toW3CDTFString(-1)), "-0001-12-31T23:59:59Z");
  // The mail-header form, as Python's email.utils.formatdate(1234567890,
  // usegmt=True) writes it.
  EXPECT_EQ(textOf(Date::toRFC1123String(63401787090000)), "Fri, 13 Feb 2009 23:31:30 GMT");
  EXPECT_EQ(textOf(Date::toShortDateString(63401787090000)), "2/13/2009");
  EXPECT_EQ(textOf(Date::toLongDateString(63113904000000)), "January 01, 2000");
  EXPECT_EQ(textOf(Date::toRFC1123String(31622400000)), "Mon, 01 Jan 0001 00:00:00 GMT");
}

TEST(DateTest, YearsBelow1000ReadBack) {
  for (int64_t millis : {31556908800000, 31622400000, int64_t{0}}) {
    SCOPED_TRACE(millis);
    Value printed = Date::toW3CDTFString(millis);
    EXPECT_EQ(Date::parseW3CDTF(printed), millis);
  }
  EXPECT_EQ(textOf(Date::toW3CDTFString(31556908800000)), "0999-12-31T00:00:00Z");
}

TEST(DateTest, DateValues) {
  Value date = Date::create(63876420672345);
  EXPECT_TRUE(date.isStructOf(Date::descriptor()));
  EXPECT_EQ(Date::millis(date), 63876420672345);
  EXPECT_EQ(Date::getYear(date), 2024);
  EXPECT_EQ(Date::getMonth(date), 2);
  EXPECT_EQ(Date::getDay(date), 29);
  EXPECT_EQ(Date::getHours(date), 10);
  EXPECT_EQ(Date::getMinutes(date), 11);
  EXPECT_EQ(Date::getSeconds(date), 12);
  EXPECT_EQ(Date::getMilliseconds(date), 345);
  EXPECT_EQ(Date::getDayOfWeek(date), 5);
  EXPECT_EQ(Date::getDayOfYear(date), 60);
  EXPECT_EQ(textOf(date.toString()), "Thu, 29 Feb 2024 10:11:12 GMT");
  EXPECT_EQ(textOf(Date::toW3CDTFString(date)), "2024-02-29T10:11:12Z");

  Value copy = Value::copyUnique(date);
  EXPECT_NE(copy, date);
  EXPECT_EQ(Date::millis(copy), 63876420672345);
}

// Reads the clock Date::now() reads: time() may lag it by a tick, since it
// answers from the coarse clock.
int64_t realtimeSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}

TEST(DateTest, NowFollowsTheSystemClock) {
  int64_t before = realtimeSeconds();
  int64_t seconds = (Date::now() - Date::unixEpoch()) / 1000;
  int64_t after = realtimeSeconds();
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
}

}  // namespace
}  // namespace uft
