// findText over a chapter of 4 MB of text, against grep -i over the same
// text: a pattern found only in the last paragraph, so both read it all.
// A page of text, 600 x 800 pixels in the engine's faces, opened, laid out
// and painted by the reflow document (and painted again alone), against
// `mutool draw` (mupdf-tools) drawing the first page of the same XHTML;
// and the 4 MB chapter opened and shown at its end, and the first page of
// one of its long sections.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <cmath>
#include <string>

#include "../tests/reflow/chapter_text_fixture.h"
#include "../tests/reflow/document_client.h"
#include "../tests/render/document_test_support.h"
#include "platform/document_provider_registry.h"
#include "reflow/reflow_document.h"
#include "reflow/reflow_location.h"
#include "reflow/text_search.h"

namespace {

constexpr size_t kTextBytes = 4u << 20;
constexpr const char* kPattern = "QUIET ZEBRA";

// Paragraphs of words from a fixed-seed xorshift, capitals and an accented
// letter among them; the last paragraph holds the pattern's text.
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

void BM_FindTextFourMegabytes(benchmark::State& state) {
  pxf::test::Chapter chapter(text().xhtml);
  if (!chapter.ok) {
    state.SkipWithError(chapter.error.c_str());
    return;
  }
  pxf::test::RecordingClient client;
  pxf::LocationRef beginning = pxf::LocationRef::adopt(pxf::ReflowLocation::beginning(&chapter));
  pxf::LocationRef end = pxf::LocationRef::adopt(pxf::ReflowLocation::end(&chapter));
  for (auto _ : state) {
    dpdoc::Range found;
    const bool hit =
        pxf::findText(&chapter, &client, uft::Value(), beginning.get(), end.get(), 0, dp::String(kPattern), &found);
    benchmark::DoNotOptimize(hit);
    if (found.beginning != nullptr) found.beginning->release();
    if (found.end != nullptr) found.end->release();
    if (!hit) state.SkipWithError("pattern not found");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text().plain.size()));
}
BENCHMARK(BM_FindTextFourMegabytes)->Unit(benchmark::kMillisecond);

void BM_GrepIgnoreCaseFourMegabytes(benchmark::State& state) {
  const std::string file = "/tmp/reflow-bench-" + std::to_string(getpid()) + ".txt";
  FILE* f = std::fopen(file.c_str(), "w");
  std::fwrite(text().plain.data(), 1, text().plain.size(), f);
  std::fclose(f);
  const std::string command = std::string("grep -i -c '") + kPattern + "' " + file + " > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text().plain.size()));
  std::remove(file.c_str());
}
BENCHMARK(BM_GrepIgnoreCaseFourMegabytes)->Unit(benchmark::kMillisecond);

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
  state.counters["pages"] = dynamic_cast<pxf::PXFDocument*>(open.document.get())->laidOutPageCount();
}
BENCHMARK(BM_ReflowLongSectionFirstPage)->Unit(benchmark::kMillisecond);

}  // namespace
