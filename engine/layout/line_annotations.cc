#include "layout/line_annotations.h"

#include <algorithm>

#include "foundation/predefined_atoms.h"
#include "layout/area_tree_node.h"
#include "layout/inline_processor.h"
#include "layout/run_list.h"
#include "layout/value_access.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

// The placement codes of a pair's flags the engine takes: the side, then
// for ruby the alignment, the span and half-size text.
void setPlacements(mtext::Annotation& annotation, int32_t flags) {
  const bool ruby = (flags & 0xff) == 0;
  annotation.setKind(ruby ? 0 : 1);
  annotation.setPlacement((flags & 0x100) != 0 ? 0x100 : 0);
  if (!ruby) return;
  annotation.setPlacement(flags & 0xe00);
  annotation.setPlacement(flags & 0x7000);
  if ((flags & 0x10000) != 0) annotation.setPlacement(0x10000);
}

// An annotation text the engine placed on the line.
struct PlacedText {
  AreaTreeNode* area;
  mtext::Ref<mtext::GlyphRun> run;
  float x;
  float y;
};

}  // namespace

void feedChunkItem(InlineProcessor& p) {
  const RunListItemVector& list = p.items.runList;
  const RunListItemVector::Span notes = list.annotationSpan(p.feedIndex);
  const int32_t kind = notes.flags & 0xff;
  if (notes.begin >= notes.end || (kind != 0 && kind != 1)) {
    p.paragraph->appendItem(list.baseItemAt(p.feedIndex)->run.get());
    ++p.feedIndex;
    return;
  }
  const RunListItemVector::Span base = list.baseSpan(p.feedIndex);
  mtext::Ref<mtext::Annotation> annotation = p.paragraph->beginAnnotation();
  setPlacements(*annotation, notes.flags);
  for (int32_t i = base.begin; i < base.end; ++i) {
    const RunListItem& item = *list.itemAt(i);
    if (item.run) annotation->appendBase(item.run.get(), item.textCombine);
  }
  for (int32_t i = notes.begin; i < notes.end; ++i) {
    const RunListItem& item = *list.itemAt(i);
    if (item.hasText()) annotation->appendAnnotationText(static_cast<mtext::GlyphRun*>(item.run.get()), item.area);
  }
  annotation->finish();
  p.feedIndex += base.end - base.begin;
}

AreaTreeNode* finishLine(InlineProcessor& p, const std::vector<mtext::Ref<mtext::ListOfGlyphRuns>>& paragraphs,
                         float lineWidth, int32_t first, int32_t count) {
  std::vector<PlacedText> placed;
  for (const mtext::Ref<mtext::ListOfGlyphRuns>& paragraph : paragraphs) {
    if (!paragraph || paragraph->getAnnotationCount() == 0) continue;
    paragraph->prepareAnnotationGlyphSets(lineWidth);
    for (int32_t a = 0; a < paragraph->getAnnotationCount(); ++a) {
      mtext::Ref<mtext::Annotation> annotation = paragraph->getAnnotation(a);
      for (int32_t t = 0; annotation && t < annotation->getTextCount(); ++t) {
        PlacedText text{nodeOf(annotation->getTextValue(t)), annotation->getTextRun(t), 0, 0};
        if (text.area == nullptr || !text.run) continue;
        annotation->getTextPosition(t, &text.x, &text.y);
        placed.push_back(text);
      }
    }
  }
  AreaTreeNode* last = nullptr;
  if (placed.empty()) return last;
  const RunListItemVector& list = p.items.runList;
  for (int32_t u = first; u < first + count;) {
    const RunListItemVector::Span base = list.baseSpan(u);
    const RunListItemVector::Span notes = list.annotationSpan(u);
    u += std::max(base.end - base.begin, 1);
    const AreaTreeNode* baseArea = nullptr;
    for (int32_t i = base.begin; i < base.end && baseArea == nullptr; ++i) {
      if (list.itemAt(i)->hasText()) baseArea = nodeOf(list.itemAt(i)->area);
    }
    if (baseArea == nullptr) continue;
    for (int32_t i = notes.begin; i < notes.end; ++i) {
      AreaTreeNode* area = nodeOf(list.itemAt(i)->area);
      const auto text =
          std::find_if(placed.begin(), placed.end(), [area](const PlacedText& t) { return t.area == area; });
      if (area == nullptr || text == placed.end()) continue;
      setAttribute(area, atomValue(atoms::k_glyphs), text->run->getRenderingGlyphSets());
      area->x = baseArea->x + text->x;
      area->y = baseArea->y - text->y;
      setAttribute(area, atomValue(atoms::k__kelvane_allow_highlight), atomValue(atoms::k_no));
      last = area;
    }
  }
  return last;
}

}  // namespace layout
