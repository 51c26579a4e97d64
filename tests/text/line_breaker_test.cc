/*
 * Checks how a line breaker assigns classes, looks up glue and picks between two candidate breaks,
 * and then how the classification pass turns classes into break actions on a run. The tests build
 * runs from code points, classify them with a breaker usually made from a language tag, and
 * compare whole vectors, so a wrong item shows beside its neighbours. Breaker operations are
 * function pointers, which is why calls such as classifyRange pass the breaker a second time.
 * Breakers end with invokeSlot2; runs and accumulators have destroy calls of their own.
 */
#include "text/line_breaker.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "text/break_classification.h"
#include "text/locale_record.h"
#include "text/property_resolution.h"
#include "text/text_run.h"
#include "text/unicode_properties.h"
#include "break_walk.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

using V = std::vector<int32_t>;

// Marks clusters over the whole run before any classification, so that a combining mark shares the
// cluster of the character before it. The caller destroys the run.
TextRun* runOf(const V& codes) {
  TextRun* run = runOfCodes(codes);
  markGraphemeClusters(run, 0, TextRun::itemCount(run));
  return run;
}

// A bad status is recorded but does not stop the test, and the breaker is still returned. The
// caller ends it with invokeSlot2.
LineBreaker* breakerFor(const char* tag) {
  int32_t status = 0;
  LineBreaker* b = LineBreaker::createForLanguage(heapClient(), &status, parseLocaleTag(tag));
  EXPECT_EQ(status, 0);
  return b;
}

V breakClasses(const TextRun* run) {
  V out;
  for (int32_t i = 0; i < TextRun::itemCount(run); ++i) out.push_back(TextRun::itemBreakClass(run, i));
  return out;
}

// Boundaries outnumber items by one: entry i is the boundary before item i, and the last entry is
// the end of the run. Here 0 is a boundary not yet written, 1 no break, 2 an opportunity and 3 a
// mandatory break.
V actions(const TextRun* run) {
  V out;
  for (int32_t i = 0; i <= TextRun::itemCount(run); ++i) out.push_back(TextRun::breakAction(run, i));
  return out;
}

TEST(LineBreaker, GeneralClasses) {
  LineBreaker* en = breakerFor("en");
  LineBreaker* fr = breakerFor("fr-CA");
  EXPECT_EQ(fr->mode, 1);
  // Only the language part of "fr-CA" is needed for mode 1, but the three-letter tag must not
  // select it.
  LineBreaker* other = breakerFor("fra");
  EXPECT_EQ(other->mode, 0);
  invokeSlot2(other);
  TextRun* run = runOf({'a', ' ', 0x00BB, '\t', 0x00A0, '\r', '\n', ' ', 0x0301, '?'});
  en->classifyRange(en, run, 0, 10);
  // The space at index 7 gets 0 rather than the 5 of the space at index 1, because U+0301 after it
  // belongs to the same cluster.
  EXPECT_EQ(breakClasses(run), (V{0, 5, 0, 1, 6, 2, 2, 0, 0, 0}));
  TextRun::destroy(run);

  run = runOf({0x00AB, ' ', 'a', ' ', '?', ' ', 'b', ' ', ':', ' '});
  fr->classifyRange(fr, run, 0, 10);
  EXPECT_EQ(breakClasses(run), (V{0, 6, 0, 7, 0, 5, 0, 6, 0, 5}));
  // classifyRange itself writes action 1 after the spaces that French typography keeps closed:
  // boundaries 2, 4 and 8 follow the spaces of class 6 or 7. Boundary 6, after the ordinary space
  // of class 5, stays 0 because opportunities are not decided here.
  EXPECT_EQ(actions(run), (V{0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0}));
  TextRun::destroy(run);
  invokeSlot2(en);
  invokeSlot2(fr);
}

