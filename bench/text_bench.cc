// Break-opportunity iteration and bidirectional levels over 1 MB of mixed
// Latin, Hebrew, Arabic, Han and Devanagari text, against ICU's line break
// iterator and fribidi's embedding levels as baselines; OpenType layout
// ('liga', 'kern', 'mark') over 100 KB of Latin and of Devanagari text
// against the hb-shape tool on the same lines; the shaping cache letting
// a closing font's groups go while it holds many of another font.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tests/test_io.h"
#include "fontscaler/font.h"
#include "fontscaler/font_stream.h"
#include "text/bidi_levels.h"
#include "text/break_classification.h"
#include "text/font_layout_cache.h"
#include "text/glyph_program_builder.h"
#include "text/line_breaker.h"
#include "text/line_composition.h"
#include "text/locale_record.h"
#include "text/opentype_layout.h"
#include "text/orientation.h"
#include "text/property_resolution.h"
#include "text/shaped_group_cache.h"
#include "text/shaping_pass.h"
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

// About 100 KB of UTF-8 in lines of about 80 bytes (each line one run).
std::vector<std::string> layoutLines(const char* sentence) {
  std::vector<std::string> lines;
  size_t total = 0;
  while (total < 100 * 1024) {
    std::string line;
    while (line.size() < 80) line += sentence;
    total += line.size() + 1;
    lines.push_back(line);
  }
  return lines;
}

const char* kLatinSentence = "Official affluent waffles: AVAT To Wa. Fjord office! ";
const char* kDevanagariSentence =
    "\xE0\xA4\x95\xE0\xA4\x82 \xE0\xA4\x95\xE0\xA5\x81\xE0\xA4\xB0\xE0\xA5\x82 "
    "\xE0\xA4\xB9\xE0\xA5\x88\xE0\xA4\x82 \xE0\xA4\xAD\xE0\xA4\xBE\xE0\xA4\xB7\xE0\xA4\xBE ";

struct LayoutCase {
  const char* fontPath;
  const char* sentence;
  uint32_t script;
  const char* hbScript;
};

const LayoutCase kLayoutCases[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", kLatinSentence, makeTag('l', 'a', 't', 'n'), "latn"},
    {"/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", kDevanagariSentence,
     makeTag('d', 'e', 'v', '2'), "deva"},
};

// The engine's font over a file's bytes (null when the file is missing or
// not a font); the font and its stream close when it goes.
struct OpenFont {
  explicit OpenFont(const char* path) : bytes(testio::readFileBytes(path)) {
    stream = FontStream::create(mallocClientMemory(), &status, bytes.data(), bytes.size(), 0, nullptr);
    font = stream == nullptr ? nullptr : Font::open(mallocClientMemory(), &status, stream, 0);
  }
  ~OpenFont() {
    if (font != nullptr) Font::close(font);
    if (stream != nullptr) stream->destroy();
  }
  OpenFont(const OpenFont&) = delete;
  OpenFont& operator=(const OpenFont&) = delete;

  std::vector<uint8_t> bytes;  // the stream reads them
  int32_t status = 0;
  FontStream* stream = nullptr;
  Font* font = nullptr;
};

