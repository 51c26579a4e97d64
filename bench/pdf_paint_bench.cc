// Painting the test pages of tests/pdf/paint/vector_pages.py and
// shading_pages.py (shadings of every type, tiling patterns) at 150 dpi
// into an RGB bitmap: the engine, and poppler's page renderer through
// libpoppler-cpp in the same process when it is there; `mutool draw` and
// `pdftoppm` run as processes, so their times include starting one and
// writing the image.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/pdf/store/memory_source.h"
#include "../tests/test_io.h"
#include "pdf/paint/page_painter.h"
#include "pdf/store/store.h"
#include "runtime/app_context.h"

#ifdef BOOKENGINE_HAVE_POPPLER
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#endif

namespace {

constexpr int kDpi = 150;
constexpr int kPagePoints = 200;
constexpr int kPixels = (kPagePoints * kDpi + 71) / 72;

struct Pages {
  std::string folder;
  std::vector<std::string> names;
};

// The pages, written once into a temporary folder.
const Pages& pages() {
  static const Pages made = [] {
    char folder[] = "/tmp/pdf_paint_benchXXXXXX";
    Pages result;
    if (mkdtemp(folder) == nullptr) return result;
    result.folder = folder;
    for (const char* script : {"vector_pages.py", "shading_pages.py"}) {
      std::istringstream names(testio::commandOutput("python3 " BOOKENGINE_SOURCE_DIR "/tests/pdf/paint/" +
                                                     std::string(script) + " " + result.folder));
      for (std::string name; std::getline(names, name);) result.names.push_back(name);
    }
    return result;
  }();
  return made;
}

std::string pagePath(int64_t index) { return pages().folder + "/" + pages().names[static_cast<size_t>(index)] + ".pdf"; }

void BM_EnginePaint(benchmark::State& state) {
  if (pages().names.empty()) return state.SkipWithError("the test pages could not be made");
  quorrin::AppContext& context = quorrin::defaultAppContext();
  const std::string bytes = testio::readFile(pagePath(state.range(0)));
  std::vector<uint8_t> pixels(size_t{kPixels} * kPixels * 3);
  const float s = kDpi / 72.0f;
  for (auto _ : state) {
    quorrin::RCPtr<quorrin::pdf::BlockSource> source =
        quorrin::pdf::store::testing::memorySource(context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    quorrin::pdf::store::FileSource file(static_cast<int64_t>(bytes.size()), false);
    quorrin::pdf::store::Store store(*source, file);
    store.openFileStructure();
    std::fill(pixels.begin(), pixels.end(), 255);
    const quorrin::pdf::render::PageTarget target{pixels.data(), kPixels * 3, kPixels, kPixels, 3, {0, 1, 2}, false};
    quorrin::pdf::render::drawPageContent(store, store.pageDictionary(0),
                                          quorrin::imaging::Matrix{s, 0, 0, -s, 0, kPagePoints * s}, target);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetLabel(pages().names[static_cast<size_t>(state.range(0))]);
}

#ifdef BOOKENGINE_HAVE_POPPLER
void BM_PopplerPaint(benchmark::State& state) {
  if (pages().names.empty()) return state.SkipWithError("the test pages could not be made");
  const std::string bytes = testio::readFile(pagePath(state.range(0)));
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  for (auto _ : state) {
    std::vector<char> data(bytes.begin(), bytes.end());
    poppler::document* document = poppler::document::load_from_data(&data);
    poppler::page* page = document->create_page(0);
    poppler::image image = renderer.render_page(page, kDpi, kDpi);
    benchmark::DoNotOptimize(image.const_data());
    delete page;
    delete document;
  }
  state.SetLabel(pages().names[static_cast<size_t>(state.range(0))]);
}
#endif

// Runs `before` page `after` once per iteration.
void runCommand(benchmark::State& state, const std::string& before, const std::string& after) {
  if (pages().names.empty()) return state.SkipWithError("the test pages could not be made");
  const std::string line = before + " " + pagePath(state.range(0)) + " " + after + " > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(line.c_str()));
  state.SetLabel(pages().names[static_cast<size_t>(state.range(0))]);
}

void BM_MutoolDrawProcess(benchmark::State& state) {
  runCommand(state, "mutool draw -q -r 150 -o " + pages().folder + "/mutool.ppm", "");
}

void BM_PdftoppmProcess(benchmark::State& state) {
  runCommand(state, "pdftoppm -r 150 -singlefile", pages().folder + "/pdftoppm");
}

constexpr int kLastPage = 17;  // vector_pages.py writes six pages, shading_pages.py twelve

}  // namespace

BENCHMARK(BM_EnginePaint)->DenseRange(0, kLastPage)->Unit(benchmark::kMillisecond);
#ifdef BOOKENGINE_HAVE_POPPLER
BENCHMARK(BM_PopplerPaint)->DenseRange(0, kLastPage)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_MutoolDrawProcess)->DenseRange(0, kLastPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdftoppmProcess)->DenseRange(0, kLastPage)->Unit(benchmark::kMillisecond);
