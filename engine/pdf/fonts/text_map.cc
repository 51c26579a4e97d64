/*
 * Builds and reads the one-byte text maps of simple fonts. Each code has a 16-bit value in a flat
 * table; a name that stands for several characters also stores a list in a side table, allocated
 * at the first such name. Lookup prefers the list and falls back on the flat value.
 */
#include "pdf/fonts/text_map.h"

#include <algorithm>

#include "pdf/fonts/glyph_list.h"
#include "pdf/store/object.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::text {

EncodingTextMap::EncodingTextMap(const uint16_t* base) : m_hasUnicode(true) {
  std::copy(base, base + 256, m_values);
}

EncodingTextMap::EncodingTextMap(const uint16_t* base, const store::Array& differences)
    : EncodingTextMap(base) {
  uint32_t code = 0;
  for (uint32_t i = 0; i < differences.count(); ++i) {
    store::Object element = differences.get(i);
    if (element.is(store::ObjectType::kInteger)) {
      // A negative integer wraps to a huge code, so the names after it are dropped until another
      // integer.
      code = static_cast<uint32_t>(element.integerValue());
    } else if (element.is(store::ObjectType::kName)) {
      if (code > 255) continue;
      // A name that stands for no character leaves the base encoding's
      // value: producers of private names mostly keep the codes' letters.
      (void)setGlyphName(static_cast<uint8_t>(code), element.nameText());
      // Advances even when the name gave no text, so later names keep their codes: 65 /A /x /C
      // puts C at 67.
      ++code;
    } else {
      raiseMalformedData();
    }
  }
}

bool EncodingTextMap::setGlyphName(uint8_t code, std::string_view name) {
  std::vector<uint32_t> text = textOfGlyphName(name);
  if (text.empty()) return false;
  m_values[code] = static_cast<uint16_t>(text.front());
  // Once the side table exists, a single character must go on to clear any list an earlier name
  // left for this code.
  if (text.size() == 1 && m_sequences.empty()) return true;
  m_sequences.resize(256);
  m_sequences[code] = text.size() > 1 ? std::move(text) : std::vector<uint32_t>();
  return true;
}

size_t EncodingTextMap::memoryCost() const {
  size_t cost = kMemoryCost + m_sequences.size() * sizeof(std::vector<uint32_t>);
  for (const std::vector<uint32_t>& text : m_sequences) cost += text.size() * sizeof(uint32_t);
  return cost;
}

MappedValue EncodingTextMap::nextUnicode(const uint8_t*& cursor, const uint8_t* end,
                                         bool* space) const {
  if (space != nullptr) *space = false;
  // Nothing is consumed here, so a caller's loop must test the cursor, not the value.
  if (cursor >= end) return MappedValue();
  uint8_t code = *cursor++;
  if (space != nullptr) *space = code == 32;
  if (!m_sequences.empty() && !m_sequences[code].empty()) {
    const std::vector<uint32_t>& text = m_sequences[code];
    return MappedValue{text.front(), text.data(), text.data() + text.size()};
  }
  return MappedValue{m_values[code]};
}

RCPtr<EncodingTextMap> makeIdentityTextMap(AppContext& context, bool hasUnicode) {
  RCPtr<EncodingTextMap> map = newCounted<EncodingTextMap>(context, hasUnicode);
  // An 8-bit counter would wrap before 256 and never end the loop.
  for (uint16_t code = 0; code < 256; ++code) map->values()[code] = code;
  return map;
}

}  // namespace quorrin::pdf::text