// Per line: the characters' glyphs and advances, then GSUB 'liga' and GPOS
// 'kern' and 'mark', with 'abvm' and 'blwm' (Devanagari's mark positioning;
// the Devanagari font has none of the other three). Features a font lacks
// do nothing.
void BM_EngineLayoutFeatures(benchmark::State& state) {
  const LayoutCase& c = kLayoutCases[state.range(0)];
  OpenFont open(c.fontPath);
  int32_t status = open.status;
  Font* font = open.font;
  if (font == nullptr) {
    state.SkipWithError("font missing");
    return;
  }
  std::vector<std::string> lines = layoutLines(c.sentence);
  const uint32_t gsub[] = {makeTag('l', 'i', 'g', 'a')};
  const uint32_t gpos[] = {makeTag('k', 'e', 'r', 'n'), makeTag('m', 'a', 'r', 'k'), makeTag('a', 'b', 'v', 'm'),
                           makeTag('b', 'l', 'w', 'm')};
  const uint32_t language = makeTag('d', 'f', 'l', 't');
  int64_t bytesDone = 0;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      TextRun* run = TextRun::create(heapClient(), &status, 0);
      TextRun::appendText(run, line.data(), 0, int32_t(line.size()), nextUtf8, 0);
      int32_t n = TextRun::itemCount(run);
      for (int32_t i = 0; i < n; ++i) {
        TextRun::setItemCode(run, i, int32_t(font->glyphForChar(&status, uint32_t(TextRun::itemCode(run, i)))));
      }
      n = applyLayoutFeatures(font, kTagGSUB, c.script, language, gsub, 1, run, 0, n, 0, n, nullptr);
      for (int32_t i = 0; i < n; ++i) {
        uint32_t advance = font->horizontalAdvance(&status, uint32_t(TextRun::itemCode(run, i)));
        TextRun::setItemAdjustUnits(run, i, 0, 0, int32_t(advance), 0);
      }
      applyLayoutFeatures(font, kTagGPOS, c.script, language, gpos, 4, run, 0, n, 0, n, nullptr);
      benchmark::DoNotOptimize(TextRun::itemAdvanceUnits(run, 0));
      TextRun::destroy(run);
      bytesDone += int64_t(line.size());
    }
  }
  state.SetBytesProcessed(bytesDone);
}
BENCHMARK(BM_EngineLayoutFeatures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// hb-shape over the same lines with the same features forced and its other
// default features off. It also starts a process, opens the font, maps the
// characters, normalises, runs its script shaper (syllables for Devanagari)
// and formats its output (to /dev/null).
void BM_HbShapeLayoutFeatures(benchmark::State& state) {
  const LayoutCase& c = kLayoutCases[state.range(0)];
  std::vector<std::string> lines = layoutLines(c.sentence);
  std::string path = std::string("/tmp/bookengine_layout_bench_") + c.hbScript + ".txt";
  {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) out << line << "\n";
  }
  std::string command =
      std::string("hb-shape --script=") + c.hbScript +
      " --features='-ccmp,-locl,-rlig,-calt,-clig,-dlig,-nukt,-akhn,-rphf,-rkrf,-pref,-blwf,-abvf,-half,-pstf,-vatu,"
      "-cjct,-pres,-abvs,-blws,-psts,-haln,-mkmk,-dist,-curs,+liga,+kern,+mark,+abvm,+blwm' --text-file=" +
      path + " '" + c.fontPath + "' > /dev/null 2>&1";
  int64_t bytesDone = 0;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("hb-shape (libharfbuzz-bin) missing");
      break;
    }
    for (const std::string& line : lines) bytesDone += int64_t(line.size());
  }
  state.SetBytesProcessed(bytesDone);
  std::remove(path.c_str());
}
BENCHMARK(BM_HbShapeLayoutFeatures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole shaping pipeline (character properties, bidirectional levels,
// shaping with the default features) over 100 KB of lines of English prose
// and of mixed Latin, Hebrew and Arabic in DejaVu Sans, in characters per
// second, against hb-shape on the same lines with its default features.
// The second argument 1 adds what follows shaping for a page: clusters,
// break classes, every line composed at 300 units and its glyph program
// built.
const char* kProseSentence =
    "Call me Ishmael. Some years ago, never mind how long precisely, having little money in my purse, "
    "I thought I would sail about a little and see the watery part of the world. ";
const char* kMixedSentence =
    "The word \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D means peace; so does "
    "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 (salaam), 2 words. ";
const char* kShapingSentences[] = {kProseSentence, kMixedSentence};
const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void BM_EngineShapeItems(benchmark::State& state) {
  OpenFont open(kDejaVuSans);
  int32_t status = open.status;
  Font* font = open.font;
  if (font == nullptr) {
    state.SkipWithError("font missing");
    return;
  }
  std::vector<std::string> lines = layoutLines(kShapingSentences[state.range(0)]);
  const bool page = state.range(1) != 0;
  LineBreaker* breaker = LineBreaker::createForLanguage(heapClient(), &status, parseLocaleTag("en"));
  int64_t items = 0;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      TextRun* run = TextRun::create(heapClient(), &status, 0);
      TextRun::appendText(run, line.data(), 0, int32_t(line.size()), nextUtf8, 0);
      int32_t n = TextRun::itemCount(run);
      resolveBidiLevels(run, n);
      resolveCharacterProperties(run, 0, n);
      for (int32_t i = 0; i < n; ++i) {
        TextRun::setItemFont(run, i, font);
        TextRun::setItemScale(run, i, 12.0f);
      }
      if (page) {
        markClusters(run, 0, n, 1, 0);
        classifyBreaks(run, 0, n, breaker);
      }
      int32_t end = shapeItems(run, 0, n, nullptr, 0);
      for (int32_t start = 0; page && start < end;) {
        LineResult r{};
        end = composeLines(run, start, end, 300.0f, 1, 0, breaker, nullptr, nullptr, nullptr, &r);
        GlyphProgram* program = buildLineProgram(run, start, 0, r.nextStart, nullptr, nullptr);
        benchmark::DoNotOptimize(program);
        GlyphProgram::destroy(heapClient(), program);
        if (r.nextStart <= start) break;
        start = r.nextStart;
      }
      items += n;
      TextRun::destroy(run);
    }
  }
  state.SetItemsProcessed(items);
  invokeSlot2(breaker);
}
BENCHMARK(BM_EngineShapeItems)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// hb-shape over the same lines (one process: start, font, shaping of every
// line, output to /dev/null).
void BM_HbShapeItems(benchmark::State& state) {
  std::vector<std::string> lines = layoutLines(kShapingSentences[state.range(0)]);
  std::string path = "/tmp/bookengine_shaping_bench_" + std::to_string(state.range(0)) + ".txt";
  {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) out << line << "\n";
  }
  std::string command = std::string("hb-shape --text-file=") + path + " '" + kDejaVuSans + "' > /dev/null 2>&1";
  int64_t characters = 0;
  for (const std::string& line : lines) {
    for (char c : line) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  }
  int64_t items = 0;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("hb-shape (libharfbuzz-bin) missing");
      break;
    }
    items += characters;
  }
  state.SetItemsProcessed(items);
  std::remove(path.c_str());
}
BENCHMARK(BM_HbShapeItems)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A line shaped in the font at 12 points; the shaping cache keeps its group.
void shapeLineIn(Font* font, const std::string& line) {
  int32_t status = 0;
  TextRun* run = TextRun::create(heapClient(), &status, 0);
  TextRun::appendText(run, line.data(), 0, int32_t(line.size()), nextUtf8, 0);
  const int32_t n = TextRun::itemCount(run);
  resolveCharacterProperties(run, 0, n);
  for (int32_t i = 0; i < n; ++i) {
    TextRun::setItemFont(run, i, font);
    TextRun::setItemScale(run, i, 12.0f);
  }
  shapeItems(run, 0, n, nullptr, 0);
  TextRun::destroy(run);
}

// A line of a font shaped and the font closing (its layout cache going)
// while the shaping cache holds the argument's count of groups of another
// font: the closing font's one group goes, the others stay. The case of no
// other groups is the baseline: a close that walked every group would grow
// with the argument.
void BM_ShapingCacheForgetsAFont(benchmark::State& state) {
  OpenFont kept(kDejaVuSans);
  OpenFont closing("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  if (kept.font == nullptr || closing.font == nullptr) {
    state.SkipWithError("font missing");
    return;
  }
  ShapedGroupCache& cache = ShapedGroupCache::instance();
  cache.reset(ShapedGroupCache::kDefaultBudgetBytes);
  for (int64_t i = 0; i < state.range(0); ++i) shapeLineIn(kept.font, "Line " + std::to_string(i) + " of the book.");
  const uint64_t serial = FontLayoutCache::serialOf(closing.font);
  for (auto _ : state) {
    shapeLineIn(closing.font, "A line in bold.");
    ShapedGroupCache::forgetFont(serial);
  }
  state.counters["groups_kept"] = static_cast<double>(cache.groupCount());
  cache.reset(ShapedGroupCache::kDefaultBudgetBytes);
}
BENCHMARK(BM_ShapingCacheForgetsAFont)->Arg(0)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
