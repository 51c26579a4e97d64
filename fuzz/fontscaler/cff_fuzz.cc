// CFF data and Type 2 charstrings: the input is wrapped as the `CFF ` table
// of a minimal OpenType font and a few glyphs are rendered.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fontscaler/font.h"
#include "fontscaler/font_instance.h"
#include "fontscaler/font_stream.h"
#include "render_glyphs.h"

using namespace mtext::cts;

namespace {

// Builds a three-table OpenType file around the input, big-endian field by field, then opens it as
// face 0, renders it and tears it down. The vector holding the file is a local of the entry point,
// so its bytes outlive the stream that is given their address.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}

std::vector<uint8_t> wrap(const uint8_t* cff, size_t size) {
  std::vector<uint8_t> head(54, 0);
  head[1] = 1;
  head[18] = 0x03;
  head[19] = 0xE8;  // 1000 units per em
  // Maps the single code 0x41 to glyph 1: first code 0x41, entry count 1, glyph 1.
  std::vector<uint8_t> cmap = {0, 0, 0, 1, 0, 3, 0, 1, 0, 0, 0, 12,  // one (3, 1) format 6 subtable
                               0, 6, 0, 12, 0, 0, 0, 0x41, 0, 1, 0, 1};
  struct Table {
    const char* tag;
    const uint8_t* data;
    size_t size;
  } tables[] = {{"CFF ", cff, size}, {"cmap", cmap.data(), cmap.size()}, {"head", head.data(), head.size()}};
  std::vector<uint8_t> out;
  put32(out, 0x4F54544F);
  put16(out, 3);
  put16(out, 0);
  put16(out, 0);
  put16(out, 0);
  // The first table starts after the 12-byte header and three 16-byte records, at 60.
  uint32_t offset = 12 + 16 * 3;
  for (const Table& t : tables) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t.tag[i]));
    put32(out, 0);
    put32(out, offset);
    put32(out, uint32_t(t.size));
    // Rounds up to a multiple of four exactly as the padding loop below does, or later records
    // would point at the wrong bytes: a 5-byte table advances the offset by 8.
    offset += uint32_t((t.size + 3) & ~size_t(3));
  }
  for (const Table& t : tables) {
    out.insert(out.end(), t.data, t.data + t.size);
    while (out.size() % 4) out.push_back(0);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // At most 1 MiB, so the sizes and offsets fit their 32-bit fields.
  if (size > 1 << 20) return 0;
  std::vector<uint8_t> font = wrap(data, size);
  ClientMemory* memory = mallocClientMemory();
  int32_t status = 0;
  FontStream* stream = FontStream::create(memory, &status, font.data(), font.size(), 0, nullptr);
  if (stream == nullptr) return 0;
  Font* opened = Font::open(memory, &status, stream, 0);
  if (opened != nullptr) {
    renderSomeGlyphs(opened);
    Font::close(opened);
  }
  stream->destroy();
  return 0;
}
