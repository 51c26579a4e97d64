#include "pdf/content/content_consumer.h"

#include <cstring>

#include "runtime/error_record.h"

namespace quorrin::pdf::content {

namespace {

// out = a x b for matrices [a b c d e f].
void multiply(const float* a, const float* b, float* out) {
  float result[6] = {
      a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
      a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
      a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5],
  };
  std::memcpy(out, result, sizeof result);
}

constexpr float kIdentity[6] = {1, 0, 0, 1, 0, 0};

}  // namespace

int ContentConsumer::setExtGState(const ParsedExtGState&) { return 1; }

int ContentConsumer::runSaved(RecordingReader& reader) {
  reader.execute(RecordingRange{0, 0, true});
  return 1;
}

int ContentConsumer::beginMarkedContent(bool, bool, int32_t, int32_t, uintptr_t) { return 1; }
int ContentConsumer::endMarkedContent() { return 1; }
int ContentConsumer::setRenderingIntent(uint8_t) { return 1; }
int ContentConsumer::setColorSpace(int32_t, bool, std::string_view) { return 1; }

int ContentConsumer::setColor(bool, uint32_t count, const float*, std::string_view patternName) {
  if (count == 0 && patternName.empty()) raiseMalformedData();
  return 1;
}

int ContentConsumer::concatMatrix(const float*) { return 1; }

int ContentConsumer::translate(float tx, float ty) {
  const float matrix[6] = {1, 0, 0, 1, tx, ty};
  return concatMatrix(matrix);
}

int ContentConsumer::setLineWidth(float) { return 1; }
int ContentConsumer::setLineCap(uint8_t) { return 1; }
int ContentConsumer::setLineJoin(uint8_t) { return 1; }
int ContentConsumer::setMiterLimit(float) { return 1; }
int ContentConsumer::setDash(const float*, uint32_t, float) { return 1; }
int ContentConsumer::setFlatness(float) { return 1; }
int ContentConsumer::drawFormXObject(std::string_view, const float*, const float*) { return 1; }
int ContentConsumer::setCharSpacing(float) { return 1; }
int ContentConsumer::setWordSpacing(float) { return 1; }
int ContentConsumer::setHorizontalScaling(float) { return 1; }

int ContentConsumer::setLeading(float value) {
  m_negatedLeading = -value;
  return 1;
}

int ContentConsumer::setTextRenderMode(uint8_t) { return 1; }
int ContentConsumer::setTextRise(float) { return 1; }

int ContentConsumer::moveTextPosition(float tx, float ty, bool setLeadingToo) {
  if (setLeadingToo) setLeading(-ty);
  const float move[6] = {1, 0, 0, 1, tx, ty};
  multiply(move, m_textLineMatrix, m_textLineMatrix);
  std::memcpy(m_textMatrix, m_textLineMatrix, sizeof m_textMatrix);
  return 1;
}

int ContentConsumer::setTextMatrix(const float* matrix) {
  std::memcpy(m_textMatrix, matrix, sizeof m_textMatrix);
  std::memcpy(m_textLineMatrix, matrix, sizeof m_textLineMatrix);
  return 1;
}

int ContentConsumer::nextLine() { return moveTextPosition(0, m_negatedLeading, false); }
int ContentConsumer::setFont(float, std::string_view) { return 1; }

int ContentConsumer::runTextObject(RecordingReader& reader, bool) {
  std::memcpy(m_textMatrix, kIdentity, sizeof kIdentity);
  std::memcpy(m_textLineMatrix, kIdentity, sizeof kIdentity);
  beginTextObject();
  reader.execute(RecordingRange{0, 0, true});
  return endTextObject(reader);
}

int ContentConsumer::runParserWithState(ContentParser& parser, int) { return runParser(parser); }

int ContentConsumer::beforeOperation() {
  ++m_operations;
  return 1;
}

int ContentConsumer::runParser(ContentParser& parser) {
  parser.run(*this);
  return 1;
}

}  // namespace quorrin::pdf::content
