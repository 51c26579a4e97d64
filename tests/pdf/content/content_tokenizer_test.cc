/*
 * Checks how content text becomes operator calls by comparing the log of a RecordingSink with an
 * expected string. Tests that need only the log go through calls(), which builds a sink, a
 * tokenizer and a run for each text and adds a raised error to the same string. Tests about
 * compatibility depth, leftover operands and pausing build these objects themselves, because they
 * look at state that remains after a run. The last test asks the tokenizer's isOperator directly.
 */
#include "pdf/content/content_tokenizer.h"

#include <gtest/gtest.h>

#include <string>

#include "content_test_support.h"

namespace quorrin::pdf::content {
namespace {

using testing::ContentRun;
using testing::raisedCode;
using testing::RecordingSink;

class ContentTokenizerTest : public ::testing::Test {
 protected:
  // The sink's log after running `content`; "error N" when it raises.
  std::string calls(std::string_view content) {
    // New objects for each text keep a BX left open in one case from hiding an unknown operator in
    // the next.
    RecordingSink sink;
    ContentTokenizer tokenizer(context, sink);
    ContentRun run(context, content);
    int code = raisedCode([&] { run.run(tokenizer); });
    // A negative code means that nothing was raised. Calls made before an error stay visible: "q
    // xyz Q" gives "q; error 2", while "w" alone gives just "error 2".
    if (code >= 0) return sink.log.empty() ? "error " + std::to_string(code) : sink.log + "; error " + std::to_string(code);
    return sink.log;
  }

