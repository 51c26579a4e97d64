#include "layout/line_box_composition.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "layout/area_tree_node.h"
#include "layout/box_records.h"
#include "layout/float_placement.h"
#include "layout/flow_processor.h"
#include "layout/inline_items.h"
#include "layout/inline_processor.h"
#include "layout/layout_context.h"
#include "layout/line_annotations.h"
#include "layout/line_decorations.h"
#include "layout/line_geometry.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"
#include "textlayout/glyph_set.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

bool isFloat(const RunListItem& item) {
  return item.floatSide.isString() && uft::String::length(item.floatSide) > 0;
}

bool boundedFlow(const FlowProcessor& flow, const LayoutContext& context) {
  return flow.maxBlockPosition < FlowProcessor::kUnbounded && flow.mode != 1 &&
         context.elements().depth() < context.tableMark();
}

// What the engine made of one line: its runs counted from the line's first
// base item, and the paragraph that holds what follows.
struct ComposedLine {
  float width = 0;
  int32_t runs = 0;
  bool lastSplit = false;  // the last run goes on on the next line
  bool rightToLeft = false;
  bool lastOfChunk = false;  // the chunk's paragraph ended on this line
  // The line's first word does not fit beside the floats: it would be cut
  // inside itself where a line further down has room for it.
  bool wantsWiderBox = false;
  mtext::Ref<mtext::ListOfGlyphRuns> remainder;
  // Keeps the paragraphs of the chunks finished on the line alive.
  std::vector<mtext::Ref<mtext::ListOfGlyphRuns>> finished;
};

// The line box: where the line starts beside the floats, its width, and
// how far the floats push it down.
struct LineBox {
  float left = 0;
  float available = 0;
  float top = 0;
};

// The line box at the flow's position, moved down beside the floats until
// it is at least minWidth wide or no float narrows it.
LineBox findLineBox(InlineProcessor& p, int32_t n, float minWidth) {
  FlowProcessor& flow = *p.owner();
  LineBox box;
  box.available = flow.inlineSize;
  for (int32_t i = p.lineStart; i < n; ++i) {
    // A float's node already stands at its place beside the lines: its own
    // x would be taken for the line's offset from the floats' container.
    const RunListItem* item = p.items.runList.baseItemAt(i);
    p.openAreasTo(i + 1);
    const AreaTreeNode* area = isFloat(*item) ? nullptr : nodeOf(item->area);
    if (area == nullptr) continue;
    float y = flow.blockPosition;
    if (!flow.singleLine && !p.firstLineInRegion && p.items.lineIncrementKind != kNoLineIncrement) {
      y += p.previousDescent;
    }
    float left = 0, right = box.available;
    const float fit =
        flow.floatArea().lineBoxAt(area, y, p.lineIncrement, minWidth, p.lineIncrement, &left, &right);
    box.top = fit - y;
    box.left = left;
    box.available = right - left;
    break;
  }
  return box;
}

// The distance from the line start to the first tab stop after it.
float tabOffset(const InlineProcessor& p) {
  const float tab = p.tabInterval;
  return tab > 0 ? tab * std::floor(p.lineX / tab + 1) - p.lineX : 0;
}

