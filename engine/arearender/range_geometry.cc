/*
 * Turns positions in the area tree into pages, page numbers and boxes. A range is first cut to the
 * page the renderer shows, which needs the page of each end and its place as a number and an
 * index. The cut range is then walked in document order, and each text element's glyph runs become
 * boxes handed to a visitor. Reporting the boxes of a range and testing a point against a
 * highlight share that walk and differ in their visitors. The counting, finding and indexing of
 * pages rest on one page walk, so an index gained from one can be used in the others.
 */
#include "arearender/range_geometry.h"

#include <algorithm>

#include "arearender/area_attributes.h"
#include "arearender/area_renderer.h"
#include "arearender/glyph_runs.h"
#include "arearender/paint_state.h"
#include "arearender/style_scope.h"
#include "dom/traversal.h"
#include "render/render_records.h"
#include "textlayout/glyph_set.h"

namespace mrend {

namespace {

namespace imaging = quorrin::imaging;

constexpr int kEntries = mdom::kStepReportEntries;
// With ends reported as well, a walk comes to an element a second time after its children.
// walkRangeBoxes needs this to stop behind the content of an end element that is not text.
constexpr int kEntriesAndEnds = mdom::kStepReportEntries | mdom::kStepReportEnds;

bool isPage(const mdom::Node& node) { return !node.isNull() && kindOf(node) == kPageKind; }

// The number of a page set; 0 when it carries none.
int32_t numberOf(const mdom::Node& pageSet) {
  return static_cast<int32_t>(numberValue(attributeOf(pageSet, kPageSetNumberAttribute), 0));
}

// Works on a copy, because the traversal moves the node it is given.
mdom::Node rootOf(const mdom::Node& node) {
  mdom::Node root = node;
  root.traversal()->moveToRoot(root);
  return root;
}

// Steps from `node` through the tree of `root` in document order (entries
// only) until `found` answers true; the node found, or null.
template <typename Found>
mdom::Node findFrom(const mdom::Node& root, const mdom::Node& node, int flags, Found&& found) {
  // The search steps before it tests, so `node` itself is not offered to `found`.
  mdom::Node current = node;
  for (;;) {
    flags = root.traversal()->step(root, &current, flags) & ~mdom::kStepStart;
    if ((flags & (mdom::kStepDone | mdom::kStepLost)) != 0 || current.isNull()) return mdom::Node();
    if (found(current)) return current;
  }
}

enum class Step { kEnter, kSkip, kStop };

// Walks the elements below `root` in document order: `visit` answers
// whether to enter an element's children, pass them over or end the walk.
template <typename Visit>
void walkElements(const mdom::Node& root, Visit&& visit) {
  mdom::Node current;
  int flags = kEntries | mdom::kStepStart;
  for (;;) {
    // The skip request is cleared after each step, so it holds for the children of one element and
    // not for those of the next.
    flags = root.traversal()->step(root, &current, flags) & ~(mdom::kStepStart | mdom::kStepSkipChildren);
    if ((flags & (mdom::kStepDone | mdom::kStepLost)) != 0 || current.isNull()) return;
    const Step step = visit(current);
    if (step == Step::kStop) return;
    if (step == Step::kSkip) flags |= mdom::kStepSkipChildren;
  }
}

// Calls `found` with each page of a page set (or of any node) in document
// order, through groups, containers and nested page sets, as the renderer
// counts them, until it answers true.
template <typename Found>
void forEachPage(const mdom::Node& pageSet, Found&& found) {
  if (pageSet.isNull()) return;
  walkElements(pageSet, [&](const mdom::Node& n) {
    const int32_t kind = kindOf(n);
    if (kind == kPageKind) return found(n) ? Step::kStop : Step::kSkip;
    // The starting node is entered whatever its kind, which lets a caller count the pages below
    // any node. Pages are not entered, so a page inside a page would not be counted.
    const bool enter = n == pageSet || kind == kContainerKind || kind == kGroupKind || kind == kPageSetKind;
    return enter ? Step::kEnter : Step::kSkip;
  });
}

// Pairs compared number first, then index.
int32_t comparePlaces(int32_t number, int32_t index, const Renderer& r) {
  // The index matters only within the same page set: page 0 of set 2 comes after page 5 of set 1
  // and gives 1.
  if (number != r.pageSetNumber()) return number < r.pageSetNumber() ? -1 : 1;
  if (index != r.pageIndex()) return index < r.pageIndex() ? -1 : 1;
  return 0;
}

// The cluster of a text offset in a glyph-run list: the one that holds it,
// the cluster count for the end and for offsets beyond the text.
int32_t clusterOfOffset(const mtext::GlyphSetListAccessor& list, const uft::Value& glyphs, int32_t offset,
                        int32_t count) {
  // Must come before the cast to unsigned, which would turn -1 into a huge offset.
  if (offset < 0) return count;
  float dx = 0, dy = 0;
  const int32_t k = list.getClusterOfTextOffset(glyphs, static_cast<uint32_t>(offset), &dx, &dy);
  return k < 0 ? count : std::min(k, count);
}

// The text offset where cluster k begins, or with `end` where it ends.
int32_t clusterOffset(const mtext::GlyphSetListAccessor& list, const uft::Value& glyphs, int32_t k, bool end) {
  return list.getTextOffsetOfCluster(glyphs, static_cast<uint32_t>(k), end ? 3.4028235e38f : 0, 0, end, 0);
}

// Whether the clusters of a glyph-run list stand against reading order
// somewhere (right-to-left text).
bool isReordered(const mtext::GlyphSetListAccessor& list, const uft::Value& glyphs, int32_t count) {
  // Comparing neighbours is enough, since an order without a descent is ascending throughout.
  // Offsets 0, 1, 4, 3, 2 give true at k = 3; a list of one cluster or none gives false.
  for (int32_t k = 1; k < count; ++k) {
    if (clusterOffset(list, glyphs, k, false) < clusterOffset(list, glyphs, k - 1, false)) return true;
  }
  return false;
}

// The run boxes of one text element.
class TextBoxes {
 public:
  TextBoxes(const ShownRange& range, bool collapsed, RangeBoxVisitor& visitor)
      : m_range(range), m_collapsed(collapsed), m_visitor(visitor) {}

