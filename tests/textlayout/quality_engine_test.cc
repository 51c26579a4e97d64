// Paragraphs of the quality engine set in Ahem (every glyph a 1 em square,
// the space 1 em wide), whose lines can be checked by counting.

#include <gtest/gtest.h>

#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "composed_lines.h"
#include "face_context.h"
#include "fonts/glyph_renderer.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "resource_folder.h"
#include "text/text_run.h"
#include "textlayout/font_set.h"
#include "textlayout/glyph_set.h"
#include "textlayout/locale.h"
#include "textlayout/quality_annotation.h"
#include "textlayout/quality_paragraph.h"
#include "textlayout/text_context.h"
#include "textlayout/text_engine.h"

#ifdef BOOKENGINE_CORPUS_DIR

namespace mtext {
namespace {

namespace atoms = uft::atoms;

uft::Value atom(uft::AtomIndex a) { return uft::predefinedAtom(a); }
uft::Value text(const std::string& s) { return uft::String::fromBytes(s.data(), s.size()); }

struct Line {
  float width;
  std::string spans;       // source offsets the line's runs cover: "from-to|from-to"
  std::vector<float> xs;   // x of every glyph of the line's runs, in order
  std::vector<int32_t> glyphs;  // the glyph IDs of those glyphs
};

class AhemParagraphs : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string bytes = testio::readFile(BOOKENGINE_CORPUS_DIR "/fonts/Ahem.ttf");
    ASSERT_FALSE(bytes.empty());
    context = textlayout_test::emptyTextContext(4242);
    textlayout_test::addFace(context, "Ahem", bytes.data(), bytes.size(), "file:///Ahem.ttf");
    font = fontOfSize(10);
    engine = cts::getTextEngine();
  }

  uft::Value fontOfSize(double size) { return textlayout_test::cssFont(context, "Ahem", uft::Value::fromDouble(size)); }

  Ref<GlyphRun> run(const std::string& s, int32_t preserve = 0, uft::Value map = uft::Value()) {
    GlyphRunSettings settings = settingsOf(s);
    settings.sourceMap = map;
    settings.preserveWhiteSpace = preserve;
    settings.noWrap = preserve;
    return add(settings);
  }
  GlyphRunSettings settingsOf(const std::string& s) {
    GlyphRunSettings settings;
    settings.locale = parseLocale(text("en"));
    settings.font = font;
    settings.text = text(s);
    settings.writingMode = atom(atoms::k_horizontal_tb);
    return settings;
  }
  Ref<GlyphRun> add(const GlyphRunSettings& settings) {
    runs.push_back(engine->createGlyphRun(context, settings));
    return runs.back();
  }

  Ref<ListOfGlyphRuns> paragraph(uft::AtomIndex writingMode = atoms::k_horizontal_tb,
                                 uft::AtomIndex justification = atoms::k_off) {
    return engine->createListOfGlyphRuns(atom(justification), context, atom(writingMode), atom(atoms::k_normal),
                                         parseLocale(text("en")));
  }

  // Every line of the paragraph at the width, as the layout reads them.
  std::vector<Line> lines(Ref<ListOfGlyphRuns> list, float width, float tabStart = 0, float tabInterval = 0) {
    std::vector<Line> out;
    auto readLine = [&out](const Ref<ListOfGlyphRuns>& line, float lineWidth) {
      Line read{lineWidth, "", {}, {}};
      for (int32_t i = 0; i < line->getItemCount(); ++i) {
        Ref<LineItem> item = line->getItem(i);
        if (!item->isGlyphRun()) continue;
        auto* glyphRun = static_cast<GlyphRun*>(item.get());
        const bool hasSets = forEachGlyphSet(*glyphRun, [&read](const uft::Value& set, const GlyphSetAccessor& glyphs) {
          for (int32_t g = 0; g < glyphs.getGlyphCount(set); ++g) {
            read.xs.push_back(glyphs.getGlyphX(set, g));
            read.glyphs.push_back(glyphs.getGlyphID(set, g));
          }
        });
        if (!hasSets) {
          ADD_FAILURE() << "a composed run has no glyph-set list";
          continue;
        }
        uft::Value sets = glyphRun->getRenderingGlyphSets();
        const GlyphSetListAccessor* lists = glyphSetListAccessorOf(sets);
        const int32_t clusters = lists->getClusterCount(sets);
        if (clusters == 0) continue;
        const int32_t from = lists->getTextOffsetOfCluster(sets, 0, 0, 0, false, 0);
        const int32_t to = lists->getTextOffsetOfCluster(sets, uint32_t(clusters), 0, 0, false, 0);
        read.spans += (read.spans.empty() ? "" : "|") + std::to_string(from) + "-" + std::to_string(to);
      }
      out.push_back(read);
    };
    forEachComposedLine(std::move(list), width, tabStart, tabInterval, keep, readLine, 100);
    return out;
  }

  uft::Value context;
  uft::Value font;
  TextEngine* engine = nullptr;
  std::vector<Ref<GlyphRun>> runs;
  std::vector<Ref<ListOfGlyphRuns>> keep;
};

TEST_F(AhemParagraphs, BreaksAtSpacesThatFitTheWidth) {
  struct Case {
    std::vector<std::string> runs;
    float width;
    std::vector<std::string> lines;  // source offsets of each line's runs
    std::vector<float> widths;
    bool breaksInsideWords = false;
  };
  const Case cases[] = {
      // 20 ems fit in 200 px; the space after the line's last word hangs
      // outside the line's clusters and width.
      {{"aaaa bbbb cccc dddd eeee ffff"}, 200, {"0-19", "20-29"}, {190, 90}},
      {{"aaaaaaaaaaaaaaaaaaaa bb"}, 200, {"0-20", "21-23"}, {200, 20}},
      // A word wider than the line overflows it whole; it is cut where the
      // line is full only when its text may break inside words.
      {{"aaaaaaaaaaaaaaaaaaaaaaaaa b"}, 200, {"0-25", "26-27"}, {250, 10}},
      {{"aaaaaaaaaaaaaaaaaaaaaaaaa b"}, 200, {"0-20", "20-27"}, {200, 70}, true},
      // A line ending exactly between two runs.
      {{"aaaa bbbb ", "cccc dddd"}, 100, {"0-9", "0-9"}, {90, 90}},
      // A run of the line's trailing space alone stays with the line.
      {{"aaaa bbbb", " ", "cccc"}, 90, {"0-9", "0-4"}, {90, 40}},
      // Runs cut at line ends, some at their leading space (the head kept
      // by the line draws nothing): "aa bb|cc dd|ee|ffgg|hh".
      {{"aa bb", " cc dd ee", " ff", "gg hh"}, 50, {"0-5", "1-6", "7-9", "1-3|0-2", "3-5"}, {50, 50, 20, 40, 20}},
  };
  // Each run a line keeps draws the line's part of its text, and one that
  // the rest takes draws its own lines only, also after the paragraph was
  // composed as one line first (as when a line is tried in a wider box).
  for (const Case& c : cases) {
    for (const bool widerFirst : {false, true}) {
      SCOPED_TRACE(c.runs[0] + (widerFirst ? ", composed wider first" : ""));
      Ref<ListOfGlyphRuns> list = paragraph();
      for (const std::string& s : c.runs) {
        GlyphRunSettings settings = settingsOf(s);
        settings.breakInsideWords = c.breaksInsideWords ? 1 : 0;
        list->appendItem(add(settings).get());
      }
      if (widerFirst) {
        float width = 0;
        uft::Value point;
        ASSERT_TRUE(list->composeLine(1000, &width, nullptr, nullptr, &point, 0, 0));
      }
      std::vector<Line> got = lines(list, c.width);
      ASSERT_EQ(got.size(), c.lines.size());
      for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].spans, c.lines[k]) << "line " << k;
        EXPECT_FLOAT_EQ(got[k].width, c.widths[k]) << "line " << k;
      }
    }
  }
}

