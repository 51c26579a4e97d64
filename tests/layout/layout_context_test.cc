// The element stack of the layout context: ordinals, undo logs, marks, the
// page-set range, the text engine choice, copies, and checkpoints against a
// reference model of the stack and its counters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/string.h"
#include "layout/area_tree_node.h"
#include "layout/box_records.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"
#include "layout_test_util.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

using test::LayoutFixture;

const uft::Value& anonymous() {
  static const uft::Value name = uft::String::atomFromCString("");
  return name;
}

TEST(LayoutContextTest, OrdinalsOfPushesWithoutOne) {
  LayoutFixture fixture("<atf:block/><atf:block/>");
  LayoutContext& context = *fixture.context;
  context.pushElement(fixture.element({}), -1);
  context.pushElement(fixture.element({0}), -1);
  EXPECT_EQ(context.elements().top().ordinal(), 0);
  context.popElement();
  context.pushElement(fixture.element({1}), -1);
  EXPECT_EQ(context.elements().top().ordinal(), 1);
  context.pushElement(fixture.element({1}), -1);
  EXPECT_EQ(context.elements().top().ordinal(), 0);
}

TEST(LayoutContextTest, PopRestoresWhatTheElementFound) {
  LayoutFixture fixture("<atf:block text-align='left'><atf:block/></atf:block>");
  fixture.pushPath({0, 0});
  LayoutContext& context = *fixture.context;
  const uft::Value align = config(kTextAlignOrdinal);
  const uft::Value introduced = uft::String::atomFromCString("introduced-key");
  context.elements().setInherited(align, uft::String::atomFromCString("right"));
  context.elements().setInherited(align, uft::String::atomFromCString("center"));
  context.elements().setInherited(introduced, uft::Value::fromInt(1));
  EXPECT_TRUE(uft::String::equalsCString(context.elements().getPropertyAtLevel(1, align), "left"));
  EXPECT_TRUE(context.elements().getPropertyAtLevel(0, align).isNull());
  context.popElement();
  EXPECT_TRUE(uft::String::equalsCString(context.elements().getProperty(align), "left"));
  EXPECT_TRUE(context.elements().inherited(introduced).isNull());
  context.popElement();
  EXPECT_TRUE(context.elements().getProperty(align).isNull());
}

TEST(LayoutContextTest, DeepStacksKeepEveryFrame) {
  std::string body;
  for (int i = 0; i < 14; ++i) body += "<atf:block margin-left='" + std::to_string(i) + "px'>";
  for (int i = 0; i < 14; ++i) body += "</atf:block>";
  LayoutFixture fixture(body);
  LayoutContext& context = *fixture.context;
  mdom::Node node = fixture.element({});
  context.pushElement(node, 0);
  for (int i = 0; i < 14; ++i) {
    node.traversal()->moveToChild(node, 0, true);
    context.pushElement(node, 0);
  }
  EXPECT_EQ(context.elements().depth(), 14);
  for (int i = 13; i >= 0; --i) {
    EXPECT_EQ(Insets::fromValue(context.margins())->left, i);
    context.popElement();
  }
}

TEST(LayoutContextTest, PageSetRangeOfTheTopElement) {
  const int32_t range = (2 << 15) | 5;
  const struct {
    int32_t pageSet;
    uft::Value range;
    int32_t position;
  } kCases[] = {
      {1, uft::Value::fromInt(range), 1},  {2, uft::Value::fromInt(range), 0},
      {5, uft::Value::fromInt(range), 0},  {6, uft::Value::fromInt(range), -1},
      {-1, uft::Value::fromInt(range), 0}, {3, uft::Value(), 0},
      {3, uft::String::atomFromCString("x"), -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pageSet);
    LayoutFixture fixture("", false, c.pageSet);
    fixture.pushPath({});
    if (!c.range.isNull()) fixture.context->elements().setLocal(config(kChunksOrdinal), c.range);
    EXPECT_EQ(fixture.context->pageSetPosition(), c.position);
  }
}

