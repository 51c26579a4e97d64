// JBIG2 page decoding: the engine's decoder against libjbig2dec decoding the
// same embedded streams (the largest corpus pages) in this process (Debian:
// libjbig2dec0-dev; without it the engine's side runs alone).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tests/test_io.h"
#include "codecs/jbig2/jbig2_decoder.h"
#include "codecs/jbig2/jbig2_memory.h"
#include "runtime/app_context.h"

#ifdef BOOKENGINE_HAVE_JBIG2DEC
#include <cstdint>
// The library's header needs the fixed-width types declared first, and
// defines `inline` away for what follows it (the standard headers' inline
// namespaces among them): it comes last, and the keyword is given back.
#include <jbig2.h>
#undef inline
#endif

namespace {

using quorrin::jbig2::JBIG2Segment;

struct Stream {
  std::string name;
  std::string pagePath;
  std::string globalsPath;  // "-" for none
  std::vector<uint8_t> page;
  std::vector<uint8_t> globals;
};

// One stream of each coding the corpus has: generic regions with each
// template, adaptive pixels off their nominal places, typical prediction and
// MMR; text regions with arithmetic and Huffman coding and with refined
// instances; generic refinement with both templates and typical prediction;
// halftone regions.
const char* const kFiles[] = {
    "ubc-042_1.jb2",
    "ubc-042_4.jb2",
    "ubc-042_5.jb2",
    "ubc-042_6.jb2",
    "ubc-042_7.jb2",
    "ubc-042_8.jb2",
    "ubc-042_3.jb2",
    "jbig2-globals-ubc-042_10.pdf",
    "jbig2-globals-ubc-042_11.pdf",
    "ubc-042_12.jb2",
    "ubc-042_21.jb2",
    "ubc-042_22.jb2",
    "ubc-042_24.jb2",
    "ubc-amb_1.jb2",
    "pdfjs-bitmap-halftone-10bpp-mmr.pdf",
};
constexpr int kFileCount = static_cast<int>(std::size(kFiles));

// The first page stream of each file, cut out once by the tests' script;
// none without the corpus.
const std::vector<Stream>& streams() {
  static const std::vector<Stream> all = [] {
    std::vector<Stream> result;
#ifdef BOOKENGINE_CORPUS_DIR
    std::string corpus = BOOKENGINE_CORPUS_DIR "/jbig2/";
    std::string script = BOOKENGINE_TEST_DATA "/../codecs/jbig2/jbig2_streams.py";
    for (const char* file : kFiles) {
      std::string work = "/tmp/jbig2-bench-" + std::string(file);
      std::string command = "rm -rf '" + work + "' && python3 " + script + " " + corpus + file + " '" + work + "'";
      FILE* pipe = popen(command.c_str(), "r");
      char line[4096];
      if (pipe != nullptr && fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        text.erase(text.find_last_not_of("\r\n") + 1);
        Stream s{file, text.substr(0, text.find(' ')), text.substr(text.find(' ') + 1), {}, {}};
        s.page = testio::readFileBytes(s.pagePath);
        if (s.globalsPath != "-") s.globals = testio::readFileBytes(s.globalsPath);
        result.push_back(std::move(s));
      }
      if (pipe != nullptr) pclose(pipe);
    }
#endif
    return result;
  }();
  return all;
}

// The corpus stream the benchmark's argument names, labelled; null (with the
// run marked skipped) when the corpus is not there.
const Stream* selectStream(benchmark::State& state) {
  const auto& all = streams();
  if (static_cast<size_t>(state.range(0)) >= all.size()) {
    state.SkipWithError("corpus not found");
    return nullptr;
  }
  const Stream& s = all[static_cast<size_t>(state.range(0))];
  state.SetLabel(s.name);
  return &s;
}

void BM_EngineDecode(benchmark::State& state) {
  const Stream* selected = selectStream(state);
  if (selected == nullptr) return;
  const Stream& s = *selected;
  quorrin::AppContext& context = quorrin::defaultAppContext();
  int64_t pixels = 0;
  for (auto _ : state) {
    quorrin::jbig2::JBIG2AllocationScope scope(context);
    JBIG2Segment** segments = nullptr;
    uint32_t count = 0;
    uint8_t* bitmap = nullptr;
    int32_t width = 0, height = 0;
    int status = quorrin::jbig2::JBIG2DecodeStream(
        s.globals.empty() ? nullptr : s.globals.data(), static_cast<uint32_t>(s.globals.size()),
        s.page.data(), static_cast<uint32_t>(s.page.size()), 0, &segments, &count, &bitmap, &width,
        &height);
    quorrin::jbig2::JBIG2FreeSegments(segments, count);
    if (status != 0) {
      state.SkipWithError("decode failed");
      return;
    }
    benchmark::DoNotOptimize(bitmap[0]);
    context.memory().free(bitmap);
    pixels = int64_t{width} * height;
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

#ifdef BOOKENGINE_HAVE_JBIG2DEC
// One page through libjbig2dec: its globals into a context of their own,
// then the page stream; false when the library fails.
bool peerDecode(const Stream& s) {
  Jbig2GlobalCtx* globals = nullptr;
  if (!s.globals.empty()) {
    Jbig2Ctx* g = jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, nullptr, nullptr, nullptr);
    if (g == nullptr || jbig2_data_in(g, s.globals.data(), s.globals.size()) < 0) return false;
    globals = jbig2_make_global_ctx(g);
  }
  Jbig2Ctx* ctx = jbig2_ctx_new(nullptr, JBIG2_OPTIONS_EMBEDDED, globals, nullptr, nullptr);
  bool ok = ctx != nullptr && jbig2_data_in(ctx, s.page.data(), s.page.size()) >= 0 &&
            jbig2_complete_page(ctx) >= 0;
  Jbig2Image* page = ok ? jbig2_page_out(ctx) : nullptr;
  if (page != nullptr) {
    benchmark::DoNotOptimize(page->data[0]);
    jbig2_release_page(ctx, page);
  }
  if (ctx != nullptr) jbig2_ctx_free(ctx);
  if (globals != nullptr) jbig2_global_ctx_free(globals);
  return page != nullptr;
}

void BM_PeerDecode(benchmark::State& state) {
  const Stream* selected = selectStream(state);
  if (selected == nullptr) return;
  for (auto _ : state) {
    if (!peerDecode(*selected)) {
      state.SkipWithError("libjbig2dec failed");
      return;
    }
  }
}
BENCHMARK(BM_PeerDecode)->DenseRange(0, kFileCount - 1)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_EngineDecode)->DenseRange(0, kFileCount - 1)->Unit(benchmark::kMillisecond);

}  // namespace