  // False when the visitor ended the walk.
  bool element(const mdom::Node& text) {
    const uft::Value glyphs = attributeOf(text, kGlyphsAttribute);
    const mtext::GlyphSetListAccessor* list = mtext::glyphSetListAccessorOf(glyphs);
    // Text without a glyph-run list has no boxes, but the walk goes on to the next element.
    if (list == nullptr) return true;
    const int32_t count = list->getClusterCount(glyphs);
    // The offset applies only when this element is the start of the range; text between the two
    // ends is taken from cluster 0 to the cluster count.
    const int32_t first = text == m_range.first && m_range.startOffset >= 0
                              ? clusterOfOffset(*list, glyphs, m_range.startOffset, count)
                              : 0;
    const int32_t last = text == m_range.end && m_range.endOffset >= 0
                             ? clusterOfOffset(*list, glyphs, m_range.endOffset, count)
                             : count;
    // Clusters drawn against reading order are in the range by their own
    // offsets: the range's clusters need not follow each other there.
    const bool byOffset = !m_collapsed && isReordered(*list, glyphs, count);
    // -1 leaves that side open, so an element between the ends has all its clusters in range.
    const int32_t from = text == m_range.first ? m_range.startOffset : -1;
    const int32_t to = text == m_range.end ? m_range.endOffset : -1;
    auto inRange = [&](int32_t k) {
      const int32_t offset = clusterOffset(*list, glyphs, k, false);
      // Half-open like the range itself: with from 2 and to 5, the offsets 2, 3 and 4 pass.
      return (from < 0 || offset >= from) && (to < 0 || offset < to);
    };
    // The matrix to the page is the same for all runs of the element, so it is computed once and
    // the box is reused from run to run.
    RangeBox box{text, 0, 0, 0, 0, transformBelow(text, m_range.page), {}, true};
    const bool vertical = isVerticalText(text);
    float previousBottom = 0;
    int32_t base = 0;
    for (GlyphRunIterator runs(glyphs, imaging::Matrix{}); runs.valid(); runs.next()) {
      const mtext::GlyphSetAccessor& a = runs.accessor();
      const uft::Value& run = runs.run();
      const int32_t n = std::max(0, a.getClusterCount(run));
      const int32_t runBase = base;
      base += n;
      // Cuts the element's cluster range to this run, counted from the run's start. With runs of 4
      // and 6 clusters and the range [2, 7), the first run gives [2, 4) and the second, with base
      // 4, [0, 3). A run outside the range ends up with lo >= hi.
      int32_t lo = std::max(first, runBase) - runBase;
      int32_t hi = std::min(last, runBase + n) - runBase;
      if (byOffset) {
        // The run's clusters of the range, from the first to the last drawn.
        lo = n;
        // Starting from lo = n and hi = 0 leaves lo >= hi when no cluster matches, so the run is
        // dropped below. One box spans from the first match to the last, including clusters
        // between them that are out of range.
        hi = 0;
        for (int32_t j = 0; j < n; ++j) {
          if (!inRange(runBase + j)) continue;
          lo = std::min(lo, j);
          hi = j + 1;
        }
      }
      if (m_collapsed) {
        // The caret belongs to the run that holds its cluster, the end of
        // the text to the last run.
        if (!(first >= runBase && (first < runBase + n || (first == count && runBase + n == count)))) continue;
      } else if (lo >= hi) {
        continue;
      }
      // There is no cluster n to ask for a leading edge, so the position behind the last cluster
      // comes from the run's end.
      box.u0 = lo == n ? a.getEndX(run) : a.getClusterLeadingX(run, lo);
      box.u1 = hi == n ? a.getEndX(run) : a.getClusterLeadingX(run, hi);
      // Where the leading edges fall along the run, the two positions come out reversed; the box
      // needs u0 <= u1.
      if (box.u0 > box.u1) std::swap(box.u0, box.u1);
      float top = 3.4028235e38f, bottom = -3.4028235e38f;
      // A caret behind the last cluster takes its height from that cluster. With n = 5 and lo = hi
      // = 5, `below` is 4 and the loop measures cluster 4 alone; without the clamp it would ask
      // for cluster 5.
      const int32_t below = std::min(lo, n - 1);
      for (int32_t k = below; k < std::max(hi, below + 1); ++k) {
        top = std::min(top, a.getClusterTop(run, k));
        bottom = std::max(bottom, a.getClusterBottom(run, k));
      }
      float ascent = 0, descent = 0, gap = 0;
      a.getFontMetrics(run, &ascent, &descent, &gap);
      box.w0 = top - gap / 2;
      box.w1 = bottom + gap / 2;
      // A caret has no width, so equality is accepted for it, while other ranges drop empty boxes.
      const bool usable = m_collapsed ? box.u1 >= box.u0 && box.w1 >= box.w0 : box.u1 > box.u0 && box.w1 > box.w0;
      if (!usable) continue;
      imaging::transformRect(box.onPage, quorrin::FloatRect{box.u0, box.w0, box.u1, box.w1}, box.toPage);
      // Boxes of vertical text are chained from top to bottom, a previous bottom near 0 standing
      // for no box yet. After a box from 10 to 50, one starting at 50 is in the column; one
      // starting at 70 is not, and the bottom stays 50 for the next comparison.
      box.inColumn = !vertical || box.onPage.y0 < previousBottom || nearlyEqual(box.onPage.y0, previousBottom) ||
                     nearlyEqual(previousBottom, 0);
      if (box.inColumn) previousBottom = box.onPage.y1;
      if (!m_visitor.box(box)) return false;
    }
    return true;
  }

