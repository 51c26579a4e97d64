#pragma once

#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "raster/page_target.h"

namespace quorrin::imaging {

// A copy of a target's colours and alpha over the pixels a knockout may
// paint, as a target of its own: the backdrop each paint of a knockout
// group or of a text object that knocks out its glyphs composites over. It
// holds only the rectangles it was asked to cover, never the whole page.
class BackdropCopy {
 public:
  // The copy as a target laid out as the target it copies (null base while
  // it covers nothing); valid until the next cover.
  [[nodiscard]] const PageTarget& target() const { return m_target; }

  // Makes the copy hold `rect` (inside `from`'s bounds) too, growing to the
  // rectangle around what it held and `rect`: pixels it held keep their
  // copied values, the others are copied from `from`. Nothing changes when
  // it holds `rect` already or `rect` is empty.
  void cover(const PageTarget& from, const IntRect& rect);

 private:
  std::vector<uint8_t> m_colour;
  std::vector<uint8_t> m_alpha;
  PageTarget m_target{};
};

}  // namespace quorrin::imaging
