#include "text/line_composition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "text/annotation_fitting.h"
#include "text/break_classification.h"
#include "text/line_breaker.h"
#include "text/line_list.h"
#include "text/line_measurement.h"
#include "text/locale_record.h"
#include "text/paragraph_setting.h"
#include "text/text_run.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

using V = std::vector<int32_t>;

// A run of the ASCII text, one cluster per character at em size 10:
// letters and digits advance 10, spaces 5, other characters 0; classified
// by the English rules.
struct Line {
  TextRun* run;
  LineBreaker* breaker;

  explicit Line(const std::string& text, int32_t justify = 0, Client* client = heapClient()) {
    V codes(text.begin(), text.end());
    run = runOfCodes(codes, 0, client);
    int32_t status = 0;
    breaker = LineBreaker::createForLanguage(heapClient(), &status, parseLocaleTag("en"));
    LineBreaker::setJustify(breaker, justify);
    int32_t n = TextRun::itemCount(run);
    for (int32_t k = 0; k <= n; ++k) {
      TextRun::setBoundaryValue(run, k, setBoundaryBit29(TextRun::boundaryValue(run, k), 1));
    }
    for (int32_t k = 0; k < n; ++k) {
      int32_t c = codes[size_t(k)];
      float advance = c == ' ' ? 5.0f : (isalnum(c) != 0 ? 10.0f : 0.0f);
      TextRun::setItemKind(run, k, 0);
      TextRun::setItemScale(run, k, 10.0f);
      TextRun::setItemAdjust(run, k, 0, 0, advance, 0);
    }
    classifyBreaks(run, 0, n, breaker);
  }
  ~Line() {
    TextRun::destroy(run);
    invokeSlot2(breaker);
  }
  int32_t count() const { return TextRun::itemCount(run); }

  // Every line of the range at the width: {contentEnd, nextStart} pairs.
  std::vector<LineResult> compose(float width, int32_t force = 1, TabStopQuery* tabs = nullptr,
                                  DecimalTest* decimal = nullptr, LineSetting setting = LineSetting::kSetItems) {
    std::vector<LineResult> lines;
    int32_t start = 0;
    int32_t end = count();
    while (start < end) {
      LineResult r{};
      end = composeLines(run, start, end, width, force, 0, breaker, tabs, decimal, nullptr, &r, setting);
      EXPECT_EQ(TextRun::errorCode(run), 0);
      lines.push_back(r);
      if (r.nextStart <= start) break;
      start = r.nextStart;
    }
    return lines;
  }
};

V ends(const std::vector<LineResult>& lines) {
  V out;
  for (const LineResult& r : lines) {
    out.push_back(r.contentEnd);
    out.push_back(r.nextStart);
  }
  return out;
}

TEST(LineComposition, BreaksAtTheLastFittingOpportunity) {
  struct Case {
    const char* what;
    const char* text;
    float width;
    int32_t force;
    V ends;  // contentEnd, nextStart of the first line
    float natural;
  };
  const Case kCases[] = {
      {"all fits", "aa bb cc", 100, 1, {8, 8}, 70},
      {"exactly the width fits", "aa bb cc", 45, 1, {5, 6}, 45},
      {"one unit less pushes the word out", "aa bb cc", 44, 1, {2, 3}, 20},
      {"trailing spaces beyond the width do not overflow", "aa    bb", 21, 1, {2, 6}, 20},
      {"a word too long: the longest prefix that fits", "aaaa bb", 25, 1, {2, 2}, 20},
      {"nothing fits: forced progress takes the first cluster", "aa bb", 5, 1, {1, 1}, 10},
      {"nothing fits without forced progress: an empty line", "aa bb", 5, 0, {0, 0}, 0},
      {"a mandatory break ends the line early", "aa\nbb", 100, 1, {2, 3}, 20},
      {"without tab stops a tab is held but adds nothing", "\t", 100, 1, {1, 1}, 0},
      {"unbounded: up to the mandatory break", "aa bb\ncc", kUnboundedWidth, 1, {5, 6}, 45},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Line line(c.text);
    LineResult r{};
    composeLines(line.run, 0, line.count(), c.width, c.force, 0, line.breaker, nullptr, nullptr,
                 nullptr, &r);
    EXPECT_EQ((V{r.contentEnd, r.nextStart}), c.ends);
    EXPECT_EQ(r.naturalLength, c.natural);
    EXPECT_EQ(r.setLength, c.natural);  // justification off: set at natural length
    for (int32_t k = 1; k <= line.count(); ++k) {
      EXPECT_EQ(TextRun::boundaryBit5(line.run, k), k == r.nextStart ? 1 : 0) << k;
    }
  }
}

