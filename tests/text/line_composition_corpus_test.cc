// Line composition over the paragraphs of a real novel, checked against
// libunibreak's break opportunities (tests/text/unibreak_paragraphs.py).

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "corpus_oracle_lines.h"
#include "text/break_classification.h"
#include "text/line_breaker.h"
#include "text/line_composition.h"
#include "text/locale_record.h"
#include "text/property_resolution.h"
#include "text/text_run.h"
#include "text_test_support.h"

#ifdef BOOKENGINE_CORPUS_DIR

namespace mtext::cts {
namespace {

// The two members run in parallel: oracle[k] speaks of the boundary after codes[k], which is
// boundary k + 1 of the run. '0' is a mandatory break and '1' an allowed one.
struct Paragraph {
  std::vector<int32_t> codes;
  std::string oracle;  // libunibreak's action after each code point
};

std::vector<Paragraph> paragraphsOf(const std::string& chapters) {
  std::vector<Paragraph> out;
  for (OracleLine& line : corpusOracleLines("unibreak_paragraphs.py", "moby-dick.epub", chapters)) {
    out.push_back({std::move(line.codes), std::move(line.answer)});
  }
  return out;
}

// Deterministic advances: letters 5 to 9 wide, spaces 5, the rest 7.
float advanceOf(int32_t c) {
  // The range test comes first because isalpha is defined only for character values, not for any
  // code point. For example 'a' is 97, 97 % 5 is 2, and its advance is 7. Whole-number advances
  // also keep the sums exact.
  if (c < 128 && isalpha(c) != 0) return 5.0f + float(c % 5);
  return c == ' ' ? 5.0f : 7.0f;
}

struct Composed {
  int32_t start;
  LineResult result;
};

class NovelLines : public ::testing::Test {
 protected:
  void SetUp() override {
    paragraphs = paragraphsOf("OPS/chapter_001.xhtml OPS/chapter_002.xhtml OPS/chapter_003.xhtml");
    if (paragraphs.empty()) GTEST_SKIP() << "libunibreak (libunibreak-dev) is not installed";
    int32_t status = 0;
    breaker = LineBreaker::createForLanguage(heapClient(), &status, parseLocaleTag("en"));
  }
  void TearDown() override { invokeSlot2(breaker); }

  // Clusters are marked before classifyBreaks, which depends on them. The caller destroys the run.
  TextRun* runOf(const Paragraph& p) {
    TextRun* run = runOfCodes(p.codes);
    int32_t n = TextRun::itemCount(run);
    markGraphemeClusters(run, 0, n);
    for (int32_t k = 0; k < n; ++k) {
      TextRun::setItemScale(run, k, 10.0f);
      TextRun::setItemAdjust(run, k, 0, 0, advanceOf(p.codes[size_t(k)]), 0);
    }
    classifyBreaks(run, 0, n, breaker);
    return run;
  }

  std::vector<Composed> compose(TextRun* run, float width) {
    std::vector<Composed> lines;
    int32_t start = 0;
    int32_t end = TextRun::itemCount(run);
    while (start < end) {
      LineResult r{};
      // The returned end replaces the old one, since composing may change the number of items in
      // the range.
      end = composeLines(run, start, end, width, 1, 0, breaker, nullptr, nullptr, nullptr, &r);
      lines.push_back({start, r});
      // A line that makes no progress would repeat forever; stopping here lets the caller's check
      // on the last nextStart report it.
      if (r.nextStart <= start) break;
      start = r.nextStart;
    }
    return lines;
  }