// The same paragraphs in chromium (tests/textlayout/oracle/ahem_lines.mjs):
// every line's first and last laid-out character and each character's x.
TEST_F(AhemParagraphs, LinesAndGlyphPlacesAgreeWithChromium) {
  struct Case {
    const char* name;
    float width;
    int32_t preserve;
    const char* text;
  };
  const Case cases[] = {
      {"spaces", 200, 0, "aaaa bbbb cccc dddd eeee ffff"},
      {"full-line", 200, 0, "aaaaaaaaaaaaaaaaaaaa bb"},
      {"long-word", 200, 0, "aaaaaaaaaaaaaaaaaaaaaaaaa b"},
      {"glyphs", 60, 0, "ab cd efg"},
      {"pre-start", 100, 1, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbbb"},
  };
  std::istringstream oracle(testio::readFile(BOOKENGINE_TEST_DATA "/textlayout/chromium_ahem_lines.txt"));
  std::map<std::string, std::vector<std::vector<double>>> chromium;
  for (std::string row; std::getline(oracle, row);) {
    std::istringstream fields(row);
    std::string name;
    fields >> name;
    std::vector<double> values;
    for (double v; fields >> v;) values.push_back(v);
    chromium[name].push_back(values);  // line, first, last, x...
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<ListOfGlyphRuns> list = paragraph();
    list->appendItem(run(c.text, c.preserve).get());
    std::vector<Line> got = lines(list, c.width);
    const std::vector<std::vector<double>>& want = chromium[c.name];
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
      const std::vector<double>& w = want[k];
      // Chromium names the last character; the spans end after it.
      EXPECT_EQ(got[k].spans, std::to_string(int(w[1])) + "-" + std::to_string(int(w[2]) + 1));
      ASSERT_EQ(got[k].xs.size(), w.size() - 3) << "line " << k;
      // Chromium places boxes on 1/64 px; the engine's are exact.
      for (size_t g = 0; g < got[k].xs.size(); ++g) EXPECT_NEAR(got[k].xs[g], w[3 + g], 1.0 / 32) << g;
    }
  }
}

TEST_F(AhemParagraphs, GlyphsStandOneEmApartFromTheLineStart) {
  Ref<ListOfGlyphRuns> list = paragraph();
  list->appendItem(run("ab cd efg").get());
  std::vector<Line> got = lines(list, 60);
  ASSERT_EQ(got.size(), 2u);
  // The space that ends the first line hangs and places no glyph.
  EXPECT_EQ(got[0].xs, (std::vector<float>{0, 10, 20, 30, 40}));
  EXPECT_EQ(got[1].xs, (std::vector<float>{0, 10, 20}));
}

TEST_F(AhemParagraphs, EmptyParagraphComposesOneEmptyLine) {
  Ref<ListOfGlyphRuns> list = paragraph();
  float width = -1;
  uft::Value point;
  EXPECT_TRUE(list->composeLine(200, &width, nullptr, nullptr, &point, 0, 0));
  EXPECT_EQ(width, 0);
  int32_t moved = -1;
  bool cut = true;
  Ref<ListOfGlyphRuns> rest = list->split(point, 0, &moved, &cut, 0);
  EXPECT_EQ(rest->getItemCount(), 0);
  EXPECT_EQ(moved, 0);
  EXPECT_FALSE(cut);
}

// Each split leaves the list its line's items and hands the rest on, the
// tail of a cut run first, line after line of the rests.
TEST_F(AhemParagraphs, SplitsOfRestsKeepEachLinesItems) {
  Ref<GlyphRun> a = run("aaaa ");
  Ref<GlyphRun> b = run("bbbb cccc ");
  Ref<GlyphRun> c = run("dddd");
  Ref<ListOfGlyphRuns> list = paragraph();
  for (const Ref<GlyphRun>& item : {a, b, c}) list->appendItem(item.get());
  struct Step {
    const char* line;
    int32_t moved;
    bool cut;
    std::vector<const char*> rest;  // texts of the rest's items
    LineItem* restFirst;            // the rest's first item, when not a tail
  } steps[] = {
      {"aaaa", 1, false, {"bbbb cccc ", "dddd"}, b.get()},
      {"bbbb", 1, true, {"cccc ", "dddd"}, nullptr},
      {"cccc", 1, false, {"dddd"}, c.get()},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.line);
    float width = 0;
    uft::Value point;
    ASSERT_FALSE(list->composeLine(50, &width, nullptr, nullptr, &point, 0, 0));
    EXPECT_EQ(width, 40);
    int32_t moved = -1;
    bool cut = !step.cut;
    Ref<ListOfGlyphRuns> rest = list->split(point, 0, &moved, &cut, 0);
    EXPECT_EQ(moved, step.moved);
    EXPECT_EQ(cut, step.cut);
    // The line's items stay.
    EXPECT_EQ(list->getItemCount(), step.moved);
    ASSERT_EQ(rest->getItemCount(), int32_t(step.rest.size()));
    for (size_t k = 0; k < step.rest.size(); ++k) {
      uft::Value t = static_cast<GlyphRun*>(rest->getItem(int32_t(k)).get())->getText();
      EXPECT_TRUE(uft::String::equalsCString(t, step.rest[k])) << k;
    }
    if (step.restFirst != nullptr) EXPECT_EQ(rest->getItem(0).get(), step.restFirst);
    EXPECT_EQ(rest->getItem(int32_t(step.rest.size()) - 1).get(), c.get());
    list = rest;
  }
  float width = 0;
  uft::Value point;
  EXPECT_TRUE(list->composeLine(50, &width, nullptr, nullptr, &point, 0, 0));
  EXPECT_EQ(width, 40);
}

// A paragraph composed without programs (its pages only counted) breaks
// into the same lines of the same widths as one composed to be drawn.
TEST_F(AhemParagraphs, LinesWithoutProgramsBreakAsDrawnLines) {
  struct Broken {
    float width;
    int32_t moved;
    bool cut;
    bool operator==(const Broken& o) const { return width == o.width && moved == o.moved && cut == o.cut; }
  };
  auto breaks = [&](uft::AtomIndex justification, float width, bool without) {
    Ref<ListOfGlyphRuns> list = paragraph(atoms::k_horizontal_tb, justification);
    for (const char* t : {"aaaa bbbb ", "cc dddddd e", " ff\u00ADgg hhh"}) list->appendItem(run(t).get());
    std::vector<Broken> out;
    for (int guard = 0; guard < 50 && list; ++guard) {
      list->composeWithoutPrograms(without);
      Broken b{-1, 0, false};
      uft::Value point;
      const bool last = list->composeLine(width, &b.width, nullptr, nullptr, &point, 0, 0);
      Ref<ListOfGlyphRuns> rest;
      if (!last) rest = list->split(point, 0, &b.moved, &b.cut, 0);
      for (int32_t i = 0; i < list->getItemCount(); ++i) {
        auto* glyphs = static_cast<GlyphRun*>(list->getItem(i).get());
        EXPECT_EQ(glyphs->getRenderingGlyphSets().isNull(), without) << i;
      }
      out.push_back(b);
      keep.push_back(list);
      if (last) break;
      list = rest;
    }
    return out;
  };
  for (uft::AtomIndex justification : {atoms::k_off, atoms::k_justify}) {
    for (float width : {35.0f, 55.0f, 100.0f, 400.0f}) {
      SCOPED_TRACE(testing::Message() << "justified " << (justification == atoms::k_justify) << " width " << width);
      const std::vector<Broken> drawn = breaks(justification, width, false);
      EXPECT_GT(drawn.size(), width < 400 ? 1u : 0u);
      EXPECT_TRUE(breaks(justification, width, true) == drawn);
      // Drawn again after a count, from the shaping the count kept.
      EXPECT_TRUE(breaks(justification, width, false) == drawn);
    }
  }
}

