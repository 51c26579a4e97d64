#include <string>

#include "foundation/string.h"
#include "foundation/utf.h"
#include "reflow/string_folding_internal.h"

namespace unicode {
namespace detail {

namespace {

// One code point of a string: its bytes, and the fold's result unless the
// sequence is malformed (then its bytes stand for themselves).
struct Unit {
  uint32_t byteLength;
  bool folds;
  FoldedCodePoints result;
};

// Every fold keeps an ASCII character one ASCII character (the case fold
// changes only capitals), so the maps count ASCII bytes without folding.
Unit unitAt(const uint8_t* bytes, size_t available, CodePointFold fold) {
  if (bytes[0] < 0x80) return Unit{1, false, {}};
  const uft::UTF8Sequence sequence = uft::decodeUTF8(bytes, available);
  if (sequence.malformed) return Unit{sequence.byteLength, false, {}};
  return Unit{sequence.byteLength, true, fold(sequence.codePoint)};
}

uint32_t encodedLength(uint32_t codePoint) {
  if (codePoint == 0) return 0;
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  return codePoint < 0x10000 ? 3 : 4;
}

uint32_t foldedLength(const Unit& unit) {
  if (!unit.folds) return unit.byteLength;
  const FoldedCodePoints& r = unit.result;
  return encodedLength(r.first) + encodedLength(r.second) + encodedLength(r.third);
}

void appendEncoded(std::string* out, uint32_t codePoint) {
  if (codePoint == 0) return;
  if (codePoint < 0x80) {
    out->push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

bool needsNoFold(const char* bytes, size_t length, FastPath fastPath) {
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    if (byte >= 0x80) return false;
    if (fastPath == FastPath::kAsciiWithoutCapitals && byte >= 'A' && byte <= 'Z') return false;
  }
  return true;
}

}  // namespace

FoldedCodePoints foldByRanges(uint32_t codePoint, const FoldRange* ranges, size_t rangeCount,
                              const SpecialFold* specials, size_t specialCount) {
  if (rangeCount == 0 || codePoint < ranges[0].first) return FoldedCodePoints{codePoint};
  // The last range whose first is not above the code point.
  size_t low = 0;
  size_t high = rangeCount;
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (ranges[middle].first <= codePoint) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == 0 || codePoint > ranges[low - 1].last) return FoldedCodePoints{codePoint};
  const FoldRange& range = ranges[low - 1];
  if (range.delta == kAlternating) {
    const bool capital = ((codePoint ^ range.first) & 1) == 0;
    return FoldedCodePoints{capital ? codePoint + 1 : codePoint};
  }
  if (range.delta != kSpecial) return FoldedCodePoints{static_cast<uint32_t>(int64_t(codePoint) + range.delta)};
  low = 0;
  high = specialCount;
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (specials[middle].codePoint <= codePoint) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == 0 || specials[low - 1].codePoint != codePoint) return FoldedCodePoints{codePoint};
  return specials[low - 1].result;
}

uft::Value foldString(const uft::Value& text, CodePointFold fold, FastPath fastPath) {
  if (!text.isString()) return text;
  const char* bytes = uft::String::data(text);
  const size_t length = uft::String::length(text);
  if (needsNoFold(bytes, length, fastPath)) return text;
  std::string out;
  out.reserve(length + length / 4);
  const bool lowerCapitals = fastPath == FastPath::kAsciiWithoutCapitals;
  for (size_t at = 0; at < length;) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(lowerCapitals && byte >= 'A' && byte <= 'Z' ? byte + 32 : byte));
      ++at;
      continue;
    }
    const Unit unit = unitAt(reinterpret_cast<const uint8_t*>(bytes) + at, length - at, fold);
    if (unit.folds) {
      appendEncoded(&out, unit.result.first);
      appendEncoded(&out, unit.result.second);
      appendEncoded(&out, unit.result.third);
    } else {
      out.append(bytes + at, unit.byteLength);
    }
    at += unit.byteLength;
  }
  return uft::String::fromBytes(out.data(), out.size());
}

int32_t foldOffset(const uft::Value& text, int32_t offset, CodePointFold fold) {
  if (!text.isString()) return offset;
  const auto* bytes = reinterpret_cast<const uint8_t*>(uft::String::data(text));
  const size_t length = uft::String::length(text);
  size_t at = 0;
  int64_t folded = 0;
  while (at < length && static_cast<int64_t>(at) < offset) {
    const Unit unit = unitAt(bytes + at, length - at, fold);
    folded += foldedLength(unit);
    at += unit.byteLength;
  }
  return static_cast<int32_t>(folded);
}

int32_t unfoldOffset(const uft::Value& text, int32_t offset, CodePointFold fold) {
  if (!text.isString()) return offset;
  const auto* bytes = reinterpret_cast<const uint8_t*>(uft::String::data(text));
  const size_t length = uft::String::length(text);
  size_t at = 0;
  int64_t folded = 0;
  while (at < length && folded < offset) {
    const Unit unit = unitAt(bytes + at, length - at, fold);
    folded += foldedLength(unit);
    at += unit.byteLength;
  }
  return static_cast<int32_t>(at);
}

}  // namespace detail
}  // namespace unicode