// Lets the engine make the next line from the chunks, feeding new chunks
// while the line has room. False when the flow went back to its checkpoint.
bool breakLine(InlineProcessor& p, const LineBox& box, ComposedLine* line) {
  FlowProcessor& flow = *p.owner();
  LayoutContext& context = *p.context();
  RunListItemVector& list = p.items.runList;
  for (;;) {
    if (!p.paragraph) {
      if (line->runs > 0) ++p.chunksDone;
      p.breakPosition = uft::Value::fromInt(0);
      if (p.feedIndex >= list.baseCount()) return true;
      RunListItem* item = list.baseItemAt(p.feedIndex);
      if (line->runs > 0 && item->kind != RunListItem::kOrdinary) return true;
      if (item->kind == RunListItem::kPositioned) {
        if (AreaTreeNode* area = nodeOf(item->area)) {
          const uft::Value y = attribute(area, atomValue(atoms::k_y));
          const uft::Value x = attribute(area, atomValue(atoms::k_x));
          if (y.isFloat()) flow.leadOffset = y.asFloat();
          if (x.isFloat()) p.lineX = x.asFloat();
          const uft::Value align = attribute(area, atomValue(atoms::k_text_align));
          p.textAlign = align.isNull() ? align : align.toString();
        }
      }
      // The start and the preparation of a chunk change together, so that a
      // rewind never files one chunk's preparation under another's start.
      p.chunkStart = p.feedIndex;
      p.chunkPreparation = uft::Value();
      p.paragraph = p.newParagraph();
      p.feedChunk();
      if (!p.paragraph) return true;
      // A rewind may have dropped this paragraph on its way to this region.
      p.paragraph->takePreparation(flow.rewoundParagraph.takeFor(*item));
    }
    float* measure = flow.mode == 1 ? &p.usedLineWidth : nullptr;
    // Annotations are placed from the line's program.
    p.paragraph->composeWithoutPrograms(context.countOnly() && p.paragraph->getAnnotationCount() == 0);
    const bool fits = p.paragraph->composeLine(box.available, &line->width, nullptr, measure,
                                               &p.breakPosition, tabOffset(p), p.tabInterval);
    if (p.chunkPreparation.isNull()) p.chunkPreparation = p.paragraph->preparation();
    if (ProblemReporter* reporter = context.reporter()) {
      const uft::Value warning = p.paragraph->takeWarning();
      if (!warning.isNull()) reporter->report(warning);
    }
    line->rightToLeft = p.paragraph->wasReordered();
    // A word does not overflow or get cut beside floats: the line goes down
    // to where it is wider (CSS 2.1 9.5), and does so only where nothing is.
    if (line->runs == 0 && box.available < flow.inlineSize && p.paragraph->cutInsideWord()) {
      line->wantsWiderBox = true;
      return true;
    }
    // The first line after a checkpoint that does not fit below the
    // region's end goes to the next region; nothing was placed since the
    // checkpoint, so the run list and the paragraph are as they were there
    // and go on in the next region. An empty last line is left to the check
    // after placing: it takes no room. Emphasis marks are annotations,
    // whose areas a resume does not open again. Only the first item is
    // known to be on the line here: the line's items are told apart by
    // splitting the paragraph, which cannot be undone, so a line taller
    // than its first item is found by the check after placing.
    if (p.lastCheckpointLine == p.linesPlaced && p.canKeepRuns && (!fits || line->width != 0) &&
        list.tetradCount() == 0 && boundedFlow(flow, context) && flow.hasCheckpoint() &&
        flow.blockPosition + list.baseItemAt(p.lineStart)->height > flow.maxBlockPosition) {
      p.keepRunsOnResume = true;
      flow.rewind();
      return false;
    }
    if (fits) {
      line->runs += p.paragraph->getItemCount();
      line->finished.push_back(std::move(p.paragraph));
      p.paragraph = mtext::Ref<mtext::ListOfGlyphRuns>();
      p.breakPosition = uft::Value();
      line->lastOfChunk = true;
      continue;
    }
    int32_t runs = 0;
    bool cut = false;
    line->remainder = p.paragraph->split(p.breakPosition, 0, &runs, &cut, 0);
    line->runs += runs;
    line->lastSplit = cut;
    line->lastOfChunk = false;
    line->finished.push_back(p.paragraph);
    return true;
  }
}

// The running ascent and descent of the line's items.
struct LineMetrics {
  float maxAscent = 0;
  float maxDescent = 0;
  float firstAscent = 0;
  float tallest = 0;
  uft::Value aligned;  // Dict of aligned-subtree id to its dimensions, or null
};

