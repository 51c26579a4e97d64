#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pdf/store/object_reads.h"
#include "runtime/counted.h"

namespace quorrin::pdf::store {
class Array;
}

namespace quorrin::pdf::text {

// What a character code maps to: one value, or a list of values (a Unicode
// string of several characters) when `listBegin` is not null. Lists live in
// the map that answered them.
struct MappedValue {
  uint32_t value = 0;
  const uint32_t* listBegin = nullptr;
  const uint32_t* listEnd = nullptr;
};

// A code-to-Unicode map of a font, for text extraction, search and
// selection. Counted.
class TextMap : public CountedObject {
 public:
  // Consumes one character code at `cursor` (before `end`), moves the cursor
  // past it and answers its value. `space`, when given, is set when the
  // code was the single byte 32. Raises nothing.
  [[nodiscard]] virtual MappedValue nextUnicode(const uint8_t*& cursor, const uint8_t* end,
                                                bool* space) const = 0;
  // Bytes the text-map cache charges for the map.
  [[nodiscard]] virtual size_t memoryCost() const = 0;
  // False when the values are only the codes themselves.
  [[nodiscard]] virtual bool hasUnicode() const = 0;
  // What making the map read (FontCache makes it again once one of those
  // objects is edited).
  [[nodiscard]] store::ObjectReads& reads() { return m_reads; }

 private:
  store::ObjectReads m_reads;
};

// The text map of a simple font: one byte per code, 256 values.
class EncodingTextMap final : public TextMap {
 public:
  // Bytes charged for a map.
  static constexpr size_t kMemoryCost = 524;

  // Values copied from `base` (256 values) and marked as Unicode.
  explicit EncodingTextMap(const uint16_t* base);
  // Values copied from `base`, then changed by a Differences array: an
  // integer sets the current code, a name sets the current code's value to
  // the name's text (setGlyphName; a name without one keeps the base value)
  // and moves to the next code; names past code 255 are dropped. Any other
  // element raises runtime code 2.
  EncodingTextMap(const uint16_t* base, const store::Array& differences);
  // Values filled by the caller, who tells whether they are Unicode.
  explicit EncodingTextMap(bool hasUnicode) : m_hasUnicode(hasUnicode) {}

  [[nodiscard]] MappedValue nextUnicode(const uint8_t*& cursor, const uint8_t* end,
                                        bool* space) const override;
  [[nodiscard]] size_t memoryCost() const override;
  [[nodiscard]] bool hasUnicode() const override { return m_hasUnicode; }

  // The value of each code, for the builder of the map.
  [[nodiscard]] uint16_t* values() { return m_values; }
  // Gives `code` the text of a glyph name (textOfGlyphName): one value, or
  // the letters of a ligature's name. False, nothing changed, for a name
  // that stands for no text.
  bool setGlyphName(uint8_t code, std::string_view name);

 private:
  uint16_t m_values[256] = {};
  // The characters of the codes whose names stand for several, by code;
  // empty until one does.
  std::vector<std::vector<uint32_t>> m_sequences;
  bool m_hasUnicode;
};

// A map whose values are the codes themselves, by default not marked as
// Unicode: what a font gets when nothing better is known. Raises runtime
// code 0 when memory runs out.
[[nodiscard]] RCPtr<EncodingTextMap> makeIdentityTextMap(AppContext& context,
                                                         bool hasUnicode = false);

}  // namespace quorrin::pdf::text
