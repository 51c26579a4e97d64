/*
 * Measures bidirectional text cluster by cluster into glue accumulators and writes the resolved
 * glue back into the items as space. While a line is composed, LineState::begin sets up an empty
 * state and takeCluster receives clusters in logical order, passing on to appendCluster whatever
 * it does not defer or hold as a tab. measureRangeWithEdges measures a given range of a line
 * without a LineState, and distributeAdjustment applies a resolution to such a range. All of them
 * find the clusters that touch on screen through visualNeighbours, so measuring and writing back
 * pair up neighbours by the same rule.
 */
#include "text/line_measurement.h"

#include <algorithm>

#include "text/line_breaker.h"
#include "text/text_client.h"
#include "text/text_run.h"

namespace mtext::cts {
namespace {

// The bidirectional levels of the items of [lo, hi).
struct LevelView {
  const TextRun* run;
  int32_t lo;
  int32_t hi;
  int32_t paragraphLevel;

  int32_t at(int32_t i) const { return TextRun::itemBidiLevel(run, i); }
  bool inside(int32_t i) const { return i >= lo && i < hi; }

  // Tests the item it stands on, so it ends on the first item at or below level j. At the end of
  // the range it stops on an item that may still be above j, which is why search compares the
  // level again afterwards.
  int32_t walkByCurrentLevel(int32_t x, int32_t dir, int32_t j) const {
    while (inside(x + dir) && at(x) > j) x += dir;
    return x;
  }
  // Tests the item ahead instead, so it ends on the last item of the span above j and never steps
  // out of it.
  int32_t walkByNextLevel(int32_t x, int32_t dir, int32_t j) const {
    while (inside(x + dir) && at(x + dir) > j) x += dir;
    return x;
  }

  // The nearest item of level j found by leaving the span of s, turning
  // round at each level below; -1 when the paragraph level is reached first.
  int32_t search(int32_t s, int32_t j, int32_t dir) const {
    int32_t x = s;
    for (;;) {
      x = walkByCurrentLevel(x, dir, j);
      if (at(x) == j) return x;
      // Here the walk met the range end or an item below j. Lowering j one level at a time lets an
      // item already reached match without moving, and stopping at the paragraph level ends the
      // loop.
      if (paragraphLevel >= j) return -1;
      --j;
      dir = -dir;
    }
  }

  // The item of a higher span next to a cluster of level w, entered at p:
  // each deeper level turns the direction once more. Every step keeps
  // level(x) > j, so j rises at most up to the 7-bit level range.
  int32_t climb(int32_t p, int32_t w, int32_t dir) const {
    int32_t j = w;
    int32_t x = p;
    for (;;) {
      x = walkByNextLevel(x, dir, j);
      if (at(x) == j + 1) return x;
      ++j;
      dir = -dir;
    }
  }

  // The neighbour on the logically previous (dir -1) or next (dir +1) side.
  int32_t candidate(int32_t s, int32_t n, int32_t dir) const {
    // With levels 0 1 1 1 0 in a level 0 paragraph the items are drawn 0 3 2 1 4. Item 0 looking
    // forward meets level 1 at item 1, and climb walks on to item 3. Item 1 looking backward meets
    // the lower level 0, so search crosses its span forward and returns item 4.
    int32_t w = at(s);
    int32_t edge = dir < 0 ? s : n;
    int32_t boundaryItem = dir < 0 ? s - 1 : n;
    // At the end of the range a cluster above level 0 can still have a neighbour beyond the other
    // end of its span: with levels 1 1 0 in a level 0 paragraph, item 0 has nothing before it, yet
    // item 2 is drawn to its right.
    if (edge == (dir < 0 ? lo : hi)) return w == 0 ? -1 : search(s, w - 1, -dir);
    int32_t other = at(boundaryItem);
    if (w < other) return climb(boundaryItem, w, dir);
    if (w == other) return boundaryItem;
    return search(s, w - 1, -dir);
  }

