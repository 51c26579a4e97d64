/*
 * Builds small runs, lets markClusters choose a rotation for each grapheme cluster, and reads the
 * result back from the item levels.
 */
#include "text/orientation.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/property_resolution.h"
#include "text/text_run.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

// Level 4 marks an item as undecided, so markClusters may replace it; the cluster boundaries it
// works on are set here first.
TextRun* runOf(const std::vector<int32_t>& codes) {
  TextRun* run = runOfCodes(codes);
  for (int32_t i = 0; i < TextRun::itemCount(run); ++i) TextRun::setItemLevel(run, i, 4);
  markGraphemeClusters(run, 0, TextRun::itemCount(run));
  return run;
}

std::vector<int32_t> rotations(const TextRun* run) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < TextRun::itemCount(run); ++i) out.push_back(TextRun::itemLevel(run, i));
  return out;
}

using V = std::vector<int32_t>;

TEST(Orientation, AutomaticClusters) {
  TextRun* run = runOf({0x3042, 'A', 0xFF21, 0x3042, 0x3099});
  markClusters(run, 0, 5, 1, 0);
  EXPECT_EQ(rotations(run), (V{1, 0, 1, 1, 1}));
  TextRun::destroy(run);

  // With 0 as the fourth argument even the kana, which got 1 above, ends at 0.
  run = runOf({0x3042, 'A'});
  markClusters(run, 0, 2, 0, 0);
  EXPECT_EQ(rotations(run), (V{0, 0}));
  TextRun::destroy(run);

  // A cluster led by a fixed rotation keeps it on all its items.
  run = runOf({'e', 0x0301, 0x3042});
  // Level 2 on the lead is not 4, so the cluster is left alone and the accent still reads 4.
  TextRun::setItemLevel(run, 0, 2);
  markClusters(run, 0, 3, 1, 0);
  EXPECT_EQ(rotations(run), (V{2, 4, 1}));
  TextRun::destroy(run);
}

TEST(Orientation, NestedAndChildRuns) {
  TextRun* run = runOf({0x4E00, 'x'});
  TextRun* nested = runOf({0x4E00, 0x4E01});
  TextRun::setItemKind(run, 1, 4);
  TextRun::setItemObject(run, 1, nested);
  TextRun::setItemLevel(run, 1, 1);
  TextRun* child = TextRun::addChildRun(run, 0)->run;
  const int32_t han[] = {0x4E00};
  TextRun::appendText(child, han, 0, 1, nextUtf32, 0);
  // The child is not built by runOf, so its item needs the undecided level set by hand.
  TextRun::setItemLevel(child, 0, 4);
  markClusters(run, 0, 2, 1, 0);
  EXPECT_EQ(rotations(run), (V{1, 1}));
  // The item holding the nested run already has level 1, and its Han characters get 0, not 1.
  EXPECT_EQ(rotations(nested), (V{0, 0}));
  EXPECT_EQ(rotations(child), (V{1}));
  TextRun::destroy(run);
}

}  // namespace
}  // namespace mtext::cts
