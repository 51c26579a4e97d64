// A generated chapter of about 1 MB (sections of paragraphs with styled
// inline runs, in the layout vocabulary): style application over every
// element and text node, pushed on a layout context and popped again with
// a checkpoint at every paragraph; and, with the square face of the corpus,
// the chapter laid out into pages of 600 x 800 px, to the first page and
// to more pages (the time per extra page is the slope). The peer in the
// same run: `mutool draw` (mupdf-tools) laying out the same chapter as
// XHTML and drawing its first pages. The same for one paragraph of 50 KB,
// a list nested 64 deep, and a table of 2000 rows of 5 cells, to more
// pages on both sides; floats nested up to 512 deep and as many floats
// side by side, the cost per float against the depth; and the heap that the
// driver's window of three page sets holds, against mutool's largest
// resident size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/layout/layout_stand_ins.h"
#include "cpu_time.h"
#include "layout/area_tree_dom.h"
#include "layout/layout_context.h"
#include "layout/paginator.h"
#include "layout/text_engine_adapter.h"
#include "vocabulary/known_name_table.h"

#ifdef BOOKENGINE_CORPUS_DIR
#include "../tests/layout/ahem_text_context.h"
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define BENCH_ASAN 1
#endif
#endif
#ifndef BENCH_ASAN
#define BENCH_ASAN 0
#endif

namespace {

constexpr size_t kChapterBytes = 1 << 20;

// The chapter in both forms: paragraph styles as layout attributes and as
// CSS declarations.
struct Chapter {
  std::string layout;
  std::string xhtml;
};

constexpr std::string_view kLayoutRoot = "<atf:root xmlns:atf='http://ns.trelvik.com/2004/atf'>";

// The two bodies, each inside its document's root (and the XHTML body).
Chapter documents(const std::string& layoutBody, const std::string& xhtmlBody) {
  return {std::string(kLayoutRoot) + layoutBody + "</atf:root>",
          "<html xmlns='http://www.w3.org/1999/xhtml'><body>" + xhtmlBody + "</body></html>"};
}

const Chapter& chapter() {
  static const Chapter made = [] {
    std::string layout;
    std::string xhtml;
    uint32_t seed = 2463534242u;  // xorshift: the same chapter every run
    static const char* const kAligns[] = {"left", "justify", "center"};
    while (kLayoutRoot.size() + layout.size() < kChapterBytes) {
      layout += "<atf:block margin='1em 0' font-size='20px' font-weight='bold'>Chapter</atf:block>";
      xhtml += "<div style='margin:1em 0;font-size:20px;font-weight:bold'>Chapter</div>";
      for (int p = 0; p < 30; ++p) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        const std::string align = kAligns[seed % 3];
        const std::string size = std::to_string(14 + seed % 4) + "px";
        const std::string text =
            "Call me Ishmael. Some years ago, never mind how long precisely, having little or no "
            "money in my purse, and nothing particular to interest me on shore, I thought I would "
            "sail about a little and see the watery part of the world. ";
        layout += "<atf:block margin='0 0 0.5em' padding-left='1em' font-size='" + size +
                  "' line-height='1.4' text-align='" + align + "'>" + text +
                  "<atf:inline font-style='italic'>It is a way I have</atf:inline> of driving off "
                  "the spleen, and <atf:inline vertical-align='super' font-size='smaller'>1"
                  "</atf:inline> regulating the circulation. " +
                  text + "</atf:block>";
        xhtml += "<p style='margin:0 0 0.5em;padding-left:1em;font-size:" + size +
                 ";line-height:1.4;text-align:" + align + "'>" + text +
                 "<span style='font-style:italic'>It is a way I have</span> of driving off the "
                 "spleen, and <span style='vertical-align:super;font-size:smaller'>1</span> "
                 "regulating the circulation. " +
                 text + "</p>";
      }
    }
    return documents(layout, xhtml);
  }();
  return made;
}

