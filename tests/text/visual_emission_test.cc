/*
 * Checks that the items of a run are reported in visual order and at the right pen positions. Each
 * test builds a run whose glyph codes are their logical indices, lets emitVisualRange or emitLine
 * walk it, and compares what a Recorder got through its sink callbacks with an expected order or
 * log. The checks are EXPECTs, so a mismatch still reaches the code that destroys the run.
 */
#include "text/visual_emission.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "text/text_run.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

using V = std::vector<int32_t>;

// Glyph items coded by their index, 10 wide, at the given line levels.
TextRun* placedRun(const V& levels, int32_t paragraphLevel = 0) {
  TextRun* run = runOfCodes(V(levels.size(), 'a'), paragraphLevel);
  for (size_t k = 0; k < levels.size(); ++k) {
    int32_t i = int32_t(k);
    TextRun::setItemKind(run, i, 1);
    TextRun::setItemCode(run, i, i);
    TextRun::setItemAdjust(run, i, 0, 0, 10, 0);
    TextRun::setItemLineLevel(run, i, levels[k]);
    TextRun::setItemBidiLevel(run, i, levels[k]);
  }
  return run;
}

struct Recorder {
  // Must stay the first member: the callbacks get a pointer to this sink and cast it back to the
  // Recorder around it.
  PlacedItemSink base{glyph, object};
  V codes;
  std::ostringstream log;
  static void glyph(PlacedItemSink* s, const Font*, int32_t g, float, int32_t, void*, float x,
                    float y, int32_t turns) {
    auto* r = reinterpret_cast<Recorder*>(s);
    r->codes.push_back(g);
    r->log << "g" << g << "@" << x << "," << y << " r" << turns << "\n";
  }
  static void object(PlacedItemSink* s, int32_t code, int32_t, void*, float x, float y,
                     int32_t turns) {
    reinterpret_cast<Recorder*>(s)->log << "o" << code << "@" << x << "," << y << " r" << turns
                                        << "\n";
  }
};

TEST(VisualEmission, HigherSpansAreReversedAsRuleL2Asks) {
  // For {0, 1, 1, 2, 2, 1, 0}, reversing the level 2 span gives 0 1 2 4 3 5 6, then reversing
  // levels 1 and up gives 0 5 3 4 2 1 6.
  const V kLevels[] = {{0, 0, 0},          {0, 1, 1, 2, 2, 1, 0}, {0, 1, 2, 1, 0, 1},
                       {1, 2, 3, 3, 2, 1}, {0, 1, 2, 3, 2, 1, 0}, {1, 1, 1}};
  for (const V& levels : kLevels) {
    TextRun* run = placedRun(levels);
    Recorder r;
    VisualPen pen{0, 0, 0, 0, 0};
    int32_t n = int32_t(levels.size());
    emitVisualRange(run, 0, n, 0, 1, &pen, &r.base);
    EXPECT_EQ(r.codes, visualOrder(levels));
    EXPECT_EQ(pen.along, 10.0f * float(n));
    // Walked backwards at a level none exceeds: plain reverse order.
    Recorder back;
    V same(levels.size(), 0);
    TextRun* flat = placedRun(same);
    // The end is exclusive, so the backward walk needs -1 to include item 0. The pen goes on from
    // the first pass, which does not matter as only codes are compared.
    emitVisualRange(flat, n - 1, -1, 0, -1, &pen, &back.base);
    V reversed;
    for (int32_t k = n - 1; k >= 0; --k) reversed.push_back(k);
    EXPECT_EQ(back.codes, reversed);
    TextRun::destroy(flat);
    TextRun::destroy(run);
  }
}

