/*
 * Runs tables of cases through the search and comparison functions of StringBuffer. Each row goes
 * through the variants that take a String, a StringBuffer, raw bytes, a C string or a single
 * character, as far as the row fits their parameters, so the variants must agree with each other
 * as well as with the table. Searches work on "abcabc" and report a byte offset or -1. Forward
 * searches take the lower bound first, backward ones the upper bound first.
 */
#include "foundation/string_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/string.h"
#include "runtime_balance.h"
#include "test_text.h"

namespace {

using uft::String;
using uft::StringBuffer;
using uft::Value;

constexpr uint32_t kEnd = StringBuffer::kToEnd;

// The String made here is a temporary, so the returned buffer must itself keep the bytes alive.
Value view(const std::string& text) { return StringBuffer::fromString(str(text)); }

// Reduces a comparison result to -1, 0 or 1, so that a row states the order without the size of
// the difference.
int sign(int32_t x) { return (x > 0) - (x < 0); }

class StringBufferSearchTest : public RuntimeBalanceTest {};

TEST_F(StringBufferSearchTest, Forward) {
  struct Case {
    const char* needle;
    uint32_t from;
    uint32_t to;
    int32_t found;
  };
  // The upper bound limits the whole match, not just its start: "bc" at 1 ends at 3, so it is
  // missed with to = 2 and found with to = 3. A bound past the end, such as 99, is cut to the
  // length 6.
  const Case kCases[] = {
      {"bc", 0, kEnd, 1},  {"bc", 2, kEnd, 4}, {"bc", 3, 1, 4},  // to < from: to the end
      {"bc", 0, 2, -1},    {"bc", 0, 3, 1},    {"bc", 6, kEnd, -1},
      {"", 2, kEnd, 2},    {"", 6, kEnd, -1},  // from >= length: -1 even when empty
      {"abcabcx", 0, kEnd, -1}, {"c", 3, 99, 5},
  };
  const Value haystack = view("abcabc");
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.needle << " " << c.from << " " << c.to);
    const std::string needle(c.needle);
    EXPECT_EQ(StringBuffer::indexOf(haystack, str(needle), c.from, c.to), c.found);
    EXPECT_EQ(StringBuffer::indexOfBuffer(haystack, view(needle), c.from, c.to), c.found);
    EXPECT_EQ(StringBuffer::indexOfBytes(haystack, needle.data(), needle.size(), c.from, c.to),
              c.found);
    // This variant has no upper bound, so it can check only the rows that search to the end.
    if (c.to == kEnd) {
      EXPECT_EQ(StringBuffer::indexOfCString(haystack, c.needle, c.from), c.found);
    }
    if (needle.size() == 1) {
      EXPECT_EQ(StringBuffer::indexOfChar(haystack, needle[0], c.from, c.to), c.found);
    }
  }
}

TEST_F(StringBufferSearchTest, Backward) {
  struct Case {
    const char* needle;
    uint32_t before;
    uint32_t after;
    int32_t found;
  };
  // The upper bound again limits the end of the match: "bc" at 4 would end at 6, so with before =
  // 4 the answer is 1. The lower bound limits the start, so after = 5 rules out the match at 4. An
  // empty needle matches at the upper bound itself, 6 for the whole text or 3 when before is 3.
  const Case kCases[] = {
      {"bc", kEnd, 0, 4}, {"bc", 4, 0, 1},  {"bc", kEnd, 5, -1}, {"bc", 2, 4, 4},  // before < after
      {"", kEnd, 0, 6},   {"", 3, 0, 3},    {"a", 3, 0, 0},      {"a", kEnd, 6, -1},
      {"abcabcx", kEnd, 0, -1}, {"c", 99, 0, 5},
  };
  const Value haystack = view("abcabc");
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.needle << " " << c.before << " " << c.after);
    const std::string needle(c.needle);
    EXPECT_EQ(StringBuffer::lastIndexOf(haystack, str(needle), c.before, c.after), c.found);
    EXPECT_EQ(StringBuffer::lastIndexOfBuffer(haystack, view(needle), c.before, c.after), c.found);
    EXPECT_EQ(StringBuffer::lastIndexOfBytes(haystack, needle.data(), needle.size(), c.before,
                                             c.after),
              c.found);
    if (c.after == 0) {
      EXPECT_EQ(StringBuffer::lastIndexOfCString(haystack, c.needle, c.before), c.found);
    }
    if (needle.size() == 1) {
      EXPECT_EQ(StringBuffer::lastIndexOfChar(haystack, needle[0], c.before, c.after), c.found);
    }
  }
  // An empty text has no match even for an empty needle, whereas "abcabc" reports its end.
  EXPECT_EQ(StringBuffer::lastIndexOfCString(view(""), "", kEnd), -1);
}

