/*
 * Turns a channel-format code into a description of a pixel's bytes in two steps: a table gives
 * the code's layout string, and a parser reads that string from left to right. The parser alone
 * decides what is usable, so the table may list layouts that it goes on to reject. Every rejection
 * leaves through the same raising helper.
 */
#include "raster/channel_format.h"

#include <array>
#include <cstring>

#include "runtime/error_record.h"

namespace quorrin::imaging {

namespace {

struct FormatName {
  int32_t code;
  const char* text;
};

constexpr std::array<FormatName, 13> kFormatNames{{
    {kFormatL, "L"},
    {kFormatRGB, "RGB"},
    {kFormatBGR, "BGR"},
    {kFormatAL, "AL"},
    {kFormatARGB, "ARGB"},
    {kFormatABGR, "ABGR"},
    {kFormatLA, "LA"},
    {kFormatRGBA, "RGBA"},
    {kFormatBGRA, "BGRA"},
    {kFormatXRGB, "XRGB"},
    {kFormatXBGR, "XBGR"},
    {kFormatRGBX, "RGBX"},
    {kFormatBGRX, "BGRX"},
}};

[[noreturn]] void raiseFormatError(const char* message) {
  raiseError(ErrorRecord{message, 0, 0, nullptr});
}

}  // namespace

const char* channelFormatString(int32_t code) {
  for (const FormatName& name : kFormatNames) {
    if (name.code == code) return name.text;
  }
  // "N" is no letter the parser knows, so an unknown code raises there and needs no check here.
  return "N";
}

ChannelFormat parseChannelFormat(int32_t code) {
  const char* text = channelFormatString(code);
  return parseChannelLayout(text, static_cast<int32_t>(std::strlen(text)));
}

ChannelFormat parseChannelLayout(const char* text, int32_t length) {
  ChannelFormat f{length, 0, 0, 1, 0, false, false, 0};
  int32_t i = 0;
  while (i < length) {
    char ch = text[i];
    if (ch == 'A') {
      if (f.hasAlpha) raiseFormatError("Multiple alpha channels in channel format.");
      f.hasAlpha = true;
      f.alphaIndex = i;
      i += 1;
    } else if (ch == 'R' || ch == 'B') {
      // A nonzero colourCount doubles as the mark that colour was already seen.
      if (f.colourCount != 0) raiseFormatError("Multiple color channel sets in channel format.");
      if (length - i >= 3 && std::memcmp(text + i, "RGB", 3) == 0) {
        f.firstColour = i;
        f.colourStep = 1;
      } else if (length - i >= 3 && std::memcmp(text + i, "BGR", 3) == 0) {
        // R is the last byte of the triple: "BGRA" gives firstColour 2 and colourStep -1, so R, G,
        // B are read at bytes 2, 1, 0.
        f.firstColour = i + 2;
        f.colourStep = -1;
      } else {
        raiseFormatError("Unexpected color channel order in channel format.");
      }
      f.colourCount = 3;
      f.colourFamily = 1;
      i += 3;
    } else if (ch == 'L') {
      if (f.colourCount != 0) raiseFormatError("Multiple color channels in channel format.");
      // L must be the whole string: "AL" fails on i = 1, "LA" on length 2.
      if (i != 0 || length != 1) raiseFormatError("Unsupported monocrhome channel format.");
      f.colourCount = 1;
      f.firstColour = 0;
      f.colourStep = 1;
      f.colourFamily = 0;
      i += 1;
    } else if (ch == 'X') {
      f.hasX = true;
      i += 1;
    } else {
      raiseFormatError("Unrecognized channel in channel format.");
    }
  }
  // Reached by an empty string or one of only A and X.
  if (f.colourCount == 0) raiseFormatError("No color channel(s) specified in channel format.");
  return f;
}

}  // namespace quorrin::imaging
