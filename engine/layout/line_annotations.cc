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

// An annotation run the engine set on the line: its area, its glyphs, and
// its place from the line's start and above the base's baseline.
struct PlacedText {
  AreaTreeNode* area = nullptr;
  mtext::Ref<mtext::GlyphRun> run;
  float x = 0;
  float y = 0;
};

// Walks the annotation runs of a line in order: the texts of the
// annotations of the line's paragraphs. A text the engine gave no place
// (0) takes the place of its annotation's first text.
class AnnotationRunCursor {
 public:
  explicit AnnotationRunCursor(const std::vector<mtext::Ref<mtext::ListOfGlyphRuns>>& paragraphs)
      : m_paragraphs(paragraphs) {}

  bool next(PlacedText* out) {
    while (!m_annotation || m_text >= m_annotation->getTextCount()) {
      if (!nextAnnotation()) return false;
    }
    out->area = nodeOf(m_annotation->getTextValue(m_text));
    out->run = m_annotation->getTextRun(m_text);
    m_annotation->getTextPosition(m_text, &out->x, &out->y);
    if (m_text == 0) {
      m_firstX = out->x;
      m_firstY = out->y;
    }
    if (out->x == 0) out->x = m_firstX;
    if (out->y == 0) out->y = m_firstY;
    ++m_text;
    return true;
  }

 private:
  bool nextAnnotation() {
    m_annotation = mtext::Ref<mtext::Annotation>();
    m_text = 0;
    while (m_paragraph < m_paragraphs.size()) {
      const mtext::Ref<mtext::ListOfGlyphRuns>& paragraph = m_paragraphs[m_paragraph];
      if (paragraph && m_index < paragraph->getAnnotationCount()) {
        m_annotation = paragraph->getAnnotation(m_index++);
        return true;
      }
      ++m_paragraph;
      m_index = 0;
    }
    return false;
  }

  const std::vector<mtext::Ref<mtext::ListOfGlyphRuns>>& m_paragraphs;
  size_t m_paragraph = 0;
  int32_t m_index = 0;
  mtext::Ref<mtext::Annotation> m_annotation;
  int32_t m_text = 0;
  float m_firstX = 0;
  float m_firstY = 0;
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

LineAnnotations finishLine(InlineProcessor& p, const std::vector<mtext::Ref<mtext::ListOfGlyphRuns>>& paragraphs,
                           float lineWidth, int32_t first, int32_t count, bool lastSplit) {
  for (const mtext::Ref<mtext::ListOfGlyphRuns>& paragraph : paragraphs) {
    if (paragraph && paragraph->getAnnotationCount() > 0) paragraph->prepareAnnotationGlyphSets(lineWidth);
  }
  const InlineProcessor::AnnotationCarry carried = p.annotationCarry;
  p.annotationCarry = InlineProcessor::AnnotationCarry();
  AnnotationRunCursor cursor(paragraphs);
  const RunListItemVector& list = p.items.runList;
  const int32_t end = first + count;
  LineAnnotations result;
  bool haveBaseX = false;
  float baseX = 0;
  for (int32_t u = first; u < end;) {
    const RunListItemVector::Span base = list.baseSpan(u);
    const RunListItemVector::Span notes = list.annotationSpan(u);
    const int32_t length = std::max(base.end - base.begin, 1);
    // Base items are consecutive items: those past the line stand on the
    // next one.
    const int32_t onLine = std::min(length, end - u);
    const bool goesOn = u == first && carried.goesOn;
    const bool divided = u + length > end || (lastSplit && u + length == end);
    u += length;
    const AreaTreeNode* baseArea = nullptr;
    for (int32_t i = base.begin; i < base.begin + onLine && baseArea == nullptr; ++i) {
      if (list.itemAt(i)->hasText()) baseArea = nodeOf(list.itemAt(i)->area);
    }
    if (baseArea != nullptr && !haveBaseX) {
      baseX = baseArea->x;
      haveBaseX = true;
    }
    int32_t runs = 0;
    if (goesOn) {
      runs = carried.runs;
    } else {
      for (int32_t i = notes.begin; i < notes.end; ++i) runs += list.itemAt(i)->hasText() ? 1 : 0;
    }
    // The runs of a group with no text of its base on the line are passed
    // over, so that the next group does not take them for its own.
    int32_t placed = 0;
    result.last = nullptr;
    for (PlacedText text; placed < runs && cursor.next(&text); ++placed) {
      if (baseArea == nullptr || text.area == nullptr || !text.run) continue;
      setAttribute(text.area, atomValue(atoms::k_glyphs), text.run->getRenderingGlyphSets());
      text.area->x = baseX + text.x;
      text.area->y = baseArea->y - text.y;
      setAttribute(text.area, atomValue(atoms::k__kelvane_allow_highlight), atomValue(atoms::k_no));
      result.last = text.area;
    }
    if (!divided) continue;
    p.annotationCarry = {true, runs - placed};
    // Emphasis marks follow their base's line pieces (they stand in its
    // chain of areas); a ruby text stands after the whole base.
    if ((notes.flags & 0xff) == 0) {
      result.pageMayEnd = result.last == nullptr;
      result.last = nullptr;
    }
  }
  return result;
}

}  // namespace layout
