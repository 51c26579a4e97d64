/*
 * Turns path segments into a flat run of 32-bit words in the client's buffer, converting curves to
 * the form chosen in `begin`. The segment methods lead to `record`, which writes the words, counts
 * the segment and feeds the bounds tracker. Once the buffer is nearly full, the words go to an
 * overflow list that `end` joins to the buffer. The calls must come in the order `init`, `begin`,
 * segments, `end`; `begin` may then start another outline.
 */
#include "fontscaler/outline_recorder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fontscaler/curve_flattening_internal.h"

namespace mtext::cts {

void OutlineRecorder::init(ClientMemory* memory, int32_t* status) {
  m_memory = memory;
  m_status = status;
  m_overflowWords.init(memory, status, sizeof(int32_t));
}

void OutlineRecorder::destroy() { m_overflowWords.release(); }

// Keeps the outline pointer, so the record must outlive the segment calls, which count into it.
void OutlineRecorder::begin(GlyphOutline* outline, int32_t curveForm, bool trackTurns) {
  m_outline = outline;
  m_curveForm = curveForm;
  uintptr_t start = reinterpret_cast<uintptr_t>(outline->buffer);
  // Only whole words are usable: a capacity of 30 bytes counts as 28. A missing buffer or negative
  // capacity gives 0, which sends every record to the overflow list.
  uintptr_t size = outline->buffer == nullptr || outline->capacity < 0 ? 0 : uintptr_t(outline->capacity) / 4 * 4;
  if (start + size < start) {
    setError(m_status, kStatusRecorderAddressRange);
    size = 0;
  }
  m_write = outline->buffer;
  m_end = outline->buffer == nullptr ? nullptr : outline->buffer + size / 4;
  m_written = 0;
  m_overflow = false;
  m_overflowWords.clear();
  outline->moves = outline->lines = outline->quadratics = outline->cubics = 0;
  outline->wordCount = 0;
  m_tracker.reset(trackTurns);
}

// Makes no room check of its own; `record` decides before the first word, so a record is never
// split between buffer and list.
void OutlineRecorder::writeWord(int32_t word) {
  if (!m_overflow) {
    *m_write++ = word;
    ++m_written;
  } else {
    m_overflowWords.push(&word);
  }
}

// The largest record, a cubic, takes 7 words or 28 bytes. In a 60-byte buffer three 12-byte lines
// fit, leaving 24 bytes, and the fourth overflows. The flag then stays set, which keeps the
// records in order.
void OutlineRecorder::record(const PathSegment& s) {
  const int32_t points = s.kind == PathSegment::kCubic ? 3 : s.kind == PathSegment::kQuadratic ? 2 : 1;
  // A record goes to the client buffer only while more than 28 bytes remain.
  if (!m_overflow && (m_write == nullptr || (m_end - m_write) * 4 <= 28)) m_overflow = true;
  writeWord(s.kind);
  const int32_t coords[6] = {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3};
  for (int32_t i = 0; i < 2 * points; ++i) writeWord(coords[i]);
  switch (s.kind) {
    case PathSegment::kMove:
      ++m_outline->moves;
      m_tracker.resetContour();
      // A move draws nothing from x0, y0, so the new point is passed as both ends.
      m_tracker.add(s.x1, s.y1, s.x1, s.y1);
      break;
    case PathSegment::kLine:
      ++m_outline->lines;
      m_tracker.add(s.x0, s.y0, s.x1, s.y1);
      break;
    case PathSegment::kQuadratic:
      ++m_outline->quadratics;
      m_tracker.add(s.x0, s.y0, s.x1, s.y1);
      m_tracker.add(s.x1, s.y1, s.x2, s.y2);
      break;
    default:
      ++m_outline->cubics;
      m_tracker.add(s.x0, s.y0, s.x1, s.y1);
      m_tracker.add(s.x1, s.y1, s.x2, s.y2);
      m_tracker.add(s.x2, s.y2, s.x3, s.y3);
      break;
  }
}

void OutlineRecorder::moveTo(const PathSegment& s) { record(s); }
void OutlineRecorder::lineTo(const PathSegment& s) { record(s); }

void OutlineRecorder::quadTo(const PathSegment& s) {
  if (m_curveForm == kQuadratic || m_curveForm == kAsGiven) {
    record(s);
    return;
  }
  curveTo(quadraticToCubic(s));
}

void OutlineRecorder::curveTo(const PathSegment& s) {
  if (m_curveForm == kLines) {
    if (!flattenCubic(this, s, 0)) setError(m_status, kStatusRecorderFlatten);
  } else if (m_curveForm == kQuadratic) {
    cubicToQuadratics(s);
  } else {
    record(s);
  }
}

// Uses up to 15 quadratics, more the further the cubic is from being one. With h = 300 the loop
// passes the limits 1, 80 and 270 and stops at 640, so n = 4.
void OutlineRecorder::cubicToQuadratics(const PathSegment& s) {
  static constexpr int32_t kLimits[15] = {1,     80,    270,   640,   1250,  2160,  3430, 5120,
                                          7290, 10000, 13310, 17280, 21970, 27440, 65535};
  int64_t hx = std::llabs((int64_t(s.x3) - s.x0) - 3 * (int64_t(s.x2) - s.x1));
  int64_t hy = std::llabs((int64_t(s.y3) - s.y0) - 3 * (int64_t(s.y2) - s.y1));
  int64_t h = ((hx > hy ? hx : hy) + 0xFFFF) >> 16;
  int32_t n = 1;
  while (n < 15 && kLimits[n - 1] < h) ++n;
  // Power form P(t) = a t^3 + b t^2 + c t + d.
  const double x[4] = {double(s.x0), double(s.x1), double(s.x2), double(s.x3)};
  const double y[4] = {double(s.y0), double(s.y1), double(s.y2), double(s.y3)};
  auto coefficients = [](const double* p, double* k) {
    k[0] = -p[0] + 3 * p[1] - 3 * p[2] + p[3];
    k[1] = 3 * p[0] - 6 * p[1] + 3 * p[2];
    k[2] = -3 * p[0] + 3 * p[1];
    k[3] = p[0];
  };
  double kx[4], ky[4];
  coefficients(x, kx);
  coefficients(y, ky);
  auto at = [](const double* k, double t) { return ((k[0] * t + k[1]) * t + k[2]) * t + k[3]; };
  auto slope = [n](const double* k, double t) { return (3 * k[0] * t * t + 2 * k[1] * t + k[2]) / n; };
  PathSegment q{};
  q.kind = PathSegment::kQuadratic;
  q.x0 = s.x0;
  q.y0 = s.y0;
  for (int32_t piece = 1; piece <= n; ++piece) {
    double a = double(piece - 1) / n, b = double(piece) / n;
    double ex = piece == n ? s.x3 : at(kx, b), ey = piece == n ? s.y3 : at(ky, b);
    // Averages start plus half the slope and end minus half the slope. For one piece with x = 0,
    // 40, 40, 0 this gives 60.
    double cx = (at(kx, a) + at(kx, b)) / 2 + (slope(kx, a) - slope(kx, b)) / 4;
    double cy = (at(ky, a) + at(ky, b)) / 2 + (slope(ky, a) - slope(ky, b)) / 4;
    q.x1 = int32_t(std::lround(cx));
    q.y1 = int32_t(std::lround(cy));
    q.x2 = int32_t(std::lround(ex));
    q.y2 = int32_t(std::lround(ey));
    record(q);
    // Starting at the rounded end leaves no gap between pieces.
    q.x0 = q.x2;
    q.y0 = q.y2;
  }
}

void OutlineRecorder::end(ClientMemory* resultAllocator, GlyphOutline* outline) {
  uint32_t extra = m_overflowWords.count();
  outline->wordCount = m_written + int32_t(extra);
  if (extra == 0) return;
  size_t bytes = size_t(outline->wordCount) * 4;
  // The buffer can be null here, so this realloc must accept null.
  auto* grown = static_cast<int32_t*>(resultAllocator->realloc(resultAllocator, outline->buffer, bytes));
  if (grown == nullptr) {
    setError(m_status, kStatusRecorderGrow);
    return;
  }
  std::memcpy(grown + m_written, m_overflowWords.data(), size_t(extra) * 4);
  outline->buffer = grown;
  outline->capacity = int32_t(bytes);
}

}  // namespace mtext::cts
