#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "pdf/content/content_location.h"
#include "pdf/content/content_parser.h"
#include "pdf/content/graphics_state.h"

namespace quorrin::pdf::render {
struct ImageInfo;
}

namespace quorrin::pdf::content {

class ClipBox;
class ParsedExtGState;
class PathCache;
struct TextArrayElement;

// A place in the content where a job draws through an extra matrix (placed
// between the current matrix and the device matrix while the replay stands
// on it).
struct LocationMark {
  text::ContentLocation location;
  float matrix[6];
};

// The marks of a replay, sorted by location; owned by the job.
struct LocationMarks {
  const LocationMark* marks = nullptr;
  size_t count = 0;
};

// The receiver of a content replay: every job that looks at content (painting,
// text extraction, hit tests, region collection, content iteration) derives
// from it and overrides what it needs. The base keeps the graphics state (a
// fresh one from the job's factory, copied for every q group and nested
// content and put back after it, also when an error passes), the text
// matrices and the current content location, and applies every state
// operator. Every operation answers 1 (the replay goes on) unless a job
// decides otherwise; errors are raised.
class ContentConsumer {
 public:
  // A consumer whose states come from `factory` (which must outlive it) and
  // whose content locations carry `locationContext`; `marks` may be empty.
  // Raises the allocator's errors.
  ContentConsumer(const GStateFactory& factory, int32_t locationContext, LocationMarks marks = {});
  ContentConsumer(const ContentConsumer&) = delete;
  ContentConsumer& operator=(const ContentConsumer&) = delete;
  virtual ~ContentConsumer();

  // gs: applies exactly the keys the dictionary has, as read when the
  // content was recorded.
  virtual int setExtGState(const ParsedExtGState& record);
  // q ... Q: replays the group that follows, up to its Q, in a copy of the
  // state.
  virtual int runSaved(RecordingReader& reader);
  // BMC, BDC, MP, DP; EMC. Nothing in the base.
  virtual int beginMarkedContent(bool hasMcid, bool figure, int32_t mcid, int32_t structParents,
                                 uintptr_t propertiesKey);
  virtual int endMarkedContent();
  // ri: 0 Perceptual, 1 RelativeColorimetric (and unknown names), 2
  // Saturation, 3 AbsoluteColorimetric.
  virtual int setRenderingIntent(uint8_t intent);
  // family: 0 DeviceGray, 1 DeviceRGB, 2 DeviceCMYK, 3 the resource `name`.
  virtual int setColorSpace(int32_t family, bool stroke, std::string_view name);
  // `count` components, and a pattern name (empty when none). No
  // components and no pattern, or more components than a colour holds, raise
  // runtime code 2.
  virtual int setColor(bool stroke, uint32_t count, const float* components, std::string_view patternName);
  // cm: CTM := matrix x CTM; the device matrix, its inverse and the user
  // clip follow.
  virtual int concatMatrix(const float* matrix);
  // concatMatrix with [1 0 0 1 tx ty].
  virtual int translate(float tx, float ty);
  // w, J, j, M, d, i (the flatness is not kept).
  virtual int setLineWidth(float width);
  virtual int setLineCap(uint8_t cap);
  virtual int setLineJoin(uint8_t join);
  virtual int setMiterLimit(float limit);
  virtual int setDash(const float* lengths, uint32_t count, float phase);
  virtual int setFlatness(float flatness);
  // Whether a path with user-space box {x0, y0, x1, y1} can show.
  virtual int isPathBoxVisible(const float* box, bool stroke) = 0;
  // A path painted or clipped; flags: the path flag word (fill, clip and
  // stroke bits).
  virtual int paintPath(RecordingReader& reader, int visible, const PathRange& path, uint32_t flags) = 0;
  // Do of a form: the name, its BBox {x0, y0, x1, y1} and Matrix.
  virtual int drawFormXObject(std::string_view name, const float* bbox, const float* matrix);
  // Do of an image.
  virtual int drawImageXObject(std::string_view name) = 0;
  // An inline image: its description, its samples (`length` bytes; the
  // rows after them read as zeros) and the bytes per row.
  virtual int drawInlineImage(const render::ImageInfo& info, const uint8_t* samples, size_t length,
                              size_t rowBytes) = 0;
  // sh.
  virtual int paintShading(std::string_view name) = 0;
  // Tc, Tw, Tz (as a factor), TL (kept negated, as the line moves
  // use it), Tr, Ts.
  virtual int setCharSpacing(float value);
  virtual int setWordSpacing(float value);
  virtual int setHorizontalScaling(float scale);
  virtual int setLeading(float value);
  virtual int setTextRenderMode(uint8_t mode);
  virtual int setTextRise(float value);
  // Td, TD (setLeading true: the leading becomes -ty first): Tlm = [1 0 0
  // 1 tx ty] x Tlm; Tm = Tlm.
  virtual int moveTextPosition(float tx, float ty, bool setLeading);
  // Tm: Tm = Tlm = matrix.
  virtual int setTextMatrix(const float* matrix);
  // T*: moveTextPosition(0, the state's negated leading).
  virtual int nextLine();
  // Tf: keeps the size.
  virtual int setFont(float size, std::string_view name);
  // Tj and ': the string's bytes and the record's cached text box.
  virtual int showText(const uint8_t* bytes, size_t length, float* textBox) = 0;
  // TJ: the elements and the record's cached text box.
  virtual int showTextArray(uint32_t count, const TextArrayElement* elements, float* textBox) = 0;
  // BT ... ET: identity text matrices, beginTextObject, the text
  // object's replay, endTextObject. `transparency`: a gs inside changes
  // blend mode or alpha.
  virtual int runTextObject(RecordingReader& reader, bool transparency);
  // Runs `parser` into this consumer in a copy of the state whose
  // resources are the parser's; the state comes back afterwards.
  virtual int runParserWithState(ContentParser& parser);
  // Before every replayed operation: counts it in the location, clears
  // the location's glyph, character, part and after, and moves the mark
  // cursor past the marks that lie before the location.
  virtual int beforeOperation();
  // The job's cache of paths recorded by reference (null: their points
  // are not needed). The base has none.
  virtual PathCache* pathCache();
  // Around the replay of a text object.
  virtual int beginTextObject() = 0;
  virtual int endTextObject(RecordingReader& reader) = 0;
  // Runs `parser` into this consumer in the present state.
  virtual int runParser(ContentParser& parser);

