// findText over a chapter of 4 MB of text, against grep -i over the same
// text: a pattern found only in the last paragraph, so both read it all.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../tests/reflow/chapter_text_fixture.h"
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

}  // namespace
