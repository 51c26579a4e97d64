/*
 * Applies the state operators of a replay to one GState, which derived consumers read when they
 * need the current state. runSaved brackets a group with a copy of that state, so changes made
 * inside it are undone at its end. setColor and setLeading call the base class first and then
 * update the state, and nextLine depends on the leading stored last.
 */
#include "pdf/content/state_tracking_consumer.h"

#include <algorithm>

#include "pdf/content/parsed_ext_gstate.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::content {

int StateTrackingConsumer::runSaved(RecordingReader& reader) {
  // The saved copy comes back on every exit of the group.
  struct Restore {
    // A reference to the live state beside a copy of it, taken before the group runs.
    GState& state;
    GState saved;
    ~Restore() { state = saved; }
  } restore{m_state, m_state};
  // The result is formed before `restore` is destroyed, so the group runs completely on the live
  // state.
  return ContentConsumer::runSaved(reader);
}

int StateTrackingConsumer::concatMatrix(const float* m) {
  imaging::Matrix ctm;
  // The new matrix is the left operand, so a point passes through it first and then through the
  // old CTM. With a CTM that scales by 2 and an m that moves by (10, 0), the point (0, 0) lands on
  // (20, 0).
  imaging::concatMatrix(ctm, imaging::Matrix{m[0], m[1], m[2], m[3], m[4], m[5]}, m_state.currentMatrix());
  m_state.setCurrentMatrix(ctm);
  return 1;
}

int StateTrackingConsumer::setLineWidth(float width) {
  m_state.stroke.lineWidth = width;
  return 1;
}

int StateTrackingConsumer::setLineCap(uint8_t cap) {
  m_state.stroke.lineCap = cap;
  return 1;
}

int StateTrackingConsumer::setLineJoin(uint8_t join) {
  m_state.stroke.lineJoin = join;
  return 1;
}

int StateTrackingConsumer::setMiterLimit(float limit) {
  m_state.stroke.miterLimit = limit;
  return 1;
}

int StateTrackingConsumer::setDash(const float* lengths, uint32_t count, float phase) {
  m_state.setDash(lengths, count, phase);
  return 1;
}

int StateTrackingConsumer::setRenderingIntent(uint8_t intent) {
  m_state.renderingIntent = intent;
  return 1;
}

int StateTrackingConsumer::setColorSpace(int32_t family, bool stroke, std::string_view name) {
  m_state.setColorSpace(family, stroke, name);
  return 1;
}

int StateTrackingConsumer::setColor(bool stroke, uint32_t count, const float* components,
                                    std::string_view patternName) {
  ContentConsumer::setColor(stroke, count, components, patternName);
  // Must come before the copy, since the components array has room for kMaxComponents values.
  if (count > Color::kMaxComponents) raiseMalformedData();
  Color& color = stroke ? m_state.strokeColor : m_state.fillColor;
  // With a count of 0 the copy below does nothing. Values past the count remain from earlier
  // colours, so read only the first `count`.
  color.set = count != 0;
  color.count = count;
  std::copy(components, components + count, color.components.begin());
  return 1;
}

int StateTrackingConsumer::setCharSpacing(float value) {
  m_state.charSpacing = value;
  return 1;
}

int StateTrackingConsumer::setWordSpacing(float value) {
  m_state.wordSpacing = value;
  return 1;
}

int StateTrackingConsumer::setHorizontalScaling(float scale) {
  m_state.horizontalScaling = scale;
  return 1;
}

int StateTrackingConsumer::setLeading(float value) {
  ContentConsumer::setLeading(value);
  // Kept with its sign turned because nextLine uses it directly as the vertical move: a leading of
  // 12 is stored as -12 and T* moves by (0, -12).
  m_state.negatedLeading = -value;
  return 1;
}

int StateTrackingConsumer::nextLine() { return moveTextPosition(0, m_state.negatedLeading, false); }

int StateTrackingConsumer::setTextRenderMode(uint8_t mode) {
  m_state.textRenderMode = mode;
  return 1;
}

int StateTrackingConsumer::setTextRise(float value) {
  m_state.textRise = value;
  return 1;
}

// Only the size goes into the state; the font name is not used here.
int StateTrackingConsumer::setFont(float size, std::string_view) {
  m_state.fontSize = size;
  return 1;
}

int StateTrackingConsumer::setExtGState(const ParsedExtGState& g) {
  StrokeParams& stroke = m_state.stroke;
  if (g.has(ExtGStateKey::kLW)) stroke.lineWidth = g.lineWidth;
  if (g.has(ExtGStateKey::kLC)) stroke.lineCap = g.lineCap;
  if (g.has(ExtGStateKey::kLJ)) stroke.lineJoin = g.lineJoin;
  if (g.has(ExtGStateKey::kML)) stroke.miterLimit = g.miterLimit;
  if (g.has(ExtGStateKey::kD)) m_state.setDash(g.dashArray, g.dashCount, g.dashPhase);
  if (g.has(ExtGStateKey::kRI)) m_state.renderingIntent = g.renderingIntent;
  if (g.has(ExtGStateKey::kca)) m_state.fillAlpha = g.fillAlpha;
  if (g.has(ExtGStateKey::kCA)) m_state.strokeAlpha = g.strokeAlpha;
  if (g.has(ExtGStateKey::kAIS)) m_state.alphaIsShape = g.alphaIsShape;
  if (g.has(ExtGStateKey::kBM)) m_state.blendMode = g.blendMode;
  if (g.has(ExtGStateKey::kFont)) m_state.fontSize = g.fontSize;
  return 1;
}

}  // namespace quorrin::pdf::content
