/*
 * Builds a table of two-byte glyph numbers, high byte first, indexed by CID, by joining two maps:
 * code to Unicode from the CMap and Unicode to glyph from the font. The second is gathered first
 * as sorted groups, from the font's format 12 subtable or, if that cannot be read and the caller
 * allows it, from its glyph names. Then each CID's character is looked up in the groups. The
 * result is null when neither source gives groups to work with, and a CID without a glyph keeps 0.
 */
#include "pdf/fonts/fallback_glyph_map.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pdf/fonts/cid_widths.h"
#include "pdf/fonts/glyph_list.h"
#include "pdf/fonts/sfnt_unicodes.h"
#include "fonts/font_program_loader.h"
#include "fonts/font_stream.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::text {

namespace {

// Sequential-map groups of a format 12 subtable: {first character, last
// character, first glyph}, sorted by character.
struct Group {
  uint32_t first;
  uint32_t last;
  uint32_t glyph;
};

// Binary search for the first group whose last character is not below the one wanted; it relies on
// groups in ascending order that do not overlap. Glyph 0 means not found, also for an empty list.
uint32_t glyphOf(const std::vector<Group>& groups, uint32_t character) {
  size_t low = 0;
  size_t high = groups.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (groups[middle].last < character) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == groups.size() || groups[low].first > character) return 0;
  // In a group from 0x41 to 0x5A that starts at glyph 36, character 0x43 gets glyph 36 + 2 = 38.
  return groups[low].glyph + (character - groups[low].first);
}

}  // namespace

RCPtr<Block> makeFallbackGlyphMap(fonts::FontProgram& face, EmbeddedCMap& toUnicode, bool byGlyphNames,
                                  const EmbeddedCMap* encoding) {
  AppContext& context = face.context();
  std::vector<Group> groups;
  const bool read = withTryFrame(
      context,
      [&] {
        fonts::FontStream stream(face.source());
        const int64_t subtable = findCmapSubtable(stream, 3, 10, 12);
        if (subtable < 0) return false;
        stream.seek(subtable + 12);
        const uint32_t count = stream.readU32();
        // Every group takes 12 bytes of the data.
        if (int64_t{count} * 12 > stream.length()) raiseMalformedData();
        groups.resize(count);
        for (Group& group : groups) {
          group.first = stream.readU32();
          group.last = stream.readU32();
          group.glyph = stream.readU32();
        }
        return true;
      },
      [](const ErrorRecord& error) {
        // Only malformed font data counts as an unreadable subtable. A thread cancel and errors
        // such as exhausted memory must travel on to the caller.
        passOnThreadCancel(error);
        if (std::strcmp(error.category, kRuntimeDomain) != 0 || error.code != kMalformedData) {
          raiseError(error);
        }
        return false;
      });
  if (!read && !byGlyphNames) return RCPtr<Block>();
  // A subtable that was read rules out the glyph names, even when it holds no groups.
  if (!read) {
    TransientHeapMark mark(context.transientHeap());
    const char* const* names = face.getGlyphNames();
    if (names == nullptr) return RCPtr<Block>();
    // Starts at 1 because glyph 0 stands for no glyph, both in glyphOf() and in the finished
    // table.
    for (uint32_t glyph = 1; glyph < face.getGlyphCount(); ++glyph) {
      const uint16_t character = names[glyph] != nullptr ? unicodeOfGlyphName(names[glyph]) : 0;
      if (character != 0) groups.push_back(Group{character, character, glyph});
    }
    // The first glyph of each character.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.first < b.first; });
    const auto sameCharacter = [](const Group& a, const Group& b) { return a.first == b.first; };
    // std::unique drops only neighbours, so the sort must come first; being stable, it leaves the
    // entry added earliest at the front of its character.
    groups.erase(std::unique(groups.begin(), groups.end(), sameCharacter), groups.end());
    if (groups.empty()) return RCPtr<Block>();
  }
  const size_t cids = size_t{CIDWidths::kMaxCid} + 1;
  RCPtr<BufferBlock> map = newCounted<BufferBlock>(context, context, cids * 2);
  uint8_t* bytes = map->buffer();
  // place() takes two zero bytes as a CID still without a glyph, so the table must be cleared
  // before the first call.
  std::memset(bytes, 0, cids * 2);
  const uint32_t glyphs = face.getGlyphCount();
  // Gives `cid` the glyph of the first character of `value`, unless an
  // earlier code of the same CID gave it one.
  const auto place = [&](uint32_t cid, const MappedValue& value) {
    if (cid >= cids || bytes[2 * cid] != 0 || bytes[2 * cid + 1] != 0) return;
    const uint32_t character = value.listBegin != nullptr ? *value.listBegin : value.value;
    if (character == 0) return;
    const uint32_t glyph = glyphOf(groups, character);
    // A glyph that is missing, outside the font or too large for two bytes leaves the CID open, so
    // a later code of the same CID can still fill it.
    if (glyph == 0 || glyph >= glyphs || glyph > 0xFFFF) return;
    // Glyph 0x0123 for CID 5 puts 01 in byte 10 and 23 in byte 11.
    bytes[2 * cid] = static_cast<uint8_t>(glyph >> 8);
    bytes[2 * cid + 1] = static_cast<uint8_t>(glyph);
  };
  if (encoding != nullptr) {
    // CID 0 (.notdef, also what a catch-all codespace gives stray bytes)
    // takes no character.
    encoding->forEachCode([&](const uint8_t* code, size_t length, uint32_t cid) {
      if (cid == 0) return;
      const uint8_t* cursor = code;
      place(cid, toUnicode.nextUnicode(cursor, code + length, nullptr));
    });
  } else {
    // Without an encoding the CID itself is the code, so CID 0x0141 is looked up as the bytes 01
    // 41. This uses the plain lookup, which does not try other code widths.
    for (uint32_t cid = 0; cid < cids; ++cid) {
      const uint8_t code[2] = {static_cast<uint8_t>(cid >> 8), static_cast<uint8_t>(cid)};
      const uint8_t* cursor = code;
      place(cid, toUnicode.lookup(cursor, code + 2, nullptr));
    }
  }
  map->setLength(cids * 2);
  return RCPtr<Block>(map);
}

}  // namespace quorrin::pdf::text
