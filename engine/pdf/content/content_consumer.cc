/*
 * Keeps the graphics state, text matrices and content location up to date as the operators of a
 * replay arrive. State operators write to the current state; q groups and nested content run on a
 * copy that StateScope swaps in and out. Text moves change the line matrix, which is then copied
 * to the text matrix. beforeOperation must run ahead of each operation to keep the location and
 * the mark cursor in step.
 */
#include "pdf/content/content_consumer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pdf/content/clip_box.h"
#include "pdf/content/parsed_ext_gstate.h"
#include "pdf/content/resource_lookup.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::content {

namespace {

// out = a x b for matrices [a b c d e f].
void multiply(const float* a, const float* b, float* out) {
  // Built in a local first because out may be one of the inputs: moveTextPosition passes the line
  // matrix as both b and out.
  float result[6] = {
      a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
      a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
      a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5],
  };
  std::memcpy(out, result, sizeof result);
}

constexpr float kIdentity[6] = {1, 0, 0, 1, 0, 0};

}  // namespace

class ContentConsumer::StateScope {
 public:
  // The outer state moves into m_saved as the new one takes its place. Callers build the copy
  // before this runs, so an error while copying leaves the current state alone.
  StateScope(ContentConsumer& consumer, std::unique_ptr<GState> state)
      : m_consumer(consumer), m_saved(std::exchange(consumer.m_state, std::move(state))) {}
  ~StateScope() { m_consumer.m_state = std::move(m_saved); }
  StateScope(const StateScope&) = delete;
  StateScope& operator=(const StateScope&) = delete;

 private:
  ContentConsumer& m_consumer;
  std::unique_ptr<GState> m_saved;
};

ContentConsumer::ContentConsumer(const GStateFactory& factory, int32_t locationContext, LocationMarks marks)
    : m_factory(factory), m_state(factory.createState()), m_marks(marks) {
  m_state->setColorSpace(0, false, std::string_view());
  m_state->setColorSpace(0, true, std::string_view());
  m_location.context = locationContext;
}

ContentConsumer::~ContentConsumer() = default;

int ContentConsumer::setExtGState(const ParsedExtGState& g) {
  GState& state = *m_state;
  StrokeParams& stroke = state.stroke;
  if (g.has(ExtGStateKey::kLW)) stroke.lineWidth = g.lineWidth;
  if (g.has(ExtGStateKey::kLC)) stroke.lineCap = g.lineCap;
  if (g.has(ExtGStateKey::kLJ)) stroke.lineJoin = g.lineJoin;
  if (g.has(ExtGStateKey::kML)) stroke.miterLimit = g.miterLimit;
  if (g.has(ExtGStateKey::kD)) state.setDash(g.dashArray, g.dashCount, g.dashPhase);
  if (g.has(ExtGStateKey::kRI)) state.renderingIntent = g.renderingIntent;
  if (g.has(ExtGStateKey::kca)) state.fillAlpha = g.fillAlpha;
  if (g.has(ExtGStateKey::kCA)) state.strokeAlpha = g.strokeAlpha;
  if (g.has(ExtGStateKey::kAIS)) state.alphaIsShape = g.alphaIsShape;
  if (g.has(ExtGStateKey::kTK)) state.textKnockout = g.textKnockout;
  if (g.has(ExtGStateKey::kBM)) state.blendMode = g.blendMode;
  if (g.has(ExtGStateKey::kFont)) state.fontSize = g.fontSize;
  return 1;
}

int ContentConsumer::runSaved(RecordingReader& reader) {
  StateScope scope(*this, m_factory.copyState(*m_state));
  reader.execute(RecordingRange{0, 0, true});
  return 1;
}

void ContentConsumer::enterMarkedContent(bool hidden) {
  ++m_markedDepth;
  // Holds the outermost hidden level: with a visible level 1 and hidden levels 2 and 3 it stays 2,
  // so leaving 3 keeps the content hidden and leaving 2 shows it again.
  if (hidden && m_hiddenFrom == 0) m_hiddenFrom = m_markedDepth;
}

