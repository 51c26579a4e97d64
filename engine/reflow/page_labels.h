#pragma once

#include <cstdint>
#include <vector>

#include "arearender/page_name.h"
#include "foundation/value.h"
#include "textlayout/text_engine.h"

namespace pxf {

// The pages whose labels a screen shows: each printed page that begins on
// it, from the page positions of the screen's beginning and end, last page
// first. A page that begins exactly at the screen's beginning (a whole
// position, or the very first screen) is one of them.
[[nodiscard]] std::vector<int32_t> labelledPages(double beginning, double end, bool firstScreen);

// A label's text laid out as one line: the text engine's line, its width
// and its box.
struct LabelLine {
  uft::Value line;
  float width = 0;
  float x0 = 0, y0 = 0, y1 = 0;
  mtext::Ref<mtext::GlyphRun> run;  // what the line was made of
};

// A label's text laid out as one line in the label style (sans-serif, 12
// pixels) with a document's text context, in its language (English for
// none), by the speed engine, at unlimited width. The width is the line's
// advance, less a negative box x0 when the document declares no language.
// False when the engine gives no line.
bool layOutLabelLine(const uft::Value& textContext, const uft::Value& language, const uft::Value& name,
                     LabelLine* line);

// What the labels ask of the renderer that shows the screen, of the pages
// given to pageNumberLabels.
class PageLabelSource {
 public:
  virtual ~PageLabelSource() = default;
  // The name of a printed page; null for none.
  [[nodiscard]] virtual uft::Value pageName(int32_t page) = 0;
  // The name laid out in the label style (sans-serif, 12); false when it
  // cannot be.
  virtual bool layOut(const uft::Value& name, LabelLine* line) = 0;
  // Where the page begins on the screen: the vertical origin of its first
  // text and the x at which a label of that width ends at the right edge of
  // the text's layout box. False when the layout shows no position there.
  virtual bool pageStart(int32_t page, float labelWidth, float* x, float* originY) = 0;
  [[nodiscard]] virtual float viewportHeight() = 0;
};

// The labels of the printed pages that begin on a screen, in the order
// given (last page first); two pages that begin on one line share one label.
// The baseline is the text's origin kept within 15 and the viewport height
// less 1, raised by 4.
[[nodiscard]] std::vector<mrend::PageName> pageNumberLabels(const std::vector<int32_t>& pages,
                                                            PageLabelSource& source);

}  // namespace pxf
