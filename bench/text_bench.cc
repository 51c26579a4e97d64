// Break-opportunity iteration and bidirectional levels over 1 MB of mixed
// Latin, Hebrew, Arabic, Han and Devanagari text, against ICU's line break
// iterator and fribidi's embedding levels as baselines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/bidi_levels.h"
#include "text/break_classification.h"
#include "text/line_breaker.h"
#include "text/text_run.h"

#ifdef BOOKENGINE_HAVE_ICU
#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#endif
#ifdef BOOKENGINE_HAVE_FRIBIDI
#include <fribidi/fribidi.h>
#endif

namespace {

using namespace mtext::cts;

// About 1 MB of UTF-8: sentences of several scripts with spaces, digits and
// punctuation.
const std::string& mixedText() {
  static const std::string text = [] {
    const char* sentences[] = {
        "The quick brown fox jumps over 12 lazy dogs, again and again. ",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D 2024! ",
        "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9 \xD9\x84\xD8\xBA\xD8\xA9 (\xD9\xA1\xD9\xA2). ",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x80\x82",
        "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80 \xE0\xA4\xAD\xE0\xA4\xBE\xE0\xA4\xB7\xE0\xA4\xBE. ",
    };
    std::string out;
    size_t k = 0;
    while (out.size() < (1u << 20)) out += sentences[k++ % 5];
    return out;
  }();
  return text;
}

TextRun* mixedRun() {
  const std::string& text = mixedText();
  int32_t status = 0;
  TextRun* run = TextRun::create(heapClient(), &status, 0);
  TextRun::appendText(run, text.data(), 0, static_cast<int32_t>(text.size()), nextUtf8, 0);
  return run;
}

void BM_EngineBreakOpportunities(benchmark::State& state) {
  TextRun* run = mixedRun();
  int32_t count = TextRun::itemCount(run);
  int32_t status = 0;
  LineBreaker* breaker = LineBreaker::createGeneral(heapClient(), &status, nullptr);
  BreakClassRunSource source{{breakClassSource}, run, breaker};
  for (auto _ : state) {
    int32_t breaks = 0;
    for (int32_t p = 0; p < count;) {
      int32_t kind = 0;
      p = nextBreakOpportunity(p, count, &source.base, &kind);
      ++breaks;
    }
    benchmark::DoNotOptimize(breaks);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mixedText().size()));
  invokeSlot2(breaker);
  TextRun::destroy(run);
}
BENCHMARK(BM_EngineBreakOpportunities)->Unit(benchmark::kMillisecond);

void BM_EngineBidiLevels(benchmark::State& state) {
  TextRun* run = mixedRun();
  int32_t count = TextRun::itemCount(run);
  for (auto _ : state) {
    resolveBidiLevels(run, count);
    benchmark::DoNotOptimize(TextRun::itemBidiLevel(run, count - 1));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mixedText().size()));
  TextRun::destroy(run);
}
BENCHMARK(BM_EngineBidiLevels)->Unit(benchmark::kMillisecond);

#ifdef BOOKENGINE_HAVE_ICU
void BM_IcuLineBreakIterator(benchmark::State& state) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(mixedText());
  UErrorCode error = U_ZERO_ERROR;
  icu::BreakIterator* iterator = icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), error);
  for (auto _ : state) {
    iterator->setText(text);
    int32_t breaks = 0;
    for (int32_t p = iterator->first(); p != icu::BreakIterator::DONE; p = iterator->next()) ++breaks;
    benchmark::DoNotOptimize(breaks);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(mixedText().size()));
  delete iterator;
}
BENCHMARK(BM_IcuLineBreakIterator)->Unit(benchmark::kMillisecond);
#endif

#ifdef BOOKENGINE_HAVE_FRIBIDI
void BM_FribidiLevels(benchmark::State& state) {
  const std::string& utf8 = mixedText();
  std::vector<FriBidiChar> text(utf8.size());
  FriBidiStrIndex n = fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, utf8.data(),
                                                 static_cast<FriBidiStrIndex>(utf8.size()),
                                                 text.data());
  std::vector<FriBidiCharType> types(static_cast<size_t>(n));
  std::vector<FriBidiBracketType> brackets(static_cast<size_t>(n));
  std::vector<FriBidiLevel> levels(static_cast<size_t>(n));
  for (auto _ : state) {
    FriBidiParType direction = FRIBIDI_PAR_LTR;
    fribidi_get_bidi_types(text.data(), n, types.data());
    fribidi_get_bracket_types(text.data(), n, types.data(), brackets.data());
    FriBidiLevel maximum = fribidi_get_par_embedding_levels_ex(
        types.data(), brackets.data(), n, &direction, levels.data());
    benchmark::DoNotOptimize(maximum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(utf8.size()));
}
BENCHMARK(BM_FribidiLevels)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
