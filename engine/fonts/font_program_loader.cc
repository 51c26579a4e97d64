/*
 * Tells a font file's format from its leading bytes and builds the matching program over the same
 * source. Callers pass the result of sniffProgramFormat to createFontProgram; an sfnt header also
 * needs a walk of the table directory, since the header alone does not settle which outlines the
 * file holds. Malformed data met while building becomes a null program, but errors raised while
 * sniffing reach the caller, because that step runs outside the try frame.
 */
#include "fonts/font_program_loader.h"

#include <algorithm>
#include <cstring>

#include "fonts/cff_font_program.h"
#include "fonts/font_stream.h"
#include "fonts/sfnt_font_program.h"
#include "fonts/type1_font_program.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"

namespace quorrin::fonts {

namespace {

// Packs four characters in the big-endian order readU32 yields, so "CFF " becomes 0x43464620. The
// uint8_t casts keep characters above 0x7F from sign-extending.
constexpr uint32_t tag(const char* text) {
  return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
         uint32_t(uint8_t(text[2])) << 8 | uint8_t(text[3]);
}


bool startsWith(const uint8_t* bytes, size_t length, const char* text) {
  const size_t n = std::strlen(text);
  return length >= n && std::memcmp(bytes, text, n) == 0;
}

}  // namespace

// Directory records are 16 bytes each from offset 12: record 2 starts at 44, and skipping 4 bytes
// past its tag reaches the table offset at 52. The first matching record wins.
int64_t findSfntTable(FontStream& stream, const char* name) {
  const uint32_t wanted = tag(name);
  stream.seek(4);
  const uint32_t count = stream.readU16();
  for (uint32_t i = 0; i < count; ++i) {
    stream.seek(12 + int64_t{i} * 16);
    if (stream.readU32() != wanted) continue;
    stream.skip(4);
    return stream.readU32();
  }
  return -1;
}

ProgramFormat sniffProgramFormat(BlockSource& source) {
  const int64_t length = source.length();
  if (length <= 0) return ProgramFormat::kUnknown;
  FontStream stream(source);
  // 14 bytes are enough for the longest signature, "%!PS-AdobeFont"; a shorter file is read only
  // to its end and the rest stays zero.
  const size_t head = static_cast<size_t>(std::min<int64_t>(length, 14));
  uint8_t bytes[14] = {};
  stream.read(bytes, head);
  if (head >= 4) {
    const uint32_t first = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
                           uint32_t(bytes[2]) << 8 | bytes[3];
    if (first == 0x00010000 || first == tag("OTTO") || first == tag("typ1")) {
      return findSfntTable(stream, "CFF ") >= 0 ? ProgramFormat::kCff : ProgramFormat::kTrueType;
    }
    if (first == tag("true")) return ProgramFormat::kTrueType;
  }
  if (bytes[0] == 1) return ProgramFormat::kCff;
  if (startsWith(bytes, head, "%!PS-AdobeFont") || startsWith(bytes, head, "%!FontType1") ||
      startsWith(bytes, head, "%!FontType 1") || (head >= 2 && bytes[0] == 0x80 && bytes[1] == 1)) {
    return ProgramFormat::kType1;
  }
  return ProgramFormat::kUnknown;
}

RCPtr<FontProgram> createFontProgram(AppContext& context, ProgramFormat format,
                                     BlockSource& source) {
  return withTryFrame(
      context,
      [&]() -> RCPtr<FontProgram> {
        switch (format) {
          case ProgramFormat::kCff:
            return newCounted<CffFontProgram>(context, context, source, false);
          case ProgramFormat::kTrueType:
            return newCounted<SfntFontProgram>(context, context, source);
          case ProgramFormat::kType1:
            return newCounted<Type1FontProgram>(context, context, source);
          case ProgramFormat::kUnknown:
            break;
        }
        return RCPtr<FontProgram>();
      },
      [](const ErrorRecord& error) -> RCPtr<FontProgram> {
        // Category and code must both match, since the same number in another category is a
        // different error. Exhausted memory, for one, is raised again rather than mistaken for an
        // unreadable font.
        if (std::strcmp(error.category, kRuntimeDomain) != 0 || error.code != kMalformedData) {
          raiseError(error);
        }
        return RCPtr<FontProgram>();
      });
}

}  // namespace quorrin::fonts
