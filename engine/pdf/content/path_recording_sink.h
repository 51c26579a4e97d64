#pragma once

#include <memory>

#include "pdf/content/content_parser.h"
#include "pdf/content/operator_table.h"
#include "runtime/input_stream.h"

namespace quorrin {
class CooperativeThread;
}

namespace quorrin::pdf::content {

// An operator sink that keeps only path construction, with the points the
// content recorder keeps: m or re outside a path starts a new one (dropping
// the points of a path never painted), v starts at the last point given, and
// the first painting operator pauses the run (answer 0). It parses again the
// paths that the recording keeps by reference.
class PathRecordingSink final : public OperatorTable {
 public:
  explicit PathRecordingSink(TransientHeap& heap) : m_points(heap, 100) {}

  [[nodiscard]] const SegmentedStack<PathPoint>& points() const { return m_points; }
  void clear() {
    m_points.clear();
    m_inPath = false;
    m_hasLastPoint = false;
  }

  int saveState() override { return 1; }
  int restoreState() override { return 1; }
  int concatMatrix(const float*) override { return 1; }
  int setLineWidth(float) override { return 1; }
  int setLineCap(int32_t) override { return 1; }
  int setLineJoin(int32_t) override { return 1; }
  int setMiterLimit(float) override { return 1; }
  int setDash(const OperandView&, float) override { return 1; }
  int setRenderingIntent(const OperandView&) override { return 1; }
  int setFlatness(float) override { return 1; }
  int setExtGState(const OperandView&) override { return 1; }
  int moveTo(float x, float y) override;
  int lineTo(float x, float y) override { return append(x, y, 1); }
  int curveTo(float x1, float y1, float x2, float y2, float x3, float y3) override;
  int curveToV(float x2, float y2, float x3, float y3) override;
  int curveToY(float x1, float y1, float x3, float y3) override;
  int closePath() override { return append(0, 0, 3); }
  int rectangle(float x, float y, float width, float height) override;
  int paintXObject(const OperandView&) override { return 1; }
  // Inline images cannot be skipped here: runtime code 5.
  int inlineImage(const OperandView& dictionary, InputStream& input) override;
  int paintShading(const OperandView&) override { return 1; }
  int clip(int32_t) override {
    m_inPath = false;
    return 1;
  }
  int paintPath(int32_t, int32_t) override {
    m_inPath = false;
    return 0;
  }
  int setColorSpace(int32_t, const OperandView&) override { return 1; }
  int setDeviceColor(store::ObjectStack&, int32_t, int32_t) override { return 1; }
  int setColor(store::ObjectStack&, int32_t, int32_t) override { return 1; }
  int beginText() override { return 1; }
  int endText() override { return 1; }
  int setCharSpacing(float) override { return 1; }
  int setWordSpacing(float) override { return 1; }
  int setHorizontalScaling(float) override { return 1; }
  int setLeading(float) override { return 1; }
  int setFont(float, const OperandView&) override { return 1; }
  int setTextRenderMode(int32_t) override { return 1; }
  int setTextRise(float) override { return 1; }
  int moveText(float, float) override { return 1; }
  int moveTextSetLeading(float, float) override { return 1; }
  int setTextMatrix(const float*) override { return 1; }
  int nextLine() override { return 1; }
  int showText(const OperandView&) override { return 1; }
  int showTextArray(const OperandView&) override { return 1; }
  int nextLineShowText(const OperandView&) override { return 1; }
  int nextLineShowTextSpaced(const OperandView&, float, float) override { return 1; }
  int beginMarkedContent(const OperandView*, const OperandView*) override { return 1; }
  int endMarkedContent() override { return 1; }

 private:
  int append(float x, float y, int32_t kind);
  // m and re: a new path unless one is under construction.
  void startPath();

  SegmentedStack<PathPoint> m_points;
  bool m_inPath = false;
  float m_lastPoint[2] = {0, 0};
  bool m_hasLastPoint = false;
};

// The points of a path the recording keeps by reference, parsed again from
// the content when a replay paints it; holds the last path parsed. A
// consumer that paints such paths owns one (its pathCache).
class PathCache {
 public:
  explicit PathCache(AppContext& context) : m_heap(context, 4096, 1024), m_sink(m_heap) {}
  PathCache(const PathCache&) = delete;
  PathCache& operator=(const PathCache&) = delete;

  // The points of the path of `parser`'s content whose construction starts
  // at content position `position`, up to its painting operator; valid until
  // the next call. Raises what reading and parsing the content raise.
  // The content stays open after the path: a replay asks for its paths in
  // content order, so it reads (and decodes) the content once, not once a
  // path.
  PathRange points(ContentParser& parser, int64_t position);
  // Drops what was kept of `parser`'s content: a run ends with it, so that a
  // later parser at the same address is never answered from it.
  void forget(const ContentParser& parser) {
    if (m_parser == &parser) close();
  }

 private:
  void close();

  TransientHeap m_heap;
  PathRecordingSink m_sink;
  const ContentParser* m_parser = nullptr;
  int64_t m_position = -1;
  // `m_parser`'s content, open after the last path read from it, on the
  // core thread that opened it.
  RCPtr<BlockStream> m_data;
  std::unique_ptr<InputStream> m_input;
  const CooperativeThread* m_thread = nullptr;
};

}  // namespace quorrin::pdf::content
