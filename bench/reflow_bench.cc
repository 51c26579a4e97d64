// findText over a chapter of 4 MB of text, against grep -i over the same
// text (CPU time of each, the peer's from its process): a hit in the last
// paragraph (also right after a change of the tree, which makes the folded
// text anew), misses forward and backward, every occurrence of a word.
// A page of text, 600 x 800 pixels in the engine's faces, opened, laid out
// and painted by the reflow document (and painted again alone), against
// `mutool draw` (mupdf-tools) drawing the first page of the same XHTML;
// and the 4 MB chapter opened and shown at its end, and the first page of
// one of its long sections; 200 KB of its words paginated as one paragraph
// and as its paragraphs.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../tests/reflow/chapter_text_fixture.h"
#include "../tests/reflow/document_client.h"
#include "../tests/render/document_test_support.h"
#include "cpu_time.h"
#include "platform/document_provider_registry.h"
#include "reflow/reflow_document.h"
#include "reflow/reflow_location.h"
#include "reflow/text_search.h"

namespace {

constexpr size_t kTextBytes = 4u << 20;

// Paragraphs of words from a fixed-seed xorshift, capitals and an accented
// letter among them; the last paragraph holds "quiet zebra".
struct Text {
  std::string xhtml;
  std::string plain;  // one paragraph a line
};

const Text& text() {
  static const Text made = [] {
    static const char* const kWords[] = {"the",  "Whale",  "sea",   "ship",  "caf\xC3\xA9", "Ahab",  "harpoon",
                                         "deck", "sailor", "Ocean", "white", "storm",       "night", "rope"};
    uint32_t state = 2463534242u;
    Text t;
    t.xhtml = "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>Bench</title></head><body>";
    std::string paragraph;
    while (t.plain.size() < kTextBytes) {
      paragraph.clear();
      for (int word = 0; word < 60; ++word) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        paragraph += kWords[state % (sizeof(kWords) / sizeof(kWords[0]))];
        paragraph += ' ';
      }
      t.xhtml += "<p>" + paragraph + "</p>";
      t.plain += paragraph + "\n";
    }
    t.xhtml += "<p>at last a quiet zebra</p></body></html>";
    t.plain += "at last a quiet zebra\n";
    return t;
  }();
  return made;
}

// The chapter of the search cases, parsed and expanded once (a reader
// searches a chapter it shows); kept to the end of the run.
pxf::test::Chapter& searchChapter() {
  static auto* chapter = new pxf::test::Chapter(text().xhtml);
  return *chapter;
}

// A search as the reader makes it, and the grep -i that reads the same
// text for it: a hit in the last paragraph; misses that read everything,
// forward with accents folded and backward from the end; and every
// occurrence of a word, each search starting at the previous hit's end,
// against grep -i -o -w printing each one. Searches keep the chapter's
// folded text from one to the next; after a change of the tree the first
// search makes it again.
struct SearchCase {
  const char* pattern;
  int flags;
  bool every;  // every occurrence, else the first
  bool found;  // the first occurrence exists
  const char* grepOption;
  bool afterChange = false;  // the tree changes before each search
};

const SearchCase kLastParagraph{"QUIET ZEBRA", 0, false, true, "-c"};
const SearchCase kAfterChange{"QUIET ZEBRA", 0, false, true, "-c", true};
const SearchCase kAccentsMiss{"CAFE ZEBRA", pxf::kFindFoldAccents, false, false, "-c"};
const SearchCase kBackwardMiss{"ZEBRA QUIET", pxf::kFindBackward, false, false, "-c"};
const SearchCase kEveryWord{"Harpoon", 0, true, true, "-ow"};

