// JPEG 2000 decoding: a 4096 x 4096 component (whole decode and the inverse
// wavelet alone, so that code-block decoding is the difference), and the
// largest conformance files and that component against libopenjp2 decoding
// the same bytes in this thread (Debian: libopenjp2-7-dev; without it the
// engine's side runs alone).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef BOOKENGINE_HAVE_OPENJPEG
#include <openjpeg.h>
#endif

#include "../tests/test_io.h"
#include "codecs/jpeg2000/jp2k_component_transform.h"
#include "codecs/jpeg2000/jp2k_image.h"
#include "codecs/jpeg2000/jp2k_wavelet.h"

namespace quorrin::jp2k {
namespace {

// Cuts the compile-time path of this source at its last "/bench/" and steps to a sibling of that
// root: "/src/engine/bench/x.cc" gives "/src/engine/../shared/corpus/jp2/". The path the compiler
// is given must therefore contain "/bench/".
std::string corpusDir() {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/bench/")) + "/../shared/corpus/jp2/";
}

// A 4096 x 4096 greyscale picture coded by opj_compress once (fixed-seed
// noise over gradients), 5-3 or 9-7.
const std::vector<uint8_t>& bigCodestream(bool irreversible) {
  // One slot for each wavelet, kept for the life of the process, so the returned reference stays
  // valid. A failed encode leaves its slot empty, and the next call tries again.
  static std::vector<uint8_t> streams[2];
  std::vector<uint8_t>& cs = streams[irreversible ? 1 : 0];
  if (!cs.empty()) return cs;
  const std::string pgm = "/tmp/jp2k_bench_4096.pgm";
  const std::string out = std::string("/tmp/jp2k_bench_4096") + (irreversible ? "_97" : "_53") + ".j2k";
  {
    // The enclosing block closes and flushes the picture before opj_compress opens it.
    std::ofstream f(pgm, std::ios::binary);
    f << "P5\n4096 4096\n255\n";
    uint32_t s = 1;
    for (int y = 0; y < 4096; ++y) {
      for (int x = 0; x < 4096; ++x) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // The gradient rises by one every 16 columns and every 32 rows, with 0 to 15 of noise on
        // top, and wraps at 256: the last pixel has 255 + 127 plus noise, so noise of 15 gives
        // 397, stored as 141.
        f.put(static_cast<char>(((x >> 4) + (y >> 5) + (s & 15)) & 255));
      }
    }
  }
  const std::string command = "opj_compress -i " + pgm + " -o " + out + (irreversible ? " -I" : "") + " >/dev/null 2>&1";
  // The output is read only after a zero exit status; otherwise the empty vector tells the callers
  // to skip.
  if (std::system(command.c_str()) == 0) cs = testio::readFileBytes(out);
  return cs;
}

// The source and the image are locals, so each call opens the stream anew and carries no decoding
// state over from the iteration before.
void decodeAll(const std::vector<uint8_t>& bytes) {
  JP2KMemorySource source{bytes.data(), static_cast<int64_t>(bytes.size()), 0};
  JP2KImage image;
  if (image.open(&source, JP2KMemorySourceCallbacks()) != 0) return;
  for (int t = 0; t < image.numTiles(); ++t) image.decodeTileSamples(t, image.numLevels());
}

void BM_Decode4096(benchmark::State& state) {
  // Each engine benchmark installs the memory functions itself, so it does not depend on another
  // having run first, as under a name filter.
  JP2KSetMemFuncs(&JP2KPlainMemFuncs());
  // Fetched ahead of the timed loop, which keeps picture generation and encoding out of the
  // result.
  const std::vector<uint8_t>& cs = bigCodestream(state.range(0) != 0);
  if (cs.empty()) {
    state.SkipWithError("opj_compress not installed");
    return;
  }
  for (auto _ : state) decodeAll(cs);
  state.SetItemsProcessed(state.iterations() * 4096 * 4096);
}
BENCHMARK(BM_Decode4096)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Argument 0 runs the integer 5-3 transform and 1 the floating-point 9-7, the same numbering as
// BM_Decode4096, so the two can be compared argument by argument.
void BM_InverseWavelet4096(benchmark::State& state) {
  JP2KSetMemFuncs(&JP2KPlainMemFuncs());
  const int n = 4096;
  const JP2KRect region{0, 0, n, n};
  if (state.range(0) == 0) {
    // Filled once, outside the loop, so the time to write these 64 MiB is not measured.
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

// Three 2048 x 2048 reversible components to 8-bit R, G, B: the transform
// then each plane's level shift (0), or the fused 8-bit path (1), which
// writes each byte over the start of its component's buffer as the decoder
// does.
void BM_ColourTo8(benchmark::State& state) {
  JP2KSetMemFuncs(&JP2KPlainMemFuncs());
  const int n = 2048;
  const int64_t count = int64_t{n} * n;
  // The three components lie back to back, component k starting at k * count.
  std::vector<int32_t> source(static_cast<size_t>(count) * 3);
  uint32_t s = 7;
  for (int32_t& v : source) {
    s = s * 1664525u + 1013904223u;
    // The top seven bits give 0 to 127, so the samples run from -64 to 63.
    v = static_cast<int32_t>(s >> 25) - 64;
  }
  for (auto _ : state) {
    // Both paths write over their input, so each iteration needs fresh planes; making and filling
    // them is kept off the clock.
    state.PauseTiming();
    JP2KImageData planes[3];
    for (int k = 0; k < 3; ++k) {
      planes[k].init(n, n, 4, JP2KImageData::kInt);
      std::memcpy(planes[k].samples(), source.data() + k * count, static_cast<size_t>(count) * 4);
    }
    state.ResumeTiming();
    auto* y = static_cast<int32_t*>(planes[0].samples());
    auto* u = static_cast<int32_t*>(planes[1].samples());
    auto* v = static_cast<int32_t*>(planes[2].samples());
    if (state.range(0) == 1) {
      // Output and input share memory, which works only while samples are consumed in ascending
      // order: byte i lands inside sample i / 4, so byte 5 falls in sample 1, already read by
      // then.
      JP2KInverseRCTTo8(y, u, v, reinterpret_cast<uint8_t*>(y), reinterpret_cast<uint8_t*>(u),
                        reinterpret_cast<uint8_t*>(v), count);
      // The transform was handed bare pointers, so the plane objects have to be told separately
      // that they now hold bytes.
      for (JP2KImageData& plane : planes) plane.narrowToBytes();
      benchmark::DoNotOptimize(planes[0].samples());
    } else {
      JP2KInverseRCT(y, u, v, count);
      for (JP2KImageData& plane : planes) plane.convertAndRotate(8, 8, 255, 0, 0);
      benchmark::DoNotOptimize(planes[0].samples());
    }
  }
  // Items are pixels, not samples: 4,194,304 an iteration, though three components are processed.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ColourTo8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The benchmarks index this list by argument, so their DenseRange(0, 3) must change with its
// length. The first entry also serves BM_SecondRequest.
const char* const kLargest[] = {"p0_05.j2k", "file1.jp2", "p0_04.j2k", "p1_05.j2k"};

void BM_CorpusEngine(benchmark::State& state) {
  JP2KSetMemFuncs(&JP2KPlainMemFuncs());
  const std::vector<uint8_t> bytes = testio::readFileBytes(corpusDir() + kLargest[state.range(0)]);
  if (bytes.empty()) {
    state.SkipWithError("corpus not found");
    return;
  }
  state.SetLabel(kLargest[state.range(0)]);
  for (auto _ : state) decodeAll(bytes);
}
BENCHMARK(BM_CorpusEngine)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A second request of every tile at full size after one a level below,
// without (0) and with (1) kept decoding state.
void BM_SecondRequest(benchmark::State& state) {
  JP2KSetMemFuncs(&JP2KPlainMemFuncs());
  const std::vector<uint8_t> bytes = testio::readFileBytes(corpusDir() + kLargest[0]);
  if (bytes.empty()) {
    state.SkipWithError("corpus not found");
    return;
  }
  state.SetLabel(kLargest[0]);
  for (auto _ : state) {
    state.PauseTiming();
    JP2KMemorySource source{bytes.data(), static_cast<int64_t>(bytes.size()), 0};
    JP2KImage image;
    if (image.open(&source, JP2KMemorySourceCallbacks()) != 0) break;
    // Set before the first pass, since that pass produces the state the timed one may reuse.
    if (state.range(0) == 1) image.keepReconstructionsOn();
    // The untimed first request, at half the width and height. The image is new in each iteration,
    // so the timed pass never meets a tile already decoded at full size.
    for (int t = 0; t < image.numTiles(); ++t) image.decodeTileSamples(t, image.numLevels() - 1);
    state.ResumeTiming();
    for (int t = 0; t < image.numTiles(); ++t) image.decodeTileSamples(t, image.numLevels());
  }
}
BENCHMARK(BM_SecondRequest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#ifdef BOOKENGINE_HAVE_OPENJPEG
// The peer reads the bytes from memory through a stream of its own.
struct PeerSource {
  // Borrowed: the vector must outlive the stream that reads it.
  const std::vector<uint8_t>* bytes;
  // Must not pass the vector's size, because the callbacks find what is left by an unsigned
  // subtraction.
  size_t at;
};

OPJ_SIZE_T peerRead(void* buffer, OPJ_SIZE_T n, void* data) {
  auto* source = static_cast<PeerSource*>(data);
  size_t left = source->bytes->size() - source->at;
  // libopenjp2 takes -1, not 0, as the end of the stream. A short read is not the end: with 10
  // bytes left, a request for 4096 returns 10 and the next call returns -1.
  if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
  size_t taken = n < left ? n : left;
  std::memcpy(buffer, source->bytes->data() + source->at, taken);
  source->at += taken;
  return taken;
}

OPJ_OFF_T peerSkip(OPJ_OFF_T n, void* data) {
  auto* source = static_cast<PeerSource*>(data);
  OPJ_OFF_T left = static_cast<OPJ_OFF_T>(source->bytes->size() - source->at);
  // A skip past the end stops at the end and reports the distance really moved: 100 asked with 30
  // left returns 30.
  OPJ_OFF_T taken = n < left ? n : left;
  source->at += static_cast<size_t>(taken);
  return taken;
}

OPJ_BOOL peerSeek(OPJ_OFF_T n, void* data) {
  auto* source = static_cast<PeerSource*>(data);
  // The offset is absolute, and one equal to the size is accepted; the next read then reports the
  // end.
  if (n < 0 || static_cast<size_t>(n) > source->bytes->size()) return OPJ_FALSE;
  source->at = static_cast<size_t>(n);
  return OPJ_TRUE;
}

// Decodes every tile of the bytes with libopenjp2 in this thread; false
// when it fails.
bool peerDecodeAll(const std::vector<uint8_t>& bytes) {
  // A JP2 file opens with a 12-byte signature box whose big-endian length, 00 00 00 0C, puts 0x0C
  // at index 3. A raw codestream starts FF 4F FF 51 and has 0x51 there.
  const bool jp2 = bytes.size() > 4 && bytes[3] == 0x0C;
  opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  PeerSource source{&bytes, 0};
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  // The stream keeps a pointer to this local, so it must be destroyed before the function returns.
  // The null third argument means there is nothing for the library to free.
  opj_stream_set_user_data(stream, &source, nullptr);
  // The callbacks cannot convey the total size, so the library is given it here.
  opj_stream_set_user_data_length(stream, bytes.size());
  opj_stream_set_read_function(stream, peerRead);
  opj_stream_set_skip_function(stream, peerSkip);
  opj_stream_set_seek_function(stream, peerSeek);
  opj_image_t* image = nullptr;
  // The steps must run in this order, and the first failure stops the rest. Control still reaches
  // the three destroy calls, where an image left null by a failed header is accepted.
  bool ok = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) &&
            opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
  opj_image_destroy(image);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  return ok;
}

void BM_CorpusPeer(benchmark::State& state) {
  const std::vector<uint8_t> bytes = testio::readFileBytes(corpusDir() + kLargest[state.range(0)]);
  if (bytes.empty()) {
    state.SkipWithError("corpus not found");
    return;
  }
  state.SetLabel(kLargest[state.range(0)]);
  for (auto _ : state) {
    // A failure ends the run with an error, so failed decodes are not reported as fast ones.
    if (!peerDecodeAll(bytes)) {
      state.SkipWithError("libopenjp2 failed");
      return;
    }
  }
}
BENCHMARK(BM_CorpusPeer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Decode4096Peer(benchmark::State& state) {
  // Shares the cached stream with BM_Decode4096, so both decoders get identical bytes and count
  // the same pixels.
  const std::vector<uint8_t>& cs = bigCodestream(state.range(0) != 0);
  if (cs.empty()) {
    state.SkipWithError("opj_compress not installed");
    return;
  }
  for (auto _ : state) {
    if (!peerDecodeAll(cs)) {
      state.SkipWithError("libopenjp2 failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * 4096 * 4096);
}
BENCHMARK(BM_Decode4096Peer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace quorrin::jp2k
