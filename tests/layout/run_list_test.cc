// The run list: items in order, base and annotation pairs, emphasis marks
// and the base order that skips annotations.

#include "layout/run_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/string.h"
#include "foundation/tuple.h"
#include "layout/area_tree_node.h"
#include "layout/property_ordinals.h"
#include "layout_test_util.h"

namespace layout {
namespace {

using test::LayoutFixture;
using test::SquareBox;
using test::SquareRun;

uft::Value string(const char* text) { return uft::String::fromCString(text); }

// Items over leaves of one container, so that marks link in after them.
struct RunListFixture {
  // The stack is put on the block because items take their writing mode from the top element, and
  // because emphasis properties are set on that element.
  RunListFixture() : fixture("<atf:block/>"), parent(makeNode(NodeClass::kContainer, 0)) {
    fixture.pushPath({0});
  }
  // A null text makes a spacer, a box without characters. The pairing rules treat it differently
  // from a run of text.
  uft::Value item(const char* text) {
    uft::Value value = RunListItem::make();
    RunListItem* item = RunListItem::fromValue(value);
    if (text != nullptr) {
      item->run = mtext::Ref<mtext::LineItem>(new SquareRun(string(text), 16));
    } else {
      item->run = mtext::Ref<mtext::LineItem>(new SquareBox(4, 1));
    }
    item->area = makeNode(NodeClass::kLeaf, 0);
    // The leaf needs a parent, since the nodes of emphasis marks are linked into the same
    // container beside it.
    insertChild(nodeOf(parent), nodeOf(item->area), nullptr);
    item->firstArea = item->area;
    item->writingMode = fixture.context->elements().top().writingMode;
    return value;
  }
  // Appending reads the context as it stands at that moment, so emphasis has to be set before the
  // items it should mark.
  void append(const uft::Value& value) { list.append(value, *fixture.context); }
  // A null first position leaves the position property untouched. When first is given, second must
  // be given as well, because both are turned into strings.
  void setEmphasis(const char* mark, const char* first, const char* second) {
    fixture.context->elements().setInherited(config(kEmphasisStyleOrdinal), string(mark));
    if (first != nullptr) {
      fixture.context->elements().setInherited(config(kEmphasisPositionOrdinal),
                                               uft::Tuple::pair(string(first), string(second)));
    }
  }

