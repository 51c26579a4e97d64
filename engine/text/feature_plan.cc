/*
 * Chooses the OpenType features that a shaping request asks for and decides whether a lookup may
 * change a given match. generalFeatures reads the trait mask of a run and writes a tag list and a
 * parallel record list, with a zero tag where the run has no use for the feature. A feature is
 * known by its position in these lists, so approveLookup finds the record of a feature by that
 * position. It then puts the matched span to one predicate after another until one approves. The
 * tables are constants built at compile time, so the functions share no changing state.
 */
#include "text/feature_plan.h"

#include <algorithm>
#include <array>

#include "text/text_run.h"

namespace mtext::cts {
namespace {

// Setting ids of the trait mask (TextRun::collectTraits, traitBit).
constexpr int32_t kCaseForm = 1;
constexpr int32_t kTitling = 2;
constexpr int32_t kFigureStyle = 3;
constexpr int32_t kFigureSpacing = 4;
constexpr int32_t kSlashedZero = 5;
constexpr int32_t kJoinState = 6;
constexpr int32_t kLigatureLevel = 7;
constexpr int32_t kEastAsianVariant = 8;
constexpr int32_t kKanaAlternates = 9;
constexpr int32_t kEastAsianWidth = 10;
constexpr int32_t kProportionalKana = 11;
constexpr int32_t kProportionalAlternates = 12;
constexpr int32_t kItalicForms = 13;

// The parameter is an array of five, so a literal must have exactly four characters before its
// terminator. Shorter tags are padded with spaces, as in 'lao ' and 'yi  ', or they do not
// compile.
constexpr uint32_t tag(const char (&s)[5]) { return makeTag(s[0], s[1], s[2], s[3]); }

// Predicates on items: the item's setting equals the record's value.
template <int32_t (*Setting)(const TextRun*, int32_t)>
int32_t itemsHave(const TextRun* run, const int32_t* positions, int32_t count, int32_t value) {
  // The span includes items that the lookup skipped, so a single skipped item with another setting
  // refuses the whole match. The positions must not be empty, because spanOf dereferences the
  // smallest and largest of them.
  return everyItem(positions, count, [&](int32_t i) { return Setting(run, i) == value; });
}

// Two case forms count here, which one comparison with the record's value cannot express, so the
// value is ignored. A span may mix them: forms 1, 2, 1 pass, while 1, 3, 1 fail.
int32_t capitalForms(const TextRun* run, const int32_t* positions, int32_t count, int32_t) {
  return everyItem(positions, count, [&](int32_t i) {
    int32_t form = TextRun::itemCaseTransform(run, i);
    return form == 1 || form == 2;
  });
}

// An item qualifies by either route, so one span may mix items of case form 1 with items that
// carry the titling flag. generalFeatures applies the same either-or to the whole run; if the two
// conditions part, the tag can be dropped while items still want it.
int32_t titling(const TextRun* run, const int32_t* positions, int32_t count, int32_t) {
  return everyItem(positions, count, [&](int32_t i) {
    return TextRun::itemCaseTransform(run, i) == 1 || TextRun::itemTitling(run, i) != 0;
  });
}

// The tables pair rotation 0 with 'hkna' and 'palt', and rotation 1 with 'vert', 'vkna' and
// 'vpal'.
int32_t rotation(const TextRun* run, int32_t i) { return TextRun::itemLevel(run, i); }

// Rotation equal to the value and the flag setting set.
template <int32_t (*Flag)(const TextRun*, int32_t)>
int32_t rotationAndFlag(const TextRun* run, const int32_t* positions, int32_t count,
                        int32_t value) {
  // With the flag set throughout, a span of rotation 0 passes 'hkna' and one of rotation 1 passes
  // 'vkna'. A span that mixes rotations passes neither.
  return everyItem(positions, count,
                   [&](int32_t i) { return rotation(run, i) == value && Flag(run, i) != 0; });
}

// The comparison makes levels cumulative: boundaries of level 3 approve the values 1, 2 and 3
// ('rlig', 'liga', 'clig', 'dlig') and refuse 'hlig' with value 4. The lowest boundary inside the
// match decides. A match of one position has no inside boundary and passes at any level.
int32_t ligatureLevel(const TextRun* run, const int32_t* positions, int32_t count,
                      int32_t value) {
  return everyInsideBoundary(positions, count,
                             [&](int32_t b) { return TextRun::boundaryBits0to2(run, b) >= value; });
}

// This is an equality, not a minimum as in ligatureLevel. A 'kern' pair at positions 4 and 6 tests
// boundaries 5 and 6, and both must hold state 1.
int32_t joinState(const TextRun* run, const int32_t* positions, int32_t count, int32_t value) {
  return everyInsideBoundary(positions, count,
                             [&](int32_t b) { return TextRun::boundaryBits6to7(run, b) == value; });
}

// Each argument must lie in 0 to 255 or it spills into the next byte. For 'onum' the word is 2 | 3
// << 8 | 2 << 16 = 0x020302. The default id 0 means that no setting controls the tag, which is why
// no setting may use 0 as its id.
constexpr FeatureRecord record(FeaturePredicate predicate, int32_t value, int32_t id = 0,
                               int32_t bit = 0) {
  return {predicate, uint32_t(value) | uint32_t(id) << 8 | uint32_t(bit) << 16};
}

constexpr auto kCaseFormItems = itemsHave<TextRun::itemCaseTransform>;
constexpr auto kFigureStyleItems = itemsHave<TextRun::itemFigureStyle>;
constexpr auto kFigureSpacingItems = itemsHave<TextRun::itemFigureSpacing>;
constexpr auto kSlashedZeroItems = itemsHave<TextRun::itemSlashedZero>;
constexpr auto kRotationItems = itemsHave<rotation>;
constexpr auto kVariantItems = itemsHave<TextRun::itemEastAsianVariant>;
constexpr auto kWidthItems = itemsHave<TextRun::itemEastAsianWidth>;
constexpr auto kProportionalKanaItems = itemsHave<TextRun::itemProportionalKana>;
constexpr auto kItalicItems = itemsHave<TextRun::itemItalicForms>;
constexpr auto kKanaRotation = rotationAndFlag<TextRun::itemKanaAlternates>;
constexpr auto kAlternatesRotation = rotationAndFlag<TextRun::itemProportionalAlternates>;

struct GeneralFeature {
  uint32_t tag;
  FeatureRecord record;
};

// The bit decides whether the run requests the tag at all, while the value is what the predicate
// compares. They can differ: 'hkna' has value 0 (the rotation) and bit 1 (the flag occurs). 'vert'
// has no setting id, so it is requested whatever the settings and its rotation alone decides.
constexpr std::array<GeneralFeature, kGeneralGsubCount> kGsubFeatures = {{
    {tag("case"), record(capitalForms, 0)},
    {tag("titl"), record(titling, 1)},
    {tag("ccmp"), record(nullptr, 0)},
    {tag("locl"), record(nullptr, 0)},
    {tag("vert"), record(kRotationItems, 1)},
    {tag("lnum"), record(kFigureStyleItems, 1, kFigureStyle, 1)},
    {tag("onum"), record(kFigureStyleItems, 2, kFigureStyle, 2)},
    {tag("pnum"), record(kFigureSpacingItems, 1, kFigureSpacing, 1)},
    {tag("tnum"), record(kFigureSpacingItems, 2, kFigureSpacing, 2)},
    {tag("zero"), record(kSlashedZeroItems, 1, kSlashedZero, 1)},
    {tag("c2sc"), record(kCaseFormItems, 3, kCaseForm, 3)},
    {tag("smcp"), record(kCaseFormItems, 4, kCaseForm, 4)},
    {tag("jp78"), record(kVariantItems, 1, kEastAsianVariant, 1)},
    {tag("jp83"), record(kVariantItems, 2, kEastAsianVariant, 2)},
    {tag("jp90"), record(kVariantItems, 3, kEastAsianVariant, 3)},
    {tag("jp04"), record(kVariantItems, 4, kEastAsianVariant, 4)},
    {tag("expt"), record(kVariantItems, 5, kEastAsianVariant, 5)},
    {tag("hojo"), record(kVariantItems, 6, kEastAsianVariant, 6)},
    {tag("nlck"), record(kVariantItems, 7, kEastAsianVariant, 7)},
    {tag("trad"), record(kVariantItems, 8, kEastAsianVariant, 8)},
    {tag("tnam"), record(kVariantItems, 9, kEastAsianVariant, 9)},
    {tag("simp"), record(kVariantItems, 10, kEastAsianVariant, 10)},
    {tag("hkna"), record(kKanaRotation, 0, kKanaAlternates, 1)},
    {tag("vkna"), record(kKanaRotation, 1, kKanaAlternates, 1)},
    {tag("fwid"), record(kWidthItems, 1, kEastAsianWidth, 1)},
    {tag("hwid"), record(kWidthItems, 2, kEastAsianWidth, 2)},
    {tag("qwid"), record(kWidthItems, 3, kEastAsianWidth, 3)},
    {tag("twid"), record(kWidthItems, 4, kEastAsianWidth, 4)},
    {tag("pwid"), record(kWidthItems, 5, kEastAsianWidth, 5)},
    {tag("pkna"), record(kProportionalKanaItems, 1, kProportionalKana, 1)},
    {tag("ital"), record(kItalicItems, 1, kItalicForms, 1)},
    {tag("rlig"), record(ligatureLevel, 1, kLigatureLevel, 1)},
    {tag("liga"), record(ligatureLevel, 2, kLigatureLevel, 2)},
    {tag("clig"), record(ligatureLevel, 2, kLigatureLevel, 2)},
    {tag("dlig"), record(ligatureLevel, 3, kLigatureLevel, 3)},
    {tag("hlig"), record(ligatureLevel, 4, kLigatureLevel, 4)},
}};

// Positions start from 0 again here, so a filter for GPOS lookups needs the records written with
// gpos set, not those of the GSUB list.
constexpr std::array<GeneralFeature, kGeneralGposCount> kGposFeatures = {{
    {tag("cpsp"), record(capitalForms, 0)},
    {tag("palt"), record(kAlternatesRotation, 0, kProportionalAlternates, 1)},
    {tag("vpal"), record(kAlternatesRotation, 1, kProportionalAlternates, 1)},
    {tag("mark"), record(nullptr, 0)},
    {tag("mkmk"), record(nullptr, 0)},
    {tag("kern"), record(joinState, 1, kJoinState, 1)},
}};

// OpenType script tags of script codes 0-65 (0: none).
constexpr std::array<uint32_t, 66> kScriptTags = [] {
  // Codes without an entry below, such as 3 and 7, keep the zero that scriptTag takes for no tag.
  std::array<uint32_t, 66> tags{};
  struct Entry {
    int32_t code;
    uint32_t tag;
  };
  const Entry entries[] = {
      {1, tag("arab")},  {2, tag("armn")},  {4, tag("bng2")},  {5, tag("bopo")},  {6, tag("brai")},
      {9, tag("cans")},  {10, tag("cher")}, {13, tag("cyrl")}, {14, tag("dev2")}, {16, tag("ethi")},
      {17, tag("geor")}, {20, tag("grek")}, {21, tag("gjr2")}, {22, tag("gur2")}, {23, tag("hang")},
      {24, tag("hani")}, {26, tag("hebr")}, {27, tag("kana")}, {28, tag("kana")}, {30, tag("kana")},
      {32, tag("khmr")}, {33, tag("knd2")}, {34, tag("lao ")}, {35, tag("latn")}, {38, tag("mlm2")},
      {39, tag("mong")}, {40, tag("mymr")}, {42, tag("ogam")}, {43, tag("ory2")}, {47, tag("runr")},
      {49, tag("sinh")}, {51, tag("syrc")}, {55, tag("tml2")}, {56, tag("tel2")}, {59, tag("thaa")},
      {60, tag("thai")}, {61, tag("tibt")}, {65, tag("yi  ")},
  };
  // This runs during compilation, so an entry code above 65 is a compile error and not a write
  // past the array.
  for (const Entry& e : entries) tags[size_t(e.code)] = e.tag;
  return tags;
}();

bool holds(const uint32_t settings[2], int32_t id, int32_t value) {
  return traitBit(settings, id, value) != 0;
}

}  // namespace

int32_t approveLookup(LookupFilter* filter, TextRun* run, const int32_t* positions, int32_t count,
                      const int32_t* features, int32_t featureCount) {
  // The cast relies on base being the first member of ShapingFilter, and on the filter passed in
  // being part of one.
  const auto* shaping = reinterpret_cast<const ShapingFilter*>(filter);
  for (int32_t k = 0; k < count; ++k) {
    int32_t kind = TextRun::itemKind(run, positions[k]);
    // Kinds are tested at the matched positions alone, unlike the spans of the predicates: a kind
    // 3 item that the lookup skipped does not refuse the match.
    if (kind == 3 || (kind == 2 && shaping->rejectKind2 != 0)) return 0;
  }
  for (int32_t k = 0; k < featureCount; ++k) {
    const FeatureRecord& r = shaping->records[features[k]];
    if (r.predicate == nullptr) return 1;
    // An empty match must not reach a predicate, since spanOf would dereference the end of an
    // empty range.
    if (count > 0 && r.predicate(run, positions, count, r.value()) != 0) return 1;
  }
  return 0;
}

void copyFeatureList(const uint32_t settings[2], uint32_t* tagsOut, FeatureRecord* recordsOut,
                     const uint32_t* tags, const FeatureRecord* records, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    const FeatureRecord& r = records[k];
    // If the mask holds figure style 1 but not 2, 'lnum' (id 3, bit 1) stays and 'onum' (id 3, bit
    // 2) becomes 0.
    bool absent = r.settingId() != 0 && !holds(settings, r.settingId(), r.valueBit());
    // A dropped tag leaves a hole and the list is not closed up. LookupPlan::create skips zero
    // tags but still counts their positions, so its feature indices keep matching the records.
    tagsOut[k] = absent ? 0 : tags[k];
    recordsOut[k] = r;
  }
}

