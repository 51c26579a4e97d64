/*
 * Opens a scaler font over a buffer of font bytes and gives its metrics as fractions of the em.
 * open builds the core step by step and returns it once bytes, stream and font are all usable; the
 * metric methods rely on that. The font carries a plain pointer back to its core, which of reads.
 */
#include "textlayout/font_core.h"

#include "fontscaler/font.h"
#include "fontscaler/font_stream.h"
#include "fontscaler/status.h"
#include "foundation/buffer.h"

namespace mtext::cts {

FontCore::FontCore(const uft::Value& bytes) : m_bytes(bytes) { uft::Buffer::pin(m_bytes); }

// Teardown runs against the order of opening: font, stream, then the bytes both read. It also runs
// for a core that open gave up on halfway, when either pointer may still be null.
FontCore::~FontCore() {
  Font::close(m_font);
  if (m_stream != nullptr) m_stream->destroy();
  uft::Buffer::unpin(m_bytes);
}

std::shared_ptr<FontCore> FontCore::open(const uft::Value& bytes) {
  if (!uft::Buffer::isBuffer(bytes)) return nullptr;
  // Owned from here on, so each early return below unpins the bytes.
  std::shared_ptr<FontCore> core(new FontCore(bytes));
  ClientMemory* memory = mallocClientMemory();
  int32_t status = 0;
  uint32_t faceCount = 0;
  core->m_stream = FontStream::create(memory, &status, uft::Buffer::data(bytes),
                                      uft::Buffer::length(bytes), 0, &faceCount);
  if (status != 0 || core->m_stream == nullptr) return nullptr;
  core->m_font = Font::open(memory, &status, core->m_stream, 0);
  // A zero em is refused because the metrics divide by it.
  if (status != 0 || core->m_font == nullptr || Font::unitsPerEm(core->m_font) == 0) return nullptr;
  core->m_font->setClientData(core.get(), nullptr);
  return core;
}

const FontCore* FontCore::of(const Font* font) {
  return font != nullptr ? static_cast<const FontCore*>(font->clientData()) : nullptr;
}

uint32_t FontCore::unitsPerEm() const { return Font::unitsPerEm(m_font); }

VerticalMetrics FontCore::metrics() const {
  int32_t ascender = 0;
  int32_t descender = 0;
  int32_t lineGap = 0;
  m_font->verticalMetrics(&ascender, &descender, &lineGap);
  const float em = static_cast<float>(unitsPerEm());
  // With 1000 units per em, ascender 800 and descender -200 become -0.8 and 0.2.
  return {-static_cast<float>(ascender) / em, -static_cast<float>(descender) / em,
          static_cast<float>(lineGap) / em};
}

float FontCore::xHeight() const {
  const int32_t height = m_font->xHeight();
  return height == 0 ? 0.5f : static_cast<float>(height) / static_cast<float>(unitsPerEm());
}

float FontCore::underlinePosition() const {
  int32_t position = 0;
  int32_t thickness = 0;
  m_font->underlineMetrics(&position, &thickness);
  // The sign is kept, unlike in metrics: -100 of 1000 units gives -0.1.
  return static_cast<float>(position) / static_cast<float>(unitsPerEm());
}

}  // namespace mtext::cts
