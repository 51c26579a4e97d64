// The path-data and point-list parsers.
#include <string>

#include "foundation/scanner.h"
#include "foundation/value_parsers.h"
#include "style/css_text_internal.h"
#include "style/svg_path.h"
#include "style/svg_value_parsers.h"

namespace svg {
namespace {

using uft::Value;

// Reads the numbers and flags of path data: each after blanks and at most
// one comma.
class NumberReader {
 public:
  // The text is not copied, so it must outlive the reader.
  NumberReader(const char* begin, const char* end) : m_p(begin), m_end(end) {}

  bool number(float* out) {
    const char* start = uft::skipSpacesAndComma(m_p, nullptr, m_end);
    double value = 0;
    const char* stop = uft::parseDouble(start, &value, m_end);
    // The position moves only after a successful read, so a failed one leaves separators and item
    // in place for the next attempt.
    if (stop == start) return false;
    *out = css::narrowToFloat(value);
    m_p = stop;
    return true;
  }
  // An arc flag: one "0" or "1", which needs no separator after it.
  bool flag(float* out) {
    // Taking a single character lets flags run into what follows: in "a5 5 0 0110 10" the flags
    // are 0 and 1 and the end point is 10 10.
    const char* start = uft::skipSpacesAndComma(m_p, nullptr, m_end);
    if (start == m_end || (*start != '0' && *start != '1')) return false;
    *out = *start == '1' ? 1.0f : 0.0f;
    m_p = start + 1;
    return true;
  }
  // The next command letter, or 0 when the next item is not a letter (a
  // number repeating the previous command, or the end).
  char letter() {
    // Only blanks are skipped here, so a comma in front of a letter makes the result 0.
    const char* start = uft::skipSpaces(m_p, m_end);
    if (start == m_end || !css::isAsciiLetter(*start)) return 0;
    m_p = start + 1;
    return *start;
  }
  bool atEnd() const { return uft::skipSpaces(m_p, m_end) == m_end; }

 private:
  const char* m_p;
  const char* m_end;
};

struct Point {
  float x = 0;
  float y = 0;
};

// Normalises path data command by command into a PathBuffer.
class PathDataReader {
 public:
  PathDataReader(const char* begin, const char* end) : m_numbers(begin, end) {}

  Value read() {
    char command = m_numbers.letter();
    // Path data has to begin with a move; other text, empty text included, gives null.
    if (command != 'M' && command != 'm') return Value();
    while (command != 0) {
      // An error ends the reading but keeps the commands before it: "M 0 0 L 10" gives the path "M
      // 0 0". This works because each case reads all its numbers before it touches the buffer.
      if (!readCommand(command)) break;
      char next = m_numbers.letter();
      if (next == 0) {
        // A close consumes no numbers, so repeating it for numbers that follow would loop forever.
        if (m_numbers.atEnd() || command == 'Z' || command == 'z') break;
        // Further numbers repeat the command; after a move they are lines.
        next = command == 'M' ? 'L' : command == 'm' ? 'l' : command;
      }
      command = next;
    }
    return m_buffer.toPath();
  }

 private:
  bool readCommand(char command) {
    bool relative = command >= 'a';
    char upper = static_cast<char>(relative ? command - 32 : command);
    // Relative numbers, those of control points included, count from the point where the command
    // begins. "m 10 10 5 5" gives M 10 10 and then L 15 15.
    Point base = relative ? m_current : Point{};
    float v[7];
    switch (upper) {
      case 'M':
      case 'L':
        if (!numbers(v, 2)) return false;
        endAt(upper, base.x + v[0], base.y + v[1], {});
        // endAt has already moved the current point, so this stores the absolute start to which a
        // close returns.
        if (upper == 'M') m_start = m_current;
        return true;
      case 'H':
        if (!numbers(v, 1)) return false;
        // The y coordinate is written out although the text lacks it: after "M 5 7", "H 20" stores
        // 20 7.
        endAt('H', base.x + v[0], m_current.y, {});
        return true;
      case 'V':
        if (!numbers(v, 1)) return false;
        endAt('V', m_current.x, (relative ? m_current.y : 0) + v[0], {});
        return true;
      case 'C':
        if (!numbers(v, 6)) return false;
        curve('C', {base.x + v[0], base.y + v[1]}, {base.x + v[2], base.y + v[3]},
              {base.x + v[4], base.y + v[5]});
        return true;
      case 'S': {
        if (!numbers(v, 4)) return false;
        // After "C 0 10 10 10 10 0" the current point is (10, 0) and the last control point (10,
        // 10), so the first control point here is (10, -10). After a command that is not a cubic
        // there is nothing to mirror, and the current point serves.
        Point first = m_lastCubic ? reflected() : m_current;
        curve('S', first, {base.x + v[0], base.y + v[1]}, {base.x + v[2], base.y + v[3]});
        return true;
      }
      case 'Q':
        if (!numbers(v, 4)) return false;
        quadratic('Q', {base.x + v[0], base.y + v[1]}, {base.x + v[2], base.y + v[3]});
        return true;
      case 'T': {
        if (!numbers(v, 2)) return false;
        // The computed control point is stored in turn, so each T in a chain mirrors the one
        // before it.
        Point control = m_lastQuadratic ? reflected() : m_current;
        quadratic('T', control, {base.x + v[0], base.y + v[1]});
        return true;
      }
      case 'A':
        // The flags need their own reader, because number would take "01" as one number. For a
        // relative arc only the end point is offset; radii, rotation and flags stay as read.
        if (!numbers(v, 3) || !m_numbers.flag(&v[3]) || !m_numbers.flag(&v[4]) ||
            !numbers(v + 5, 2)) {
          return false;
        }
        endAt('A', base.x + v[5], base.y + v[6], {v[0], v[1], v[2], v[3], v[4]});
        return true;
      case 'Z':
        m_buffer.close();
        // A command after the close starts from here without a new move: in "M 1 1 L 5 1 Z l 2 0"
        // the last line ends at (3, 1).
        m_current = m_start;
        m_lastCubic = m_lastQuadratic = false;
        return true;
      default:
        return false;
    }
  }