// Both output arrays need room for the whole table, since dropped features take a slot too.
int32_t generalFeatures(const uint32_t settings[2], bool gpos, uint32_t* tagsOut,
                        FeatureRecord* recordsOut) {
  const GeneralFeature* list = gpos ? kGposFeatures.data() : kGsubFeatures.data();
  int32_t count = gpos ? kGeneralGposCount : kGeneralGsubCount;
  // Each of these joins two trait bits, which a record with one id and one bit cannot express.
  bool capitals = holds(settings, kCaseForm, 1) || holds(settings, kCaseForm, 2);
  bool titles = holds(settings, kCaseForm, 1) || holds(settings, kTitling, 1);
  for (int32_t k = 0; k < count; ++k) {
    // The records of 'case', 'cpsp' and 'titl' have setting id 0, so this copy keeps their tags;
    // the tests after it make the real decision.
    copyFeatureList(settings, &tagsOut[k], &recordsOut[k], &list[k].tag, &list[k].record, 1);
    uint32_t t = list[k].tag;
    if (t == tag("case") || t == tag("cpsp")) tagsOut[k] = capitals ? t : 0;
    if (t == tag("titl")) tagsOut[k] = titles ? t : 0;
  }
  return count;
}

// Code 65 gives 'yi  ', while -1, 3 and 66 give 'DFLT'. The range tests come first because the
// last test indexes the table.
uint32_t scriptTag(int32_t script) {
  if (script < 0 || script >= static_cast<int32_t>(kScriptTags.size()) ||
      kScriptTags[size_t(script)] == 0) {
    return tag("DFLT");
  }
  return kScriptTags[size_t(script)];
}

}  // namespace mtext::cts
