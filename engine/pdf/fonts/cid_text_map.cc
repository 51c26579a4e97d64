/*
 * Maps character codes to Unicode by chaining two CMap lookups, or by a single one when there is
 * no encoding CMap. Both CMaps are shared by reference count for the life of the map.
 */
#include "pdf/fonts/cid_text_map.h"

namespace quorrin::pdf::text {

namespace {

constexpr size_t kMemoryCost = 72;
constexpr size_t kCMapReferenceCost = 8;

}  // namespace

CIDTextMap::CIDTextMap(EmbeddedCMap* encoding, EmbeddedCMap& toUnicode)
    : m_context(toUnicode.context()), m_encoding(encoding), m_toUnicode(toUnicode) {
  if (m_encoding != nullptr) m_encoding->addRef();
  m_toUnicode.addRef();
}

CIDTextMap::~CIDTextMap() {
  m_toUnicode.release(m_context);
  if (m_encoding != nullptr) m_encoding->release(m_context);
}

MappedValue CIDTextMap::nextUnicode(const uint8_t*& cursor, const uint8_t* end,
                                    bool* space) const {
  if (m_encoding == nullptr) return m_toUnicode.lookup(cursor, end, space);
  uint32_t cid = m_encoding->lookup(cursor, end, space).value;
  // The CID is passed on as a two-byte big-endian code, so 0x0123 becomes 01 23. A cursor of its
  // own and a null space pointer leave the caller's results from the first lookup untouched.
  const uint8_t bytes[2] = {static_cast<uint8_t>(cid >> 8), static_cast<uint8_t>(cid)};
  const uint8_t* cidCursor = bytes;
  return m_toUnicode.lookup(cidCursor, bytes + 2, nullptr);
}

size_t CIDTextMap::memoryCost() const {
  return m_encoding != nullptr ? kMemoryCost : kMemoryCost - kCMapReferenceCost;
}

}  // namespace quorrin::pdf::text