TEST_F(StringBufferSearchTest, AnyOfASet) {
  struct Case {
    const char* set;
    uint32_t lower;  // from / after
    uint32_t upper;  // to / before
    int32_t first;
    int32_t last;
  };
  // One row serves both directions. The upper bound is exclusive: "ab" within 0 and 2 gives first
  // 0 and last 1. With 4 and 1 the range becomes 4 to the end, which holds "bc", so "a" is not
  // found and "c" is at 5. An empty set matches nothing, unlike an empty needle.
  const Case kCases[] = {
      {"xc", 0, kEnd, 2, 5}, {"ab", 0, 2, 0, 1},   {"a", 4, 1, -1, -1},  // upper < lower: to the end
      {"c", 4, 1, 5, 5},     {"", 0, kEnd, -1, -1}, {"abc", 6, kEnd, -1, -1},
      {"abc", 9, kEnd, -1, -1},
  };
  const Value haystack = view("abcabc");
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.set << " " << c.lower << " " << c.upper);
    const std::string set(c.set);
    EXPECT_EQ(StringBuffer::indexOfAnyString(haystack, str(set), c.lower, c.upper), c.first);
    EXPECT_EQ(StringBuffer::indexOfAnyBuffer(haystack, view(set), c.lower, c.upper), c.first);
    EXPECT_EQ(StringBuffer::indexOfAnyBytes(haystack, set.data(), set.size(), c.lower, c.upper),
              c.first);
    if (c.upper == kEnd) {
      EXPECT_EQ(StringBuffer::indexOfAny(haystack, c.set, c.lower), c.first);
    }
    // The backward variants take the same bounds in the opposite order, upper first.
    EXPECT_EQ(StringBuffer::lastIndexOfAnyString(haystack, str(set), c.upper, c.lower), c.last);
    EXPECT_EQ(StringBuffer::lastIndexOfAnyBuffer(haystack, view(set), c.upper, c.lower), c.last);
    EXPECT_EQ(StringBuffer::lastIndexOfAnyBytes(haystack, set.data(), set.size(), c.upper, c.lower),
              c.last);
    EXPECT_EQ(StringBuffer::lastIndexOfAny(haystack, c.set, c.upper, c.lower), c.last);
    // The same search over plain bytes, without a buffer, must follow the same rules for its
    // bounds.
    EXPECT_EQ(StringBuffer::lastIndexOfAnyInBytes("abcabc", 6, set.data(), set.size(), c.upper,
                                                  c.lower),
              c.last);
  }
}

TEST_F(StringBufferSearchTest, Compare) {
  struct Case {
    const char* content;
    const char* other;
    int order;
    bool startsWith;
    bool endsWith;
  };
  // The order column compares content with other, and a text that is a prefix of the other sorts
  // first. In the last row the byte 0xC3 is 195 and "z" is 122, so the content sorts after; as
  // signed bytes it would be -61 and sort before. An empty text starts and ends with the empty
  // text.
  const Case kCases[] = {
      {"ab", "abc", -1, false, false}, {"abc", "ab", 1, true, false}, {"abc", "abc", 0, true, true},
      {"abc", "bc", -1, false, true},  {"", "", 0, true, true},       {"b", "a", 1, false, false},
      {"\xC3\xA9", "z", 1, false, false},  // bytes compare unsigned
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.content << " " << c.other);
    const Value buffer = view(c.content);
    const std::string other(c.other);
    EXPECT_EQ(sign(StringBuffer::compare(buffer, str(other))), c.order);
    EXPECT_EQ(sign(StringBuffer::compareBuffer(buffer, view(other))), c.order);
    EXPECT_EQ(sign(StringBuffer::compareCString(buffer, c.other)), c.order);
    // Equality has no column of its own: the equals variants must agree with order 0, and the
    // differs variants must give the opposite.
    const bool equal = c.order == 0;
    EXPECT_EQ(StringBuffer::equals(buffer, str(other)), equal);
    EXPECT_EQ(StringBuffer::equalsBuffer(buffer, view(other)), equal);
    EXPECT_EQ(StringBuffer::equalsCString(buffer, c.other), equal);
    EXPECT_EQ(StringBuffer::differs(buffer, str(other)), !equal);
    EXPECT_EQ(StringBuffer::differsBuffer(buffer, view(other)), !equal);
    EXPECT_EQ(StringBuffer::differsCString(buffer, c.other), !equal);
    EXPECT_EQ(StringBuffer::startsWith(buffer, str(other)), c.startsWith);
    EXPECT_EQ(StringBuffer::startsWithBuffer(buffer, view(other)), c.startsWith);
    EXPECT_EQ(StringBuffer::startsWithCString(buffer, c.other), c.startsWith);
    EXPECT_EQ(StringBuffer::startsWithBytes(buffer, other.data(), other.size()), c.startsWith);
    EXPECT_EQ(StringBuffer::endsWith(buffer, str(other)), c.endsWith);
    EXPECT_EQ(StringBuffer::endsWithBuffer(buffer, view(other)), c.endsWith);
    EXPECT_EQ(StringBuffer::endsWithCString(buffer, c.other), c.endsWith);
    EXPECT_EQ(StringBuffer::endsWithBytes(buffer, other.data(), other.size()), c.endsWith);
  }
  // The length difference itself when the common bytes are equal.
  EXPECT_EQ(StringBuffer::compareCString(view("ab"), "abc"), -1);
}

TEST_F(StringBufferSearchTest, Regions) {
  const Value buffer = view("bcdX");
  // The region starts at offset 1 of the other text and is compared with the start of the buffer.
  // The X at the buffer's end lies beyond the region and does not count.
  EXPECT_EQ(StringBuffer::compareRegion(buffer, str("abcde"), 1, 3), 0);
  EXPECT_EQ(StringBuffer::compareRegionBuffer(buffer, view("abcde"), 1, 3), 0);
  // From offset 0 the region starts with "a", and the buffer's "b" is greater, so the result is
  // positive.
  EXPECT_GT(StringBuffer::compareRegion(buffer, str("abcde"), 0, 1), 0);
  // Here the offset applies to the buffer: its bytes from 2 on are "dX". The second check differs
  // just in the last byte, so both bytes must be compared.
  EXPECT_EQ(StringBuffer::compareAt(buffer, 2, "dX", 2), 0);
  EXPECT_NE(StringBuffer::compareAt(buffer, 2, "dY", 2), 0);
}

}  // namespace