void addMetrics(const RunListItem& item, bool first, bool singleLine, LineMetrics* m) {
  const float h = item.height;
  const float a = item.ascent;
  if (item.alignedSubtreeId.isNull()) {
    if (!singleLine) {
      if (first) {
        m->firstAscent = m->maxAscent = a;
      } else {
        m->maxAscent = std::max(m->maxAscent, a);
      }
    }
    m->maxDescent = std::max(m->maxDescent, h - a);
  } else {
    uft::Value* slot = slotIn(m->aligned, item.alignedSubtreeId);
    if (slot->isNull()) *slot = uft::makeStruct<AlignedSubtreeDimensions>(AlignedSubtreeDimensions::descriptor());
    auto* d = uft::structPayload<AlignedSubtreeDimensions>(*slot, AlignedSubtreeDimensions::descriptor());
    d->ascent = std::max(d->ascent, a);
    d->descent = std::max(d->descent, h - a);
  }
  m->tallest = std::max(m->tallest, h);
}

// The block extent of a run's text around its baseline: from the ascent
// of its first glyph set (negative) to the descent of its last.
void glyphExtent(mtext::GlyphRun* run, float* start, float* end) {
  const uft::Value sets = run->getRenderingGlyphSets();
  const mtext::GlyphSetListAccessor* list = mtext::glyphSetListAccessorOf(sets);
  *start = *end = 0;
  if (list == nullptr) return;
  const int32_t count = list->getGlyphSetCount(sets);
  float gap = 0, unused = 0;
  const uft::Value head = list->getGlyphSet(sets, 0);
  if (const mtext::GlyphSetAccessor* set = mtext::glyphSetAccessorOf(head))
    set->getFontMetrics(head, start, &unused, &gap);
  const uft::Value tail = list->getGlyphSet(sets, count - 1);
  if (const mtext::GlyphSetAccessor* set = mtext::glyphSetAccessorOf(tail))
    set->getFontMetrics(tail, &unused, end, &gap);
}

// Whether a character surely shows, which the line's program gives a
// cluster: a printable ASCII character, a Latin-1 sign or letter (no soft
// hyphen), a letter of the Latin, Greek to Hebrew blocks or an Arabic
// letter, or one of the CJK and Hangul blocks (past the ideographic space).
// Spaces, controls, combining marks and the format characters of other
// blocks are not sure.
bool surelyShows(uint32_t c) {
  return (c > 0x20 && c < 0x7F) || (c >= 0xA1 && c <= 0x5FF && c != 0xAD && (c < 0x300 || c > 0x36F)) ||
         (c >= 0x620 && c <= 0x64A) || (c > 0x3000 && c < 0xD800);
}

// Whether UTF-8 text surely shows a character (surelyShows); bytes of a
// malformed sequence show nothing sure.
bool surelyShowsCharacters(const char* bytes, size_t length) {
  for (size_t i = 0; i < length;) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead >= 0x80 && lead < 0xC0) {
      ++i;
      continue;
    }
    const size_t size = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + size > length) return false;
    uint32_t c = size == 1 ? lead : lead & (0x7F >> size);
    for (size_t k = 1; k < size; ++k) c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    if (surelyShows(c)) return true;
    i += size;
  }
  return false;
}

// Whether the piece of a run on its line surely shows characters: its text
// without the part that goes on on the next line (`rest`, or null).
bool pieceShowsCharacters(mtext::GlyphRun& run, mtext::LineItem* rest) {
  const uft::Value text = run.getText();
  if (!text.isString()) return false;
  size_t length = uft::String::length(text);
  if (rest != nullptr && rest->isGlyphRun()) {
    const uft::Value after = static_cast<mtext::GlyphRun*>(rest)->getText();
    if (after.isString()) length -= std::min(length, uft::String::length(after));
  }
  return surelyShowsCharacters(uft::String::data(text), length);
}

