// Opening a PDF and resolving every object it describes, against qpdf
// checking the same file (qpdf parses every object too) in the same run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "pdf/store/decode_stream.h"
#include "pdf/store/store.h"
#include "pdf/store/tokenizer.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace {

using namespace quorrin;
using namespace quorrin::pdf;

const char* const kFiles[] = {"img-dct-cmyk.pdf", "img-inline-qpdf.pdf", "annot-many-kinds-cjk.pdf",
                              "annot-screen-multimedia.pdf"};

std::string corpusPath(int index) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind("/bench/")) + "/../shared/corpus/pdf/" + kFiles[index];
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

int resolveAll(AppContext& context, const std::string& bytes) {
  RCPtr<BlockSource> source = RCPtr<BlockSource>::adopt(
      context, constructInBlock<MemoryBlockSource>(
                   context, context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  store::FileSource file(static_cast<int64_t>(bytes.size()), false);
  store::Store store(*source, file);
  store.openFileStructure();
  int resolved = 0;
  for (int32_t n = 1; n <= store.highestObjectNumber(); ++n) {
    store::XRefEntry entry = store.findEntry(n);
    if (entry.kind != store::XRefEntry::kInUse && entry.kind != store::XRefEntry::kCompressed) continue;
    store::Object value = store.resolveReference({n, entry.generation});
    resolved += value.isNull() ? 0 : 1;
  }
  return resolved;
}

void BM_StoreResolveAll(benchmark::State& state) {
  std::string bytes = readFile(corpusPath(static_cast<int>(state.range(0))));
  AppContext context;
  for (auto _ : state) benchmark::DoNotOptimize(resolveAll(context, bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.SetLabel(kFiles[state.range(0)]);
}
BENCHMARK(BM_StoreResolveAll)->DenseRange(0, 3);

void BM_QpdfCheck(benchmark::State& state) {
  std::string path = corpusPath(static_cast<int>(state.range(0)));
  std::string command = "qpdf --check '" + path + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  state.SetLabel(kFiles[state.range(0)]);
}
BENCHMARK(BM_QpdfCheck)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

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
  RCPtr<BlockSource> source = RCPtr<BlockSource>::adopt(
      context, constructInBlock<MemoryBlockSource>(
                   context, context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  RCPtr<BlockStream> chain =
      RCPtr<BlockStream>::adopt(context, constructInBlock<BlockSourceStream>(context, *source));
  RCPtr<store::ObjectHeap> heap = newCounted<store::ObjectHeap>(context, context);
  store::Object parsed;
  std::string_view text(parameters);
  RCPtr<BlockSource> parameterSource = RCPtr<BlockSource>::adopt(
      context, constructInBlock<MemoryBlockSource>(
                   context, context, reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  if (!text.empty()) {
    InputStream in(*parameterSource, 0);
    store::Tokenizer tokenizer(context);
    tokenizer.continueAfterValue = false;
    tokenizer.run(in, heap->values(), 0, 0);
    parsed = store::Object(&heap->value(), heap.get(), nullptr);
  }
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

// Baseline: zlib's inflate of the same data into one buffer.
void BM_RawInflate(benchmark::State& state) {
  std::string raw;
  const std::string& packed = pngImage(&raw);
  std::string out(raw.size(), '\0');
  for (auto _ : state) {
    uLongf size = out.size();
    benchmark::DoNotOptimize(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                        reinterpret_cast<const Bytef*>(packed.data()), packed.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(BM_RawInflate);

}  // namespace
