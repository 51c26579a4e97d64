// Document text appended to a run and taken through the itemisation passes:
// character properties, bidirectional levels, orientation, break
// opportunities and break classification with the general and CJK rules.
#include <cstddef>
#include <cstdint>

#include "text/bidi_levels.h"
#include "text/break_classification.h"
#include "text/break_opportunity.h"
#include "text/line_breaker.h"
#include "text/locale_record.h"
#include "text/orientation.h"
#include "text/property_resolution.h"
#include "text/text_run.h"

namespace {

using namespace mtext::cts;

// Ill-formed input becomes U+FFFD so that every input yields a run.
int32_t lenientUtf8(const void* text, int32_t* position, int32_t end) {
  int32_t c = nextUtf8(text, position, end);
  return c == -2 ? 0xFFFD : c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 14) return 0;
  int32_t status = 0;
  TextRun* run = TextRun::create(heapClient(), &status, data[0] & 1);
  TextRun::appendText(run, data + 1, 0, static_cast<int32_t>(size - 1), lenientUtf8, 0);
  int32_t count = TextRun::itemCount(run);
  resolveBidiLevels(run, count);
  for (int32_t i = 0; i < count; ++i) {
    if (TextRun::itemBidiLevel(run, i) > kMaxExplicitLevel + 1) __builtin_trap();
  }
  resolveCharacterProperties(run, 0, count);
  markClusters(run, 0, count, 1, 0);
  const char* language = (data[0] & 2) != 0 ? "ja" : ((data[0] & 4) != 0 ? "fr" : "en");
  LineBreaker* breaker = LineBreaker::createForLanguage(heapClient(), &status,
                                                        parseLocaleTag(language));
  BreakClassRunSource source{{breakClassSource}, run, breaker};
  for (int32_t p = 0; p < count;) {
    int32_t kind = 0;
    int32_t next = nextBreakOpportunity(p, count, &source.base, &kind);
    if (next <= p || next > count) __builtin_trap();
    p = next;
  }
  classifyBreaks(run, 0, count, breaker);
  for (int32_t i = 0; count > 0 && i <= count; ++i) {
    if (TextRun::breakAction(run, i) == 0) __builtin_trap();
  }
  invokeSlot2(breaker);
  TextRun::destroy(run);
  return 0;
}