// Prose of whole sentences, at least `characters` long.
std::string prose(size_t characters) {
  std::string text;
  while (text.size() < characters) {
    text +=
        "Call me Ishmael. Some years ago, never mind how long precisely, having little or no "
        "money in my purse, and nothing particular to interest me on shore. ";
  }
  return text;
}

// One paragraph of text: a single text node.
Chapter singleParagraph(const std::string& text) {
  return documents("<atf:block font-size='16px'>" + text + "</atf:block>",
                   "<p style='font-size:16px'>" + text + "</p>");
}

// One paragraph of about 50 KB: a single text node set into some 1400 lines.
const Chapter& paragraph() {
  static const Chapter made = singleParagraph(prose(50 * 1024));
  return made;
}

// One paragraph of `characters` characters of prose: a single text node.
Chapter longParagraph(size_t characters) {
  std::string text = prose(characters);
  text.resize(characters);
  return singleParagraph(text);
}

// A table of 2000 rows of 5 cells of a few words each, some 50 pages.
const Chapter& table() {
  static const Chapter made = [] {
    std::string layout = "<atf:table-block border-spacing='2px'>";
    std::string xhtml = "<table style='border-spacing:2px'>";
    static const char* const kWords[] = {"Ishmael", "whale", "sea", "Queequeg", "harpoon"};
    for (int r = 0; r < 2000; ++r) {
      layout += "<atf:table-row>";
      xhtml += "<tr>";
      for (int k = 0; k < 5; ++k) {
        const std::string text = std::string(kWords[(r + k) % 5]) + " " + std::to_string(r) + " " + kWords[k];
        layout += "<atf:table-cell padding='2px' font-size='16px'>" + text + "</atf:table-cell>";
        xhtml += "<td style='padding:2px;font-size:16px'>" + text + "</td>";
      }
      layout += "</atf:table-row>";
      xhtml += "</tr>";
    }
    return documents(layout + "</atf:table-block>", xhtml + "</table>");
  }();
  return made;
}

// A list nested 64 deep, each level four items of a sentence or two, the
// next level inside its last item: some 40 pages.
const Chapter& deepList() {
  static const Chapter made = [] {
    std::string layout;
    std::string xhtml;
    std::string layoutTail;
    std::string xhtmlTail;
    const std::string text =
        "Call me Ishmael. Some years ago, never mind how long precisely, having little or no money in my purse. ";
    for (int depth = 0; depth < 64; ++depth) {
      layout += "<atf:list-block padding-left='4px' font-size='16px'>";
      xhtml += "<ul style='margin:0;padding-left:4px;font-size:16px'>";
      for (int k = 0; k < 3; ++k) {
        layout += "<atf:list-item>" + text + text + "</atf:list-item>";
        xhtml += "<li>" + text + text + "</li>";
      }
      layout += "<atf:list-item>" + text;
      xhtml += "<li>" + text;
      layoutTail = "</atf:list-item></atf:list-block>" + layoutTail;
      xhtmlTail = "</li></ul>" + xhtmlTail;
    }
    return documents(layout + layoutTail, xhtml + xhtmlTail);
  }();
  return made;
}

// Pushes node and everything below it, checkpointing at every block.
void walk(layout::LayoutContext& context, layout::ContextCheckpoint& checkpoint, mdom::Node node, int32_t ordinal,
          long* elements) {
  context.pushElement(node, ordinal);
  ++*elements;
  if (static_cast<uint32_t>(context.elements().top().nodeType) == xda::nameIdOf(xda::kAtfBlock)) {
    context.saveCheckpoint(&checkpoint);
  }
  mdom::Node child = node;
  child.traversal()->moveToChild(child, 0, false);
  for (int32_t i = 0; !child.isNull(); ++i) {
    walk(context, checkpoint, child, i, elements);
    child.traversal()->moveToSibling(child, 1, false);
  }
  context.popElement();
}

