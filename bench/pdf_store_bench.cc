// Opening a PDF and resolving every object it describes, against libqpdf
// doing the same in the same process; Flate with the PNG predictor against
// zlib and a plain predictor loop; LZW against libtiff. Lookups by key in
// a large dictionary after edits of it; keys appended one by one to an
// indexed dictionary; a large dictionary parsed, which sorts its key index.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../tests/test_io.h"
#include "../tests/pdf/store/memory_source.h"
#include "pdf/store/decode_stream.h"
#include "pdf/store/store.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

#ifdef BOOKENGINE_HAVE_QPDF
#include <qpdf/QPDF.hh>
#endif

namespace {

using namespace quorrin;
using namespace quorrin::pdf;

const char* const kFiles[] = {"img-dct-cmyk.pdf", "img-inline-qpdf.pdf", "annot-many-kinds-cjk.pdf",
                              "annot-screen-multimedia.pdf"};
// The two forms of one file of 557 objects that qpdf writes: every object it
// can in object streams, and none.
const char* const kObjectStreamForms[] = {"generate", "disable"};
constexpr int kFileCount = 6;

std::string corpusPath(const char* name) {
#ifdef BOOKENGINE_CORPUS_DIR
  return std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + name;
#else
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/bench/")) + "/../shared/corpus/pdf/" + name;
#endif
}

std::string fileLabel(int index) {
  if (index < 4) return kFiles[index];
  return std::string("img-inline-qpdf.pdf, object streams ") + kObjectStreamForms[index - 4];
}

// The bytes of benchmark file `index`; the two rewritten forms are made once.
const std::string& fileBytes(int index) {
  static std::string bytes[kFileCount];
  if (!bytes[index].empty()) return bytes[index];
  if (index < 4) return bytes[index] = testio::readFile(corpusPath(kFiles[index]));
  std::string path = "/tmp/pdf_store_bench_objstm_" + std::to_string(getpid()) + ".pdf";
  std::string command = std::string("qpdf --object-streams=") + kObjectStreamForms[index - 4] + " '" +
                        corpusPath("img-inline-qpdf.pdf") + "' '" + path + "'";
  if (std::system(command.c_str()) == 0) bytes[index] = testio::readFile(path);
  std::remove(path.c_str());
  return bytes[index];
}

int resolveAll(AppContext& context, const std::string& bytes) {
  RCPtr<BlockSource> source = store::testing::memorySource(context, bytes);
  store::FileSource file(static_cast<int64_t>(bytes.size()), false);
  store::Store store(*source, file);
  store.openFileStructure();
  int resolved = 0;
  for (int32_t n = 1; n <= store.highestObjectNumber(); ++n) {
    store::XRefEntry entry = store.crossReferences().findEntry(n);
    if (entry.kind != store::XRefEntry::kInUse && entry.kind != store::XRefEntry::kCompressed) continue;
    store::Object value = store.resolveReference({n, entry.generation});
    resolved += value.isNull() ? 0 : 1;
  }
  return resolved;
}

void BM_StoreResolveAll(benchmark::State& state) {
  const std::string& bytes = fileBytes(static_cast<int>(state.range(0)));
  if (bytes.empty()) {
    state.SkipWithError("file missing (qpdf makes the rewritten forms)");
    return;
  }
  AppContext context;
  for (auto _ : state) benchmark::DoNotOptimize(resolveAll(context, bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.SetLabel(fileLabel(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_StoreResolveAll)->DenseRange(0, kFileCount - 1);

#ifdef BOOKENGINE_HAVE_QPDF
// The peer: libqpdf opens the same bytes and resolves every object.
void BM_QpdfResolveAll(benchmark::State& state) {
  const std::string& bytes = fileBytes(static_cast<int>(state.range(0)));
  if (bytes.empty()) {
    state.SkipWithError("file missing (qpdf makes the rewritten forms)");
    return;
  }
  for (auto _ : state) {
    QPDF qpdf;
    qpdf.setSuppressWarnings(true);
    qpdf.processMemoryFile("bench", bytes.data(), bytes.size());
    int resolved = 0;
    for (QPDFObjectHandle& object : qpdf.getAllObjects()) resolved += object.isNull() ? 0 : 1;
    benchmark::DoNotOptimize(resolved);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.SetLabel(fileLabel(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_QpdfResolveAll)->DenseRange(0, kFileCount - 1);
#endif

// An image of 512 rows of 1 + 3 x 512 bytes, PNG "Up" rows, deflated; built
// once from a fixed-seed generator.
const std::string& pngImage(std::string* raw = nullptr) {
  static std::string packed;
  static std::string rows;
  if (packed.empty()) {
    uint32_t state = 2463534242u;
    for (int row = 0; row < 512; ++row) {
      rows.push_back(2);
      for (int i = 0; i < 3 * 512; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        rows.push_back(static_cast<char>((state >> 24) & 7));
      }
    }
    uLongf size = compressBound(rows.size());
    packed.resize(size);
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(rows.data()), rows.size());
    packed.resize(size);
  }
  if (raw != nullptr) *raw = rows;
  return packed;
}

size_t drain(AppContext& context, const std::string& bytes, const char* filter, const char* parameters) {
  RCPtr<BlockSource> source = store::testing::memorySource(context, bytes);
  RCPtr<BlockStream> chain =
      RCPtr<BlockStream>::adopt(context, constructInBlock<BlockSourceStream>(context, *source));
  store::Object parsed = *parameters != 0 ? store::testing::parseObject(context, parameters) : store::Object();
  filters::createFilter(chain, filter, parsed, false);
  size_t total = 0;
  while (BlockRef block = chain->nextBlock()) total += block->length();
  return total;
}

void BM_FlatePngPredictor(benchmark::State& state) {
  const std::string& packed = pngImage();
  AppContext context;
  size_t total = 0;
  for (auto _ : state) total = drain(context, packed, "FlateDecode", "<</Predictor 15 /Colors 3 /Columns 512>>");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_FlatePngPredictor);

// Baseline: zlib's inflate of the same data into one buffer, then a plain
// loop that undoes the PNG row filters in place (rows of 1 + 3 x 512 bytes).
void BM_InflateAndPredictorLoop(benchmark::State& state) {
  std::string raw;
  const std::string& packed = pngImage(&raw);
  std::string out(raw.size(), '\0');
  constexpr size_t kRow = 1 + 3 * 512;
  constexpr size_t kPixel = 3;
  for (auto _ : state) {
    uLongf size = out.size();
    uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
               packed.size());
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    for (size_t row = 0; row * kRow < size; ++row) {
      uint8_t* line = bytes + row * kRow + 1;
      const uint8_t* above = row > 0 ? line - kRow : nullptr;
      const uint8_t type = line[-1];
      for (size_t i = 0; i < kRow - 1; ++i) {
        const int a = i >= kPixel ? line[i - kPixel] : 0;
        const int b = above != nullptr ? above[i] : 0;
        const int c = above != nullptr && i >= kPixel ? above[i - kPixel] : 0;
        int predicted = 0;
        if (type == 1) predicted = a;
        if (type == 2) predicted = b;
        if (type == 3) predicted = (a + b) / 2;
        if (type == 4) {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        line[i] = static_cast<uint8_t>(line[i] + predicted);
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(BM_InflateAndPredictorLoop);

// LZW against an independent decoder (libtiff's, through Pillow): a 1024 x
// 512 RGB picture is coded once by tiffcp as a single LZW strip (TIFF LZW is
// PDF LZW with EarlyChange 1). The peer's time per decode is measured inside
// its own process, so its start-up does not count.
struct LzwSample {
  std::string tiff;   // the TIFF file
  std::string strip;  // its coded strip
  size_t decodedSize = 0;
};

const LzwSample& lzwSample() {
  static LzwSample sample;
  if (!sample.tiff.empty()) return sample;
  std::string base = "/tmp/pdf_store_bench_lzw_" + std::to_string(getpid());
  std::string script =
      "from PIL import Image\n"
      "im = Image.new('RGB', (1024, 512))\n"
      "px = im.load()\n"
      "for y in range(512):\n"
      "    for x in range(1024):\n"
      "        px[x, y] = ((x * 7) & 255, (y * 3) & 255, ((x // 16 + y // 16) & 1) * 200)\n"
      "im.save('" + base + "-raw.tif')\n";
  std::string command = "/usr/bin/python3 -c \"" + script + "\" && tiffcp -r 100000 -c lzw '" + base + "-raw.tif' '" +
                        base + ".tif' && /usr/bin/python3 -c \"from PIL import Image; t = Image.open('" + base +
                        ".tif').tag_v2; print(t[273][0], t[279][0])\" > '" + base + ".txt'";
  if (std::system(command.c_str()) != 0) return sample;
  sample.tiff = testio::readFile(base + ".tif");
  std::ifstream numbers(base + ".txt");
  size_t offset = 0, count = 0;
  numbers >> offset >> count;
  if (offset + count <= sample.tiff.size()) sample.strip = sample.tiff.substr(offset, count);
  sample.decodedSize = 1024 * 512 * 3;
  return sample;
}

void BM_LZWDecode(benchmark::State& state) {
  const LzwSample& sample = lzwSample();
  if (sample.strip.empty()) {
    state.SkipWithError("python3-pil or libtiff-tools missing");
    return;
  }
  AppContext context;
  size_t total = 0;
  for (auto _ : state) total = drain(context, sample.strip, "LZWDecode", "");
  if (total != sample.decodedSize) state.SkipWithError("decoded size differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_LZWDecode)->Unit(benchmark::kMillisecond);

void BM_LZWLibtiffPeer(benchmark::State& state) {
  const LzwSample& sample = lzwSample();
  if (sample.strip.empty()) {
    state.SkipWithError("python3-pil or libtiff-tools missing");
    return;
  }
  std::string path = "/tmp/pdf_store_bench_lzw_" + std::to_string(getpid()) + ".tif";
  std::string command = "/usr/bin/python3 -c \"import time; from PIL import Image\n"
                        "start = time.perf_counter()\n"
                        "for i in range(20):\n"
                        "    im = Image.open('" + path + "'); im.load()\n"
                        "print((time.perf_counter() - start) / 20)\"";
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    double seconds = 0;
    if (pipe != nullptr) {
      if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = 0;
      pclose(pipe);
    }
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample.decodedSize));
}
BENCHMARK(BM_LZWLibtiffPeer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A dictionary of n keys K0..K(n-1), parsed, then edited: every 97th key
// removed, half of those set again and n / 100 new keys added. Each round
// looks up every key once, present or not.
void BM_EditedDictionaryLookups(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string text = "<<";
  for (int i = 0; i < n; ++i) text += " /K" + std::to_string(i) + " " + std::to_string(i);
  text += " >>";
  AppContext context;
  store::Dictionary dictionary(store::testing::parseObject(context, text));
  for (int i = 0; i < n; i += 97) dictionary.remove("K" + std::to_string(i));
  for (int i = 0; i < n; i += 2 * 97) dictionary.setInteger("K" + std::to_string(i), -i);
  for (int i = 0; i < n / 100; ++i) dictionary.setInteger("N" + std::to_string(i), i);
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back("K" + std::to_string(i));
  for (int i = 0; i < n / 100; ++i) keys.push_back("N" + std::to_string(i));
  for (auto _ : state) {
    int found = 0;
    for (const std::string& key : keys) found += dictionary.findSlot(key) != store::nullSlot() ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_EditedDictionaryLookups)->Arg(10000)->Unit(benchmark::kMillisecond);

// n keys of one length, the even numbers from "A1000000" on, in a
// shuffled order (fixed-seed xorshift). The odd numbers between them are
// absent keys that sort among the present ones.
std::vector<std::string> shuffledKeys(int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back("A" + std::to_string(1000000 + 2 * i));
  uint32_t seed = 2463534242u;
  for (size_t i = keys.size(); i > 1; --i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    std::swap(keys[i - 1], keys[seed % i]);
  }
  return keys;
}

// A parsed dictionary of ten keys, which gets a key index, with `keys` set
// one by one: each set looks its key up and appends a pair.
store::Dictionary indexedDictionaryWith(AppContext& context, const std::vector<std::string>& keys) {
  store::Dictionary dictionary(store::testing::parseObject(
      context, "<</K0 0 /K1 1 /K2 2 /K3 3 /K4 4 /K5 5 /K6 6 /K7 7 /K8 8 /K9 9>>"));
  for (size_t i = 0; i < keys.size(); ++i) dictionary.setInteger(keys[i], static_cast<int32_t>(i));
  return dictionary;
}

// n new keys appended to an indexed dictionary. The time per key grows
// with n as slowly as the appends' merges and the searches of the runs.
void BM_IndexedDictionaryAppends(benchmark::State& state) {
  const std::vector<std::string> keys = shuffledKeys(static_cast<int>(state.range(0)));
  AppContext context;
  for (auto _ : state) {
    store::Dictionary dictionary = indexedDictionaryWith(context, keys);
    benchmark::DoNotOptimize(dictionary.count());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_IndexedDictionaryAppends)
    ->Arg(30)->Arg(200)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(10000)->Arg(40000)
    ->Unit(benchmark::kMicrosecond);

// A dictionary of n keys in a scattered order parsed, its key index sorted
// as it is built.
void BM_ParseIndexedDictionary(benchmark::State& state) {
  const std::vector<std::string> keys = shuffledKeys(static_cast<int>(state.range(0)));
  std::string text = "<<";
  for (const std::string& key : keys) text += " /" + key + " 1";
  text += " >>";
  AppContext context;
  for (auto _ : state) benchmark::DoNotOptimize(store::testing::parseObject(context, text).slot());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_ParseIndexedDictionary)->Arg(200)->Arg(4000)->Arg(40000)->Unit(benchmark::kMicrosecond);

// Lookups in an indexed dictionary after n appends, as the index stands
// after them: of each appended key (second argument 1) or of n absent keys
// of the same length (0), each sorting right after an appended one, which
// search every run and miss at scattered places in each.
void BM_LookupsAfterAppends(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string> keys = shuffledKeys(n);
  AppContext context;
  store::Dictionary dictionary = indexedDictionaryWith(context, keys);
  std::vector<std::string> wanted = keys;
  if (state.range(1) == 0) {
    for (std::string& key : wanted) ++key.back();
  }
  for (auto _ : state) {
    int found = 0;
    for (const std::string& key : wanted) found += dictionary.findSlot(key) != store::nullSlot() ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LookupsAfterAppends)
    ->ArgsProduct({{30, 200, 1000, 2000, 4000, 10000, 40000}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
