#pragma once

// The byte reader and value picker with which the layout fuzz targets turn
// their input into documents and property values.

#include <cstddef>
#include <cstdint>
#include <string>

namespace layout_fuzz {

// The fuzzer's bytes one at a time; 0 past the end.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  [[nodiscard]] bool more() const { return at < size; }
  uint8_t next() { return at < size ? data[at++] : 0; }
};

// A value of the table for a first byte below listShare, else a run of up
// to maxLength - 1 characters of safe (a word, a number, a unit or nonsense).
template <size_t N>
std::string pickValue(Reader& in, const char* const (&values)[N], uint8_t listShare, const char* safe,
                      int maxLength) {
  const uint8_t choice = in.next();
  if (choice < listShare) return values[choice % N];
  const size_t safeCount = std::char_traits<char>::length(safe);
  std::string text;
  for (int n = in.next() % maxLength; n > 0; --n) text += safe[in.next() % safeCount];
  return text;
}

}  // namespace layout_fuzz
