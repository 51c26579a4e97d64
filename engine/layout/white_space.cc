#include "layout/white_space.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/utf.h"
#include "foundation/vector.h"
#include "layout/layout_context.h"
#include "layout/value_access.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kTab = '\t';

bool isWhite(char byte) { return static_cast<unsigned char>(byte) <= 0x20; }

constexpr uint64_t kEachByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Of eight bytes that are all ASCII (the first in the low bits, as on
// every target), the high bit of every space.
uint64_t spaceBits(uint64_t word) {
  const uint64_t spaceless = word ^ (0x20 * kEachByte);
  return ~(((spaceless & ~kHighBits) + ~kHighBits) | spaceless) & kHighBits;
}

// Whether eight bytes are printable ASCII but for single spaces (none
// when spaces is false) and, when the first is a space, a space may be
// kept there: what the byte loop would keep whole, leaving the pending
// space set after a final space. *lastIsSpace says whether it is.
bool keepsWhole(const char* bytes, bool spaces, bool spacePending, bool* lastIsSpace) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  // None of 0x80 or above, and none below the space: with the high bit
  // set, each byte less 0x20 keeps it exactly when it was at least 0x20.
  if ((word & kHighBits) != 0 || (((word | kHighBits) - 0x20 * kEachByte) & kHighBits) != kHighBits) return false;
  const uint64_t found = spaceBits(word);
  if (found != 0 && (!spaces || (found & (found << 8)) != 0 || ((found & 0x80) != 0 && spacePending))) return false;
  *lastIsSpace = (found >> 63) != 0;
  return true;
}

// The buffer the processed text is written to: one process-wide buffer,
// reused while nobody else holds it, so that one text node after another
// needs no new allocation.
uft::Value outputBuffer() {
  static uft::Value scratch = uft::StringBuffer::create(64);
  if (uft::Value::isShared(scratch.block())) return uft::StringBuffer::create(64);
  uft::StringBuffer::reserveAppend(scratch, 0);
  return scratch;
}

// The counts of the offset map: runs of bytes removed, separated by the
// number of bytes kept between them.
class OffsetMapWriter {
 public:
  explicit OffsetMapWriter(uft::Value* map) : m_map(map) {}
  void keep(int32_t n) { m_kept += n; }
  void remove(int32_t n) {
    const bool first = m_map->isNull();
    if (first) *m_map = uft::Vector::create(0, 8);
    if (m_kept == 0 && !first) {
      uft::Value* last = uft::Vector::at(*m_map, uft::Vector::length(*m_map) - 1);
      *last = uft::Value::fromInt(last->asInt() + n);
    } else {
      if (m_kept > 0) {
        if (first) uft::Vector::append(*m_map, uft::Value::fromInt(0));
        uft::Vector::append(*m_map, uft::Value::fromInt(m_kept));
      }
      uft::Vector::append(*m_map, uft::Value::fromInt(n));
    }
    m_kept = 0;
  }

 private:
  uft::Value* m_map;
  int32_t m_kept = 0;
};

bool isPreserving(uft::AtomIndex mode) {
  switch (mode) {
    case atoms::k_nowrap:
    case atoms::k_pre:
    case atoms::k_pre_line:
    case atoms::k_pre_wrap:
    case atoms::k_svg_space_default:
    case atoms::k_svg_space_preserve:
      return true;
    default:
      return false;
  }
}

// What becomes of one white-space byte in a preserving mode: nothing
// (removed), or the byte written; and whether pendingSpace is set after it.
struct WhiteByte {
  char written;  // 0: removed
  bool setsPending;
  bool isContent;  // a kept space or tab that counts as content
};

WhiteByte preservedWhite(uft::AtomIndex mode, char byte, char previous, bool pending) {
  const bool collapses = pending;
  switch (mode) {
    case atoms::k_pre:
    case atoms::k_pre_wrap:
    case atoms::k_pre_line:
      if (byte == kLineFeed) return {kLineFeed, true, false};
      if (byte == kCarriageReturn) {
        return {previous == kLineFeed ? '\0' : kCarriageReturn, true, false};
      }
      if (mode == atoms::k_pre_line) return {collapses ? '\0' : ' ', true, false};
      return {byte == kTab ? kTab : ' ', true, true};
    case atoms::k_svg_space_default:
      if (byte == kLineFeed || byte == kCarriageReturn) return {'\0', pending, false};
      return {collapses ? '\0' : ' ', true, false};
    case atoms::k_svg_space_preserve:
      if (byte == kCarriageReturn && previous == kLineFeed) return {'\0', true, false};
      return {' ', true, false};
    default:  // nowrap
      return {collapses ? '\0' : ' ', true, false};
  }
}

struct InputBytes {
  const char* data;
  int32_t length;
  uft::Value holder;  // keeps a converted string alive
};

InputBytes inputOf(const uft::Value& text) {
  if (text.isString()) {
    return {uft::String::data(text), static_cast<int32_t>(uft::String::length(text)), text};
  }
  if (uft::StringBuffer::isStringBuffer(text)) {
    return {uft::StringBuffer::chars(text), static_cast<int32_t>(uft::StringBuffer::length(text)),
            text};
  }
  if (text.isNull()) return {"", 0, text};
  uft::Value string = text.toString();
  return {uft::String::data(string), static_cast<int32_t>(uft::String::length(string)), string};
}

int32_t listLength(const uft::Value& list) {
  return uft::Vector::isVector(list) ? static_cast<int32_t>(uft::Vector::length(list)) : 0;
}

}  // namespace

