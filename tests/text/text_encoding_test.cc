/*
 * Tests the UTF-8, UTF-16 and UTF-32 decoders in both directions, the UTF-16 to UTF-8 converter
 * and the token scanner. Each decoder call returns one value and moves the caller's position over
 * the units it used; -1 means no input is left, and -2 marks malformed UTF-8 or UTF-16. Two
 * helpers record whole UTF-8 walks as step lists that a table can state. Another test compares the
 * forward UTF-8 decoder with a python3 process, so it needs that command and a writable /tmp.
 */
#include "text/text_encoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace mtext::cts {
namespace {

// The result of one decoder call and the position it left behind: the end of the character going
// forward, its start going backward.
struct Step {
  int32_t value;
  int32_t position;
};

// Only -1 ends the walk; -2 is recorded and decoding goes on. The closing -1 step is kept too, so
// 61 C3 A9 gives {61,1}, {E9,3}, {-1,3}.
std::vector<Step> forward8(const std::vector<uint8_t>& bytes) {
  std::vector<Step> out;
  int32_t p = 0;
  int32_t end = static_cast<int32_t>(bytes.size());
  for (;;) {
    int32_t v = nextUtf8(bytes.data(), &p, end);
    out.push_back({v, p});
    if (v == -1) return out;
  }
}

std::vector<Step> backward8(const std::vector<uint8_t>& bytes) {
  std::vector<Step> out;
  int32_t p = static_cast<int32_t>(bytes.size());
  for (;;) {
    int32_t v = previousUtf8(bytes.data(), 0, &p);
    out.push_back({v, p});
    if (v == -1) return out;
  }
}

// EXPECT_EQ on the step vectors compares their elements with this.
bool operator==(const Step& a, const Step& b) { return a.value == b.value && a.position == b.position; }

TEST(TextEncoding, Utf8ForwardAndBackwardTable) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::vector<Step> forward;
    std::vector<Step> backward;  // empty: not checked
  };
  // Stray or ill-formed bytes group into one -2 where they belong together: C0 80 is one error
  // ending at 2, not two. ED A0 80 would encode the surrogate U+D800, and F4 90 80 80 would encode
  // 0x110000, one past the last code point.
  const Case cases[] = {
      {{0x61, 0xC3, 0xA9}, {{0x61, 1}, {0xE9, 3}, {-1, 3}}, {{0xE9, 1}, {0x61, 0}, {-1, 0}}},
      {{0xC3, 0xA9, 0xA9}, {{0xE9, 2}, {-2, 3}, {-1, 3}}, {{-2, 2}, {0xE9, 0}, {-1, 0}}},
      {{0xC0, 0x80, 0x78}, {{-2, 2}, {0x78, 3}, {-1, 3}}, {{0x78, 2}, {-2, 0}, {-1, 0}}},
      {{0xED, 0xA0, 0x80, 0x79}, {{-2, 3}, {0x79, 4}, {-1, 4}}, {}},
      {{0xF4, 0x90, 0x80, 0x80}, {{-2, 4}, {-1, 4}}, {}},
      {{0xFF, 0xA9, 0x7A}, {{-2, 2}, {0x7A, 3}, {-1, 3}}, {{0x7A, 2}, {-2, 0}, {-1, 0}}},
      {{0xE2, 0x82}, {{-2, 2}, {-1, 2}}, {{-2, 0}, {-1, 0}}},
      // A cut sequence does not swallow the next valid character.
      {{0xE2, 0x82, 0x41}, {{-2, 2}, {0x41, 3}, {-1, 3}}, {{0x41, 2}, {-2, 0}, {-1, 0}}},
      {{0xF0, 0x9F, 0x98, 0x80}, {{0x1F600, 4}, {-1, 4}}, {{0x1F600, 0}, {-1, 0}}},
      {{0x80, 0x80, 0x80}, {{-2, 3}, {-1, 3}}, {{-2, 0}, {-1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(forward8(c.bytes), c.forward);
    if (!c.backward.empty()) {
      EXPECT_EQ(backward8(c.bytes), c.backward);
    }
  }
}

TEST(TextEncoding, Utf16And32) {
  // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The forward call leaves p at 2, which is where the
  // backward call starts.
  const uint16_t pair[] = {0xD83D, 0xDE00};
  int32_t p = 0;
  EXPECT_EQ(nextUtf16(pair, &p, 2), 0x1F600);
  EXPECT_EQ(p, 2);
  EXPECT_EQ(previousUtf16(pair, 0, &p), 0x1F600);
  EXPECT_EQ(p, 0);
  // Adjacent lone low surrogates are taken as one error, so p goes straight to 2.
  const uint16_t lows[] = {0xDC00, 0xDC00, 0x0041};
  p = 0;
  EXPECT_EQ(nextUtf16(lows, &p, 3), -2);
  EXPECT_EQ(p, 2);
  EXPECT_EQ(nextUtf16(lows, &p, 3), 0x41);
  EXPECT_EQ(nextUtf16(lows, &p, 3), -1);
  // A high surrogate with no low one after it uses up one unit only, leaving the 0x41 to be read
  // from either side.
  const uint16_t highThenA[] = {0xD800, 0x0041};
  p = 0;
  EXPECT_EQ(nextUtf16(highThenA, &p, 2), -2);
  EXPECT_EQ(p, 1);
  p = 2;
  EXPECT_EQ(previousUtf16(highThenA, 0, &p), 0x41);
  EXPECT_EQ(previousUtf16(highThenA, 0, &p), -2);
  EXPECT_EQ(p, 0);
  // Going backward, the stray low surrogate must not take the valid pair before it along.
  const uint16_t pairThenLow[] = {0xD83D, 0xDE00, 0xDC00};
  p = 3;
  EXPECT_EQ(previousUtf16(pairThenLow, 0, &p), -2);
  EXPECT_EQ(p, 2);
  // UTF-32 values pass through unchanged, even negative ones; the end is known by position.
  const int32_t units[] = {0x41, -5};
  p = 0;
  EXPECT_EQ(nextUtf32(units, &p, 2), 0x41);
  EXPECT_EQ(nextUtf32(units, &p, 2), -5);
  EXPECT_EQ(nextUtf32(units, &p, 2), -1);
  EXPECT_EQ(previousUtf32(units, 0, &p), -5);
}

TEST(TextEncoding, Utf16ToUtf8) {
  const uint16_t euro[] = {0x20AC};
  char out[8] = {};
  // The size is the capacity going in and the bytes written coming out, with the terminating zero
  // counted: three for the euro sign plus one. Capacity 3 therefore fails below.
  int32_t size = 4;
  EXPECT_EQ(utf16ToUtf8(euro, 1, out, &size), 1);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(std::string(out, 4), std::string("\xE2\x82\xAC\0", 4));
  size = 3;
  EXPECT_EQ(utf16ToUtf8(euro, 1, out, &size), 0);
  // A unit 0 ends the input; a lone surrogate becomes U+FFFD.
  const uint16_t mixed[] = {0x41, 0xD800, 0x42, 0, 0x43};
  size = 8;
  EXPECT_EQ(utf16ToUtf8(mixed, 5, out, &size), 1);
  EXPECT_EQ(size, 6);
  // The literal is split because "\xBDB" would read B as another hex digit.
  EXPECT_STREQ(out, "A\xEF\xBF\xBD" "B");
}

// Every 4-byte sample over an alphabet of boundary bytes decodes as
// Python's strict UTF-8 codec decodes it: a valid sample to the same code
// points, an invalid one to at least one -2.
TEST(TextEncoding, Utf8AgreesWithPythonCodec) {
  // Three positions vary over 18 values, giving 5832 samples; the fourth byte stays 0x8F. One
  // valid sample is 41 7F C2 8F, which decodes to 41 7f 8f.
  const uint8_t alphabet[] = {0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xA0,
                              0xED, 0x9F, 0xEF, 0xF0, 0x90, 0xF4, 0x8F, 0xF5, 0xFF};
  std::vector<std::string> samples;
  for (uint8_t a : alphabet) {
    for (uint8_t b : alphabet) {
      for (uint8_t c : alphabet) samples.push_back({char(a), char(b), char(c), char(0x8F)});
    }
  }
  char path[] = "/tmp/text_utf8_samplesXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::FILE* file = fdopen(fd, "w");
  for (const std::string& s : samples) {
    // Through a signed char, 0x8F would be sign-extended and print as ffffff8f.
    for (unsigned char ch : s) std::fprintf(file, "%02x", ch);
    std::fputc('\n', file);
  }
  // Closing flushes the buffered samples, which must be in the file before Python opens it.
  std::fclose(file);
  // Python prints one line per sample, in file order, so the loop below can pair them by reading
  // in step.
  std::string command =
      std::string("python3 -c \"import sys\nfor h in open(sys.argv[1]).read().split():\n"
                  "  b=bytes.fromhex(h)\n  try: print(' '.join('%x'%ord(c) for c in "
                  "b.decode('utf-8')))\n  except UnicodeDecodeError: print('bad')\" ") +
      path;
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256];
  size_t checked = 0;
  for (const std::string& s : samples) {
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    std::string expected(line);
    expected.erase(expected.find_last_not_of('\n') + 1);
    std::string got;
    bool bad = false;
    int32_t p = 0;
    for (int32_t v; (v = nextUtf8(s.data(), &p, 4)) != -1;) {
      if (v == -2) bad = true;
      char hex[16];
      std::snprintf(hex, sizeof hex, got.empty() ? "%x" : " %x", static_cast<unsigned>(v));
      got += hex;
    }
    EXPECT_EQ(bad ? std::string("bad") : got, expected) << "sample " << checked;
    ++checked;
  }
  pclose(pipe);
  std::remove(path);
  EXPECT_EQ(checked, samples.size());
}

TEST(TextEncoding, ConsumeToken) {
  const char* text = "Version 1.0 made by tool";
  const char* cursor = text;
  // With 1 the token must stand right at the cursor; with 0 it is searched for further on. A
  // failure leaves the cursor alone, and a success puts it just after the token.
  EXPECT_EQ(consumeToken(&cursor, "made", 1), 0);
  EXPECT_EQ(cursor, text);
  EXPECT_EQ(consumeToken(&cursor, "made", 0), 1);
  EXPECT_STREQ(cursor, " by tool");
  EXPECT_EQ(consumeToken(&cursor, " by", 1), 1);
  EXPECT_EQ(consumeToken(&cursor, "absent", 0), 0);
}

}  // namespace
}  // namespace mtext::cts
