#pragma once

#include <cstdint>

namespace quorrin::imaging {

// Channel-format codes: colour order (0 gray, 1 RGB, 2 BGR) | 16 alpha first |
// 32 alpha last | 256 pad byte first | 512 pad byte last.
enum ChannelFormatCode : int32_t {
  kFormatL = 0,
  kFormatRGB = 1,
  kFormatBGR = 2,
  kFormatAL = 16,
  kFormatARGB = 17,
  kFormatABGR = 18,
  kFormatLA = 32,
  kFormatRGBA = 33,
  kFormatBGRA = 34,
  kFormatXRGB = 257,
  kFormatXBGR = 258,
  kFormatRGBX = 513,
  kFormatBGRX = 514,
};

// What a channel-layout string says about a pixel's bytes.
struct ChannelFormat {
  int32_t bytesPerPixel;
  int32_t colourCount;  // 1 ("L") or 3
  int32_t firstColour;  // byte index of L or of the R sample
  int32_t colourStep;   // +1 in RGB order, -1 in BGR order
  int32_t alphaIndex;   // byte index of A when hasAlpha
  bool hasAlpha;
  bool hasX;            // a byte that belongs to no channel
  int32_t colourFamily; // 0 gray, 1 RGB
};

// The channel-layout string of a code ("N" for codes without one).
[[nodiscard]] const char* channelFormatString(int32_t code);

// Parses the channel-layout string of `code`. A layout the engine cannot use
// raises an error record whose category is the message itself, code 0:
// "AL" and "LA" fail with "Unsupported monocrhome channel format.", unknown
// codes with "Unrecognized channel in channel format.".
[[nodiscard]] ChannelFormat parseChannelFormat(int32_t code);
// The same for a layout string of `length` characters.
[[nodiscard]] ChannelFormat parseChannelLayout(const char* text, int32_t length);

}  // namespace quorrin::imaging