  AppContext context;
};

TEST_F(ContentTokenizerTest, OperatorsCallTheSinkWithTheirOperandsInContentOrder) {
  struct Case {
    const char* content;
    const char* calls;
  };
  // In the colour calls the first number is 0, 1 or 2 for g, rg and k, the second is 1 for the
  // stroking operator, and the operand count follows. In the sc calls the first number is 1 for
  // stroking and the second is 1 for scn and SCN, which allow a name. Extra operands do no harm:
  // "1 2 3 w" takes the topmost 3.
  const Case cases[] = {
      // Graphics state.
      {"q Q", "q; Q"},
      {"10 20 30 40 50 60 cm", "cm 10 20 30 40 50 60"},
      {"1 2 3 w", "w 3"},
      {"0 J 1 j 2 Tr", "J 0; j 1; Tr 2"},
      {"-1 M 0.5 i", "M -1; i 0.5"},
      {"[3 2] 0 d [] 1.5 d", "d [3 2] 0; d [] 1.5"},
      {"/Perceptual ri /GS1 gs", "ri /Perceptual; gs /GS1"},
      // Paths: b, b* and s close the path first.
      {"0 0 m 10 10 l S", "m 0 0; l 10 10; paint 1 2"},
      {"1 2 3 4 5 6 c 1 2 3 4 v 1 2 3 4 y h", "c 1 2 3 4 5 6; v 1 2 3 4; y 1 2 3 4; h"},
      {"1 2 3 4 re W n", "re 1 2 3 4; W 0; paint 0 2"},
      {"W* f F f* B B* S n", "W 1; paint 0 0; paint 0 0; paint 0 1; paint 1 0; paint 1 1; paint 1 2; paint 0 2"},
      {"b b* s", "h; paint 1 0; h; paint 1 1; h; paint 1 2"},
      // "B" and "f" end at a delimiter.
      {"B/F1 Do f[1]0 d", "paint 1 0; Do /F1; paint 0 0; d [1] 0"},
      // Colours hand the operand stack to the sink.
      {"0.5 g 1 0 0 rg 0 0 0 1 k", "color 0 0 1: 0.5; color 1 0 3: 1 0 0; color 2 0 4: 0 0 0 1"},
      {"1 G 0 1 0 RG 1 1 1 1 K", "color 0 1 1: 1; color 1 1 3: 0 1 0; color 2 1 4: 1 1 1 1"},
      {"/P1 scn 0.2 sc 1 /P2 SCN 3 SC", "sc 0 1 1: /P1; sc 0 0 1: 0.2; sc 1 1 2: 1 /P2; sc 1 0 1: 3"},
      {"/DeviceRGB cs /Pattern CS", "cs 0 /DeviceRGB; cs 1 /Pattern"},
      // XObjects and shadings.
      {"/Im1 Do /Sh1 sh", "Do /Im1; sh /Sh1"},
      // Text.
      {"BT /F1 12 Tf 1 Tc 2 Tw 3 TL 4 Ts ET", "BT; Tf /F1 12; Tc 1; Tw 2; TL 3; Ts 4; ET"},
      {"100 Tz 50 Tz 0 Tz", "Tz 1; Tz 0.5; Tz 0"},
      {"1 2 Td 3 4 TD 1 0 0 1 5 6 Tm T*", "Td 1 2; TD 3 4; Tm 1 0 0 1 5 6; T*"},
      {"(a) Tj [(b) 2 (c)] TJ (d) ' 1 2 (e) \"", "Tj (a); TJ 3; ' (d); \" (e) 1 2"},
      // Marked content: MP and DP end at once; DP and BDC take a properties operand.
      {"/Span BMC EMC", "BMC /Span -; EMC"},
      {"/Span <</MCID 3>> BDC 3 /P BDC EMC", "BMC /Span type7; BMC - type4; EMC"},
      {"/Tag MP /Tag /Prop DP", "BMC /Tag -; EMC; BMC /Tag -; EMC"},
      // Boxed integers are numbers.
      {"2147483648 w", "w 2.14748e+09"},
      // Ignored: glyph metrics, object syntax, stray closers and "R".
      {"1 0 d0 1 0 0 0 1 1 d1 ) } { ] > 1 0 R 7 0 obj endobj", ""},
      // Comments are skipped.
      {"% q\nQ", "Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(calls(c.content), c.calls);
  }
}

TEST_F(ContentTokenizerTest, MalformedOperandsRaiseCode2BeforeTheSinkIsCalled) {
  struct Case {
    const char* content;
    const char* calls;
  };
  // Missing operands, wrong types and values out of range all end in the same code. The range
  // depends on the operator: "-1 w" and "-0.5 i" raise, while "-1 M" is passed on in the test
  // above. "1.5 J" raises because the cap style has to be an integer.
  const Case cases[] = {
      {"w", "error 2"},
      {"/A w", "error 2"},
      {"-1 w", "error 2"},
      {"-0.5 i", "error 2"},
      {"1 m", "error 2"},
      {"3 0 d", "error 2"},
      {"0 d", "error 2"},
      {"12 /F1 Tf", "error 2"},
      {"1.5 J", "error 2"},
      {"/A j", "error 2"},
      {"Tj", "error 2"},
      {"/A Tj", "error 2"},
      {"(a) TJ", "error 2"},
      {"1 cs", "error 2"},
      {"(x) Do", "error 2"},
      {"sh", "error 2"},
      {"BMC", "error 2"},
      {"(a) BMC", "error 2"},
      {"1 MP", "error 2"},
      // The operand counts of DP, BDC and the double quote are checked first.
      {"DP", "error 2"},
      {"/Prop DP", "error 2"},
      {"1 /Prop DP", "error 2"},
      {"BDC", "error 2"},
      {"<<>> BDC", "error 2"},
      {"(e) \"", "error 2"},
      {"1 (e) \"", "error 2"},
      {"/A 1 (e) \"", "error 2"},
      {"1 2 /e \"", "error 2"},
      // Unknown operators, "ID" without "BI", "EI" alone.
      {"q xyz Q", "q; error 2"},
      {"ID", "error 2"},
      {"EI", "error 2"},
      {"q \x01 Q", "q; error 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(calls(c.content), c.calls);
  }
}

TEST_F(ContentTokenizerTest, UnknownOperatorsAreSkippedInsideCompatibilitySections) {
  // Only unknown words are dropped; the q inside the section still reaches the sink.
  EXPECT_EQ(calls("BX xyz 1 2 foo q EX Q"), "q; Q");
  // Sections nest: the first EX takes the depth from 2 to 1, so xyz is still skipped.
  EXPECT_EQ(calls("BX BX EX xyz EX q"), "q");
  EXPECT_EQ(calls("BX EX xyz"), "error 2");
  EXPECT_EQ(calls("BX \x01\x02 ~~ q"), "q");

  RecordingSink sink;
  ContentTokenizer tokenizer(context, sink);
  ContentRun run(context, "BX BX EX");
  run.run(tokenizer);
  // Two BX and one EX leave 2 - 1 = 1. A section still open at the end of the content raises
  // nothing.
  EXPECT_EQ(tokenizer.compatibilityDepth(), 1);
}

TEST_F(ContentTokenizerTest, OperandsAreDroppedAfterEachOperatorThatTakesThem) {
  RecordingSink sink;
  ContentTokenizer tokenizer(context, sink);
  // sh and operators without operands leave the stack; the others empty it.
  const struct {
    const char* content;
    // Operands expected on the stack after the run. T* empties it although it takes none, unlike
    // q, BT and d0. sh reads its name without removing it, so "1 /S sh" leaves both.
    uint32_t left;
  } cases[] = {{"1 2 3 w", 0}, {"1 2 q", 2}, {"1 /S sh", 2}, {"1 2 BT", 2}, {"1 T*", 0}, {"1 2 d0", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    ContentRun run(context, c.content);
    run.run(tokenizer);
    EXPECT_EQ(run.operands().count(), c.left);
  }
  // A failed operator keeps what it did not pop.
  ContentRun failed(context, "1 /A 3 4 Tf");
  // Tf takes the size 4 from the top, then finds 3 where the font name belongs and raises. That
  // leaves 1, /A and 3.
  EXPECT_EQ(raisedCode([&] { failed.run(tokenizer); }), 2);
  EXPECT_EQ(failed.operands().count(), 3u);
}

TEST_F(ContentTokenizerTest, AnswerZeroPausesAfterTheOperator) {
  RecordingSink sink;
  sink.answer = 0;
  ContentTokenizer tokenizer(context, sink);
  ContentRun run(context, "0 0 m 10 10 l S q");
  // The sink's 0 comes back as the result of the run, after m has been logged and before l is
  // read.
  EXPECT_EQ(run.run(tokenizer), 0);
  EXPECT_EQ(sink.log, "m 0 0");
  sink.answer = 1;
  // The same run continues behind m, so m is not logged twice. The result is 1 once the content is
  // used up.
  EXPECT_EQ(run.run(tokenizer), 1);
  EXPECT_EQ(sink.log, "m 0 0; l 10 10; paint 1 2; q");
}

TEST_F(ContentTokenizerTest, InlineImageDataStartsAfterOneWhiteSpaceUnlessAsciiFiltered) {
  // The white space after ID is dropped unless /F names an ASCII filter or is an array starting
  // with one. "BI 3  61>" therefore has two spaces: one written by the log, one kept from the
  // content. An empty filter array counts as unfiltered, and a filter that is a number raises.
  const struct {
    const char* content;
    const char* calls;
  } cases[] = {
      {"BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI Q", "BI 4 \x01\x02; Q"},
      {"BI /W 1 /H 1 /F /AHx ID 61> EI", "BI 3  61>"},
      {"BI /F [/A85 /Fl] ID\n87~> EI", "BI 1 \n87~>"},
      {"BI /F [] ID\nab EI", "BI 1 ab"},
      {"BI /W 1 IDx EI", "error 2"},
      {"BI /W 1 ID", "error 2"},
      {"BI /F 1 ID ab EI", "error 2"},
      {"BI /F [1] ID ab EI", "error 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(calls(c.content), c.calls);
  }
}

TEST(ContentOperatorTable, KnowsEveryContentOperatorAndNoObjectKeyword) {
  for (const char* word : {"\"", "'", "B*", "BDC", "BI", "BX", "EX", "SCN", "T*", "W*", "b*", "d0", "d1", "scn", "y"}) {
    EXPECT_TRUE(ContentTokenizer::isOperator(word)) << word;
  }
  // The whole word has to match, so "BXX", the empty word and "Tj " with its trailing space are
  // refused. ID and EI are not operators of their own; they are met only while a BI image is read.
  for (const char* word : {"ID", "EI", "R", "obj", "true", "BXX", "", "Tj "}) {
    EXPECT_FALSE(ContentTokenizer::isOperator(word)) << word;
  }
}

}  // namespace
}  // namespace quorrin::pdf::content
