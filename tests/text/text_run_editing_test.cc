#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "text/text_run.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

using V = std::vector<int32_t>;

TextRun* runOf(const V& codes) { return runOfCodes(codes); }
V codes(const TextRun* run) { return itemCodes(run); }

V tags(const TextRun* run) {
  V out;
  for (int32_t i = 0; i <= TextRun::itemCount(run); ++i) {
    out.push_back(boundaryTag(TextRun::boundaryValue(run, i)));
  }
  return out;
}

TEST(TextRunEditing, SplitMergeRemove) {
  TextRun* run = runOf({10, 11, 12, 13});
  const int32_t three[] = {200, 201, 202};
  TextRun::setItemAdjustUnits(run, 1, 5, 0, 0, 0);  // private style, copied to the new items
  TextRun::replaceItemWithCodes(run, 1, three, 3);
  EXPECT_EQ(codes(run), (V{10, 200, 201, 202, 12, 13}));
  EXPECT_EQ(TextRun::boundaryValue(run, 2), 0u);
  EXPECT_EQ(TextRun::boundarySettings(run, 3), 0x4Cu);
  EXPECT_EQ(boundaryTag(TextRun::boundaryValue(run, 4)), 2);
  EXPECT_EQ(TextRun::itemXOffsetUnits(run, 3), 5);
  EXPECT_NE(&TextRun::itemStyle(run, 3), &TextRun::itemStyle(run, 1));
  TextRun::destroy(run);

  run = runOf({10, 11, 12, 13, 14});
  TextRun::setBoundaryValue(run, 2, setBoundaryBit29(TextRun::boundaryValue(run, 2), 1));
  TextRun::setBoundaryValue(run, 3, setBoundaryBit30(TextRun::boundaryValue(run, 3), 1));
  uint32_t removed2 = TextRun::boundaryValue(run, 2);
  uint32_t removed3 = TextRun::boundaryValue(run, 3);
  TextRun::mergeItemRange(run, 1, 4, 300);
  EXPECT_EQ(codes(run), (V{10, 300, 14}));
  EXPECT_EQ(tags(run), (V{0, 1, 4, 5}));
  ASSERT_EQ(TextRun::itemMergedCount(run, 1), 2);
  const int32_t* list = TextRun::itemMergedList(run, 1);
  EXPECT_EQ(static_cast<uint32_t>(list[2]), removed2);
  EXPECT_EQ(static_cast<uint32_t>(list[4]), removed3);
  EXPECT_EQ(list[1], 1);
  TextRun::destroy(run);

  run = runOf({10, 11, 12, 13, 14});
  const int32_t positions[] = {0, 2, 3};
  TextRun::mergeItems(run, positions, 3, 99);
  EXPECT_EQ(codes(run), (V{99, 11, 14}));
  EXPECT_EQ(tags(run), (V{0, 1, 4, 5}));
  TextRun::destroy(run);

  struct RemoveCase {
    int32_t index;
    V codes;
    V tags;
  };
  for (const RemoveCase& c : {RemoveCase{0, {11, 12, 13}, {0, 2, 3, 4}},
                              RemoveCase{2, {10, 11, 13}, {0, 1, 3, 4}},
                              RemoveCase{3, {10, 11, 12}, {0, 1, 2, 4}}}) {
    run = runOf({10, 11, 12, 13});
    TextRun::removeItem(run, c.index);
    EXPECT_EQ(codes(run), c.codes);
    EXPECT_EQ(tags(run), c.tags);
    TextRun::destroy(run);
  }
}

// The boundary tags of the pairs of item i's merged list.
V mergedTags(const TextRun* run, int32_t i) {
  V out;
  const int32_t* list = TextRun::itemMergedList(run, i);
  for (int32_t k = 0; list != nullptr && k < list[0]; ++k) {
    out.push_back(boundaryTag(static_cast<uint32_t>(list[2 + 2 * k])));
  }
  return out;
}

