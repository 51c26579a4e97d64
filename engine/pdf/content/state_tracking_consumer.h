#pragma once

#include <cstdint>
#include <string_view>

#include "pdf/content/content_consumer.h"
#include "pdf/content/graphics_state.h"

namespace quorrin::pdf::content {

// The implementation base of consumers that need the graphics state: it
// keeps the current GState through the replay, saves a copy for every q
// group and puts it back when the group ends (also when an error passes),
// and applies the state operators and the keys of a gs to it.
class StateTrackingConsumer : public ContentConsumer {
 public:
  // A replay whose user space maps to the device by `baseMatrix`, clipped to
  // the integer rectangle `clip` {x0, y0, x1, y1}.
  StateTrackingConsumer(AppContext& context, const imaging::Matrix& baseMatrix, const int32_t* clip)
      : m_state(context, baseMatrix, clip) {}

  [[nodiscard]] const GState& state() const { return m_state; }

  int runSaved(RecordingReader& reader) override;
  // CTM := matrix x CTM; the device matrix, its inverse and the user clip
  // follow.
  int concatMatrix(const float* matrix) override;
  int setLineWidth(float width) override;
  int setLineCap(uint8_t cap) override;
  int setLineJoin(uint8_t join) override;
  int setMiterLimit(float limit) override;
  int setDash(const float* lengths, uint32_t count, float phase) override;
  int setRenderingIntent(uint8_t intent) override;
  int setColorSpace(int32_t family, bool stroke, std::string_view name) override;
  // Raises runtime code 2 without components and pattern; more components
  // than a colour holds raise it too.
  int setColor(bool stroke, uint32_t count, const float* components, std::string_view patternName) override;
  int setCharSpacing(float value) override;
  int setWordSpacing(float value) override;
  int setHorizontalScaling(float scale) override;
  int setLeading(float value) override;
  // T* with the leading of the current state (a Q restores it).
  int nextLine() override;
  int setTextRenderMode(uint8_t mode) override;
  int setTextRise(float value) override;
  int setFont(float size, std::string_view name) override;
  // Applies exactly the keys present in the dictionary.
  int setExtGState(const ParsedExtGState& extGState) override;

 protected:
  GState& mutableState() { return m_state; }

 private:
  GState m_state;
};

}  // namespace quorrin::pdf::content