void BM_StylesOfEveryElement(benchmark::State& state) {
  const std::string& text = chapter().layout;
  layout::test::ParsedDocument document = layout::test::parseLayoutDocument(text);
  if (document.root.isNull()) {
    state.SkipWithError("the chapter does not parse");
    return;
  }
  mdom::Node root = document.root;
  root.traversal()->moveToChild(root, 0, true);
  layout::test::TestEnvironment environment;
  layout::test::SquareTextEngine square;
  long elements = 0;
  for (auto _ : state) {
    layout::LayoutContext context(&environment, {&square, &square}, false, 0, nullptr);
    layout::ContextCheckpoint checkpoint;
    elements = 0;
    walk(context, checkpoint, root, 0, &elements);
    benchmark::DoNotOptimize(elements);
  }
  state.counters["nodes"] = static_cast<double>(elements);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StylesOfEveryElement)->Unit(benchmark::kMillisecond);

// The chapter read into a document with layout's services: the XHTML form
// carries its styles in style attributes, parsed and their shorthands
// expanded as they come in; the layout form, with the same styles as plain
// attributes, is the baseline in the same run.
void BM_ChapterLoaded(benchmark::State& state, const std::string& (*form)()) {
  const std::string& text = form();
  const xda::ExpansionServices& services = layout::test::laidOutServices();
  for (auto _ : state) {
    std::unique_ptr<mdom::KorvelDOM> dom(xda::createSourceDOM(services));
    xda::Processor processor(services);
    processor.attachSourceDOM(dom.get());
    if (!domtest::writeText(*dom, text)) {
      state.SkipWithError("the chapter does not parse");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
const std::string& chapterXhtml() { return chapter().xhtml; }
const std::string& chapterLayout() { return chapter().layout; }
BENCHMARK_CAPTURE(BM_ChapterLoaded, styleAttributes, chapterXhtml)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChapterLoaded, layoutAttributes, chapterLayout)->Unit(benchmark::kMillisecond);

#ifdef BOOKENGINE_CORPUS_DIR

// The blocks of a document as the flow of a page sequence in the square face.
std::string paged(const std::string& flat) {
  const size_t open = flat.find('>') + 1;
  const size_t close = flat.rfind("</atf:root>");
  return flat.substr(0, open) +
         "<atf:layout><atf:layout-master master-name='page' host-width='600px' host-height='800px' "
         "margin='40px'><atf:region-general region-name='body'/></atf:layout-master></atf:layout>"
         "<atf:binding><atf:page-sequence master-reference='page'><atf:flow flow-name='body'><atf:block "
         "font-family='Ahem'>" +
         flat.substr(open, close - open) + "</atf:block></atf:flow></atf:page-sequence></atf:binding></atf:root>";
}

// Lays the layout document out to `pages` pages (all of them when it has
// fewer) from a fresh context each iteration; the parsed document is kept.
// Answers the pages the last iteration laid out, -1 when it does not parse.
int32_t layOutPages(benchmark::State& state, const std::string& layout, int32_t pages) {
  layout::test::ParsedDocument document = layout::test::parseLayoutDocument(paged(layout));
  if (document.root.isNull()) {
    state.SkipWithError("the document does not parse");
    return -1;
  }
  mdom::Node root = document.root;
  root.traversal()->moveToChild(root, 0, true);
  layout::test::TestEnvironment environment;
  environment.fonts = layout::test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
  int32_t laidOut = 0;
  for (auto _ : state) {
    layout::LayoutContext context(&environment, layout::documentTextEngines(), false, -1, nullptr);
    context.pushElement(root, 0);
    layout::Paginator paginator(&context);
    paginator.start();
    benchmark::DoNotOptimize(paginator.layoutPages(pages));
    laidOut = paginator.pageCount();
  }
  return laidOut;
}

// Lays the chapter out to state.range(0) pages.
void BM_LayoutPages(benchmark::State& state, const Chapter& (*source)()) {
  const int32_t pages = static_cast<int32_t>(state.range(0));
  const int32_t laidOut = layOutPages(state, source().layout, pages);
  if (laidOut >= 0 && laidOut != pages) state.SkipWithError("the document ended early");
  state.counters["pages"] = pages;
}

// One paragraph of state.range(0) characters laid out to its last page:
// the cost per character should not grow with the paragraph's length.
void BM_LongParagraphAllPages(benchmark::State& state) {
  const size_t characters = static_cast<size_t>(state.range(0));
  state.counters["pages"] = layOutPages(state, longParagraph(characters).layout, 1 << 30);
  state.counters["per_kchar"] = benchmark::Counter(
      static_cast<double>(characters) / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The last: a text node of 4 MB, past the most a paragraph holds.
BENCHMARK(BM_LongParagraphAllPages)->Arg(16 << 10)->Arg(64 << 10)->Arg(256 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// Floats nested state.range(0) deep, a letter in each, laid out to the
// first page: each float is measured for its shrink-to-fit width inside
// the measuring passes of the floats around it, then laid out with the
// widths it found. The cost per level should not grow with the depth (512
// is the deepest that layout takes in).
void BM_NestedFloats(benchmark::State& state) {
  const int64_t depth = state.range(0);
  std::string content;
  for (int64_t k = 0; k < depth; ++k) content += "<atf:float-container float='left'>a";
  for (int64_t k = 0; k < depth; ++k) content += "</atf:float-container>";
  layOutPages(state, std::string(kLayoutRoot) + "<atf:block font-size='2px'>" + content + "</atf:block></atf:root>", 1);
  state.counters["per_level"] = benchmark::Counter(
      static_cast<double>(depth), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NestedFloats)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

// state.range(0) floats side by side in one block, a letter in each, laid
// out to the first page: the baseline for the nested floats, each float
// measured and laid out once.
void BM_SiblingFloats(benchmark::State& state) {
  const int64_t count = state.range(0);
  std::string content;
  for (int64_t k = 0; k < count; ++k) content += "<atf:float-container float='left'>a</atf:float-container>";
  layOutPages(state, std::string(kLayoutRoot) + "<atf:block font-size='2px'>" + content + "</atf:block></atf:root>", 1);
  state.counters["per_float"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SiblingFloats)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_LayoutPages, chapter, chapter)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LayoutPages, paragraph, paragraph)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LayoutPages, table, table)->Arg(1)->Arg(4)->Arg(16)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LayoutPages, deepList, deepList)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Bytes the heap holds now.
size_t heapInUse() {
#if BENCH_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// The driver's window of page sets: a document of eight page sets of
// state.range(0) pages each, shown one after the other from the first to
// the last. Only the shown set and its two neighbours keep their pages.
// Counters, in heap bytes beyond the parsed document: "set" with the first
// set laid out, "window" after the last move, and "growth" what the last
// four moves added once the window was full (about 0 when released sets
// let go of their pages).
void BM_PageSetWindow(benchmark::State& state, const Chapter& (*source)()) {
  const std::string text = paged(source().layout);
  constexpr int kSets = 8;
  std::vector<double> held(static_cast<size_t>(kSets));
  for (auto _ : state) {
    // A document of its own each time: the heap counted is what its
    // layout adds.
    state.PauseTiming();
    auto document = std::make_unique<layout::test::ParsedDocument>(layout::test::parseLayoutDocument(text));
    if (document->root.isNull()) {
      state.SkipWithError("the chapter does not parse");
      break;
    }
    mdom::Node root = document->root;
    root.traversal()->moveToChild(root, 0, true);
    // The processor drops the layout records at its end, before the
    // document goes.
    auto processor = std::make_unique<layout::test::TestEnvironment>();
    layout::test::TestEnvironment& environment = *processor;
    environment.fonts = layout::test::ahemTextContext(BOOKENGINE_CORPUS_DIR);
    environment.pageSets = kSets;
    environment.pageTarget = static_cast<int>(state.range(0));
    const double before = static_cast<double>(heapInUse());
    state.ResumeTiming();
    for (int set = 0; set < kSets; ++set) {
      environment.shownPageSet = set;
      benchmark::DoNotOptimize(layout::AreaTreeDOM::rootFor(root, &environment, false));
      held[static_cast<size_t>(set)] = static_cast<double>(heapInUse()) - before;
    }
    state.PauseTiming();
    root = mdom::Node();
    processor.reset();
    document.reset();
    state.ResumeTiming();
  }
  state.counters["set_bytes"] = held[0];
  state.counters["window_bytes"] = held.back();
  state.counters["growth_bytes"] = held.back() - held[3];
  state.counters["pages_per_set"] = static_cast<double>(state.range(0));
}
BENCHMARK_CAPTURE(BM_PageSetWindow, chapter, chapter)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageSetWindow, paragraph, paragraph)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageSetWindow, deepList, deepList)->Arg(4)->Unit(benchmark::kMillisecond);

#endif  // BOOKENGINE_CORPUS_DIR

// Runs command through the shell; its exit status, and in *peak the
// largest resident size of the program it runs (the shell execs it).
int runMeasured(const std::string& command, long* peak) {
  const benchtime::CommandUsage usage = benchtime::commandUsage("exec " + command);
  *peak = std::max(*peak, usage.peakBytes);
  return usage.status;
}

// Runs `mutool draw -q -W 600 -H 800 -o /dev/null <options> <file>
// <pages>` over xhtml, written to a file of its own, once per iteration of
// state: the largest resident size, or -1 when mutool is not installed. A
// run that fails skips the benchmark with the message `failure`.
long drawWithMutool(benchmark::State& state, const std::string& xhtml, const std::string& options,
                    const std::string& pages, const char* failure) {
  if (std::system("mutool -v > /dev/null 2>&1") != 0) {
    state.SkipWithError("mutool is not installed");
    return -1;
  }
  const std::string path = "/tmp/layout_bench_" + std::to_string(getpid()) + ".xhtml";
  std::ofstream(path) << xhtml;
  const std::string command =
      "mutool draw -q -W 600 -H 800 -o /dev/null " + options + " '" + path + "'" + pages + " > /dev/null 2>&1";
  long peak = 0;
  for (auto _ : state) {
    if (runMeasured(command, &peak) != 0) {
      state.SkipWithError(failure);
      break;
    }
  }
  std::remove(path.c_str());
  return peak;
}

// mutool drawing pages 1 to state.range(0) of the document laid out on
// pages of 600 x 800, and its largest resident size.
void BM_MutoolDrawPages(benchmark::State& state, const Chapter& (*source)()) {
  const long peak = drawWithMutool(state, source().xhtml, "-r 96 -F png", " 1-" + std::to_string(state.range(0)),
                                   "mutool could not draw the chapter");
  if (peak < 0) return;
  state.counters["pages"] = static_cast<double>(state.range(0));
  state.counters["peak_rss_bytes"] = static_cast<double>(peak);
}
BENCHMARK_CAPTURE(BM_MutoolDrawPages, chapter, chapter)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_MutoolDrawPages, paragraph, paragraph)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_MutoolDrawPages, deepList, deepList)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
// mutool laying out the same paragraph to its last page, as structured
// text (no pixels drawn).
void BM_MutoolLongParagraphAllPages(benchmark::State& state) {
  const long peak = drawWithMutool(state, longParagraph(static_cast<size_t>(state.range(0))).xhtml, "-F stext", "",
                                   "mutool could not lay out the paragraph");
  if (peak < 0) return;
  state.counters["peak_rss_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_MutoolLongParagraphAllPages)
    ->Arg(16 << 10)
    ->Arg(64 << 10)
    ->Arg(256 << 10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_CAPTURE(BM_MutoolDrawPages, table, table)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Arg(48)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
