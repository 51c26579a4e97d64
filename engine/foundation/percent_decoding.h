#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The one percent decoder of the engine: URL parts, the platform's text
// helpers and file paths differ only in the options below.
namespace uft {

// What a "%" that is not followed by two hexadecimal digits does.
enum class LoneEscape {
  kText,              // it stays as text
  kFailWithoutDigit,  // it stays as text after one digit; with no digit the decoding fails
  kFail,              // the decoding fails
  kReplace,           // "?" for it when no digit follows, and the text ends when fewer than
                      // two bytes follow; one digit alone gives that digit's value
};

struct PercentDecoding {
  bool plusIsBlank;  // "+" gives a blank
  LoneEscape lone;
  bool pathOnly;        // fails for a NUL byte, escaped or not, and for an escaped "/"
  bool keepSeparators;  // "%2F" (either case, written "%2F") and "%00" stay encoded
};

// The sink of the two-pass decoders: counts every unit and stores those that
// fit, so a first pass with no buffer measures and a second one fills.
template <typename Unit>
class CountingSink {
 public:
  CountingSink(Unit* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}
  void put(Unit unit) {
    if (m_count < m_capacity) m_buffer[m_count] = unit;
    ++m_count;
  }
  [[nodiscard]] size_t count() const { return m_count; }

 private:
  Unit* m_buffer;
  size_t m_capacity;
  size_t m_count = 0;
};

// True when [p, end) starts with "%2F" or "%00" (any case).
bool isSeparatorEscape(const char* p, const char* end);

// Decodes [text, end): "%" and exactly two hexadecimal digits give one byte,
// every other byte is copied (see PercentDecoding). Stores at most
// `capacity` bytes into `buffer` (null when the capacity is 0) and answers
// the full decoded count, or -1 when the decoding fails. Never raises.
ptrdiff_t percentDecodeRange(const char* text, const char* end, const PercentDecoding& how,
                             uint8_t* buffer, size_t capacity);
// The decoded bytes of [text, text + length) appended to *out; false (out
// unchanged) when the decoding fails.
bool percentDecodeAppend(const char* text, size_t length, const PercentDecoding& how,
                         std::string* out);

}  // namespace uft