TEST_F(AhemParagraphs, CutRunKeepsItsHeadAndSharesTheText) {
  Ref<ListOfGlyphRuns> list = paragraph();
  list->appendItem(run("aaaa bbbb cccc").get());
  float width = 0;
  uft::Value point;
  ASSERT_FALSE(list->composeLine(100, &width, nullptr, nullptr, &point, 0, 0));
  int32_t moved = -1;
  bool cut = false;
  Ref<ListOfGlyphRuns> rest = list->split(point, 0, &moved, &cut, 0);
  EXPECT_TRUE(cut);
  EXPECT_EQ(moved, 1);
  ASSERT_EQ(rest->getItemCount(), 1);
  Ref<LineItem> tail = rest->getItem(0);
  uft::Value tailText = static_cast<GlyphRun*>(tail.get())->getText();
  EXPECT_TRUE(uft::String::equalsCString(tailText, "cccc"));
  // The head keeps the glyph sets of its line.
  float start = -1, end = -1, trailing = -1;
  list->getItem(0)->extent(&start, &end, &trailing);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 90);
  // The tail lives on with the rest list alone.
  runs.clear();
  list = Ref<ListOfGlyphRuns>();
  EXPECT_TRUE(rest->composeLine(100, &width, nullptr, nullptr, &point, 0, 0));
  EXPECT_EQ(width, 40);
}

TEST_F(AhemParagraphs, InlineObjectsTakeTheirWidthAndPlace) {
  Ref<ListOfGlyphRuns> list = paragraph();
  list->appendItem(run("ab ").get());
  Ref<ExternalObject> box = engine->createExternalObject(
      35, 0, atom(atoms::k_horizontal_tb), parseLocale(text("en")), 0, 0);
  list->appendItem(box.get());
  list->appendItem(run(" cd").get());
  EXPECT_FLOAT_EQ(list->getNaturalWidth(), 95);
  float width = 0;
  uft::Value point;
  EXPECT_TRUE(list->composeLine(200, &width, nullptr, nullptr, &point, 0, 0));
  EXPECT_FLOAT_EQ(width, 95);
  float start = -1, end = -1, trailing = -1;
  box->extent(&start, &end, &trailing);
  EXPECT_FLOAT_EQ(start, 30);
  EXPECT_FLOAT_EQ(end, 65);
}

TEST_F(AhemParagraphs, WidthEstimateCountsHalfAnEmAByte) {
  Ref<ListOfGlyphRuns> list = paragraph();
  GlyphRunSettings word = settingsOf("aaaa");  // 4 bytes: 20 px
  word.breakInsideWords = 1;
  list->appendItem(add(word).get());
  Ref<ExternalObject> box = engine->createExternalObject(
      35, 3, atom(atoms::k_horizontal_tb), parseLocale(text("en")), 0, 0);
  list->appendItem(box.get());
  struct Case {
    uint32_t n;
    float w;
    bool wider;
  };
  const Case cases[] = {{1, 54, true}, {1, 55, false}, {5, 11, false}, {5, 10.9f, true}};
  for (const Case& c : cases) EXPECT_EQ(list->isWiderThan(c.n, c.w), c.wider) << c.n << " x " << c.w;
  // The natural width is the whole paragraph's, also for a rest, and asking
  // for it leaves the line composition where it was: the object may not
  // break from the word, which is cut at the full line.
  float width = 0;
  uft::Value point;
  EXPECT_FALSE(list->composeLine(30, &width, nullptr, nullptr, &point, 0, 0));
  int32_t moved = 0;
  bool cut = false;
  Ref<ListOfGlyphRuns> rest = list->split(point, 0, &moved, &cut, 0);
  EXPECT_FLOAT_EQ(rest->getNaturalWidth(), 75);
  EXPECT_TRUE(rest->composeLine(100, &width, nullptr, nullptr, &point, 0, 0));
  EXPECT_FLOAT_EQ(width, 45);
}

TEST_F(AhemParagraphs, WidthEstimateTakesOffObjectsOfNegativeWidth) {
  // 25 + 20 - 15 + 5 px: the runs before the object pass 35 px, the whole
  // does not, on the paragraph and on the rest after its first line.
  Ref<ListOfGlyphRuns> list = paragraph();
  list->appendItem(run("aaaa ").get());
  list->appendItem(run("bbbb").get());
  Ref<ExternalObject> box =
      engine->createExternalObject(-15, 0, atom(atoms::k_horizontal_tb), parseLocale(text("en")), 0, 0);
  list->appendItem(box.get());
  list->appendItem(run("c").get());
  EXPECT_FALSE(list->isWiderThan(1, 35));
  EXPECT_TRUE(list->isWiderThan(1, 34.9f));
  float width = 0;
  uft::Value point;
  ASSERT_FALSE(list->composeLine(50, &width, nullptr, nullptr, &point, 0, 0));
  int32_t moved = 0;
  bool cut = false;
  Ref<ListOfGlyphRuns> rest = list->split(point, 0, &moved, &cut, 0);
  ASSERT_EQ(moved, 1);
  EXPECT_FALSE(rest->isWiderThan(1, 10));
  EXPECT_TRUE(rest->isWiderThan(1, 9.9f));
  // An object of no defined width leaves the whole sum undefined, which is
  // never wider, though the runs before it pass the limit.
  Ref<ListOfGlyphRuns> undefined = paragraph();
  undefined->appendItem(run("aaaa ").get());
  undefined->appendItem(run("bbbb").get());
  Ref<ExternalObject> nan = engine->createExternalObject(std::numeric_limits<float>::quiet_NaN(), 0,
                                                         atom(atoms::k_horizontal_tb), parseLocale(text("en")), 0, 0);
  undefined->appendItem(nan.get());
  EXPECT_FALSE(undefined->isWiderThan(1, 35));
}

TEST_F(AhemParagraphs, TabsGoToTheNextStop) {
  struct Case {
    const char* text;
    float tabStart;
    float tabInterval;
    float width;
  };
  // tabStart 12 and no interval: a tab before 12 goes to 12; a later one
  // finds no stop (and stays a plain space-like advance).
  const Case cases[] = {
      {"a\tb", 12, 0, 22},
      {"a\tb", 0, 0, 0},  // no stops: the run's own tab advance
      {"aaa\tb", 12, 20, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Ref<ListOfGlyphRuns> list = paragraph();
    list->appendItem(run(c.text).get());
    std::vector<Line> got = lines(list, 200, c.tabStart, c.tabInterval);
    ASSERT_EQ(got.size(), 1u);
    if (c.width > 0) {
      EXPECT_FLOAT_EQ(got[0].width, c.width);
    }
  }
}

TEST_F(AhemParagraphs, PreservedStretchAtLineStartIsSetWhole) {
  Ref<ListOfGlyphRuns> list = paragraph();
  list->appendItem(run("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbbb", 1).get());
  std::vector<Line> got = lines(list, 100);
  ASSERT_FALSE(got.empty());
  EXPECT_GT(got[0].width, 100);
}

TEST_F(AhemParagraphs, ALongSourceMapSplitsAtTheFirstLine) {
  // Forty words, each of which lost one of its two spaces: a map of 81
  // counts, split after the second word.
  std::string text;
  std::vector<uft::Value> counts{uft::Value::fromInt(0)};
  for (int i = 0; i < 40; ++i) {
    text += "aaaa ";
    counts.push_back(uft::Value::fromInt(5));
    counts.push_back(uft::Value::fromInt(1));
  }
  Ref<ListOfGlyphRuns> list = paragraph();
  list->appendItem(run(text, 0, uft::Tuple::fromArray(counts.data(), counts.size())).get());
  std::vector<Line> got = lines(list, 100);
  ASSERT_EQ(got.size(), 20u);
  // The second line's first word is the third of the source, after two
  // removed spaces.
  EXPECT_EQ(got[1].spans.substr(0, got[1].spans.find('-')), "12");
}

TEST_F(AhemParagraphs, TextThatDoesNotWrapStaysOnOneLine) {
  // White-space nowrap: spaces are collapsed, not kept, and no line breaks.
  GlyphRunSettings settings = settingsOf("aaaa bbbb cccc");
  settings.noWrap = 1;
  Ref<ListOfGlyphRuns> list = paragraph();
  list->appendItem(add(settings).get());
  std::vector<Line> got = lines(list, 60);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].width, 140);
}

