/*
 * Follows a run's settings from the items and boundaries to the features they switch on. The
 * traits collected over a run select the general features, which come back as parallel arrays of
 * tags and records. The records then back a filter that decides, for one lookup match at a time,
 * whether a requesting feature is permitted at those items. Script tags are checked separately.
 */
#include "text/feature_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_run.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

// Unpacks the tag from its highest byte down. The string always has four characters, so padded
// tags such as "lao " keep their space.
std::string tagText(uint32_t t) {
  return {char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
}

TEST(FeaturePlan, ScriptTags) {
  struct Case {
    int32_t script;
    const char* tag;
  };
  // Scripts without a tag of their own, and values outside the script range such as -1, get DFLT.
  const Case kCases[] = {{1, "arab"}, {14, "dev2"}, {26, "hebr"}, {27, "kana"}, {34, "lao "},
                         {35, "latn"}, {60, "thai"}, {61, "tibt"}, {65, "yi  "}, {0, "DFLT"},
                         {36, "DFLT"}, {66, "DFLT"}, {127, "DFLT"}, {-1, "DFLT"}};
  for (const Case& c : kCases) EXPECT_EQ(tagText(scriptTag(c.script)), c.tag) << c.script;
}

// The general features that the settings of the run's items [0, n) allow.
std::vector<std::string> allowed(const TextRun* run, bool gpos) {
  uint32_t settings[2];
  TextRun::collectTraits(run, 0, TextRun::itemCount(run), settings);
  uint32_t tags[kGeneralGsubCount];
  FeatureRecord records[kGeneralGsubCount];
  int32_t n = generalFeatures(settings, gpos, tags, records);
  std::vector<std::string> out;
  for (int32_t k = 0; k < n; ++k) {
    // Slots whose tag is 0 are dropped, so the expected lists hold the remaining tags in slot
    // order.
    if (tags[k] != 0) out.push_back(tagText(tags[k]));
  }
  return out;
}

TEST(FeaturePlan, SettingsPresentChooseTheGeneralFeatures) {
  using S = std::vector<std::string>;
  TextRun* run = runOfCodes({'f', 'i', 'x'});
  // Fresh boundaries: ligature level 2, join state 2 (automatic).
  EXPECT_EQ(allowed(run, false), (S{"ccmp", "locl", "vert", "rlig", "liga", "clig"}));
  EXPECT_EQ(allowed(run, true), (S{"mark", "mkmk"}));
  // One item or boundary with a setting is enough to bring its features in for the whole run.
  // Together these four add onum, smcp, dlig and hlig to the GSUB list and kern to the GPOS list.
  TextRun::setItemCaseTransform(run, 1, 4);
  TextRun::setItemFigureStyle(run, 0, 2);
  TextRun::setBoundaryBits0to2(run, 2, 4);
  TextRun::setBoundaryBits6to7(run, 1, 1);
  EXPECT_EQ(allowed(run, false),
            (S{"ccmp", "locl", "vert", "onum", "smcp", "rlig", "liga", "clig", "dlig", "hlig"}));
  EXPECT_EQ(allowed(run, true), (S{"mark", "mkmk", "kern"}));
  TextRun::setItemCaseTransform(run, 2, 1);
  EXPECT_EQ(allowed(run, false)[0], "case");
  EXPECT_EQ(allowed(run, false)[1], "titl");
  EXPECT_EQ(allowed(run, true)[0], "cpsp");
  TextRun::destroy(run);
}

TEST(FeaturePlan, ApproveLookupAsksTheRequestingFeatures) {
  // With all bits set the slots carry their tags, which lets the test address features by fixed
  // index. The assertions below catch a reordering that would move liga or dlig.
  uint32_t settings[2] = {~0u, ~0u};
  uint32_t tags[kGeneralGsubCount];
  FeatureRecord records[kGeneralGsubCount];
  generalFeatures(settings, false, tags, records);
  ShapingFilter filter{{approveLookup}, 1, records};
  const int32_t kCcmp = 2;
  const int32_t kLiga = 32;
  const int32_t kDlig = 34;
  const int32_t kSmcp = 11;
  ASSERT_EQ(tagText(tags[kLiga]), "liga");
  ASSERT_EQ(tagText(tags[kDlig]), "dlig");

  TextRun* run = runOfCodes({'f', 'f', 'i', 'j'});
  TextRun::setBoundaryBits0to2(run, 2, 0);  // no ligature between the second f and i
  TextRun::setItemCaseTransform(run, 3, 4);
  struct Case {
    const char* what;
    std::vector<int32_t> positions;
    std::vector<int32_t> features;
    int32_t approved;
  };
  // Positions are checked as a span from first to last. Boundary 2 lies between items 1 and 2, so
  // its level 0 blocks liga for {1, 2} and also for {0, 2}, while {0, 1} crosses only boundary 1
  // at level 2. An item setting must hold at all matched items: item 3 has small capitals but item
  // 2 does not, so {2, 3} is refused. One permitted feature among those requesting is enough.
  const Case kCases[] = {
      {"no requesting feature", {0, 1}, {}, 0},
      {"liga at level 2", {0, 1}, {kLiga}, 1},
      {"dlig needs level 3", {0, 1}, {kDlig}, 0},
      {"level 0 inside the span", {1, 2}, {kLiga}, 0},
      {"skipped items count in the span", {0, 2}, {kLiga}, 0},
      {"a later feature approves", {1, 2}, {kLiga, kCcmp}, 1},
      {"item setting", {3}, {kSmcp}, 1},
      {"item setting missing", {2, 3}, {kSmcp}, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(approveLookup(&filter.base, run, c.positions.data(), int32_t(c.positions.size()),
                            c.features.data(), int32_t(c.features.size())),
              c.approved)
        << c.what;
  }
  // Synthesized spaces are never changed; kind 2 items only by GPOS.
  const int32_t one[] = {0};
  const int32_t ccmp[] = {kCcmp};
  TextRun::setItemKind(run, 0, 2);
  EXPECT_EQ(approveLookup(&filter.base, run, one, 1, ccmp, 1), 0);
  filter.rejectKind2 = 0;
  EXPECT_EQ(approveLookup(&filter.base, run, one, 1, ccmp, 1), 1);
  // rejectKind2 is still 0 here, so this refusal is due to kind 3 alone.
  TextRun::setItemKind(run, 0, 3);
  EXPECT_EQ(approveLookup(&filter.base, run, one, 1, ccmp, 1), 0);
  TextRun::destroy(run);
}

}  // namespace
}  // namespace mtext::cts
