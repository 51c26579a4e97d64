/*
 * Implements the general rule set of line breaking and picks between it and the CJK one by
 * language. A factory allocates the breaker, installs the rule functions as pointers and then
 * fills in the glue. Classification must run first: it stores a break class on the run's items,
 * and the trailing, glue and letter spacing rules answer from those classes alone. The choice
 * between two candidate lines compares their accumulators at the line width.
 */
#include "text/line_breaker.h"

#include <climits>
#include <cstring>

#include "text/line_breaker_internal.h"
#include "text/locale_record.h"
#include "text/text_run.h"
#include "text/unicode_properties.h"

namespace mtext::cts {
namespace {

// General break classes.
constexpr int32_t kTab = 1;
constexpr int32_t kLineBreak = 2;
constexpr int32_t kWordSpace = 5;
constexpr int32_t kFixedSpace = 6;
constexpr int32_t kThinSpace = 7;
constexpr uint8_t kFrench = 1;

bool isLineBreakCharacter(int32_t c) {
  return c == 0x0A || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// A French space: fixed after U+00AB and before U+00BB or ':', thin before
// ';', '!' or '?'; 0 when it is a plain word space.
int32_t frenchSpaceClass(const TextRun* run, int32_t i, int32_t start, int32_t end) {
  // -1 stands for no neighbour inside the range, so a space at either end matches nothing on that
  // side.
  int32_t previous = i > start ? TextRun::itemCode(run, i - 1) : -1;
  int32_t next = i + 1 < end ? TextRun::itemCode(run, i + 1) : -1;
  // Tested before the thin space marks, so a space between U+00AB and '!' is fixed, not thin.
  if (previous == 0xAB || next == 0xBB || next == ':') return kFixedSpace;
  if (next == ';' || next == '!' || next == '?') return kThinSpace;
  return 0;
}

// The first item of a cluster decides, and its class is written to every item of the cluster. A CR
// and LF held in one cluster therefore both get kLineBreak.
void generalClassify(LineBreaker* breaker, TextRun* run, int32_t start, int32_t end) {
  const CharacterLookup lookup;
  for (int32_t i = start; i < end;) {
    int32_t e = TextRun::clusterEnd(run, i, end);
    int32_t c = TextRun::itemCode(run, i);
    int32_t cls = 0;
    if (isLineBreakCharacter(c)) {
      cls = kLineBreak;
    } else if (c == 0x09) {
      cls = kTab;
    } else if (e - i > 1) {
      // A space that shares its cluster with other items, such as a combining mark, counts as
      // text. This test must stay ahead of the space tests.
      cls = 0;
    } else if (c == 0x20) {
      cls = kWordSpace;
      if (breaker->mode == kFrench) {
        int32_t french = frenchSpaceClass(run, i, start, end);
        if (french != 0) {
          cls = french;
          // The cluster is one item long here, so i + 1 is the boundary after the space. It is
          // changed only where the break action reads 0; an action already set there is kept.
          if (TextRun::breakAction(run, i + 1) == 0) TextRun::setBoundaryBits3to4(run, i + 1, 1);
        }
      }
    } else if (lookup.whiteSpace(c) != 0) {
      cls = kFixedSpace;
    }
    for (int32_t j = i; j < e; ++j) TextRun::setItemBreakClass(run, j, cls);
    i = e;
  }
}

// Tabs and ordinary text never trail a line, while fixed and thin spaces do so only as
// fixedSpacesTrailing says.
int32_t generalDefers(const LineBreaker* b, int32_t cls, int32_t) {
  if (cls == kLineBreak || cls == kWordSpace) return 1;
  if (cls == kFixedSpace || cls == kThinSpace) return b->fixedSpacesTrailing;
  return 0;
}

const GlueSpec* generalClassGlue(const LineBreaker* b, int32_t cls) {
  if (cls == kWordSpace) return &b->wordSpaceGlue;
  if (cls == kFixedSpace) return &b->fixedSpaceGlue;
  if (cls == kThinSpace) return &b->thinSpaceGlue;
  return nullptr;
}

// The test is not symmetric: a fixed space blocks only as `own` and a line break only as
// `neighbour`, while a tab blocks on both sides. Word and thin spaces do not block.
bool generalPairBlocked(int32_t own, int32_t neighbour) {
  return own == kTab || own == kFixedSpace || neighbour == kTab || neighbour == kLineBreak;
}

const GlueSpec* generalPairGlue(const LineBreaker* b, int32_t own, int32_t neighbour, int32_t) {
  return generalPairBlocked(own, neighbour) ? nullptr : &b->letterGlue;
}

// Shares its test with generalPairGlue, so letter spacing applies to exactly the pairs that get
// letter glue.
int32_t generalLetterSpacing(const LineBreaker*, int32_t own, int32_t neighbour, int32_t) {
  return generalPairBlocked(own, neighbour) ? 0 : 1;
}

// With no stretch between letters, composeLines may measure first without glue. Thai and Lao start
// with a maximum of 1, so they are measured with glue at once.
int32_t generalPlainFirst(const LineBreaker* b, int32_t, int32_t) {
  return b->letterGlue.maximum == 0.0f ? 1 : 0;
}

// With the initial letter glue priority of 2, an accumulator reporting 0 or 1 is refused and one
// reporting 2 is accepted. For a line measured without glue, acceptance can make the composer
// measure again with it.
int32_t generalAccepts(const LineBreaker* b, const GlueAccumulator* a) {
  int32_t p = GlueAccumulator::unboundedPriority(a);
  return (p == INT_MAX || p >= b->letterGlue.priority) ? 1 : 0;
}

const GlueSpec* generalSpreadGlue(const LineBreaker* b) { return &b->wordSpaceGlue; }

float generalEdgeWeight(int32_t, int32_t, int32_t) { return 0.0f; }

void generalChoose(const LineBreaker*, const GlueAccumulator* a, int32_t,
                   const GlueAccumulator* b, int32_t, float width, const TextRun*,
                   int32_t* choice, int32_t* fitClass) {
  chooseByFit(a, b, width, choice, fitClass);
}

const char* languageOf(const LocaleRecord* locale) {
  return locale == nullptr ? "" : localeLanguage(locale);
}

}  // namespace

void chooseByFit(const GlueAccumulator* a, const GlueAccumulator* b, float width,
                 int32_t* choice, int32_t* fitClass) {
  int32_t fitA = 0;
  int32_t fitB = 0;
  float badA = 0.0f;
  float badB = 0.0f;
  GlueAccumulator::evaluate(a, width, &fitA, &badA);
  GlueAccumulator::evaluate(b, width, &fitB, &badB);
  // Badness counts only between equal fit classes: fits 0 and 1 take A whatever the badness, while
  // equal fits with badness 3 and 2 take B.
  bool takeA = fitA < fitB || (fitA == fitB && !(badA > badB));
  *choice = takeA ? 1 : 0;
  *fitClass = takeA ? fitA : fitB;
}

LineBreaker* newLineBreaker(Client* client, int32_t* status, int32_t errorCode,
                            const BreakerRules& rules) {
  auto* b = static_cast<LineBreaker*>(client->allocate(client, sizeof(LineBreaker)));
  if (b == nullptr) {
    setError(status, errorCode);
    return nullptr;
  }
  // Clearing must come before the assignments below. It leaves classOverride null, mode 0 and all
  // glue zero until the factory fills them in.
  std::memset(b, 0, sizeof *b);
  b->client = client;
  b->justify = 1;
  b->trimClass = rules.trimClass;
  b->classifyRange = rules.classifyRange;
  b->defersAtLineEnd = rules.defersAtLineEnd;
  b->classGlue = rules.classGlue;
  b->pairGlue = rules.pairGlue;
  b->prefersPlainFirst = rules.prefersPlainFirst;
  b->acceptsCandidate = rules.acceptsCandidate;
  b->annotationSpreadGlue = rules.annotationSpreadGlue;
  b->letterSpacingApplies = rules.letterSpacingApplies;
  b->edgeWeight = rules.edgeWeight;
  b->chooseBreak = rules.chooseBreak;
  return b;
}

LineBreaker* LineBreaker::createGeneral(Client* client, int32_t* status,
                                        const LocaleRecord* locale) {
  // Entries follow the field order of BreakerRules. generalDefers and generalPlainFirst have the
  // same signature, so swapping them would still compile. The leading null is trimClass, which
  // this rule set does not provide.
  static const BreakerRules kGeneralRules = {
      nullptr,
      generalClassify,
      generalDefers,
      generalClassGlue,
      generalPairGlue,
      generalPlainFirst,
      generalAccepts,
      generalSpreadGlue,
      generalLetterSpacing,
      generalEdgeWeight,
      generalChoose,
  };
  LineBreaker* b = newLineBreaker(client, status, kGeneralBreakerFailed, kGeneralRules);
  if (b == nullptr) return nullptr;
  const char* language = languageOf(locale);
  b->mode = std::strcmp(language, "fr") == 0 ? kFrench : 0;
  b->fixedSpaceGlue = {1, 1.0f, 1.0f, 1.0f, 1, 1};
  // A word space may shrink to half its natural 1.0 or grow to 1.5, whereas the fixed and thin
  // spaces have equal minimum, natural and maximum and so do not give.
  b->wordSpaceGlue = {0, 0.5f, 1.0f, 1.5f, 0, 0};
  b->thinSpaceGlue = {1, 0.5f, 0.5f, 0.5f, 1, 1};
  bool thaiOrLao = std::strcmp(language, "th") == 0 || std::strcmp(language, "lo") == 0;
  // Thai and Lao are written without spaces between words, so their lines need room to stretch
  // between letters. Elsewhere the zero maximum makes generalPlainFirst answer 1.
  b->letterGlue = {2, 0.0f, 0.0f, thaiOrLao ? 1.0f : 0.0f, 2, 2};
  b->fixedSpacesTrailing = 1;
  return b;
}

LineBreaker* LineBreaker::createForLanguage(Client* client, int32_t* status,
                                            const LocaleRecord* locale) {
  const char* language = languageOf(locale);
  if (std::strcmp(language, "ja") == 0 || std::strcmp(language, "zh") == 0) {
    return createCjk(client, status, locale);
  }
  return createGeneral(client, status, locale);
}

// Replaces the whole spec, using the same levels as createGeneral: 0 for the word space, 1 for the
// others. For example, which 1 with 0.25, 1 and 2 stores {0, 0.25, 1, 2, 0, 0}. Any other `which`
// changes nothing, and letter glue cannot be set here.
void LineBreaker::setSpaceGlue(LineBreaker* b, int32_t which, float minimum, float natural,
                               float maximum) {
  int32_t level = which == 1 ? 0 : 1;
  GlueSpec spec = {level, minimum, natural, maximum, level, level};
  if (which == 0) {
    b->fixedSpaceGlue = spec;
  } else if (which == 1) {
    b->wordSpaceGlue = spec;
  } else if (which == 2) {
    b->thinSpaceGlue = spec;
  }
}

}  // namespace mtext::cts
