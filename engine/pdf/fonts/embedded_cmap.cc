/*
 * Runs a CMap program into a byte trie when the object is constructed, then answers lookups by
 * walking that trie, one code byte per level. child() and storeString() fill the trie for the
 * program reader, while lookupInNode() and visitNode() read it back. Both sides share the tagged
 * entry words: a kNode word below kFirstPointer is a marker and not an address, so that test has
 * to come before entryPointer(). nextUnicode() builds on lookup() and tries other code widths when
 * the first answer is empty.
 */
#include "pdf/fonts/embedded_cmap.h"

#include <algorithm>
#include <new>

#include "pdf/fonts/cmap_parser.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::text {

namespace {

enum EntryTag : uintptr_t { kEmpty = 0, kValue = 1, kList = 2, kNode = 3 };
constexpr uintptr_t kTagMask = 3;
// Trie memory: 4096-byte chunks; nodes are larger than the 1024-byte small
// limit and get chunks of their own.
constexpr uint32_t kHeapChunk = 4096;
constexpr uint32_t kHeapSmallLimit = 1024;

template <typename T>
T* entryPointer(uintptr_t entry) {
  return reinterpret_cast<T*>(entry & ~kTagMask);
}

// Visits the codes of `node`, whose bytes before it are `code[0]` to
// `code[depth - 1]`.
void visitNode(const CMapNode& node, uint8_t (&code)[4], size_t depth,
               const std::function<void(const uint8_t*, size_t, uint32_t)>& visit) {
  for (uint32_t byte = 0; byte < 256; ++byte) {
    const uintptr_t entry = node.entries[byte];
    code[depth] = static_cast<uint8_t>(byte);
    if ((entry & kTagMask) == kValue) {
      // A value that child() pre-filled is visited like a mapped one, so a code may arrive with
      // the default value. Value lists and markers are passed over. The code buffer is reused for
      // the next byte, so a visitor has to copy what it wants to keep.
      visit(code, depth + 1, static_cast<uint32_t>(entry >> 2));
    } else if ((entry & kTagMask) == kNode && entry >= CMapNode::kFirstPointer && depth + 1 < 4) {
      visitNode(*entryPointer<const CMapNode>(entry), code, depth + 1, visit);
    }
  }
}

}  // namespace

EmbeddedCMap::EmbeddedCMap(AppContext& context, BlockStream& program, Mode mode)
    : m_heap(context, kHeapChunk, kHeapSmallLimit), m_mode(mode) {
  // Has to be set before the parser runs: child() copies the unit size into new nodes and
  // storeString() reads it from the root. The mode's number doubles as that size, 2 bytes for
  // kCodeToUnicode.
  m_root.unitSize = mode;
  CMapParser(*this).run(program);
  if (mode == kCodeToCid && m_catchAllCodespace) shortenUnmappedLeadBytes();
}

void EmbeddedCMap::shortenUnmappedLeadBytes() {
  for (uintptr_t& entry : m_root.entries) {
    // A marker of 15 (15 >> 2 = 3 more bytes) makes a lookup consume four bytes, a value entry
    // only one. A lead byte that gained a child holds a pointer and is left alone, which is why
    // this waits until the whole program has run.
    if ((entry & kTagMask) == kNode && entry < CMapNode::kFirstPointer) entry = cmapValueEntry(m_root.defaultValue);
  }
}

MappedValue EmbeddedCMap::lookupInNode(const CMapNode& start, const uint8_t*& cursor,
                                       const uint8_t* end, bool* space) {
  if (space != nullptr) *space = false;
  const CMapNode* node = &start;
  bool atRoot = true;
  while (cursor < end) {
    uint8_t byte = *cursor++;
    uintptr_t entry = node->entries[byte];
    switch (entry & kTagMask) {
      case kValue:
        // Only a code that ends at the root is one byte long; a 32 as the last byte of a longer
        // code leaves the flag false.
        if (space != nullptr && atRoot) *space = byte == 32;
        return MappedValue{static_cast<uint32_t>(entry >> 2)};
      case kList: {
        if (space != nullptr && atRoot) *space = byte == 32;
        const uint32_t* list = entryPointer<const uint32_t>(entry);
        return MappedValue{0, list + 1, list + 1 + list[0]};
      }
      case kNode:
        if (entry >= CMapNode::kFirstPointer) {
          node = entryPointer<const CMapNode>(entry);
          atRoot = false;
          continue;
        }
        // For a marker of 7 the code has 7 >> 2 = 1 more byte, which is skipped here; the minimum
        // stops a code cut short by the end of the data exactly at the end.
        cursor += std::min(static_cast<size_t>(entry >> 2), static_cast<size_t>(end - cursor));
        return node->notdef;
      default:
        return node->notdef;
    }
  }
  return node->notdef;
}