TEST_F(AhemParagraphs, SourceMapsSplitWithTheRun) {
  // Source "aaaa  bbbb cccc" from offset 7: the run's text lost one of the
  // two spaces (5 bytes taken, 1 skipped, 9 taken, none skipped).
  uft::Value values[] = {uft::Value::fromInt(7), uft::Value::fromInt(5), uft::Value::fromInt(1),
                         uft::Value::fromInt(9), uft::Value::fromInt(0)};
  uft::Value map = uft::Tuple::fromArray(values, 4);
  uft::Value odd = uft::Tuple::fromArray(values, 5);
  Ref<ListOfGlyphRuns> list = paragraph();
  list->appendItem(run("aaaa bbbb cccc", 0, odd).get());
  float width = 0;
  uft::Value point;
  ASSERT_FALSE(list->composeLine(100, &width, nullptr, nullptr, &point, 0, 0));
  uft::Value headSets = static_cast<GlyphRun*>(list->getItem(0).get())->getRenderingGlyphSets();
  const GlyphSetListAccessor* heads = glyphSetListAccessorOf(headSets);
  // Cluster 5 ("b") starts at run byte 5, source offset 7 + 5 + 1.
  EXPECT_EQ(heads->getTextOffsetOfCluster(headSets, 5, 0, 0, false, 0), 13);
  int32_t moved = 0;
  bool cut = false;
  Ref<ListOfGlyphRuns> rest = list->split(point, 0, &moved, &cut, 0);
  ASSERT_TRUE(cut);
  ASSERT_TRUE(rest->composeLine(100, &width, nullptr, nullptr, &point, 0, 0));
  uft::Value tailSets = static_cast<GlyphRun*>(rest->getItem(0).get())->getRenderingGlyphSets();
  const GlyphSetListAccessor* tails = glyphSetListAccessorOf(tailSets);
  // "cccc" starts at run byte 10 of the whole run, source offset 18.
  EXPECT_EQ(tails->getTextOffsetOfCluster(tailSets, 0, 0, 0, false, 0), 18);
  // A map of an even number of elements is not kept.
  Ref<ListOfGlyphRuns> other = paragraph();
  other->appendItem(run("aaaa", 0, map).get());
  ASSERT_TRUE(other->composeLine(100, &width, nullptr, nullptr, &point, 0, 0));
  uft::Value plain = static_cast<GlyphRun*>(other->getItem(0).get())->getRenderingGlyphSets();
  EXPECT_EQ(glyphSetListAccessorOf(plain)->getTextOffsetOfCluster(plain, 1, 0, 0, false, 0), 1);
}

TEST_F(AhemParagraphs, GlyphSetQueriesOutsideTheSetAreSafe) {
  Ref<ListOfGlyphRuns> list = paragraph();
  list->appendItem(run("abc").get());
  float width = 0;
  uft::Value point;
  ASSERT_TRUE(list->composeLine(100, &width, nullptr, nullptr, &point, 0, 0));
  uft::Value sets = static_cast<GlyphRun*>(list->getItem(0).get())->getRenderingGlyphSets();
  const GlyphSetListAccessor* lists = glyphSetListAccessorOf(sets);
  ASSERT_EQ(lists->getGlyphSetCount(sets), 1);
  EXPECT_TRUE(lists->getGlyphSet(sets, 1).isNull());
  EXPECT_EQ(lists->getClusterCount(sets), 3);
  EXPECT_EQ(lists->getTextOffsetOfCluster(sets, 3, 0, 0, false, 0), 3);
  EXPECT_EQ(lists->getTextOffsetOfCluster(sets, 4, 0, 0, false, 0), -1);
  float dx = 1, dy = 1;
  EXPECT_EQ(lists->getClusterOfTextOffset(sets, 1, &dx, &dy), 1);
  EXPECT_EQ(dx, 0);
  uft::Value set = lists->getGlyphSet(sets, 0);
  const GlyphSetAccessor* glyphs = glyphSetAccessorOf(set);
  EXPECT_EQ(glyphs->getGlyphCount(set), 3);
  EXPECT_EQ(glyphs->getGlyphID(set, 3), 0u);
  EXPECT_EQ(glyphs->getGlyphX(set, -1), 0);
  EXPECT_EQ(glyphs->getClusterLeadingX(set, 1), 10);
  EXPECT_EQ(glyphs->getClusterLeadingX(set, 7), -3.4028235e38f);
  EXPECT_EQ(glyphs->getClusterBottom(set, 7), 3.4028235e38f);
  EXPECT_EQ(glyphs->getOrientation(set), 0);  // horizontal text lies along its line
  // Neither interface is answered by other values.
  EXPECT_EQ(glyphSetListAccessorOf(text("abc")), nullptr);
  EXPECT_EQ(glyphSetAccessorOf(sets), nullptr);
  EXPECT_EQ(glyphSetListAccessorOf(uft::Value()), nullptr);
}

// The runs of one line in a row: a font value repeated, a font equal to it
// that is another value, a larger size, another face, and a font repeated
// across an inline object. Whatever font the run before it had, each run's
// glyph sets are set at the size of its own font, and their box and font
// metrics reach from that font's ascent to its descent at that size.
TEST_F(AhemParagraphs, EachRunsGlyphSetsTakeItsOwnFontsSizeAndMetrics) {
  const std::string mono = testio::readFile(BOOKENGINE_CORPUS_DIR "/fonts/UbuntuMono-R.ttf");
  ASSERT_FALSE(mono.empty());
  textlayout_test::addFace(context, "Mono", mono.data(), mono.size(), "file:///UbuntuMono-R.ttf");
  const uft::Value twin = fontOfSize(10);
  ASSERT_FALSE(twin == font);  // equal fonts, separate values
  const uft::Value large = fontOfSize(20);
  const uft::Value monoLarge = textlayout_test::cssFont(context, "Mono", uft::Value::fromDouble(20));
  struct Case {
    const char* what;
    uft::Value font;
    float size;
    bool afterObject;
  };
  const Case cases[] = {
      {"the first run", font, 10, false},
      {"the same font value", font, 10, false},
      {"an equal font of another value", twin, 10, false},
      {"a larger size", large, 20, false},
      {"another face", monoLarge, 20, false},
      {"the same font after an inline object", monoLarge, 20, true},
  };
  Ref<ListOfGlyphRuns> list = paragraph();
  std::vector<Ref<ExternalObject>> objects;
  for (const Case& c : cases) {
    if (c.afterObject) {
      objects.push_back(
          engine->createExternalObject(15, 0, atom(atoms::k_horizontal_tb), parseLocale(text("en")), 0, 0));
      list->appendItem(objects.back().get());
    }
    GlyphRunSettings settings = settingsOf("ab");
    settings.font = c.font;
    list->appendItem(add(settings).get());
  }
  float width = 0;
  uft::Value point;
  ASSERT_TRUE(list->composeLine(1000, &width, nullptr, nullptr, &point, 0, 0));
  ASSERT_EQ(runs.size(), std::size(cases));
  for (size_t k = 0; k < runs.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.what);
    float ascent = 0, descent = 0, gap = 0;
    getFontVerticalMetrics(c.font, engine, &ascent, &descent, &gap);
    ASSERT_LT(ascent, 0);  // the font was loaded
    int32_t sets = 0;
    EXPECT_TRUE(forEachGlyphSet(*runs[k], [&](const uft::Value& set, const GlyphSetAccessor& glyphs) {
      ++sets;
      EXPECT_FLOAT_EQ(glyphs.getGlyphMatrix(set)[0], c.size);
      const float* box = glyphs.getBoundingBox(set);
      EXPECT_FLOAT_EQ(box[1], ascent);
      EXPECT_FLOAT_EQ(box[3], descent);
      float setAscent = 0, setDescent = 0, setGap = 0;
      glyphs.getFontMetrics(set, &setAscent, &setDescent, &setGap);
      EXPECT_FLOAT_EQ(setAscent, ascent);
      EXPECT_FLOAT_EQ(setDescent, descent);
    }));
    EXPECT_EQ(sets, 1);
  }
}