TEST(LineBreaker, GeneralGlueAndChoice) {
  LineBreaker* en = breakerFor("en");
  LineBreaker* th = breakerFor("th");
  EXPECT_EQ(en->prefersPlainFirst(en, 0, 0), 1);
  EXPECT_EQ(th->prefersPlainFirst(th, 0, 0), 0);
  EXPECT_EQ(th->letterGlue.maximum, 1.0f);
  EXPECT_EQ(en->pairGlue(en, 0, 1, 0), nullptr);
  EXPECT_EQ(en->pairGlue(en, 6, 0, 0), nullptr);
  EXPECT_EQ(en->pairGlue(en, 0, 0, 1), &en->letterGlue);
  EXPECT_EQ(en->defersAtLineEnd(en, 6, 0), 1);
  LineBreaker::setFixedSpacesTrailing(en, 0);
  EXPECT_EQ(en->defersAtLineEnd(en, 6, 0), 0);

  LineBreaker::setSpaceGlue(en, 1, 0.6f, 1.0f, 2.0f);
  int32_t status = 0;
  GlueAccumulator* a = GlueAccumulator::create(heapClient(), &status);
  // Space glue is given in units of the size passed here: at 10, the 0.6, 1 and 2 set above become
  // a minimum of 6, a natural length of 10 and a maximum of 20.
  GlueAccumulator::addGlue(a, en->classGlue(en, 5), 10.0f);
  EXPECT_EQ(GlueAccumulator::minimumLength(a), 6.0f);
  EXPECT_EQ(GlueAccumulator::maximumLength(a), 20.0f);
  EXPECT_EQ(GlueAccumulator::unboundedPriority(a), 0);
  EXPECT_EQ(en->acceptsCandidate(en, a), 0);

  GlueAccumulator* b = GlueAccumulator::create(heapClient(), &status);
  GlueAccumulator::addGlue(b, en->classGlue(en, 5), 10.0f);
  int32_t choice = -1;
  int32_t fit = -1;
  // Both candidates are 10 long and must stretch by 2 to reach 12, so the first one wins. Once B
  // is 11 long it needs only 1, and the choice turns to it. A choice of 1 means the first
  // candidate, 0 the second.
  en->chooseBreak(en, a, 1, b, 2, 12.0f, nullptr, &choice, &fit);
  EXPECT_EQ(choice, 1);  // tie goes to A
  EXPECT_EQ(fit, 0);
  GlueAccumulator::addLength(b, 1.0f);
  en->chooseBreak(en, a, 1, b, 2, 12.0f, nullptr, &choice, &fit);
  EXPECT_EQ(choice, 0);  // B is closer to its natural length
  GlueAccumulator::destroy(a);
  GlueAccumulator::destroy(b);
  invokeSlot2(en);
  invokeSlot2(th);

  Client failing = *heapClient();
  // The override goes on a copy of the client, so the shared one keeps allocating. The two error
  // codes also show which kind of breaker was attempted: the "ja" tag must end in the CJK one.
  failing.allocate = [](Client*, size_t) -> void* { return nullptr; };
  status = 0;
  EXPECT_EQ(LineBreaker::createForLanguage(&failing, &status, parseLocaleTag("ja")), nullptr);
  EXPECT_EQ(status, kCjkBreakerFailed);
  status = 0;
  EXPECT_EQ(LineBreaker::createGeneral(&failing, &status, nullptr), nullptr);
  EXPECT_EQ(status, kGeneralBreakerFailed);
}

