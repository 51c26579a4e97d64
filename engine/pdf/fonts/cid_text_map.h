#pragma once

#include <cstddef>
#include <cstdint>

#include "pdf/fonts/embedded_cmap.h"
#include "pdf/fonts/text_map.h"

namespace quorrin::pdf::text {

// The text map of a Type 0 font of a known character collection: its
// encoding CMap turns a code into a CID, the collection's CID-to-Unicode
// CMap turns the CID into Unicode. Without an encoding CMap (the Identity
// encodings) the codes are the CIDs, two bytes each.
class CIDTextMap final : public TextMap {
 public:
  // Holds a reference on each CMap; `encoding` may be null.
  CIDTextMap(EmbeddedCMap* encoding, EmbeddedCMap& toUnicode);
  ~CIDTextMap() override;

  [[nodiscard]] MappedValue nextUnicode(const uint8_t*& cursor, const uint8_t* end,
                                        bool* space) const override;
  // 72 bytes, 8 less without an encoding CMap.
  [[nodiscard]] size_t memoryCost() const override;
  [[nodiscard]] bool hasUnicode() const override { return true; }

 private:
  AppContext& m_context;
  EmbeddedCMap* m_encoding;
  EmbeddedCMap& m_toUnicode;
};

}  // namespace quorrin::pdf::text
