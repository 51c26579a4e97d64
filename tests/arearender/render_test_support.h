#pragma once

// What the renderer's tests share: a tree source over a root node that
// records the errors reported, painting into RGB bytes on the white
// backdrop, and the comparison with an oracle's drawing of the same picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../page_comparison.h"
#include "../test_io.h"
#include "arearender/area_renderer.h"
#include "foundation/string.h"
#include "runtime/app_context.h"
#include "style/css_color.h"
#include "view_request.h"

namespace mrend::test {

class TestSource final : public TreeSource, public TreeErrorHandler {
 public:
  explicit TestSource(const mdom::Node& root) : m_root(root) {}
  mdom::Node rootNode(uintptr_t) override { return m_root; }
  TreeErrorHandler* errorHandler() override { return this; }
  uft::Value contextString() override { return uft::String::fromCString("doc"); }
  void reportDataError(const uft::Value& message) override { dataErrors.push_back(text(message)); }
  void reportError(const uft::Value& message) override { errors.push_back(text(message)); }

  static std::string text(const uft::Value& v) { return std::string(uft::String::data(v), uft::String::length(v)); }

  std::vector<std::string> errors;
  std::vector<std::string> dataErrors;

 private:
  mdom::Node m_root;
};

// RGB bytes of `w` × `h` pixels.
struct Picture {
  int32_t w = 0;
  int32_t h = 0;
  std::vector<uint8_t> rgb;

  [[nodiscard]] const uint8_t* at(int32_t x, int32_t y) const { return &rgb[size_t((y * w + x) * 3)]; }
};

// The tree of `root` painted over w × h pixels on white (layout 1, "RGB"),
// the renderer paginated or not.
inline Picture paint(const mdom::Node& root, int32_t w, int32_t h, int32_t paginated = 1,
                     std::vector<std::string>* errors = nullptr) {
  TestSource source(root);
  Renderer renderer{quorrin::defaultAppContext()};
  renderer.setTreeSource(&source);
  renderer.setBackgroundColor(css::RGBColor::make(1, 1, 1, uft::Value()));
  renderer.setPagePosition(paginated, 0, 0);
  Picture p{w, h, std::vector<uint8_t>(size_t(w * h * 3), 0x55)};
  renderer.renderTo(viewRequest(1, 3, w, h, p.rgb.data()));
  if (errors != nullptr) {
    *errors = source.errors;
    errors->insert(errors->end(), source.dataErrors.begin(), source.dataErrors.end());
  }
  return p;
}

// A w × h PNG (an oracle's screenshot) as RGB bytes, decoded by `python`'s
// Pillow; no bytes when it cannot be read.
inline Picture pngPicture(const std::string& python, const std::string& path, int32_t w, int32_t h) {
  static int calls = 0;
  const std::string raw = testio::scratchPath("png-picture-" + std::to_string(++calls) + ".raw");
  const std::string cmd = python +
                          " -c \"import sys, PIL.Image; sys.stdout.buffer.write(PIL.Image.open(sys.argv[1])"
                          ".convert('RGB').tobytes())\" " +
                          path + " > " + raw;
  Picture p{w, h, std::vector<uint8_t>(size_t(w * h * 3))};
  FILE* f = std::system(cmd.c_str()) == 0 ? std::fopen(raw.c_str(), "rb") : nullptr;
  const size_t got = f != nullptr ? std::fread(p.rgb.data(), 1, p.rgb.size(), f) : 0;
  if (f != nullptr) std::fclose(f);
  std::remove(raw.c_str());
  if (got != p.rgb.size()) p.rgb.clear();
  return p;
}

// An oracle's unpremultiplied RGBA over white.
inline Picture overWhite(const std::vector<uint8_t>& rgba, int32_t w, int32_t h) {
  Picture p{w, h, std::vector<uint8_t>(size_t(w * h * 3))};
  for (size_t i = 0; i < size_t(w * h); ++i) {
    const int a = rgba[i * 4 + 3];
    for (size_t k = 0; k < 3; ++k) p.rgb[i * 3 + k] = uint8_t((rgba[i * 4 + k] * a + 255 * (255 - a) + 127) / 255);
  }
  return p;
}

// How two pictures agree: the intersection over union of their inked pixels
// (any channel more than 48 below white), the largest channel difference and
// the pixels that differ by more than `tolerance`.
struct Agreement {
  double iou = 1;
  int worst = 0;
  int32_t off = 0;
};

inline Agreement compare(const Picture& a, const Picture& b, int tolerance) {
  Agreement r;
  int64_t both = 0, either = 0;
  for (int32_t y = 0; y < a.h; ++y) {
    for (int32_t x = 0; x < a.w; ++x) {
      const uint8_t* p = a.at(x, y);
      const uint8_t* q = b.at(x, y);
      const bool inkA = *std::min_element(p, p + 3) < 207;
      const bool inkB = *std::min_element(q, q + 3) < 207;
      both += inkA && inkB;
      either += inkA || inkB;
      int d = 0;
      for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(p[k]) - int(q[k])));
      r.worst = std::max(r.worst, d);
      if (d > tolerance) ++r.off;
    }
  }
  r.iou = either == 0 ? 1.0 : double(both) / double(either);
  return r;
}

// Expects `got` to be an oracle's `want` within `limits` of the page
// comparison (tests/page_comparison.h: the ink missing or extra, and its
// colour), and each damage a reader would see (blank, a line missing, ink
// black or of other colours) to fail; prints the scores.
inline void expectSamePage(const std::string& name, const Picture& got, const Picture& want,
                           const pagecompare::PageLimits& limits = {}) {
  const pagecompare::PageView ours{got.w, got.h, got.rgb.data()}, theirs{want.w, want.h, want.rgb.data()};
  const pagecompare::PageScore score = pagecompare::comparePages(ours, theirs);
  EXPECT_EQ(pagecompare::pastLimits(score, limits), "") << score.text();
  const pagecompare::DamageVerdicts damaged = pagecompare::damageVerdicts(ours, theirs, limits);
  EXPECT_EQ(damaged.passing, std::vector<std::string>{}) << damaged.text;
  std::printf("%-40s %s\n%-40s damaged: %s\n", name.c_str(), score.text().c_str(), "", damaged.text.c_str());
}

#ifdef BOOKENGINE_CORPUS_DIR
// rsvg-convert finds the corpus's fonts through a configuration of its own.
inline void useCorpusFontsInRsvg() {
  const std::string conf = testio::scratchPath("rsvg-fonts.conf");
  FILE* f = std::fopen(conf.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f,
               "<?xml version='1.0'?><!DOCTYPE fontconfig SYSTEM 'fonts.dtd'><fontconfig><dir>%s</dir>"
               "<cachedir>%s</cachedir></fontconfig>",
               BOOKENGINE_CORPUS_DIR "/fonts", testio::scratchPath("rsvg-fc-cache").c_str());
  std::fclose(f);
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
}
#endif

}  // namespace mrend::test
