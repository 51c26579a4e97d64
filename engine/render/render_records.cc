#include "render/render_records.h"

#include <algorithm>
#include <cmath>

#include "platform/renderer.h"

namespace mrend {

bool nearlyEqual(double a, double b) {
  const double difference = std::fabs(a - b);
  return difference < 0.0001 || difference < 0.0001 * std::max(std::fabs(a), std::fabs(b));
}

void maskMultiply(uint8_t* values, const uint8_t* mask, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    values[i] = static_cast<uint8_t>((uint32_t{values[i]} * mask[i] * 129) >> 15);
  }
}

int32_t channelFormatOf(const CanvasChannels& canvas) {
  if (!canvas.hasColour || canvas.hasShape) return -1;
  if (canvas.colourCount == 1) return canvas.bytesPerPixel == 1 ? dpdoc::kPixelL : -1;
  if (canvas.colourCount != 3) return -1;
  const bool forward = canvas.colourStep == 1;
  if (canvas.colourStep != 1 && canvas.colourStep != -1) return -1;
  if (canvas.bytesPerPixel == 3) return forward ? dpdoc::kPixelRGB : dpdoc::kPixelBGR;
  if (canvas.bytesPerPixel != 4) return -1;
  // Four bytes: the colour sits at offsets 0-2 or 1-3 (red first when
  // forward, blue first when backward); the fourth byte is alpha or padding.
  struct Row {
    bool forward;
    int32_t firstOffset;
    int32_t alphaOffset;
    int32_t withAlpha;
    int32_t withoutAlpha;
  };
  static constexpr Row kRows[] = {
      {true, 0, 3, dpdoc::kPixelRGBA, dpdoc::kPixelRGBX},
      {true, 1, 0, dpdoc::kPixelARGB, dpdoc::kPixelXRGB},
      {false, 2, 3, dpdoc::kPixelBGRA, dpdoc::kPixelBGRX},
      {false, 3, 0, dpdoc::kPixelABGR, dpdoc::kPixelXBGR},
  };
  for (const Row& row : kRows) {
    if (row.forward != forward || row.firstOffset != canvas.firstOffset) continue;
    if (!canvas.hasAlpha) return row.withoutAlpha;
    const bool packed = canvas.alphaInColourBuffer && canvas.alphaBytesPerPixel == 4 &&
                        canvas.alphaOffset == row.alphaOffset;
    return packed ? row.withAlpha : -1;
  }
  return -1;
}

}  // namespace mrend