// Text of mixed orientation: in a vertical line wide and fullwidth
// characters stand upright (a quarter turn against the line) and the others
// lie along it; in a horizontal line nothing turns.
TEST_F(AhemParagraphs, WideCharactersStandUprightInVerticalLines) {
  const struct {
    uft::AtomIndex writingMode;
    std::vector<int32_t> orientations;  // of each glyph of "a\u3042\uFF21b"
  } cases[] = {
      {atoms::k_vertical_rl, {0, 1, 1, 0}},
      {atoms::k_horizontal_tb, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.writingMode);
    Ref<ListOfGlyphRuns> list = paragraph(c.writingMode);
    GlyphRunSettings settings = settingsOf(
        "a\xE3\x81\x82\xEF\xBC\xA1"
        "b");
    settings.writingMode = atom(c.writingMode);
    list->appendItem(add(settings).get());
    float width = 0;
    uft::Value point;
    ASSERT_TRUE(list->composeLine(200, &width, nullptr, nullptr, &point, 0, 0));
    std::vector<int32_t> got;
    ASSERT_TRUE(forEachGlyphSet(*static_cast<GlyphRun*>(list->getItem(0).get()),
                                [&got](const uft::Value& set, const GlyphSetAccessor& glyphs) {
                                  got.insert(got.end(), size_t(glyphs.getGlyphCount(set)), glyphs.getOrientation(set));
                                }));
    EXPECT_EQ(got, c.orientations);
  }
}

TEST_F(AhemParagraphs, SoftHyphensBreakWordsThatDoNotFit) {
  struct Case {
    const char* text;
    int32_t mode;
    uft::AtomIndex justification;
    float width;
    std::vector<std::string> lines;
    std::vector<float> widths;
  };
  // Each soft hyphen is a break that shows a hyphen, in ragged and in
  // justified lines, in explicit and automatic mode.
  const char* shy3 = "aaa\xC2\xAD" "bbb\xC2\xAD" "ccc\xC2\xAD" "ddd";
  const char* shy2 = "aa aaa\xC2\xAD" "bbb\xC2\xAD" "ccc";
  const Case cases[] = {
      // A word wider than the whole line breaks at its soft hyphens too.
      {shy3, 1, atoms::k_off, 40, {"0-5", "5-10", "10-15", "15-18"}, {40, 40, 40, 30}},
      {shy2, 1, atoms::k_off, 80, {"0-8", "8-16"}, {70, 60}},
      {shy2, 1, atoms::k_justify, 80, {"0-8", "8-16"}, {80, 60}},
      // Without hyphenation the soft hyphens break nothing: the word
      // overflows the line whole.
      {shy2, 0, atoms::k_justify, 80, {"0-2", "3-16"}, {80, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " mode " << c.mode << " width " << c.width);
    GlyphRunSettings settings = settingsOf(c.text);
    settings.hyphenationMode = c.mode;
    Ref<ListOfGlyphRuns> list = paragraph(atoms::k_horizontal_tb, c.justification);
    list->appendItem(add(settings).get());
    std::vector<Line> got = lines(list, c.width);
    ASSERT_EQ(got.size(), c.lines.size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].spans, c.lines[k]) << "line " << k;
      EXPECT_FLOAT_EQ(got[k].width, c.widths[k]) << "line " << k;
    }
  }
}