TEST(LayoutContextTest, TextEngineOfBlocksAndSvgText) {
  LayoutFixture fixture(
      "<atf:block kelvane-text-layout='optimizeSpeed'><atf:inline/></atf:block>"
      "<svg:text xmlns:svg='http://www.w3.org/2000/svg' kelvane-text-layout='optimizeQuality'/>");
  LayoutContext& context = *fixture.context;
  fixture.pushPath({0, 0});
  EXPECT_EQ(context.elements().top().textEngine, &fixture.wordBased);
  context.popElement();
  context.popElement();
  EXPECT_EQ(context.elements().top().textEngine, &fixture.quality);
  context.pushElement(fixture.element({1}), 1);
  EXPECT_EQ(context.elements().top().textEngine, &fixture.wordBased);
}

TEST(LayoutContextTest, ACopyOwnsItsValuesAndCarriesNoTableMarks) {
  LayoutFixture fixture("<atf:table-block counter-reset='3'><atf:block/></atf:table-block>");
  fixture.pushPath({0, 0});
  LayoutContext& context = *fixture.context;
  EXPECT_TRUE(context.inTable());
  std::unique_ptr<LayoutContext> copy = context.clone();
  EXPECT_FALSE(copy->inTable());
  EXPECT_EQ(copy->elements().depth(), 2);
  copy->counters().increment(anonymous());
  EXPECT_EQ(copy->counters().value(anonymous()), uft::Value::fromInt(4));
  EXPECT_EQ(context.counters().value(anonymous()), uft::Value::fromInt(3));
  copy->popElement();
  copy->popElement();
  EXPECT_EQ(context.elements().depth(), 2);
}

TEST(LayoutContextTest, LocaleOfTheDocumentLanguage) {
  LayoutFixture fixture("<atf:block xml:lang='ja'/>");
  fixture.pushPath({});
  EXPECT_FALSE(fixture.context->isCJKLocale());
  fixture.context->pushElement(fixture.element({0}), 0);
  EXPECT_TRUE(fixture.context->isCJKLocale());
}

// The frames kept before a pop, each keeper's apart: a list lasts until
// the frame it was kept above pops or frames are kept at or below its
// level, answers its own keeper only, and goes with the nodes the layout
// lets go of while it waits.
TEST(LayoutContextTest, KeptFramesLastAsLongAsTheirFrames) {
  LayoutFixture fixture("<atf:block><atf:block><atf:block/></atf:block></atf:block>");
  LayoutContext& context = *fixture.context;
  const ElementStack& elements = context.elements();
  int outer = 0, inner = 0, stranger = 0;  // keepers, told apart by address
  const auto keptNode = [&](const int& keeper, int32_t level) {
    const ElementStack::KeptFrame* kept = elements.keptFrame(&keeper, level);
    return kept != nullptr ? kept->node : mdom::Node();
  };
  const auto pushBack = [&] {
    context.pushElement(fixture.element({0, 0}), 0);
    context.pushElement(fixture.element({0, 0, 0}), 0);
  };
  fixture.pushPath({0, 0, 0});
  context.elements().keepFramesAbove(&outer, 1);
  while (elements.depth() > 1) context.popElement();
  pushBack();
  context.elements().keepFramesAbove(&inner, 2);
  context.popElement();
  EXPECT_EQ(keptNode(outer, 2), fixture.element({0, 0}));
  EXPECT_EQ(elements.keptFrame(&outer, 2)->parent, fixture.element({0}));
  EXPECT_EQ(keptNode(outer, 3), fixture.element({0, 0, 0}));
  EXPECT_EQ(keptNode(inner, 3), fixture.element({0, 0, 0}));
  EXPECT_TRUE(keptNode(inner, 2).isNull());
  EXPECT_TRUE(keptNode(stranger, 2).isNull());
  EXPECT_TRUE(keptNode(outer, 4).isNull());

  context.popElement();
  EXPECT_TRUE(keptNode(inner, 3).isNull());
  EXPECT_EQ(keptNode(outer, 2), fixture.element({0, 0}));

  pushBack();
  context.elements().keepFramesAbove(&inner, 2);
  context.elements().keepFramesAbove(&outer, 1);
  while (elements.depth() > 1) context.popElement();
  EXPECT_TRUE(keptNode(inner, 3).isNull());
  EXPECT_EQ(keptNode(outer, 3), fixture.element({0, 0, 0}));

  context.releaseNodes();
  EXPECT_EQ(elements.keptFrame(&outer, 2), nullptr);
  EXPECT_EQ(elements.keptFrame(&outer, 3), nullptr);
}