// Occurrences of the word in the plain text, ignoring case: what the
// search of every occurrence must count.
int64_t occurrences(const std::string& word) {
  std::string lower = text().plain;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string needle = word;
  for (char& c : needle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  int64_t count = 0;
  for (size_t at = lower.find(needle); at != std::string::npos; at = lower.find(needle, at + needle.size())) ++count;
  return count;
}

using benchtime::processSeconds;

// The hits of one search case: one search, or (every) searches from each
// hit's end up to the chapter's end.
int64_t runSearch(pxf::test::Chapter& chapter, const SearchCase& search) {
  pxf::test::RecordingClient client;
  pxf::LocationRef beginning = pxf::LocationRef::adopt(pxf::ReflowLocation::beginning(&chapter));
  pxf::LocationRef end = pxf::LocationRef::adopt(pxf::ReflowLocation::end(&chapter));
  const bool backward = (search.flags & pxf::kFindBackward) != 0;
  pxf::LocationRef from = backward ? end : beginning;
  pxf::LocationRef limit = backward ? beginning : end;
  int64_t hits = 0;
  for (;;) {
    dpdoc::Range found;
    const bool hit = pxf::findText(&chapter, &client, uft::Value(), from.get(), limit.get(), search.flags,
                                   dp::String(search.pattern), &found);
    if (found.beginning != nullptr) found.beginning->release();
    if (!hit) break;
    ++hits;
    from = pxf::LocationRef::adopt(pxf::ReflowLocation::of(found.end));
    if (!search.every) break;
  }
  return hits;
}

void BM_FindText(benchmark::State& state, const SearchCase& search) {
  pxf::test::Chapter& chapter = searchChapter();
  if (!chapter.ok) {
    state.SkipWithError(chapter.error.c_str());
    return;
  }
  const int64_t expected = search.every ? occurrences(search.pattern) : search.found ? 1 : 0;
  int64_t hits = 0;
  for (auto _ : state) {
    if (search.afterChange) chapter.processor()->invalidateExpandedTree();
    const double start = processSeconds();
    hits = runSearch(chapter, search);
    state.SetIterationTime(processSeconds() - start);
  }
  if (hits != expected) state.SkipWithError("the search found another number of hits");
  state.counters["hits"] = static_cast<double>(hits);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text().plain.size()));
}
BENCHMARK_CAPTURE(BM_FindText, lastParagraph, kLastParagraph)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindText, lastParagraphAfterChange, kAfterChange)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindText, accentsMiss, kAccentsMiss)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindText, backwardMiss, kBackwardMiss)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindText, everyWord, kEveryWord)->UseManualTime()->Unit(benchmark::kMillisecond);

