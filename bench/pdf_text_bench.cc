// The text of every page of the corpus files with the most text and of
// the largest corpus files, by the engine, by poppler's text output
// through libpoppler-cpp in the same process when it is there, and by the
// pdftotext program; and every hit of a word in each of them, by the
// engine's search and by pdftotext piped into grep. Each opens the file in
// each iteration; the engine's standard fonts come from the host's URW
// base 35 files.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/pdf/store/memory_source.h"
#include "../tests/pdf/text/location_scan.h"
#include "../tests/pdf/text/standard_font_files.h"
#include "../tests/test_io.h"
#include "cpu_time.h"
#include "pdf/fonts/font_cache.h"
#include "pdf/paint/page_painter.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/paint/program_cache.h"
#include "pdf/store/store.h"
#include "pdf/text/page_characters.h"
#include "pdf/text/page_text_cache.h"
#include "pdf/text/page_text_consumer.h"
#include "pdf/text/page_text_search.h"
#include "pdf/text/text_units.h"
#include "runtime/app_context.h"

#ifdef BOOKENGINE_HAVE_POPPLER
#include <poppler-document.h>
#include <poppler-page.h>
#endif

#ifdef BOOKENGINE_CORPUS_DIR

namespace {

// The files with the most text first (the painted-page benchmark takes
// those four), then the largest files of the corpus, with a word that each
// holds (the largest, of images, hold none).
struct TextFile {
  const char* name;
  const char* word;
};
const TextFile kFiles[] = {
    {"font-type1-pdflatex-4-pages", "language"}, {"annot-many-kinds-cjk", "trace"},
    {"annot-many-kinds-2", "annotation"},        {"transp-knockout-groups", "group"},
    {"img-dct-cmyk", "zebra"},                   {"transp-group", "zebra"},
    {"img-inline-qpdf", "zebra"},
};
constexpr int64_t kFileCount = static_cast<int64_t>(sizeof kFiles / sizeof kFiles[0]);

// A file opened from its bytes, with the font and program caches its page
// text needs: what every round of the engine's benchmarks starts from.
struct OpenedFile {
  OpenedFile(quorrin::AppContext& context, const std::string& bytes)
      : source(quorrin::pdf::store::testing::memorySource(context, bytes)),
        description(static_cast<int64_t>(bytes.size()), false),
        document(*source, description),
        fonts(context),
        programs(context) {
    document.openFileStructure();
  }

  quorrin::RCPtr<quorrin::BlockSource> source;
  quorrin::pdf::store::FileSource description;
  quorrin::pdf::store::Store document;
  quorrin::pdf::text::FontCache fonts;
  quorrin::pdf::render::ProgramCache programs;
};

std::string pathOf(benchmark::State& state) {
  return std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + kFiles[state.range(0)].name + ".pdf";
}

void BM_EnginePageText(benchmark::State& state) {
  using namespace quorrin;
  const quorrin::pdf::text::testing::StandardFontFiles standardFonts;
  const std::string bytes = testio::readFile(pathOf(state));
  AppContext context;
  size_t characters = 0;
  for (auto _ : state) {
    OpenedFile file(context, bytes);
    pdf::store::Store& document = file.document;
    characters = 0;
    for (int32_t page = 0; page < document.pages().pageCount(); ++page) {
      characters +=
          pdf::text::extractPageLines(document, document.pages().pageDictionary(page), file.fonts, file.programs).utf8().size();
    }
    benchmark::DoNotOptimize(characters);
  }
  state.SetLabel(std::string(kFiles[state.range(0)].name) + ", " + std::to_string(characters) + " bytes");
}

// The text of every page of a file whose pages were painted before, as a
// reader searches or selects on pages it showed: with argument 1 each page
// and its annotations' appearances replay the recordings their paint left
// in the program cache; with 0 they are parsed again, as page text did
// before it shared the paints' recordings.
// The file is opened and painted (at a quarter of its size) once; the
// fonts are warm in both.
void BM_EnginePaintedPageText(benchmark::State& state) {
  using namespace quorrin;
  const quorrin::pdf::text::testing::StandardFontFiles standardFonts;
  const std::string bytes = testio::readFile(pathOf(state));
  AppContext context;
  OpenedFile file(context, bytes);
  pdf::store::Store& document = file.document;
  pdf::render::PaintCaches caches(context, file.programs);
  constexpr int32_t kWidth = 160;
  constexpr int32_t kHeight = 200;
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  const quorrin::imaging::PageTarget target{pixels.data(), kWidth, kWidth, kHeight, 1, {0, 0, 0}, true};
  for (int32_t page = 0; page < document.pages().pageCount(); ++page) {
    pdf::render::drawPageContent(document, document.pages().pageDictionary(page),
                                 imaging::Matrix{0.25f, 0, 0, -0.25f, 0, kHeight}, target, &caches);
  }
  const bool replay = state.range(1) != 0;
  size_t characters = 0;
  for (auto _ : state) {
    pdf::render::ProgramCache fresh(context);
    pdf::render::ProgramCache& programs = replay ? file.programs : fresh;
    characters = 0;
    for (int32_t page = 0; page < document.pages().pageCount(); ++page) {
      characters +=
          pdf::text::extractPageLines(document, document.pages().pageDictionary(page), file.fonts, programs).utf8().size();
    }
    benchmark::DoNotOptimize(characters);
  }
  state.SetLabel(std::string(kFiles[state.range(0)].name) + (replay ? ", replayed" : ", parsed again") + ", " +
                 std::to_string(characters) + " bytes");
}

#ifdef BOOKENGINE_HAVE_POPPLER
void BM_PopplerPageText(benchmark::State& state) {
  const std::string bytes = testio::readFile(pathOf(state));
  size_t characters = 0;
  for (auto _ : state) {
    std::vector<char> data(bytes.begin(), bytes.end());
    poppler::document* document = poppler::document::load_from_data(&data);
    characters = 0;
    for (int page = 0; page < document->pages(); ++page) {
      poppler::page* p = document->create_page(page);
      characters += p->text().to_utf8().size();
      delete p;
    }
    benchmark::DoNotOptimize(characters);
    delete document;
  }
  state.SetLabel(std::string(kFiles[state.range(0)].name) + ", " + std::to_string(characters) + " bytes");
}
#endif

}  // namespace