// Merges in place leave every index where it was; sweeps of [from, end)
// then take the merged-away items there out, as the merges one by one
// would have, and move the items from end on as they are.
TEST(TextRunEditing, MergeInPlaceThenSweep) {
  struct Sweep {
    int32_t from, end, gone;  // indices in the run after the sweeps before
  };
  struct Case {
    const char* name;
    std::vector<V> merges;  // positions of each merge, in the run before the sweeps
    std::vector<Sweep> sweeps;
    V codes;
    V tags;
    V marks;                // mark flag of each item
    std::vector<V> merged;  // mergedTags of each item
  };
  const Case cases[] = {
      {"runs, the last at the run's end",
       {{1, 2}, {4, 5, 6}},
       {{0, 7, 3}},
       {10, 100, 13, 101},
       {0, 1, 3, 4, 7},
       {0, 0, 0, 1},
       {{}, {2}, {}, {5}}},
      {"an item kept between merged ones",
       {{0, 2, 3}, {5, 6}},
       {{2, 7, 3}},
       {100, 11, 14, 101},
       {0, 1, 4, 5, 7},
       {0, 1, 1, 1},
       {{2, 3}, {}, {}, {}}},
      {"one item: nothing goes",
       {{3}},
       {{0, 7, 0}},
       {10, 11, 12, 100, 14, 15, 16},
       {0, 1, 2, 3, 4, 5, 6, 7},
       {0, 1, 0, 0, 1, 1, 1},
       {{}, {}, {}, {}, {}, {}, {}}},
      {"a sweep ending before the run does",
       {{1, 2}},
       {{2, 4, 1}},
       {10, 100, 13, 14, 15, 16},
       {0, 1, 3, 4, 5, 6, 7},
       {0, 0, 0, 1, 1, 1},
       {{}, {2}, {}, {}, {}, {}}},
      {"an item merged away past a sweep's end waits for the next",
       {{1, 2}, {4, 5}},
       {{2, 4, 1}, {4, 6, 1}},
       {10, 100, 13, 101, 16},
       {0, 1, 3, 4, 6, 7},
       {0, 0, 0, 1, 1},
       {{}, {2}, {}, {5}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextRun* run = runOf({10, 11, 12, 13, 14, 15, 16});
    // Cluster or word starts at entries 2, 3 and 5; marks at items 1, 4, 5, 6.
    TextRun::setBoundaryValue(run, 2, setBoundaryBit29(TextRun::boundaryValue(run, 2), 1));
    TextRun::setBoundaryValue(run, 3, setBoundaryBit30(TextRun::boundaryValue(run, 3), 1));
    TextRun::setBoundaryValue(run, 5, setBoundaryBit29(TextRun::boundaryValue(run, 5), 1));
    for (int32_t i : {1, 4, 5, 6}) TextRun::setItemIsMark(run, i, 1);
    int32_t code = 100;
    for (const V& merge : c.merges) {
      TextRun::mergeItemsInPlace(run, merge.data(), int32_t(merge.size()), code++);
      EXPECT_EQ(TextRun::itemCount(run), 7);
      EXPECT_EQ(boundaryTag(TextRun::boundaryValue(run, 7)), 7);
    }
    for (const Sweep& sweep : c.sweeps) EXPECT_EQ(TextRun::removeMergedAway(run, sweep.from, sweep.end), sweep.gone);
    EXPECT_EQ(codes(run), c.codes);
    EXPECT_EQ(tags(run), c.tags);
    V marks;
    std::vector<V> merged;
    for (int32_t i = 0; i < TextRun::itemCount(run); ++i) {
      marks.push_back(TextRun::itemIsMark(run, i));
      merged.push_back(mergedTags(run, i));
    }
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(merged, c.merged);
    TextRun::destroy(run);
  }
}

TEST(TextRunEditing, Move) {
  struct Case {
    int32_t start, end, target;
    V codes;
  };
  const Case cases[] = {
      {3, 4, 1, {10, 13, 11, 12, 14, 15}},
      {1, 2, 4, {10, 12, 13, 11, 14, 15}},
      {3, 5, 0, {13, 14, 10, 11, 12, 15}},
      {1, 3, 2, {10, 11, 12, 13, 14, 15}},
  };
  for (const Case& c : cases) {
    TextRun* run = runOf({10, 11, 12, 13, 14, 15});
    TextRun::moveItems(run, c.start, c.end, c.target);
    EXPECT_EQ(codes(run), c.codes);
    // Every boundary entry keeps exactly one place.
    V t = tags(run);
    std::sort(t.begin(), t.end());
    EXPECT_EQ(t, (V{0, 1, 2, 3, 4, 5, 6}));
    TextRun::destroy(run);
  }
}

TEST(TextRunEditing, ReplaceAndRestore) {
  TextRun* run = runOf({'h', 'y', 'p', 'e', 'n'});
  TextRun::setBoundaryBits3to4(run, 2, 2);
  V beforeCodes = codes(run);
  V beforeTags = tags(run);
  TextRun* source = runOf({'p', '-', 'x', 'y'});
  TextRun::setItemKind(source, 1, 5);
  TextRun::setItemObjectBox(source, 1, 1, 2, 3, 4);
  int32_t d1 = TextRun::replaceItems(run, 2, 4, source, 0, 3);
  EXPECT_EQ(d1, 1);
  EXPECT_EQ(codes(run), (V{'h', 'y', 'p', '-', 'x', 'n'}));
  EXPECT_EQ(TextRun::breakAction(run, 2), 2);
  TextRun::destroy(source);  // the run owns the taken items' records now
  intptr_t a, b, c, d;
  TextRun::itemObjectBox(run, 3, &a, &b, &c, &d);
  EXPECT_EQ(d, 4);
  int32_t d2 = TextRun::restoreReplacedItems(run, 2, 0);
  EXPECT_EQ(d1 + d2, 0);
  EXPECT_EQ(codes(run), beforeCodes);
  EXPECT_EQ(tags(run), beforeTags);
  TextRun::destroy(run);
}

// An empty range to replace, an empty replacement or an empty range to
// nest changes nothing: every entry keeps its one place (the run's
// attachments are each released once when it goes) and the source keeps
// its items.
TEST(TextRunEditing, EmptyRangesChangeNothing) {
  struct Case {
    const char* what;
    int32_t start, end;   // replaced or nested
    int32_t first, last;  // of the source; first < 0: nestRange
  } cases[] = {
      {"nothing replaced", 2, 2, 0, 2},     {"nothing replaced at the end", 6, 6, 0, 1},
      {"an empty replacement", 2, 4, 1, 1}, {"both empty", 3, 3, 2, 2},
      {"nothing nested", 2, 2, -1, -1},     {"nothing nested at the end", 6, 6, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextRun* run = runOf({10, 11, 12, 13, 14, 15});
    TextRun* source = runOf({20, 21, 22});
    int annotation = 0;  // the attachments' record, not owned by the run
    for (int32_t k : {2, 3, 4, 6}) TextRun::setBoundaryAttachment(run, k, 1, &annotation, 40 + k);
    const V beforeCodes = codes(run);
    const V beforeTags = tags(run);
    if (c.first < 0) {
      TextRun::nestRange(run, c.start, c.end);
    } else {
      EXPECT_EQ(TextRun::replaceItems(run, c.start, c.end, source, c.first, c.last), 0);
      for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(TextRun::restoreReplacedItems(run, k, 1), 0) << k;
    }
    EXPECT_EQ(codes(run), beforeCodes);
    EXPECT_EQ(tags(run), beforeTags);
    EXPECT_EQ(codes(source), (V{20, 21, 22}));
    for (int32_t k = 0; k <= 6; ++k) {
      const bool attached = k == 2 || k == 3 || k == 4 || k == 6;
      EXPECT_EQ(TextRun::boundaryAttachment(run, k, 1, 1, nullptr), attached ? 40 + k : -1) << k;
    }
    EXPECT_EQ(TextRun::errorCode(run), 0);
    TextRun::destroy(source);
    TextRun::destroy(run);
  }
}

TEST(TextRunEditing, NestingChildRunsAndAttachments) {
  TextRun* run = runOf({10, 11, 12, 13});
  TextRun::nestRange(run, 1, 3);
  ASSERT_EQ(TextRun::itemCount(run), 3);
  EXPECT_EQ(TextRun::itemKind(run, 1), 4);
  TextRun* nested = TextRun::nestedRun(run, 1);
  EXPECT_EQ(TextRun::itemCount(nested), 2);
  EXPECT_EQ(tags(nested), (V{1, 2, 3}));
  EXPECT_EQ(TextRun::nestedStart(run, 1), 0);
  EXPECT_EQ(TextRun::nestedEnd(run, 1), 2);
  EXPECT_EQ(tags(run), (V{0, 1, 3, 4}));

  ChildRunNode* node = TextRun::addChildRun(run, 1);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(TextRun::childRuns(run), node);
  EXPECT_EQ(TextRun::paragraphLevel(node->run), 1);
  const int32_t ruby[] = {'r', 'u'};
  TextRun::appendText(node->run, ruby, 0, 2, nextUtf32, 40);
  TextRun::appendNestedRun(run, runOf({7}));
  EXPECT_EQ(TextRun::itemKind(run, 3), 4);
  EXPECT_EQ(TextRun::itemCharacter(run, 3), 0x14);
  TextRun::destroy(run);

  run = runOf({0, 1, 2, 3, 4, 5, 6});
  int32_t status = 0;
  TextRun* annotation = TextRun::create(heapClient(), &status, 0);
  const int32_t text[] = {'a', 'b'};
  TextRun::appendText(annotation, text, 0, 2, nextUtf32, 40);
  TextRun::setBoundaryAttachment(run, 2, 0, annotation, 40);
  TextRun::setBoundaryAttachment(run, 5, 2, annotation, 42);
  for (int32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(TextRun::itemInAnnotation(run, i), (i >= 2 && i <= 4) ? 1 : 0) << i;
  }
  TextRun::setBoundaryAttachment(run, 6, 1, annotation, 41);
  void* record = nullptr;
  EXPECT_EQ(TextRun::boundaryAttachment(run, 6, 2, 0, &record), 41);
  EXPECT_EQ(record, annotation);
  EXPECT_EQ(TextRun::boundaryAttachment(run, 6, 2, 1, &record), -1);
  EXPECT_EQ(TextRun::boundaryAttachment(run, 3, 0, 0, &record), -1);
  TextRun::addChildRun(run, 0);  // positions are resolved only in a run with child runs
  TextRun::resolveAttachmentPositions(run);
  EXPECT_EQ(TextRun::boundaryAttachment(run, 2, 0, 1, nullptr), 0);
  EXPECT_EQ(TextRun::boundaryAttachment(run, 5, 2, 1, nullptr), 2);
  int32_t start = -1, placedEnd = -1;
  float offset = -1.0f;
  EXPECT_EQ(TextRun::boundaryChildRun(run, 2, &start, &placedEnd, &offset), nullptr);
  TextRun::setAttachmentResult(run, 2, 6, 1.5f);
  EXPECT_EQ(TextRun::boundaryChildRun(run, 2, &start, &placedEnd, &offset), annotation);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(placedEnd, 6);
  EXPECT_EQ(offset, 1.5f);
  TextRun::clearAttachmentResult(run, 2);
  EXPECT_EQ(TextRun::boundaryChildRun(run, 2, &start, &placedEnd, &offset), nullptr);
  TextRun::destroy(run);
  TextRun::destroy(annotation);
}

TEST(TextRunEditing, PositionIndexAndTraits) {
  TextRun* run = runOf({'a', 'b', ' ', 'c', 'd'});
  for (int32_t i : {0, 1, 2, 3, 4, 5}) {
    uint32_t v = setBoundaryBit29(TextRun::boundaryValue(run, i), 1);
    if (i == 0 || i == 3) v = setBoundaryBit30(v, 1);
    TextRun::setBoundaryValue(run, i, v);
  }
  EXPECT_EQ(collectBoundaryTags(run, 5, nullptr, 0), 6);
  EXPECT_EQ(TextRun::nextMarkedPosition(run, 1, 1), 3);
  EXPECT_EQ(TextRun::nextMarkedPosition(run, 1, 0), 2);
  EXPECT_EQ(TextRun::previousMarkedPosition(run, 4, 1), 3);
  EXPECT_EQ(TextRun::previousMarkedPosition(run, 2, 1), 0);
  EXPECT_EQ(TextRun::nextMarkedPosition(run, 9, 0), -1);

  // A nested run at the start sharing its first tagged boundary: one word.
  TextRun* outer = runOf({'x', 'y'});
  TextRun* inner = runOf({'p'});
  TextRun::setItemKind(outer, 0, 4);
  TextRun::setItemObject(outer, 0, inner);
  TextRun::setBoundaryValue(outer, 0, setBoundaryBit29(TextRun::boundaryValue(outer, 0), 1));
  TextRun::setBoundaryValue(inner, 0, setBoundaryBit29(TextRun::boundaryValue(inner, 0), 1));
  EXPECT_EQ(collectBoundaryTags(outer, 2, nullptr, 0), 1);
  // Without the parent's tag nothing is stepped back over.
  TextRun::setBoundaryValue(outer, 0, 0);
  EXPECT_EQ(collectBoundaryTags(outer, 2, nullptr, 0), 1);
  TextRun::destroy(outer);

  TextRun::setItemFigureStyle(run, 1, 2);
  TextRun::setItemEastAsianWidth(run, 2, 1);
  TextRun::setBoundaryBits0to2(run, 2, 3);
  uint32_t mask[2];
  TextRun::collectTraits(run, 0, 3, mask);
  EXPECT_EQ(traitBit(mask, 3, 2), 1);
  EXPECT_EQ(traitBit(mask, 3, 1), 0);
  EXPECT_EQ(traitBit(mask, 10, 1), 1);
  EXPECT_EQ(traitBit(mask, 7, 3), 1);
  EXPECT_EQ(traitBit(mask, 7, 4), 0);
  EXPECT_EQ(traitBit(mask, 6, 2), 1);
  TextRun::destroy(run);
}

// Items whose trait fields repeat the one before add no bit, but every
// field that differs counts wherever it sits: on the last item, on a
// boundary between repeated items, in the style record. The boundary after
// the last item belongs to no pair of the range and never counts.
TEST(TextRunIndex, TraitsOfRepeatedItemsAndTheirLateChanges) {
  struct Case {
    const char* what;
    void (*change)(TextRun* run);
    int32_t id;
    int32_t value;
    int32_t want;
  };
  const Case kCases[] = {
      {"trait of the last item", [](TextRun* r) { TextRun::setItemFigureStyle(r, 5, 2); }, 3, 2, 1},
      {"style setting of the last item", [](TextRun* r) { TextRun::setItemEastAsianWidth(r, 5, 1); }, 10, 1, 1},
      {"ligature level between repeats", [](TextRun* r) { TextRun::setBoundaryBits0to2(r, 3, 3); }, 7, 3, 1},
      {"join state before the last item", [](TextRun* r) { TextRun::setBoundaryBits6to7(r, 5, 1); }, 6, 1, 1},
      {"a trait back to the first value",
       [](TextRun* r) {
         TextRun::setItemSlashedZero(r, 2, 1);
         TextRun::setItemCaseTransform(r, 4, 3);
       },
       1, 3, 1},
      {"the boundary after the range", [](TextRun* r) { TextRun::setBoundaryBits6to7(r, 6, 1); }, 6, 1, 0},
      // One row for each field read, changed on a middle item of equal ones
      // (or on the boundary after it): an item told from the one before
      // without that field would lose its bit.
      {"case transform in the middle", [](TextRun* r) { TextRun::setItemCaseTransform(r, 2, 3); }, 1, 3, 1},
      {"titling in the middle", [](TextRun* r) { TextRun::setItemTitling(r, 2, 1); }, 2, 1, 1},
      {"figure style in the middle", [](TextRun* r) { TextRun::setItemFigureStyle(r, 2, 2); }, 3, 2, 1},
      {"figure spacing in the middle", [](TextRun* r) { TextRun::setItemFigureSpacing(r, 2, 2); }, 4, 2, 1},
      {"slashed zero in the middle", [](TextRun* r) { TextRun::setItemSlashedZero(r, 2, 1); }, 5, 1, 1},
      {"style setting in the middle", [](TextRun* r) { TextRun::setItemEastAsianWidth(r, 2, 1); }, 10, 1, 1},
      {"join state after the middle", [](TextRun* r) { TextRun::setBoundaryBits6to7(r, 3, 1); }, 6, 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TextRun* run = runOf({'a', 'a', 'a', 'a', 'a', 'a'});
    c.change(run);
    uint32_t fresh[2];  // items 0 and 1 and the boundary between them, unchanged
    TextRun::collectTraits(run, 0, 2, fresh);
    uint32_t mask[2];
    TextRun::collectTraits(run, 0, 6, mask);
    EXPECT_EQ(traitBit(mask, c.id, c.value), c.want);
    // A bit that fresh items record anyway shows nothing.
    if (c.want == 1) {
      EXPECT_EQ(traitBit(fresh, c.id, c.value), 0);
    }
    // The fresh items' own bits are there in every case.
    EXPECT_EQ(traitBit(mask, 3, 0), 1);
    EXPECT_EQ(traitBit(mask, 7, 2), 1);
    TextRun::destroy(run);
  }
}

}  // namespace
}  // namespace mtext::cts
