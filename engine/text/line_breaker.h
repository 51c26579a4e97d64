#pragma once

#include <cstdint>

#include "text/glue_accumulator.h"
#include "text/text_client.h"

// The language-dependent rules of line breaking and composition: the break
// class of each character item, white space that may trail a line, glue of
// clusters and between neighbouring clusters, edge trimming and the choice
// between two break candidates. Two rule sets exist: the CJK one for Japanese
// and Chinese and the general one for every other language. The operations
// are stored in the record so that callers may replace classOverride.
namespace mtext::cts {

class TextRun;
struct LocaleRecord;

constexpr int32_t kCjkBreakerFailed = 0x05583801;
constexpr int32_t kGeneralBreakerFailed = 0x014C3701;

struct LineBreaker {
  // Common header, in this order.
  Client* client;
  int32_t justify;
  int32_t (*classOverride)(const LineBreaker* breaker, int32_t code);
  int32_t (*trimClass)(const LineBreaker* breaker, int32_t code, int32_t sideways);
  void (*classifyRange)(LineBreaker* breaker, TextRun* run, int32_t start, int32_t end);
  int32_t (*defersAtLineEnd)(const LineBreaker* breaker, int32_t cls, int32_t position);
  const GlueSpec* (*classGlue)(const LineBreaker* breaker, int32_t cls);
  const GlueSpec* (*pairGlue)(const LineBreaker* breaker, int32_t own, int32_t neighbour,
                              int32_t side);
  int32_t (*prefersPlainFirst)(const LineBreaker* breaker, int32_t start, int32_t end);
  int32_t (*acceptsCandidate)(const LineBreaker* breaker, const GlueAccumulator* accumulator);
  const GlueSpec* (*annotationSpreadGlue)(const LineBreaker* breaker);
  int32_t (*letterSpacingApplies)(const LineBreaker* breaker, int32_t own, int32_t neighbour,
                                  int32_t side);
  float (*edgeWeight)(int32_t cls, int32_t side, int32_t edgeMode);
  void (*chooseBreak)(const LineBreaker* breaker, const GlueAccumulator* a, int32_t positionA,
                      const GlueAccumulator* b, int32_t positionB, float width,
                      const TextRun* run, int32_t* choice, int32_t* fitClass);
  uint8_t mode;

  // CJK rule set.
  int32_t alternativeTable;
  int32_t spacingVariant;
  int32_t ideographicSpaceTrailing;

  // General rule set.
  GlueSpec fixedSpaceGlue;
  GlueSpec wordSpaceGlue;
  GlueSpec thinSpaceGlue;
  GlueSpec letterGlue;
  int32_t fixedSpacesTrailing;

  // Breakers are allocated through the client and released with
  // invokeSlot2; null after the rule set's error code in *status.
  static LineBreaker* createCjk(Client* client, int32_t* status, const LocaleRecord* locale);
  static LineBreaker* createGeneral(Client* client, int32_t* status, const LocaleRecord* locale);
  // CJK rules for the languages "ja" and "zh" exactly, general ones otherwise.
  static LineBreaker* createForLanguage(Client* client, int32_t* status,
                                        const LocaleRecord* locale);

  static void setJustify(LineBreaker* b, int32_t value) { b->justify = value; }
  static void setMode(LineBreaker* b, int32_t value) { b->mode = static_cast<uint8_t>(value); }
  static void setIdeographicSpaceTrailing(LineBreaker* b, int32_t value) {
    b->ideographicSpaceTrailing = value;
  }
  static void setSpacingVariant(LineBreaker* b, int32_t value) { b->spacingVariant = value; }
  // which: 0 fixed space, 1 word space, 2 thin space.
  static void setSpaceGlue(LineBreaker* b, int32_t which, float minimum, float natural,
                           float maximum);
  static void setFixedSpacesTrailing(LineBreaker* b, int32_t value) {
    b->fixedSpacesTrailing = value;
  }
};

// The general rule set's choice: the lower fit class, then the lower badness,
// ties to A. Shared by the CJK rule set's mode 2.
void chooseByFit(const GlueAccumulator* a, const GlueAccumulator* b, float width,
                 int32_t* choice, int32_t* fitClass);

// CJK spacing class of a code point for an even (sideways 0) or odd quarter-turn
// count, and its trim class.
int32_t cjkSpacingClass(int32_t code, int32_t sideways);
int32_t cjkTrimClass(int32_t code, int32_t sideways);

}  // namespace mtext::cts