TEST(LineComposition, JustificationFillsAllButTheLastLine) {
  for (int32_t justify : {0, 1, 2}) {
    SCOPED_TRACE(justify);
    Line line("aa bb cc dd ee ff gg", justify);
    std::vector<LineResult> lines = line.compose(60);
    ASSERT_EQ(ends(lines), (V{5, 6, 11, 12, 17, 18, 20, 20}));
    for (size_t k = 0; k < lines.size(); ++k) {
      bool last = k + 1 == lines.size();
      float want = (justify == 2 || (justify == 1 && !last)) ? 60.0f : lines[k].naturalLength;
      EXPECT_EQ(lines[k].setLength, want) << k;
    }
    // The stretch goes into the word space: 5 natural, 20 set.
    EXPECT_EQ(TextRun::itemSpaceAfter(line.run, 2), justify == 0 ? 0.0f : 15.0f);
    // Composing again gives the same lines.
    EXPECT_EQ(ends(line.compose(60)), ends(lines));
  }
}

TEST(LineComposition, BreakOnlyChoosesTheSameLinesAndSetsNoGlue) {
  const auto same = [](const LineResult& a, const LineResult& b) {
    return a.contentEnd == b.contentEnd && a.nextStart == b.nextStart && a.naturalLength == b.naturalLength &&
           a.setLength == b.setLength && a.hasTab == b.hasTab && a.hyphenated == b.hyphenated;
  };
  for (int32_t justify : {0, 1, 2}) {
    for (float width : {12.0f, 33.0f, 60.0f, 66.0f, kUnboundedWidth}) {
      SCOPED_TRACE(testing::Message() << "justify " << justify << " width " << width);
      Line set("aa bb cc dd\neee ff gggg h", justify);
      Line counted("aa bb cc dd\neee ff gggg h", justify);
      const std::vector<LineResult> want = set.compose(width);
      const std::vector<LineResult> got = counted.compose(width, 1, nullptr, nullptr, LineSetting::kBreakOnly);
      ASSERT_EQ(got.size(), want.size());
      for (size_t k = 0; k < want.size(); ++k) EXPECT_TRUE(same(got[k], want[k])) << k;
      for (int32_t k = 0; k < counted.count(); ++k) {
        EXPECT_EQ(TextRun::itemSpaceBefore(counted.run, k), 0.0f) << k;
        EXPECT_EQ(TextRun::itemSpaceAfter(counted.run, k), 0.0f) << k;
      }
    }
  }
}

TEST(LineComposition, OverflowPushedInWhenItsSpacesShrinkEnough) {
  // "aa bb cc" is 70 wide; its two spaces shrink to 2.5 each (65).
  Line line("aa bb cc", 1);
  LineResult r{};
  composeLines(line.run, 0, 8, 66, 1, 0, line.breaker, nullptr, nullptr, nullptr, &r);
  EXPECT_EQ((V{r.contentEnd, r.nextStart}), (V{8, 8}));
  EXPECT_EQ(r.naturalLength, 70.0f);
  EXPECT_EQ(r.setLength, 66.0f);
  EXPECT_EQ(TextRun::itemSpaceAfter(line.run, 2), -2.0f);
}

