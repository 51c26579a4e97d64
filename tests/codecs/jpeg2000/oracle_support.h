/*
 * Produces the two sides of a decoding comparison. codestreamOf() takes the raw codestream out of
 * a file, oracle() writes it to a scratch file, runs the external tool and reads the results
 * through readPGX(), and engine() decodes the same image tile by tile and pastes the tiles
 * together. Both give one Plane per component with samples in row order, and compare() reduces a
 * pair of planes to a peak and a mean squared error. haveOracle() tells beforehand whether the
 * tool can be found.
 */
#pragma once

// The oracle side of the JPEG 2000 tests: opj_decompress (an independent
// decoder, run as a tool) and the engine's decode of the same codestream,
// both as component planes of level-shifted samples.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "../../test_io.h"
#include "codecs/jpeg2000/jp2k_image.h"

namespace quorrin::jp2k::test {

inline std::vector<uint8_t> readFile(const std::string& path) { return testio::readFileBytes(path); }

// The shell's exit status answers the question: 0 means the tool is on the search path.
inline bool haveOracle() { return std::system("command -v opj_decompress >/dev/null 2>&1") == 0; }

struct Plane {
  int depth = 0;
  int width = 0;
  int height = 0;
  std::vector<int32_t> values;
};

inline Plane readPGX(const std::string& path) {
  Plane p;
  const std::vector<uint8_t> bytes = readFile(path);
  if (bytes.empty()) return p;
  size_t eol = 0;
  while (eol < bytes.size() && bytes[eol] != '\n') ++eol;
  const std::string head(bytes.begin(), bytes.begin() + static_cast<long>(eol));
  char endian[3] = {};
  char sign = '+';
  if (std::sscanf(head.c_str(), "PG %2s %c %d %d %d", endian, &sign, &p.depth, &p.width, &p.height) != 5) {
    std::sscanf(head.c_str(), "PG %2s %d %d %d", endian, &p.depth, &p.width, &p.height);
  }
  // Samples take whole bytes, so a depth of 12 is read as 2 bytes and a depth of 17 as 4.
  const int bytesPer = p.depth <= 8 ? 1 : (p.depth <= 16 ? 2 : 4);
  size_t at = eol + 1;
  // Data that ends early ends the loop, so values may hold fewer than width * height samples.
  for (int i = 0; i < p.width * p.height && at + static_cast<size_t>(bytesPer) <= bytes.size(); ++i) {
    uint32_t v = 0;
    // The first byte is the most significant: 0x01 0x02 becomes 258.
    for (int k = 0; k < bytesPer; ++k) v = (v << 8) | bytes[at++];
    p.values.push_back(static_cast<int32_t>(v));
  }
  return p;
}

// The codestream of a file: itself, or the contents of a JP2 file's jp2c box.
inline std::vector<uint8_t> codestreamOf(const std::vector<uint8_t>& file) {
  // 0xFF 0x4F is the start-of-codestream marker, which a box file does not begin with.
  if (file.size() > 2 && file[0] == 0xFF && file[1] == 0x4F) return file;
  size_t at = 0;
  while (at + 8 <= file.size()) {
    uint64_t length = (uint64_t{file[at]} << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
    const std::string type(file.begin() + static_cast<long>(at + 4), file.begin() + static_cast<long>(at + 8));
    size_t header = 8;
    if (length == 1) {
      length = 0;
      for (int k = 0; k < 8; ++k) length = (length << 8) | file[at + 8 + static_cast<size_t>(k)];
      header = 16;
    }
    // A zero length means that the box runs to the end of the file; stepping over such a box also
    // ends the loop.
    if (length == 0) length = file.size() - at;
    if (type == "jp2c") {
      return std::vector<uint8_t>(file.begin() + static_cast<long>(at + header),
                                  file.begin() + static_cast<long>(at + length));
    }
    at += length;
  }
  return {};
}

// A scratch file of this test process, named apart from the other areas'
// files in the process's scratch folder.
inline std::string scratchPath(const std::string& name) {
  return testio::scratchPath("jp2k_" + name);
}

// opj_decompress of a codestream at reduction `reduce`: one plane per
// component.
inline std::vector<Plane> oracle(const std::string& name, const std::vector<uint8_t>& codestream, int reduce,
                          int components) {
  // Despite its name this is a prefix: file names are appended to it without a separator.
  const std::string dir = scratchPath(name + "_");
  const std::string in = dir + "oracle.j2k";
  {
    // The inner block closes the stream, so the bytes are on file before the tool opens it.
    std::ofstream out(in, std::ios::binary);
    out.write(reinterpret_cast<const char*>(codestream.data()), static_cast<long>(codestream.size()));
  }
  // Results left by an earlier run must go first, or they could be read as this run's output.
  for (int c = 0; c < components; ++c) std::remove((dir + "oracle_" + std::to_string(c) + ".pgx").c_str());
  const std::string command = "opj_decompress -i " + in + " -o " + dir + "oracle.pgx -r " +
                              std::to_string(reduce) + " >/dev/null 2>&1";
  std::vector<Plane> planes;
  // A failed run gives an empty list instead of planes.
  if (std::system(command.c_str()) != 0) return planes;
  for (int c = 0; c < components; ++c) {
    const std::string path = dir + "oracle_" + std::to_string(c) + ".pgx";
    planes.push_back(readPGX(path));
    std::remove(path.c_str());
  }
  std::remove(in.c_str());
  return planes;
}

// The engine's decode of every tile at `level`, each component placed into
// its component image at that level, level-shifted and clamped.
inline std::vector<Plane> engine(JP2KImage& image, int level) {
  const JP2KGeometry& g = image.geometry();
  // Levels count upwards in size: with 5 levels, level 5 is reduction 0 (full size) and level 3 is
  // reduction 2.
  const int reduction = image.numLevels() - level;
  std::vector<Plane> planes(static_cast<size_t>(image.numComponents()));
  for (int c = 0; c < image.numComponents(); ++c) {
    const JP2KComponentInfo& info = g.component(c);
    // JP2KRect takes two corners, so width() and height() serve here as the right and bottom edges
    // on the reference grid, not as distances from the origin.
    const JP2KRect full = JP2KRect{g.xOrigin(), g.yOrigin(), g.width(), g.height()}.toComponent(info.dx, info.dy);
    const JP2KRect r = full.atResolution(reduction);
    // The fill of -1 lies outside the clamped range, so a sample that no tile covers stays
    // recognisable.
    planes[static_cast<size_t>(c)] = {info.depth, r.width(), r.height(),
                                      std::vector<int32_t>(static_cast<size_t>(r.width()) * static_cast<size_t>(r.height()), -1)};
  }
  for (int t = 0; t < image.numTiles(); ++t) {
    // A failing tile is reported, but the loop goes on so that the remaining tiles are still
    // placed.
    EXPECT_EQ(image.decodeTileSamples(t, level), 0)
        << "tile " << t << " line " << image.lastError().line << " " << (image.lastError().module ? image.lastError().module : "");
    const JP2KRect tile = g.tileRect(g.tileColumn(t), g.tileRow(t));
    for (int c = 0; c < image.numComponents(); ++c) {
      const JP2KComponentInfo& info = g.component(c);
      // The call names no tile: it follows the decode above, so the samples have to be copied out
      // before the next tile is decoded.
      JP2KImageData* d = image.tileSamples(c);
      if (d == nullptr) continue;
      const JP2KRect full = JP2KRect{g.xOrigin(), g.yOrigin(), g.width(), g.height()}.toComponent(info.dx, info.dy);
      const JP2KRect origin = full.atResolution(reduction);
      const JP2KRect tc = tile.toComponent(info.dx, info.dy).atResolution(reduction);
      Plane& p = planes[static_cast<size_t>(c)];
      // For a depth of 8, half is 128 and top is 255: a decoded -130 becomes -2 and is clamped to
      // 0, and 127 becomes 255.
      const double half = std::ldexp(1.0, info.depth - 1);
      const double top = std::ldexp(1.0, info.depth) - 1;
      for (int y = 0; y < d->height(); ++y) {
        for (int x = 0; x < d->width(); ++x) {
          const int64_t i = static_cast<int64_t>(y) * d->width() + x;
          double v = d->sampleKind() == JP2KImageData::kFloat ? std::round(static_cast<float*>(d->samples())[i])
                                                              : static_cast<int32_t*>(d->samples())[i];
          v += half;
          v = v < 0 ? 0 : (v > top ? top : v);
          // Tile and image rectangles share one coordinate system, so the image's own origin is
          // subtracted: a tile at 40 in an image that starts at 8 begins in column 32.
          const int px = tc.x0 - origin.x0 + x;
          const int py = tc.y0 - origin.y0 + y;
          if (px >= 0 && py >= 0 && px < p.width && py < p.height) {
            p.values[static_cast<size_t>(py) * static_cast<size_t>(p.width) + static_cast<size_t>(px)] = static_cast<int32_t>(v);
          }
        }
      }
    }
  }
  return planes;
}


// Largest difference and mean squared error of two planes of one size.
inline void compare(const Plane& got, const Plane& want, double& peak, double& mse) {
  peak = 0;
  double sum = 0;
  // The loop stops at the shorter plane and does not report a difference in size, so callers have
  // to check the sizes themselves.
  for (size_t i = 0; i < want.values.size() && i < got.values.size(); ++i) {
    const double d = std::fabs(static_cast<double>(got.values[i]) - want.values[i]);
    peak = d > peak ? d : peak;
    sum += d * d;
  }
  // Differences of 0 and 3 over two samples give a peak of 3 and an error of 4.5.
  mse = want.values.empty() ? 0 : sum / static_cast<double>(want.values.size());
}

}  // namespace quorrin::jp2k::test