  std::vector<Paragraph> paragraphs;
  LineBreaker* breaker = nullptr;
};

// Includes `to`, because it looks at boundaries and a break may fall exactly at the content's end.
// hasWordSpace looks at items, so it stops before `to`.
bool hasOpportunity(const TextRun* run, int32_t from, int32_t to) {
  for (int32_t k = from; k <= to; ++k) {
    if (TextRun::breakAction(run, k) >= 2) return true;
  }
  return false;
}

bool hasWordSpace(const TextRun* run, int32_t from, int32_t to) {
  for (int32_t k = from; k < to; ++k) {
    if (TextRun::itemCode(run, k) == ' ') return true;
  }
  return false;
}

TEST_F(NovelLines, BreaksFitAndJustifyAtSeveralWidths) {
  for (float width : {120.0f, 300.0f, 700.0f}) {
    for (int32_t justify : {0, 1}) {
      LineBreaker::setJustify(breaker, justify);
      int32_t lineCount = 0;
      for (size_t n = 0; n < paragraphs.size(); ++n) {
        SCOPED_TRACE(::testing::Message() << "width " << width << ", justify " << justify
                                          << ", paragraph " << n);
        const Paragraph& p = paragraphs[n];
        TextRun* run = runOf(p);
        std::vector<Composed> lines = compose(run, width);
        ASSERT_EQ(lines.back().result.nextStart, TextRun::itemCount(run));
        for (size_t k = 0; k < lines.size(); ++k) {
          const LineResult& r = lines[k].result;
          int32_t start = lines[k].start;
          bool last = k + 1 == lines.size();
          // A cut inside a word only where no opportunity comes before it.
          bool forced = !hasOpportunity(run, start + 1, r.contentEnd);
          if (!last && !forced) {
            // Boundary nextStart follows code point nextStart - 1, hence the index.
            char oracle = p.oracle[size_t(r.nextStart - 1)];
            EXPECT_TRUE(oracle == '0' || oracle == '1') << "break at " << r.nextStart;
          }
          if (!forced) {
            EXPECT_LE(r.setLength, width) << "line at " << start;
          }
          // Exact filling is expected only where a word space can take up the slack. The
          // paragraph's last line stays unstretched in this mode, and forced cuts promise nothing.
          if (justify == 1 && !last && !forced && hasWordSpace(run, start, r.contentEnd)) {
            EXPECT_EQ(r.setLength, width) << "line at " << start;
          }
        }
        // The first pass leaves its spacing on the items, and composing the same run again must
        // not count it as content.
        std::vector<Composed> again = compose(run, width);
        ASSERT_EQ(again.size(), lines.size());
        for (size_t k = 0; k < lines.size(); ++k) {
          EXPECT_EQ(again[k].result.nextStart, lines[k].result.nextStart);
          EXPECT_EQ(again[k].result.setLength, lines[k].result.setLength);
        }
        lineCount += int32_t(lines.size());
        TextRun::destroy(run);
      }
      // At least one paragraph must have wrapped, or the checks on breaks would have had nothing
      // to test.
      EXPECT_GT(lineCount, int32_t(paragraphs.size()));
    }
  }
}

// Every opportunity the engine finds in the novel's text, and every one
// libunibreak finds, is the same.
TEST_F(NovelLines, OpportunitiesAgreeWithLibunibreak) {
  int32_t positions = 0;
  for (size_t n = 0; n < paragraphs.size(); ++n) {
    const Paragraph& p = paragraphs[n];
    TextRun* run = runOf(p);
    // Leaves out the boundaries at both ends of the paragraph and compares those between two
    // items.
    for (int32_t k = 1; k < TextRun::itemCount(run); ++k) {
      // Mandatory breaks count as opportunities too, matching '0' as well as '1' on the other
      // side.
      bool engine = TextRun::breakAction(run, k) >= 2;
      char oracle = p.oracle[size_t(k - 1)];
      EXPECT_EQ(engine, oracle == '0' || oracle == '1')
          << "paragraph " << n << " position " << k << " after U+" << std::hex
          << p.codes[size_t(k - 1)] << " before U+" << p.codes[size_t(k)];
      ++positions;
    }
    TextRun::destroy(run);
  }
  // Guards against passing on little or no text.
  EXPECT_GT(positions, 10000);
}

}  // namespace
}  // namespace mtext::cts

#endif
