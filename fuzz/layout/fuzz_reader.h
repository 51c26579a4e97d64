#pragma once

// The byte reader, value picker, attribute lists and mixed content with
// which the layout fuzz targets turn their input into documents and
// property values.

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

// Up to most - 1 attributes named from the table, each name at most once (a
// repeated attribute makes the document unreadable), with values of
// value(in); every attribute with a leading space.
template <size_t N, typename Value>
std::string attributes(Reader& in, const char* const (&names)[N], int most, const Value& value) {
  static_assert(N <= 32, "the names used are bits of a word");
  std::string out;
  uint32_t used = 0;
  for (int n = in.next() % most; n > 0; --n) {
    const size_t k = in.next() % N;
    if ((used & (1u << k)) != 0) continue;
    used |= 1u << k;
    out += std::string(" ") + names[k] + "='" + value(in) + "'";
  }
  return out;
}

// Text and elements mixed, at most 6 deep, while the budget lasts: each
// step adds text(in), or element(in, inner) where inner() makes the
// element's content, or (below depth 0) ends the element.
template <typename Text, typename Element>
std::string mixedContent(Reader& in, int depth, size_t* budget, const Text& text, const Element& element) {
  std::string xml;
  while (in.more() && *budget > 0) {
    --*budget;
    const uint8_t op = in.next() % 4;
    if (op == 0 && depth > 0) break;
    if (op == 1 || depth >= 6) {
      xml += text(in);
      continue;
    }
    xml += element(in, [&] { return mixedContent(in, depth + 1, budget, text, element); });
  }
  return xml;
}

}  // namespace layout_fuzz