// Every hit of a file's word, from opening the file on: by the engine's
// search (forwards, and with a second argument of 1 backwards from the
// end), and by pdftotext piped into grep; both timed by their CPU, the
// peer's from the processes it ran.
void BM_EngineSearchWord(benchmark::State& state) {
  using namespace quorrin;
  const quorrin::pdf::text::testing::StandardFontFiles standardFonts;
  const std::string bytes = testio::readFile(pathOf(state));
  AppContext context;
  int hits = 0;
  for (auto _ : state) {
    const double start = benchtime::processSeconds();
    OpenedFile file(context, bytes);
    pdf::store::Store& document = file.document;
    pdf::text::PageTextCache pages(document, file.fonts, file.programs);
    const bool backwards = state.range(1) != 0;
    const pdf::text::TextPosition documentEnd{document.pages().pageCount() - 1, pdf::text::TextPosition::kPageEnd};
    pdf::text::SearchRequest request;
    request.flags = backwards ? uint32_t{pdf::text::kSearchBackwards} : 0u;
    request.pattern = pdf::text::buildSearchPattern(kFiles[state.range(0)].word, request.flags);
    request.start = backwards ? documentEnd : pdf::text::TextPosition{};
    request.end = backwards ? pdf::text::TextPosition{} : documentEnd;
    const pdf::text::PageTextLookup lookup = [&](int32_t page) {
      pdf::text::PageTextRequest key;
      key.pageIndex = page;
      return pages.get(key);
    };
    pdf::text::TextMatch found;
    hits = 0;
    while (pdf::text::searchText(context, request, document.pages().pageCount(), lookup, [] { return true; }, found) ==
           pdf::text::SearchStatus::kFound) {
      ++hits;
      request.start = backwards ? found.start : pdf::text::TextPosition{found.start.page, found.start.ordinal + 1};
    }
    benchmark::DoNotOptimize(hits);
    state.SetIterationTime(benchtime::processSeconds() - start);
  }
  state.SetLabel(std::string(kFiles[state.range(0)].name) + ", " + std::to_string(hits) + " hits");
}