  bool numbers(float* out, int count) {
    for (int i = 0; i < count; ++i) {
      if (!m_numbers.number(&out[i])) return false;
    }
    return true;
  }

  // The last control point mirrored about the current point.
  Point reflected() const {
    return {2 * m_current.x - m_control.x, 2 * m_current.y - m_control.y};
  }

  // A command whose floats are `before` then the end point.
  void endAt(char command, float x, float y, std::initializer_list<float> before) {
    // Seven is the largest need: the five leading floats of an arc and its end point.
    float floats[7];
    size_t n = 0;
    for (float f : before) floats[n++] = f;
    floats[n++] = x;
    floats[n++] = y;
    m_buffer.add(command, floats, n);
    m_current = {x, y};
    m_lastCubic = m_lastQuadratic = false;
  }

  void curve(char command, Point first, Point second, Point end) {
    const float floats[] = {first.x, first.y, second.x, second.y, end.x, end.y};
    m_buffer.add(command, floats, 6);
    // The second control point is the one next to the end, which a following S has to mirror.
    m_control = second;
    m_current = end;
    m_lastCubic = true;
    m_lastQuadratic = false;
  }

  void quadratic(char command, Point control, Point end) {
    const float floats[] = {control.x, control.y, end.x, end.y};
    m_buffer.add(command, floats, 4);
    m_control = control;
    m_current = end;
    m_lastCubic = false;
    m_lastQuadratic = true;
  }

  NumberReader m_numbers;
  PathBuffer m_buffer;
  Point m_current;
  Point m_start;
  // Holds the absolute control point of the last curve and is meaningful only while one of the
  // flags below is set. At most one is set, so an S after a Q, or a T after a C, does not mirror a
  // point of the wrong kind.
  Point m_control;
  bool m_lastCubic = false;
  bool m_lastQuadratic = false;
};

class PathDataParser final : public uft::ValueParser {
 public:
  Value parse(uft::ParseContext*, const Value& text) const override {
    // A value that is already a path is handed back as it is.
    if (Path::fromValue(text) != nullptr) return text;
    css::TextBytes bytes(text);
    return PathDataReader(bytes.begin(), bytes.end()).read();
  }
  const char* firstChars() const override { return nullptr; }
};

// Turns a list of points into one move followed by lines; the two kinds of list differ only in the
// closing command.
class PointListParser final : public uft::ValueParser {
 public:
  explicit PointListParser(bool close) : m_close(close) {}

  Value parse(uft::ParseContext*, const Value& text) const override {
    css::TextBytes bytes(text);
    NumberReader numbers(bytes.begin(), bytes.end());
    PathBuffer buffer;
    float x = 0;
    float y = 0;
    // A point is added only once both numbers are read, so "0,0 10,0 5" gives two points and drops
    // the last x. Reading stops in the same way at the first item that is not a number.
    while (numbers.number(&x) && numbers.number(&y)) {
      if (buffer.empty()) {
        buffer.moveTo(x, y);
      } else {
        buffer.lineTo(x, y);
      }
    }
    if (buffer.empty()) return Value();
    if (m_close) buffer.close();
    return buffer.toPath();
  }
  const char* firstChars() const override { return nullptr; }

 private:
  bool m_close;
};

}  // namespace

uft::ValueParser* pathDataParser() {
  // The one instance lives until the program ends and is not the caller's to delete.
  static PathDataParser parser;
  return &parser;
}

uft::ValueParser* polylinePointsParser() {
  static PointListParser parser(false);
  return &parser;
}

uft::ValueParser* polygonPointsParser() {
  static PointListParser parser(true);
  return &parser;
}

}  // namespace svg
