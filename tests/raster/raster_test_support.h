#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "../test_io.h"
#include "raster/path.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

// The code of the "quorrin_runtime" error `body` raises; -1 when it raises
// none.
inline int32_t raisedCode(const std::function<void()>& body) {
  try {
    body();
  } catch (const ErrorRecord& error) {
    EXPECT_STREQ(error.category, kRuntimeDomain);
    return error.code;
  }
  return -1;
}

// The category of the error `body` raises; empty when it raises none.
inline std::string raisedCategory(const std::function<void()>& body) {
  try {
    body();
  } catch (const ErrorRecord& error) {
    return error.category;
  }
  return {};
}

// A python3 interpreter that imports `modules` (comma-separated): the one on
// the path, else the system's; empty when neither does (the oracle tests are
// then skipped).
inline std::string pythonWith(const std::string& modules) {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    std::string probe = std::string(python) + " -c 'import " + modules + "' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return {};
}

// `svg` rendered by rsvg-convert as w × h unpremultiplied RGBA bytes (Pillow
// decodes the PNG with `python`); empty when rendering fails.
inline std::vector<uint8_t> renderSvgRgba(const std::string& python, const std::string& svg, int32_t w, int32_t h) {
  // Names of this process's own: ctest runs the tests of several binaries
  // side by side, and each may call the oracle.
  static int calls = 0;
  std::string stem = testio::scratchPath("oracle-" + std::to_string(++calls));
  std::string in = stem + ".svg", out = stem + ".raw";
  FILE* f = std::fopen(in.c_str(), "w");
  if (f == nullptr) return {};
  std::fputs(svg.c_str(), f);
  std::fclose(f);
  std::string cmd = "rsvg-convert " + in + " | " + python +
                    " -c \"import sys, io, PIL.Image; sys.stdout.buffer.write(PIL.Image.open(io.BytesIO("
                    "sys.stdin.buffer.read())).convert('RGBA').tobytes())\" > " + out;
  bool ran = std::system(cmd.c_str()) == 0;
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
  size_t got = 0;
  f = ran ? std::fopen(out.c_str(), "rb") : nullptr;
  if (f != nullptr) {
    got = std::fread(pixels.data(), 1, pixels.size(), f);
    std::fclose(f);
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  if (got != pixels.size()) return {};
  return pixels;
}

// A python3 that imports Pillow when rsvg-convert is installed too; empty
// otherwise.
inline std::string svgOraclePython() {
  if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0) return {};
  return pythonWith("PIL");
}

struct Pt {
  double x;
  double y;
};

// A path of closed polygons, each a moveto, linetos and a closepath.
inline Path polygonPath(TransientHeap& heap, const std::vector<std::vector<Pt>>& contours) {
  Path path(heap);
  for (const auto& contour : contours) {
    path.append(static_cast<float>(contour[0].x), static_cast<float>(contour[0].y), kMoveTo);
    for (size_t i = 1; i < contour.size(); ++i) {
      path.append(static_cast<float>(contour[i].x), static_cast<float>(contour[i].y), kLineTo);
    }
    path.append(0, 0, kClose);
  }
  return path;
}

// A context with a heap mark open for the test's transient objects.
class RasterTest : public ::testing::Test {
 protected:
  AppContext context;
  TransientHeap& heap = context.transientHeap();
  TransientHeapMark mark{heap};
};

}  // namespace quorrin::imaging
