#pragma once

// A font file (or font bytes) opened with one glyph renderer, for the
// renderer tests and the font scaler benchmark (no test framework here).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fontscaler/font.h"
#include "fontscaler/font_instance.h"
#include "../test_io.h"

namespace mtext::cts::testing {

struct Renderer {
  std::vector<uint8_t> bytes;
  FontStream* stream = nullptr;
  Font* font = nullptr;
  Font* bold = nullptr;  // the synthetic-bold copy the renderer draws, when asked
  FontInstance* instance = nullptr;
  int32_t status = 0;

  Renderer(const std::string& path, uint32_t face, int32_t mode, int32_t flags, bool syntheticBold = false)
      : Renderer(testio::readFileBytes(path), face, mode, flags, syntheticBold) {}
  Renderer(std::vector<uint8_t> fontBytes, uint32_t face, int32_t mode, int32_t flags, bool syntheticBold = false)
      : bytes(std::move(fontBytes)) {
    if (bytes.empty()) return;
    ClientMemory* memory = mallocClientMemory();
    stream = FontStream::create(memory, &status, bytes.data(), bytes.size(), 0, nullptr);
    if (stream != nullptr) font = Font::open(memory, &status, stream, face);
    if (font != nullptr && syntheticBold) bold = Font::cloneStyled(&status, font, true, false);
    const Font* drawn = syntheticBold ? bold : font;
    if (drawn != nullptr) instance = FontInstance::create(memory, &status, drawn, memory, mode, flags);
  }
  ~Renderer() {
    FontInstance::destroy(instance);
    Font::close(bold);
    Font::close(font);
    if (stream != nullptr) stream->destroy();
  }
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
};

}  // namespace mtext::cts::testing