// Runs grep (no shell between) with its output in a file; the CPU seconds
// of its process, and in *lines the lines it printed. Negative when it
// could not run.
double runGrep(const std::vector<std::string>& arguments, const std::string& output, int64_t* lines) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "grep", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  std::ifstream printed(output);
  *lines = 0;
  for (std::string line; std::getline(printed, line);) ++*lines;
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// grep -i over the plain text in the locale of the run (its output goes
// to a file: written to /dev/null, grep stops at its first hit); of an
// empty file, the cost of its start.
void BM_GrepIgnoreCase(benchmark::State& state, const SearchCase& search, bool emptyFile) {
  const std::string base = "/tmp/reflow-bench-" + std::to_string(getpid());
  const std::string file = base + ".txt";
  std::ofstream(file, std::ios::binary) << (emptyFile ? std::string() : text().plain);
  int64_t lines = 0;
  for (auto _ : state) {
    const double seconds = runGrep({"grep", "-i", search.grepOption, search.pattern, file}, base + ".out", &lines);
    if (seconds < 0) {
      state.SkipWithError("grep could not run");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(emptyFile ? 0 : text().plain.size()));
  std::remove(file.c_str());
  std::remove((base + ".out").c_str());
}
BENCHMARK_CAPTURE(BM_GrepIgnoreCase, lastParagraph, kLastParagraph, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GrepIgnoreCase, accentsMiss, kAccentsMiss, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GrepIgnoreCase, backwardMiss, kBackwardMiss, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GrepIgnoreCase, everyWord, kEveryWord, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GrepIgnoreCase, start, kLastParagraph, true)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kPageWidth = 600;
constexpr int kPageHeight = 800;

// The first fourteen paragraphs of the chapter, about one and a half
// pages in the reader's default style.
const std::string& textPage() {
  static const std::string page = [] {
    const std::string& chapter = text().xhtml;
    size_t end = chapter.find("<p>");
    for (int p = 0; p < 14; ++p) end = chapter.find("</p>", end) + 4;
    return chapter.substr(0, end) + "</body></html>";
  }();
  return page;
}

// A reflow document of `xhtml` with a renderer of the page's size; null
// members when the engine's faces could not be laid out.
struct OpenDocument {
  explicit OpenDocument(const std::string& xhtml) {
    if (reflow_test::DocumentClient::resources() == nullptr) return;
    client.add("file:///bench/c.xhtml", "application/xhtml+xml", xhtml);
    pxf::registerReflowDocumentProvider();
    document.reset(dpdoc::createDocument(&client, dp::String("application/xhtml+xml")));
    document->setURL(dp::String("file:///bench/c.xhtml"));
    renderer.reset(document->createRenderer(&view));
    renderer->setViewport(kPageWidth, kPageHeight, 1);
  }
  reflow_test::DocumentClient client;
  imagetest::CountingRendererClient view;
  reflow_test::DocumentRef document;
  reflow_test::RendererRef renderer;
};

void BM_ReflowTextPageOpenedAndPainted(benchmark::State& state) {
  for (auto _ : state) {
    OpenDocument open(textPage());
    if (!open.renderer) {
      state.SkipWithError("the engine's faces could not be laid out");
      return;
    }
    reflow_test::PixelSurface surface(kPageWidth, kPageHeight);
    open.renderer->paint(0, 0, kPageWidth, kPageHeight, &surface);
    benchmark::DoNotOptimize(surface.pixels().data());
  }
}
BENCHMARK(BM_ReflowTextPageOpenedAndPainted)->Unit(benchmark::kMillisecond);

void BM_ReflowTextPagePainted(benchmark::State& state) {
  OpenDocument open(textPage());
  if (!open.renderer) {
    state.SkipWithError("the engine's faces could not be laid out");
    return;
  }
  reflow_test::PixelSurface surface(kPageWidth, kPageHeight);
  for (auto _ : state) {
    open.renderer->paint(0, 0, kPageWidth, kPageHeight, &surface);
    benchmark::DoNotOptimize(surface.pixels().data());
  }
}
BENCHMARK(BM_ReflowTextPagePainted)->Unit(benchmark::kMillisecond);

const std::string& emptyPage() {
  static const std::string page =
      "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>Page</title></head>"
      "<body><p>.</p></body></html>";
  return page;
}

// The peer: mutool opening, laying out and drawing the first page of the
// same XHTML (a process of its own each time); of a page with one dot, the
// cost of its start.
void BM_MutoolDrawPage(benchmark::State& state, const std::string& (*page)()) {
  if (std::system("mutool -v > /dev/null 2>&1") != 0) {
    state.SkipWithError("mutool is not installed");
    return;
  }
  const std::string path = "/tmp/reflow-bench-page-" + std::to_string(getpid()) + ".xhtml";
  std::ofstream(path) << page();
  const std::string command =
      "mutool draw -q -r 96 -W 600 -H 800 -o /dev/null -F png '" + path + "' 1 > /dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("mutool could not draw the page");
      break;
    }
  }
  std::remove(path.c_str());
}
BENCHMARK_CAPTURE(BM_MutoolDrawPage, text, textPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_MutoolDrawPage, dot, emptyPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The chapter's paragraphs that fit in 4,000,000 bytes (the main stream's
// limit is 4,096,000): a document cut into sections of about 150 KB.
const std::string& fourMegabytes() {
  static const std::string file = [] {
    const std::string& chapter = text().xhtml;
    return chapter.substr(0, chapter.rfind("</p>", 4000000 - 20) + 4) + "</body></html>";
  }();
  return file;
}

// The four megabytes opened, shown at their end and painted there.
void BM_ReflowFourMegabytesOpenedToTheEnd(benchmark::State& state) {
  for (auto _ : state) {
    OpenDocument open(fourMegabytes());
    if (!open.renderer) {
      state.SkipWithError("the engine's faces could not be laid out");
      return;
    }
    dpdoc::Location* end = open.document->getEnd();
    open.renderer->navigateToLocation(end);
    end->release();
    reflow_test::PixelSurface surface(kPageWidth, kPageHeight);
    open.renderer->paint(0, 0, kPageWidth, kPageHeight, &surface);
    benchmark::DoNotOptimize(surface.pixels().data());
    state.counters["pages"] = open.document->getPageCount();
  }
}
BENCHMARK(BM_ReflowFourMegabytesOpenedToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(1);

// In the same document: the middle page's position, the screen that shows
// it and that screen's own position, as the reader's jump to a page asks.
void BM_ReflowFourMegabytesPagePositions(benchmark::State& state) {
  OpenDocument open(fourMegabytes());
  if (!open.renderer) {
    state.SkipWithError("the engine's faces could not be laid out");
    return;
  }
  const double middle = std::floor(open.document->getPageCount() / 2) + 0.5;
  for (auto _ : state) {
    dpdoc::Location* target = open.document->getLocationFromPagePosition(middle);
    open.renderer->navigateToLocation(target);
    target->release();
    dpdoc::Location* shown = open.renderer->getScreenBeginning();
    benchmark::DoNotOptimize(shown->getPagePosition());
    shown->release();
  }
  state.counters["pages"] = open.document->getPageCount();
}
BENCHMARK(BM_ReflowFourMegabytesPagePositions)->Unit(benchmark::kMillisecond);

// In the same document, the first page of its first section (about 150 KB
// of text) laid out anew, its font size changed, and painted: the time a
// reader waits for the first page of a long section.
void BM_ReflowLongSectionFirstPage(benchmark::State& state) {
  OpenDocument open(fourMegabytes());
  if (!open.renderer) {
    state.SkipWithError("the engine's faces could not be laid out");
    return;
  }
  reflow_test::PixelSurface surface(kPageWidth, kPageHeight);
  double size = 12;
  for (auto _ : state) {
    size = size == 12 ? 13 : 12;
    open.renderer->setFontSize(size);
    open.renderer->paint(0, 0, kPageWidth, kPageHeight, &surface);
    benchmark::DoNotOptimize(surface.pixels().data());
  }
  state.counters["pages"] = dynamic_cast<pxf::PXFDocument*>(open.document.get())->layout().laidOutPageCount();
}
BENCHMARK(BM_ReflowLongSectionFirstPage)->Unit(benchmark::kMillisecond);

// The first 200,000 bytes of the chapter's words (under the most
// characters one paragraph shows) as one paragraph, opened and paginated
// to its end; the peer, in the same run: the same words in the chapter's
// paragraphs of 60 words. A paragraph over many pages costs about what
// its pages of short paragraphs cost, not its length once per page.
const std::string& wordsAsXhtml(bool oneParagraph) {
  static const auto make = [](bool one) {
    const std::string& plain = text().plain;
    const std::string words = plain.substr(0, plain.rfind('\n', 200000) + 1);
    std::string body;
    for (size_t start = 0; start < words.size();) {
      const size_t end = words.find('\n', start);
      body += (one ? "" : "<p>") + words.substr(start, end - start) + (one ? " " : "</p>");
      start = end + 1;
    }
    return "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>Bench</title></head><body>" +
           (one ? "<p>" + body + "</p>" : body) + "</body></html>";
  };
  static const std::string paragraph = make(true);
  static const std::string paragraphs = make(false);
  return oneParagraph ? paragraph : paragraphs;
}

void BM_ReflowWordsPaginated(benchmark::State& state) {
  const bool oneParagraph = state.range(0) != 0;
  for (auto _ : state) {
    OpenDocument open(wordsAsXhtml(oneParagraph));
    if (!open.renderer) {
      state.SkipWithError("the engine's faces could not be laid out");
      return;
    }
    state.counters["pages"] = open.document->getPageCount();
  }
}
BENCHMARK(BM_ReflowWordsPaginated)->ArgName("one_paragraph")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