// A paragraph collected again from the same items once no list of the
// earlier one is left (the layout moved it to the next page after setting
// its first line there) takes over the earlier preparation, the hyphen of
// that line put back, and sets the lines a paragraph prepared anew sets, at
// the old width, a new one and one that takes the whole paragraph. Other
// content or settings, annotations on either list, or an earlier list still
// alive leave the paragraph to prepare its own run.
TEST_F(AhemParagraphs, ParagraphCollectedAgainTakesOverTheDroppedPreparation) {
  // The automatic rows hyphenate with the English dictionary.
  const std::string folder = textlayout_test::resourceFolder(false);
  if (!folder.empty()) textlayout_test::installFolderResources(folder);
  struct Text {
    std::string bytes;
    int32_t mode;  // hyphenation
  };
  struct Setup {
    std::vector<Text> texts;
    uft::AtomIndex justification = atoms::k_off;
    double size = 10;
    const char* locale = "en";
    float letterSpacing = 0;
    uft::AtomIndex lineBreak = atoms::k_normal;
    uft::AtomIndex writingMode = atoms::k_horizontal_tb;
    float box = -1;     // width of an inline box after the texts; none when negative
    bool ruby = false;  // the last text is the base of a ruby wider than it
  };
  const std::string first =
      "aa aaa\xC2\xAD"
      "bbb\xC2\xAD"
      "ccc";
  Setup base;
  base.texts = {{first, 1}, {" dddd eeee", 1}};
  const auto with = [&base](auto change) {
    Setup s = base;
    change(s);
    return s;
  };
  // Automatic hyphenation adds the hyphen as an item of its own.
  const Setup automatic = with([](Setup& s) { s.texts = {{"aa hyphenation", 2}, {" dddd eeee", 2}}; });
  // A ruby base is never hyphenated.
  const Setup plainLast = with([](Setup& s) { s.texts[1].mode = 0; });
  const Setup rubyLast = with([](Setup& s) {
    s.texts[1].mode = 0;
    s.ruby = true;
  });
  const Setup boxed = with([](Setup& s) { s.box = 10; });
  struct Case {
    const char* name;
    Setup earlier;
    Setup again;
    bool earlierKept;
    bool taken;
  };
  const Case cases[] = {
      {"same", base, base, false, true},
      {"same, automatic hyphens", automatic, automatic, false, true},
      {"same box", boxed, boxed, false, true},
      {"earlier list alive", base, base, true, false},
      {"other text", base, with([](Setup& s) { s.texts[1].bytes = " dddd ffff"; }), false, false},
      {"fewer items", base, with([](Setup& s) { s.texts.pop_back(); }), false, false},
      {"justified", base, with([](Setup& s) { s.justification = atoms::k_justify; }), false, false},
      {"other size", base, with([](Setup& s) { s.size = 12; }), false, false},
      {"other locale", base, with([](Setup& s) { s.locale = "fr"; }), false, false},
      {"other hyphenation", base, with([](Setup& s) { s.texts[0].mode = 2; }), false, false},
      {"letter-spacing", base, with([](Setup& s) { s.letterSpacing = 2; }), false, false},
      {"strict line breaks", base, with([](Setup& s) { s.lineBreak = atoms::k_strict; }), false, false},
      {"vertical", base, with([](Setup& s) { s.writingMode = atoms::k_vertical_rl; }), false, false},
      {"wider box", boxed, with([](Setup& s) { s.box = 20; }), false, false},
      {"annotated again", plainLast, rubyLast, false, false},
      {"annotated before", rubyLast, plainLast, false, false},
  };
  // The layout gives the runs of one style the same font and locale.
  const std::map<double, uft::Value> fonts = {{10, font}, {12, fontOfSize(12)}};
  std::map<std::string, uft::Value> locales;
  for (const char* tag : {"en", "fr"}) locales[tag] = parseLocale(text(tag));
  std::vector<Ref<ExternalObject>> objects;
  const auto collect = [&](const Setup& s) {
    const uft::Value locale = locales.at(s.locale);
    Ref<ListOfGlyphRuns> list =
        engine->createListOfGlyphRuns(atom(s.justification), context, atom(s.writingMode), atom(s.lineBreak), locale);
    for (size_t i = 0; i < s.texts.size(); ++i) {
      GlyphRunSettings settings = settingsOf(s.texts[i].bytes);
      settings.hyphenationMode = s.texts[i].mode;
      settings.font = fonts.at(s.size);
      settings.locale = locale;
      settings.letterSpacing = s.letterSpacing;
      settings.writingMode = atom(s.writingMode);
      if (!s.ruby || i + 1 < s.texts.size()) {
        list->appendItem(add(settings).get());
        continue;
      }
      Ref<Annotation> ruby = list->beginAnnotation();
      ruby->setKind(0);
      ruby->appendBase(add(settings).get(), 0);
      ruby->appendAnnotationText(run("rubyrubyrubyruby").get(), uft::Value::fromInt(1));
      ruby->finish();
      list->finishAnnotations();
    }
    if (s.box >= 0) {
      objects.push_back(engine->createExternalObject(s.box, 0, atom(s.writingMode), locale, 0, 0));
      list->appendItem(objects.back().get());
    }
    return list;
  };
  const auto runOf = [](const Ref<ListOfGlyphRuns>& list) {
    return &static_cast<cts::QualityParagraph&>(*list).paragraph();
  };
  for (const Case& c : cases) {
    if (c.earlier.texts[0].mode == 2 && folder.empty()) {
      std::cout << "skipped \"" << c.name << "\": hyphen packages or python3 missing\n";
      continue;
    }
    for (const float width : {80.0f, 60.0f, 1000.0f}) {
      SCOPED_TRACE(::testing::Message() << c.name << " at " << width);
      uft::Value preparation;
      const cts::ParagraphRun* earlierRun = nullptr;
      Ref<ListOfGlyphRuns> kept;
      {
        Ref<ListOfGlyphRuns> earlier = collect(c.earlier);
        EXPECT_TRUE(earlier->preparation().isNull());
        float lineWidth = 0;
        uft::Value point;
        ASSERT_FALSE(earlier->composeLine(80, &lineWidth, nullptr, nullptr, &point, 0, 0));
        int32_t moved = 0;
        bool cut = false;
        Ref<ListOfGlyphRuns> rest = earlier->split(point, 0, &moved, &cut, 0);
        preparation = rest->preparation();
        ASSERT_FALSE(preparation.isNull());
        earlierRun = runOf(rest);
        // The first line of a paragraph taken over ends with a hyphen, which
        // the run holds since.
        if (c.taken) ASSERT_GT(cts::TextRun::itemCount(earlierRun->run), earlierRun->shapedCount);
        if (c.earlierKept) kept = rest;
        runs.clear();
        objects.clear();
      }
      Ref<ListOfGlyphRuns> again = collect(c.again);
      again->takePreparation(preparation);
      preparation = uft::Value();
      EXPECT_EQ(runOf(again) == earlierRun, c.taken);
      const std::vector<Line> got = lines(again, width);
      const std::vector<Line> want = lines(collect(c.again), width);
      ASSERT_EQ(got.size(), want.size());
      for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].spans, want[k].spans) << "line " << k;
        EXPECT_EQ(got[k].width, want[k].width) << "line " << k;
        EXPECT_EQ(got[k].xs, want[k].xs) << "line " << k;
      }
    }
  }
}

TEST_F(AhemParagraphs, CombinedTextNestsIntoOneItem) {
  Ref<ListOfGlyphRuns> list = paragraph(atoms::k_vertical_rl);
  const std::pair<int32_t, const char*> parts[] = {{2, "12"}, {1, "34"}, {2, "567"}};
  for (const auto& [mode, digits] : parts) {
    GlyphRunSettings settings = settingsOf(digits);
    settings.writingMode = atom(atoms::k_vertical_rl);
    settings.combineMode = mode;
    list->appendItem(add(settings).get());
  }
  // The third run closes the first group (one nested item) and opens one.
  EXPECT_EQ(list->getCharacterCount(), 4);
  Ref<ExternalObject> box = engine->createExternalObject(
      5, 0, atom(atoms::k_vertical_rl), parseLocale(text("en")), 0, 0);
  list->appendItem(box.get());
  EXPECT_EQ(list->getCharacterCount(), 3);
  float width = 0;
  uft::Value point;
  EXPECT_TRUE(list->composeLine(200, &width, nullptr, nullptr, &point, 0, 0));
}

TEST_F(AhemParagraphs, CombinedTextWithBrokenBytesLeavesTheFontAlone) {
  // The run refuses the malformed text; the group is then not nested, and
  // the paragraph composes as one empty line.
  Ref<ListOfGlyphRuns> list = paragraph(atoms::k_vertical_rl);
  for (const char* bytes : {"ab", "\x7F\x13\xBC\x89"}) {
    GlyphRunSettings settings = settingsOf(bytes);
    settings.writingMode = atom(atoms::k_vertical_rl);
    settings.combineMode = 1;
    list->appendItem(add(settings).get());
  }
  float width = -1;
  uft::Value point;
  EXPECT_TRUE(list->composeLine(200, &width, nullptr, nullptr, &point, 0, 0));
  EXPECT_EQ(width, 0);
  // The font still sets text.
  Ref<ListOfGlyphRuns> other = paragraph();
  other->appendItem(run("abc").get());
  EXPECT_TRUE(other->composeLine(200, &width, nullptr, nullptr, &point, 0, 0));
  EXPECT_EQ(width, 30);
}

