#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

namespace svg {

// The struct type "svg::Path": path data normalised for drawing. commands
// is an atom of command letters, one per command; coordinates holds the
// floats of all commands in order. Every coordinate is absolute, whatever
// the letter: M and L (and H and V) carry 2 floats (the end point, both
// coordinates), C and S 6 (S with its first control point written out), Q
// and T 4 (T with its control point written out), A 7 (rx, ry, x-axis
// rotation in degrees, large-arc flag, sweep flag, end x, end y; flags 0 or
// 1), Z none.
struct Path {
  uft::Value commands;
  std::vector<float> coordinates;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // The payload when value is a path, else null.
  [[nodiscard]] static const Path* fromValue(const uft::Value& value);
  [[nodiscard]] size_t coordinateCount() const { return coordinates.size(); }

  // The rectangle "MLLLZ" through (x, y), (x + w, y), (x + w, y + h),
  // (x, y + h). A new value.
  [[nodiscard]] static uft::Value rectPath(float x, float y, float width, float height);
  // The plain rectangle when rx or ry is 0 or less; otherwise "MCLCLCLCZ"
  // with elliptic corners, clockwise from the top edge, rx limited to w / 2
  // and ry to h / 2, control distance 0.5522848 × radius. A new value.
  [[nodiscard]] static uft::Value roundedRectPath(float x, float y, float width, float height,
                                                  float rx, float ry);
  // The ellipse "MCCCCZ" around (cx, cy), starting at its top. A new value.
  [[nodiscard]] static uft::Value ellipsePath(float cx, float cy, float rx, float ry);
};

// A path under construction. Each call appends one command letter and its
// floats; toPath makes the value.
class PathBuffer {
 public:
  PathBuffer() = default;

  void moveTo(float x, float y) { add('M', {x, y}); }
  void lineTo(float x, float y) { add('L', {x, y}); }
  void curveTo(float x1, float y1, float x2, float y2, float x, float y) {
    add('C', {x1, y1, x2, y2, x, y});
  }
  void close() { m_commands.push_back('Z'); }
  // Any letter with its floats (the path-data parser's normalised commands).
  void add(char command, std::initializer_list<float> floats) {
    add(command, floats.begin(), floats.size());
  }
  void add(char command, const float* floats, size_t count);
  [[nodiscard]] bool empty() const { return m_commands.empty(); }
  // The number of commands.
  [[nodiscard]] size_t size() const { return m_commands.size(); }
  // A new svg::Path value of the commands so far.
  [[nodiscard]] uft::Value toPath() const;

 private:
  std::string m_commands;
  std::vector<float> m_coordinates;
};

}  // namespace svg
