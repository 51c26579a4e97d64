/*
 * Parses a CFF table into one font object, then finds charstrings, font DICTs and Standard
 * Encoding glyphs in it. open walks the header and INDEXes and parses the Top DICT; parseDict
 * feeds numbers to an operand stack and hands operators to handleOperator, which stores the
 * values. A CID-keyed font gets its Private values only through selectFontDictForGlyph, so that
 * must run before they are used for a glyph. Errors go to the shared status, which also stops the
 * parsing loops.
 */
#include "fontscaler/cff_font.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>

#include "fontdata/cff_charset.h"
#include "fontdata/cff_dict.h"
#include "fontdata/cff_standard_tables.h"
#include "fontscaler/fraction.h"

namespace mtext::cts {

namespace {
constexpr int32_t kOneThousandth = 1073742;  // 0.001 in 2.30
// Below this bound a mantissa can take one more digit and stay under 2^31: 214748363 * 10 + 9 =
// 2147483639.
constexpr uint32_t kMantissaFull = 214748364;
}  // namespace

uint32_t CffReader::readBigEndian(int64_t position, uint32_t size) const {
  const auto at = uint32_t(position);
  switch (size) {
    case 1: return m_window->readU8(m_status, at);
    case 2: return m_window->readU16(m_status, at);
    case 3: return m_window->readU24(m_status, at);
    default: return m_window->readU32(m_status, at);
  }
}

// An error need not end the walk at once: the status is tested at the end, and a non-zero value,
// even one set before the call, frees the font and gives null.
CffFont* CffFont::open(ClientMemory* memory, int32_t* status, CffReader* reader) {
  auto* font = static_cast<CffFont*>(allocZeroed(memory, sizeof(CffFont)));
  if (font == nullptr) {
    setError(status, kStatusCffNoMemory);
    return nullptr;
  }
  new (font) CffFont();
  font->m_memory = memory;
  font->m_status = status;
  font->m_reader = *reader;
  // Holds unless the Top DICT gives a FontMatrix, so it must be set before parseDict runs.
  font->m_fontMatrix[0] = font->m_fontMatrix[3] = kOneThousandth;
  font->m_currentFD = -1;
  font->m_tableStart = reader->tell();
  font->m_dataEnd = std::min<int64_t>(reader->window()->length(), 0xFFFFFFFF);
  font->resetPrivate();
  CffReader& r = font->m_reader;
  font->m_major = r.readByte();
  font->m_minor = r.readByte();
  font->m_hdrSize = r.readByte();
  font->m_offSize = r.readByte();
  if (font->m_major != 1) setError(status, kStatusCffMajorVersion);
  font->m_names = font->readIndex(font->m_tableStart + font->m_hdrSize);
  if (font->m_names.count != 1) {
    setError(status, kStatusCffNameCount);
  } else {
    // The INDEXes lie back to back, so each is found by the end of the one before it.
    font->m_topDicts = font->readIndex(uint32_t(font->m_names.end));
    font->m_strings = font->readIndex(uint32_t(font->m_topDicts.end));
    font->m_globalSubrs = font->readIndex(uint32_t(font->m_strings.end));
    CffRange top = font->indexEntry(font->m_topDicts, 0);
    font->parseDict(top.offset, top.offset + top.length, false);
    if (font->m_charStringsOffset == 0) setError(status, kStatusCffNoCharStrings);
    // selectFontDictForGlyph overwrites m_fontMatrix and starts again from this copy for each font
    // DICT it loads.
    std::memcpy(font->m_topFontMatrix, font->m_fontMatrix, sizeof font->m_fontMatrix);
    font->m_topFontMatrixGiven = font->m_fontMatrixGiven;
    if (font->m_charStringsOffset != 0) font->m_charStrings = font->readIndex(font->m_charStringsOffset);
    if (font->m_isCID) {
      if (font->m_fdArrayOffset != 0) font->m_fdArray = font->readIndex(font->m_fdArrayOffset);
      if (font->m_fdArray.count < 1 || font->m_fdArray.count > 256) setError(status, kStatusCffFdArrayCount);
    } else {
      font->parsePrivate();
    }
  }
  if (*status != 0) {
    destroy(font);
    return nullptr;
  }
  return font;
}

void CffFont::destroy(CffFont* font) {
  if (font != nullptr) font->m_memory->free(font->m_memory, font);
}

void CffFont::resetPrivate() {
  m_private = CffPrivate();
  m_localSubrsOffset = 0;
}

CffIndex CffFont::readIndex(uint32_t position) {
  const fontdata::CffIndexRead read = fontdata::readCffIndex(m_reader, position, m_dataEnd);
  if (read.fault == fontdata::CffIndexFault::kOffsetSize) setError(m_status, kStatusCffIndexOffSize);
  if (read.fault == fontdata::CffIndexFault::kOutsideData) setError(m_status, kStatusCffIndexEntry);
  return read.index;
}

CffRange CffFont::indexEntry(const CffIndex& index, uint32_t i) {
  const fontdata::CffIndexEntryRead read = fontdata::cffIndexEntry(m_reader, index, i);
  if (read.fault != fontdata::CffIndexFault::kNone) {
    setError(m_status, kStatusCffIndexEntry);
    return {};
  }
  // Inside the data, whose positions fit 32 bits.
  return CffRange{uint32_t(read.entry.offset), read.entry.length};
}

CffRange CffFont::charString(uint32_t glyph) {
  if (glyph >= m_charStrings.count) glyph = 0;
  return indexEntry(m_charStrings, glyph);
}

// The local subroutine INDEX is read last because its offset is itself a Private DICT entry. A
// font that is not CID-keyed fails without a Private DICT; selectFontDictForGlyph tests the offset
// first, so a font DICT may lack one.
void CffFont::parsePrivate() {
  if (m_privateOffset == 0) {
    setError(m_status, kStatusCffNoPrivate);
    return;
  }
  parseDict(m_privateOffset, m_privateOffset + m_privateSize, false);
  if (m_localSubrsOffset != 0) m_private.localSubrs = readIndex(m_localSubrsOffset);
}

// Operands pile up until an operator takes them, then the stack is cleared so that leftovers don't
// reach the next operator. Errors break out of the loop instead of returning, so that the stack is
// still destroyed.
void CffFont::parseDict(uint32_t start, uint32_t end, bool isFontDict) {
  OperandStack* stack = OperandStack::create(m_memory, m_status);
  if (stack == nullptr) {
    setError(m_status, kStatusCffDictNoMemory);
    return;
  }
  (void)isFontDict;
  // A DICT said to run past the table ends with it: a real number read on
  // to the stated end would go over up to 4 GB of bytes that are not there.
  const int64_t dictEnd = std::min<int64_t>(end, m_reader.window()->length());
  for (int64_t at = start; at < dictEnd && *m_status == 0;) {
    const fontdata::CffDictTokenRead read = fontdata::readCffDictToken(m_reader, at, dictEnd);
    const fontdata::CffDictToken& token = read.token;
    if (read.fault == fontdata::CffDictFault::kReservedByte) {
      setError(m_status, kStatusCffDictReservedByte);
      break;
    }
    if (read.fault == fontdata::CffDictFault::kCutOff) {
      setError(m_status, kStatusCffDictOverrun);
      break;
    }
    if (read.fault == fontdata::CffDictFault::kRealCutOff) {
      setError(m_status, kStatusCffMalformedReal);
      break;
    }
    if (token.kind == fontdata::CffDictTokenKind::kInteger) {
      stack->pushInteger(token.integer);
    } else if (token.kind == fontdata::CffDictTokenKind::kReal) {
      // parseReal reads from the reader's own position, hence the seek; the loop goes on from
      // token.next, wherever parseReal stops.
      m_reader.seek(uint32_t(token.realStart));
      parseReal(stack, dictEnd);
    } else {
      // Escaped operators count from 1200, apart from the one-byte ones: the bytes 12 7 arrive as
      // 1207.
      if (!handleOperator(token.escaped ? 1200 + uint32_t(token.op) : token.op, stack, start)) break;
      stack->clear();
    }
    at = token.next;
  }
  stack->destroy();
}

// Turns deltas into absolute values: -15 15 500 10 becomes -15 0 500 510. `limit` is the size of
// the caller's array and also bounds the stored count, which later loops over the array rely on.
void CffFont::readDeltaArray(OperandStack* stack, int32_t* values, uint32_t* count, uint32_t limit) {
  uint32_t n = stack->count();
  if (n > limit) {
    stack->drop(n - limit);
    n = limit;
  }
  for (uint32_t i = n; i > 0; --i) values[i - 1] = stack->popFixed();
  // Deltas from the font can sum past the 16.16 range: the sums saturate.
  for (uint32_t i = 1; i < n; ++i) values[i] = saturatingAdd(values[i], values[i - 1]);
  *count = n;
}

// False comes with an error code set and ends the DICT. Operands come off last first, so operator
// 18 pops the offset before the size.
bool CffFont::handleOperator(uint32_t op, OperandStack* s, uint32_t dictStart) {
  CffPrivate& p = m_private;
  switch (op) {
    case 0: case 1: case 2: case 3: case 4: m_topStrings[op] = s->popInteger(); break;
    case 5: for (int i = 3; i >= 0; --i) m_fontBBox[i] = s->popFixed(); break;
    case 6: readDeltaArray(s, p.blueValues, &p.blueCount, 14); break;
    case 7: readDeltaArray(s, p.otherBlues, &p.otherBlueCount, 10); break;
    case 8: readDeltaArray(s, p.familyBlues, &p.familyBlueCount, 14); break;
    case 9: readDeltaArray(s, p.familyOtherBlues, &p.familyOtherBlueCount, 10); break;
    case 10: p.stdHW = s->popFixed(); break;
    case 11: p.stdVW = s->popFixed(); break;
    case 1200: m_topStrings[5] = s->popInteger(); break;
    case 1201: m_isFixedPitch = s->popInteger(); break;
    case 1202: m_italicAngle = s->popFixed(); break;
    case 1203: m_underlinePosition = s->popFixed(); break;
    case 1204: m_underlineThickness = s->popFixed(); break;
    case 1205: p.paintType = s->popInteger(); break;
    case 1206: {
      int32_t type = s->popInteger();
      if (type != 2 && type != 3) {
        setError(m_status, kStatusCffCharstringType);
        return false;
      }
      break;
    }
    case 1207:
      for (int i = 5; i >= 0; --i) m_fontMatrix[i] = s->popFraction();
      m_fontMatrixGiven = true;
      break;
    case 1208: m_strokeWidth = s->popFixed(); break;
    case 1209: p.blueScale = s->popFixed(); break;
    case 1210: p.blueShift = s->popFixed(); break;
    case 1211: p.blueFuzz = s->popFixed(); break;
    case 1212: readDeltaArray(s, p.stemSnapH, &p.stemSnapHCount, 12); break;
    case 1213: readDeltaArray(s, p.stemSnapV, &p.stemSnapVCount, 12); break;
    case 1214: case 1218: case 1219: case 1240: case 1241: case 1223: break;
    case 1215: s->popFixed(); break;
    case 1216:
      if (s->popInteger() != -1) {
        setError(m_status, kStatusCffLenIV);
        return false;
      }
      break;
    case 1217: p.languageGroup = s->popInteger(); break;
    case 1220: case 1239: setError(m_status, kStatusCffBlendOperator); return false;
    case 1221: m_postScript = s->popInteger(); break;
    case 1222: m_baseFontName = s->popInteger(); break;
    case 1224: setError(m_status, kStatusCffOperator1224); return false;
    case 1230:
      m_supplement = s->popInteger();
      m_ordering = s->popInteger();
      m_registry = s->popInteger();
      m_isCID = true;
      break;
    case 1231: m_cidFontVersion = s->popFixed(); break;
    case 1232: m_cidFontRevision = s->popInteger(); break;
    case 1233:
      if (s->popInteger() != 0) {
        setError(m_status, kStatusCffCidFontType);
        return false;
      }
      break;
    case 1234: m_cidCount = s->popInteger(); break;
    case 1235: m_uidBase = s->popInteger(); break;
    // Offsets from the table start become absolute here; the one of the local subroutines (19)
    // counts from its own Private DICT instead.
    case 1236: m_fdArrayOffset = uint32_t(s->popInteger()) + m_tableStart; break;
    case 1237: m_fdSelectOffset = uint32_t(s->popInteger()) + m_tableStart; break;
    case 1238: p.fontName = s->popInteger(); break;
    case 13: m_uniqueID = s->popInteger(); break;
    // Kept relative, because 0 to 2 name predefined charsets; glyphForStandardCode adds the table
    // start.
    case 15: m_charset = uint32_t(s->popInteger()); break;
    case 14: case 16: break;
    case 17: m_charStringsOffset = uint32_t(s->popInteger()) + m_tableStart; break;
    case 18:
      m_privateOffset = uint32_t(s->popInteger()) + m_tableStart;
      m_privateSize = uint32_t(s->popInteger());
      break;
    case 19: m_localSubrsOffset = uint32_t(s->popInteger()) + dictStart; break;
    case 20: p.defaultWidthX = s->popFixed(); break;
    case 21: p.nominalWidthX = s->popFixed(); break;
    default:
      if (op >= 1200) {
        setError(m_status, kStatusCffUnknownOperator);
        return false;
      }
      break;
  }
  return true;
}

// Collects the digits, two nibbles a byte, into a whole mantissa and a power of ten until nibble
// 15 ends the number: 0.039625 gives 39625 and an adjust of -6. A misplaced point, sign or
// exponent, nibble 13, or the end of the DICT makes it malformed, and nothing is pushed.
void CffFont::parseReal(OperandStack* stack, uint32_t end) {
  uint32_t mantissa = 0, exponentDigits = 0;
  int32_t adjust = 0;
  bool negative = false, point = false, exponent = false, negativeExponent = false, rounded = false;
  bool first = true, ok = true, done = false;
  while (!done) {
    if (m_reader.tell() >= end) {
      ok = false;
      break;
    }
    uint32_t byte = m_reader.readByte();
    for (uint32_t nibble : {byte >> 4, byte & 15}) {
      if (nibble <= 9) {
        if (exponent) {
          if (exponentDigits > 214748363) { ok = false; break; }
          exponentDigits = exponentDigits * 10 + nibble;
        } else if (mantissa < kMantissaFull) {
          mantissa = mantissa * 10 + nibble;
          if (point) --adjust;
        } else if (!point) {
          // Before the point, a digit that no longer fits still counts as a power of ten, and the
          // first one dropped rounds the mantissa: 12345678906 becomes 1234567891 with an adjust
          // of 1.
          if (!rounded && nibble >= 5) ++mantissa;
          rounded = true;
          ++adjust;
        } else if (!rounded) {
          if (nibble >= 5) ++mantissa;
          rounded = true;
        }
      } else if (nibble == 0xA) {
        if (point || exponent) { ok = false; break; }
        point = true;
      } else if (nibble == 0xB || nibble == 0xC) {
        if (exponent) { ok = false; break; }
        exponent = true;
        negativeExponent = nibble == 0xC;
      } else if (nibble == 0xE) {
        if (!first) { ok = false; break; }
        negative = true;
      } else if (nibble == 0xF) {
        done = true;
        break;
      } else {
        ok = false;
        break;
      }
      first = false;
    }
    if (!ok || *m_status != 0) break;
  }
  if (!ok) {
    setError(m_status, kStatusCffMalformedReal);
    return;
  }
  int64_t decimal = (negativeExponent ? -int64_t(exponentDigits) : int64_t(exponentDigits)) + adjust;
  if (decimal > INT32_MAX || decimal < INT32_MIN) {
    setError(m_status, kStatusCffMalformedReal);
    return;
  }
  // A zero mantissa stays zero: no loop over a huge exponent.
  if (mantissa == 0) decimal = 0;
  // decimalToNumber takes no positive exponent, so it is multiplied in here: 5E3 becomes 5000. The
  // guard keeps the mantissa below 2^31 and ends a huge exponent within ten rounds.
  for (; decimal > 0; --decimal) {
    if (mantissa > 214748363) {
      setError(m_status, kStatusCffMalformedReal);
      return;
    }
    mantissa *= 10;
  }
  decimalToNumber(mantissa, int32_t(decimal), negative, stack);
}

void decimalToNumber(uint32_t mantissa, int32_t exponent, bool negative, OperandStack* stack) {
  // The largest mantissa parseReal passes, 2147483640, times 10^-19 is already below 2^-32, so the
  // result would be 0 anyway.
  if (exponent < -18) {
    stack->pushFixed(0);
    return;
  }
  static constexpr uint64_t kPowers[6] = {1, 10, 100, 1000, 10000, 100000};
  uint64_t v = uint64_t(mantissa) << 32;
  int32_t k = -exponent;
  while (k > 5) {
    v /= 100000;
    k -= 5;
  }
  v /= kPowers[k];
  // The limits lie about where rounding would leave the smaller format: near 32768 for 16.16 and
  // near 2 for 2.30.
  const uint64_t integerLimit = (uint64_t(32767) << 32) + (negative ? 0xFFFF0000u : 0xFFFF8000u);
  const uint64_t fixedLimit = (uint64_t(1) << 32) + (negative ? 0xFFFFFFFBu : 0xFFFFFFFDu);
  auto roundShift = [negative](uint64_t value, int shift) {
    // Halves round upward: away from zero for positive values, toward zero
    // for negative ones.
    uint64_t half = uint64_t(1) << (shift - 1);
    uint64_t magnitude = (value + (negative ? half - 1 : half)) >> shift;
    return negative ? -int64_t(magnitude) : int64_t(magnitude);
  };
  if (v > integerLimit) {
    stack->pushInteger(int32_t(roundShift(v, 32)));
  } else if (v > fixedLimit || (v & 0xFFFF) == 0) {
    // A small value that 16.16 holds exactly, such as 0.5 or 0, also goes this way.
    stack->pushFixed(int32_t(roundShift(v, 16)));
  } else {
    stack->pushFraction(int32_t(roundShift(v, 2)));
  }
}

uint32_t CffFont::glyphForStandardCode(uint32_t code) {
  if (code > 255 || m_isCID) return 0;
  // The accented-character form of endchar names its base and accent by
  // Standard Encoding codes.
  const uint32_t sid = fontdata::kStandardEncodingSids[code];
  if (sid == 0) return 0;
  if (m_charset == 0) return sid < m_charStrings.count ? sid : 0;  // ISOAdobe: glyph i is string i
  if (m_charset < 3) return 0;  // the expert charsets hold no standard characters
  const uint32_t glyphs = m_charStrings.count;
  uint32_t found = 0;
  // Each call covers glyphs with consecutive string ids: for glyph 10, first 34 and count 26, sid
  // 36 is glyph 12. Returning false ends the walk, and without a match `found` stays 0.
  fontdata::readCffCharset(m_reader, int64_t{m_charset} + m_tableStart, glyphs,
                           [&](uint32_t glyph, uint32_t first, uint32_t count) {
                             if (*m_status != 0) return false;
                             if (sid >= first && sid - first < count) {
                               if (glyph + (sid - first) < glyphs) found = glyph + (sid - first);
                               return false;
                             }
                             return true;
                           });
  return found;
}

// Finds the glyph's FD number and reloads m_private and m_fontMatrix when it differs from the
// current one. False also means that nothing had to change, so only the status tells a failure.
bool CffFont::selectFontDictForGlyph(uint32_t glyph) {
  if (!m_isCID) return false;
  int32_t fd = 0;
  if (m_fdSelectOffset != 0) {
    CffReader r = m_reader;
    r.seek(m_fdSelectOffset);
    uint32_t format = r.readByte();
    if (format == 0) {
      r.skip(glyph);
      fd = int32_t(r.readByte());
    } else if (format == 3) {
      uint32_t ranges = r.readU16();
      uint32_t firstGlyph = r.readU16();
      bool found = false;
      // A range ends before the first glyph of the next: with first glyph 0, FD 1 and next 50,
      // glyph 49 gets FD 1 and glyph 50 is looked up in the following range. A glyph that falls in
      // no range is an error.
      for (uint32_t i = 0; i < ranges && *m_status == 0; ++i) {
        uint32_t rangeFd = r.readByte();
        uint32_t next = r.readU16();
        if (glyph >= firstGlyph && glyph < next) {
          fd = int32_t(rangeFd);
          found = true;
          break;
        }
        if (next >= m_charStrings.count) break;
        firstGlyph = next;
      }
      if (!found) {
        setError(m_status, kStatusCffFdSelectRange);
        fd = 0;
      }
    } else {
      setError(m_status, kStatusCffFdSelectFormat);
    }
  }
  if (fd == m_currentFD) return false;
  resetPrivate();
  // Each font DICT starts without a Private DICT of its own: the previous
  // one's values must not leak into it.
  m_privateOffset = 0;
  m_privateSize = 0;
  // Without a matrix of its own the font DICT uses the Top DICT's; clearing the flag lets the test
  // below see only what this DICT gives.
  std::memcpy(m_fontMatrix, m_topFontMatrix, sizeof m_fontMatrix);
  m_fontMatrixGiven = false;
  CffRange dict = indexEntry(m_fdArray, uint32_t(fd));
  parseDict(dict.offset, dict.offset + dict.length, true);
  if (m_fontMatrixGiven && m_topFontMatrixGiven) {
    // The font DICT's matrix is followed by the Top DICT's.
    const int32_t* a = m_fontMatrix;
    const int32_t* b = m_topFontMatrix;
    // Built in a separate array because `a` points at m_fontMatrix, which later terms still read.
    // A font DICT scale of 1 under a Top DICT scale of 0.001 gives 0.001.
    int32_t m[6] = {fracMul(a[0], b[0]) + fracMul(a[1], b[2]), fracMul(a[0], b[1]) + fracMul(a[1], b[3]),
                    fracMul(a[2], b[0]) + fracMul(a[3], b[2]), fracMul(a[2], b[1]) + fracMul(a[3], b[3]),
                    fracMul(a[4], b[0]) + fracMul(a[5], b[2]) + b[4], fracMul(a[4], b[1]) + fracMul(a[5], b[3]) + b[5]};
    std::memcpy(m_fontMatrix, m, sizeof m);
  }
  if (m_privateOffset != 0) parsePrivate();
  if (*m_status == 0) {
    m_currentFD = fd;
    return true;
  }
  // Equals no FD number, so a later call can't take half-loaded values for the current ones.
  m_currentFD = -1;
  return false;
}

}  // namespace mtext::cts
