#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "pdf/fonts/text_map.h"
#include "runtime/counted.h"
#include "runtime/transient_heap.h"

namespace quorrin {
class BlockStream;
}

namespace quorrin::pdf::text {

// A node of a CMap's byte trie: one level per code byte. Each entry word
// carries a tag in its two low bits: 0 empty (the byte starts no code);
// 1 a complete code, the value in the upper bits (30 bits kept); 2 a pointer
// to a value list (a count word, then that many values); 3 with a word of
// kFirstPointer or more a pointer to the child node for the next byte, with a
// smaller word a code of (word >> 2) more bytes that is in a codespace range
// but mapped nowhere yet.
struct CMapNode {
  static constexpr uintptr_t kFirstPointer = 20;

  uint32_t defaultValue = 0;  // of codes in a codespace range without a mapping
  uint32_t unitSize = 0;      // bytes per Unicode unit of bf destinations
  // The multi-byte codespace range recorded here; none while high < low.
  uint32_t rangeLow = 0xFFFFFFFF;
  uint32_t rangeHigh = 0;
  MappedValue notdef;  // the result of a code that ends here unmapped
  uintptr_t entries[256] = {};
};

// A CMap built by running a CMap program (embedded in a PDF file or a
// predefined one) into a byte trie: codes of one to four bytes map to CIDs
// (mode kCodeToCid, the encoding of a Type 0 font) or to Unicode strings
// (mode kCodeToUnicode, ToUnicode and CID-to-Unicode CMaps). Counted; as a
// text map it answers its lookups.
class EmbeddedCMap final : public TextMap {
 public:
  enum Mode : uint32_t { kCodeToCid = 0, kCodeToUnicode = 2 };

  // Reads the CMap program of `program` into a new CMap. Raises runtime
  // code 2 on a malformed program, 0 when memory runs out. In a code-to-CID
  // CMap whose codespace holds every code of three or four bytes (such as
  // <00000000> <FFFFFFFF>, which says nothing of the codes' lengths), a
  // first byte that starts no mapped code is a one-byte code of CID 0: one
  // glyph per byte of one-byte text, as other readers show such files.
  EmbeddedCMap(AppContext& context, BlockStream& program, Mode mode);

  // Consumes one code at `cursor` (before `end`) and answers its value; see
  // lookupInNode. `space`, when given, tells a one-byte code 32 that maps.
  [[nodiscard]] MappedValue lookup(const uint8_t*& cursor, const uint8_t* end,
                                   bool* space) const {
    return lookupInNode(m_root, cursor, end, space);
  }
  // The lookup from `node`: an empty entry or the end of the data gives the
  // node's notdef result, a code in a codespace range but unmapped is
  // consumed whole (never past `end`) and gives the notdef result too, so a
  // byte that starts no code costs one byte.
  [[nodiscard]] static MappedValue lookupInNode(const CMapNode& node, const uint8_t*& cursor,
                                                const uint8_t* end, bool* space);
  // The lookup of the code from `cursor` to `end` (one code of the font);
  // a code of one to four bytes that maps to nothing is looked up again by
  // its value in the other widths, one to four bytes, so that a map written
  // for codes of another length (one-byte codes for a font of two-byte
  // codes, or four-byte codes) still gives the code's text.
  [[nodiscard]] MappedValue nextUnicode(const uint8_t*& cursor, const uint8_t* end,
                                        bool* space) const override;
  // The bytes of the object, its nodes and value lists.
  [[nodiscard]] size_t memoryCost() const override { return sizeof(*this) + m_trieBytes; }
  [[nodiscard]] bool hasUnicode() const override { return true; }
  // Calls `visit` with every code that maps to one value (a CID of a
  // code-to-CID CMap), its bytes from `code` for `length` bytes, in the
  // order of the codes' bytes.
  void forEachCode(const std::function<void(const uint8_t* code, size_t length, uint32_t value)>& visit) const;
  // True once the program set WMode 1.
  [[nodiscard]] bool isVertical() const { return m_vertical; }
  [[nodiscard]] Mode mode() const { return m_mode; }
  [[nodiscard]] AppContext& context() const { return m_heap.context(); }

  // Building, for the CMap program reader.
  [[nodiscard]] CMapNode& root() { return m_root; }
  void setVertical(bool vertical) { m_vertical = vertical; }
  // The program declared a codespace range over every code of its length,
  // three or four bytes.
  void setCatchAllCodespace() { m_catchAllCodespace = true; }
  // Most nodes a CMap may make (about 2 KB each).
  static constexpr uint32_t kMaxNodes = 1u << 14;

  // The child node behind `entry` of `parent`, made when the entry holds
  // none; `remaining` (at least 1) is the number of code bytes that follow
  // the parent's byte. A new child is pre-filled from the parent's recorded
  // codespace range. Raises runtime code 1 past kMaxNodes nodes.
  CMapNode& child(uintptr_t& entry, const CMapNode& parent, uint32_t remaining);
  // Stores the bf destination `bytes` in `entry`, `counter` added to its
  // last unit: one unit as a value, several as a value list. Raises runtime
  // code 2 when the length is not a multiple of the unit size.
  void storeString(uintptr_t& entry, std::string_view bytes, uint32_t counter);

 private:
  void shortenUnmappedLeadBytes();

  TransientHeap m_heap;  // nodes and value lists
  CMapNode m_root;
  uint32_t m_nodeCount = 0;
  size_t m_trieBytes = 0;
  Mode m_mode;
  bool m_vertical = false;
  bool m_catchAllCodespace = false;
};

// Entry words of a trie node.
[[nodiscard]] constexpr uintptr_t cmapValueEntry(uint32_t value) {
  return (static_cast<uintptr_t>(value & 0x3FFFFFFF) << 2) | 1;
}
[[nodiscard]] constexpr uintptr_t cmapMarkerEntry(uint32_t moreBytes) {
  return (static_cast<uintptr_t>(moreBytes) << 2) | 3;
}

}  // namespace quorrin::pdf::text