// What a command run through the shell prints, with the CPU of the
// processes it ran as the iteration's time.
std::string timedCommand(benchmark::State& state, const std::string& command) {
  std::string out;
  for (auto _ : state) {
    const double start = benchtime::childrenSeconds();
    out = testio::commandOutput(command);
    state.SetIterationTime(benchtime::childrenSeconds() - start);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out.substr(std::min(out.size(), out.find_first_not_of(' ')));
}

void BM_PdftotextGrepWord(benchmark::State& state) {
  const std::string hits = timedCommand(state, "pdftotext '" + pathOf(state) + "' - 2>/dev/null | grep -o -i -F " +
                                                   kFiles[state.range(0)].word + " | wc -l");
  state.SetLabel(std::string(kFiles[state.range(0)].name) + ", " + hits + " hits");
}

// The text of every page by the pdftotext program, timed by its CPU.
void BM_PdftotextPageText(benchmark::State& state) {
  const std::string bytes = timedCommand(state, "pdftotext -enc UTF-8 '" + pathOf(state) + "' - 2>/dev/null | wc -c");
  state.SetLabel(std::string(kFiles[state.range(0)].name) + ", " + bytes + " bytes");
}

// The file with the most text opened once, with the standard fonts its
// page text needs: what the benchmarks over its page text start from.
struct OpenedSearchFile {
  const quorrin::pdf::text::testing::StandardFontFiles standardFonts;
  const std::string bytes = testio::readFile(std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + kFiles[0].name + ".pdf");
  quorrin::AppContext context;
  OpenedFile file{context, bytes};
};

// Every word of the search file, stepped as the content iterator steps,
// over page text built once before the steps: forwards (a capture job that
// hands over the words) or, with argument 1, backwards from the end (a job
// that reads each page entered).
void BM_EngineWordSteps(benchmark::State& state) {
  using namespace quorrin;
  OpenedSearchFile search;
  OpenedFile& file = search.file;
  pdf::text::PageTextCache pages(file.document, file.fonts, file.programs);
  const pdf::text::PageTextLookup lookup = [&](int32_t page) {
    pdf::text::PageTextRequest key;
    key.pageIndex = page;
    return pages.get(key);
  };
  const int32_t count = file.document.pages().pageCount();
  for (int32_t page = 0; page < count; ++page) (void)lookup(page);
  constexpr uint32_t kWords =
      pdf::text::kUnitGroupLetters | pdf::text::kUnitSkipWhiteSpace | pdf::text::kUnitSkipPunctuation;
  const bool backwards = state.range(0) != 0;
  int words = 0;
  for (auto _ : state) {
    pdf::text::TextUnitIterator units(search.context, count, lookup,
                                      backwards ? pdf::text::TextPosition{count - 1, pdf::text::TextPosition::kPageEnd}
                                                : pdf::text::TextPosition{0, 0});
    words = 0;
    while (backwards ? units.previous(kWords) : units.next(kWords)) ++words;
    benchmark::DoNotOptimize(words);
  }
  state.SetLabel(std::to_string(words) + " words");
}

// The reading-order positions of content locations on the pages of the
// search file (every seventh character's location, and the place after
// it), as a bookmark or a search start is turned into a position: with
// argument 0 by walking every character (the lookup before the key list),
// with 1 by the binary search of the page's sorted key list. Page text
// built once before the lookups.
void BM_LocationLookup(benchmark::State& state) {
  using namespace quorrin;
  OpenedSearchFile search;
  OpenedFile& file = search.file;
  std::vector<pdf::text::PageLines> pages;
  std::vector<std::vector<pdf::text::ContentLocation>> probes;
  for (int32_t page = 0; page < file.document.pages().pageCount(); ++page) {
    pages.push_back(
        pdf::text::extractPageLines(file.document, file.document.pages().pageDictionary(page), file.fonts, file.programs));
    probes.emplace_back();
    size_t k = 0;
    for (const pdf::text::TextLine& line : pages.back().lines) {
      for (const pdf::text::PageChar& c : line.chars) {
        if (k++ % 7 != 0) continue;
        probes.back().push_back(c.location);
        probes.back().back().after = 1;
        probes.back().push_back(c.location);
      }
    }
  }
  const bool sorted = state.range(0) != 0;
  int64_t lookups = 0;
  for (auto _ : state) {
    for (size_t page = 0; page < pages.size(); ++page) {
      const pdf::text::PageCharacters chars(pages[page]);
      for (const pdf::text::ContentLocation& location : probes[page]) {
        benchmark::DoNotOptimize(sorted ? chars.ordinalOf(location)
                                        : pdf::text::testing::scannedOrdinal(pages[page], location));
        ++lookups;
      }
    }
  }
  state.SetItemsProcessed(lookups);
  state.SetLabel(sorted ? "sorted key list" : "scan of every character");
}

BENCHMARK(BM_LocationLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineSearchWord)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kFileCount - 1, 1), {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineWordSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdftotextGrepWord)->DenseRange(0, kFileCount - 1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_EnginePageText)->DenseRange(0, kFileCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdftotextPageText)->DenseRange(0, kFileCount - 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePaintedPageText)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);
#ifdef BOOKENGINE_HAVE_POPPLER
BENCHMARK(BM_PopplerPageText)->DenseRange(0, kFileCount - 1)->Unit(benchmark::kMillisecond);
#endif

#endif
