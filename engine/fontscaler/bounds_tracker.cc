/*
 * Gathers the box around an outline's points and, on request, the sign of its area. reset comes
 * first, then resetContour at each move and add for each segment; orientation closes an open
 * contour itself and changes no state.
 */
#include "fontscaler/bounds_tracker.h"

#include <limits>

namespace mtext::cts {

void BoundsTracker::reset(bool trackTurns) {
  m_minX = m_minY = std::numeric_limits<int32_t>::max();
  m_maxX = m_maxY = std::numeric_limits<int32_t>::min();
  m_started = false;
  m_trackTurns = trackTurns;
  m_signedArea = 0;
  m_contourOpen = false;
}

void BoundsTracker::resetContour() {
  // Closes the previous contour's area with the segment back to its start.
  if (m_contourOpen) {
    m_signedArea += double(m_lastX) * m_startY - double(m_startX) * m_lastY;
  }
  m_contourOpen = false;
}

void BoundsTracker::add(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
  m_started = true;
  if (toX < m_minX) m_minX = toX;
  if (toY < m_minY) m_minY = toY;
  if (toX > m_maxX) m_maxX = toX;
  if (toY > m_maxY) m_maxY = toY;
  if (!m_trackTurns) return;
  if (!m_contourOpen) {
    m_contourOpen = true;
    m_startX = fromX;
    m_startY = fromY;
  }
  // In double, as 32-bit products would overflow. The square (0,0), (1,0), (1,1), (0,1) sums to 2,
  // twice its area.
  m_signedArea += double(fromX) * toY - double(toX) * fromY;
  m_lastX = toX;
  m_lastY = toY;
}

int32_t BoundsTracker::orientation() const {
  if (!m_trackTurns) return 0;
  double area = m_signedArea;
  if (m_contourOpen) area += double(m_lastX) * m_startY - double(m_startX) * m_lastY;
  return area > 0 ? 1 : area < 0 ? -1 : 0;
}

}  // namespace mtext::cts
