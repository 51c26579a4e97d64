#pragma once

#include <cstdint>

#include "fontscaler/bounds_tracker.h"
#include "fontscaler/growable_array.h"
#include "fontscaler/path_sink.h"

namespace mtext::cts {

// The client's outline result record. Path data: per segment a kind word
// (1 move, 2 line, 3 quadratic, 4 cubic) and its points, 16.16 pixels.
struct GlyphOutline {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounds
  int32_t penX = 0, penY = 0;
  int32_t moves = 0, lines = 0, quadratics = 0, cubics = 0;
  int32_t wordCount = 0;
  int32_t capacity = 0;  // bytes
  int32_t* buffer = nullptr;
};

// Records an outline into the client's buffer, continuing in an overflow
// list when the buffer is full; `end` grows the buffer to the full size.
class OutlineRecorder final : public PathSink {
 public:
  enum CurveForm : int32_t { kAsGiven = 0, kQuadratic = 1, kCubic = 2, kLines = 3 };

  void init(ClientMemory* memory, int32_t* status);
  void destroy();
  void begin(GlyphOutline* outline, int32_t curveForm, bool trackTurns);
  // Copies the overflow behind the written words (0x00712E0E when the buffer
  // cannot grow) and sets the word count.
  void end(ClientMemory* resultAllocator, GlyphOutline* outline);
  const BoundsTracker& tracker() const { return m_tracker; }

  void moveTo(const PathSegment& s) override;
  void lineTo(const PathSegment& s) override;
  void quadTo(const PathSegment& s) override;
  void curveTo(const PathSegment& s) override;

 private:
  void record(const PathSegment& s);
  void writeWord(int32_t word);
  void cubicToQuadratics(const PathSegment& s);

  ClientMemory* m_memory = nullptr;
  int32_t* m_status = nullptr;
  GlyphOutline* m_outline = nullptr;
  int32_t* m_write = nullptr;
  int32_t* m_end = nullptr;
  int32_t m_written = 0;
  bool m_overflow = false;
  GrowableArray m_overflowWords;
  int32_t m_curveForm = kCubic;
  BoundsTracker m_tracker;
};

}  // namespace mtext::cts