TEST(LineBreaker, CjkClassesTrimAndGlue) {
  LineBreaker* ja = breakerFor("ja");
  EXPECT_NE(ja->trimClass, nullptr);
  // The second argument can change the class of the same character: 'A' is 37 at 0 but takes the
  // ideograph's class 30 at 1, while U+FE41 is 30 at 0 and 5 at 1.
  EXPECT_EQ(cjkSpacingClass(0xFE41, 0), 30);
  EXPECT_EQ(cjkSpacingClass(0xFE41, 1), 5);
  EXPECT_EQ(cjkSpacingClass('A', 1), 30);
  EXPECT_EQ(cjkSpacingClass('A', 0), 37);
  EXPECT_EQ(cjkSpacingClass('5', 0), 36);
  EXPECT_EQ(cjkSpacingClass(0x3002, 0), 13);
  EXPECT_EQ(cjkSpacingClass(0x4E00, 0), 30);
  EXPECT_EQ(cjkSpacingClass(0x0009, 1), 1);
  EXPECT_EQ(cjkTrimClass(0x300C, 0), 0);
  EXPECT_EQ(cjkTrimClass(0xFF1A, 0), 1);
  EXPECT_EQ(cjkTrimClass(0xFF1A, 1), 3);
  EXPECT_EQ(cjkTrimClass(0xFE35, 1), 0);
  EXPECT_EQ(cjkTrimClass(0x4E00, 1), 3);

  // A closing bracket then an opening bracket: half an em after the first.
  const GlueSpec* after = ja->pairGlue(ja, 10, 7, 0);
  // The same gap is asked for from both sides with the classes swapped: side 0 is the glue after
  // the item, side 1 the glue before it. Only one side may supply the half em, 0.5 + 0; if both
  // did, the gap would be a full em.
  const GlueSpec* before = ja->pairGlue(ja, 7, 10, 1);
  ASSERT_NE(after, nullptr);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(after->natural, 0.5f);
  EXPECT_EQ(after->shrinkLevel, 4);
  EXPECT_EQ(before->natural, 0.0f);
  EXPECT_EQ(before->priority, 0);
  // Ideograph after ideograph: an eighth of stretch on both sides.
  EXPECT_EQ(ja->pairGlue(ja, 30, 30, 0)->maximum, 0.125f);
  EXPECT_EQ(ja->pairGlue(ja, 30, 30, 1)->maximum, 0.125f);
  // A full stop before an ideograph: a rigid half em.
  const GlueSpec* stop = ja->pairGlue(ja, 13, 30, 0);
  EXPECT_EQ(stop->minimum, 0.5f);
  EXPECT_EQ(stop->maximum, 0.5f);
  LineBreaker::setSpacingVariant(ja, 1);
  EXPECT_EQ(ja->pairGlue(ja, 10, 1, 0), nullptr);
  EXPECT_EQ(ja->classGlue(ja, 38)->maximum, 1.5f);
  EXPECT_EQ(ja->edgeWeight(5, 0, 1), 0.5f);
  EXPECT_EQ(ja->edgeWeight(5, 1, 1), 0.0f);
  EXPECT_EQ(ja->edgeWeight(30, 0, 2), 1.0f);
  EXPECT_EQ(ja->edgeWeight(19, 1, 7), 0.25f);

  TextRun* run = runOf({' ', 0x0301, 0x2013, 0x3001});
  // The range end is exclusive: item 3 is left out and keeps class 0 in the expected vector.
  ja->classifyRange(ja, run, 0, 3);
  EXPECT_EQ(breakClasses(run), (V{37, 37, 17, 0}));
  TextRun::destroy(run);
  invokeSlot2(ja);

  Client alternative = *heapClient();
  // Answering 1 for key 1 is what switches the breaker to the alternative table, where U+2013 gets
  // 37 instead of the 17 seen above.
  alternative.query = [](Client*, int32_t key) { return key == 1 ? 1 : 0; };
  int32_t status = 0;
  LineBreaker* alt = LineBreaker::createCjk(&alternative, &status, nullptr);
  EXPECT_EQ(alt->alternativeTable, 1);
  EXPECT_EQ(alt->classGlue(alt, 38), nullptr);
  run = runOf({0x2013});
  alt->classifyRange(alt, run, 0, 1);
  EXPECT_EQ(TextRun::itemBreakClass(run, 0), 37);
  TextRun::setItemLevel(run, 0, 1);
  // The class is stored on the item, so a changed level shows only after classifying again.
  alt->classifyRange(alt, run, 0, 1);
  EXPECT_EQ(TextRun::itemBreakClass(run, 0), 30);
  TextRun::destroy(run);
  // Digit then ideograph in the alternative table: record 3 before the ideograph.
  EXPECT_EQ(alt->pairGlue(alt, 36, 30, 0), nullptr);
  EXPECT_EQ(alt->pairGlue(alt, 30, 36, 1)->natural, 0.25f);
  invokeSlot2(alt);
}

