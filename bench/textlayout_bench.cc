// Hyphenation of 100,000 generated words (about 1 MB) with the en-US and de
// dictionaries, through the engine's dictionary (a bounded, NUL-terminated
// copy of each word and the break records) against the hyphen library
// called directly on the same words as the baseline; and opening a font's
// metrics (the scaler's table stream and font) per face.
#include <benchmark/benchmark.h>
#include <hyphen.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/test_io.h"
#include "../tests/textlayout/hyphen_leak_suppression.h"
#include "foundation/buffer.h"
#include "textlayout/font_core.h"
#include "textlayout/hyphenation.h"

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

}  // namespace
