/*
 * Decodes the bytes of one CFF DICT into the caller's top and private font records. The DICT is
 * fetched in one contiguous piece and read token by token: numbers pile up on an operand stack,
 * and an operator takes what it needs from there, after which the stack is emptied. The records
 * are filled in place and carry state between parses: the private range must be known before a
 * DICT that gives a Subrs offset is read, and the top matrix before the matrices that are combined
 * with it. Malformed bytes raise an error instead of answering a status.
 */
#include "fonts/cff_dict.h"

#include <cstring>

#include "fontdata/cff_dict.h"
#include "fonts/font_stream.h"
#include "fonts/operand_stack_internal.h"
#include "runtime/error_record.h"

namespace quorrin::fonts {
namespace {

constexpr int kStackDepth = 48;
// An accumulator above this cannot take another decimal digit in 32 bits.
constexpr int64_t kAccumulatorLimit = 214748364;
// Exponents beyond this make every float infinite or zero: the loop that
// applies them stops there.
constexpr int64_t kExponentLimit = 64;

using DictStack = OperandStack<kStackDepth>;

// Stores the operands as a delta array of at most N values (the first N when
// there are more), summed cumulatively, and empties the stack.
template <int N>
void popDeltaArray(DictStack& stack, DeltaArray<N>& out) {
  int n = stack.count() < N ? stack.count() : N;
  // Slots from n onwards are not written, so readers must go by the count.
  out.count = n;
  for (int i = 0; i < n; ++i) {
    out.values[i] = stack.cell(i).number();
    // Operands after the first are differences from the value before: 10, 5, 20 is stored as 10,
    // 15, 35.
    if (i > 0) out.values[i] = out.values[i - 1] + out.values[i];
  }
  stack.clear();
}

// One pass over one DICT. It holds references to the caller's records, so values stored before a
// fault is raised remain in them. The same two switches serve top and private DICTs; m_isTop
// matters only to the font matrix.
class DictRun {
 public:
  DictRun(CffTopDict& top, CffPrivateDict& current, int64_t base, bool isTop)
      : m_top(top), m_dict(current), m_base(base), m_isTop(isTop) {}

  void run(const uint8_t* p, const uint8_t* end);

 private:
  void oneByteOperator(uint8_t op);
  void twoByteOperator(uint8_t op);
  void fontMatrix();
  // DICT offsets count from the base the caller passes; the sum is made in 64 bits, so a large
  // base cannot overflow it.
  int64_t absolute(int32_t offset) const { return m_base + offset; }