CollapsedText::CollapsedText(const uft::Value& source, uint8_t* pending,
                             const uft::Value& whiteSpaceValue, CharacterPositions* positionLists,
                             ProblemReporter* reporter, int64_t characterBudget)
    : text(outputBuffer()),
      pendingSpace(pending),
      whiteSpace(whiteSpaceValue.isNull() ? uft::AtomIndex(atoms::k_normal)
                                          : keyword(whiteSpaceValue)),
      positions(positionLists) {
  const bool preserving = isPreserving(whiteSpace);
  if (!preserving && whiteSpace != atoms::k_normal) {
    reportBadProperty(reporter, "white-space ", whiteSpaceValue);
  }
  const InputBytes input = inputOf(source);
  OffsetMapWriter map(&offsetMap);
  int32_t runStart = 0;    // first content byte not yet written
  int32_t removedRun = 0;  // collapsing mode: bytes removed since the last content byte
  // The written characters are the written bytes less the continuation
  // bytes of UTF-8 (content, always written); checked at every 1024th byte
  // that starts a character.
  int32_t end = input.length;
  int64_t continuations = 0;
  for (int32_t i = 0; i < end; ++i) {
    // Eight bytes at a time through prose, within one stretch of 1024
    // bytes (the budget is checked where one starts).
    bool lastIsSpace = false;
    if ((i & 1023) != 0 && (i & 1023) <= 1024 - 8 && end - i >= 8 &&
        keepsWhole(input.data + i, !preserving, *pendingSpace != 0, &lastIsSpace)) {
      if (removedRun > 0) {
        map.remove(removedRun);
        removedRun = 0;
      }
      map.keep(8);
      *pendingSpace = lastIsSpace ? 1 : 0;
      allWhite = false;
      i += 7;
      continue;
    }
    const char byte = input.data[i];
    const bool continuation = (static_cast<uint8_t>(byte) & 0xC0) == 0x80;
    continuations += continuation ? 1 : 0;
    if ((i & 1023) == 0 && !continuation &&
        i - runStart + static_cast<int64_t>(uft::StringBuffer::length(text)) - continuations > characterBudget) {
      end = i;
      break;
    }
    if (!isWhite(byte)) {
      if (removedRun > 0) {
        map.remove(removedRun);
        removedRun = 0;
      }
      map.keep(1);
      *pendingSpace = 0;
      allWhite = false;
      continue;
    }
    // A space that collapsing keeps is written as it is: it stays in the
    // run, so that prose is written in a few long runs, not word by word.
    if (!preserving && byte == ' ' && *pendingSpace == 0) {
      *pendingSpace = 1;
      map.keep(1);
      continue;
    }
    uft::StringBuffer::appendBytes(text, input.data + runStart,
                                   static_cast<uint32_t>(i - runStart));
    runStart = i + 1;
    if (!preserving) {
      if (*pendingSpace != 0) {
        ++removedRun;
      } else {
        *pendingSpace = 1;
        uft::StringBuffer::appendChar(text, ' ');
        map.keep(1);
      }
      continue;
    }
    const WhiteByte white =
        preservedWhite(whiteSpace, byte, i > 0 ? input.data[i - 1] : '\0', *pendingSpace != 0);
    if (white.written == '\0') {
      map.remove(1);
    } else {
      uft::StringBuffer::appendChar(text, white.written);
      map.keep(1);
      if (white.isContent) allWhite = false;
    }
    *pendingSpace = white.setsPending ? 1 : 0;
  }
  uft::StringBuffer::appendBytes(text, input.data + runStart, static_cast<uint32_t>(end - runStart));
  length = static_cast<int32_t>(uft::StringBuffer::length(text));
  characters = length - continuations;
  if (length == 0) return;
  if (positions == nullptr && !preserving) {
    segmentEnd = length;
    return;
  }
  const bool startsWithLineFeed = positions == nullptr && uft::StringBuffer::chars(text)[0] == kLineFeed;
  takeSegment(startsWithLineFeed ? 1 : 0, startsWithLineFeed ? kAfterLineFeed : kPlain);
}

bool CollapsedText::nextSegment() {
  if (segmentEnd >= length) return false;
  const bool atLineFeed = uft::StringBuffer::chars(text)[segmentEnd] == kLineFeed;
  takeSegment(atLineFeed ? segmentEnd + 1 : segmentEnd, atLineFeed ? kAfterLineFeed : kPlain);
  return true;
}

void CollapsedText::takeSegment(int32_t from, int32_t kind) {
  const char* chars = uft::StringBuffer::chars(text);
  segmentStart = from;
  segmentKind = kind;
  int32_t limit = length;
  if (positions != nullptr) {
    positionIndex += positionCount;
    const int32_t lists = std::max(listLength(positions->x), listLength(positions->y));
    if (positionIndex < lists) {
      segmentKind = kPositioned;
      if (positionIndex + 1 < lists && from < length) {
        const uft::UTF8Sequence character = uft::decodeUTF8(
            reinterpret_cast<const uint8_t*>(chars + from), static_cast<size_t>(length - from));
        limit = from + static_cast<int32_t>(character.byteLength);
      }
    }
  }
  const void* lineFeed = std::char_traits<char>::find(chars + from, static_cast<size_t>(limit - from),
                                                      kLineFeed);
  segmentEnd = lineFeed != nullptr ? static_cast<int32_t>(static_cast<const char*>(lineFeed) - chars)
                                   : limit;
  if (segmentKind == kPositioned) {
    positionCount = static_cast<int32_t>(
        uft::utf16LengthOfUTF8(chars + segmentStart, static_cast<size_t>(segmentEnd - segmentStart)));
  } else if (positions != nullptr) {
    positionCount = 0;
  }
}

}  // namespace layout
