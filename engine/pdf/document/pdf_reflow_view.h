#pragma once

// The current page of a PDF renderer's view in the reflow mode: its text, laid
// out in a column, and the page drawn once at the scale its words show at.

#include <cstdint>
#include <utility>
#include <vector>

#include "pdf/text/page_characters.h"
#include "pdf/text/page_text_cache.h"
#include "pdf/text/reflow_page.h"
#include "runtime/counted.h"

namespace empdf {

// A part of a page's pixels (RGB) with the words taken out, from which a
// reflowed page shows the graphics that go with its words: `width` by
// `height` pixels whose first is pixel (x, y) of the page's raster (empty
// when the page has no such graphics).
struct ReflowBackdrop {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

struct ReflowView {
  // `zoom` view units per column unit; the column is `width` and a screen
  // `height` view units.
  ReflowView(int32_t page, quorrin::RCPtr<quorrin::pdf::text::CachedPageText> pageText, double zoom, double width,
             double height)
      : page(page),
        text(std::move(pageText)),
        chars(text->lines()),
        layout(chars, static_cast<float>(width / zoom), static_cast<float>(height / zoom)),
        zoom(zoom) {}

  int32_t page;
  quorrin::RCPtr<quorrin::pdf::text::CachedPageText> text;
  quorrin::pdf::text::PageCharacters chars;
  quorrin::pdf::text::ReflowPage layout;
  double zoom;
  // The page's box drawn at `scale` device pixels per unit, RGB, white
  // where nothing is drawn (scale 0: not drawn yet), and the backdrop of
  // the layout's graphics, made from those pixels.
  struct Raster {
    double scale = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    ReflowBackdrop backdrop;
  } raster;
};

}  // namespace empdf