  LayoutFixture fixture;
  uft::Value parent;
  RunListItemVector list;
};

// Spaces and soft hyphens get no mark, so "a b" has 2 and the string with x, y and z has 3. Text
// set as one combined unit gets a single mark, as "12" does. Marks placed below add 256 to the
// flags, which gives 257 in place of 1.
TEST(RunListTest, EmphasisMarksFollowEachMarkedCharacter) {
  const struct {
    const char* text;  // null: a spacer
    int32_t textCombine;
    const char* first;
    const char* second;
    int32_t marks;
    int32_t flags;
  } kCases[] = {
      {"a b", 0, nullptr, nullptr, 2, 1},
      {"a b", 0, "below", "right", 2, 257},
      {"a b", 0, "over", "left", 2, 1},  // left counts only in vertical text
      {"x\xc2\xad" "y\xe3\x80\x80z", 0, nullptr, nullptr, 3, 1},  // soft hyphen, ideographic space
      {"12", 1, nullptr, nullptr, 1, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(spacer)");
    RunListFixture f;
    f.setEmphasis("*", c.first, c.second);
    uft::Value value = f.item(c.text);
    // The combine setting has to be in place before the append, because that is when the marks are
    // counted and made.
    RunListItem::fromValue(value)->textCombine = c.textCombine;
    f.append(value);
    // Marks are list items of their own but do not count as base items, so the two counts differ
    // by the number of marks.
    ASSERT_EQ(f.list.count(), 1 + c.marks);
    EXPECT_EQ(f.list.baseCount(), 1);
    ASSERT_EQ(f.list.tetradCount(), 1);
    const auto& tetrad = f.list.tetradAt(0);
    EXPECT_EQ(tetrad.baseStart, 0);
    EXPECT_EQ(tetrad.annotationStart, 1);
    // The end is one past the last mark. For "a b" the annotation covers items 1 and 2 and ends at
    // 3.
    EXPECT_EQ(tetrad.annotationEnd, 1 + c.marks);
    EXPECT_EQ(tetrad.flags, c.flags);
    // Annotations made from emphasis marks are not reported as closed, unlike a pair that is kept
    // by closeAnnotation().
    EXPECT_FALSE(f.list.annotationClosed());
    // The marks' nodes stand right after the base's node.
    EXPECT_EQ(childCount(nodeOf(f.parent)), 1 + c.marks);
    const RunListItem* mark = f.list.itemAt(1);
    const uft::Value markText = static_cast<SquareRun*>(mark->run.get())->getText();
    EXPECT_EQ(std::string(uft::String::data(markText), uft::String::length(markText)), "*");
    EXPECT_EQ(mark->pieceIndex, 0);
    EXPECT_EQ(mark->textOrientation, uft::atoms::k_mixed);
    // The container held only the base's node before, so the first mark's node is expected as its
    // second child.
    EXPECT_EQ(childAt(nodeOf(f.parent), 1), nodeOf(mark->area));
  }
}

TEST(RunListTest, ASpacerGetsOneMarkThatItsTextlessBaseDrops) {
  RunListFixture f;
  f.setEmphasis("*", nullptr, nullptr);
  uft::Value spacer = f.item(nullptr);
  // The marks are requested directly here to see their number before any pair is closed. Through
  // append(), as in the second half, the mark would already be gone.
  EXPECT_EQ(f.list.addEmphasisMarks(*RunListItem::fromValue(spacer), string("*"), *f.fixture.context), 1);
  f.list.abandonAnnotation();
  EXPECT_EQ(f.list.count(), 1);
  EXPECT_EQ(f.list.baseCount(), 1);

  RunListFixture g;
  g.setEmphasis("*", nullptr, nullptr);
  g.append(g.item(nullptr));
  EXPECT_EQ(g.list.count(), 1);
  EXPECT_EQ(g.list.baseCount(), 1);
  // The spacer has no text to annotate, so its mark is dropped on the append and no pair is
  // recorded.
  EXPECT_EQ(g.list.tetradCount(), 0);
}

// Four items are appended, each lacking a different condition for marks. A mark on any of them
// would raise the count above 4 and leave a tetrad.
TEST(RunListTest, NoMarksWithoutMarkAreaOrOrdinaryKind) {
  RunListFixture f;
  // This item has to come before setEmphasis(), or it would be marked like ordinary text.
  f.append(f.item("ab"));  // no running mark
  f.setEmphasis("*", nullptr, nullptr);
  uft::Value afterBreak = f.item("ab");
  RunListItem::fromValue(afterBreak)->kind = RunListItem::kAfterForcedBreak;
  f.append(afterBreak);
  uft::Value noArea = f.item("ab");
  // Without an area there is no node for the marks to be linked after.
  RunListItem::fromValue(noArea)->area = uft::Value();
  f.append(noArea);
  f.list.emphasisEnabled = false;
  f.append(f.item("ab"));
  EXPECT_EQ(f.list.count(), 4);
  EXPECT_EQ(f.list.baseCount(), 4);
  EXPECT_EQ(f.list.tetradCount(), 0);
}

// The calls follow a fixed order: beginBase(), the base items, beginAnnotation(), the annotation
// items, closeAnnotation(). What happens to the pair is settled at the close, from whether each
// side holds any text. A base without text drops both annotation items, leaving "lead" and the
// spacer; an annotation without text stays in the list but joins the base, so all 4 items count as
// base.
TEST(RunListTest, ClosingAPairKeepsDropsOrAbsorbsTheAnnotation) {
  const struct {
    const char* name;
    bool baseText;
    bool annotationText;
    bool edgeBefore;
    int32_t count;
    int32_t baseCount;
    int32_t tetrads;
  } kCases[] = {
      {"kept", true, true, false, 4, 2, 1},
      {"kept, the bare box edge before the base goes", true, true, true, 4, 2, 1},
      {"spacer annotation becomes base items", true, false, false, 4, 4, 0},
      {"base without text loses its annotation", false, true, false, 2, 2, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RunListFixture f;
    f.append(f.item("lead"));
    uft::Value edge = f.item(nullptr);
    RunListItem::fromValue(edge)->boxEdge = true;
    // The edge is appended before beginBase(), so it lies just in front of the base and not in it.
    if (c.edgeBefore) f.append(edge);
    f.list.beginBase();
    f.append(f.item(c.baseText ? "base" : nullptr));
    f.list.beginAnnotation(0);
    f.append(f.item(c.annotationText ? "ruby" : nullptr));
    f.append(f.item(c.annotationText ? "ruby" : nullptr));
    f.list.closeAnnotation(0x1000);
    EXPECT_EQ(f.list.count(), c.count);
    EXPECT_EQ(f.list.baseCount(), c.baseCount);
    ASSERT_EQ(f.list.tetradCount(), c.tetrads);
    EXPECT_EQ(f.list.annotationClosed(), c.tetrads == 1);
    if (c.tetrads == 1) {
      const auto& tetrad = f.list.tetradAt(0);
      // This holds with the box edge too: if the edge were still in the list, the base would start
      // at 2.
      EXPECT_EQ(tetrad.baseStart, 1);
      EXPECT_EQ(tetrad.annotationStart, 2);
      EXPECT_EQ(tetrad.annotationEnd, 4);
      // The flags given to closeAnnotation() are the ones that end up in the recorded pair.
      EXPECT_EQ(tetrad.flags, 0x1000);
    }
    // Whether the pair was kept or not, closing it resets both open positions to -1, so a new pair
    // can begin.
    EXPECT_EQ(f.list.baseStart(), -1);
    EXPECT_EQ(f.list.annotationStart(), -1);
  }
}

// The list positions are a 0, b 1, c 2, d 3, r 4, s 5 and e 6. The pair has c and d as its base
// and r and s as its annotation, so the base order runs a, b, c, d, e.
TEST(RunListTest, BaseOrderSkipsAnnotations) {
  RunListFixture f;
  f.append(f.item("a"));
  f.append(f.item("b"));
  f.list.beginBase();
  f.append(f.item("c"));
  f.append(f.item("d"));
  f.list.beginAnnotation(0);
  f.append(f.item("r"));
  f.append(f.item("s"));
  f.list.closeAnnotation(0);
  f.append(f.item("e"));
  ASSERT_EQ(f.list.tetradCount(), 1);
  EXPECT_EQ(f.list.tetradAt(0).annotationEnd, 6);
  EXPECT_EQ(f.list.baseCount(), 5);

  // Base number 4 is e at position 6, past the two annotation items. Number 5 is one past the last
  // base item and gives the length of the list, 7.
  const std::vector<int32_t> expected = {0, 1, 2, 3, 6, 7};
  for (int32_t n = 0; n < 6; ++n) EXPECT_EQ(f.list.baseIndex(n), expected[static_cast<size_t>(n)]) << n;
  EXPECT_EQ(f.list.nextBaseIndex(3), 6);
  // At the end of the list the position stays where it is, so stepping on cannot run past the end.
  EXPECT_EQ(f.list.nextBaseIndex(7), 7);
  int32_t tetrad = -1;
  EXPECT_TRUE(f.list.isFollowedByAnnotation(3, &tetrad));
  EXPECT_EQ(tetrad, 0);
  // c belongs to the annotated base, but d comes between it and the annotation. The output pointer
  // may be null when the tetrad is not wanted.
  EXPECT_FALSE(f.list.isFollowedByAnnotation(2, nullptr));
  EXPECT_FALSE(f.list.isFollowedByAnnotation(5, nullptr));

  const RunListItemVector::Span base = f.list.baseSpan(2);
  EXPECT_EQ(base.begin, 2);
  EXPECT_EQ(base.end, 4);
  // A span asked for from the middle of a base starts at that item and not at the start of the
  // base.
  EXPECT_EQ(f.list.baseSpan(3).begin, 3);
  // The argument is a base number, not a list position: number 4 is e, at position 6, and its span
  // ends at 7.
  EXPECT_EQ(f.list.baseSpan(4).end, 7);  // e stands alone
  // The number just past the last base item gives an empty span, with begin equal to end.
  EXPECT_EQ(f.list.baseSpan(5).begin, f.list.baseSpan(5).end);
  const RunListItemVector::Span annotation = f.list.annotationSpan(3);
  EXPECT_EQ(annotation.begin, 4);
  EXPECT_EQ(annotation.end, 6);
  EXPECT_EQ(f.list.annotationSpan(0).begin, f.list.annotationSpan(0).end);

  f.list.emphasisEnabled = false;
  f.list.clear();
  EXPECT_EQ(f.list.count(), 0);
  EXPECT_EQ(f.list.tetradCount(), 0);
  EXPECT_EQ(f.list.baseCount(), 0);
  // clear() empties the items and pairs but keeps the emphasis switch, so whoever reuses the list
  // has to set it again if needed.
  EXPECT_FALSE(f.list.emphasisEnabled);
}

TEST(RunListTest, ItemCopiesHoldTheirOwnReferences) {
  RunListFixture f;
  uft::Value value = f.item("a");
  // A raw pointer adds no reference, so the counts below come from the items alone.
  mtext::LineItem* run = RunListItem::fromValue(value)->run.get();
  EXPECT_EQ(run->refCount(), 1);
  {
    // The copy is a separate record with its own reference to the same run. The inner scope ends
    // its life, which brings the count back from 2 to 1.
    uft::Value copy = uft::Value::copyUnique(value);
    EXPECT_NE(RunListItem::fromValue(copy), RunListItem::fromValue(value));
    EXPECT_EQ(run->refCount(), 2);
  }
  EXPECT_EQ(run->refCount(), 1);
  EXPECT_TRUE(uft::String::equalsCString(RunListItem::make().toString(), "layout::RunListItem"));
}

// Paths of elements nested as deep as a document may nest: each level's
// ordinals read back, a branch shares the levels below it, and no path
// nests tuples much deeper than a few hundred, so releasing one does not
// recurse once per level.
TEST(RunListTest, DeepSourcePathsReadBackAndStayShallow) {
  constexpr int32_t kDepth = 32767;
  constexpr int32_t kBranch = 1000;
  std::vector<int32_t> ordinals;
  uft::Value path;
  uft::Value branch;
  for (int32_t level = 1; level <= kDepth; ++level) {
    // The branch is taken before this level is added, so it holds the 999 ordinals above it plus
    // its own 5, which makes 1000.
    if (level == kBranch) branch = sourcePathStep(path, 5);
    // The ordinals change from level to level, so a path read back in the wrong order would not
    // compare equal.
    ordinals.push_back(level % 7);
    path = sourcePathStep(path, level % 7);
  }
  EXPECT_EQ(sourceOrdinals(path), ordinals);
  std::vector<int32_t> branchOrdinals(ordinals.begin(), ordinals.begin() + kBranch - 1);
  branchOrdinals.push_back(5);
  EXPECT_EQ(sourceOrdinals(branch), branchOrdinals);
  for (const uft::Value* top : {&path, &branch}) {
    int32_t nesting = 0;
    // This counts how many tuples are nested through their first elements. With one tuple nested
    // per level, the full path would reach 32767.
    for (uft::Value at = *top; uft::Tuple::isTuple(at); at = uft::Tuple::at(at, 0)) ++nesting;
    EXPECT_LE(nesting, 300);
  }
}

}  // namespace
}  // namespace layout
