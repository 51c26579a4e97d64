/*
 * Synthesises an RGB picture in memory and compresses it with libjpeg or libpng into a byte
 * vector. Both encoders draw on the same generator, so equal dimensions give them identical source
 * pixels.
 */
#pragma once

// Picture files made once, deterministically, for the benchmarks that decode
// them (render, binding).

#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace benchpictures {

// Smooth colour ramps with fixed-seed xorshift noise.
inline std::vector<uint8_t> makeRgb(int width, int height) {
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  // Xorshift needs a non-zero seed, since zero would stay zero. Restarting from it on each call
  // makes the bytes depend on the dimensions alone.
  uint32_t state = 2463534242u;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
      // Red and green can pass 255 and wrap in the cast: 254 + 15 = 269 is stored as 13. Blue
      // peaks at 126 + 31 = 157.
      p[0] = uint8_t(x * 255 / width + (state & 15));
      p[1] = uint8_t(y * 255 / height + ((state >> 4) & 15));
      p[2] = uint8_t((x + y) * 127 / (width + height) + ((state >> 8) & 31));
    }
  }
  return rgb;
}

inline std::vector<uint8_t> encodeJpeg(int width, int height) {
  const std::vector<uint8_t> rgb = makeRgb(width, height);
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // Installed before the create call, which can already report errors; the standard handler exits
  // the process on a fatal one.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates and grows its own; out and size are final only after
  // jpeg_finish_compress.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(width), info.image_height = JDIMENSION(height);
  info.input_components = 3, info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(&rgb[size_t(info.next_scanline) * width * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> file(out, out + size);
  jpeg_destroy_compress(&info);
  // jpeg_destroy_compress leaves the memory destination's buffer to the caller.
  std::free(out);
  return file;
}

inline std::vector<uint8_t> encodePng(int width, int height) {
  const std::vector<uint8_t> rgb = makeRgb(width, height);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> file;
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, png_size_t n) {
        // libpng delivers the stream in many pieces, so each is appended in order.
        auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, &rgb[size_t(y) * width * 3]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

}  // namespace benchpictures