  CffTopDict& m_top;
  CffPrivateDict& m_dict;
  int64_t m_base;
  bool m_isTop;
  DictStack m_stack;
};

// The DICT's bytes as the shared token reader reads them.
struct DictBytes {
  // Positions count from the first byte of the DICT, not of the font. Nothing is checked here: the
  // token reader asks only for bytes below the length it is given.
  const uint8_t* bytes;
  uint32_t readBigEndian(int64_t position, uint32_t size) const {
    uint32_t v = 0;
    for (uint32_t i = 0; i < size; ++i) v = (v << 8) | bytes[position + i];
    return v;
  }
};

void DictRun::run(const uint8_t* p, const uint8_t* end) {
  DictBytes bytes{p};
  const int64_t length = end - p;
  for (int64_t at = 0; at < length;) {
    const fontdata::CffDictTokenRead read = fontdata::readCffDictToken(bytes, at, length);
    if (read.fault != fontdata::CffDictFault::kNone) raiseMalformedData();
    const fontdata::CffDictToken& token = read.token;
    if (token.kind == fontdata::CffDictTokenKind::kInteger) {
      m_stack.pushInteger(token.integer);
    } else if (token.kind == fontdata::CffDictTokenKind::kReal) {
      // The token reader has already found the end nibble inside the DICT. The cursor is a scratch
      // copy, since token.next already names the byte after the number.
      const uint8_t* cursor = p + token.realStart;
      bool isReal = false;
      double value = CffDict::parseReal(cursor, end, isReal);
      if (isReal) {
        m_stack.pushReal(static_cast<float>(value));
      } else {
        // A number in real encoding without point or exponent goes on the stack as an integer, for
        // operators that pop integers.
        m_stack.pushInteger(static_cast<int32_t>(value));
      }
    } else {
      if (token.escaped) {
        twoByteOperator(token.op);
      } else {
        oneByteOperator(token.op);
      }
      // Drops operands the operator left over, or all of them if it was skipped, so that they
      // cannot be taken for operands of the next one.
      m_stack.clear();
    }
    at = token.next;
  }
}

void DictRun::oneByteOperator(uint8_t op) {
  switch (op) {
    case 0: m_top.version = m_stack.popInteger(); break;
    case 1: m_top.notice = m_stack.popInteger(); break;
    case 2: m_top.fullName = m_stack.popInteger(); break;
    case 3: m_top.familyName = m_stack.popInteger(); break;
    case 4: m_top.weight = m_stack.popInteger(); break;
    case 13: m_top.uniqueId = m_stack.popInteger(); break;
    case 5:
      // Operands are popped last first: x0 y0 x1 y1 in the DICT leaves y1 on top.
      m_top.fontBBox.y1 = m_stack.popNumber();
      m_top.fontBBox.x1 = m_stack.popNumber();
      m_top.fontBBox.y0 = m_stack.popNumber();
      m_top.fontBBox.x0 = m_stack.popNumber();
      break;
    case 6:
      popDeltaArray(m_stack, m_dict.blueValues);
      // Bit 0 records that BlueValues were given, even as an empty array; parse also sets it for
      // an empty DICT.
      m_dict.flags |= 1;
      break;
    case 7: popDeltaArray(m_stack, m_dict.otherBlues); break;
    case 8: popDeltaArray(m_stack, m_dict.familyBlues); break;
    case 9: popDeltaArray(m_stack, m_dict.familyOtherBlues); break;
    case 10: m_dict.stdHW = m_stack.popNumber(); break;
    case 11: m_dict.stdVW = m_stack.popNumber(); break;
    case 14: break;  // XUID
    case 15: {
      int32_t v = m_stack.popInteger();
      // 0, 1 and 2 name predefined charsets and stay as they are; larger values are offsets. With
      // base 1000, 2 stays 2 and 300 becomes 1300.
      m_top.charset = v > 2 ? absolute(v) : v;
      break;
    }
    case 16: {
      int32_t v = m_stack.popInteger();
      // Only 0 and 1 are predefined encodings, so here offsets start at 2, one lower than for
      // charsets.
      m_top.encoding = v >= 2 ? absolute(v) : v;
      break;
    }
    case 17: m_top.charStrings = absolute(m_stack.popInteger()); break;
    case 18: {
      // The size is written first and the offset second, so the offset is popped first. Operands
      // 40 900 with base 100 give the range 1000 to 1040.
      int32_t offset = m_stack.popInteger();
      int32_t size = m_stack.popInteger();
      m_dict.privateStart = absolute(offset);
      m_dict.privateEnd = m_dict.privateStart + size;
      break;
    }
    // This offset counts from the start of the private DICT, not from the base. It therefore needs
    // privateStart, stored by operator 18 in an earlier DICT parsed into the same private record.
    case 19: m_dict.subrsPosition = m_dict.privateStart + m_stack.popInteger(); break;
    case 20: m_dict.defaultWidthX = m_stack.popNumber(); break;
    case 21: m_dict.nominalWidthX = m_stack.popNumber(); break;
    default: break;  // unknown one-byte operators are skipped with their operands
  }
}

void DictRun::twoByteOperator(uint8_t op) {
  switch (op) {
    case 0: m_top.copyright = m_stack.popInteger(); break;
    case 1: m_top.isFixedPitch = m_stack.popInteger(); break;
    // Stored in both records, whichever kind of DICT is being read; the same holds for the next
    // two operators.
    case 5: m_dict.paintType = m_top.paintType = m_stack.popInteger(); break;
    case 14: m_dict.forceBold = m_top.forceBold = m_stack.popInteger(); break;
    case 17: m_dict.languageGroup = m_top.languageGroup = m_stack.popInteger(); break;
    case 21: m_top.postScript = m_stack.popInteger(); break;
    case 22: m_top.baseFontName = m_stack.popInteger(); break;
    case 34: m_top.cidCount = m_stack.popInteger(); break;
    case 35: m_top.uidBase = m_stack.popInteger(); break;
    case 38: m_dict.fontName = m_stack.popInteger(); break;
    case 2: m_top.italicAngle = m_stack.popNumber(); break;
    case 3: m_top.underlinePosition = m_stack.popNumber(); break;
    case 4: m_top.underlineThickness = m_stack.popNumber(); break;
    case 8: m_top.strokeWidth = m_stack.popNumber(); break;
    case 9: m_dict.blueScale = m_stack.popNumber(); break;
    case 10: m_dict.blueShift = m_stack.popNumber(); break;
    case 11: m_dict.blueFuzz = m_stack.popNumber(); break;
    case 18: m_dict.expansionFactor = m_stack.popNumber(); break;
    case 19: m_dict.initialRandomSeed = m_stack.popNumber(); break;
    case 31: m_top.cidFontVersion = m_stack.popNumber(); break;
    case 15: (void)m_stack.popNumber(); break;  // ForceBoldThreshold
    case 6:
      if (m_stack.popInteger() != 2) raiseMalformedData();
      break;
    case 16:
      if (m_stack.popInteger() != -1) raiseMalformedData();
      break;
    case 33:
      if (m_stack.popInteger() != 0) raiseMalformedData();
      break;
    case 12: popDeltaArray(m_stack, m_dict.stemSnapH); break;
    case 13: popDeltaArray(m_stack, m_dict.stemSnapV); break;
    case 30:
      // The operands are registry, ordering, supplement, so they come off in reverse. The flag set
      // below marks the font as CID-keyed and changes how a later FontMatrix in the top DICT is
      // kept.
      m_top.supplement = m_stack.popInteger();
      m_top.ordering = m_stack.popInteger();
      m_top.registry = m_stack.popInteger();
      m_top.cidFlags |= 0x80000000u;
      break;
    case 36: m_top.fdArray = absolute(m_stack.popInteger()); break;
    case 37: m_top.fdSelect = absolute(m_stack.popInteger()); break;
    // Accepted without effect; run discards their operands.
    case 23:
    case 40:
    case 41:
      break;
    case 7: fontMatrix(); break;
    // Unlike an unknown one-byte operator, an escaped operator without a case rejects the whole
    // DICT.
    default: raiseMalformedData();
  }
}

void DictRun::fontMatrix() {
  imaging::Matrix m;
  m.f = m_stack.popNumber();
  m.e = m_stack.popNumber();
  m.d = m_stack.popNumber();
  m.c = m_stack.popNumber();
  m.b = m_stack.popNumber();
  m.a = m_stack.popNumber();
  // The top matrix of a CID-keyed font is kept apart, to be combined with the matrices of the
  // DICTs read later. The flag is set only once the registry operator has been read, so the order
  // of operators in the DICT matters.
  if (m_isTop && (m_top.cidFlags & 0x80000000u) != 0) {
    m_top.topMatrix = m;
    m_top.hasTopMatrix = true;
    return;
  }
  imaging::concatMatrix(m_dict.fontMatrix, m_top.topMatrix, m);
}

}  // namespace

// Reads two decimal digits or signs per byte, high nibble first, until the end nibble 0xF. Integer
// part, fraction and exponent gather in separate integers and meet only at the end. Nibbles E 2 A
// 2 5 F give integer part 2 and fraction 25 with two digits: 2 + 25 * 0.01, negated to -2.25.
double CffDict::parseReal(const uint8_t*& cursor, const uint8_t* end, bool& isReal) {
  static constexpr double kFractionScale[10] = {1,    0.1,  0.01, 1e-3, 1e-4,
                                                1e-5, 1e-6, 1e-7, 1e-8, 1e-9};
  int64_t integerPart = 0, fraction = 0, exponent = 0;
  int fractionDigits = 0;
  bool negative = false, point = false, hasExponent = false, negativeExponent = false;
  bool first = true;
  for (;;) {
    if (cursor >= end) raiseMalformedData();
    uint8_t byte = *cursor++;
    for (int half = 0; half < 2; ++half) {
      int nibble = half == 0 ? byte >> 4 : byte & 15;
      if (nibble <= 9) {
        if (hasExponent) {
          if (exponent > kAccumulatorLimit) raiseMalformedData();
          exponent = exponent * 10 + nibble;
        } else if (point) {
          if (fractionDigits < 9) {
            fraction = fraction * 10 + nibble;
            ++fractionDigits;
          } else if (fractionDigits == 9) {
            // Nine digits are kept and the tenth only rounds them. A carry needs no special care:
            // .9999999996 makes the fraction 1000000000, which scales by 1e-9 to 1.
            if (nibble > 4) ++fraction;
            ++fractionDigits;  // later digits are ignored
          }
        } else {
          if (integerPart > kAccumulatorLimit) raiseMalformedData();
          integerPart = integerPart * 10 + nibble;
        }
      } else if (nibble == 0xA) {
        if (point || hasExponent) raiseMalformedData();
        point = true;
      } else if (nibble == 0xB || nibble == 0xC) {
        if (hasExponent) raiseMalformedData();
        hasExponent = true;
        negativeExponent = nibble == 0xC;
      } else if (nibble == 0xD) {
        raiseMalformedData();
      } else if (nibble == 0xE) {
        // The minus sign may only be the very first nibble; a negative exponent has its own
        // nibble, 0xC.
        if (!first) raiseMalformedData();
        negative = true;
      } else {
        if (!point && !hasExponent) {
          isReal = false;
          return static_cast<double>(negative ? -integerPart : integerPart);
        }
        isReal = true;
        // The count reaches 10 once the rounding digit is seen, but the fraction still has nine
        // places, the last the table covers.
        int digits = fractionDigits > 9 ? 9 : fractionDigits;
        float value = static_cast<float>(integerPart) +
                      static_cast<float>(fraction) * static_cast<float>(kFractionScale[digits]);
        // Applying a huge exponent one unit at a time would loop for ages:
        // past kExponentLimit the float result no longer changes.
        int64_t steps = exponent < kExponentLimit ? exponent : kExponentLimit;
        // The exponent moves the value one power of ten per step: 1.5 with exponent 2 goes to 15,
        // then 150.
        for (int64_t i = 0; i < steps; ++i) value = negativeExponent ? value / 10 : value * 10;
        return negative ? -value : value;
      }
      first = false;
    }
  }
}

void CffDict::parse(CffTopDict& top, CffPrivateDict& current, int64_t baseOffset,
                    FontStream& stream, int64_t start, int64_t length, bool isTopDict) {
  // An empty DICT is valid and changes nothing but the flag that BlueValues would also set.
  if (length <= 0) {
    current.flags |= 1;
    return;
  }
  stream.seek(start);
  const uint8_t* bytes;
  // The run works on plain pointers across the whole DICT, so a shorter piece than asked for is
  // refused before any token is read.
  if (stream.input().getContiguous(bytes, static_cast<size_t>(length)) <
      static_cast<size_t>(length)) {
    raiseMalformedData();
  }
  DictRun run(top, current, baseOffset, isTopDict);
  run.run(bytes, bytes + length);
}

}  // namespace quorrin::fonts