TEST(CountersTest, ResetsAreScopedIncrementsAreNot) {
  LayoutFixture fixture(
      "<atf:list-block counter-reset='0'><atf:list-item/>"
      "<atf:list-block counter-reset='10'><atf:list-item value='5'/></atf:list-block>"
      "<atf:list-item/></atf:list-block>");
  LayoutContext& context = *fixture.context;
  EXPECT_TRUE(context.counters().increment(anonymous()).isNull());
  EXPECT_TRUE(context.counters().values().isNull());
  fixture.pushPath({0, 0});
  EXPECT_EQ(context.counters().increment(anonymous()), uft::Value::fromInt(1));
  context.popElement();
  context.pushElement(fixture.element({0, 1}), 1);
  context.pushElement(fixture.element({0, 1, 0}), 0);
  EXPECT_EQ(context.counters().increment(anonymous()), uft::Value::fromInt(5));
  EXPECT_EQ(context.counters().increment(anonymous()), uft::Value::fromInt(6));
  context.popElement();
  context.popElement();
  context.pushElement(fixture.element({0, 2}), 2);
  EXPECT_EQ(context.counters().increment(anonymous()), uft::Value::fromInt(2));
  context.popElement();
  context.popElement();
  EXPECT_TRUE(context.counters().value(anonymous()).isNull());
}

TEST(CheckpointTest, ADeepCheckpointRestoredHigherPushesTheLevelsAgain) {
  std::string body;
  for (int i = 1; i <= 5; ++i) body += "<atf:block counter-reset='" + std::to_string(i * 10) + "'>";
  for (int i = 1; i <= 5; ++i) body += "</atf:block>";
  LayoutFixture fixture(body);
  LayoutContext& context = *fixture.context;
  fixture.pushPath({0, 0, 0, 0, 0});
  ASSERT_EQ(context.elements().depth(), 5);
  context.areas().openArea(xda::nameIdOf(xda::kRvtGroup), 0, 0, -1, kContainerArea);
  AreaTreeNode* deep = context.areas().openContainerArea(0, -1, -1);
  context.counters().increment(anonymous());
  ContextCheckpoint checkpoint;
  context.saveCheckpoint(&checkpoint);
  EXPECT_EQ(checkpoint.levelCount(), 6);
  while (context.elements().depth() > 2) context.popElement();
  EXPECT_EQ(checkpoint.savedDepth(), 2);
  context.counters().increment(anonymous());
  EXPECT_EQ(context.counters().value(anonymous()), uft::Value::fromInt(21));
  // Level 2 is popped once more and pushed again with its styles.
  const uft::Value mark = uft::String::atomFromCString("mark");
  context.elements().setLocal(mark, uft::Value::fromInt(1));
  ASSERT_TRUE(context.restoreCheckpoint(&checkpoint));
  EXPECT_EQ(context.elements().depth(), 5);
  EXPECT_TRUE(findIn(context.elements().frame(2).local, mark).isNull());
  EXPECT_EQ(context.areas().areaAt(5), deep);
  EXPECT_EQ(context.counters().value(anonymous()), uft::Value::fromInt(51));
  context.popElement();
  EXPECT_EQ(context.counters().value(anonymous()), uft::Value::fromInt(40));
  context.popElement();
  context.popElement();
  context.popElement();
  EXPECT_EQ(context.counters().value(anonymous()), uft::Value::fromInt(10));
  ContextCheckpoint empty;
  EXPECT_FALSE(context.restoreCheckpoint(&empty));
}

// The reference model: the path of ordinals and, per level, the counter
// value the element found when it reset the counter and the percentage
// bases.
struct ModelLevel {
  int ordinal;
  bool resets;
  std::optional<int> before;
  float inlineBase;
  float blockBase;
};