TEST(LineBreaker, CjkChooseBreak) {
  LineBreaker* ja = breakerFor("ja");
  TextRun* run = runOf({0x4E00, 0x300C, 0x4E00, 0x3002, 0x4E00});
  ja->classifyRange(ja, run, 0, 5);
  int32_t status = 0;
  GlueAccumulator* fits = GlueAccumulator::create(heapClient(), &status);
  GlueAccumulator* over = GlueAccumulator::create(heapClient(), &status);
  GlueAccumulator::addLength(fits, 2.0f);
  GlueAccumulator::addLength(over, 4.0f);
  int32_t choice = -1;
  int32_t fit = -1;
  // A line that would start at an opening bracket: take the later candidate
  // when it can be made to fit.
  GlueAccumulator::addGlue(over, &ja->letterGlue, 0.0f);
  // A break at 1 would start the next line with U+300C. At width 4 the second candidate, 4 long,
  // fits and is taken; at width 3 it cannot shrink enough, so the first is kept in spite of the
  // bracket.
  ja->chooseBreak(ja, fits, 1, over, 4, 4.0f, run, &choice, &fit);
  EXPECT_EQ(choice, 0);
  EXPECT_EQ(fit, 0);
  ja->chooseBreak(ja, fits, 1, over, 4, 3.0f, run, &choice, &fit);
  EXPECT_EQ(choice, 1);
  LineBreaker::setMode(ja, 1);
  // Same input as the first call, which gave 0: mode 1 alone turns the choice back to the shorter
  // candidate.
  ja->chooseBreak(ja, fits, 1, over, 4, 4.0f, run, &choice, &fit);
  EXPECT_EQ(choice, 1);
  LineBreaker::setMode(ja, 3);
  // The positions are swapped here, so it is now the overlong candidate that would leave the
  // bracket at a line start.
  ja->chooseBreak(ja, fits, 4, over, 1, 4.0f, run, &choice, &fit);
  EXPECT_EQ(choice, 1);
  GlueAccumulator::destroy(fits);
  GlueAccumulator::destroy(over);
  TextRun::destroy(run);
  invokeSlot2(ja);
}

// The run's break walk reads Latin-1 classes from a table and inlines its
// reads: its actions are those of the iterator over the range lookup's
// classes, and its white space that of the range lookup.
TEST(BreakClassification, LatinWalkAgreesWithTheRangeLookups) {
  LineBreaker* en = breakerFor("en");
  for (const V& codes : latinAndMixedTexts()) {
    SCOPED_TRACE(testing::PrintToString(codes));
    TextRun* run = runOfCodes(codes);
    const auto n = static_cast<int32_t>(codes.size());
    for (int32_t i = 1; i <= n; ++i) {  // one item a cluster: classes straight from the code
      TextRun::setBoundaryValue(run, i, setBoundaryBit29(TextRun::boundaryValue(run, i), 1));
    }
    classifyBreaks(run, 0, n, en);
    V classes;
    for (int32_t c : codes) classes.push_back(defaultLineBreakClass(c));
    // Every boundary starts as no break, and the walk overwrites just the positions it reports.
    // The end of the run is then set to 3 whatever the walk said.
    V expected(size_t(n) + 1, 1);
    for (auto [p, kind] : walk(classes)) expected[size_t(p)] = kind == kBreakOpportunity ? 2 : 3;
    expected[size_t(n)] = 3;
    EXPECT_EQ(actions(run), expected);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t c = codes[size_t(i)];
      // Spaces, tabs and line ends have classes of their own, so they are left out of this two-way
      // check. Other white space, such as U+00A0, must be 6 and everything else 0.
      if (c != 0x20 && c != 0x09 && c != 0x0A && c != 0x0D && c != 0x85) {
        EXPECT_EQ(TextRun::itemBreakClass(run, i), isWhiteSpace(c) != 0 ? 6 : 0) << i;
      }
    }
    TextRun::destroy(run);
  }
  invokeSlot2(en);
}