void ContentConsumer::leaveMarkedContent() {
  // An unmatched EMC must not take the depth to -1: the next hidden level would then be recorded
  // as 0, which means none.
  if (m_markedDepth == 0) return;
  if (m_markedDepth == m_hiddenFrom) m_hiddenFrom = 0;
  --m_markedDepth;
}

int ContentConsumer::beginMarkedContent(bool, bool, int32_t, int32_t, uintptr_t) { return 1; }
int ContentConsumer::endMarkedContent() { return 1; }

int ContentConsumer::setRenderingIntent(uint8_t intent) {
  m_state->renderingIntent = intent;
  return 1;
}

int ContentConsumer::setColorSpace(int32_t family, bool stroke, std::string_view name) {
  m_state->setColorSpace(family, stroke, name);
  return 1;
}

int ContentConsumer::setColor(bool stroke, uint32_t count, const float* components, std::string_view patternName) {
  // Checked before the colour is touched, as the copy below writes count floats into an array of
  // kMaxComponents. A pattern name with no components passes and leaves color.set false.
  if ((count == 0 && patternName.empty()) || count > Color::kMaxComponents) raiseMalformedData();
  Color& color = stroke ? m_state->strokeColor : m_state->fillColor;
  color.set = count != 0;
  color.count = count;
  std::copy(components, components + count, color.components.begin());
  color.patternName = patternName;
  return 1;
}

int ContentConsumer::concatMatrix(const float* m) {
  imaging::Matrix ctm;
  imaging::concatMatrix(ctm, imaging::Matrix{m[0], m[1], m[2], m[3], m[4], m[5]}, m_state->currentMatrix());
  m_state->setCurrentMatrix(ctm);
  return 1;
}

int ContentConsumer::translate(float tx, float ty) {
  const float matrix[6] = {1, 0, 0, 1, tx, ty};
  // Goes through the virtual concatMatrix, so a job that overrides it sees translations too.
  return concatMatrix(matrix);
}

int ContentConsumer::setLineWidth(float width) {
  m_state->stroke.lineWidth = width;
  return 1;
}

int ContentConsumer::setLineCap(uint8_t cap) {
  m_state->stroke.lineCap = cap;
  return 1;
}

int ContentConsumer::setLineJoin(uint8_t join) {
  m_state->stroke.lineJoin = join;
  return 1;
}

int ContentConsumer::setMiterLimit(float limit) {
  m_state->stroke.miterLimit = limit;
  return 1;
}

int ContentConsumer::setDash(const float* lengths, uint32_t count, float phase) {
  m_state->setDash(lengths, count, phase);
  return 1;
}

int ContentConsumer::setFlatness(float) { return 1; }
int ContentConsumer::drawFormXObject(std::string_view, const float*, const float*) { return 1; }

int ContentConsumer::setCharSpacing(float value) {
  m_state->charSpacing = value;
  return 1;
}

int ContentConsumer::setWordSpacing(float value) {
  m_state->wordSpacing = value;
  return 1;
}

int ContentConsumer::setHorizontalScaling(float scale) {
  m_state->horizontalScaling = scale;
  return 1;
}

int ContentConsumer::setLeading(float value) {
  m_state->negatedLeading = -value;
  return 1;
}

int ContentConsumer::setTextRenderMode(uint8_t mode) {
  m_state->textRenderMode = mode;
  return 1;
}

int ContentConsumer::setTextRise(float value) {
  m_state->textRise = value;
  return 1;
}

int ContentConsumer::moveTextPosition(float tx, float ty, bool setLeadingToo) {
  // TD with ty = -12 sets the leading to 12, stored as -12, so a later nextLine moves by -12
  // again.
  if (setLeadingToo) setLeading(-ty);
  const float move[6] = {1, 0, 0, 1, tx, ty};
  // The move is scaled by the line matrix: (5, -12) on [2 0 0 2 10 10] gives [2 0 0 2 20 -14].
  multiply(move, m_textLineMatrix, m_textLineMatrix);
  std::memcpy(m_textMatrix, m_textLineMatrix, sizeof m_textMatrix);
  return 1;
}