struct Model {
  std::vector<ModelLevel> levels;
  std::optional<int> counter;
};

// Element (path) resets the counter to the sum of its path digits when that
// sum is even.
std::optional<int> resetOf(const std::vector<int>& path) {
  int sum = 0;
  for (int step : path) sum += step + 1;
  if (sum % 2 != 0) return std::nullopt;
  return sum;
}

std::string randomTree(std::vector<int>& path, int depth) {
  std::string xml;
  if (depth == 0) return xml;
  for (int k = 0; k < 3; ++k) {
    path.push_back(k);
    const std::optional<int> reset = resetOf(path);
    xml += "<atf:block";
    if (reset) xml += " counter-reset='" + std::to_string(*reset) + "'";
    xml += ">" + randomTree(path, depth - 1) + "</atf:block>";
    path.pop_back();
  }
  return xml;
}

// A context over randomTree's document beside its model: elements pushed
// and popped through it change both alike.
struct ModelledContext {
  std::vector<int> path;
  LayoutFixture fixture;
  LayoutContext& context;
  Model model;

  ModelledContext() : fixture(randomTree(path, 6)), context(*fixture.context) {
    context.pushElement(fixture.element({}), 0);
    context.areas().openArea(xda::nameIdOf(xda::kRvtGroup), 0, 0, -1, kContainerArea);
    const ElementFrame& root = context.elements().top();
    model.levels.push_back({0, false, std::nullopt, root.inlineBase(), root.blockBase()});
  }
  // Pushes the k-th child of the innermost element.
  void push(int k) {
    path.push_back(k);
    mdom::Node node = fixture.element({});
    for (int s : path) node.traversal()->moveToChild(node, s, true);
    context.pushElement(node, k);
    const std::optional<int> reset = resetOf(path);
    const ModelLevel& parent = model.levels.back();
    model.levels.push_back({k, reset.has_value(), model.counter, parent.inlineBase, parent.blockBase});
    if (reset) model.counter = *reset;
  }
  void pop() {
    context.popElement();
    if (model.levels.back().resets) model.counter = model.levels.back().before;
    model.levels.pop_back();
    path.pop_back();
  }
  // Takes the model a restore put back, and the path of its levels. The
  // levels up to kept were not popped: they keep the bases they have now.
  void restored(const Model& saved, int32_t kept) {
    std::vector<ModelLevel> now = model.levels;
    model = saved;
    for (int32_t level = 0; level <= kept; ++level) {
      ModelLevel& at = model.levels[static_cast<size_t>(level)];
      at.inlineBase = now[static_cast<size_t>(level)].inlineBase;
      at.blockBase = now[static_cast<size_t>(level)].blockBase;
    }
    path.clear();
    for (size_t level = 1; level < model.levels.size(); ++level) path.push_back(model.levels[level].ordinal);
  }
};

TEST(CheckpointTest, RandomSequencesAgreeWithTheModel) {
  ModelledContext modelled;
  LayoutContext& context = modelled.context;
  Model& model = modelled.model;
  std::optional<Model> saved;
  ContextCheckpoint checkpoint;
  std::mt19937 random(63);
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    const int op = static_cast<int>(random() % 10);
    const int depth = static_cast<int>(model.levels.size()) - 1;
    if (op < 4 && depth < 6) {
      modelled.push(static_cast<int>(random() % 3));
      if (random() % 3 == 0) context.areas().openContainerArea(0, -1, -1);
    } else if (op < 7 && depth > 0) {
      modelled.pop();
    } else if (op == 7) {
      context.counters().increment(anonymous());
      if (model.counter) ++*model.counter;
    } else if (op == 8) {
      context.saveCheckpoint(&checkpoint);
      saved = model;
    } else if (saved) {
      ASSERT_TRUE(context.restoreCheckpoint(&checkpoint));
      modelled.restored(*saved, -1);
      context.saveCheckpoint(&checkpoint);
    }
    ASSERT_EQ(context.elements().depth() + 1, static_cast<int>(model.levels.size()));
    for (size_t level = 0; level < model.levels.size(); ++level) {
      ASSERT_EQ(context.elements().frame(static_cast<int32_t>(level)).ordinal(), model.levels[level].ordinal);
    }
    const uft::Value counter = context.counters().value(anonymous());
    if (model.counter) {
      ASSERT_EQ(counter, uft::Value::fromInt(*model.counter));
    } else {
      ASSERT_TRUE(counter.isNull());
    }
  }
}