// Places the items of the line along it and below the flow's lead offset;
// returns the floats met on the line that still wait for their place.
uft::Value placeRuns(InlineProcessor& p, const ComposedLine& line, LineMetrics* m) {
  FlowProcessor& flow = *p.owner();
  RunListItemVector& list = p.items.runList;
  uft::Value floatsAfter;
  const int32_t split = line.lastSplit ? line.runs - 1 : -1;
  for (int32_t k = 0; k < line.runs; ++k) {
    RunListItem& item = *list.baseItemAt(p.lineStart);
    if (k == split) item.kind = RunListItem::kOrdinary;
    mtext::LineItem* run = item.run.get();
    AreaTreeNode* area = nodeOf(item.area);
    if (run->isGlyphRun()) {
      auto* glyphs = static_cast<mtext::GlyphRun*>(run);
      if (area != nullptr) setAttribute(area, atomValue(atoms::k_glyphs), glyphs->getRenderingGlyphSets());
      if (area != nullptr && p.context()->countOnly() &&
          pieceShowsCharacters(*glyphs, k == split && line.remainder ? line.remainder->getItem(0).get() : nullptr)) {
        setAttribute(area, showsCharactersAttribute(), uft::Value::fromBool(true));
      }
    } else if (flow.mode != 1 && isFloat(item) && p.leadingFloats <= p.lineStart) {
      if (floatsAfter.isNull()) floatsAfter = uft::Vector::create(0, 4);
      uft::Vector::append(floatsAfter, *uft::Vector::at(list.items(), list.baseIndex(p.lineStart)));
    }
    addMetrics(item, k == 0, flow.singleLine, m);
    // The engine places every run where it shows, right-to-left runs
    // included, so each run takes its own placement.
    // A glyph run's extent builds its clusters, which only its decorations
    // read here: the clusters of other runs wait for their first reader (a
    // paint or a hit test of their page), and a page never shown costs none.
    float start = 0, end = 0, trailing = 0;
    if (!run->isGlyphRun() || !item.decorations.isNull()) run->extent(&start, &end, &trailing);
    if (!item.decorations.isNull()) {
      bool lastWithGlyphs = true;
      for (int32_t j = 1; k + j < line.runs; ++j) {
        if (list.baseItemAt(p.lineStart + j)->hasText()) lastWithGlyphs = false;
      }
      item.decoStart = p.lineX + start;
      item.decoEnd = p.lineX + end - (lastWithGlyphs ? trailing : 0);
      if (run->isGlyphRun() && item.textCombine == 0) {
        glyphExtent(static_cast<mtext::GlyphRun*>(run), &item.extentStart, &item.extentEnd);
      }
    }
    if (area != nullptr && !isFloat(item)) {
      float y = flow.leadOffset + m->firstAscent + item.halfLeading - item.ascent;
      if (run->isGlyphRun()) {
        area->x = p.lineX;
      } else {
        for (const uft::Value& insets : {padding(area), border(area), margin(area)}) {
          const Insets given = lineInsets(insets);
          start += given.left;
          y += given.top;
        }
        area->x = p.lineX + start;
      }
      area->y = y;
    }
    if (k != split) ++p.lineStart;
  }
  return floatsAfter;
}

// The content is finished: the flow learns its extent, last baseline and
// widths.
void finishContent(InlineProcessor& p, float lastDescent) {
  FlowProcessor& flow = *p.owner();
  flow.consumedExtent = flow.leadOffset - p.startExtent;
  flow.lastBaselineName = atomValue(atoms::k_alphabetic);
  flow.lastBaseline = flow.blockPosition - lastDescent;
  flow.measuredMaxWidth = flow.mode == 1 ? p.maxLineWidth : flow.inlineSize;
  flow.measuredLineWidth = p.usedLineWidth;
}

}  // namespace

