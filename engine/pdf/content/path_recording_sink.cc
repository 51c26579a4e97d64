#include "pdf/content/path_recording_sink.h"

#include <limits>

#include "pdf/content/content_tokenizer.h"
#include "runtime/input_stream.h"
#include "runtime/app_context.h"
#include "runtime/cooperative_scheduler.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::content {

void PathRecordingSink::startPath() {
  if (m_inPath) return;
  m_points.clear();
  m_inPath = true;
}

int PathRecordingSink::append(float x, float y, int32_t kind) {
  m_points.push(PathPoint{x, y, kind});
  if (kind != 3) {
    m_lastPoint[0] = x;
    m_lastPoint[1] = y;
    m_hasLastPoint = true;
  }
  return 1;
}

int PathRecordingSink::moveTo(float x, float y) {
  startPath();
  return append(x, y, 0);
}

int PathRecordingSink::curveTo(float x1, float y1, float x2, float y2, float x3, float y3) {
  append(x1, y1, 2);
  append(x2, y2, 2);
  return append(x3, y3, 2);
}

int PathRecordingSink::curveToV(float x2, float y2, float x3, float y3) {
  // The curve starts at the last point given; without one it is dropped.
  if (!m_hasLastPoint) return 1;
  append(m_lastPoint[0], m_lastPoint[1], 2);
  append(x2, y2, 2);
  return append(x3, y3, 2);
}

int PathRecordingSink::curveToY(float x1, float y1, float x3, float y3) {
  append(x1, y1, 2);
  append(x3, y3, 2);
  return append(x3, y3, 2);
}

int PathRecordingSink::rectangle(float x, float y, float width, float height) {
  startPath();
  append(x, y, 0);
  append(x + width, y, 1);
  append(x + width, y + height, 1);
  append(x, y + height, 1);
  append(0, 0, 3);
  // The current point is the rectangle's start.
  m_lastPoint[0] = x;
  m_lastPoint[1] = y;
  return 1;
}

int PathRecordingSink::inlineImage(const OperandView&, InputStream&) { raiseRuntimeError(kUnsupported); }

PathRange PathCache::points(ContentParser& parser, int64_t position) {
  const CooperativeThread* thread = parser.context().scheduler().current();
  if (m_parser != &parser || m_position != position) {
    // An input belongs to the core thread that made it.
    if (m_parser != &parser || m_thread != thread) close();
    m_position = -1;
    m_sink.clear();
    AppContext& context = parser.context();
    TransientHeapMark mark(context.transientHeap());
    if (!m_input) {
      m_data = parser.source().openData();
      m_input = std::make_unique<InputStream>(*m_data);
      m_thread = thread;
    }
    m_parser = &parser;
    // A failed read leaves the input nowhere known: it is opened again.
    struct CloseUnlessDone {
      PathCache& cache;
      bool done = false;
      ~CloseUnlessDone() {
        if (!done) cache.close();
      }
    } guard{*this};
    // Forward the input reads on; backward (a new replay) it starts over.
    m_input->seek(position);
    ContentTokenizer tokenizer(context, m_sink);
    // This stretch was parsed when it was recorded: the operators it skipped
    // then (inside BX ... EX) are skipped again.
    tokenizer.setCompatibilityDepth(std::numeric_limits<int32_t>::max() / 2);
    store::ObjectStack operands(context.transientHeap(), 10);
    tokenizer.run(*m_input, operands, 0, 0);
    guard.done = true;
    m_position = position;
  }
  return PathRange{m_sink.points().bottom(), m_sink.points().count()};
}

void PathCache::close() {
  m_parser = nullptr;
  m_position = -1;
  m_input.reset();
  m_data.reset();
}

}  // namespace quorrin::pdf::content
