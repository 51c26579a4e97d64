// JPEG 2000 decoding: a 4096 x 4096 component (whole decode and the inverse
// wavelet alone, so that code-block decoding is the difference), and the
// largest conformance files against opj_decompress decoding the same files
// (single thread, its process start included).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codecs/jpeg2000/jp2k_image.h"
#include "codecs/jpeg2000/jp2k_wavelet.h"

namespace {

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string corpusDir() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/bench/")) + "/../shared/corpus/jp2/";
}

// A 4096 x 4096 greyscale picture coded by opj_compress once (fixed-seed
// noise over gradients), 5-3 or 9-7.
const std::vector<uint8_t>& bigCodestream(bool irreversible) {
  static std::vector<uint8_t> streams[2];
  std::vector<uint8_t>& cs = streams[irreversible ? 1 : 0];
  if (!cs.empty()) return cs;
  const std::string pgm = "/tmp/jp2k_bench_4096.pgm";
  const std::string out = std::string("/tmp/jp2k_bench_4096") + (irreversible ? "_97" : "_53") + ".j2k";
  {
    std::ofstream f(pgm, std::ios::binary);
    f << "P5\n4096 4096\n255\n";
    uint32_t s = 1;
    for (int y = 0; y < 4096; ++y) {
      for (int x = 0; x < 4096; ++x) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        f.put(static_cast<char>(((x >> 4) + (y >> 5) + (s & 15)) & 255));
      }
    }
  }
  const std::string command = "opj_compress -i " + pgm + " -o " + out + (irreversible ? " -I" : "") + " >/dev/null 2>&1";
  if (std::system(command.c_str()) == 0) cs = readFile(out);
  return cs;
}

void decodeAll(const std::vector<uint8_t>& bytes) {
  JP2KMemorySource source{bytes.data(), static_cast<int64_t>(bytes.size()), 0};
  JP2KImage image;
  if (image.open(&source, JP2KMemorySourceCallbacks()) != 0) return;
  for (int t = 0; t < image.numTiles(); ++t) image.decodeTileSamples(t, image.numLevels());
}

void BM_Decode4096(benchmark::State& state) {
  JP2KSetMemFuncs(&JP2KPlainMemFuncs());
  const std::vector<uint8_t>& cs = bigCodestream(state.range(0) != 0);
  if (cs.empty()) {
    state.SkipWithError("opj_compress not installed");
    return;
  }
  for (auto _ : state) decodeAll(cs);
  state.SetItemsProcessed(state.iterations() * 4096 * 4096);
}
BENCHMARK(BM_Decode4096)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_InverseWavelet4096(benchmark::State& state) {
  JP2KSetMemFuncs(&JP2KPlainMemFuncs());
  const int n = 4096;
  const JP2KRect region{0, 0, n, n};
  if (state.range(0) == 0) {
    std::vector<int32_t> buffer(static_cast<size_t>(n) * n, 3);
    for (auto _ : state) {
      JP2KInverseDWT53(buffer.data(), n, region, 5);
      benchmark::DoNotOptimize(buffer.data());
    }
  } else {
    std::vector<float> buffer(static_cast<size_t>(n) * n, 3.0f);
    for (auto _ : state) {
      JP2KInverseDWT97(buffer.data(), n, region, 5);
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(BM_InverseWavelet4096)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

const char* const kLargest[] = {"p0_05.j2k", "file1.jp2", "p0_04.j2k", "p1_05.j2k"};

void BM_CorpusEngine(benchmark::State& state) {
  JP2KSetMemFuncs(&JP2KPlainMemFuncs());
  const std::vector<uint8_t> bytes = readFile(corpusDir() + kLargest[state.range(0)]);
  if (bytes.empty()) {
    state.SkipWithError("corpus not found");
    return;
  }
  state.SetLabel(kLargest[state.range(0)]);
  for (auto _ : state) decodeAll(bytes);
}
BENCHMARK(BM_CorpusEngine)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The baseline: the same file through opj_decompress, one process per run.
void BM_CorpusOracle(benchmark::State& state) {
  const std::string path = corpusDir() + kLargest[state.range(0)];
  const std::string command = "opj_decompress -threads 1 -i " + path + " -o /tmp/jp2k_bench_out.pgx >/dev/null 2>&1";
  state.SetLabel(kLargest[state.range(0)]);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("opj_decompress failed");
      break;
    }
  }
}
BENCHMARK(BM_CorpusOracle)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
