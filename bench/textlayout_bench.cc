// Hyphenation of 100,000 generated words (about 1 MB) with the en-US and de
// dictionaries, through the engine's dictionary (a bounded, NUL-terminated
// copy of each word and the break records) against the hyphen library
// called directly on the same words as the baseline; opening a font's
// metrics (the scaler's table stream and font) per face; a 1 MB chapter set
// into lines of 30 em by the quality engine (one run a paragraph, one span
// a word, alternating en and de paragraphs) and by the speed engine, against
// hb-shape plus a greedy breaker over its advances; the first chapter of the
// corpus's vertical Japanese book set by the quality engine in the engine's
// Japanese face; and glyph bitmaps of the reflow font program against
// FreeType at 12 and 40 px.
#include <benchmark/benchmark.h>
#include <hyphen.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <new>
#include <sstream>


#include "../tests/test_io.h"
#include "../tests/textlayout/face_context.h"
#include "../tests/textlayout/hyphen_leak_suppression.h"
#include "../tests/textlayout/resource_folder.h"
#include "cpu_time.h"
#include "foundation/buffer.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "textlayout/font_core.h"
#include "textlayout/font_dict.h"
#include "textlayout/font_set.h"
#include "textlayout/hyphenation.h"
#include "textlayout/locale.h"
#include "textlayout/scaler_font_program.h"
#include "textlayout/text_context.h"
#include "textlayout/text_engine.h"

#ifdef BOOKENGINE_HAVE_FREETYPE
#include "freetype_face.h"
#endif

// Allocations through operator new, counted for the paragraph benchmark.
// Out of line, so that the compiler pairs every delete with this new.
static int64_t gAllocations = 0;
__attribute__((noinline)) void* operator new(size_t size) {
  ++gAllocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* block) noexcept { std::free(block); }
__attribute__((noinline)) void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

// Words of 2 to 6 syllables from a fixed list, by a fixed-seed xorshift.
std::vector<std::string> makeWords(size_t count) {
  static const char* const kSyllables[] = {"hy", "phen", "a", "tion", "com", "pu", "ter",
                                           "ty", "po", "gra", "schiff", "fahrt", "zu",
                                           "cker", "über", "mä", "ßig", "ent", "wick", "lung"};
  uint32_t state = 2463534242u;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  std::vector<std::string> words(count);
  for (std::string& word : words) {
    const uint32_t syllables = 2 + next() % 5;
    for (uint32_t i = 0; i < syllables; ++i) word += kSyllables[next() % 20];
  }
  return words;
}

const std::vector<std::string>& words() {
  static const std::vector<std::string> kWords = makeWords(100000);
  return kWords;
}

// The dictionary files: en-US is UTF-8 as shipped; de is converted by the
// set-up script into the resources folder, so the benchmark uses its own
// UTF-8 copy made the same way.
std::string dictionaryPath(int64_t language) {
  if (language == 0) return "/usr/share/hyphen/hyph_en_US.dic";
  const std::string path = "textlayout_bench_hyph_de.dic";
  if (testio::readFile(path).empty()) {
    std::system(("iconv -f ISO-8859-1 -t UTF-8 /usr/share/hyphen/hyph_de_DE.dic | "
                 "sed '1s/.*/UTF-8/' > " + path).c_str());
  }
  return path;
}

void reportWords(benchmark::State& state, int64_t breaks) {
  int64_t bytes = 0;
  for (const std::string& word : words()) bytes += static_cast<int64_t>(word.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words().size()));
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["breaks"] = static_cast<double>(breaks);
}

