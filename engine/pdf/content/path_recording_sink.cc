#include "pdf/content/path_recording_sink.h"

#include "runtime/error_record.h"

namespace quorrin::pdf::content {

int PathRecordingSink::curveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
  append(x1, y1, 2);
  append(x2, y2, 2);
  return append(x3, y3, 2);
}

int PathRecordingSink::curveToV(float x2, float y2, float x3, float y3) {
  // The curve starts at the last point appended.
  PathPoint last = m_points.newest();
  append(last.x, last.y, 2);
  append(x2, y2, 2);
  return append(x3, y3, 2);
}

int PathRecordingSink::curveToY(float x1, float y1, float x3, float y3) {
  append(x1, y1, 2);
  append(x3, y3, 2);
  return append(x3, y3, 2);
}

int PathRecordingSink::rectangle(float x, float y, float width, float height) {
  moveTo(x, y);
  lineTo(x + width, y);
  lineTo(x + width, y + height);
  lineTo(x, y + height);
  return closePath();
}

int PathRecordingSink::inlineImage(const OperandView&, InputStream&) { raiseRuntimeError(kUnsupported); }

}  // namespace quorrin::pdf::content
