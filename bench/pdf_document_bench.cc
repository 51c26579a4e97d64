// Opening a PDF document, counting its pages and walking its outline,
// against pdfinfo (page count and document information) and
// `qpdf --show-npages` on the same files in the same run. The peers run as
// processes, so their times include starting one; the ratio is what a
// reading application sees for "open and show the table of contents".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "../tests/platform/memory_document_client.h"
#include "../tests/test_io.h"
#include "pdf/document/pdf_document.h"

#ifdef BOOKENGINE_CORPUS_DIR

namespace {

const char* const kFiles[] = {"img-dct-cmyk.pdf", "transp-group.pdf", "img-inline-qpdf.pdf", "nav-page-labels.pdf"};

std::string corpusPath(int64_t index) { return std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + kFiles[index]; }

int walk(dpdoc::TOCItem* item, int depth) {
  int items = 0;
  for (int i = 0, n = item->getChildCount(); i < n && depth < 32; ++i) {
    dpdoc::TOCItem* child = item->getChild(i);
    if (child == nullptr) continue;
    dpdoc::Location* location = child->getLocation();
    if (location != nullptr) location->release();
    items += 1 + walk(child, depth + 1);
    child->release();
  }
  return items;
}

int openCountAndWalk(const std::string& bytes) {
  dptest::MemoryDocumentClient client(bytes.data(), bytes.size(), "application/pdf");
  auto* document = new empdf::PDFDocument(&client);
  document->setURL(dp::String("file:///bench.pdf"));
  int result = document->getIntPageCount();
  if (dpdoc::TOCItem* root = document->getTOCRoot()) {
    result += walk(root, 0);
    root->release();
  }
  document->release();
  return result;
}

void BM_OpenPagesOutline(benchmark::State& state) {
  const std::string bytes = testio::readFile(corpusPath(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(openCountAndWalk(bytes));
  state.SetLabel(kFiles[state.range(0)]);
}
BENCHMARK(BM_OpenPagesOutline)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void runPeer(benchmark::State& state, const std::string& command) {
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  state.SetLabel(kFiles[state.range(0)]);
}

void BM_PdfinfoPeer(benchmark::State& state) {
  runPeer(state, "pdfinfo '" + corpusPath(state.range(0)) + "' > /dev/null 2>&1");
}
BENCHMARK(BM_PdfinfoPeer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_QpdfShowNpagesPeer(benchmark::State& state) {
  runPeer(state, "qpdf --show-npages '" + corpusPath(state.range(0)) + "' > /dev/null 2>&1");
}
BENCHMARK(BM_QpdfShowNpagesPeer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

#endif