int ContentConsumer::setTextMatrix(const float* matrix) {
  std::memcpy(m_textMatrix, matrix, sizeof m_textMatrix);
  std::memcpy(m_textLineMatrix, matrix, sizeof m_textLineMatrix);
  return 1;
}

int ContentConsumer::nextLine() { return moveTextPosition(0, m_state->negatedLeading, false); }

int ContentConsumer::setFont(float size, std::string_view) {
  m_state->fontSize = size;
  return 1;
}

int ContentConsumer::runTextObject(RecordingReader& reader, bool) {
  // Reset before beginTextObject so that a job's override already sees identity matrices.
  std::memcpy(m_textMatrix, kIdentity, sizeof kIdentity);
  std::memcpy(m_textLineMatrix, kIdentity, sizeof kIdentity);
  beginTextObject();
  reader.execute(RecordingRange{0, 0, true});
  return endTextObject(reader);
}

std::shared_ptr<ContentParser> ContentConsumer::formProgram(
    const store::Dictionary& form, const store::OptionalObject<store::Dictionary>& parentResources) const {
  return makeStreamContentParser(context(), form, nullptr, parentResources);
}

int ContentConsumer::runClippedForm(std::string_view name, const float* bbox, const float* matrix, ClipBox& clip) {
  if (state().resources == nullptr) return 1;
  const store::OptionalObject<store::Dictionary>& resources = state().resources->resources();
  // The program is made before clip or matrix change, so an error here leaves both as they were.
  // The pointer keeps the parser alive during the run, as the copied state refers to its source.
  const std::shared_ptr<ContentParser> parser =
      formProgram(lookupResourceDictionary(resources, "XObject", name), resources);
  const ClipBox::Saved savedClip(clip);
  struct RestoreMatrix {
    ContentConsumer& consumer;
    const imaging::Matrix ctm;
    // Runs after runParserWithState has put the caller's state back, so the matrix returns to the
    // state it was read from.
    ~RestoreMatrix() { consumer.mutableState().setCurrentMatrix(ctm); }
  } restoreMatrix{*this, state().currentMatrix()};
  concatMatrix(matrix);
  // Must follow concatMatrix, because the BBox is in form space: with an identity CTM and a matrix
  // that translates by 100 in x, a box from 0 to 50 clips to 100 to 150 in default user space.
  clip.narrow(FloatRect{bbox[0], bbox[1], bbox[2], bbox[3]}, state());
  return runParserWithState(*parser);
}

int ContentConsumer::runParserWithState(ContentParser& parser) {
  std::unique_ptr<GState> copy = m_factory.copyState(*m_state);
  copy->resources = &parser.source();
  StateScope scope(*this, std::move(copy));
  return runParser(parser);
}

int ContentConsumer::beforeOperation() {
  ++m_location.operation;
  m_location.glyph = 0;
  m_location.character = 0;
  m_location.part = 0;
  m_location.after = 0;
  m_location.extra = 0;
  // The cursor moves forward only, which relies on the marks being sorted. With marks at
  // operations 3 and 7 of the same content, operation 5 leaves it on 7, so currentMark can lie
  // ahead of the present location.
  while (m_markCursor < m_marks.count &&
         text::compareContentLocations(m_marks.marks[m_markCursor].location, m_location) < 0) {
    ++m_markCursor;
  }
  return 1;
}

PathCache* ContentConsumer::pathCache() { return nullptr; }

int ContentConsumer::runParser(ContentParser& parser) {
  parser.run(*this);
  return 1;
}

bool ContentConsumer::tolerateError(const ErrorRecord&) { return false; }

}  // namespace quorrin::pdf::content
