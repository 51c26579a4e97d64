// The Type 1 and Type 2 charstring interpreter of CFF and Type 1 programs,
// with vertical stem hinting, and the glyph-outline operation built on it.
#include "fonts/charstring_interpreter.h"

#include <cmath>
#include <cstring>

#include "fonts/cff_font_program.h"
#include "fonts/font_stream.h"
#include "fonts/operand_stack_internal.h"
#include "fonts/vertical_hint_map.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::fonts {
namespace {

// Turns a glyph number and a matrix into path points by running the glyph's byte program. The
// outline operation splits the matrix into a hint frame and a residual, locates the program and
// starts a run, whose loop pushes numbers and passes operators to two dispatchers. These move a
// current point kept in font units; scaling and vertical hinting apply only when a point is
// appended. Stem and mask operators feed the vertical map, so their changes must reach it before
// the next append. An accented character starts two nested runs that share the path but have their
// own stacks, stems and map.
constexpr float kWidthUnset = -1000.0f;

using CharstringStack = OperandStack<kCharstringStackDepth>;

// Flex patterns: one byte per delta dx1 dy1 ... dx6 dy6, 1 where an operand
// supplies it.
constexpr uint8_t kHflex[12] = {1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0};
constexpr uint8_t kFlex[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr uint8_t kHflex1[12] = {1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 0};
constexpr uint8_t kFlex1[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0};

// Subroutine numbers are stored offset so that small negative operands are usable: with 1239
// subroutines the bias is 107 and operand -107 selects entry 0, while with 1240 the bias becomes
// 1131.
int32_t subroutineBias(uint32_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

}  // namespace

// One charstring run: its stacks, stems, hint map and output state.
class CharstringRun {
 public:
  CharstringRun(CffFontProgram& program, FontStream& stream, imaging::Path& path,
                const CffPrivateDict& dict, const HintFrame& frame, bool nested, float startX,
                float startY)
      : m_program(program), m_stream(stream), m_path(path), m_dict(dict), m_frame(frame),
        m_nested(nested), m_heap(program.context().transientHeap()), m_hStems(m_heap),
        m_vStems(m_heap), m_zones(dict, frame.sy), m_map(frame.sy), m_x(startX), m_y(startY),
        m_startX(startX), m_yOffset(startY) {
    // Type 1 programs leave both biases at 0, so their subroutine numbers are used as they stand.
    m_type1 = program.charstringType() == 1;
    if (!m_type1) {
      m_globalBias = subroutineBias(program.globalSubrsIndex().count);
      m_localBias = subroutineBias(dict.subrs.count);
    }
  }

  void run(CharstringLocation location);

 private:
  struct Frame {
    const uint8_t* p;
    const uint8_t* end;
  };

  // Output.
  float mapX(float x, float y) const { return (x + m_program.m_xShift) * m_frame.sx + y * m_frame.kx; }
  // Builds the map at the first point that needs it after an unprepare. Several stem operators in
  // a row thus cost one build, and points appended earlier keep the mapping they were given.
  float mapY(float y) {
    if (!m_map.prepared()) m_map.prepare(m_hStems, m_vStems, m_mask, m_yOffset, m_zones);
    return m_map.map(y);
  }
  void ensureOpen() {
    if (m_open) return;
    m_path.append(0, mapY(0), imaging::kMoveTo);
    m_open = true;
  }
  // Appends nothing when no subpath is open, so callers need not test first.
  void closeSubpath() {
    if (!m_open) return;
    m_path.append(0, 0, imaging::kClose);
    m_open = false;
  }
  void moveTo(float dx, float dy);
  void lineTo(float dx, float dy) {
    ensureOpen();
    m_x += dx;
    m_y += dy;
    m_path.append(mapX(m_x, m_y), mapY(m_y), imaging::kLineTo);
  }
  void curveTo(float dx1, float dy1, float dx2, float dy2, float dx3, float dy3) {
    ensureOpen();
    float x1 = m_x + dx1, y1 = m_y + dy1;
    float x2 = x1 + dx2, y2 = y1 + dy2;
    m_x = x2 + dx3;
    m_y = y2 + dy3;
    appendCurve(x1, y1, x2, y2, m_x, m_y);
  }
  // Takes absolute points in font units. The slant term of mapX uses the unhinted y, so hinting
  // moves a point vertically without shifting its x.
  void appendCurve(float x1, float y1, float x2, float y2, float x3, float y3) {
    float Y1 = mapY(y1), Y2 = mapY(y2), Y3 = mapY(y3);
    m_path.append(mapX(x1, y1), Y1, imaging::kCurve);
    m_path.append(mapX(x2, y2), Y2, imaging::kCurve);
    m_path.append(mapX(x3, y3), Y3, imaging::kCurve);
  }

  // Operators.
  bool execute(uint8_t op);
  bool escape(uint8_t op);
  void readStems(StemList& list);
  // The width operand sits below the others, at the bottom of the stack, and is a difference from
  // nominalWidthX. Only the first one counts; a later spare operand leaves the width alone.
  void setWidthFromOdd(bool odd) {
    if (odd && m_width == kWidthUnset) m_width = m_dict.nominalWidthX + m_stack.at(0);
  }
  void lines(bool startHorizontal);
  void alternatingCurves(bool startHorizontal);
  void hintMask(bool counterMask);
  void callSubroutine(bool global);
  bool endChar();
  void seac();
  void callOtherSubr();
  void blend();
  void blendOtherSubr(int results);
  void flex(const uint8_t (&pattern)[12], bool flex1);
  // Runs a component glyph of an accented character.
  void runComponent(CharstringLocation location, float startX, float startY);

  // Raises at the end of the current byte range, so a number or escape cut short is an error
  // instead of a read past the program or subroutine.
  [[nodiscard]] uint8_t nextByte() {
    if (m_p >= m_end) raiseMalformedData();
    return *m_p++;
  }

  CffFontProgram& m_program;
  FontStream& m_stream;
  imaging::Path& m_path;
  const CffPrivateDict& m_dict;
  HintFrame m_frame;
  bool m_nested;
  bool m_type1 = false;
  // Must stay declared before the stem lists: members are initialised in declaration order, and
  // both lists are constructed from this reference.
  TransientHeap& m_heap;
  CharstringStack m_stack;
  // Carries values from callOtherSubr to escape operator 17, which moves them one at a time to the
  // operand stack. It survives the clearing of that stack.
  CharstringStack m_results;
  // Absolute x, y pairs in font units, gathered by moveTo while m_flexMode is set.
  CharstringStack m_flexPoints;
  StemList m_hStems;
  StemList m_vStems;
  HintMask m_mask;
  bool m_explicitMask = false;  // the mask came from a hintmask operator
  BlueZones m_zones;
  VerticalHintMap m_map;
  float m_x, m_y;
  float m_startX;
  float m_yOffset;
  float m_width = kWidthUnset;
  float m_op15Shift = 0;
  bool m_open = false;
  bool m_flexMode = false;
  int32_t m_globalBias = 0;
  int32_t m_localBias = 0;
  int m_depth = 0;
  Frame m_frames[kMaxSubroutineDepth + 1] = {};
  const uint8_t* m_p = nullptr;
  const uint8_t* m_end = nullptr;
};

void CharstringRun::run(CharstringLocation location) {
  const uint8_t* bytes = m_program.readBytes(m_stream, location);
  m_p = bytes;
  m_end = bytes + location.length;
  while (m_p < m_end) {
    uint8_t b = *m_p++;
    if (b >= 32) {
      if (b <= 246) {
        // One byte covers -107 to 107.
        m_stack.pushInteger(b - 139);
      } else if (b <= 254) {
        // Two bytes continue the range on both sides: 247 followed by 0 gives 108, and 254
        // followed by 255 gives -(3 * 256 + 255 + 108) = -1131.
        int32_t magnitude = (b < 251 ? b - 247 : b - 251) * 256 + nextByte() + 108;
        m_stack.pushInteger(b < 251 ? magnitude : -magnitude);
      } else {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | nextByte();
        auto value = static_cast<int32_t>(v);
        if (m_type1 && value <= 32000) {
          m_stack.pushInteger(value);
        } else {
          // In Type 2 the four bytes are a 16.16 fixed-point number: 0x00018000 is 98304, which
          // gives 1.5.
          m_stack.pushReal(static_cast<float>(value) / 65536.0f);
        }
      }
      continue;
    }
    if (b == 28) {
      int32_t hi = nextByte();
      int32_t lo = nextByte();
      // The cast to 16 bits restores the sign: bytes 0xff 0xfe give -2, not 65534.
      m_stack.pushInteger(static_cast<int16_t>((hi << 8) | lo));
      continue;
    }
    bool keep = b == 12 ? escape(nextByte()) : execute(b);
    // This test has to come before the loop condition is evaluated again, because m_end still
    // holds the old range when m_p is null.
    if (m_p == nullptr) return;  // the run ended (endchar)
    if (!keep) m_stack.clear();
  }
}

// Answers whether the operand stack is kept; sets m_p null to end the run.
bool CharstringRun::execute(uint8_t op) {
  const int n = m_stack.count();
  switch (op) {
    case 1:
    case 18:
      readStems(m_hStems);
      return false;
    case 3:
    case 23:
      readStems(m_vStems);
      return false;
    case 4:
      moveTo(0, m_stack.at(n - 1));
      // The width can be read after the move because the stack is cleared only once this operator
      // has returned. One operand is the move's own, so a second means a width lies beneath it.
      if (n > 1) setWidthFromOdd(true);
      return false;
    case 21:
      moveTo(m_stack.at(n - 2), m_stack.at(n - 1));
      if (n > 2) setWidthFromOdd(true);
      return false;
    case 22:
      moveTo(m_stack.at(n - 1), 0);
      if (n > 1) setWidthFromOdd(true);
      return false;
    case 15:
      moveTo(m_stack.at(n - 2), m_stack.at(n - 1));
      m_x += m_op15Shift;
      return false;
    case 5:
      if (n % 2 != 0) raiseMalformedData();
      for (int i = 0; i < n; i += 2) lineTo(m_stack.at(i), m_stack.at(i + 1));
      return false;
    case 6:
    case 7:
      lines(op == 6);
      return false;
    case 8: {
      if (n < 6) raiseMalformedData();
      for (int i = 0; i + 6 <= n; i += 6) {
        curveTo(m_stack.at(i), m_stack.at(i + 1), m_stack.at(i + 2), m_stack.at(i + 3),
                m_stack.at(i + 4), m_stack.at(i + 5));
      }
      return false;
    }
    case 24: {
      int i = 0;
      // Stops while two operands remain for the closing line: 14 operands give curves at 0 and 6,
      // then a line from 12 and 13.
      for (; n - i >= 8; i += 6) {
        curveTo(m_stack.at(i), m_stack.at(i + 1), m_stack.at(i + 2), m_stack.at(i + 3),
                m_stack.at(i + 4), m_stack.at(i + 5));
      }
      lineTo(m_stack.at(i), m_stack.at(i + 1));
      return false;
    }
    case 25: {
      if (n < 6) raiseMalformedData();
      int i = 0;
      // The reverse arrangement, with lines first and the last six operands kept for the curve: 10
      // operands give two lines and a curve starting at operand 4.
      for (; n - i > 6; i += 2) lineTo(m_stack.at(i), m_stack.at(i + 1));
      curveTo(m_stack.at(i), m_stack.at(i + 1), m_stack.at(i + 2), m_stack.at(i + 3),
              m_stack.at(i + 4), m_stack.at(i + 5));
      return false;
    }
    case 26: {
      int i = 0;
      float dx1 = 0;
      // An odd count means a leading cross-direction delta, which bends the start of the first
      // curve only; it is reset to 0 after that curve.
      if (n % 2 == 1) dx1 = m_stack.at(i++);
      for (; i + 4 <= n; i += 4) {
        curveTo(dx1, m_stack.at(i), m_stack.at(i + 1), m_stack.at(i + 2), 0, m_stack.at(i + 3));
        dx1 = 0;
      }
      return false;
    }
    case 27: {
      int i = 0;
      float dy1 = 0;
      if (n % 2 == 1) dy1 = m_stack.at(i++);
      for (; i + 4 <= n; i += 4) {
        curveTo(m_stack.at(i), dy1, m_stack.at(i + 1), m_stack.at(i + 2), m_stack.at(i + 3), 0);
        dy1 = 0;
      }
      return false;
    }
    case 30:
    case 31:
      alternatingCurves(op == 31);
      return false;
    case 9:
      closeSubpath();
      return false;
    case 10:
    case 29:
      callSubroutine(op == 29);
      // The stack is kept across call and return, since a subroutine may use operands its caller
      // pushed or leave some for it.
      return true;
    case 11:
      if (m_depth == 0) raiseMalformedData();
      --m_depth;
      m_p = m_frames[m_depth].p;
      m_end = m_frames[m_depth].end;
      return true;
    case 13: {
      float width = m_stack.at(n - 1);
      float sbx = m_stack.at(n - 2);
      (void)width;
      // The side bearing is added to the run's start, not to the current x, so an accent's
      // displaced origin carries through to its first point.
      m_x = m_startX + sbx;
      closeSubpath();
      m_path.append(mapX(m_x, m_y), mapY(m_y), imaging::kMoveTo);
      m_open = true;
      return false;
    }
    case 14:
      return endChar();
    case 16:
      blend();
      return true;
    case 19:
    case 20:
      hintMask(op == 20);
      return false;
    default:
      return false;  // reserved operators drop their operands
  }
}

bool CharstringRun::escape(uint8_t op) {
  switch (op) {
    case 1:
    case 2:
      m_map.unprepare();
      m_mask.active = false;
      m_explicitMask = false;
      return false;
    case 6:
      seac();
      return false;
    case 7: {
      m_stack.pop();
      m_op15Shift = m_stack.popNumber();
      return false;
    }
    case 12: {
      float b = m_stack.popNumber();
      float a = m_stack.popNumber();
      // A zero divisor gives 0 instead of an infinite or undefined operand.
      m_stack.pushReal(b == 0 ? 0.0f : a / b);
      return true;
    }
    case 16:
      callOtherSubr();
      return true;
    case 17: {
      if (m_results.count() == 0) raiseMalformedData();
      // Each of these operators moves one value, so a program repeats it to fetch several results,
      // the last one pushed coming first.
      m_stack.push(m_results.pop());
      return true;
    }
    case 33: {
      m_y = m_stack.popNumber();
      m_x = m_stack.popNumber();
      return false;
    }
    case 34: flex(kHflex, false); return false;
    case 35: flex(kFlex, false); return false;
    case 36: flex(kHflex1, false); return false;
    case 37: flex(kFlex1, true); return false;
    default:
      return false;
  }
}

void CharstringRun::moveTo(float dx, float dy) {
  m_x += dx;
  m_y += dy;
  // During a flex the moves only record where the point went. Appending them would break the
  // subpath that the two flex curves have to continue.
  if (m_flexMode) {
    m_flexPoints.pushReal(m_x);
    m_flexPoints.pushReal(m_y);
    return;
  }
  closeSubpath();
  m_path.append(mapX(m_x, m_y), mapY(m_y), imaging::kMoveTo);
  m_open = true;
}

// Each pair is a distance from the previous stem's upper edge and a thickness, with the edge
// starting at 0 for every operator. Operands 10 20 30 40 give stems 10 to 30 and 60 to 100. With
// an odd count the first operand is the width and the pairs start at index 1.
void CharstringRun::readStems(StemList& list) {
  const int n = m_stack.count();
  int i = n % 2;
  setWidthFromOdd(i == 1);
  float edge = 0;
  for (; i < n; i += 2) {
    float lower = edge + m_stack.at(i);
    float upper = lower + m_stack.at(i + 1);
    list.push(Stem{lower, upper});
    edge = upper;
  }
  // Stems declared before any hint mask join the implicit all-hints mask:
  // the map is rebuilt with them at its next use.
  if (!m_explicitMask) {
    m_map.unprepare();
    m_mask.active = false;
  }
}

void CharstringRun::lines(bool horizontal) {
  const int n = m_stack.count();
  for (int i = 0; i < n; ++i, horizontal = !horizontal) {
    if (horizontal) {
      lineTo(m_stack.at(i), 0);
    } else {
      lineTo(0, m_stack.at(i));
    }
  }
}

void CharstringRun::alternatingCurves(bool horizontal) {
  const int n = m_stack.count();
  if (n < 4) raiseMalformedData();
  for (int i = 0; i + 4 <= n; i += 4, horizontal = !horizontal) {
    // A fifth operand is taken only when exactly five are left, so it bends the end of the last
    // curve: with 9 operands the first curve gets 0 and the second gets operand 8.
    float extra = n - i == 5 ? m_stack.at(i + 4) : 0;
    if (horizontal) {
      curveTo(m_stack.at(i), 0, m_stack.at(i + 1), m_stack.at(i + 2), extra, m_stack.at(i + 3));
    } else {
      curveTo(0, m_stack.at(i), m_stack.at(i + 1), m_stack.at(i + 2), m_stack.at(i + 3), extra);
    }
  }
}

void CharstringRun::hintMask(bool counterMask) {
  // Operands still waiting here are vertical stems given without an operator of their own. They
  // must be read before counting, because the count decides how many mask bytes follow.
  if (m_stack.count() > 0) readStems(m_vStems);
  uint32_t count = m_hStems.count() + m_vStems.count();
  if (count > HintMask::kMaxHints) raiseMalformedData();
  uint32_t bytes = (count + 7) / 8;
  if (static_cast<uint32_t>(m_end - m_p) < bytes) raiseMalformedData();
  // A counter mask does not affect the map, but its bytes must be stepped over or they would run
  // as operators.
  if (counterMask) {
    m_p += bytes;
    return;
  }
  std::memset(m_mask.bytes, 0, sizeof m_mask.bytes);
  std::memcpy(m_mask.bytes, m_p, bytes);
  m_p += bytes;
  // Clears the padding bits after the last hint. With 10 hints, 0xff00 >> 2 is 0x3fc0, whose low
  // byte 0xc0 keeps the top two bits of byte 1.
  if (count % 8 != 0) m_mask.bytes[count / 8] &= static_cast<uint8_t>(0xff00 >> (count % 8));
  m_mask.active = true;
  m_mask.hintCount = count;
  m_explicitMask = true;
  // Prepared at once, because readStems no longer invalidates the map after an explicit mask.
  m_map.prepare(m_hStems, m_vStems, m_mask, m_yOffset, m_zones);
}

void CharstringRun::callSubroutine(bool global) {
  if (m_depth >= kMaxSubroutineDepth) raiseMalformedData();
  int32_t number = m_stack.popInteger();
  CharstringLocation location;
  const uint8_t* bytes;
  if (global) {
    location = m_program.getGlobalSubrLocation(m_stream, static_cast<uint32_t>(number + m_globalBias));
    bytes = m_program.readGlobalSubrBytes(m_stream, location);
  } else {
    location = m_program.getLocalSubrLocation(m_stream, m_dict,
                                              static_cast<uint32_t>(number + m_localBias));
    bytes = m_program.readLocalSubrBytes(m_stream, location);
  }
  // m_p is already past the call operator, so the saved frame resumes at the caller's next byte.
  // It is saved after the lookup, leaving the depth unchanged if that raises.
  m_frames[m_depth++] = Frame{m_p, m_end};
  m_p = bytes;
  m_end = bytes + location.length;
}

bool CharstringRun::endChar() {
  const int n = m_stack.count();
  int first = 0;
  // Besides the optional width, this operator takes either nothing or four accent operands, so
  // counts of 1 and 5 are the ones that include a width.
  if (n == 1 || n == 5) {
    if (m_width == kWidthUnset) m_width = m_dict.nominalWidthX + m_stack.at(0);
    first = 1;
  }
  if (m_width == kWidthUnset) m_width = m_dict.defaultWidthX;
  closeSubpath();
  if (m_type1 || n - first < 4) {
    m_p = nullptr;
    return false;
  }
  // A component may not itself be composed of components, which bounds the nesting of runs at two
  // and rules out a glyph that includes itself.
  if (m_nested) raiseMalformedData();
  float adx = m_stack.at(first), ady = m_stack.at(first + 1);
  const Operand& base = m_stack.cell(first + 2);
  const Operand& accent = m_stack.cell(first + 3);
  if (base.isReal || accent.isReal) raiseMalformedData();
  auto componentLocation = [&](int32_t code) {
    uint32_t glyph = m_program.glyphForStandardCode(static_cast<uint32_t>(code));
    return cffIndexEntry(m_stream, m_program.charStringsIndex(), glyph);
  };
  CharstringLocation accentLocation = componentLocation(accent.integer);
  CharstringLocation baseLocation = componentLocation(base.integer);
  runComponent(accentLocation, adx, ady);
  runComponent(baseLocation, 0, 0);
  m_p = nullptr;
  return false;
}

void CharstringRun::seac() {
  if (m_nested) raiseMalformedData();
  // Operands come off in reverse of the order they were pushed: asb, adx, ady, base, accent.
  int32_t accent = m_stack.popInteger();
  int32_t base = m_stack.popInteger();
  float ady = m_stack.popNumber();
  float adx = m_stack.popNumber();
  float asb = m_stack.popNumber();
  m_x = adx;
  m_y = ady;
  uint32_t accentGlyph = m_program.glyphForStandardCode(static_cast<uint32_t>(accent));
  uint32_t baseGlyph = m_program.glyphForStandardCode(static_cast<uint32_t>(base));
  if (accentGlyph >= m_program.charStringsIndex().count ||
      baseGlyph >= m_program.charStringsIndex().count) {
    raiseMalformedData();
  }
  CharstringLocation accentLocation = m_program.getCharstringLocation(m_stream, accentGlyph);
  CharstringLocation baseLocation = m_program.getCharstringLocation(m_stream, baseGlyph);
  // The accent's own side bearing sets its x: its origin moves by the offset
  // between the two side bearings.
  runComponent(accentLocation, adx - asb, ady);
  runComponent(baseLocation, 0, 0);
}

// The subpath is closed first because the nested run tracks its own open state and cannot close
// one begun here. The start x adds to this run's own, while startY is passed on as given.
void CharstringRun::runComponent(CharstringLocation location, float startX, float startY) {
  closeSubpath();
  m_program.runCharstring(m_stream, m_path, location, m_dict, m_frame, true, m_startX + startX,
                          startY);
}

void CharstringRun::callOtherSubr() {
  int32_t number = m_stack.popInteger();
  int32_t count = m_stack.popInteger();
  (void)count;
  switch (number) {
    case 0: {
      m_stack.pop();
      m_stack.pop();
      m_stack.pop();
      // Seven recorded moves make 14 values. The first pair is a reference point and is not drawn;
      // the other six are the control and end points of two curves.
      if (m_flexPoints.count() < 14) raiseMalformedData();
      auto p = [&](int i) { return m_flexPoints.at(i); };
      ensureOpen();
      appendCurve(p(2), p(3), p(4), p(5), p(6), p(7));
      appendCurve(p(8), p(9), p(10), p(11), p(12), p(13));
      // y is pushed before x so that the results come off as x, then y, the order in which escape
      // operator 33 expects them on the stack.
      m_results.pushReal(m_y);
      m_results.pushReal(m_x);
      m_flexMode = false;
      m_stack.clear();
      break;
    }
    case 1:
      m_flexPoints.clear();
      m_flexMode = true;
      m_stack.clear();
      break;
    case 3: {
      // Hint replacement: the old stems go, and those declared next are used for the points that
      // follow. The operand is handed back as a result, so the program can fetch it and call the
      // subroutine it names.
      m_hStems.clear();
      m_vStems.clear();
      m_map.unprepare();
      m_mask.active = false;
      m_explicitMask = false;
      m_results.push(m_stack.pop());
      m_stack.clear();
      break;
    }
    case 14: blendOtherSubr(1); break;
    case 15: blendOtherSubr(2); break;
    case 16: blendOtherSubr(3); break;
    case 17: blendOtherSubr(4); break;
    case 18: blendOtherSubr(6); break;
    default:
      m_stack.clear();
      break;
  }
}

// Combines four masters. The stack holds n base values followed by three deltas for each, and the
// results replace the base values. With n = 2 and 8 operands, value 0 uses deltas 2 to 4 and value
// 1 uses deltas 5 to 7. w[0] is not needed because the deltas are relative to the first master.
void CharstringRun::blend() {
  int32_t n = m_stack.popInteger();
  const int count = m_stack.count();
  // The product is formed in 64 bits, so a huge n fails the test instead of wrapping round and
  // passing it.
  if (!m_program.m_hasWeights || n < 0 || int64_t{n} * 4 > count) raiseMalformedData();
  const int base = count - 4 * n;
  const auto& w = m_program.m_weights;
  for (int i = 0; i < n; ++i) {
    int d = base + n + 3 * i;
    float value = m_stack.at(base + i) + w[1] * m_stack.at(d) + w[2] * m_stack.at(d + 1) +
                  w[3] * m_stack.at(d + 2);
    Operand& cell = m_stack.cell(base + i);
    cell.real = value;
    cell.isReal = true;
  }
  m_stack.drop(3 * n);
}

void CharstringRun::blendOtherSubr(int n) {
  const int count = m_stack.count();
  if (!m_program.m_hasWeights || 4 * n > count) raiseMalformedData();
  const int base = count - 4 * n;
  const auto& w = m_program.m_weights;
  // Runs from last to first because m_results is a stack: the program then fetches value 0 first
  // and rebuilds the values in order.
  for (int i = n - 1; i >= 0; --i) {
    int d = base + n + 3 * i;
    m_results.pushReal(m_stack.at(base + i) + w[1] * m_stack.at(d) + w[2] * m_stack.at(d + 1) +
                       w[3] * m_stack.at(d + 2));
  }
  m_stack.drop(4 * n);
}

void CharstringRun::flex(const uint8_t (&pattern)[12], bool flex1) {
  ensureOpen();
  float d[12];
  int next = 0;
  for (int i = 0; i < 12; ++i) d[i] = pattern[i] ? m_stack.at(next++) : 0;
  const float x0 = m_x, y0 = m_y;
  float px[7], py[7];
  px[0] = x0;
  py[0] = y0;
  for (int i = 1; i <= 6; ++i) {
    px[i] = px[i - 1] + d[2 * (i - 1)];
    py[i] = py[i - 1] + d[2 * (i - 1) + 1];
  }
  // A missing dy5 means that the fifth point returns to the starting height, not that it stays
  // level with the fourth, so the running sum is overwritten.
  if (!pattern[9]) py[5] = y0;
  if (flex1) {
    float last = m_stack.at(next);
    // The single last operand extends the larger overall displacement, and the other coordinate
    // returns to the start. If the first five deltas add up to (100, 20), the end point is (px[5]
    // + last, y0).
    if (std::fabs(px[5] - x0) > std::fabs(py[5] - y0)) {
      px[6] = px[5] + last;
      py[6] = y0;
    } else {
      px[6] = x0;
      py[6] = py[5] + last;
    }
  } else if (!pattern[11]) {
    py[6] = y0;
  }
  appendCurve(px[1], py[1], px[2], py[2], px[3], py[3]);
  appendCurve(px[4], py[4], px[5], py[5], px[6], py[6]);
  m_x = px[6];
  m_y = py[6];
}

void CffFontProgram::runCharstring(FontStream& stream, imaging::Path& path,
                                   CharstringLocation location, const CffPrivateDict& dict,
                                   const HintFrame& frame, bool nested, float startX,
                                   float startY) {
  TransientHeap& heap = context().transientHeap();
  // The run carries three operand stacks and its frames, so it is placed on the transient heap and
  // not on the call stack. Its destructor is not called; a member owning anything outside that
  // heap would not release it.
  auto* run = static_cast<CharstringRun*>(heap.alloc(sizeof(CharstringRun)));
  new (run) CharstringRun(*this, stream, path, dict, frame, nested, startX, startY);
  run->run(location);
}

void CffFontProgram::getGlyphOutline(imaging::Path& path, imaging::Matrix& residual,
                                     uint32_t glyph, const imaging::Matrix& m) {
  auto sign = [](float v) { return v > 0 ? 1.0f : -1.0f; };
  HintFrame frame;
  // Hinting needs font y to map to one device axis, so the frame takes the positive scales and the
  // residual keeps flips and axis swaps. For a = -2, c = 0.5, d = 3 the frame is (2, -0.5, 3), and
  // the residual's -1 turns 2x - 0.5y back into -2x + 0.5y.
  if (m.b == 0) {
    frame = HintFrame{std::fabs(m.a), m.c * sign(m.a), std::fabs(m.d)};
    residual = imaging::Matrix{sign(m.a), 0, 0, sign(m.d), 0, 0};
  } else if (m.a == 0) {
    frame = HintFrame{std::fabs(m.b), m.d * sign(m.b), std::fabs(m.c)};
    residual = imaging::Matrix{0, sign(m.b), sign(m.c), 0, 0, 0};
  } else {
    // With a and b both nonzero the outline stays in font units and the residual carries the whole
    // linear part.
    frame = HintFrame{1, 0, 1};
    residual = imaging::Matrix{m.a, m.b, m.c, m.d, 0, 0};
  }
  if (m_dicts.empty()) return;
  FontStream stream(source());
  const uint32_t glyphs = m_charStrings.count;
  uint32_t index = glyph;
  if (isCidKeyed() && !m_identityCharset && !m_glyphSelector) {
    // A CID that no range covers stays at glyph 0. A range with firstId 100, count 5 and
    // firstGlyph 20 maps CID 103 to glyph 23; a range with count 0 ends the table.
    index = 0;
    for (const CharsetRange* range = m_charset; range != nullptr && range->count != 0; ++range) {
      int64_t cid = glyph;
      if (range->firstId <= cid && cid < int64_t{range->firstId} + range->count) {
        index = static_cast<uint32_t>(range->firstGlyph + (cid - range->firstId));
        break;
      }
    }
  }
  bool clamped = false;
  if (index >= glyphs) {
    index = 0;
    clamped = true;
  }
  // Asking for glyph 0 directly leaves the path empty in such a font, whereas an index out of
  // range falls back to glyph 0 and draws it. The clamped flag tells the two apart.
  if (!isCidKeyed() && m_charstringType == 2 && index == 0 && !clamped) return;
  const CffPrivateDict& dict = dictForGlyph(index);
  CharstringLocation location = getCharstringLocation(stream, index);
  runCharstring(stream, path, location, dict, frame, false, 0, 0);
}

}  // namespace quorrin::fonts
