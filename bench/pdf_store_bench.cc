// Opening a PDF and resolving every object it describes, against qpdf
// checking the same file (qpdf parses every object too) in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "pdf/store/store.h"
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

}  // namespace
