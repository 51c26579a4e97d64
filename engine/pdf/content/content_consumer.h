#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/content/content_parser.h"

namespace quorrin::pdf::render {
struct ImageInfo;
}

namespace quorrin::pdf::content {

class ParsedExtGState;
struct TextArrayElement;

// The receiver of a content replay: every job that looks at content (painting,
// text extraction, hit tests, region collection) derives from it and
// overrides what it needs. The base keeps the text matrices and the leading
// and runs the nested groups; the painting operations have no base body.
// Every operation answers 1 (the replay goes on) unless a job decides
// otherwise; errors are raised.
class ContentConsumer {
 public:
  virtual ~ContentConsumer() = default;

  // gs: the dictionary as read when the content was recorded.
  virtual int setExtGState(const ParsedExtGState& record);
  // q ... Q: replays the group that follows, up to its Q.
  virtual int runSaved(RecordingReader& reader);
  // BMC, BDC, MP, DP.
  virtual int beginMarkedContent(bool hasMcid, bool figure, int32_t mcid, int32_t structParents,
                                 uintptr_t propertiesKey);
  virtual int endMarkedContent();
  // ri: 0 Perceptual, 1 RelativeColorimetric (and unknown names), 2 Saturation,
  // 3 AbsoluteColorimetric.
  virtual int setRenderingIntent(uint8_t intent);
  // family: 0 DeviceGray, 1 DeviceRGB, 2 DeviceCMYK, 3 the resource `name`.
  virtual int setColorSpace(int32_t family, bool stroke, std::string_view name);
  // `count` components, and a pattern name (empty when none). No components
  // and no pattern raise runtime code 2.
  virtual int setColor(bool stroke, uint32_t count, const float* components, std::string_view patternName);
  virtual int concatMatrix(const float* matrix);
  // concatMatrix with [1 0 0 1 tx ty].
  virtual int translate(float tx, float ty);
  virtual int setLineWidth(float width);
  virtual int setLineCap(uint8_t cap);
  virtual int setLineJoin(uint8_t join);
  virtual int setMiterLimit(float limit);
  virtual int setDash(const float* lengths, uint32_t count, float phase);
  virtual int setFlatness(float flatness);
  // Whether a path with user-space box {x0, y0, x1, y1} can show.
  virtual int isPathBoxVisible(const float* box, bool stroke) = 0;
  // flags: the path flag word (fill, clip and stroke bits).
  virtual int paintPath(RecordingReader& reader, int visible, const PathRange& path, uint32_t flags) = 0;
  virtual int paintPathAlternate(RecordingReader& reader, int visible, const PathRange& path, uint32_t flags) = 0;
  // Do of a form: the name, its BBox {x0, y0, x1, y1} and Matrix.
  virtual int drawFormXObject(std::string_view name, const float* bbox, const float* matrix);
  virtual int drawImageXObject(std::string_view name) = 0;
  // An inline image: its description, its samples (`length` bytes; the rows
  // after them read as zeros) and the bytes per row.
  virtual int drawInlineImage(const render::ImageInfo& info, const uint8_t* samples, size_t length,
                              size_t rowBytes) = 0;
  virtual int paintShading(std::string_view name) = 0;
  virtual int setCharSpacing(float value);
  virtual int setWordSpacing(float value);
  virtual int setHorizontalScaling(float scale);
  // Keeps the leading negated, as the line moves use it.
  virtual int setLeading(float value);
  virtual int setTextRenderMode(uint8_t mode);
  virtual int setTextRise(float value);
  // Td, TD (setLeading true: the leading becomes -ty first): Tlm = [1 0 0 1
  // tx ty] x Tlm; Tm = Tlm.
  virtual int moveTextPosition(float tx, float ty, bool setLeading);
  virtual int setTextMatrix(const float* matrix);
  // T*: moveTextPosition(0, the negated leading).
  virtual int nextLine();
  virtual int setFont(float size, std::string_view name);
  // Tj and ': the string's bytes and the record's cached text box.
  virtual int showText(const uint8_t* bytes, size_t length, float* textBox) = 0;
  // TJ: the elements and the record's cached text box.
  virtual int showTextArray(uint32_t count, const TextArrayElement* elements, float* textBox) = 0;
  // BT ... ET: identity text matrices, beginTextObject, the group's replay,
  // endTextObject. `transparency`: a gs inside changes blend mode or alpha.
  virtual int runTextObject(RecordingReader& reader, bool transparency);
  // Runs `parser` into this consumer (no graphics state copy is made here).
  virtual int runParserWithState(ContentParser& parser, int flag);
  // Before every replayed operation: counts the operations.
  virtual int beforeOperation();
  virtual int beginTextObject() = 0;
  virtual int endTextObject(RecordingReader& reader) = 0;
  virtual int runParser(ContentParser& parser);

  [[nodiscard]] const float* textMatrix() const { return m_textMatrix; }
  [[nodiscard]] const float* textLineMatrix() const { return m_textLineMatrix; }
  [[nodiscard]] float negatedLeading() const { return m_negatedLeading; }
  [[nodiscard]] uint32_t operationCount() const { return m_operations; }
  // How many content runs into this consumer are in progress.
  [[nodiscard]] int32_t runDepth() const { return m_runDepth; }

 protected:
  float m_textMatrix[6] = {1, 0, 0, 1, 0, 0};
  float m_textLineMatrix[6] = {1, 0, 0, 1, 0, 0};
  float m_negatedLeading = 0;
  uint32_t m_operations = 0;

 private:
  friend class ContentParser;
  int32_t m_runDepth = 0;
};

}  // namespace quorrin::pdf::content
