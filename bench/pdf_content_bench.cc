// Recording and replaying every page of the corpus files with the most
// content operators, and a generated page of 100,000 operators, against
// `mutool trace` (mupdf-tools) interpreting the same pages in the same run.
// The peer also opens the file and loads fonts and images, so its figures
// are an upper bound of its content interpretation.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "../tests/pdf/store/memory_source.h"
#include "../tests/test_io.h"
#include "../tests/test_pdf_file.h"
#include "pdf/content/content_consumer.h"
#include "pdf/content/content_parser.h"
#include "pdf/store/store.h"
#include "runtime/app_context.h"

namespace {

using namespace quorrin;
using namespace quorrin::pdf;
using content::ContentParser;

const char* const kFiles[] = {"img-inline-qpdf.pdf", "annot-many-kinds-2.pdf", "transp-knockout-groups.pdf",
                              "shading-type5-lattice.pdf"};
constexpr int kGenerated = 4;

// Walks what a replay delivers, as cheaply as a consumer can.
class TouchingConsumer final : public content::ContentConsumer {
 public:
  explicit TouchingConsumer(const content::GStateFactory& factory) : ContentConsumer(factory, 0) {}
  int isPathBoxVisible(const float*, bool) override { return 1; }
  int paintPath(content::RecordingReader&, int, const content::PathRange& path, uint32_t) override {
    path.forEach([&](const content::PathPoint& p) { m_sum += p.x; });
    return 1;
  }
  int drawImageXObject(std::string_view) override { return 1; }
  int drawInlineImage(const render::ImageInfo&, const uint8_t*, size_t length, size_t) override {
    m_sum += static_cast<float>(length);
    return 1;
  }
  int paintShading(std::string_view) override { return 1; }
  int showText(const uint8_t*, size_t length, float*) override {
    m_sum += static_cast<float>(length);
    return 1;
  }
  int showTextArray(uint32_t count, const content::TextArrayElement*, float*) override {
    m_sum += static_cast<float>(count);
    return 1;
  }
  int beginTextObject() override { return 1; }
  int endTextObject(content::RecordingReader&) override { return 1; }
  [[nodiscard]] float sum() const { return m_sum; }

 private:
  float m_sum = 0;
};

// A one-page PDF whose content holds 100,000 operators: paths, colours,
// repeated and distinct states, text.
std::string generatedPdf() {
  std::string page;
  uint32_t state = 2463534242u;
  for (int i = 0; i < 10000; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    int x = static_cast<int>(state % 500);
    page += "q " + std::to_string(1 + state % 300) + " w 0.5 g " + std::to_string(x) + " 10 m " +
            std::to_string(x + 5) + " 20 l 1 2 3 4 5 6 c S Q BT /F1 9 Tf 1 0 0 1 " + std::to_string(x) +
            " 700 Tm (ab) Tj ET\n";
  }
  return testpdf::pdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(page.size()) + " >>\nstream\n" + page + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

// The file of benchmark argument `index`, written to a temporary file for
// the generated page.
std::string filePath(int index) {
  if (index == kGenerated) {
    // Written once, removed when the program ends.
    static const struct TemporaryFile {
      std::string path = "/tmp/pdf_content_bench_" + std::to_string(getpid()) + ".pdf";
      TemporaryFile() { std::ofstream(path, std::ios::binary) << generatedPdf(); }
      ~TemporaryFile() { std::remove(path.c_str()); }
    } file;
    return file.path;
  }
#ifdef BOOKENGINE_CORPUS_DIR
  return std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + kFiles[index];
#else
  return std::string("../shared/corpus/pdf/") + kFiles[index];
#endif
}

const char* label(int index) { return index == kGenerated ? "generated 100000 operators" : kFiles[index]; }

void BM_ContentRecordAndReplayTwice(benchmark::State& state) {
  std::string bytes = testio::readFile(filePath(static_cast<int>(state.range(0))));
  AppContext context;
  RCPtr<BlockSource> source = store::testing::memorySource(context, bytes);
  store::FileSource description(static_cast<int64_t>(bytes.size()), false);
  store::Store store(*source, description);
  store.openFileStructure();
  uint64_t operations = 0;
  const int32_t clip[4] = {0, 0, 1000, 1000};
  content::GStateFactory factory(context, imaging::Matrix{}, clip);
  for (auto _ : state) {
    for (int32_t page = 0; page < store.pages().pageCount(); ++page) {
      std::unique_ptr<ContentParser> parser = store.pages().createPageContentParser(store.pages().pageDictionary(page), nullptr);
      for (int round = 0; round < 2; ++round) {
        TouchingConsumer consumer(factory);
        parser->run(consumer);
        benchmark::DoNotOptimize(consumer.sum());
        operations += consumer.location().operation;
      }
    }
  }
  state.counters["operations"] = benchmark::Counter(static_cast<double>(operations), benchmark::Counter::kIsRate);
  state.SetLabel(label(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ContentRecordAndReplayTwice)->DenseRange(0, kGenerated)->Unit(benchmark::kMillisecond);

void BM_MutoolTrace(benchmark::State& state) {
  std::string command = "mutool trace '" + filePath(static_cast<int>(state.range(0))) + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  state.SetLabel(label(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_MutoolTrace)->DenseRange(0, kGenerated)->Unit(benchmark::kMillisecond);

}  // namespace
