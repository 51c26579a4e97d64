#pragma once

#include <cstdint>
#include <memory>

#include "foundation/value.h"

namespace mtext::cts {

class Font;
class FontStream;

// Vertical metrics in ems; ascent and descent carry the sign of a downward
// y axis (ascent negative for a usual font).
struct VerticalMetrics {
  float ascent;
  float descent;
  float lineGap;
};

// The shaping core's font over the bytes of one face, and the metrics the
// layout asks of it. The core holds its bytes (pinned, since the scaler reads
// them in place) and closes its font and stream when destroyed, so nothing
// that holds a core can outlive the data it reads.
class FontCore {
 public:
  // The core over a buffer Value of font bytes; null when the Value is no
  // buffer or the scaler cannot read a face from it (nothing stays pinned).
  [[nodiscard]] static std::shared_ptr<FontCore> open(const uft::Value& bytes);
  ~FontCore();
  FontCore(const FontCore&) = delete;
  FontCore& operator=(const FontCore&) = delete;

  // From OS/2 typographic values, else hhea, else the scaler's defaults.
  [[nodiscard]] VerticalMetrics metrics() const;
  // In ems; 0.5 when the font gives an x-height of 0.
  [[nodiscard]] float xHeight() const;
  // The 'post' underline position (negative: below the baseline) in ems.
  [[nodiscard]] float underlinePosition() const;
  [[nodiscard]] uint32_t unitsPerEm() const;
  [[nodiscard]] Font* font() const { return m_font; }
  // The core whose font this is (kept as the font's client data), or null.
  [[nodiscard]] static const FontCore* of(const Font* font);

 private:
  explicit FontCore(const uft::Value& bytes);

  uft::Value m_bytes;
  FontStream* m_stream = nullptr;
  Font* m_font = nullptr;
};

}  // namespace mtext::cts