// A saved path moves without touching its records' counts, in a vector
// that grows as well.
static_assert(std::is_nothrow_move_constructible_v<SavedPath>);
static_assert(std::is_nothrow_move_assignable_v<SavedPath>);

// A copied context shares the path records its source saved: a checkpoint
// the copy saves carries every level down to the root, whether the copy
// changed its top level first (a new record over the shared ones) or not
// (the shared top record itself).
TEST(CheckpointTest, ACopySavesThePathItSharesWithItsSource) {
  for (const bool changeTop : {false, true}) {
    SCOPED_TRACE(changeTop);
    ModelledContext modelled;
    LayoutContext& context = modelled.context;
    for (const int k : {0, 2, 0}) modelled.push(k);
    context.elements().setBases(2, 7, 8);
    ContextCheckpoint before;
    context.saveCheckpoint(&before);
    const std::unique_ptr<LayoutContext> copy = context.clone();
    if (changeTop) copy->elements().setBases(3, 9, 10);
    ContextCheckpoint checkpoint;
    copy->saveCheckpoint(&checkpoint);
    while (copy->elements().depth() > 0) copy->popElement();
    ASSERT_TRUE(copy->restoreCheckpoint(&checkpoint));
    const ElementStack& elements = copy->elements();
    ASSERT_EQ(elements.depth(), 3);
    EXPECT_EQ(elements.frame(2).ordinal(), 2);
    EXPECT_EQ(elements.frame(2).inlineBase(), 7);
    EXPECT_EQ(elements.frame(2).blockBase(), 8);
    EXPECT_EQ(elements.frame(3).inlineBase(), changeTop ? 9 : modelled.model.levels[3].inlineBase);
  }
}

// Bases set to -0 over +0 are kept as given, in the frame and in the path
// saved after them, which a restore pushes the frame again with.
TEST(CheckpointTest, NegativeZeroBasesAreKept) {
  ModelledContext modelled;
  LayoutContext& context = modelled.context;
  modelled.push(1);
  ElementStack& elements = context.elements();
  elements.setBases(1, 0.0f, 0.0f);
  ContextCheckpoint checkpoint;
  context.saveCheckpoint(&checkpoint);
  elements.setBases(1, -0.0f, -0.0f);
  EXPECT_TRUE(std::signbit(elements.frame(1).inlineBase()));
  EXPECT_TRUE(std::signbit(elements.frame(1).blockBase()));
  context.saveCheckpoint(&checkpoint);
  context.popElement();
  ASSERT_TRUE(context.restoreCheckpoint(&checkpoint));
  ASSERT_EQ(elements.depth(), 1);
  EXPECT_TRUE(std::signbit(elements.frame(1).inlineBase()));
  EXPECT_TRUE(std::signbit(elements.frame(1).blockBase()));
}

