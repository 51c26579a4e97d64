// Opening a PDF document, counting its pages and walking its outline,
// against pdfinfo (page count and document information) and
// `qpdf --show-npages` on the same files in the same run. The peers run as
// processes, so their times include starting one; the ratio is what a
// reading application sees for "open and show the table of contents".
//
// Then the time to the first page: reading the file, opening it and
// painting page 1 at 150 dpi, against `mutool draw` and `pdftoppm` doing
// the same in the same run, on the corpus's largest text files and a
// scanned JBIG2 page. Every side is timed in CPU time (a peer's is its
// process's, from the children's resource usage). The peers' times include
// starting a process and writing the image: each also draws a page with
// no content, and its time on a file less that one is its own open and
// paint.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/platform/memory_document_client.h"
#include "../tests/test_io.h"
#include "../tests/test_pdf_file.h"
#include "../tests/test_release.h"
#include "../tests/test_surfaces.h"
#include "cpu_time.h"
#include "pdf/document/pdf_document.h"
#include "runtime/app_context.h"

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
  auto* document = new empdf::PDFDocument(&client, quorrin::defaultAppContext());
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

// Runs `command` once per iteration, timed by the CPU time of its process.
void runPeer(benchmark::State& state, const std::string& command) {
  for (auto _ : state) state.SetIterationTime(benchtime::commandSeconds(command));
  state.SetLabel(kFiles[state.range(0)]);
}

void BM_PdfinfoPeer(benchmark::State& state) {
  runPeer(state, "pdfinfo '" + corpusPath(state.range(0)) + "' > /dev/null 2>&1");
}
BENCHMARK(BM_PdfinfoPeer)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_QpdfShowNpagesPeer(benchmark::State& state) {
  runPeer(state, "qpdf --show-npages '" + corpusPath(state.range(0)) + "' > /dev/null 2>&1");
}
BENCHMARK(BM_QpdfShowNpagesPeer)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first-page files: the corpus's largest text files, a scanned JBIG2
// page, a file of 400 pages in object streams (the four-page text file
// copied 100 times by qpdf), and (last) a page with no content; the last
// two are written once.
const char* const kFirstPageFiles[] = {"pdf/annot-many-kinds-cjk.pdf", "pdf/font-type1-pdflatex-4-pages.pdf",
                                       "pdf/annot-many-kinds-2.pdf", "pdf/transp-knockout-groups.pdf",
                                       "jbig2/jbig2-globals-ubc-042_11.pdf"};
constexpr int kManyPages = std::size(kFirstPageFiles);
constexpr int kEmptyPage = kManyPages + 1;

std::string corpusFile(const char* name) { return std::string(BOOKENGINE_CORPUS_DIR "/") + name; }

const std::string& manyPagesPath() {
  static const std::string path = [] {
    const std::string file = "/tmp/pdf_document_bench_400_pages.pdf";
    std::string command = "qpdf --empty --object-streams=generate --pages";
    for (int i = 0; i < 100; ++i) command += " '" + corpusFile(kFirstPageFiles[1]) + "'";
    (void)testio::commandOutput(command + " -- " + file);
    return file;
  }();
  return path;
}