TEST_F(AhemParagraphs, EmphasisMarksTakeOneBaseCharacterEach) {
  struct Case {
    const char* base;
    int32_t marks;
    std::vector<std::pair<int32_t, int32_t>> bases;  // base range of each annotation
    std::vector<float> markX;  // where each mark is drawn after composition
  };
  // Soft hyphens and spaces between base characters are skipped (a soft
  // hyphen right after a base joins its range); marks beyond the base
  // characters keep an empty base.
  const Case cases[] = {
      {"abc", 3, {{0, 1}, {1, 2}, {2, 3}}, {2.5f, 12.5f, 22.5f}},
      {"a\xC2\xAD" "b c", 3, {{0, 2}, {2, 3}, {4, 5}}, {2.5f, 12.5f, 32.5f}},
      {"ab", 3, {{0, 1}, {1, 2}, {0, 0}}, {2.5f, 12.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    Ref<ListOfGlyphRuns> list = paragraph();
    Ref<Annotation> marks = list->beginAnnotation();
    marks->setKind(1);
    marks->appendBase(run(c.base).get(), 0);
    for (int32_t k = 0; k < c.marks; ++k) marks->appendAnnotationText(run("\xE2\x80\xA2").get(), uft::Value::fromInt(k));
    marks->finish();
    list->finishAnnotations();
    ASSERT_EQ(list->getAnnotationCount(), int32_t(c.bases.size()));
    for (int32_t k = 0; k < list->getAnnotationCount(); ++k) {
      Ref<Annotation> a = list->getAnnotation(k);
      EXPECT_EQ(a->getTextCount(), 1) << k;
      EXPECT_EQ(a->getTextValue(0).asInt(), k) << k;
      const auto* quality = static_cast<const cts::QualityAnnotation*>(a.get());
      EXPECT_EQ(std::make_pair(quality->baseStart(), quality->baseEnd()), c.bases[size_t(k)]) << k;
    }
    float width = 0;
    uft::Value point;
    EXPECT_TRUE(list->composeLine(200, &width, nullptr, nullptr, &point, 0, 0));
    // Each mark (5 wide) is centred over its character (10 wide); one
    // without a base is not placed.
    for (int32_t k = 0; k < list->getAnnotationCount(); ++k) {
      float x = -1, y = -1;
      list->getAnnotation(k)->getTextPosition(0, &x, &y);
      EXPECT_FLOAT_EQ(x, c.markX[size_t(k)]) << k;
    }
  }
}

TEST_F(AhemParagraphs, RubyKeepsItsTextAndGroup) {
  Ref<ListOfGlyphRuns> list = paragraph();
  list->appendItem(run("x ").get());
  Ref<Annotation> ruby = list->beginAnnotation();
  ruby->setKind(0);
  ruby->setPlacement(0x300);  // no such code: nothing changes
  ruby->appendBase(run("base").get(), 0);
  ruby->appendBase(run("more").get(), 7);
  ruby->appendBase(run("again").get(), 9);
  Ref<GlyphRun> text = run("ru");
  ruby->appendAnnotationText(text.get(), uft::Value::fromInt(42));
  ruby->finish();
  list->finishAnnotations();
  EXPECT_EQ(ruby->getGroup(), 7);
  EXPECT_EQ(ruby->getTextCount(), 1);
  EXPECT_EQ(ruby->getTextRun(0).get(), text.get());
  EXPECT_TRUE(ruby->getTextRun(1).get() == nullptr);
  float x = -1, y = -1;
  ruby->getTextPosition(0, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  float width = 0;
  uft::Value point;
  EXPECT_TRUE(list->composeLine(500, &width, nullptr, nullptr, &point, 0, 0));
  EXPECT_FLOAT_EQ(width, 150);
  // The text is placed at the start of its base, after "x ".
  ruby->getTextPosition(0, &x, &y);
  EXPECT_FLOAT_EQ(x, 20);
  list->prepareAnnotationGlyphSets(width);
}

TEST_F(AhemParagraphs, WiderRubyWidensItsBase) {
  Ref<ListOfGlyphRuns> list = paragraph();
  list->appendItem(run("x ").get());
  Ref<Annotation> ruby = list->beginAnnotation();
  ruby->setKind(0);
  ruby->appendBase(run("ab").get(), 0);
  ruby->appendAnnotationText(run("ruby").get(), uft::Value::fromInt(1));
  ruby->finish();
  list->appendItem(run(" y").get());
  list->finishAnnotations();
  float width = 0;
  uft::Value point;
  EXPECT_TRUE(list->composeLine(500, &width, nullptr, nullptr, &point, 0, 0));
  // "ruby" (40) over "ab" (20): the base is set 40 wide, the rest after it;
  // the text starts with its base.
  EXPECT_FLOAT_EQ(width, 80);
  float x = -1, y = -1;
  ruby->getTextPosition(0, &x, &y);
  EXPECT_FLOAT_EQ(x, 20);
}

// A line end inside a ruby base divides its text runs between the lines:
// each run stays whole, with the part of the base nearest its share of
// the text (white space not counted), and the rest of the paragraph holds
// the rest of the base with the runs that go on there, placed over it on
// its own line.
TEST_F(AhemParagraphs, RubyDividedByALineEndGoesOnWithTheRest) {
  for (const float width : {60.0f, 500.0f}) {
    SCOPED_TRACE(width);
    Ref<ListOfGlyphRuns> list = paragraph();
    list->appendItem(run("x ").get());
    Ref<Annotation> ruby = list->beginAnnotation();
    ruby->setKind(0);
    ruby->appendBase(run("abc de").get(), 0);
    Ref<GlyphRun> first = run("p");
    Ref<GlyphRun> second = run("qq");
    ruby->appendAnnotationText(first.get(), uft::Value::fromInt(1));
    ruby->appendAnnotationText(second.get(), uft::Value::fromInt(2));
    ruby->finish();
    list->finishAnnotations();
    float lineWidth = 0;
    uft::Value point;
    const bool whole = list->composeLine(width, &lineWidth, nullptr, nullptr, &point, 0, 0);
    float x = -1, y = -1;
    ruby->getTextPosition(0, &x, &y);
    EXPECT_FLOAT_EQ(x, 20);  // over "abc", after "x "
    if (whole) {
      // On one line both runs stand over the whole base.
      EXPECT_EQ(width, 500);
      EXPECT_EQ(ruby->getTextCount(), 2);
      continue;
    }
    // "x abc " on the first line: "de" goes on with "qq" over it, a line
    // end before the space and one after it dividing the text alike.
    int32_t kept = 0;
    bool cut = false;
    Ref<ListOfGlyphRuns> rest = list->split(point, 0, &kept, &cut, 0);
    ASSERT_TRUE(rest);
    EXPECT_TRUE(cut);
    ASSERT_EQ(ruby->getTextCount(), 1);
    EXPECT_EQ(ruby->getTextRun(0).get(), first.get());
    ASSERT_EQ(rest->getAnnotationCount(), 1);
    Ref<Annotation> goesOn = rest->getAnnotation(0);
    ASSERT_EQ(goesOn->getTextCount(), 1);
    EXPECT_EQ(goesOn->getTextRun(0).get(), second.get());
    EXPECT_EQ(goesOn->getTextValue(0), uft::Value::fromInt(2));
    EXPECT_TRUE(rest->composeLine(width, &lineWidth, nullptr, nullptr, &point, 0, 0));
    EXPECT_FLOAT_EQ(lineWidth, 20);
    goesOn->getTextPosition(0, &x, &y);
    EXPECT_FLOAT_EQ(x, 0);
    rest->prepareAnnotationGlyphSets(lineWidth);
    EXPECT_FALSE(second->getRenderingGlyphSets().isNull());
  }
}

TEST_F(AhemParagraphs, GlyphSetsPaintThroughTheirFacesProgram) {
  Ref<ListOfGlyphRuns> list = paragraph();
  list->appendItem(run("X").get());
  float width = 0;
  uft::Value point;
  ASSERT_TRUE(list->composeLine(100, &width, nullptr, nullptr, &point, 0, 0));
  uft::Value sets = static_cast<GlyphRun*>(list->getItem(0).get())->getRenderingGlyphSets();
  uft::Value set = glyphSetListAccessorOf(sets)->getGlyphSet(sets, 0);
  const GlyphSetAccessor* glyphs = glyphSetAccessorOf(set);
  quorrin::RCPtr<quorrin::fonts::FontProgram> program = glyphs->getRenderingFont(set);
  ASSERT_TRUE(program);
  const float* m = glyphs->getGlyphMatrix(set);
  quorrin::RCPtr<quorrin::fonts::GlyphRenderer> renderer =
      program->renderer(quorrin::imaging::Matrix{m[0], m[1], m[2], -m[3], 0, 0});
  // Ahem's X is the em square from 0.8 em above the baseline to 0.2 below.
  const quorrin::fonts::GlyphBitmap* bitmap =
      renderer->renderGlyph(*program, glyphs->getGlyphID(set, 0), 0, nullptr);
  EXPECT_EQ(bitmap->x0, 0);
  EXPECT_EQ(bitmap->y0, -8);
  EXPECT_EQ(bitmap->x1, 10);
  EXPECT_EQ(bitmap->y1, 2);
  int32_t full = 0;
  for (int32_t i = 0; i < bitmap->width() * bitmap->height(); ++i) full += bitmap->pixels()[i] == 255;
  EXPECT_EQ(full, 100);
}

TEST_F(AhemParagraphs, JapaneseStrictnessKeepsSmallKanaOffTheLineStart) {
  // あああぁあ in lines of three: the normal rules may start a line with the
  // small ぁ, the strict ones (and "auto") may not.
  struct Case {
    uft::AtomIndex lineBreak;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {atoms::k_normal, {"0-9", "9-15"}},
      {atoms::k_strict, {"0-6", "6-15"}},
      {atoms::k_auto, {"0-6", "6-15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(uft::predefinedAtomText(c.lineBreak));
    const uft::Value ja = parseLocale(text("ja"));
    Ref<ListOfGlyphRuns> list = engine->createListOfGlyphRuns(
        atom(atoms::k_off), context, atom(atoms::k_horizontal_tb), atom(c.lineBreak), ja);
    GlyphRunSettings settings = settingsOf("\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x81\xE3\x81\x82");
    settings.locale = ja;
    list->appendItem(add(settings).get());
    std::vector<Line> got = lines(list, 30);
    ASSERT_EQ(got.size(), c.lines.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k].spans, c.lines[k]) << "line " << k;
  }
}

TEST_F(AhemParagraphs, CaretsMapBetweenOffsetsAndPoints) {
  Ref<ListOfGlyphRuns> list = paragraph();
  list->appendItem(run("ab cd").get());
  float width = 0;
  uft::Value point;
  ASSERT_TRUE(list->composeLine(200, &width, nullptr, nullptr, &point, 0, 0));
  uft::Value sets = static_cast<GlyphRun*>(list->getItem(0).get())->getRenderingGlyphSets();
  const GlyphSetListAccessor* lists = glyphSetListAccessorOf(sets);
  uft::Value set = lists->getGlyphSet(sets, 0);
  const GlyphSetAccessor* glyphs = glyphSetAccessorOf(set);
  ASSERT_EQ(lists->getClusterCount(sets), 5);
  // Clusters are 10 px wide, from 8 above the baseline to 2 below.
  EXPECT_EQ(glyphs->getClusterTop(set, 0), -8);
  EXPECT_EQ(glyphs->getClusterBottom(set, 0), 2);
  const float* box = glyphs->getBoundingBox(set);
  EXPECT_EQ(box[0], 0);
  EXPECT_EQ(box[2], 50);
  EXPECT_EQ(glyphs->getEndX(set), 50);
  struct Hit {
    float x, y;
    int32_t cluster;
    float dx;
  };
  const Hit hits[] = {{15, 0, 1, 5}, {0, 0, 0, 0}, {49, 1, 4, 9}, {-5, 0, 0, -5}};
  for (const Hit& h : hits) {
    float dx = 0, dy = 0;
    EXPECT_EQ(glyphs->getClusterAtPoint(set, h.x, h.y, &dx, &dy), h.cluster) << h.x;
    EXPECT_EQ(dx, h.dx) << h.x;
  }
  // A caret past a cluster's middle stands at its end.
  EXPECT_EQ(lists->getTextOffsetOfCluster(sets, 1, 4, 0, true, 0), 1);
  EXPECT_EQ(lists->getTextOffsetOfCluster(sets, 1, 6, 0, true, 0), 2);
  float dx = 1, dy = 1;
  EXPECT_EQ(lists->getClusterOfTextOffset(sets, 5, &dx, &dy), 5);  // the end of the run
  EXPECT_EQ(lists->getClusterOfTextOffset(sets, 6, &dx, &dy), -1);
  EXPECT_EQ(glyphs->getStartTextOffset(set), 0);
  EXPECT_EQ(glyphs->getClusterOfTextOffset(set, 3, &dx, &dy), 3);
}

TEST_F(AhemParagraphs, RunsOfOtherFamiliesFallBackToTheirOwnFaces) {
  // Ubuntu Mono (half an em wide) has the ā that Ahem lacks; only the second
  // run lists it after Ahem, so only that run's ā may come from it.
  const std::string mono = testio::readFile(BOOKENGINE_CORPUS_DIR "/fonts/UbuntuMono-R.ttf");
  ASSERT_FALSE(mono.empty());
  textlayout_test::addFace(context, "Mono", mono.data(), mono.size(), "file:///UbuntuMono-R.ttf");
  const uft::Value withMono = textlayout_test::cssFont(
      context,
      uft::Tuple::triple(uft::String::atomFromCString("Ahem"), uft::String::atomFromCString(","),
                         uft::String::atomFromCString("Mono")),
      uft::Value::fromDouble(10));
  Ref<ListOfGlyphRuns> list = paragraph();
  list->appendItem(run("ab").get());
  GlyphRunSettings settings = settingsOf("\xC4\x81\xC4\x81" "b");  // āāb
  settings.font = withMono;
  list->appendItem(add(settings).get());
  std::vector<Line> got = lines(list, 200);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].xs, (std::vector<float>{0, 10, 20, 25, 30}));
  EXPECT_EQ(got[0].width, 40);
}

TEST_F(AhemParagraphs, EachRunCasesByItsOwnLanguage) {
  // Synthesized small capitals of "i": a plain I in English, a dotted İ in
  // Turkish, the paragraph switching between the two run by run. Ahem has no
  // İ, so the Turkish run shows its missing glyph, never Ahem's I.
  const uft::Value casedFont = textlayout_test::cssFont(context, uft::String::atomFromCString("Ahem"),
                                                         uft::Value::fromDouble(10), atom(atoms::k_small_caps));
  Ref<ListOfGlyphRuns> list = paragraph();
  for (const char* tag : {"en", "tr", "en"}) {
    GlyphRunSettings settings = settingsOf("i");
    settings.locale = parseLocale(text(tag));
    settings.font = casedFont;
    list->appendItem(add(settings).get());
  }
  list->appendItem(run("I\xC4\xB0").get());  // the capitals themselves: Iİ
  std::vector<Line> got = lines(list, 200);
  ASSERT_EQ(got.size(), 1u);
  const std::vector<int32_t>& g = got[0].glyphs;
  ASSERT_EQ(g.size(), 5u);
  ASSERT_NE(g[3], g[4]);
  EXPECT_EQ(g[0], g[3]);
  EXPECT_EQ(g[1], g[4]);
  EXPECT_EQ(g[2], g[3]);
}

TEST_F(AhemParagraphs, FontInstancesStayInTheEntry) {
  float ascent = 0, descent = 0, gap = 0;
  getFontVerticalMetrics(font, engine, &ascent, &descent, &gap);
  EXPECT_FLOAT_EQ(ascent, -8);  // Ahem: ascent 0.8 em, descent 0.2 em
  EXPECT_FLOAT_EQ(descent, 2);
  const FontInfo* entry = FontInfo::fromValue(CSSFontInternal::fromValue(font)->entry);
  EXPECT_TRUE(engine->hasFontInstance(*entry));
  uft::Value other = fontOfSize(20);
  EXPECT_FLOAT_EQ(getFontXHeight(other, engine), 16);
  EXPECT_FALSE(engine->hasFontInstance(*FontInfo::fromValue(CSSFontInternal::fromValue(other)->entry)));
}

}  // namespace
}  // namespace mtext

#endif