// Several checkpoints registered at once, saved at different depths, saved
// again, copied and let go in a random order: after every push, pop, area
// break and restore each one's saved depth and lowest touched level are
// what a pop to n (both come down to n) and a break at a level (the lowest
// touched comes down to it) make of them, whichever checkpoints the
// context visits; and a restore puts back the counter as it was at save
// time, so every checkpoint got the counter records of the pops below it.
// Bases set on any level, shared with the paths of other checkpoints or
// not, leave every checkpoint's saved bases as they were: the frames a
// restore pushes again take those.
TEST(CheckpointTest, EveryCheckpointLearnsOfThePopsAndBreaksBelowIt) {
  ModelledContext modelled;
  LayoutContext& context = modelled.context;
  Model& model = modelled.model;
  struct Expected {
    int32_t savedDepth = 0;
    int32_t lowestTouched = 0;
    Model model;  // the path and the counters at save time
  };
  constexpr size_t kCheckpoints = 5;
  ContextCheckpoint checkpoints[kCheckpoints];
  std::optional<Expected> expected[kCheckpoints];
  const auto popTo = [&](int32_t n) {
    for (std::optional<Expected>& e : expected) {
      if (!e) continue;
      e->savedDepth = std::min(e->savedDepth, n);
      e->lowestTouched = std::min(e->lowestTouched, n);
    }
  };
  const auto save = [&](size_t k) {
    context.saveCheckpoint(&checkpoints[k]);
    expected[k] = Expected{context.elements().depth(), checkpoints[k].lowestTouched(), model};
  };
  std::mt19937 random(17);
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    const int op = static_cast<int>(random() % 13);
    const size_t k = random() % kCheckpoints;
    const int32_t depth = context.elements().depth();
    if (op < 4 && depth < 6) {
      modelled.push(static_cast<int>(random() % 3));
      context.counters().increment(anonymous());
      if (model.counter) ++*model.counter;
      if (random() % 3 == 0) context.areas().openContainerArea(0, -1, -1);
    } else if (op < 7 && depth > 0) {
      modelled.pop();
      popTo(depth - 1);
    } else if (op == 7) {
      const int32_t level = static_cast<int32_t>(random() % static_cast<uint32_t>(depth + 1));
      context.breakAreasAbove(level, random() % 2 == 0);
      for (std::optional<Expected>& e : expected) {
        if (e) e->lowestTouched = std::min(e->lowestTouched, level);
      }
    } else if (op == 12) {
      const int32_t level = static_cast<int32_t>(random() % static_cast<uint32_t>(depth + 1));
      ModelLevel& at = model.levels[static_cast<size_t>(level)];
      at.inlineBase = static_cast<float>(random() % 50);
      at.blockBase = random() % 4 == 0 ? -1 : static_cast<float>(random() % 50);
      context.elements().setBases(level, at.inlineBase, at.blockBase);
    } else if (op < 10) {
      save(k);
      ASSERT_LE(expected[k]->lowestTouched, depth);
    } else if (op == 10) {
      const size_t from = random() % kCheckpoints;
      checkpoints[k] = checkpoints[from];
      expected[k] = expected[from];
    } else if (expected[k] && random() % 2 == 0) {
      // The restore pops to below the lowest touched level, then pushes
      // the saved path again, putting back the counters from the records
      // of the pops since the save; they are spent then, and the
      // checkpoint is taken again.
      const int32_t lowest = expected[k]->lowestTouched;
      const int32_t kept = std::min(lowest > 0 ? lowest - 1 : lowest, depth);
      if (context.restoreCheckpoint(&checkpoints[k])) {
        if (kept < depth) popTo(kept);
        modelled.restored(expected[k]->model, kept);
        ASSERT_EQ(context.elements().depth(), static_cast<int32_t>(modelled.path.size()));
        save(k);
      }
    } else {
      checkpoints[k].detach();
      expected[k].reset();
    }
    for (size_t c = 0; c < kCheckpoints; ++c) {
      ASSERT_EQ(checkpoints[c].owner() != nullptr, expected[c].has_value()) << c;
      if (!expected[c]) continue;
      ASSERT_EQ(checkpoints[c].savedDepth(), expected[c]->savedDepth) << c;
      ASSERT_EQ(checkpoints[c].lowestTouched(), expected[c]->lowestTouched) << c;
    }
    ASSERT_EQ(context.elements().depth() + 1, static_cast<int32_t>(model.levels.size()));
    for (size_t level = 0; level < model.levels.size(); ++level) {
      const ElementFrame& frame = context.elements().frame(static_cast<int32_t>(level));
      ASSERT_EQ(frame.ordinal(), model.levels[level].ordinal) << level;
      ASSERT_EQ(frame.inlineBase(), model.levels[level].inlineBase) << level;
      ASSERT_EQ(frame.blockBase(), model.levels[level].blockBase) << level;
    }
    const uft::Value counter = context.counters().value(anonymous());
    ASSERT_EQ(counter, model.counter ? uft::Value::fromInt(*model.counter) : uft::Value());
  }
}

}  // namespace
}  // namespace layout