bool composeLine(InlineProcessor& p) {
  LayoutContext& context = *p.context();
  FlowProcessor& flow = *p.owner();
  RunListItemVector& list = p.items.runList;
  const int32_t n = list.baseCount();
  if (n == 0) return false;
  // Floats at the very start are placed before the first line.
  if (p.lineStart == 0 && flow.mode != 1) {
    while (p.leadingFloats < n && isFloat(*list.baseItemAt(p.leadingFloats))) ++p.leadingFloats;
    if (p.leadingFloats > 0 &&
        placeFloats(flow, list.items(), 0, p.leadingFloats, p.lineIncrement, p.minFlowWidth)) {
      return false;
    }
  }
  if (!p.contentSeen || p.lineStart >= n) return false;

  LineBox box = findLineBox(p, n, p.minFlowWidth);
  ComposedLine line;
  if (!breakLine(p, box, &line)) return false;
  while (line.wantsWiderBox) {
    box = findLineBox(p, n, box.available + 1);
    line = ComposedLine();
    if (!breakLine(p, box, &line)) return false;
  }
  if (line.runs == 0) {
    // The engine set nothing of what was fed (a paragraph it could not
    // shape composes as one empty line): those items take no line.
    p.lineStart = std::max(p.lineStart, p.feedIndex);
    p.openAreasTo(p.lineStart);
    p.paragraph = mtext::Ref<mtext::ListOfGlyphRuns>();
    p.breakPosition = uft::Value();
    if (p.lineStart < n) return true;
    finishContent(p, 0);
    return false;
  }
  const float lineWidth = line.width;
  if (flow.mode == 1) {
    p.maxLineWidth = std::max(p.maxLineWidth, lineWidth);
  } else {
    p.usedLineWidth = std::max(p.usedLineWidth, lineWidth);
  }
  // An empty last line takes no room.
  if (lineWidth == 0 && line.runs - (line.lastSplit ? 1 : 0) == 1 && p.lineStart == n - 1) {
    RunListItem& last = *list.baseItemAt(p.lineStart);
    if (!last.forcedBreak || n != 1) last.height = last.ascent = last.halfLeading = 0;
  }
  if (!flow.singleLine) p.lineX = box.left;

  const int32_t first = p.lineStart;
  p.openAreasTo(first + line.runs);
  LineMetrics m;
  const uft::Value floatsAfter = placeRuns(p, line, &m);
  const RunListItem& lastItem = *list.baseItemAt(first + line.runs - 1);
  if (flow.mode != 1 && !lastItem.area.isNull()) flow.lastLineArea = lastItem.area;

  // Spacing and the grid move the line down; alignment along it.
  float lineTop = box.top;
  float dy = 0;
  const int32_t incrementKind = p.items.lineIncrementKind;
  if (!flow.singleLine) {
    lineTop += lineIncrementSpacing(incrementKind, p.lineIncrement, m.tallest, m.maxAscent,
                                    p.previousDescent, p.firstLineInRegion);
  }
  lineTop = snapLineTop(incrementKind, lineTop, flow.blockPosition, p.lineIncrement, p.lineSnapPosition);
  if (!flow.singleLine) dy = m.maxAscent - m.firstAscent + lineTop;
  float dx = 0;
  if (flow.mode != 1 && !p.textAlign.isNull()) {
    dx = alignmentShift(p.textAlign, flow.singleLine ? 0 : box.available, lineWidth, line.lastOfChunk,
                        line.rightToLeft);
  }
  if (dx != 0 || dy != 0 || !m.aligned.isNull()) {
    forEachEntry(m.aligned, [&m](const uft::Value&, const uft::Value& value) {
      const auto* d = uft::structPayload<AlignedSubtreeDimensions>(value, AlignedSubtreeDimensions::descriptor());
      m.maxDescent = std::max(m.maxDescent, d->ascent + d->descent - m.maxAscent);
    });
    forEachEntry(m.aligned, [&m](const uft::Value& id, const uft::Value& value) {
      auto* d = uft::structPayload<AlignedSubtreeDimensions>(value, AlignedSubtreeDimensions::descriptor());
      const AlignedSubtreeId* mark = AlignedSubtreeId::fromValue(id);
      if (mark != nullptr && mark->top == 0) d->ascent = m.maxAscent + m.maxDescent - d->descent;
    });
    for (int32_t k = 0; k < line.runs; ++k) {
      RunListItem& item = *list.baseItemAt(first + k);
      item.decoStart += dx;
      item.decoEnd += dx;
      AreaTreeNode* area = nodeOf(item.area);
      if (isFloat(item) || area == nullptr) continue;
      float shift = dy;
      if (!item.alignedSubtreeId.isNull()) {
        const auto* d = uft::structPayload<AlignedSubtreeDimensions>(findIn(m.aligned, item.alignedSubtreeId),
                                                                     AlignedSubtreeDimensions::descriptor());
        shift = d != nullptr ? d->ascent - m.firstAscent : dy;
      }
      area->x += dx;
      area->y += shift;
    }
  }
  const LineAnnotations annotations = finishLine(p, line.finished, lineWidth, first, line.runs, line.lastSplit);
  if (flow.mode != 1 && p.hasVisibleText && !context.countOnly()) {
    bool decorated = false;
    for (int32_t k = 0; k < line.runs && !decorated; ++k) decorated = !list.baseItemAt(first + k)->decorations.isNull();
    if (decorated) decorateLine(p, first, line.runs, m.maxAscent + flow.leadOffset + lineTop, m.maxAscent, m.aligned);
  }

  // The part of a run that goes on on the next line gets a node of its own.
  if (line.lastSplit && line.remainder) {
    RunListItem& item = *list.baseItemAt(p.lineStart);
    InlineItems::newLinePieceArea(item);
    item.run = line.remainder->getItem(0);
  }

  p.paragraph = line.remainder;
  p.previousDescent = m.maxDescent;
  p.firstLineInRegion = false;
  if (!flow.singleLine) {
    const float advance = m.maxDescent + m.maxAscent + lineTop;
    flow.leadOffset += advance;
    flow.blockPosition += advance;
    ++p.linesPlaced;
  }
  flow.regionStart = false;
  if (!floatsAfter.isNull() &&
      placeFloats(flow, floatsAfter, 0, static_cast<int32_t>(uft::Vector::length(floatsAfter)),
                  p.lineIncrement, p.minFlowWidth)) {
    return false;
  }

  // A break after the line.
  if (boundedFlow(flow, context)) {
    if (flow.hasCheckpoint() && flow.blockPosition > flow.maxBlockPosition) {
      flow.rewind();
      return false;
    }
    // A break is taken back by cutting the page after the last line's
    // area: before the region has one (lines of spacers alone), lines
    // placed after the break could not be taken off it again; nor inside a
    // ruby whose text stands on the line.
    if (p.lineStart < n && !flow.lastLineArea.isNull() && annotations.pageMayEnd) {
      const bool avoid = keyword(context.elements().getProperty(config(kPageBreakInsideOrdinal))) == atoms::k_avoid;
      bool allowed = p.linesPlaced >= p.orphans;
      if (allowed && p.paragraph && p.widows >= 2) {
        allowed = p.paragraph->isWiderThan(static_cast<uint32_t>(p.widows), box.available);
      }
      const float value =
          flow.evaluateBreak(!avoid, allowed, false, context.elements().top().borderedInside, flow.blockPosition);
      context.listMarkerPending = false;
      if (value > (flow.hasCheckpoint() ? flow.checkpointScore() : -FlowProcessor::kUnbounded)) {
        if (list.isFollowedByAnnotation(first + line.runs - 1, nullptr) && annotations.last != nullptr) {
          flow.lastLineArea = valueOf(annotations.last);
        }
        flow.checkpoint(value, &p.contextCheckpoint);
        p.lastCheckpointLine = p.linesPlaced;
      }
    }
  }
  if (flow.firstBaselineName.isNull()) {
    flow.firstBaselineName = atomValue(atoms::k_alphabetic);
    flow.firstBaseline = flow.blockPosition - m.maxDescent;
  }
  if (p.lineStart < n) return true;
  finishContent(p, m.maxDescent);
  return false;
}

}  // namespace layout
