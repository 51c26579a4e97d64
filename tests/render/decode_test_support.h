#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/bitmap.h"
#include "foundation/buffer.h"
#include "foundation/reference.h"
#include "foundation/string.h"
#include "render/image_decoder.h"

namespace imagetest {

using Bytes = std::vector<uint8_t>;

inline Bytes readFile(const std::string& path) {
  Bytes bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  uint8_t buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + count);
  std::fclose(file);
  return bytes;
}

// What a decoder left in the output reference, and how it answered.
struct Decoded {
  bool made = false;         // the factory made a decoder
  bool anyTrue = false;      // some feed answered true
  bool complete = false;     // the end-of-stream call answered true
  bool errorValue = false;   // the output holds something that is no bitmap
  std::string format;        // "RGB", "RGBA" or "ARGB"
  int width = 0;
  int height = 0;
  Bytes pixels;              // stride * height bytes

  bool operator==(const Decoded& other) const {
    return errorValue == other.errorValue && complete == other.complete && format == other.format &&
           width == other.width && height == other.height && pixels == other.pixels;
  }
};

inline Decoded readOutput(const uft::Value& reference) {
  Decoded result;
  const uft::Value value = reference.resolve();
  if (value.isNull()) return result;
  if (!uft::BitmapImageStruct::isBitmap(value)) {
    result.errorValue = true;
    return result;
  }
  const uft::BitmapImageStruct* bitmap = uft::BitmapImageStruct::payload(value);
  result.width = bitmap->width();
  result.height = bitmap->height();
  const uft::Value format = bitmap->format;
  result.format.assign(uft::String::data(format), uft::String::length(format));
  if (!bitmap->pixels.isNull() && result.width > 0 && result.height > 0) {
    uft::Buffer::pin(bitmap->pixels);
    const uint8_t* data = uft::Buffer::data(bitmap->pixels);
    result.pixels.assign(data, data + static_cast<size_t>(bitmap->stride) * result.height);
    uft::Buffer::unpin(bitmap->pixels);
  }
  return result;
}

// Decodes the file fed in pieces: `chunk` bytes each (0: the whole file in
// one piece; negative: random sizes from 1 to -chunk, from a fixed seed).
inline Decoded decode(const char* mimeType, const Bytes& file, int chunk = 0, uint32_t seed = 1) {
  Decoded result;
  const uft::Value type = mimeType ? uft::String::fromCString(mimeType) : uft::Value();
  std::unique_ptr<image::ImageDecoder> decoder = image::createDecoder(type, file.data(), file.size());
  if (!decoder) return result;
  result.made = true;
  const uft::Value output = uft::Ref::create(uft::Value(), uft::Ref::kMutableRef);
  std::mt19937 random(seed);
  size_t at = 0;
  while (at < file.size()) {
    size_t piece = file.size() - at;
    if (chunk > 0) piece = std::min<size_t>(piece, static_cast<size_t>(chunk));
    if (chunk < 0) piece = std::min<size_t>(piece, 1 + random() % static_cast<uint32_t>(-chunk));
    result.anyTrue |= decoder->feed(output, file.data() + at, piece);
    at += piece;
  }
  result.complete = decoder->feed(output, nullptr, 0);
  const bool complete = result.complete, anyTrue = result.anyTrue;
  result = readOutput(output);
  result.made = true;
  result.complete = complete;
  result.anyTrue = anyTrue;
  return result;
}

// An image decoded by an independent decoder, as RGBA.
struct Oracle {
  bool ok = false;
  int width = 0;
  int height = 0;
  bool hasAlpha = false;
  Bytes rgba;
};

// The files decoded by one run of the oracle; kind: "jpeg" (djpeg),
// "pillow" or "magick" (ImageMagick). An entry is not ok when the oracle
// refused the file.
inline std::vector<Oracle> runOracles(const char* kind, const std::vector<std::string>& paths) {
  std::vector<Oracle> oracles(paths.size());
  std::string command = std::string(BOOKENGINE_RENDER_ORACLE) + " " + kind;
  for (const std::string& path : paths) command += " '" + path + "'";
  command += " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return oracles;
  for (Oracle& oracle : oracles) {
    int alpha = 0;
    if (std::fscanf(pipe, "%d %d %d", &oracle.width, &oracle.height, &alpha) != 3 || std::fgetc(pipe) != '\n') break;
    if (oracle.width < 0) continue;
    oracle.hasAlpha = alpha != 0;
    oracle.rgba.resize(static_cast<size_t>(oracle.width) * oracle.height * 4);
    oracle.ok = std::fread(oracle.rgba.data(), 1, oracle.rgba.size(), pipe) == oracle.rgba.size();
  }
  pclose(pipe);
  return oracles;
}

inline Oracle runOracle(const char* kind, const std::string& path) { return runOracles(kind, {path}).front(); }

// Our pixels as RGBA.
inline Bytes toRGBA(const Decoded& image) {
  Bytes rgba;
  const size_t count = static_cast<size_t>(image.width) * image.height;
  rgba.reserve(count * 4);
  for (size_t i = 0; i < count; ++i) {
    if (image.format == "RGB") {
      rgba.insert(rgba.end(), {image.pixels[i * 3], image.pixels[i * 3 + 1], image.pixels[i * 3 + 2], 255});
    } else if (image.format == "RGBA") {
      rgba.insert(rgba.end(), image.pixels.begin() + i * 4, image.pixels.begin() + i * 4 + 4);
    } else {
      rgba.insert(rgba.end(), {image.pixels[i * 4 + 1], image.pixels[i * 4 + 2], image.pixels[i * 4 + 3],
                               image.pixels[i * 4]});
    }
  }
  return rgba;
}

inline std::string pixelText(const uint8_t* rgba) {
  return std::to_string(rgba[0]) + "," + std::to_string(rgba[1]) + "," + std::to_string(rgba[2]) + "," +
         std::to_string(rgba[3]);
}

// Equality with the oracle, byte for byte unless a tolerance is given; where
// both say transparent, the colour does not count; alpha only when the oracle
// has it.
// With `blackMayDiffer`, pixels the oracle shows black may differ (pixels a
// run-length file leaves unset).
inline void expectSameAsOracle(const Decoded& image, const Oracle& oracle, int tolerance = 0,
                               bool blackMayDiffer = false) {
  ASSERT_TRUE(oracle.ok);
  ASSERT_EQ(image.width, oracle.width);
  ASSERT_EQ(image.height, oracle.height);
  const Bytes ours = toRGBA(image);
  ASSERT_EQ(ours.size(), oracle.rgba.size());
  size_t differences = 0, first = 0;
  for (size_t i = 0; i < ours.size(); i += 4) {
    const bool bothClear = oracle.hasAlpha && ours[i + 3] == 0 && oracle.rgba[i + 3] == 0;
    auto near = [&](size_t k) { return std::abs(int{ours[k]} - int{oracle.rgba[k]}) <= tolerance; };
    const bool black = blackMayDiffer && oracle.rgba[i] == 0 && oracle.rgba[i + 1] == 0 && oracle.rgba[i + 2] == 0;
    const bool same = bothClear || black || (near(i) && near(i + 1) && near(i + 2) && (!oracle.hasAlpha || near(i + 3)));
    if (!same && differences++ == 0) first = i / 4;
  }
  EXPECT_EQ(differences, 0u) << "first differing pixel " << first % image.width << "," << first / image.width
                            << ": ours " << pixelText(&ours[first * 4]) << " oracle "
                            << pixelText(&oracle.rgba[first * 4]);
}

}  // namespace imagetest