TEST(ParagraphSetting, MinimumContentWidth) {
  struct Case {
    const char* text;
    float width;
  };
  const Case kCases[] = {
      {"aa bbbb c", 40},     // the longest word; trailing spaces do not count
      {"aaaa", 40},          // no opportunity: the whole range
      {"a   bb    ", 20},
      {"", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Line line(c.text);
    EXPECT_EQ(minContentWidth(line.run, 0, line.count(), line.breaker), c.width);
  }
}

TEST(ParagraphSetting, LinesGoIntoTheSlots) {
  struct Case {
    const char* what;
    std::vector<V> slots;  // {width, repeat}
    int32_t stop;
    V ranges;  // lineStart, contentEnd, nextStart per slot taken
  };
  const Case kCases[] = {
      {"one slot repeated three times", {{45, 3}}, 11, {0, 5, 6, 6, 11, 11}},
      {"fewer slots than lines", {{25, 2}}, 6, {0, 2, 3, 3, 5, 6}},
      {"slots of different widths", {{20, 1}, {100, 1}}, 11, {0, 2, 3, 3, 11, 11}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Line line("aa bb cc dd");
    int32_t status = 0;
    LineList* list = LineList::create(heapClient(), &status);
    for (const V& s : c.slots) LineList::addSlot(list, float(s[0]), 1, 0, s[1]);
    EXPECT_EQ(composeParagraph(line.run, 0, line.count(), list, 0, line.breaker, nullptr,
                               nullptr),
              c.stop);
    V ranges;
    for (int32_t k = 0; k < LineList::cursor(list); ++k) {
      int32_t a = 0, b = 0, d = 0;
      LineList::slotRange(list, k, &a, &b, &d);
      ranges.insert(ranges.end(), {a, b, d});
    }
    EXPECT_EQ(ranges, c.ranges);
    LineList::destroy(list);
  }
}

struct FixedStop {
  TabStopQuery base{find};
  TabStop stop;
  static int32_t find(TabStopQuery* self, float, TabStop* out) {
    *out = reinterpret_cast<FixedStop*>(self)->stop;
    return out->position > 0 ? 1 : 0;
  }
};

struct PeriodTest {
  DecimalTest base{isSeparator};
  const TextRun* run;
  static int32_t isSeparator(DecimalTest* self, int32_t tag, intptr_t, intptr_t) {
    const TextRun* r = reinterpret_cast<PeriodTest*>(self)->run;
    return tag < TextRun::itemCount(r) && TextRun::itemCharacter(r, tag) == '.' ? 1 : 0;
  }
};

TEST(LineComposition, TabStopsShrinkAsTextFollows) {
  struct Case {
    const char* what;
    const char* text;
    float position;
    int32_t alignment;
    float tab;
  };
  // The tab after "a" (10) opens with 30 to go.
  const Case kCases[] = {
      {"start tab keeps its room", "a\tb", 40, 1, 30},
      {"centre tab gives half of what follows", "a\tb", 40, 2, 25},
      {"end tab gives all of it", "a\tb", 40, 4, 20},
      {"end tab never below zero", "a\tbcdef", 40, 4, 0},
      {"decimal: before in full, separator half, after nothing", "a\t1.5", 40, 3, 15},
      {"decimal without separator aligns the end", "a\t15", 40, 3, 10},
      {"no stop: the rest of the line", "a\tb", 0, 0, 90},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Line line(c.text);
    if (std::string(c.text).find('.') != std::string::npos) {
      TextRun::setItemAdjust(line.run, 3, 0, 0, 10, 0);  // '.' as wide as a digit
    }
    FixedStop stops;
    stops.stop = {c.position, c.alignment, {0, 0}};
    PeriodTest decimal;
    decimal.run = line.run;
    LineResult r{};
    composeLines(line.run, 0, line.count(), 100, 1, 0, line.breaker, &stops.base, &decimal.base,
                 nullptr, &r);
    EXPECT_EQ(r.hasTab, 1);
    EXPECT_EQ(TextRun::itemAdvance(line.run, 1), c.tab);
  }
}

// A hyphenator with one point: "bbbb" becomes "bb-bb". Its points record
// leads a holder that knows the hyphenator.
struct OnePointHyphenator;
struct PointsOf {
  HyphenationPoints points;
  OnePointHyphenator* owner;
};

struct OnePointHyphenator {
  Hyphenator base{open, close};
  PointsOf points{{hasNext, advance, replacement, release}, this};
  int32_t left = 1;
  int32_t opened = 0;
  std::pair<int32_t, int32_t> taken{0, 5};  // the items of "bb-bb" that replace the word
  V tags;
  std::unique_ptr<Line> word;

  static OnePointHyphenator* self(HyphenationPoints* p) { return reinterpret_cast<PointsOf*>(p)->owner; }
  static HyphenationPoints* open(Hyphenator* h, int32_t*, int32_t startTag, int32_t endTag) {
    auto* me = reinterpret_cast<OnePointHyphenator*>(h);
    me->left = 1;
    ++me->opened;
    me->tags = {startTag, endTag};
    return &me->points.points;
  }
  static void close(Hyphenator* h, int32_t*, HyphenationPoints*) {
    --reinterpret_cast<OnePointHyphenator*>(h)->opened;
  }
  static int32_t hasNext(HyphenationPoints* p, int32_t*) { return self(p)->left; }
  static void advance(HyphenationPoints* p, int32_t*) { self(p)->left = 0; }
  static TextRun* replacement(HyphenationPoints* p, int32_t*, int32_t* first, int32_t* last) {
    OnePointHyphenator* me = self(p);
    me->word = std::make_unique<Line>("bb-bb");
    TextRun::setItemAdjust(me->word->run, 2, 0, 0, 5, 0);  // the hyphen
    *first = me->taken.first;
    *last = me->taken.second;
    return me->word->run;
  }
  static void release(HyphenationPoints* p, int32_t* status, TextRun*) { *status = self(p)->releaseStatus; }
  int32_t releaseStatus = 0;
};

TEST(LineComposition, HyphenationSplitsTheOverflowingWord) {
  struct Case {
    float width;
    V ends;
    int32_t hyphenated;
    int32_t newEnd;
  };
  // "aa bbbb" is 65 wide; "aa bb-" is 50.
  const Case kCases[] = {
      {55, {6, 6}, 1, 8},  // the hyphenated line fits
      {45, {2, 3}, 0, 7},  // it does not: the word goes to the next line
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.width);
    Line line("aa bbbb");
    OnePointHyphenator hyphenator;
    LineResult r{};
    int32_t end = composeLines(line.run, 0, 7, c.width, 1, 0, line.breaker, nullptr, nullptr,
                               &hyphenator.base, &r);
    EXPECT_EQ(TextRun::errorCode(line.run), 0);
    EXPECT_EQ(hyphenator.tags, (V{3, 7}));
    EXPECT_EQ(hyphenator.opened, 0);
    EXPECT_EQ((V{r.contentEnd, r.nextStart}), c.ends);
    EXPECT_EQ(r.hyphenated, c.hyphenated);
    EXPECT_EQ(end, c.newEnd);
    EXPECT_EQ(TextRun::itemCount(line.run), c.newEnd);
    // Composing the range again first puts the word back.
    LineResult again{};
    composeLines(line.run, 0, end, 1000, 1, 0, line.breaker, nullptr, nullptr, nullptr, &again);
    EXPECT_EQ(TextRun::itemCount(line.run), 7);
    EXPECT_EQ((V{again.contentEnd, again.nextStart}), (V{7, 7}));
  }
}

// A replacement with no items, or with items outside its run, is a fault
// of the run: the word is not measured as hyphenated and keeps its items.
TEST(LineComposition, AHyphenationReplacementOutsideItsRunIsAFault) {
  // The error of releasing the replacement, when there is one, is the one
  // recorded.
  constexpr int32_t kReleaseFailed = 0x0BAD0001;
  struct Case {
    int32_t first, last, releaseStatus, error;
  } kCases[] = {
      {0, 0, 0, kRunIndexFailed},
      {3, 2, 0, kRunIndexFailed},
      {-1, 5, 0, kRunIndexFailed},
      {0, 6, 0, kRunIndexFailed},
      {0, 6, kReleaseFailed, kReleaseFailed},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    Line line("aa bbbb");
    OnePointHyphenator hyphenator;
    hyphenator.taken = {c.first, c.last};
    hyphenator.releaseStatus = c.releaseStatus;
    LineResult r{};
    composeLines(line.run, 0, 7, 55, 1, 0, line.breaker, nullptr, nullptr, &hyphenator.base, &r);
    EXPECT_EQ(TextRun::errorCode(line.run), c.error);
    EXPECT_EQ(r.hyphenated, 0);
    EXPECT_EQ(TextRun::itemCount(line.run), 7);
    EXPECT_EQ(hyphenator.opened, 0);
  }
}

// Each item its own cluster at the given levels.
TextRun* leveledRun(const V& levels, int32_t paragraphLevel) {
  TextRun* run = runOfCodes(V(levels.size(), 'a'), paragraphLevel);
  for (size_t k = 0; k <= levels.size(); ++k) {
    int32_t i = int32_t(k);
    TextRun::setBoundaryValue(run, i, setBoundaryBit29(TextRun::boundaryValue(run, i), 1));
    if (k < levels.size()) TextRun::setItemBidiLevel(run, i, levels[k]);
  }
  return run;
}

TEST(LineMeasurement, NeighboursFollowTheVisualOrder) {
  struct Case {
    V levels;
    int32_t paragraphLevel;
  };
  const Case kCases[] = {
      {{0, 0, 0}, 0},          {{0, 1, 1, 0}, 0},          {{0, 1, 1, 2, 2, 1, 0}, 0},
      {{1, 1, 1}, 1},          {{1, 2, 2, 1, 2, 1}, 1},    {{0, 1, 2, 1, 0, 1}, 0},
      {{1, 2, 3, 3, 2, 1}, 1}, {{0, 1, 2, 3, 2, 1, 0}, 0},
  };
  for (const Case& c : kCases) {
    TextRun* run = leveledRun(c.levels, c.paragraphLevel);
    V order = visualOrder(c.levels);
    int32_t n = int32_t(order.size());
    for (int32_t v = 0; v < n; ++v) {
      int32_t item = order[size_t(v)];
      SCOPED_TRACE(::testing::Message() << "levels case of " << n << ", item " << item);
      int32_t left = -2;
      int32_t right = -2;
      visualNeighbours(run, 0, n, item, item + 1, &left, &right);
      EXPECT_EQ(left, v > 0 ? order[size_t(v - 1)] : -1);
      EXPECT_EQ(right, v + 1 < n ? order[size_t(v + 1)] : -1);
    }
    TextRun::destroy(run);
  }
}

// A breaker with pair glue between test classes 10 (A), 11 (B) and 12 (X).
const GlueSpec kOne{0, 1, 1, 1, 0, -1};
const GlueSpec kTwo{0, 2, 2, 2, 0, -1};
const GlueSpec kFour{0, 4, 4, 4, 0, -1};
const GlueSpec* pairGlue(const LineBreaker*, int32_t own, int32_t neighbour, int32_t side) {
  if (own == 10 && neighbour == 11 && side == 0) return &kOne;
  if (own == 11 && neighbour == 10 && side == 1) return &kTwo;
  if (own == 10 && neighbour == 12 && side == 0) return &kFour;
  return nullptr;
}
const GlueSpec* noClassGlue(const LineBreaker*, int32_t) { return nullptr; }
int32_t noLetterSpacing(const LineBreaker*, int32_t, int32_t, int32_t) { return 0; }

TEST(LineMeasurement, PairGlueBetweenVisualNeighbours) {
  LineBreaker b{};
  b.pairGlue = pairGlue;
  b.classGlue = noClassGlue;
  b.letterSpacingApplies = noLetterSpacing;
  struct Case {
    const char* what;
    V classes;
    V levels;
    std::vector<float> naturals;  // after each cluster
  };
  const Case kCases[] = {
      {"A B C: the A-B glue once from each side", {10, 11, 12}, {0, 0, 0}, {10, 23, 33}},
      {"A B X, X right to left after B: A-B taken back, A-X added",
       {10, 11, 12},
       {0, 1, 1},
       {10, 23, 34}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TextRun* run = leveledRun(c.levels, 0);
    int32_t status = 0;
    GlueAccumulator* acc = GlueAccumulator::create(heapClient(), &status);
    LineState st = LineState::begin(run, 0, acc, 1);
    for (int32_t k = 0; k < 3; ++k) {
      TextRun::setItemBreakClass(run, k, c.classes[size_t(k)]);
      TextRun::setItemScale(run, k, 1.0f);
      TextRun::setItemAdjust(run, k, 0, 0, 10, 0);
    }
    for (int32_t k = 0; k < 3; ++k) {
      LineState::appendCluster(&st, &b, run, k, k + 1);
      EXPECT_EQ(GlueAccumulator::naturalLength(acc), c.naturals[size_t(k)]) << k;
    }
    // Without glue only the advances count.
    GlueAccumulator::reset(acc);
    st = LineState::begin(run, 0, acc, 0);
    for (int32_t k = 0; k < 3; ++k) LineState::appendCluster(&st, &b, run, k, k + 1);
    EXPECT_EQ(GlueAccumulator::naturalLength(acc), 30.0f);
    GlueAccumulator::destroy(acc);
    TextRun::destroy(run);
  }
}

float edgeWeight(int32_t, int32_t side, int32_t) { return side == 0 ? 5.0f : 7.0f; }

// A line A B A (advances 10) measured by ranges: the glue toward the
// neighbours outside a range goes to its edges by their modes.
TEST(LineMeasurement, RangeEdgesByMode) {
  LineBreaker b{};
  b.pairGlue = pairGlue;
  b.classGlue = noClassGlue;
  b.letterSpacingApplies = noLetterSpacing;
  b.edgeWeight = edgeWeight;
  struct Case {
    const char* what;
    int32_t from, to;
    int32_t startMode, endMode;
    float startLimit;
    bool annotatedLeft;  // item 0 carries the annotated flag
    float main, start, end;
    int32_t firstEdge, firstNeighbour, lastEdge, lastNeighbour, appliedStart;
  };
  const Case kCases[] = {
      {"mode 0 adds nothing to the edges", 1, 2, 0, 0, 100, false, 10, 0, 0, 1, 0, 1, 2, 0},
      {"mode 1: B's own glue toward A", 1, 2, 1, 1, 100, false, 10, 2, 0, 1, 0, 1, 2, 1},
      {"mode 2: A's glue toward B first", 1, 2, 2, 2, 100, false, 10, 3, 0, 1, 0, 1, 2, 2},
      {"mode 3: the weighted length, limited", 1, 2, 3, 3, 3, false, 10, 6, 7, 1, 0, 1, 2, 3},
      {"an annotated neighbour takes mode 1", 1, 2, 3, 0, 100, true, 10, 2, 0, 1, 0, 1, 2, 1},
      {"a missing neighbour's side goes to main", 0, 1, 1, 1, 100, false, 10, 0, 1, 0, -1, 0, 1, 0},
      {"the whole line has no edges", 0, 3, 3, 3, 100, false, 33, 0, 0, 0, -1, 2, -1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TextRun* run = leveledRun({0, 0, 0}, 0);
    const V classes{10, 11, 10};
    for (int32_t k = 0; k < 3; ++k) {
      TextRun::setItemBreakClass(run, k, classes[size_t(k)]);
      TextRun::setItemScale(run, k, 1.0f);
      TextRun::setItemAdjust(run, k, 0, 0, 10, 0);
    }
    if (c.annotatedLeft) TextRun::setItemInAnnotation(run, 0, 1);
    int32_t status = 0;
    RangeEdges edges{GlueAccumulator::create(heapClient(), &status),
                     GlueAccumulator::create(heapClient(), &status),
                     GlueAccumulator::create(heapClient(), &status)};
    measureRangeWithEdges(run, 0, 3, c.from, c.to, &b, c.startMode, c.startLimit, c.endMode, 100,
                          0, &edges);
    EXPECT_EQ(GlueAccumulator::naturalLength(edges.main), c.main);
    EXPECT_EQ(GlueAccumulator::naturalLength(edges.startEdge), c.start);
    EXPECT_EQ(GlueAccumulator::naturalLength(edges.endEdge), c.end);
    EXPECT_EQ(edges.firstEdgeCluster, c.firstEdge);
    EXPECT_EQ(edges.firstNeighbour, c.firstNeighbour);
    EXPECT_EQ(edges.lastEdgeCluster, c.lastEdge);
    EXPECT_EQ(edges.lastNeighbour, c.lastNeighbour);
    EXPECT_EQ(edges.startMode, c.appliedStart);
    for (GlueAccumulator* a : {edges.main, edges.startEdge, edges.endEdge}) GlueAccumulator::destroy(a);
    TextRun::destroy(run);
  }
}

TEST(LineComposition, AccumulatorFailureIsRecordedAndFreesEverything) {
  for (int32_t failAt = 0; failAt < 12; ++failAt) {
    SCOPED_TRACE(failAt);
    FailingClient client = makeClient();
    int32_t status = 0;
    TextRun* run = TextRun::create(&client.base, &status, 0);
    V codes{'a', 'a', ' ', 'b', 'b', ' ', 'c'};
    TextRun::appendText(run, codes.data(), 0, int32_t(codes.size()), nextUtf32, 0);
    for (int32_t k = 0; k <= 7; ++k) {
      TextRun::setBoundaryValue(run, k, setBoundaryBit29(TextRun::boundaryValue(run, k), 1));
    }
    for (int32_t k = 0; k < 7; ++k) TextRun::setItemAdjust(run, k, 0, 0, 10, 0);
    LineBreaker* breaker = LineBreaker::createForLanguage(heapClient(), &status, nullptr);
    LineBreaker::setJustify(breaker, 1);
    classifyBreaks(run, 0, 7, breaker);
    int32_t live = client.live;
    client.failAfter = failAt;
    LineResult r{-1, -1, 0, 0, 0, 0};
    int32_t end = composeLines(run, 0, 7, 45, 1, 0, breaker, nullptr, nullptr, nullptr, &r);
    client.failAfter = -1;
    EXPECT_EQ(client.live, live);
    if (TextRun::errorCode(run) != 0) {
      EXPECT_EQ(end, 7);
      EXPECT_EQ(r.contentEnd, -1);  // not written
    } else {
      EXPECT_EQ(r.nextStart, 3);
    }
    TextRun::destroy(run);
    invokeSlot2(breaker);
  }
}

// Glue of 0.1 em before every cluster toward a neighbour that is no line
// edge, except in annotation texts (class 9); no class glue; 0.3 em of a
// neighbour may be covered by an annotation.
constexpr int32_t kAnnotationTextClass = 9;
const GlueSpec* spaceBeforeGlue(const LineBreaker*, int32_t own, int32_t neighbour, int32_t side) {
  static const GlueSpec kBefore{0, 0.1f, 0.1f, 0.1f, 0, -1};
  bool text = own == kAnnotationTextClass || neighbour == kAnnotationTextClass;
  return side == 1 && !text && neighbour != kEdgeClass ? &kBefore : nullptr;
}
float coverableThird(int32_t, int32_t, int32_t) { return 0.3f; }
// Spread glue that stretches as far as it is asked to.
const GlueSpec* freeSpread(const LineBreaker*) {
  static const GlueSpec kSpread{0, 0.0f, 0.0f, 1000.0f, 0, -1};
  return &kSpread;
}
int32_t gluedFirst(const LineBreaker*, int32_t, int32_t) { return 0; }

// Attaches an annotation text of the given advances (em 4) to the base
// [start, end) of the run; `cuts` are middle attachments {boundary, text
// position}.
ChildRunNode* annotate(TextRun* run, int32_t start, int32_t end, const std::vector<float>& advances,
                       AnnotationFit fit, const std::vector<std::pair<int32_t, int32_t>>& cuts = {}) {
  ChildRunNode* node = TextRun::addChildRun(run, 0);
  V codes(advances.size(), 'r');
  TextRun::appendText(node->run, codes.data(), 0, int32_t(codes.size()), nextUtf32, 0);
  for (size_t k = 0; k < advances.size(); ++k) {
    TextRun::setItemScale(node->run, int32_t(k), 4.0f);
    TextRun::setItemBreakClass(node->run, int32_t(k), kAnnotationTextClass);
    TextRun::setItemAdjust(node->run, int32_t(k), 0, 0, advances[k], 0);
  }
  node->fit = fit;
  TextRun::setBoundaryAttachment(run, start, 0, node->run, 0);
  for (const auto& [boundary, position] : cuts) {
    TextRun::setBoundaryAttachment(run, boundary, 1, node->run, position);
  }
  TextRun::setBoundaryAttachment(run, end, 2, node->run, int32_t(advances.size()));
  return node;
}

// A line of letters (advance 10 at em 10) whose bases carry annotation
// texts at em 4.
struct AnnotatedLine : Line {
  explicit AnnotatedLine(const std::string& text, Client* client = heapClient())
      : Line(text, 0, client) {
    breaker->pairGlue = spaceBeforeGlue;
    breaker->classGlue = noClassGlue;
    breaker->edgeWeight = coverableThird;
    breaker->prefersPlainFirst = gluedFirst;
    breaker->annotationSpreadGlue = freeSpread;
  }

  ChildRunNode* annotate(int32_t start, int32_t end, const std::vector<float>& advances,
                         AnnotationFit fit, const std::vector<std::pair<int32_t, int32_t>>& cuts = {}) {
    return mtext::cts::annotate(run, start, end, advances, fit, cuts);
  }

  LineResult composeOne() {
    LineResult r{};
    composeLines(run, 0, count(), kUnboundedWidth, 1, 0, breaker, nullptr, nullptr, nullptr, &r);
    EXPECT_EQ(TextRun::errorCode(run), 0);
    return r;
  }

  // {placed end, offset} at boundary i; {-1, 0} when nothing is placed there.
  std::pair<int32_t, float> placement(int32_t i) const {
    int32_t start = 0, end = -1;
    float offset = 0;
    if (TextRun::boundaryChildRun(run, i, &start, &end, &offset) == nullptr) return {-1, 0.0f};
    return {end, offset};
  }
};

// "xby" is 32 long: three letters and 1 before b and before y. Over b, an
// annotation may use the glue beside it and, with an overhang, 3 of each
// neighbour.
TEST(AnnotationFitting, WiderAnnotationsWidenTheirBaseByWhatTheyMayNotCover) {
  struct Case {
    const char* what;
    int32_t overhangType;
    int32_t position;
    int32_t distribute;
    int32_t textAlign;
    std::vector<float> text;
    float natural;
    float offset;  // from the pen before b's space before
    float spaceBefore, spaceAfter;  // of b after the placement
  };
  const Case kCases[] = {
      {"no overhang: widened past the glue beside it", 1, 0, 0, 0, {6, 6, 6}, 38, 0, 1, 6},
      {"unlimited overhang: the edges take it all", 0, 0, 0, 0, {6, 6, 6}, 32, -3, 1, 0},
      {"unlimited overhang, wider still: edges used up, then widened",
       0, 0, 0, 0, {8, 8, 8}, 38, -3, 1, 6},
      {"exactly as wide as its base: unchanged, at the base's space",
       1, 0, 0, 0, {5, 5}, 32, 1, 1, 0},
      {"narrower and centred over its base", 1, 1, 0, 0, {6}, 32, 3, 1, 0},
      {"narrower and spread once at each end", 1, 0, 0, 3, {6}, 32, 3, 1, 0},
      {"wider, its base spread evenly: 4 of spread glue on each side",
       1, 0, 1, 0, {6, 6, 6}, 38, 0, 4, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    AnnotatedLine line("xby");
    AnnotationFit fit{};
    fit.overhangType = c.overhangType;
    fit.position = c.position;
    fit.distribute = c.distribute;
    fit.textAlign = c.textAlign;
    line.annotate(1, 2, c.text, fit);
    LineResult r = line.composeOne();
    EXPECT_EQ(r.naturalLength, c.natural);
    EXPECT_EQ(r.setLength, c.natural);
    EXPECT_EQ(line.placement(1), std::make_pair(int32_t(c.text.size()), c.offset));
    EXPECT_FLOAT_EQ(TextRun::itemSpaceBefore(line.run, 1), c.spaceBefore);
    EXPECT_FLOAT_EQ(TextRun::itemSpaceAfter(line.run, 1), c.spaceAfter);
  }
}

// "aa bb cc" is 70 wide and 66 fits it once its spaces shrink: justified,
// the breaker pushes "cc" into the line. An annotation that widens "cc" by
// 10 leaves nothing to push in: the breaker must see the widened lines.
TEST(AnnotationFitting, BreakerChoosesBetweenWidenedLines) {
  struct Case {
    const char* what;
    float text;
    V ends;  // contentEnd, nextStart of the first line
    float natural;
  };
  const Case kCases[] = {
      {"as wide as its base: pushed in", 20, {8, 8}, 70},
      {"widening its base by 10: left for the next line", 30, {5, 6}, 45},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Line line("aa bb cc", 1);
    line.breaker->annotationSpreadGlue = freeSpread;
    AnnotationFit none{};
    none.overhangType = 1;
    annotate(line.run, 6, 8, {c.text}, none);
    LineResult r{};
    composeLines(line.run, 0, line.count(), 66, 1, 0, line.breaker, nullptr, nullptr, nullptr, &r);
    EXPECT_EQ(TextRun::errorCode(line.run), 0);
    EXPECT_EQ((V{r.contentEnd, r.nextStart}), c.ends);
    EXPECT_EQ(r.naturalLength, c.natural);
    EXPECT_LE(r.setLength, 66.0f);
  }
}

// The tab after "a" (10) measures the line so far with its bases widened:
// a start stop at 40 leaves 24 after an annotation of 16 over "a", and the
// line's length counts the widening before the tab.
TEST(AnnotationFitting, TabStopsMeasureTheWidenedLine) {
  Line line("a\tb");
  line.breaker->annotationSpreadGlue = freeSpread;
  AnnotationFit none{};
  none.overhangType = 1;
  annotate(line.run, 0, 1, {16}, none);
  FixedStop stops;
  stops.stop = {40, 1, {0, 0}};
  LineResult r{};
  composeLines(line.run, 0, line.count(), 100, 1, 0, line.breaker, &stops.base, nullptr, nullptr, &r);
  EXPECT_EQ(TextRun::errorCode(line.run), 0);
  EXPECT_EQ(TextRun::itemAdvance(line.run, 1), 24.0f);
  EXPECT_EQ(r.naturalLength, 50.0f);
  EXPECT_EQ(TextRun::itemSpaceAfter(line.run, 0), 6.0f);  // "a" widened to 16: "b" at the stop
}

TEST(AnnotationFitting, TwoAnnotatedBasesAreWidenedEachOnItsOwn) {
  AnnotatedLine line("xaybz");  // 50 + 4 before the letters after the first
  AnnotationFit none{};
  none.overhangType = 1;
  line.annotate(1, 2, {16}, none);
  line.annotate(3, 4, {18}, none);
  EXPECT_EQ(line.composeOne().naturalLength, 54 + 4 + 6);
  EXPECT_EQ(line.placement(1).first, 1);
  EXPECT_EQ(line.placement(3).first, 1);
}

// A text of three parts over the three letters of "abc" (between x and y):
// each part over its own letter while every part fits it; one part wider
// than its letter places the whole text once over the whole base.
TEST(AnnotationFitting, SplitTextPlacedByPartsOrOnceAsAWhole) {
  struct Case {
    const char* what;
    std::vector<float> text;
    std::vector<std::pair<int32_t, float>> placements;  // at boundaries 1, 2, 3
  };
  const Case kCases[] = {
      {"every part fits", {8, 8, 8}, {{1, 1}, {2, 1}, {3, 1}}},
      {"the middle part is wider", {8, 14, 8}, {{3, 1}, {-1, 0}, {-1, 0}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    AnnotatedLine line("xabcy");
    AnnotationFit none{};
    none.overhangType = 1;
    line.annotate(1, 4, c.text, none, {{2, 1}, {3, 2}});
    line.composeOne();
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(line.placement(1 + k), c.placements[size_t(k)]) << k;
  }
}

// A base whose end attachment was lost (merged away) ends at the mandatory
// break: the line still ends there instead of making no progress.
TEST(AnnotationFitting, BaseWithoutItsEndEndsAtTheMandatoryBreak) {
  AnnotatedLine line("ab\ncd");
  AnnotationFit none{};
  line.annotate(1, 2, {6}, none);
  TextRun::setBoundaryAttachment(line.run, 2, 2, nullptr, 0);
  ASSERT_EQ(TextRun::boundaryChildRun(line.run, 2, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(ends(line.compose(1000)), (V{2, 3, 5, 5}));
}

// "ab cd": its words are 21 at least (a letter and 1 before the other).
TEST(AnnotationFitting, MinimumContentWidthCountsAnnotations) {
  struct Case {
    const char* what;
    int32_t baseStart, baseEnd;
    float text;
    float width;
  };
  const Case kCases[] = {
      {"a wider annotation over c widens its word", 3, 4, 30, 40},
      {"no break inside a base across the space", 1, 4, 5, 49},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    AnnotatedLine line("ab cd");
    AnnotationFit none{};
    none.overhangType = 1;
    line.annotate(c.baseStart, c.baseEnd, {c.text}, none);
    EXPECT_EQ(minContentWidth(line.run, 0, 5, line.breaker), c.width);
  }
}

// Every allocation that fitting and placing an annotation makes may fail:
// the failure is recorded, composition returns its end with the result
// unwritten, and nothing is left allocated once the run is gone (the items'
// spaces keep the style records they were given).
TEST(AnnotationFitting, AllocationFailureIsRecordedAndFreesEverything) {
  bool composed = false;
  for (int32_t failAt = 0; !composed; ++failAt) {
    SCOPED_TRACE(failAt);
    FailingClient client = makeClient();
    {
      AnnotatedLine line("xby", &client.base);
      AnnotationFit none{};
      none.overhangType = 1;
      line.annotate(1, 2, {6, 6, 6}, none);
      client.failAfter = failAt;
      LineResult r{-1, -1, 0, 0, 0, 0};
      int32_t end = composeLines(line.run, 0, 3, kUnboundedWidth, 1, 0, line.breaker, nullptr,
                                 nullptr, nullptr, &r);
      client.failAfter = -1;
      composed = TextRun::errorCode(line.run) == 0;
      EXPECT_EQ(end, 3);
      EXPECT_EQ(r.naturalLength, composed ? 38.0f : 0.0f);
      EXPECT_EQ(r.contentEnd, composed ? 3 : -1);
    }
    EXPECT_EQ(client.live, 0);
  }
}

}  // namespace
}  // namespace mtext::cts
