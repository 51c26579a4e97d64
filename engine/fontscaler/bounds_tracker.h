#pragma once

#include <cstdint>

namespace mtext::cts {

// Bounds of the points of an outline and, when asked, its orientation.
class BoundsTracker {
 public:
  void reset(bool trackTurns);
  // At every move: a new contour starts.
  void resetContour();
  void add(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
  // 1 counter-clockwise (y up), -1 clockwise, 0 unknown or without tracking.
  int32_t orientation() const;
  bool started() const { return m_started; }
  int32_t minX() const { return m_minX; }
  int32_t minY() const { return m_minY; }
  int32_t maxX() const { return m_maxX; }
  int32_t maxY() const { return m_maxY; }

 private:
  int32_t m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
  bool m_started = false;
  bool m_trackTurns = false;
  double m_signedArea = 0;  // twice the enclosed area, summed over contours
  bool m_contourOpen = false;
  int32_t m_startX = 0, m_startY = 0, m_lastX = 0, m_lastY = 0;
};

}  // namespace mtext::cts