 private:
  const ShownRange& m_range;
  bool m_collapsed;
  RangeBoxVisitor& m_visitor;
};

}  // namespace

// The offsets at the first cluster and at the end suffice for text in reading order. Otherwise
// these may lie inside the span, so the smallest beginning and the largest end over all clusters
// are taken. Both results are set before the first return, so the caller gets 0 and 1 when there
// is no list.
void textSpanOf(const mdom::Node& text, int32_t* from, int32_t* to) {
  *from = 0;
  *to = 1;
  const uft::Value glyphs = attributeOf(text, kGlyphsAttribute);
  const mtext::GlyphSetListAccessor* list = mtext::glyphSetListAccessorOf(glyphs);
  if (list == nullptr) return;
  const int32_t count = list->getClusterCount(glyphs);
  *from = list->getTextOffsetOfCluster(glyphs, 0, 0, 0, false, 0);
  *to = list->getTextOffsetOfCluster(glyphs, static_cast<uint32_t>(count), 0, 0, false, 0);
  if (!isReordered(*list, glyphs, count)) return;
  for (int32_t k = 0; k < count; ++k) {
    *from = std::min(*from, clusterOffset(*list, glyphs, k, false));
    *to = std::max(*to, clusterOffset(*list, glyphs, k, true));
  }
}

// The result need not be a page when the search runs out, so callers test it with isPage. It also
// need not be an ancestor of `node`.
mdom::Node pageOf(const mdom::Node& node, bool backward) {
  if (node.isNull()) return node;
  for (mdom::Node a = node; !a.isNull(); a.traversal()->moveToParent(a)) {
    if (isPage(a)) return a;
  }
  const mdom::Node root = rootOf(node);
  mdom::Node current = node;
  int flags = kEntries | (backward ? mdom::kStepReverse : 0);
  for (;;) {
    // Steps a copy, so that `current` still holds the last node reached when the step fails.
    mdom::Node next = current;
    flags = root.traversal()->step(root, &next, flags);
    if ((flags & (mdom::kStepDone | mdom::kStepLost)) != 0 || next.isNull()) return current;
    current = next;
    if (isPage(current)) return current;
  }
}

// `number` is left alone when there is no page or no page set, so a caller must initialise it.
// `index` is written in every case.
void pageNumberAndIndex(const mdom::Node& page, int32_t* number, int32_t* index) {
  *index = 0;
  if (page.isNull()) return;
  mdom::Node set = page;
  for (set.traversal()->moveToParent(set); !set.isNull() && kindOf(set) != kPageSetKind;
       set.traversal()->moveToParent(set)) {
  }
  if (set.isNull()) return;
  *number = numberOf(set);
  // Counted apart from the result, so that a page the walk does not meet leaves the index at 0
  // instead of the page count.
  int32_t counted = 0;
  forEachPage(set, [&](const mdom::Node& current) {
    if (current == page) {
      *index = counted;
      return true;
    }
    ++counted;
    return false;
  });
}

mdom::Node findPageSet(const mdom::Node& node, int32_t number) {
  if (node.isNull()) return node;
  const mdom::Node root = rootOf(node);
  mdom::Node set;
  walkElements(root, [&](const mdom::Node& n) {
    if (kindOf(n) == kPageSetKind && static_cast<int32_t>(numberValue(attributeOf(n, kPageSetNumberAttribute), 0)) ==
                                         number) {
      set = n;
      return Step::kStop;
    }
    // The root is entered whatever its kind. A page set with another number is passed over with
    // its content, so a set nested in it is not found.
    return n == root || kindOf(n) == kContainerKind ? Step::kEnter : Step::kSkip;
  });
  return set;
}

int32_t pageCountOf(const mdom::Node& pageSet) {
  int32_t count = 0;
  forEachPage(pageSet, [&](const mdom::Node&) {
    ++count;
    return false;
  });
  return count;
}

mdom::Node pageAt(const mdom::Node& pageSet, int32_t index) {
  mdom::Node page;
  int32_t remaining = index;
  // A negative index is refused first, because the countdown below ends at 0. Index 2 lets two
  // pages pass and takes the third.
  if (index >= 0) {
    forEachPage(pageSet, [&](const mdom::Node& current) {
      if (remaining-- != 0) return false;
      page = current;
      return true;
    });
  }
  return page;
}

mdom::Node findPage(const mdom::Node& node, int32_t number, int32_t index) {
  return pageAt(findPageSet(node, number), index);
}

// Each end is placed before, on or after the shown page. If page 3 of a set is shown and the range
// runs from page 1 to page 5, the start becomes the beginning of page 3 and the end becomes page 5
// itself, which the walk below page 3 does not meet, so it covers the whole page. `out` may be
// partly written when the result is false.
bool cutToShownPage(const Renderer& renderer, const mdom::Node& start, int32_t startOffset, const mdom::Node& end,
                    int32_t endOffset, ShownRange& out) {
  const mdom::Node startPage = pageOf(start, false);
  if (!isPage(startPage)) return false;
  int32_t number = 0, index = 0;
  pageNumberAndIndex(startPage, &number, &index);
  const int32_t startPlace = comparePlaces(number, index, renderer);
  if (startPlace > 0) return false;
  if (startPlace < 0) {
    // The shown page is looked up in the tree of the start node; it is null if that tree has no
    // such page, and the cut then fails.
    out.page = findPage(startPage, renderer.pageSetNumber(), renderer.pageIndex());
    out.first = out.page;
    out.startOffset = -1;
  } else {
    out.page = startPage;
    out.first = start;
    out.startOffset = startOffset;
  }
  if (out.page.isNull()) return false;
  const mdom::Node endPage = pageOf(end, true);
  if (!isPage(endPage)) return false;
  // Reset because a page without a page set leaves the number as it was, here that of the start
  // page.
  number = 0;
  pageNumberAndIndex(endPage, &number, &index);
  const int32_t endPlace = comparePlaces(number, index, renderer);
  if (endPlace < 0) return false;
  out.end = endPlace > 0 ? endPage : end;
  out.endOffset = endPlace > 0 ? -1 : endOffset;
  // The walk begins below the page, not at it. A page without children gives null and so false.
  if (out.first == out.page) out.first.traversal()->moveToChild(out.first, 0, true);
  return !out.first.isNull();
}

void walkRangeBoxes(const ShownRange& range, bool skipHidden, RangeBoxVisitor& visitor) {
  // An offset of -1 means an open side, so two equal offsets of -1 are a whole element and not a
  // caret.
  const bool collapsed = range.first == range.end && range.startOffset >= 0 && range.startOffset == range.endOffset;
  TextBoxes boxes(range, collapsed, visitor);
  mdom::Node node = range.first;
  int flags = kEntriesAndEnds;
  bool entering = true;
  for (;;) {
    int next = flags & ~mdom::kStepSkipChildren;
    if (entering) {
      const int32_t kind = kindOf(node);
      if (skipHidden && isKeyword(attributeOf(node, kVisibilityAttribute), "hidden")) {
        // The skip also prevents the element's own text from being handled, since the two cases
        // exclude each other.
        next |= mdom::kStepSkipChildren;
      } else if (kind == kTextKind && !boxes.element(node)) {
        return;
      }
      // A text element is handled when entered; other ends when left.
      if (node == range.end && (kind == kTextKind || (next & mdom::kStepSkipChildren) != 0)) return;
    } else if (node == range.end) {
      return;
    }
    // Stepping within the page bounds the walk: an end on a later page is not met, and the walk
    // finishes when the page is exhausted.
    flags = range.page.traversal()->step(range.page, &node, next);
    if ((flags & (mdom::kStepDone | mdom::kStepLost)) != 0 || node.isNull()) return;
    entering = (flags & mdom::kStepFinished) == 0;
  }
}

void Renderer::getRangeBoxes(const TextRange& range) {
  if (range.receiver == nullptr) return;
  ShownRange shown;
  if (!cutToShownPage(*this, range.startNode, range.startOffset, range.endNode, range.endOffset, shown)) return;
  struct Reporter final : RangeBoxVisitor {
    explicit Reporter(BoxReceiver& r) : receiver(r) {}
    bool box(const RangeBox& box) override {
      // Uses the bounding box on the page, so rotated text is reported by its enclosing rectangle.
      // Boxes of another column are left out.
      if (box.inColumn) receiver.add(box.onPage, !isKeyword(attributeOf(box.text, kAllowHighlightAttribute), "no"));
      return true;
    }
    BoxReceiver& receiver;
  } reporter(*range.receiver);
  walkRangeBoxes(shown, false, reporter);
}

// The point is brought into each element's user space instead of testing the box on the page, so
// rotated or skewed text is hit exactly. Edges count as inside.
bool Renderer::isPointInRange(float x, float y, const PaintHighlight& highlight) const {
  ShownRange shown;
  if (!cutToShownPage(*this, highlight.startNode, highlight.startOffset, highlight.endNode, highlight.endOffset,
                      shown)) {
    return false;
  }
  struct Finder final : RangeBoxVisitor {
    bool box(const RangeBox& box) override {
      imaging::Matrix toView, inverse;
      imaging::concatMatrix(toView, box.toPage, view);
      // A matrix without an inverse leaves no area to hit; the walk goes on to the next box.
      if (imaging::invertMatrix(inverse, toView) == 0) return true;
      const imaging::FloatPoint p = imaging::transformPoint(inverse, point);
      found = box.u0 <= p.x && p.x <= box.u1 && box.w0 <= p.y && p.y <= box.w1;
      // Ends the walk at the first hit.
      return !found;
    }
    imaging::Matrix view;
    imaging::FloatPoint point{0, 0};
    bool found = false;
  } finder;
  finder.view = m_matrix;
  finder.point = imaging::FloatPoint{x, y};
  walkRangeBoxes(shown, false, finder);
  return finder.found;
}

// The origin is the translation of the first text at or after the node. -1 stands for no result,
// but it may also be a real coordinate.
float Renderer::getNodeOrigin(const mdom::Node& node, bool vertical) const {
  if (node.isNull()) return -1.0f;
  const mdom::Node text =
      kindOf(node) == kTextKind
          ? node
          : findFrom(rootOf(node), node, kEntries, [](const mdom::Node& n) { return kindOf(n) == kTextKind; });
  if (text.isNull()) return -1.0f;
  const mdom::Node page = pageOf(text, false);
  // pageOf may give a page that merely follows the text. Climbing from the text shows whether the
  // page is an ancestor; if not, the climb ends at null.
  mdom::Node ancestor = text;
  while (!ancestor.isNull() && !(ancestor == page)) ancestor.traversal()->moveToParent(ancestor);
  if (!isPage(page) || ancestor.isNull()) return -1.0f;
  const imaging::Matrix m = transformBelow(text, page);
  return vertical ? m.f : m.e;
}

imaging::Matrix transformBelow(const mdom::Node& element, const mdom::Node& top) {
  imaging::Matrix m;
  for (mdom::Node n = element; !n.isNull() && !(n == top); n.traversal()->moveToParent(n)) {
    imaging::Matrix own;
    // Inner transforms apply first. If the element moves by 10 and its parent scales by 2, the
    // origin lands at 20. Elements without a transform of their own are passed over.
    if (elementTransform(n, own)) imaging::concatMatrix(m, m, own);
  }
  return m;
}

}  // namespace mrend