void EmbeddedCMap::forEachCode(const std::function<void(const uint8_t*, size_t, uint32_t)>& visit) const {
  uint8_t code[4] = {};
  visitNode(m_root, code, 0, visit);
}

MappedValue EmbeddedCMap::nextUnicode(const uint8_t*& cursor, const uint8_t* end, bool* space) const {
  const uint8_t* const code = cursor;
  const MappedValue value = lookup(cursor, end, space);
  const size_t length = static_cast<size_t>(end - code);
  // A plain 0 counts as no mapping, so a code mapped to 0 also goes on to the other widths.
  if (value.listBegin != nullptr || value.value != 0 || length == 0 || length > 4) return value;
  uint32_t number = 0;
  for (const uint8_t* p = code; p < end; ++p) number = (number << 8) | *p;
  for (size_t width = 1; width <= 4; ++width) {
    // The code 00 41 has number 0x41 and is retried as 41, then 00 00 41, then 00 00 00 41. A
    // width too small for the number is skipped, and width 4 is tested first because shifting 32
    // bits by 32 is undefined.
    if (width == length || (width < 4 && (number >> (8 * width)) != 0)) continue;
    uint8_t bytes[4];
    for (size_t i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(number >> (8 * (width - 1 - i)));
    const uint8_t* at = bytes;
    const MappedValue other = lookup(at, bytes + width, nullptr);
    // The retry must use up all its bytes, or a shorter code at its start would answer for the
    // whole. It ran on a copy, so the caller's cursor is moved separately.
    if (at == bytes + width && (other.listBegin != nullptr || other.value != 0)) {
      cursor = end;
      return other;
    }
  }
  return value;
}

CMapNode& EmbeddedCMap::child(uintptr_t& entry, const CMapNode& parent, uint32_t remaining) {
  if ((entry & kTagMask) == kNode && entry >= CMapNode::kFirstPointer) {
    return *entryPointer<CMapNode>(entry);
  }
  if (m_nodeCount == kMaxNodes) raiseError(makeError(kRuntimeDomain, kLimitExceeded));
  ++m_nodeCount;
  m_trieBytes += sizeof(CMapNode);
  auto* node = new (m_heap.alloc(sizeof(CMapNode))) CMapNode();
  node->defaultValue = parent.defaultValue;
  node->unitSize = parent.unitSize;
  node->rangeLow = parent.rangeLow;
  node->rangeHigh = parent.rangeHigh;
  node->notdef = MappedValue{parent.defaultValue};
  uint32_t shift = 8 * (remaining - 1);
  // Picks the range's byte for this level: with range 8140 to 9FFC and one byte remaining, the
  // shift is 0 and entries 40 to FC get the default value. With no range recorded, low is FF and
  // high is 0, so nothing is filled.
  uint32_t low = (parent.rangeLow >> shift) & 0xFF;
  uint32_t high = (parent.rangeHigh >> shift) & 0xFF;
  uintptr_t fill = remaining == 1 ? cmapValueEntry(parent.defaultValue)
                                  : cmapMarkerEntry(remaining - 1);
  for (uint32_t byte = low; byte <= high; ++byte) node->entries[byte] = fill;
  entry = reinterpret_cast<uintptr_t>(node) | kNode;
  return *node;
}

void EmbeddedCMap::storeString(uintptr_t& entry, std::string_view bytes, uint32_t counter) {
  uint32_t unit = m_root.unitSize < 2 ? 1 : m_root.unitSize;
  if (bytes.size() % unit != 0) raiseMalformedData();
  size_t units = bytes.size() / unit;
  auto unitAt = [&](size_t i) {
    uint32_t value = 0;
    for (uint32_t k = 0; k < unit; ++k) {
      value = (value << 8) | static_cast<uint8_t>(bytes[i * unit + k]);
    }
    return value;
  };
  if (units == 1) {
    // With two-byte units, the destination 00 41 and counter 3 store the value 0x44.
    entry = cmapValueEntry(unitAt(0) + counter);
    return;
  }
  size_t listBytes = (units + 1) * sizeof(uint32_t);
  auto* list = static_cast<uint32_t*>(m_heap.alloc(listBytes));
  m_trieBytes += listBytes;
  list[0] = static_cast<uint32_t>(units);
  for (size_t i = 0; i < units; ++i) list[1 + i] = unitAt(i);
  // The bytes D8 3D DE 00 with counter 1 become the list 2, D83D, DE01. Without the test, an empty
  // destination would have the counter added to its count word.
  if (units > 0) list[units] += counter;
  entry = reinterpret_cast<uintptr_t>(list) | kList;
}

}  // namespace quorrin::pdf::text