  // After an operation of a replay raised `error`, or a parse dropped an
  // operator for it: true when the replay goes on with the next operation
  // (the job has taken note of the error), false when the error ends the
  // replay. The base ends it; a job goes on only past a content error.
  virtual bool tolerateError(const ErrorRecord& error);

  [[nodiscard]] AppContext& context() const { return m_factory.context(); }
  [[nodiscard]] const GState& state() const { return *m_state; }
  [[nodiscard]] const float* textMatrix() const { return m_textMatrix; }
  [[nodiscard]] const text::ContentLocation& location() const { return m_location; }
  // The mark the cursor stands on, or null when it has passed the last.
  [[nodiscard]] const LocationMark* currentMark() const {
    return m_markCursor < m_marks.count ? &m_marks.marks[m_markCursor] : nullptr;
  }
  // How many content runs into this consumer are in progress.
  [[nodiscard]] int32_t runDepth() const { return m_runDepth; }
  // Marked content begins (hidden: optional content the document's default
  // configuration hides) and ends, before beginMarkedContent and
  // endMarkedContent; an EMC without its BMC is passed over.
  void enterMarkedContent(bool hidden);
  void leaveMarkedContent();
  // Inside hidden optional content: painting jobs paint nothing.
  [[nodiscard]] bool contentHidden() const { return m_hiddenFrom > 0; }

 protected:
  GState& mutableState() { return *m_state; }
  // The program of the form XObject `form` drawn from content whose
  // resources are `parentResources`: parsed afresh here; a consumer that
  // keeps programs answers its own.
  [[nodiscard]] virtual std::shared_ptr<ContentParser> formProgram(
      const store::Dictionary& form, const store::OptionalObject<store::Dictionary>& parentResources) const;
  // Runs the form XObject `name` of the present resources (its formProgram;
  // nothing when the state has no resources) with `matrix` concatenated to
  // the CTM and `clip` narrowed to the form's `bbox`; both come back
  // afterwards, on every exit.
  int runClippedForm(std::string_view name, const float* bbox, const float* matrix, ClipBox& clip);
  float m_textMatrix[6] = {1, 0, 0, 1, 0, 0};
  float m_textLineMatrix[6] = {1, 0, 0, 1, 0, 0};

 private:
  friend class ContentParser;
  // Makes `state` current until the scope ends, on every exit.
  class StateScope;

  const GStateFactory& m_factory;
  std::unique_ptr<GState> m_state;
  text::ContentLocation m_location;
  LocationMarks m_marks;
  size_t m_markCursor = 0;
  int32_t m_runDepth = 0;
  // The contents being run, outermost first, how many runs began since the
  // outermost one did, and whether a run went past the depth or the count
  // inside the form the outermost content draws now: every later run inside
  // that form is then refused at once.
  const ContentParser* m_running[ContentParser::kMaxNestedRuns] = {};
  int64_t m_runsInRun = 0;
  bool m_runsCut = false;
  // Open marked content, and the level of the outermost hidden one (0:
  // none).
  int32_t m_markedDepth = 0;
  int32_t m_hiddenFrom = 0;
};

}  // namespace quorrin::pdf::content
