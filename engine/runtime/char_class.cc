/*
 * Builds the 256-entry table of class bits at compile time, so that a scanner classifies a byte
 * with one lookup and a mask; assertions on sample bytes stop the build when a changed rule alters
 * their bits.
 */
#include "runtime/char_class.h"

namespace quorrin {

namespace {

constexpr std::array<uint8_t, 256> buildCharClass() {
  std::array<uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    uint8_t bits = 0;
    bool digit = byte >= '0' && byte <= '9';
    bool hex = digit || (byte >= 'A' && byte <= 'F') || (byte >= 'a' && byte <= 'f');
    bool space = byte == 0 || byte == 9 || byte == 10 || byte == 12 || byte == 13 || byte == 32;
    if (space) bits |= kWhiteSpace;
    for (char delimiter : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) {
      if (byte == delimiter) bits |= kDelimiter;
    }
    if (!digit) bits |= kNotDigit;
    // 0xFF leaves this bit clear though it is no hex digit, so a clear bit alone does not prove
    // one.
    if (!hex && !space && byte != 0xff) bits |= kNotHexOrSpace;
    if (byte == '\\' || byte == '(' || byte == ')') bits |= kStringSpecial;
    if (byte >= '0' && byte <= '7') bits |= kOctalDigit;
    if (byte == 10 || byte == 13) bits |= kEndOfLine;
    table[static_cast<std::size_t>(byte)] = bits;
  }
  return table;
}

}  // namespace

const std::array<uint8_t, 256> charClass = buildCharClass();

static_assert(buildCharClass()['8'] == 0);
static_assert(buildCharClass()['A'] == 0x04);
static_assert(buildCharClass()['G'] == 0x0c);
// 0x02 + 0x04 + 0x08 + 0x10: a delimiter, not a digit, neither hex nor space, and special in
// strings.
static_assert(buildCharClass()['('] == 0x1e);
static_assert(buildCharClass()['\\'] == 0x1c);
static_assert(buildCharClass()['\n'] == 0x45);
static_assert(buildCharClass()[' '] == 0x05);
static_assert(buildCharClass()[0xff] == 0x04);

}  // namespace quorrin