const std::string& emptyPagePath() {
  static const std::string path = [] {
    const std::string file = "/tmp/pdf_document_bench_empty.pdf";
    testio::writeFile(file, testpdf::pdfFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                              "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
    return file;
  }();
  return path;
}

std::string firstPagePath(int64_t index) {
  if (index == kManyPages) return manyPagesPath();
  return index == kEmptyPage ? emptyPagePath() : corpusFile(kFirstPageFiles[index]);
}

std::string firstPageLabel(int64_t index) {
  if (index == kManyPages) return "400 pages in object streams";
  return index == kEmptyPage ? "empty page" : kFirstPageFiles[index];
}

constexpr double kFirstPageZoom = 150.0 / 72.0;

// Paints the renderer's page at 150 dpi as the binding does: the page's
// natural size as the viewport, zoomed by the view matrix.
void paintShownPage(dpdoc::Renderer& renderer) {
  dpdoc::Rectangle natural;
  renderer.getNaturalSize(&natural, 0);
  renderer.setViewport(natural.x1 - natural.x0, natural.y1 - natural.y0, 0);
  dpdoc::Matrix zoom;
  zoom.a = zoom.d = kFirstPageZoom;
  renderer.setViewMatrix(zoom);
  const int width = static_cast<int>(std::ceil(kFirstPageZoom * natural.x1));
  const int height = static_cast<int>(std::ceil(kFirstPageZoom * natural.y1));
  testsurface::PixelSurface surface(width, height);
  renderer.paint(0, 0, width, height, &surface);
  benchmark::DoNotOptimize(surface.pixels().data());
}

// Reads, opens and paints page 1 of the file at 150 dpi as the binding
// does.
void openAndPaintFirstPage(const std::string& path) {
  const std::string bytes = testio::readFile(path);
  dptest::MemoryDocumentClient client(bytes.data(), bytes.size(), "application/pdf");
  testrelease::Held<dpdoc::Document> document(new empdf::PDFDocument(&client, quorrin::defaultAppContext()));
  document->setURL(dp::String("file:///bench.pdf"));
  testrelease::Held<dpdoc::Renderer> renderer(document->createRenderer(nullptr));
  paintShownPage(*renderer);
}

using benchtime::commandSeconds;
using benchtime::processSeconds;

void BM_FirstPage(benchmark::State& state) {
  const std::string path = firstPagePath(state.range(0));
  for (auto _ : state) {
    const double start = processSeconds();
    openAndPaintFirstPage(path);
    state.SetIterationTime(processSeconds() - start);
  }
  state.SetLabel(firstPageLabel(state.range(0)));
}

// Runs `before` file `after` once per iteration, timed by the CPU time of
// its process.
void runFirstPagePeer(benchmark::State& state, const std::string& before, const std::string& after) {
  const std::string line = before + " '" + firstPagePath(state.range(0)) + "' " + after + " > /dev/null 2>&1";
  for (auto _ : state) state.SetIterationTime(commandSeconds(line));
  state.SetLabel(firstPageLabel(state.range(0)));
}

void BM_FirstPageMutool(benchmark::State& state) {
  runFirstPagePeer(state, "mutool draw -q -r 150 -o /tmp/pdf_document_bench_mutool.ppm", "1");
}

void BM_FirstPagePdftoppm(benchmark::State& state) {
  runFirstPagePeer(state, "pdftoppm -r 150 -f 1 -l 1 -singlefile", "/tmp/pdf_document_bench_pdftoppm");
}

// Resident memory while a 352-page file (the four-page text file copied
// 88 times by qpdf) is shown page after page at 150 dpi in one document
// and renderer, as a reader pages through a book: the resident bytes after
// each page, as counters of growth over the first page (at the last page
// and at most), which stay flat when nothing is kept per page shown. Beside
// them the growth of the bytes the engine's memory context has in use,
// which tells what the engine keeps (its caches) from what the allocator
// keeps resident (the pixels of a page, freed, stay in the heap after the
// first page).
const std::string& bookPath() {
  static const std::string path = [] {
    const std::string file = "/tmp/pdf_document_bench_352_pages.pdf";
    std::string command = "qpdf --empty --pages";
    for (int i = 0; i < 88; ++i) command += " '" + corpusFile(kFirstPageFiles[1]) + "'";
    (void)testio::commandOutput(command + " -- " + file);
    return file;
  }();
  return path;
}

double residentMegabytes() {
  long pages = 0;
  long resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(statm);
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_PageAfterPageMemory(benchmark::State& state) {
  const std::string bytes = testio::readFile(bookPath());
  const quorrin::MemoryContext& memory = quorrin::defaultAppContext().memory();
  double lastGrowth = 0;
  double mostGrowth = 0;
  double lastInUseGrowth = 0;
  int pages = 0;
  for (auto _ : state) {
    dptest::MemoryDocumentClient client(bytes.data(), bytes.size(), "application/pdf");
    testrelease::Held<dpdoc::Document> document(new empdf::PDFDocument(&client, quorrin::defaultAppContext()));
    document->setURL(dp::String("file:///bench.pdf"));
    testrelease::Held<dpdoc::Renderer> renderer(document->createRenderer(nullptr));
    pages = static_cast<int>(document->getPageCount());
    double first = 0;
    double firstInUse = 0;
    for (int page = 0; page < pages; ++page) {
      testrelease::Held<dpdoc::Location> location(document->getLocationFromPagePosition(page));
      renderer->navigateToLocation(location.get());
      paintShownPage(*renderer);
      const double resident = residentMegabytes();
      const double inUse = memory.inUse() / (1024.0 * 1024.0);
      if (page == 0) {
        first = resident;
        firstInUse = inUse;
      }
      lastGrowth = resident - first;
      mostGrowth = std::max(mostGrowth, lastGrowth);
      lastInUseGrowth = inUse - firstInUse;
    }
  }
  state.counters["pages"] = pages;
  state.counters["MB_growth_last"] = lastGrowth;
  state.counters["MB_growth_most"] = mostGrowth;
  state.counters["MB_in_use_growth_last"] = lastInUseGrowth;
  state.counters["MB_resident"] = residentMegabytes();
}
BENCHMARK(BM_PageAfterPageMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FirstPage)->DenseRange(0, kEmptyPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPageMutool)->DenseRange(0, kEmptyPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPagePdftoppm)->DenseRange(0, kEmptyPage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

#endif
