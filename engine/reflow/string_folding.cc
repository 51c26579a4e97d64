#include <cstring>
#include <string>

#include "foundation/string.h"
#include "foundation/utf.h"
#include "reflow/string_folding_internal.h"

namespace unicode {
namespace detail {

namespace {

// The code points one code point folds to through a chain: at most three
// of each fold's results, none for a removed character.
struct Folded {
  uint32_t codePoints[27];
  uint32_t count;
};

Folded foldThrough(uint32_t codePoint, const FoldChain& chain) {
  Folded folded{{codePoint}, 1};
  for (size_t f = 0; f < chain.count; ++f) {
    Folded next{{}, 0};
    for (uint32_t i = 0; i < folded.count; ++i) {
      const FoldedCodePoints result = chain.folds[f](folded.codePoints[i]);
      for (const uint32_t c : {result.first, result.second, result.third}) {
        if (c != 0) next.codePoints[next.count++] = c;
      }
    }
    folded = next;
  }
  return folded;
}

// One code point of a string: its bytes, and the chain's result unless the
// sequence is malformed (then its bytes stand for themselves).
struct Unit {
  uint32_t byteLength;
  bool folds;
  Folded result;
};

// Every fold keeps an ASCII character one ASCII character (the case fold
// changes only capitals), so the maps count ASCII bytes without folding.
Unit unitAt(const uint8_t* bytes, size_t available, const FoldChain& chain) {
  if (bytes[0] < 0x80) return Unit{1, false, {}};
  const uft::UTF8Sequence sequence = uft::decodeUTF8(bytes, available);
  if (sequence.malformed) return Unit{sequence.byteLength, false, {}};
  return Unit{sequence.byteLength, true, foldThrough(sequence.codePoint, chain)};
}

uint32_t encodedLength(uint32_t codePoint) {
  if (codePoint == 0) return 0;
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  return codePoint < 0x10000 ? 3 : 4;
}

uint32_t foldedLength(const Unit& unit) {
  if (!unit.folds) return unit.byteLength;
  uint32_t length = 0;
  for (uint32_t i = 0; i < unit.result.count; ++i) length += encodedLength(unit.result.codePoints[i]);
  return length;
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

constexpr uint64_t kTopBits = 0x8080808080808080u;

// Eight ASCII bytes with their capitals lowered: a byte's top bit after
// adding 0x3F marks "at least A", after adding 0x25 "above Z"; ASCII bytes
// never carry into the next.
uint64_t lowerAsciiWord(uint64_t word) {
  const uint64_t capitals = (word + 0x3F3F3F3F3F3F3F3Fu) & ~(word + 0x2525252525252525u) & kTopBits;
  return word | (capitals >> 2);
}

char lowerAscii(uint8_t byte) { return static_cast<char>(byte + (static_cast<uint8_t>(byte - 'A') < 26 ? 32 : 0)); }

// Copies the ASCII bytes that open from[0, count) to `to` (room for count
// bytes), their capitals lowered when told, eight at a time: the word that
// holds the first other byte goes out whole, its bytes from there on to be
// written over (their top bits are cleared before lowering, so that no
// byte carries into an ASCII one in either byte order). Answers how many
// bytes are ASCII.
template <bool kLowers>
size_t copyAscii(const uint8_t* from, size_t count, char* to) {
  size_t at = 0;
  for (; count - at >= 8; at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, from + at, 8);
    const uint64_t nonAscii = word & kTopBits;
    if (kLowers) word = lowerAsciiWord(word & ~kTopBits);
    std::memcpy(to + at, &word, 8);
    if (nonAscii != 0) return at + uft::asciiBytesBefore(nonAscii);
  }
  for (; at < count && from[at] < 0x80; ++at) to[at] = kLowers ? lowerAscii(from[at]) : static_cast<char>(from[at]);
  return at;
}

FoldChain chainOf(CodePointFold fold, FastPath fastPath) {
  return FoldChain{{fold}, 1, fastPath == FastPath::kAsciiWithoutCapitals};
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

void foldBytes(const char* bytes, size_t length, const FoldChain& chain, LastFold* last, std::string* out) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes);
  const bool lowers = chain.lowersCapitals;
  // Room for the rest of the text as it is: ASCII folds byte for byte, and
  // a character that folds longer makes more room first.
  const size_t base = out->size();
  size_t written = base;
  out->resize(base + length);
  char* room = out->data();
  for (size_t at = 0; at < length;) {
    // Text of other scripts goes straight to the decoder.
    const size_t ascii = data[at] >= 0x80 ? 0
                         : lowers     ? copyAscii<true>(data + at, length - at, room + written)
                                      : copyAscii<false>(data + at, length - at, room + written);
    at += ascii;
    written += ascii;
    if (at == length) break;
    const uft::UTF8Sequence sequence = uft::decodeUTF8(data + at, length - at);
    const char* folded = bytes + at;
    size_t foldedLength = sequence.byteLength;
    if (!sequence.malformed) {
      if (sequence.codePoint != last->codePoint) {
        const Folded result = foldThrough(sequence.codePoint, chain);
        last->folded.clear();
        for (uint32_t i = 0; i < result.count; ++i) appendEncoded(&last->folded, result.codePoints[i]);
        last->codePoint = sequence.codePoint;
      }
      folded = last->folded.data();
      foldedLength = last->folded.size();
    }
    at += sequence.byteLength;
    const size_t needed = written + foldedLength + (length - at);
    if (needed > out->size()) {
      out->resize(needed + (needed - base) / 4);
      room = out->data();
    }
    std::memcpy(room + written, folded, foldedLength);
    written += foldedLength;
  }
  out->resize(written);
}

int32_t foldOffset(const char* bytes, size_t length, int32_t offset, const FoldChain& chain) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes);
  size_t at = 0;
  int64_t folded = 0;
  while (at < length && static_cast<int64_t>(at) < offset) {
    const Unit unit = unitAt(data + at, length - at, chain);
    folded += foldedLength(unit);
    at += unit.byteLength;
  }
  return static_cast<int32_t>(folded);
}

