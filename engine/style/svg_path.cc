/*
 * Builds path values for basic shapes and turns a path back into text. The shape functions feed a
 * PathBuffer one command at a time, and its toPath wraps the collected letters and floats into a
 * struct value whose descriptor carries the text hook. Letters and floats lie in separate lists,
 * so a reader walks both in step and must know how many floats belong to each letter.
 */
#include "style/svg_path.h"

#include <algorithm>

#include "foundation/struct_type.h"
#include "foundation/number_format.h"
#include "foundation/string.h"

namespace svg {
namespace {

using uft::Value;

// The distance of a quarter ellipse's control points from its ends, as a
// fraction of the radius.
constexpr float kQuarterControl = 0.5522848f;

// "M 0 0 L 10 0 Z": the letters, each followed by its floats.
Value pathString(const uft::StructDescriptor*, void* payload) {
  const Path* path = static_cast<const Path*>(payload);
  std::string text;
  // The index runs on across commands, since the floats of all commands form one flat list.
  size_t next = 0;
  const char* letters = path->commands.isString() ? uft::String::data(path->commands) : "";
  for (const char* p = letters; *p != '\0'; ++p) {
    if (!text.empty()) text.push_back(' ');
    text.push_back(*p);
    size_t count = 0;
    // For "MLZ" with {0, 0, 10, 0}, M takes the first two floats, L the next two and Z none. A
    // count that differs from what the builders store would shift every later command.
    switch (*p) {
      case 'M': case 'L': case 'H': case 'V': count = 2; break;
      case 'C': case 'S': count = 6; break;
      case 'Q': case 'T': count = 4; break;
      case 'A': count = 7; break;
      default: break;
    }
    for (size_t i = 0; i < count && next < path->coordinates.size(); ++i, ++next) {
      uft::NumberText number = uft::formatDouble(path->coordinates[next]);
      text.push_back(' ');
      text.append(number.text, number.length);
    }
  }
  return uft::String::fromBytes(text.data(), text.size());
}

}  // namespace

const uft::StructDescriptor* Path::descriptor() {
  // Built once, on first use; later calls return the same address.
  static const uft::StructDescriptor record = [] {
    uft::StructDescriptor made = uft::StructTypeOps<Path>::make("svg::Path");
    made.toString = pathString;
    return made;
  }();
  return &record;
}

const Path* Path::fromValue(const Value& value) {
  return uft::structPayload<Path>(value, descriptor());
}

Value Path::rectPath(float x, float y, float width, float height) {
  PathBuffer buffer;
  buffer.moveTo(x, y);
  buffer.lineTo(x + width, y);
  buffer.lineTo(x + width, y + height);
  buffer.lineTo(x, y + height);
  buffer.close();
  return buffer.toPath();
}

Value Path::roundedRectPath(float x, float y, float w, float h, float rx, float ry) {
  if (rx <= 0 || ry <= 0) return rectPath(x, y, w, h);
  // With w = 10 and rx = 8 the radius becomes 5: the two corners of an edge then meet at its
  // middle instead of overlapping.
  rx = std::min(rx, w / 2);
  ry = std::min(ry, h / 2);
  // With rx = 10, kx is about 5.52, so the first control point of the top right corner lies about
  // 4.48 short of the right edge.
  float kx = kQuarterControl * rx;
  float ky = kQuarterControl * ry;
  float r = x + w;
  float b = y + h;
  PathBuffer buffer;
  buffer.moveTo(r - rx, y);
  buffer.curveTo(r - rx + kx, y, r, y + ry - ky, r, y + ry);
  buffer.lineTo(r, b - ry);
  buffer.curveTo(r, b - ry + ky, r - rx + kx, b, r - rx, b);
  buffer.lineTo(x + rx, b);
  buffer.curveTo(x + rx - kx, b, x, b - ry + ky, x, b - ry);
  buffer.lineTo(x, y + ry);
  buffer.curveTo(x, y + ry - ky, x + rx - kx, y, x + rx, y);
  buffer.close();
  return buffer.toPath();
}

Value Path::ellipsePath(float cx, float cy, float rx, float ry) {
  float kx = kQuarterControl * rx;
  float ky = kQuarterControl * ry;
  PathBuffer buffer;
  buffer.moveTo(cx, cy - ry);
  buffer.curveTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
  buffer.curveTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
  buffer.curveTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
  buffer.curveTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
  buffer.close();
  return buffer.toPath();
}

void PathBuffer::add(char command, const float* floats, size_t count) {
  // The count must be the one that belongs to the letter, because pathString finds a command's
  // floats by counting alone.
  m_commands.push_back(command);
  m_coordinates.insert(m_coordinates.end(), floats, floats + count);
}

Value PathBuffer::toPath() const {
  Value commands = uft::String::atomFromBytes(m_commands.data(), m_commands.size());
  return uft::makeStruct<Path>(Path::descriptor(), commands, m_coordinates);
}

}  // namespace svg