  int32_t clusterOf(int32_t x) const {
    // A cluster may start before the range, so its first item is clamped to lo.
    return x < 0 ? -1 : std::max(TextRun::clusterStart(run, x), lo);
  }
};

// The class, size and letter spacing of a neighbour, the line edge when absent.
struct Neighbour {
  bool present = false;
  int32_t cls = kEdgeClass;
  float size = 0.0f;
  float spacingBefore = 0.0f;
  float spacingAfter = 0.0f;
};

Neighbour neighbourAt(const TextRun* run, int32_t item) {
  Neighbour n;
  // A missing neighbour keeps the edge class, so glue toward the line edge can be looked up like
  // any other pair; its size and spacings are 0.
  if (item < 0) return n;
  n.present = true;
  n.cls = TextRun::itemBreakClass(run, item);
  n.size = TextRun::itemScale(run, item);
  n.spacingBefore = TextRun::itemLetterSpacingBefore(run, item);
  n.spacingAfter = TextRun::itemLetterSpacingAfter(run, item);
  return n;
}

// Adds pairGlue (own, neighbour, side) x scale and, when it applies, the
// letter spacing x spacingScale.
void addPair(GlueAccumulator* acc, const LineBreaker* b, int32_t own, int32_t neighbour,
             int32_t side, float scale, float spacing, float spacingScale) {
  // Side 1 is the left side of own and side 0 its right. A negative scale takes back glue added
  // earlier with the same arguments.
  GlueAccumulator::addGlue(acc, b->pairGlue(b, own, neighbour, side), scale);
  if (spacing != 0.0f && b->letterSpacingApplies(b, own, neighbour, side) != 0) {
    GlueAccumulator::addLength(acc, spacing * spacingScale);
  }
}

float advanceSum(const TextRun* run, int32_t start, int32_t end) {
  float sum = 0.0f;
  for (int32_t k = start; k < end; ++k) sum += TextRun::itemAdvance(run, k);
  return sum;
}

bool clientAnswers(const TextRun* run, int32_t key) {
  Client* c = TextRun::client(run);
  return c != nullptr && c->query != nullptr && c->query(c, key) != 0;
}

// The pair glue that the new cluster [start, end) brings between its
// visual neighbours in the line measured so far.
void addNeighbourGlue(LineState* st, const LineBreaker* b, TextRun* run, int32_t start,
                      int32_t end) {
  GlueAccumulator* acc = st->accumulator;
  int32_t leftItem = -1;
  int32_t rightItem = -1;
  // The range ends at the new cluster, so later items of the run cannot turn up as neighbours.
  visualNeighbours(run, st->lineStart, end, start, end, &leftItem, &rightItem);
  Neighbour left = neighbourAt(run, leftItem);
  Neighbour right = neighbourAt(run, rightItem);
  int32_t l = TextRun::itemBreakClass(run, start);
  float t = TextRun::itemScale(run, start);
  float before = TextRun::itemLetterSpacingBefore(run, start);
  float after = TextRun::itemLetterSpacingAfter(run, start);
  bool keepsRightGlue = false;
  if (left.present) {
    const float f = left.size;
    // If the new cluster matches its left neighbour in class, size and spacing after, its glue
    // toward the right neighbour equals what the left one contributed. Taking that back and adding
    // it again would cancel out, so both steps are skipped.
    keepsRightGlue = l == left.cls && t == f && left.spacingAfter == after;
    // The left neighbour used to face the right one, or the line edge when there is none. In plain
    // left-to-right text this removes the previous cluster's glue toward the edge before its glue
    // toward the new cluster is added.
    if (!keepsRightGlue) addPair(acc, b, left.cls, right.cls, 0, -f, left.spacingAfter, -f);
    addPair(acc, b, left.cls, l, 0, f, left.spacingAfter, f);
  }
  if (right.present) {
    const float g = right.size;
    // Client query key 2: letter spacing toward the new cluster at the left
    // neighbour's size.
    float spacingScale = clientAnswers(run, 2) ? left.size : g;
    addPair(acc, b, right.cls, left.cls, 1, -g, right.spacingBefore, -g);
    addPair(acc, b, right.cls, l, 1, g, right.spacingBefore, spacingScale);
  }
  addPair(acc, b, l, left.cls, 1, t, before, t);
  if (!keepsRightGlue) addPair(acc, b, l, right.cls, 0, t, after, t);
}

// Shrinks the open centre, end or decimal tab by what the cluster added.
void shrinkTab(LineState* st, TextRun* run, int32_t start, float added) {
  float shift = 0.0f;
  switch (st->tabMode) {
    case kTabCentre:
      shift = added / 2.0f;
      break;
    case kTabEnd:
      shift = added;
      break;
    case kTabDecimal: {
      // Text after the separator carries neither mark, so shift stays 0 and the line grows by its
      // full width.
      int32_t mark = TextRun::itemLineLevel(run, start);
      if (mark == kBeforeDecimalSeparator) shift = added;
      if (mark == kDecimalSeparator) shift = added / 2.0f;
      break;
    }
    default:
      break;
  }
  // The tab cannot shrink below zero. With 30 left in an end tab, a cluster of 12 leaves 18 and
  // the line length unchanged; a cluster of 40 uses up the 30 and lengthens the line by 10.
  shift = std::min(shift, st->tabRemaining);
  st->tabRemaining -= shift;
  TextRun::setItemAdjust(run, st->tabItem, 0.0f, 0.0f, st->tabRemaining, 0.0f);
  TextRun::setItemExtra(run, st->tabItem, 0.0f, st->tabRemaining);
  GlueAccumulator::addLength(st->accumulator, -shift);
}

}  // namespace

void visualNeighbours(const TextRun* run, int32_t lo, int32_t hi, int32_t start, int32_t end,
                      int32_t* left, int32_t* right) {
  // Only the low seven bits of the paragraph level are kept, so that it compares as a plain number
  // with the item levels.
  LevelView v{run, lo, hi, TextRun::paragraphLevel(run) & 0x7F};
  int32_t previous = v.clusterOf(v.candidate(start, end, -1));
  int32_t next = v.clusterOf(v.candidate(start, end, +1));
  // On an odd level text runs right to left, so the logically next cluster is drawn on the left.
  bool rightToLeft = (v.at(start) & 1) != 0;
  *left = rightToLeft ? next : previous;
  *right = rightToLeft ? previous : next;
}

LineState LineState::begin(const TextRun* run, int32_t lineStart, GlueAccumulator* accumulator,
                           int32_t glueEnabled) {
  LineState s{};
  s.paragraphLevel = TextRun::paragraphLevel(run);
  s.lineStart = lineStart;
  s.tabItem = lineStart - 1;
  s.accumulator = accumulator;
  // Equal measuredEnd and pendingEnd mean that no cluster is deferred.
  s.measuredEnd = lineStart;
  s.pendingEnd = lineStart;
  s.glueEnabled = glueEnabled;
  return s;
}

void LineState::appendCluster(LineState* st, const LineBreaker* b, TextRun* run, int32_t start,
                              int32_t end) {
  GlueAccumulator* acc = st->accumulator;
  // Read before any glue is added, so that an open tab shrinks by the pair glue as well as by the
  // advance.
  float before = GlueAccumulator::naturalLength(acc);
  if (st->glueEnabled != 0) addNeighbourGlue(st, b, run, start, end);
  float advance = advanceSum(run, start, end);
  const GlueSpec* classGlue = b->classGlue(b, TextRun::itemBreakClass(run, start));
  if (classGlue != nullptr) {
    GlueAccumulator::addGlue(acc, classGlue, advance);
  } else {
    GlueAccumulator::addLength(acc, advance);
  }
  st->measuredEnd = end;
  // While deferred clusters are measured, pendingEnd already lies beyond this one and must not
  // move back, or measureDeferred would stop early.
  st->pendingEnd = std::max(st->pendingEnd, end);
  if (st->tabMode != kTabNone) {
    shrinkTab(st, run, start, GlueAccumulator::naturalLength(acc) - before);
  }
}

void LineState::takeCluster(LineState* st, const LineBreaker* b, TextRun* run, int32_t start,
                            int32_t end, int32_t rangeEnd) {
  int32_t cls = TextRun::itemBreakClass(run, start);
  if (cls != kTabClass && b->defersAtLineEnd(b, cls, rangeEnd) != 0) {
    st->pendingEnd = end;
    return;
  }
  // Deferred clusters come first, since appendCluster needs logical order. If a space at item 1
  // was deferred, measuredEnd is 1 and pendingEnd 2; a letter at item 2 first has [1, 2) measured,
  // then itself.
  measureDeferred(st, b, run);
  if (cls != kTabClass) {
    appendCluster(st, b, run, start, end);
  } else {
    // A tab without tab stops adds no length, but the line still holds it:
    // a line of such tabs must not end where it started.
    st->measuredEnd = st->pendingEnd = end;
  }
}

void LineState::measureDeferred(LineState* st, const LineBreaker* b, TextRun* run) {
  for (int32_t k = st->measuredEnd; k < st->pendingEnd;) {
    int32_t e = TextRun::clusterEnd(run, k, st->pendingEnd);
    appendCluster(st, b, run, k, e);
    k = e;
  }
}

namespace {

// One side of a cluster E toward a neighbour outside the measured range:
// side 1 is E's left (the neighbour's glue toward E is its side 0), side 0
// its right.
void addEdgeSide(const TextRun* run, const LineBreaker* b, GlueAccumulator* edge, int32_t mode,
                 float limit, int32_t weightMode, int32_t side, int32_t own, float size,
                 float ownSpacing, int32_t neighbourItem) {
  const Neighbour n = neighbourAt(run, neighbourItem);
  if (mode >= 3) {
    GlueAccumulator::addLength(edge, std::min(b->edgeWeight(n.cls, 1 - side, weightMode) * n.size,
                                              limit));
  }
  if (mode >= 2) {
    // The neighbour's spacing on the side that faces the cluster: after it when it stands on the
    // left, before it when on the right.
    const float spacing = side == 1 ? n.spacingAfter : n.spacingBefore;
    addPair(edge, b, n.cls, own, 1 - side, n.size, spacing, n.size);
  }
  if (mode >= 1) addPair(edge, b, own, n.cls, side, size, ownSpacing, size);
}

// The mode that applies toward a neighbour: one that carries the annotated
// flag takes at most the cluster's own glue.
int32_t appliedMode(const TextRun* run, int32_t mode, int32_t neighbourItem) {
  return mode > 1 && TextRun::itemInAnnotation(run, neighbourItem) != 0 ? 1 : mode;
}

}  // namespace

void measureRangeWithEdges(const TextRun* run, int32_t lineStart, int32_t lineEnd, int32_t from,
                           int32_t to, const LineBreaker* b, int32_t startMode, float startLimit,
                           int32_t endMode, float endLimit, int32_t weightMode, RangeEdges* out) {
  auto inside = [from, to](int32_t k) { return k >= from && k < to; };
  for (int32_t e = from; e < to;) {
    const int32_t u = TextRun::clusterEnd(run, e, to);
    const int32_t own = TextRun::itemBreakClass(run, e);
    const float size = TextRun::itemScale(run, e);
    int32_t leftItem = -1;
    int32_t rightItem = -1;
    visualNeighbours(run, lineStart, lineEnd, e, u, &leftItem, &rightItem);
    const float before = TextRun::itemLetterSpacingBefore(run, e);
    const float after = TextRun::itemLetterSpacingAfter(run, e);
    // Each cluster adds only its own glue on its two sides. A boundary inside the range is
    // complete once both of its clusters have been visited, so nothing has to be taken back as in
    // addNeighbourGlue.
    if (leftItem < 0 || inside(leftItem)) {
      addPair(out->main, b, own, neighbourAt(run, leftItem).cls, 1, size, before, size);
    } else {
      out->startMode = appliedMode(run, startMode, leftItem);
      addEdgeSide(run, b, out->startEdge, out->startMode, startLimit, weightMode, 1, own, size, before,
                  leftItem);
    }
    if (leftItem < 0 || !inside(leftItem)) {
      // With mixed directions several clusters can have a left neighbour outside the range. Their
      // glue adds up in startEdge, while these fields keep the logically last one.
      out->firstEdgeCluster = e;
      out->firstNeighbour = leftItem;
    }
    if (rightItem < 0 || inside(rightItem)) {
      addPair(out->main, b, own, neighbourAt(run, rightItem).cls, 0, size, after, size);
    } else {
      out->endMode = appliedMode(run, endMode, rightItem);
      addEdgeSide(run, b, out->endEdge, out->endMode, endLimit, weightMode, 0, own, size, after,
                  rightItem);
    }
    if (rightItem < 0 || !inside(rightItem)) {
      out->lastEdgeCluster = e;
      out->lastNeighbour = rightItem;
    }
    const float advance = advanceSum(run, e, u);
    const GlueSpec* classGlue = b->classGlue(b, own);
    if (classGlue != nullptr) {
      GlueAccumulator::addGlue(out->main, classGlue, advance);
    } else {
      GlueAccumulator::addLength(out->main, advance);
    }
    e = u;
  }
}

void distributeAdjustment(TextRun* run, const GlueResolution* resolution, int32_t from,
                          int32_t to, int32_t lineStart, int32_t lineEnd, int32_t tabItem,
                          const LineBreaker* b, int32_t writeBefore, int32_t glueEnabled) {
  auto inside = [from, to](int32_t k) { return k >= from && k < to; };
  for (int32_t i = from; i < to;) {
    int32_t u = TextRun::clusterEnd(run, i, lineEnd);
    int32_t cls = TextRun::itemBreakClass(run, i);
    // Tab clusters are passed over, so the space stored on them stays as it is.
    if (cls == kTabClass) {
      i = u;
      continue;
    }
    float x = TextRun::itemScale(run, i);
    // A tabItem of lineStart - 1, meaning no open tab, freezes nothing in the line.
    int32_t frozen = tabItem >= i ? 1 : 0;
    float after = 0.0f;
    if (glueEnabled != 0) {
      int32_t leftItem = -1;
      int32_t rightItem = -1;
      visualNeighbours(run, lineStart, lineEnd, i, u, &leftItem, &rightItem);
      int32_t h = leftItem < 0 ? kEdgeClass : TextRun::itemBreakClass(run, leftItem);
      int32_t l = rightItem < 0 ? kEdgeClass : TextRun::itemBreakClass(run, rightItem);
      // A missing neighbour is item -1, which is never inside, so with writeBefore 0 the sides at
      // the line edge also keep their space.
      if (writeBefore != 0 || inside(leftItem)) {
        float space = GlueResolution::share(resolution, b->pairGlue(b, cls, h, 1), x, frozen);
        float spacing = TextRun::itemLetterSpacingBefore(run, i);
        if (spacing != 0.0f && b->letterSpacingApplies(b, cls, h, 1) != 0) space += spacing * x;
        TextRun::setItemSpaceBefore(run, i, space);
      }
      if (writeBefore != 0 || inside(rightItem)) {
        after = GlueResolution::share(resolution, b->pairGlue(b, cls, l, 0), x, frozen);
        float spacing = TextRun::itemLetterSpacingAfter(run, i);
        if (spacing != 0.0f && b->letterSpacingApplies(b, cls, l, 0) != 0) after += spacing * x;
      } else {
        // The space after is written below in every case, so the stored value is read back here;
        // otherwise a side that should keep its space would lose it.
        after = TextRun::itemSpaceAfter(run, u - 1);
      }
    }
    const GlueSpec* classGlue = b->classGlue(b, cls);
    if (classGlue != nullptr) {
      float advance = advanceSum(run, i, u);
      // The items already carry their advance, so only the difference is stored: an advance of 5
      // resolved to 7 adds 2.
      after += GlueResolution::share(resolution, classGlue, advance, frozen) - advance;
    }
    // The space goes on the last item of the cluster, as the space before goes on its first, so
    // none falls between items of one cluster.
    TextRun::setItemSpaceAfter(run, u - 1, after);
    i = u;
  }
}

}  // namespace mtext::cts