TEST(BreakClassification, ActionsAndClasses) {
  LineBreaker* en = breakerFor("en");
  TextRun* run = runOf({'a', 'b', ' ', 'c', 0xFFFC, 'd', '\n', 'e'});
  TextRun::setItemKind(run, 4, 5);
  TextRun::setBoundaryBits3to4(run, 1, 2);  // set by the client before the pass
  classifyBreaks(run, 0, 8, en);
  EXPECT_EQ(breakClasses(run), (V{0, 0, 5, 0, 3, 0, 2, 0}));
  // Boundary 1, between two letters, would be 1 but keeps the client's 2. The space and the
  // newline allow no break before them; the object at item 4 has an opportunity on both sides.
  EXPECT_EQ(actions(run), (V{1, 2, 1, 2, 2, 2, 1, 3, 3}));
  for (int32_t i : {0, 1, 2, 3, 5, 6, 7}) EXPECT_EQ(TextRun::itemOrientation(run, i), 3);
  TextRun::destroy(run);

  run = runOf({'a', 'b'});
  // An empty range must write nothing, not even the mandatory break at its end.
  classifyBreaks(run, 1, 1, en);
  EXPECT_EQ(actions(run), (V{0, 0, 0}));
  classifyWithoutBreaks(run, 0, 2, en);
  EXPECT_EQ(actions(run), (V{1, 1, 3}));
  TextRun::destroy(run);
  invokeSlot2(en);
}

// Child runs are classified in full whatever the range, and get no actions.
TEST(BreakClassification, ChildRunsGetClassesOnly) {
  LineBreaker* en = breakerFor("en");
  TextRun* run = runOf({'a', ' ', 'b'});
  ChildRunNode* node = TextRun::addChildRun(run, 0);
  const int32_t ruby[] = {'x', ' ', 'y'};
  TextRun::appendText(node->run, ruby, 0, 3, nextUtf32, 0);
  markGraphemeClusters(node->run, 0, 3);
  classifyBreaks(run, 2, 3, en);
  EXPECT_EQ(breakClasses(node->run), (V{0, 5, 0}));
  EXPECT_EQ(actions(node->run), (V{0, 0, 0, 0}));
  // Only boundaries 2 and 3 lie in the range. Boundary 2 gets 1 although a space comes before it,
  // because the start of a range is never offered as a break.
  EXPECT_EQ(actions(run), (V{0, 0, 1, 3}));
  TextRun::destroy(run);
  invokeSlot2(en);
}

TEST(BreakClassification, NestedRotationParity) {
  LineBreaker* ja = breakerFor("ja");
  TextRun* run = runOf({0x300C, 'x', 'y'});
  TextRun* once = runOf({0xFE35});
  TextRun* twice = runOf({0xFE35});
  TextRun::setItemKind(run, 1, 4);
  TextRun::setItemObject(run, 1, once);
  TextRun::setItemLevel(run, 1, 1);
  TextRun::setItemKind(run, 2, 4);
  TextRun::setItemObject(run, 2, twice);
  TextRun::setItemLevel(run, 2, 2);
  classifyBreaks(run, 0, 3, ja);
  EXPECT_EQ(TextRun::itemOrientation(run, 0), 0);
  EXPECT_EQ(TextRun::itemOrientation(once, 0), 0);   // odd parity: opening form
  EXPECT_EQ(TextRun::itemOrientation(twice, 0), 3);  // even again
  EXPECT_EQ(TextRun::itemBreakClass(run, 1), 4);
  // Break classes read the item's own quarter turns, not the nesting's.
  EXPECT_EQ(TextRun::itemBreakClass(once, 0), 30);
  // Destroys only the outer run: the nested ones were handed to its items and are not destroyed
  // here.
  TextRun::destroy(run);
  invokeSlot2(ja);
}

// The committed CJK class table is what its generator writes.
TEST(LineBreaker, CommittedCjkTablesMatchTheGenerator) {
  std::string engine = std::string(BOOKENGINE_TEST_DATA) + "/../../engine/text/";
  std::string output = testio::scratchPath("cjk_tables_regenerated.inc");
  std::string command = "python3 " + engine + "generate_cjk_tables.py " + output;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string regenerated = testio::readFile(output);
  // Two empty strings would compare equal, so the generated text has to be non-empty for the next
  // check to mean anything.
  EXPECT_FALSE(regenerated.empty());
  // Compared as a plain condition so that a mismatch does not print both tables.
  EXPECT_TRUE(regenerated == testio::readFile(engine + "cjk_tables.inc"));
  std::remove(output.c_str());
}

}  // namespace
}  // namespace mtext::cts