TEST(VisualEmission, PenTurnsNestedRunsObjectsAndUnshapedItems) {
  TextRun* run = placedRun({0, 0, 0, 0});
  TextRun::setItemKind(run, 1, 5);     // an inline object
  TextRun::setItemKind(run, 2, 0);     // left unshaped
  TextRun::setItemLevel(run, 3, 1);    // set sideways
  TextRun::setItemAdjust(run, 3, 0, 4, 10, 0);  // raised by 4
  Recorder r;
  VisualPen pen{100, 50, 1, 0, 0};  // the line runs down the page
  emitVisualRange(run, 0, 4, 0, 1, &pen, &r.base);
  // The pen's quarter turn sends each advance of 10 into y. Item 2 is not reported but still moves
  // the pen, hence the step from 60 to 80. The raise of 4 takes x from 100 to 96, and the item's
  // own turn adds to the pen's, giving r2.
  EXPECT_EQ(r.log.str(), "g0@100,50 r1\no1@100,60 r1\ng3@96,80 r2\n");
  EXPECT_EQ(TextRun::errorCode(run), kUnshapedItem);
  TextRun::destroy(run);

  // A nested run is reported from its own origin, its levels from 0.
  run = placedRun({0, 0, 0});
  // Items 1 and 2 become one item at index 1, so the range emitted below ends at 2.
  TextRun::nestRange(run, 1, 3);
  TextRun::setItemAdjust(run, 1, 0, 0, 20, 0);
  TextRun* nested = TextRun::nestedRun(run, 1);
  TextRun::setItemLineLevel(nested, 0, 1);
  TextRun::setItemLineLevel(nested, 1, 1);
  Recorder n;
  VisualPen flat{0, 0, 0, 0, 0};
  emitVisualRange(run, 0, 2, 0, 1, &flat, &n.base);
  EXPECT_EQ(n.log.str(), "g0@0,0 r0\ng2@10,0 r0\ng1@20,0 r0\n");
  TextRun::destroy(run);
}

// An annotation placed at a boundary is reported before the item there,
// from the pen moved by its offsets; one not placed is not reported.
TEST(VisualEmission, PlacedAnnotationBeforeItsBase) {
  TextRun* run = placedRun({0, 0, 0});
  ChildRunNode* node = TextRun::addChildRun(run, 0);
  for (int32_t k = 0; k < 2; ++k) {
    int32_t code = 7 + k;
    TextRun::appendText(node->run, &code, 0, 1, nextUtf32, k);
    TextRun::setItemKind(node->run, k, 1);
    TextRun::setItemCode(node->run, k, code);
    TextRun::setItemAdjust(node->run, k, 0, 0, 5, 0);
  }
  node->offset = -12;
  TextRun::setBoundaryAttachment(run, 1, 0, node->run, 0);
  TextRun::setBoundaryAttachment(run, 2, 2, node->run, 2);
  // The unplaced pass must come first, as the result set for the second pass stays on the run.
  for (bool placed : {false, true}) {
    if (placed) TextRun::setAttachmentResult(run, 1, 2, 3.0f);
    Recorder r;
    VisualPen pen{100, 50, 0, 0, 0};
    emitVisualRange(run, 0, 3, 0, 1, &pen, &r.base);
    // The annotation starts at x = 100 + 10 + 3 and y = 50 - 12. It does not move the base pen: g1
    // still stands at 110.
    EXPECT_EQ(r.log.str(), placed ? "g0@100,50 r0\ng7@113,38 r0\ng8@118,38 r0\ng1@110,50 r0\n"
                                    "g2@120,50 r0\n"
                                  : "g0@100,50 r0\ng1@110,50 r0\ng2@120,50 r0\n");
    EXPECT_EQ(pen.along, 30.0f);
  }
  TextRun::destroy(run);
}

TEST(VisualEmission, LineOfAnOddParagraphEndsAtZero) {
  struct Case {
    V bidiLevels;
    int32_t paragraphLevel;
    int32_t baseFrom;
    std::string log;
  };
  const Case kCases[] = {
      {{0, 0, 0}, 0, 0, "g0@0,0 r0\ng1@10,0 r0\ng2@20,0 r0\n"},
      {{1, 1, 1}, 1, 0, "g2@-30,0 r0\ng1@-20,0 r0\ng0@-10,0 r0\n"},
      // Bidirectional levels before baseFrom: the Latin word keeps its order.
      {{1, 2, 2, 1}, 1, 4, "g3@0,0 r0\ng1@10,0 r0\ng2@20,0 r0\ng0@30,0 r0\n"},
  };
  for (const Case& c : kCases) {
    TextRun* run = placedRun(c.bidiLevels, c.paragraphLevel);
    Recorder r;
    // In the second case three advances of 10 start at -30 so that the line ends at 0. In the
    // third, baseFrom equals the length, so every item lies before it and the line starts at 0.
    emitLine(run, 0, c.baseFrom, int32_t(c.bidiLevels.size()), &r.base);
    EXPECT_EQ(r.log.str(), c.log);
    TextRun::destroy(run);
  }
}

}  // namespace
}  // namespace mtext::cts
