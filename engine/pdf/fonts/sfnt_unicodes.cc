/*
 * Inverts an sfnt font's cmap: the result gives, by glyph number, the lowest character mapped to
 * that glyph, or 0. sfntGlyphUnicodes() sizes the vector, chooses a subtable with
 * findCmapSubtable() and passes its position to readGroups() or readSegments(), which report their
 * pairs to note(). The reading runs in a try frame, where a content error empties the result
 * instead of leaving it half filled, and other errors are raised again.
 */
#include "pdf/fonts/sfnt_unicodes.h"

#include <algorithm>

#include "fonts/font_program_loader.h"
#include "fonts/font_stream.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::text {

namespace {

// The most characters a cmap may give, over all its groups: every
// character of Unicode.
constexpr uint64_t kMaxCharacters = 0x110000;

// Gives `glyph` the character when it has none or a higher one.
void note(std::vector<uint32_t>& unicodes, uint32_t glyph, uint32_t character) {
  // Glyph 0 is the missing glyph, and character 0 would look like an empty entry. A glyph used for
  // both 0x20 and 0xA0 keeps 0x20, whichever comes first.
  if (glyph == 0 || glyph >= unicodes.size() || character == 0) return;
  if (unicodes[glyph] == 0 || character < unicodes[glyph]) unicodes[glyph] = character;
}

void readGroups(fonts::FontStream& stream, int64_t at, std::vector<uint32_t>& unicodes) {
  // The group count follows 12 bytes of format, reserved, length and language fields.
  stream.seek(at + 12);
  const uint32_t count = stream.readU32();
  uint64_t characters = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t first = stream.readU32();
    const uint32_t last = stream.readU32();
    const uint32_t glyph = stream.readU32();
    if (last < first || last >= kMaxCharacters) raiseMalformedData();
    // The running total bounds the work: a font could otherwise list many overlapping groups that
    // each span all of Unicode.
    characters += last - first + 1;
    if (characters > kMaxCharacters) raiseMalformedData();
    for (uint32_t c = first; c <= last; ++c) note(unicodes, glyph + (c - first), c);
  }
}

void readSegments(fonts::FontStream& stream, int64_t at, std::vector<uint32_t>& unicodes) {
  stream.seek(at + 6);
  // The field holds twice the segment count.
  const uint32_t segments = stream.readU16() / 2;
  const int64_t ends = at + 14;
  // The extra 2 skips a padding word between the two arrays. With 3 segments the arrays start at
  // 14, 22, 28 and 34 from the subtable's start.
  const int64_t starts = ends + 2 * int64_t{segments} + 2;
  const int64_t deltas = starts + 2 * int64_t{segments};
  const int64_t offsets = deltas + 2 * int64_t{segments};
  uint64_t characters = 0;
  for (uint32_t i = 0; i < segments; ++i) {
    stream.seek(ends + 2 * i);
    const uint32_t last = stream.readU16();
    stream.seek(starts + 2 * i);
    const uint32_t first = stream.readU16();
    stream.seek(deltas + 2 * i);
    const uint32_t delta = stream.readU16();
    const int64_t offsetAt = offsets + 2 * i;
    stream.seek(offsetAt);
    const uint32_t offset = stream.readU16();
    // Segments that overlap would read the same characters again.
    if (last >= first) characters += last - first + 1;
    if (characters > kMaxCharacters) raiseMalformedData();
    // 0xFFFF is left out because it marks the closing segment. A segment whose first code is above
    // its last is passed over.
    for (uint32_t c = first; c <= last && c < 0xFFFF; ++c) {
      uint32_t glyph = 0;
      if (offset == 0) {
        // Deltas work modulo 65536: code 0x41 with delta 0xFFC3 gives 0x10004, which is glyph 4.
        glyph = (c + delta) & 0xFFFF;
      } else {
        // The offset counts from its own place in the offsets array: offset 6 and the third code
        // of the segment lead to 6 + 4 = 10 bytes after it.
        stream.seek(offsetAt + offset + 2 * int64_t{c - first});
        glyph = stream.readU16();
        // A stored 0 means no glyph, so the delta must not turn it into one.
        if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
      }
      note(unicodes, glyph, c);
    }
  }
}

}  // namespace

int64_t findCmapSubtable(fonts::FontStream& stream, uint32_t platform, uint32_t encoding, uint32_t format) {
  const int64_t cmap = fonts::findSfntTable(stream, "cmap");
  if (cmap < 0) return -1;
  stream.seek(cmap + 2);
  const uint32_t count = stream.readU16();
  for (uint32_t i = 0; i < count; ++i) {
    stream.seek(cmap + 4 + int64_t{i} * 8);
    const uint32_t p = stream.readU16();
    const uint32_t e = stream.readU16();
    // Subtable offsets count from the start of the cmap table, not of the file.
    const int64_t at = cmap + stream.readU32();
    if (p != platform || e != encoding) continue;
    stream.seek(at);
    // A record of the right platform and encoding but another format does not end the search.
    if (stream.readU16() == format) return at;
  }
  return -1;
}

std::vector<uint32_t> sfntGlyphUnicodes(fonts::FontProgram& program) {
  std::vector<uint32_t> unicodes;
  if (program.getProgramKind() != fonts::kProgramSfnt) return unicodes;
  withTryFrame(
      program.context(),
      [&] {
        fonts::FontStream stream(program.source());
        unicodes.assign(std::min<uint32_t>(program.getGlyphCount(), 0x10000), 0);
        // Format 12 is preferred because it reaches characters beyond U+FFFF, which format 4
        // cannot hold. Once found, it is the sole source, even if reading it fails.
        if (const int64_t groups = findCmapSubtable(stream, 3, 10, 12); groups >= 0) {
          readGroups(stream, groups, unicodes);
          return;
        }
        int64_t segments = findCmapSubtable(stream, 3, 1, 4);
        // Without a Windows subtable, the Unicode platform's encodings 0 to 4 are tried in turn
        // until one has format 4.
        for (uint32_t encoding = 0; segments < 0 && encoding <= 4; ++encoding) {
          segments = findCmapSubtable(stream, 0, encoding, 4);
        }
        if (segments < 0) {
          unicodes.clear();
          return;
        }
        readSegments(stream, segments, unicodes);
      },
      [&](const ErrorRecord& error) {
        if (!isContentError(error)) raiseError(error);
        unicodes.clear();
      });
  return unicodes;
}

}  // namespace quorrin::pdf::text