int32_t unfoldOffset(const char* bytes, size_t length, int32_t offset, const FoldChain& chain) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes);
  size_t at = 0;
  int64_t folded = 0;
  while (at < length && folded < offset) {
    const Unit unit = unitAt(data + at, length - at, chain);
    folded += foldedLength(unit);
    at += unit.byteLength;
  }
  return static_cast<int32_t>(at);
}

uft::Value foldString(const uft::Value& text, CodePointFold fold, FastPath fastPath) {
  if (!text.isString()) return text;
  const char* bytes = uft::String::data(text);
  const size_t length = uft::String::length(text);
  if (needsNoFold(bytes, length, fastPath)) return text;
  std::string out;
  LastFold last;
  foldBytes(bytes, length, chainOf(fold, fastPath), &last, &out);
  return uft::String::fromBytes(out.data(), out.size());
}

int32_t foldOffset(const uft::Value& text, int32_t offset, CodePointFold fold) {
  if (!text.isString()) return offset;
  return foldOffset(uft::String::data(text), uft::String::length(text), offset, chainOf(fold, FastPath::kPureAscii));
}

int32_t unfoldOffset(const uft::Value& text, int32_t offset, CodePointFold fold) {
  if (!text.isString()) return offset;
  return unfoldOffset(uft::String::data(text), uft::String::length(text), offset,
                      chainOf(fold, FastPath::kPureAscii));
}

}  // namespace detail

namespace {

detail::FoldChain searchChain(bool foldCase, bool foldAccents) {
  detail::FoldChain chain{{}, 0, foldCase};
  if (foldCase) chain.folds[chain.count++] = unicode::foldCase;
  if (foldAccents) chain.folds[chain.count++] = foldLatinToAscii;
  chain.folds[chain.count++] = foldCompat;
  return chain;
}

}  // namespace

void SearchFold::fold(const char* bytes, size_t length, std::string* out) {
  out->clear();
  append(bytes, length, out);
}

void SearchFold::append(const char* bytes, size_t length, std::string* out) {
  detail::foldBytes(bytes, length, searchChain(m_foldCase, m_foldAccents), &m_last, out);
}

int32_t SearchFold::foldedOffset(const char* bytes, size_t length, int32_t offset) const {
  return detail::foldOffset(bytes, length, offset, searchChain(m_foldCase, m_foldAccents));
}

int32_t SearchFold::unfoldedOffset(const char* bytes, size_t length, int32_t offset) const {
  return detail::unfoldOffset(bytes, length, offset, searchChain(m_foldCase, m_foldAccents));
}

}  // namespace unicode
