#include "foundation/scanner.h"

#include <array>
#include <cmath>
#include <limits>
#include <cstring>
#include <type_traits>

#include "foundation/runtime.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace uft {

namespace {

// Entry k is the value nearest to 10^-k. The number scanners use entries 1
// to 8 (a mantissa of up to 9 bytes has at most 8 fraction digits).
constexpr std::array<double, 11> kNegativePowersOfTen = {
    1.0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10};
constexpr std::array<float, 11> kNegativePowersOfTenFloat = {
    1.0f, 1e-1f, 1e-2f, 1e-3f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-8f, 1e-9f, 1e-10f};

// Mantissas of up to this many bytes (sign and point included) are computed
// exactly in one 32-bit integer: 9 digits stay below 2^31.
constexpr size_t kExactMantissaBytes = 9;

// Exponent digits saturate here: 10^1000000 is beyond every double already,
// so a longer exponent cannot change the result, and it cannot wrap.
constexpr int32_t kExponentLimit = 1000000;

template <typename Real>
Real negativePowerOfTen(int k);
template <>
double negativePowerOfTen<double>(int k) { return kNegativePowersOfTen[k]; }
template <>
float negativePowerOfTen<float>(int k) { return kNegativePowersOfTenFloat[k]; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlank(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte >= 0x01 && byte <= 0x20;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What a backward walk over mantissa text found.
struct MantissaWalk {
  double value = 0.0;
  const char* stop = nullptr;  // the byte the walk stopped at; null when it walked everything
  bool stoppedAtSign = false;  // stop is a "+" or "-", already applied to value
  bool misplacedPoint = false;  // stop is a "." that cannot belong to the mantissa
};

// Walks [begin, end) backwards, for text of at most kExactMantissaBytes
// bytes: the digits accumulate exactly in an integer, and the point scales
// the result once by a tabulated power of ten in Real arithmetic. A "." is
// misplaced when an earlier-found "." had digits after it.
template <typename Real>
MantissaWalk walkShortMantissa(const char* begin, const char* end) {
  MantissaWalk walk;
  int32_t digits = 0;
  int32_t place = 1;
  int digitCount = 0;
  int fractionDigits = 0;
  bool sawPoint = false;
  const char* q = end;
  while (q > begin) {
    --q;
    if (isDigit(*q)) {
      digits += place * (*q - '0');
      place *= 10;
      ++digitCount;
    } else if (*q == '.' && !(sawPoint && fractionDigits > 0)) {
      sawPoint = true;
      fractionDigits = digitCount;
    } else {
      walk.stop = q;
      walk.misplacedPoint = *q == '.';
      walk.stoppedAtSign = *q == '-' || *q == '+';
      if (*q == '-') digits = -digits;
      break;
    }
  }
  const Real whole = static_cast<Real>(digits);
  walk.value = fractionDigits == 0 ? whole : whole * negativePowerOfTen<Real>(fractionDigits);
  return walk;
}

// Walks [begin, end) backwards in double arithmetic, for longer text. Any
// second "." is misplaced.
MantissaWalk walkLongMantissa(const char* begin, const char* end) {
  MantissaWalk walk;
  double sum = 0.0;
  double place = 1.0;
  double divisor = 0.0;
  const char* q = end;
  while (q > begin) {
    --q;
    if (isDigit(*q)) {
      sum += (*q - '0') * place;
      place *= 10.0;
    } else if (*q == '.' && divisor == 0.0) {
      divisor = place;
    } else {
      walk.stop = q;
      walk.misplacedPoint = *q == '.';
      walk.stoppedAtSign = *q == '-' || *q == '+';
      if (*q == '-') sum = -sum;
      break;
    }
  }
  walk.value = divisor == 0.0 ? sum : sum / divisor;
  return walk;
}

// The end of the mantissa at begin (sign included), or null when the range
// holds no number there.
const char* scanMantissa(const char* begin, const char* end) {
  const char* q = begin;
  if (q == end) return nullptr;
  if (*q == '+' || *q == '-') {
    ++q;
    if (q == end) return nullptr;
  }
  const char* digits = q;
  while (q < end && isDigit(*q)) ++q;
  const bool hasIntegerDigits = q > digits;
  if (q < end && *q == '.') {
    const char* afterPoint = q + 1;
    if (afterPoint < end && isDigit(*afterPoint)) {
      q = afterPoint;
      while (q < end && isDigit(*q)) ++q;
      return q;
    }
    return hasIntegerDigits ? afterPoint : nullptr;
  }
  return hasIntegerDigits ? q : nullptr;
}

// Applies the exponent whose digits start at q (just after the "e").
// Returns the end of the exponent, or the position of the "e" itself when no
// digit follows it (the "e" then belongs to the caller's text).
const char* applyExponent(const char* q, const char* end, double* value) {
  if (q == end) return end;
  const char* exponentMark = q - 1;
  int32_t sign = 1;
  if (*q == '+' || *q == '-') {
    sign = *q == '-' ? -1 : 1;
    ++q;
  }
  if (q == end || !isDigit(*q)) return exponentMark;
  int32_t exponent = 0;
  for (; q < end && isDigit(*q); ++q) {
    if (exponent < kExponentLimit) exponent = exponent * 10 + (*q - '0');
  }
  // Zero times an overflowing power would give NaN; zero stays zero.
  if (*value != 0.0) *value *= std::pow(10.0, static_cast<double>(sign * exponent));
  return q;
}

// The number grammar over [begin, end): stores the value and returns the end
// of the number, or returns begin (value untouched) when there is none.
const char* scanNumber(const char* begin, const char* end, double* value) {
  const char* mantissaEnd = scanMantissa(begin, end);
  if (mantissaEnd == nullptr) return begin;
  const size_t mantissaBytes = static_cast<size_t>(mantissaEnd - begin);
  double result = mantissaBytes <= kExactMantissaBytes
                      ? walkShortMantissa<double>(begin, mantissaEnd).value
                      : walkLongMantissa(begin, mantissaEnd).value;
  const char* q = mantissaEnd;
  if (q < end && (*q == 'e' || *q == 'E')) q = applyExponent(q + 1, end, &result);
  *value = result;
  return q;
}

// Integer scanner for both widths; saturates instead of wrapping.
template <typename Int>
const char* parseInteger(const char* begin, Int* out, const char* end) {
  using Unsigned = std::make_unsigned_t<Int>;
  const char* q = begin;
  if (q == end) return begin;
  const bool negative = *q == '-';
  if (*q == '-' || *q == '+') ++q;
  if (q == end || !isDigit(*q)) return begin;
  const Unsigned maximum = static_cast<Unsigned>(std::numeric_limits<Int>::max());
  const Unsigned limit = negative ? maximum + 1 : maximum;
  Unsigned magnitude = 0;
  for (; q < end && isDigit(*q); ++q) {
    const Unsigned digit = static_cast<Unsigned>(*q - '0');
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  if (!negative) {
    *out = static_cast<Int>(magnitude);
  } else if (magnitude == limit) {
    *out = std::numeric_limits<Int>::min();
  } else {
    *out = -static_cast<Int>(magnitude);
  }
  return q;
}

// The white-space range table: bits 0 to 20 hold the first code point of a
// range, bit 21 is set when the range is white space; a range ends where the
// next one begins. The flagged ranges are the White_Space code points of
// Unicode 6.2.
constexpr uint32_t kWhiteSpaceFlag = 1u << 21;
constexpr uint32_t kFirstCodePointMask = kWhiteSpaceFlag - 1;
constexpr std::array<uint32_t, 24> kWhiteSpaceRanges = {
    0x0000,  0x0009 | kWhiteSpaceFlag, 0x000E,  0x0020 | kWhiteSpaceFlag,
    0x0021,  0x0085 | kWhiteSpaceFlag, 0x0086,  0x00A0 | kWhiteSpaceFlag,
    0x00A1,  0x1680 | kWhiteSpaceFlag, 0x1681,  0x180E | kWhiteSpaceFlag,
    0x180F,  0x2000 | kWhiteSpaceFlag, 0x200B,  0x2028 | kWhiteSpaceFlag,
    0x202A,  0x202F | kWhiteSpaceFlag, 0x2030,  0x205F | kWhiteSpaceFlag,
    0x2060,  0x3000 | kWhiteSpaceFlag, 0x3001,  0x110000,
};

constexpr uint32_t firstCodePoint(size_t entry) {
  return kWhiteSpaceRanges[entry] & kFirstCodePointMask;
}

constexpr bool rangesAscend() {
  for (size_t i = 1; i < kWhiteSpaceRanges.size(); ++i) {
    if (firstCodePoint(i - 1) >= firstCodePoint(i)) return false;
  }
  return true;
}
static_assert(rangesAscend(), "white-space ranges must ascend");

}  // namespace

const char* parseInt(const char* begin, int32_t* out, const char* end) {
  return parseInteger(begin, out, end);
}

const char* parseInt64(const char* begin, int64_t* out, const char* end) {
  return parseInteger(begin, out, end);
}

const char* parseDouble(const char* begin, double* out, const char* end) {
  return scanNumber(begin, end, out);
}

const char* parseFloat(const char* begin, float* out, const char* end) {
  double value = 0.0;
  const char* q = scanNumber(begin, end, &value);
  *out = static_cast<float>(value);
  return q;
}

float String::toFloat(const Value& s) {
  double value = 0.0;
  scanNumber(String::data(s), String::data(s) + String::length(s), &value);
  return static_cast<float>(value);
}

double cStringToDouble(const char* text) {
  double value = 0.0;
  scanNumber(text, text + std::strlen(text), &value);
  return value;
}

float bytesToFloat(const char* bytes, size_t length) {
  if (length == 0) return 0.0f;
  const char* end = bytes + length;
  const MantissaWalk walk = length <= kExactMantissaBytes ? walkShortMantissa<float>(bytes, end)
                                                          : walkLongMantissa(bytes, end);
  if (!walk.misplacedPoint) {
    // Only blanks (or bytes 0x80 and above) may come before the number.
    const char* prefixEnd =
        walk.stop == nullptr ? bytes : (walk.stoppedAtSign ? walk.stop : walk.stop + 1);
    bool plain = true;
    for (const char* q = bytes; q < prefixEnd && plain; ++q) {
      plain = static_cast<signed char>(*q) <= 0x20;
    }
    if (plain) return static_cast<float>(walk.value);
  }
  // Exponents and unusual text: the full grammar, confined to the range.
  double value = 0.0;
  scanNumber(bytes, end, &value);
  return static_cast<float>(value);
}

const char* scanNameToken(const char* begin, Value* out, bool allowHyphen, const char* end) {
  const char* q = begin;
  while (q < end && (isAsciiLetter(*q) || isDigit(*q) || *q == '_' || (allowHyphen && *q == '-'))) {
    ++q;
  }
  if (q != begin) *out = String::atomFromBytes(begin, static_cast<size_t>(q - begin));
  return q;
}

const char* scanToken(const char* begin, Value* out, const char* end) {
  const char* q = begin;
  while (q < end && static_cast<unsigned char>(*q) > 0x20) ++q;
  if (q != begin && out != nullptr) *out = String::fromBytes(begin, static_cast<size_t>(q - begin));
  return q;
}

const char* skipSpaces(const char* begin, const char* end) {
  while (begin < end && isBlank(*begin)) ++begin;
  return begin;
}

const char* skipSpacesAndComma(const char* begin, int* sawComma, const char* end) {
  const char* q = skipSpaces(begin, end);
  const bool comma = q < end && *q == ',';
  if (sawComma != nullptr) *sawComma = comma ? 1 : 0;
  return comma ? skipSpaces(q + 1, end) : q;
}

bool isXMLName(const char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char c = bytes[i];
    const bool start = static_cast<unsigned char>(c) >= 0x80 || isAsciiLetter(c) || c == ':' || c == '_';
    if (start) continue;
    if (i == 0 || !(c == '.' || c == '-' || isDigit(c))) return false;
  }
  return true;
}

int lookupCharClass(uint32_t codePoint) {
  // The window of entries that can hold the code point.
  size_t low = codePoint < 0x80 ? 0 : codePoint < 0x100 ? 4 : 8;
  size_t high = codePoint < 0x80 ? 4 : codePoint < 0x100 ? 8 : 22;
  while (low <= high) {
    const size_t middle = low + (high - low) / 2;
    if (codePoint < firstCodePoint(middle)) {
      if (middle == 0) break;
      high = middle - 1;
    } else if (codePoint >= firstCodePoint(middle + 1)) {
      low = middle + 1;
    } else {
      return (kWhiteSpaceRanges[middle] & kWhiteSpaceFlag) != 0 ? 1 : 0;
    }
  }
  return 0;
}

}  // namespace uft
