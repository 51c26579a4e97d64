#pragma once

#include "pdf/content/content_parser.h"
#include "pdf/content/operator_table.h"

namespace quorrin::pdf::content {

// An operator sink that keeps only path construction: every point goes to a
// point list; the first painting operator pauses the run (answer 0). It
// serves as the compatibility path sink of a parse, which receives the paths
// that start past the recording's point limit.
class PathRecordingSink final : public OperatorTable {
 public:
  explicit PathRecordingSink(TransientHeap& heap) : m_points(heap, 100) {}

  [[nodiscard]] const SegmentedStack<PathPoint>& points() const { return m_points; }
  void clear() { m_points.clear(); }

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
  int moveTo(float x, float y) override { return append(x, y, 0); }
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
  int clip(int32_t) override { return 1; }
  int paintPath(int32_t, int32_t) override { return 0; }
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
  int append(float x, float y, int32_t kind) {
    m_points.push(PathPoint{x, y, kind});
    return 1;
  }

  SegmentedStack<PathPoint> m_points;
};

}  // namespace quorrin::pdf::content
