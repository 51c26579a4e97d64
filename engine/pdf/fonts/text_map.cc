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
      code = static_cast<uint32_t>(element.integerValue());
    } else if (element.is(store::ObjectType::kName)) {
      if (code > 255) continue;
      // A name that stands for no character leaves the base encoding's
      // value: producers of private names mostly keep the codes' letters.
      if (const uint16_t value = unicodeOfGlyphName(element.nameText())) m_values[code] = value;
      ++code;
    } else {
      raiseMalformedData();
    }
  }
}

MappedValue EncodingTextMap::nextUnicode(const uint8_t*& cursor, const uint8_t* end,
                                         bool* space) const {
  if (space != nullptr) *space = false;
  if (cursor >= end) return MappedValue();
  uint8_t code = *cursor++;
  if (space != nullptr) *space = code == 32;
  return MappedValue{m_values[code]};
}

RCPtr<EncodingTextMap> makeIdentityTextMap(AppContext& context, bool hasUnicode) {
  RCPtr<EncodingTextMap> map = newCounted<EncodingTextMap>(context, hasUnicode);
  for (uint16_t code = 0; code < 256; ++code) map->values()[code] = code;
  return map;
}

}  // namespace quorrin::pdf::text
