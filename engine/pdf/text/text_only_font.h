#pragma once

// A font for reading a page's text only, where the font of a Tf cannot be
// loaded for drawing: a malformed Type 3 font, a simple font without a
// program and without a face to stand in for it. Its text map (ToUnicode,
// Encoding, glyph names) still tells the characters; this gives their
// places.

#include <map>

#include "pdf/fonts/font.h"
#include "pdf/fonts/font_cache.h"
#include "runtime/counted.h"

namespace quorrin::pdf::text {

// One byte per code. Advances: the Widths (times a Type 3 font's
// FontMatrix scale where it has one, else 1/1000), else the widths of the
// standard font BaseFont names, else half an em. Never drawn: usable() is
// false. Raises nothing.
class TextOnlyFont final : public Font {
 public:
  TextOnlyFont(const store::Dictionary& dictionary, AppContext& context);
};

// The fonts one page's text reads its Tf font dictionaries with: the
// cache's where they load and can be drawn, else a TextOnlyFont, made once
// per dictionary so that the runs of one font stay of one font.
class TextFontSource {
 public:
  explicit TextFontSource(FontCache& fonts) : m_fonts(fonts) {}

  // Null only for a Type 0 font that cannot be loaded (its codes cannot
  // be split). Raises only a thread cancel.
  [[nodiscard]] RCPtr<Font> get(const store::Dictionary& dictionary);

 private:
  FontCache& m_fonts;
  std::map<FontCache::Key, HeldRef<Font>> m_textOnly;
};

}  // namespace quorrin::pdf::text
