#include "text/break_opportunity.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "break_walk.h"
#include "text/unicode_properties.h"
#ifdef BOOKENGINE_UNICODE_DIR
#include "unicode_data_files.h"
#endif

namespace mtext::cts {
namespace {

using Steps = std::vector<std::pair<int32_t, int32_t>>;

TEST(BreakOpportunity, PairTableCases) {
  const int32_t AL = 11, ID = 12, SP = 31, CR = 28, LF = 29, CM = 19, BK = 27;
  struct Case {
    std::vector<int32_t> classes;
    Steps steps;
  };
  const Case cases[] = {
      {{AL, AL}, {{2, 1}}},
      {{AL, SP, AL}, {{2, 2}, {3, 1}}},
      {{ID, ID}, {{1, 2}, {2, 1}}},
      {{SP, SP, AL}, {{2, 2}, {3, 1}}},  // leading spaces act as WJ
      {{CR, LF, AL}, {{2, 1}, {3, 1}}},
      {{CR, AL}, {{1, 1}, {2, 1}}},
      {{AL, CR, AL}, {{2, 1}, {3, 1}}},
      {{AL, CM, ID}, {{2, 2}, {3, 1}}},  // letter-ideograph pair
      {{AL, SP, CM}, {{2, 2}, {3, 1}}},  // mark after a space
      {{AL, BK, AL}, {{2, 1}, {3, 1}}},
      {{34, 35}, {{2, 1}}},  // SG and XX read as AL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.classes));
    EXPECT_EQ(walk(c.classes), c.steps);
  }
  std::vector<int32_t> one = {ID, ID};
  VectorSource source{{vectorClassAt}, &one, 0};
  int32_t kind = 0;
  EXPECT_EQ(nextBreakOpportunity(1, 2, &source.base, &kind), 2);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(source.calls, 1);
}

#ifdef BOOKENGINE_UNICODE_DIR
// The published line-break test of Unicode 5.1.0, with the classes of the
// character tables. Departures (line numbers of LineBreakTest.txt), where the
// engine's pair table differs from the 5.1 rules on purpose:
// - 963, 965 (CL PO), 967, 969 (CL PR), 2355, 2357 (IS NU), 3619, 3621
//   (PO OP), 3759, 3761 (PR OP), 4175, 4177 (SY NU): these pairs are direct
//   breaks in the table, the 5.1 rules keep them (numeric sequences);
// - 4388, 4400, 4428, 4480, 4484: ZW followed by spaces breaks before the
//   next character, the 5.1 test applies the no-break-before rules there;
// - 4929: U+00AD is a combining mark (CM), not BA.
TEST(BreakOpportunity, LineBreakTest) {
  const std::set<int> departures = {963,  965,  967,  969,  2355, 2357, 3619, 3621, 3759,
                                    3761, 4175, 4177, 4388, 4400, 4428, 4480, 4484, 4929};
  int failures = 0;
  std::vector<BreakTestCase> cases = breakTestCases("LineBreakTest.txt");
  EXPECT_GT(cases.size(), 4800u);
  for (const BreakTestCase& c : cases) {
    std::vector<int32_t> classes;
    for (int32_t cp : c.codes) classes.push_back(defaultLineBreakClass(cp));
    std::vector<bool> got(c.codes.size() + 1, false);
    got.back() = true;
    for (auto [p, kind] : walk(classes)) got[static_cast<size_t>(p)] = true;
    bool match = true;
    for (size_t k = 1; k < got.size(); ++k) match = match && got[k] == c.breaks[k];
    if (departures.count(c.line) != 0) {
      EXPECT_FALSE(match) << "line " << c.line << " is listed as a departure but matches";
      continue;
    }
    if (!match) {
      ++failures;
      ADD_FAILURE() << "LineBreakTest line " << c.line;
    }
  }
  EXPECT_EQ(failures, 0);
}
#endif

}  // namespace
}  // namespace mtext::cts
