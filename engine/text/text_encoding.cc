#include "text/text_encoding.h"

#include <cstring>

namespace mtext::cts {
namespace {

bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }
bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Length of the well-formed-looking sequence a lead byte starts (all bytes
// present and continuation bytes), or 0.
int32_t sequenceLength(const uint8_t* s, int32_t p, int32_t end) {
  uint8_t b = s[p];
  int32_t n = 0;
  if (b >= 0xC0 && b < 0xE0) {
    n = 2;
  } else if (b >= 0xE0 && b < 0xF0) {
    n = 3;
  } else if (b >= 0xF0 && b < 0xF8) {
    n = 4;
  } else {
    return 0;
  }
  if (p + n - 1 >= end) return 0;
  for (int32_t k = 1; k < n; ++k) {
    if (!isContinuation(s[p + k])) return 0;
  }
  return n;
}

// Decodes the sequence of length n at p; -2 for overlong forms, surrogates and
// values above U+10FFFF.
int32_t decodeSequence(const uint8_t* s, int32_t p, int32_t n) {
  if (n == 2) {
    int32_t v = ((s[p] & 0x1F) << 6) | (s[p + 1] & 0x3F);
    return v < 0x80 ? -2 : v;
  }
  if (n == 3) {
    int32_t v = ((s[p] & 0x0F) << 12) | ((s[p + 1] & 0x3F) << 6) | (s[p + 2] & 0x3F);
    return (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF)) ? -2 : v;
  }
  int32_t v = ((s[p] & 0x07) << 18) | ((s[p + 1] & 0x3F) << 12) | ((s[p + 2] & 0x3F) << 6) |
              (s[p + 3] & 0x3F);
  return (v < 0x10000 || v > 0x10FFFF) ? -2 : v;
}


// Result of a backward step that decoded forward from q with p as the end: a
// well-formed code point ending at p gives it with position q; one ending
// before p (stray trailing units follow it) gives -2 with position at its end;
// an ill-formed sequence gives -2 with position q.
int32_t settleBackward(int32_t value, int32_t q, int32_t after, int32_t p, int32_t* position) {
  if (value >= 0 && after < p) {
    *position = after;
    return -2;
  }
  *position = q;
  return value;
}

// The code point that ends at *position: back over trailing units (as
// `isTrailing` tells) to the unit that starts it, decoded forward by `next`
// and settled by settleBackward; -1 at `start`.
template <typename Unit, typename IsTrailing>
int32_t previousCodePoint(const void* units, int32_t start, int32_t* position, IsTrailing isTrailing,
                          int32_t (*next)(const void*, int32_t*, int32_t)) {
  const Unit* u = static_cast<const Unit*>(units);
  int32_t p = *position;
  if (p <= start) return -1;
  int32_t q = p - 1;
  while (q > start && isTrailing(u[q])) --q;
  int32_t after = q;
  int32_t value = next(units, &after, p);
  return settleBackward(value, q, after, p, position);
}

}  // namespace

bool putUtf8(uint32_t cp, char* bytes, int32_t* at, int32_t size) {
  uint8_t out[4];
  int32_t n = 0;
  if (cp < 0x80) {
    out[n++] = static_cast<uint8_t>(cp);
  } else if (cp < 0x800) {
    out[n++] = static_cast<uint8_t>(0xC0 | (cp >> 6));
    out[n++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out[n++] = static_cast<uint8_t>(0xE0 | (cp >> 12));
    out[n++] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    out[n++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  } else {
    out[n++] = static_cast<uint8_t>(0xF0 | (cp >> 18));
    out[n++] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    out[n++] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    out[n++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  }
  if (*at + n > size) return false;
  std::memcpy(bytes + *at, out, static_cast<size_t>(n));
  *at += n;
  return true;
}

int32_t nextUtf8(const void* bytes, int32_t* position, int32_t end) {
  return nextUtf8Inline(bytes, position, end);
}

int32_t nextUtf8Sequence(const void* bytes, int32_t* position, int32_t end) {
  const uint8_t* s = static_cast<const uint8_t*>(bytes);
  int32_t p = *position;
  int32_t n = sequenceLength(s, p, end);
  if (n != 0) {
    *position = p + n;
    return decodeSequence(s, p, n);
  }
  // Ill-formed: the byte and every continuation byte right after it.
  int32_t q = p + 1;
  while (q < end && isContinuation(s[q])) ++q;
  *position = q;
  return -2;
}

int32_t previousUtf8(const void* bytes, int32_t start, int32_t* position) {
  return previousCodePoint<uint8_t>(bytes, start, position, isContinuation, nextUtf8);
}

int32_t nextUtf16(const void* units, int32_t* position, int32_t end) {
  const uint16_t* u = static_cast<const uint16_t*>(units);
  int32_t p = *position;
  if (p >= end) return -1;
  uint32_t c = u[p];
  if (!isHighSurrogate(c) && !isLowSurrogate(c)) {
    *position = p + 1;
    return static_cast<int32_t>(c);
  }
  if (isHighSurrogate(c) && p + 1 < end && isLowSurrogate(u[p + 1])) {
    *position = p + 2;
    return static_cast<int32_t>((((c & 0x3FF) << 10) | (u[p + 1] & 0x3FFu)) + 0x10000);
  }
  int32_t q = p + 1;
  while (q < end && isLowSurrogate(u[q])) ++q;
  *position = q;
  return -2;
}

int32_t previousUtf16(const void* units, int32_t start, int32_t* position) {
  return previousCodePoint<uint16_t>(units, start, position, isLowSurrogate, nextUtf16);
}

int32_t nextUtf32(const void* units, int32_t* position, int32_t end) {
  if (*position >= end) return -1;
  const int32_t* u = static_cast<const int32_t*>(units);
  return u[(*position)++];
}

int32_t previousUtf32(const void* units, int32_t start, int32_t* position) {
  if (*position <= start) return -1;
  const int32_t* u = static_cast<const int32_t*>(units);
  return u[--*position];
}

int32_t utf16ToUtf8(const uint16_t* units, int32_t count, char* bytes, int32_t* size) {
  int32_t at = 0;
  int32_t limit = *size;
  int32_t i = 0;
  while (i < count && units[i] != 0) {
    uint32_t c = units[i];
    ++i;
    if (isHighSurrogate(c) && i < count && isLowSurrogate(units[i])) {
      c = (((c & 0x3FF) << 10) | (units[i] & 0x3FFu)) + 0x10000;
      ++i;
    } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
      c = 0xFFFD;
    }
    if (!putUtf8(c, bytes, &at, limit)) return 0;
  }
  if (at + 1 > limit) return 0;
  bytes[at++] = 0;
  *size = at;
  return 1;
}

int32_t utf8CharacterCount(std::string_view bytes) {
  int32_t count = 0;
  for (char c : bytes) count += isContinuation(static_cast<uint8_t>(c)) ? 0 : 1;
  return count;
}

int32_t consumeToken(const char** cursor, const char* token, int32_t anchored) {
  const char* found = std::strstr(*cursor, token);
  if (found == nullptr) return 0;
  if (anchored != 0 && found != *cursor) return 0;
  *cursor = found + std::strlen(token);
  return 1;
}

}  // namespace mtext::cts