void BM_EngineHyphenation(benchmark::State& state) {
  const std::string bytes = testio::readFile(dictionaryPath(state.range(0)));
  auto dictionary = mtext::cts::HyphenDictionary::load(
      reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (dictionary == nullptr) return state.SkipWithError("no dictionary");
  int64_t breaks = 0;
  for (auto _ : state) {
    breaks = 0;
    for (const std::string& word : words()) breaks += dictionary->breaks(word).size();
    benchmark::DoNotOptimize(breaks);
  }
  reportWords(state, breaks);
}
BENCHMARK(BM_EngineHyphenation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HyphenLibraryDirect(benchmark::State& state) {
  HyphenDict* dictionary = hnj_hyphen_load(dictionaryPath(state.range(0)).c_str());
  if (dictionary == nullptr) return state.SkipWithError("no dictionary");
  int64_t breaks = 0;
  std::vector<char> values(256);
  for (auto _ : state) {
    breaks = 0;
    for (const std::string& word : words()) {
      char** rep = nullptr;
      int* pos = nullptr;
      int* cut = nullptr;
      std::fill(values.begin(), values.end(), 0);
      hnj_hyphen_hyphenate2(dictionary, word.c_str(), static_cast<int>(word.size()), values.data(),
                            nullptr, &rep, &pos, &cut);
      for (size_t i = 0; i < word.size(); ++i) breaks += values[i] & 1;
      if (rep != nullptr) {
        for (size_t i = 0; i < word.size(); ++i) std::free(rep[i]);
      }
      std::free(rep);
      std::free(pos);
      std::free(cut);
    }
    benchmark::DoNotOptimize(breaks);
  }
  hnj_hyphen_free(dictionary);
  reportWords(state, breaks);
}
BENCHMARK(BM_HyphenLibraryDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FontCoreOpen(benchmark::State& state) {
  const std::string bytes = testio::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (bytes.empty()) return state.SkipWithError("fonts-dejavu-core missing");
  uft::Value buffer = uft::Buffer::fromBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  for (auto _ : state) {
    auto core = mtext::cts::FontCore::open(buffer);
    benchmark::DoNotOptimize(core->metrics());
  }
}
BENCHMARK(BM_FontCoreOpen);

constexpr const char* kBodyFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kFontSize = 16;
constexpr float kLineWidth = 30 * kFontSize;

// A chapter of about 1 MB: paragraphs of 80 to 120 generated words.
const std::vector<std::string>& chapter() {
  static const std::vector<std::string> kParagraphs = [] {
    std::vector<std::string> paragraphs;
    size_t bytes = 0;
    size_t next = 0;
    while (bytes < (1u << 20)) {
      std::string paragraph;
      const size_t count = 80 + paragraphs.size() % 41;
      for (size_t k = 0; k < count; ++k, ++next) {
        if (k > 0) paragraph += ' ';
        paragraph += words()[next % words().size()];
      }
      bytes += paragraph.size();
      paragraphs.push_back(paragraph);
    }
    return paragraphs;
  }();
  return kParagraphs;
}

int64_t chapterBytes() {
  int64_t bytes = 0;
  for (const std::string& p : chapter()) bytes += int64_t(p.size());
  return bytes;
}

// A document whose font set holds the body font as "Body", and the resolved
// font of 16 px Body.
struct BodyDocument {
  uft::Value context;
  uft::Value font;
};

BodyDocument bodyDocument(const std::string& path = kBodyFont) {
  const std::string bytes = testio::readFile(path);
  BodyDocument document{mtext::makeTextContext(uft::Value(), 5150, uft::Value()), uft::Value()};
  if (bytes.empty()) return document;
  mtext::TextContext::fromValue(document.context)->fontSet = mtext::makeFontSet();
  textlayout_test::addFace(document.context, "Body", bytes.data(), bytes.size(), "file:///body.ttf");
  document.font = textlayout_test::cssFont(document.context, "Body", uft::Value::fromDouble(kFontSize));
  return document;
}

// Sets one paragraph into lines; returns the number of lines.
int64_t setParagraph(mtext::TextEngine* engine, const BodyDocument& document, const std::string& text,
                     const uft::Value& locale, bool spanPerWord,
                     uft::AtomIndex writingMode = uft::atoms::k_horizontal_tb) {
  namespace atoms = uft::atoms;
  const uft::Value horizontal = uft::predefinedAtom(writingMode);
  mtext::Ref<mtext::ListOfGlyphRuns> list = engine->createListOfGlyphRuns(
      uft::predefinedAtom(atoms::k_off), document.context, horizontal,
      uft::predefinedAtom(atoms::k_normal), locale);
  std::vector<mtext::Ref<mtext::GlyphRun>> runs;
  mtext::GlyphRunSettings settings;
  settings.locale = locale;
  settings.font = document.font;
  settings.writingMode = horizontal;
  settings.hyphenationMode = mtext::cts::kHyphenateAuto;
  for (size_t at = 0; at < text.size();) {
    const size_t end = spanPerWord ? std::min(text.find(' ', at + 1), text.size()) : text.size();
    settings.text = uft::String::fromBytes(text.data() + at, end - at);
    runs.push_back(engine->createGlyphRun(document.context, settings));
    list->appendItem(runs.back().get());
    at = end;
  }
  int64_t lines = 0;
  for (bool last = false; !last; ++lines) {
    float width = 0;
    uft::Value point;
    last = list->composeLine(kLineWidth, &width, nullptr, nullptr, &point, 0, 0);
    if (last) break;
    int32_t moved = 0;
    bool cut = false;
    mtext::Ref<mtext::ListOfGlyphRuns> rest = list->split(point, 0, &moved, &cut, 0);
    list = rest;
  }
  return lines + 1;
}

// Arg 0: one run a paragraph; 1: one span a word; 2: en and de paragraphs
// in turn (the dictionary changes with every paragraph).
void BM_QualityChapter(benchmark::State& state) {
  const BodyDocument document = bodyDocument();
  if (document.font.isNull()) return state.SkipWithError("fonts-dejavu-core missing");
  benchmark::DoNotOptimize(chapterBytes());  // the chapter is made before the timing
  mtext::TextEngine* engine = mtext::cts::getTextEngine();
  const uft::Value english = mtext::parseLocale(uft::String::fromCString("en-US"));
  const uft::Value german = mtext::parseLocale(uft::String::fromCString("de"));
  int64_t lines = 0;
  const int64_t before = gAllocations;
  for (auto _ : state) {
    lines = 0;
    for (size_t k = 0; k < chapter().size(); ++k) {
      const bool de = state.range(0) == 2 && k % 2 == 1;
      lines += setParagraph(engine, document, chapter()[k], de ? german : english,
                            state.range(0) == 1);
    }
  }
  state.SetBytesProcessed(state.iterations() * chapterBytes());
  state.counters["lines"] = double(lines);
  state.counters["allocations/paragraph"] =
      double(gAllocations - before) / double(state.iterations() * int64_t(chapter().size()));
}
BENCHMARK(BM_QualityChapter)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same chapter by the speed engine (one glyph per character, no
// hyphenation). Arg 0: one run a paragraph; 1: one span a word.
void BM_SpeedChapter(benchmark::State& state) {
  const BodyDocument document = bodyDocument();
  if (document.font.isNull()) return state.SkipWithError("fonts-dejavu-core missing");
  benchmark::DoNotOptimize(chapterBytes());  // the chapter is made before the timing
  mtext::TextEngine* engine = mtext::min::getTextEngine();
  const uft::Value english = mtext::parseLocale(uft::String::fromCString("en-US"));
  int64_t lines = 0;
  const int64_t before = gAllocations;
  for (auto _ : state) {
    lines = 0;
    for (const std::string& paragraph : chapter()) {
      lines += setParagraph(engine, document, paragraph, english, state.range(0) == 1);
    }
  }
  state.SetBytesProcessed(state.iterations() * chapterBytes());
  state.counters["lines"] = double(lines);
  state.counters["allocations/paragraph"] =
      double(gAllocations - before) / double(state.iterations() * int64_t(chapter().size()));
}
BENCHMARK(BM_SpeedChapter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef BOOKENGINE_CORPUS_DIR
// The paragraphs of the first chapter of the corpus's vertical Japanese
// book, markup and ruby readings taken out.
std::vector<std::string> japaneseChapter() {
  const std::string xhtml =
      testio::runCommand("unzip -p " BOOKENGINE_CORPUS_DIR "/epub/kusamakura-vertical.epub 'OPS/xhtml/一.xhtml'")
          .output;
  std::vector<std::string> paragraphs;
  for (size_t at = xhtml.find("<p"); at != std::string::npos; at = xhtml.find("<p", at + 1)) {
    const size_t end = xhtml.find("</p>", at);
    if (end == std::string::npos) break;
    std::string text;
    bool inTag = false;
    int rubyText = 0;
    for (size_t k = at; k < end; ++k) {
      const char c = xhtml[k];
      if (c == '<') {
        inTag = true;
        if (xhtml.compare(k, 4, "<rt>") == 0 || xhtml.compare(k, 4, "<rp>") == 0) ++rubyText;
        if (xhtml.compare(k, 5, "</rt>") == 0 || xhtml.compare(k, 5, "</rp>") == 0) --rubyText;
      } else if (c == '>') {
        inTag = false;
      } else if (!inTag && rubyText == 0 && c != '\n') {
        text += c;
      }
    }
    if (!text.empty()) paragraphs.push_back(text);
  }
  return paragraphs;
}

// That chapter set into vertical lines of 30 em by the quality engine in the
// engine's own Japanese face (its large GSUB and GPOS: every glyph meets
// many lookups and chained contexts).
void BM_QualityJapaneseVertical(benchmark::State& state) {
  const std::string folder = textlayout_test::resourceFolder(true);
  const BodyDocument document = bodyDocument(folder + "/fonts/Kaisel-Medium.otf");
  if (folder.empty() || document.font.isNull()) return state.SkipWithError("the engine's faces are missing");
  const std::vector<std::string> paragraphs = japaneseChapter();
  if (paragraphs.empty()) return state.SkipWithError("the corpus book could not be read");
  mtext::TextEngine* engine = mtext::cts::getTextEngine();
  const uft::Value japanese = mtext::parseLocale(uft::String::fromCString("ja"));
  int64_t lines = 0;
  int64_t bytes = 0;
  for (const std::string& p : paragraphs) bytes += int64_t(p.size());
  for (auto _ : state) {
    lines = 0;
    for (const std::string& paragraph : paragraphs) {
      lines += setParagraph(engine, document, paragraph, japanese, false, uft::atoms::k_vertical_rl);
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_QualityJapaneseVertical)->Unit(benchmark::kMillisecond);
#endif

// CPU seconds of this process and of its children that have ended.
double cpuSeconds() { return benchtime::processSeconds() + benchtime::childrenSeconds(); }

// The baseline: hb-shape shapes the chapter (one paragraph a line) and a
// greedy breaker fits its advances into lines of 30 em; timed by the CPU
// time of both (hb-shape's own and the breaker's), as the engine's
// benchmarks are by their process's.
void BM_HbShapeGreedyChapter(benchmark::State& state) {
  if (std::system("hb-shape --version > /dev/null 2>&1") != 0) {
    return state.SkipWithError("hb-shape (libharfbuzz-bin) is not installed");
  }
  const std::string input = "textlayout_bench_chapter.txt";
  {
    std::string all;
    for (const std::string& p : chapter()) all += p + '\n';
    std::FILE* file = std::fopen(input.c_str(), "wb");
    std::fwrite(all.data(), 1, all.size(), file);
    std::fclose(file);
  }
  int64_t lines = 0;
  for (auto _ : state) {
    const double start = cpuSeconds();
    const testio::CommandResult shaped = testio::runCommand(
        std::string("hb-shape --font-file=") + kBodyFont +
        " --font-size=16 --no-glyph-names --no-clusters --text-file=" + input);
    // Lines of "[gid+advance|gid@x,y+advance|...]"; the space glyph (3 in
    // the body font) is a break opportunity.
    lines = 0;
    std::istringstream out(shaped.output);
    std::string line;
    while (std::getline(out, line)) {
      double x = 0, lineStart = 0, lastBreak = 0;
      ++lines;
      for (size_t at = 1; at < line.size();) {
        const size_t end = std::min(line.find('|', at), line.size() - 1);
        const bool space = std::strtol(line.c_str() + at, nullptr, 10) == 3;
        const size_t plus = line.find('+', at);
        x += plus < end ? std::strtod(line.c_str() + plus + 1, nullptr) : 0;
        if (space) lastBreak = x;
        if (x - lineStart > kLineWidth && lastBreak > lineStart) {
          lineStart = lastBreak;
          ++lines;
        }
        at = end + 1;
      }
    }
    benchmark::DoNotOptimize(lines);
    state.SetIterationTime(cpuSeconds() - start);
  }
  state.SetBytesProcessed(state.iterations() * chapterBytes());
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_HbShapeGreedyChapter)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// Glyphs 3 to 400 of the body font rendered by a fresh scaled font of the
// reflow font program, at the size in pixels.
void BM_ReflowProgramGlyphs(benchmark::State& state) {
  const std::string bytes = testio::readFile(kBodyFont);
  if (bytes.empty()) return state.SkipWithError("fonts-dejavu-core missing");
  const uft::Value record = mtext::makeFontDict(
      uft::Buffer::fromBytes(bytes.data(), uint32_t(bytes.size())),
      uft::URL::parse(uft::String::fromCString("file:///body.ttf")));
  quorrin::RCPtr<quorrin::fonts::FontProgram> program = mtext::cts::renderingProgram(record);
  const float ppem = float(state.range(0));
  int64_t rendered = 0;
  for (auto _ : state) {
    quorrin::RCPtr<quorrin::fonts::GlyphRenderer> renderer =
        program->createScaledFont(quorrin::imaging::Matrix{ppem, 0, 0, -ppem, 0, 0});
    for (uint32_t g = 3; g < 400; ++g, ++rendered) {
      benchmark::DoNotOptimize(renderer->renderGlyph(*program, g, 0, nullptr));
    }
  }
  state.SetItemsProcessed(rendered);
}
BENCHMARK(BM_ReflowProgramGlyphs)->Arg(12)->Arg(40);

#ifdef BOOKENGINE_HAVE_FREETYPE
void BM_FreeTypeGlyphs(benchmark::State& state) {
  const benchfonts::FreeTypeFace freeType(kBodyFont, state.range(0));
  FT_Face face = freeType.face();
  if (face == nullptr) return state.SkipWithError("fonts-dejavu-core missing");
  int64_t rendered = 0;
  for (auto _ : state) {
    for (uint32_t g = 3; g < 400; ++g, ++rendered) {
      FT_Load_Glyph(face, g, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(rendered);
}
BENCHMARK(BM_FreeTypeGlyphs)->Arg(12)->Arg(40);
#endif

}  // namespace
