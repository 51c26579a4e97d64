#pragma once

// Lines of a text engine's paragraph read as the layout reads them: each
// line composed at the width, the rest split off for the next line.

#include <cstdint>
#include <vector>

#include "foundation/value.h"
#include "textlayout/glyph_set.h"
#include "textlayout/text_engine.h"

namespace mtext {

// Calls visit(line, lineWidth) for every line of `list` composed at `width`
// (with the tab stops), after the rest of the paragraph was split off, so
// that `line` holds that line's items only. The lists stay alive in `keep`,
// as the layout keeps the lines it placed. Stops after `maxLines`.
template <typename Visit>
void forEachComposedLine(Ref<ListOfGlyphRuns> list, float width, float tabStart, float tabInterval,
                         std::vector<Ref<ListOfGlyphRuns>> &keep, Visit visit, int maxLines = 200) {
  for (int guard = 0; guard < maxLines && list; ++guard) {
    float lineWidth = -1;
    uft::Value point;
    const bool last = list->composeLine(width, &lineWidth, nullptr, nullptr, &point, tabStart, tabInterval);
    Ref<ListOfGlyphRuns> rest;
    if (!last) {
      int32_t moved = 0;
      bool cut = false;
      rest = list->split(point, 0, &moved, &cut, 0);
    }
    visit(list, lineWidth);
    keep.push_back(list);
    if (last) break;
    list = rest;
  }
}

// Calls visit(set, accessor) for every glyph set of a run's rendering
// glyph sets, in display order; false when the run has no glyph-set list.
template <typename Visit>
bool forEachGlyphSet(GlyphRun &run, Visit visit) {
  uft::Value sets = run.getRenderingGlyphSets();
  const GlyphSetListAccessor *lists = glyphSetListAccessorOf(sets);
  if (lists == nullptr) return false;
  for (int32_t s = 0; s < lists->getGlyphSetCount(sets); ++s) {
    uft::Value set = lists->getGlyphSet(sets, s);
    visit(set, *glyphSetAccessorOf(set));
  }
  return true;
}

}  // namespace mtext
