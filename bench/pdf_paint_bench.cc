// Painting pages at 72 and 150 dpi into an RGB bitmap: the test pages of
// tests/pdf/paint/vector_pages.py and shading_pages.py (shadings of every
// type, tiling patterns; indexes 0 to 21) and, when the corpus is there,
// its scanned pages (JBIG2 page scans and a 300 dpi JBIG2 stencil with a
// JPEG 2000 picture, indexes 22 to 24), its text pages in each kind of
// font and its largest file (25 to 33), then two pages of long paths (34
// and 35; 22 and 23 without the corpus): one convex polygon of 160,000
// points, and 50 small circles stroked under a large matrix; last the
// corpus's transparency pages (groups, knockout groups, blend modes, soft
// masks; 36 to 39). The engine,
// and poppler's page renderer through libpoppler-cpp in the same process
// when it is there, at 150 dpi; `mutool draw` and `pdftoppm` run as processes, so
// their times include starting one and writing the image. Beside them,
// generated pages of 10,000 to 65,869 stroked paths
// (bench/many_paths_page.py), and of 20,000 `q ... Q` pairs under a clip
// (bench/clip_pairs_page.py, painted afresh and repainted), and of 1,000
// small knockout groups or soft masks (bench/transparency_page.py), and
// of one form drawn 1,000 times (bench/form_page.py), engine against
// mutool draw. The repaints also run after an edit elsewhere in the
// document before each paint (BM_EngineRepaintAfterEdit,
// BM_EngineFormsRepaintAfterEdit: an object created; BM_EngineRepaintAfter
// Annotation: an ink annotation added to page 2 and moved): the
// recordings of page 1 read none of what the edit touches.
// Last, page 1 of every PDF of the corpus at 72 and 150 dpi against mutool
// draw (BM_CorpusPaint, BM_CorpusMutool).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../tests/pdf/store/memory_source.h"
#include "../tests/test_io.h"
#include "corpus_pdfs.h"
#include "cpu_time.h"
#include "pdf/paint/page_painter.h"
#include "pdf/paint/paint_caches.h"
#include "pdf/store/store.h"
#include "runtime/app_context.h"

#ifdef BOOKENGINE_HAVE_POPPLER
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#endif

namespace {

constexpr int kDpi = 150;

// A page to paint: its file and the user password it needs ("" for none).
using Page = benchpdf::Pdf;
using benchpdf::pathPage;

// Content of `points` vertices of a convex polygon, filled.
std::string polygonContent(int points) {
  std::ostringstream content;
  content.precision(7);
  for (int i = 0; i < points; ++i) {
    const double angle = 2 * M_PI * i / points;
    content << 300 + 250 * std::cos(angle) << ' ' << 400 + 250 * std::sin(angle) << (i == 0 ? " m\n" : " l\n");
  }
  content << "h 0 0 1 rg f\n";
  return content.str();
}

// Content of 50 circles of radius 1, four curves each, stroked dashed
// under a matrix that makes each 100 points across: some 16,000 dashes,
// each an outline of its own, in one stroked path.
std::string circlesContent() {
  std::ostringstream content;
  content << "q 50 0 0 50 0 0 cm 0.02 w [0.01 0.01] 0 d\n";
  constexpr double r = 1, k = 0.5523 * r;
  for (int i = 0; i < 50; ++i) {
    const double x = 1.5 + 2.2 * (i % 5), y = 1.5 + 1.5 * (i / 5);
    const double curves[4][6] = {{x + r, y + k, x + k, y + r, x, y + r},
                                 {x - k, y + r, x - r, y + k, x - r, y},
                                 {x - r, y - k, x - k, y - r, x, y - r},
                                 {x + k, y - r, x + r, y - k, x + r, y}};
    content << x + r << ' ' << y << " m";
    for (const auto& c : curves) {
      for (double v : c) content << ' ' << v;
      content << " c";
    }
    content << " S\n";
  }
  content << "Q\n";
  return content.str();
}

// Writes a file (`width` x `height`) of a page of `content` and an empty
// second page (which BM_EngineRepaintAfterAnnotation annotates) into the
// folder.
// The pages; the vector pages are written once into a temporary folder.
const std::vector<Page>& pages() {
  static const std::vector<Page> made = [] {
    std::vector<Page> result;
    char folder[] = "/tmp/pdf_paint_benchXXXXXX";
    if (mkdtemp(folder) == nullptr) return result;
    for (const char* script : {"vector_pages.py", "shading_pages.py"}) {
      std::istringstream names(testio::commandOutput("python3 " BOOKENGINE_SOURCE_DIR "/tests/pdf/paint/" +
                                                     std::string(script) + " " + folder));
      for (std::string name; std::getline(names, name);) {
        result.push_back(Page{std::string(folder) + "/" + name + ".pdf", "", name});
      }
    }
#ifdef BOOKENGINE_CORPUS_DIR
    for (const char* name : {"jbig2-globals-ubc-042_10", "jbig2-globals-ubc-amb_1"}) {
      result.push_back(Page{BOOKENGINE_CORPUS_DIR "/jbig2/" + std::string(name) + ".pdf", "", name});
    }
    result.push_back(Page{BOOKENGINE_CORPUS_DIR "/pdf/enc-pdfjs-issue3371-aes-jbig2-jpx.pdf", "ELXRTQWS",
                          "enc-pdfjs-issue3371-aes-jbig2-jpx"});
    // Text in each kind of font, then the largest file of the corpus.
    for (const char* name : {"font-truetype-libreoffice", "font-type1-pdflatex-4-pages", "font-cff-glyph_accent",
                             "font-opentype-embedded", "font-type3-simple", "font-cid-cff", "font-cid-truetype-arabic",
                             "cjk-vertical", "img-dct-cmyk"}) {
      result.push_back(Page{BOOKENGINE_CORPUS_DIR "/pdf/" + std::string(name) + ".pdf", "", name});
    }
#endif
    result.push_back(Page{pathPage(folder, "polygon-160000", polygonContent(160000)), "", "polygon-160000"});
    result.push_back(Page{pathPage(folder, "circles-stroked-scaled", circlesContent()), "", "circles-stroked-scaled"});
#ifdef BOOKENGINE_CORPUS_DIR
    for (const char* name : {"transp-group", "transp-knockout-groups", "transp-blendmodes", "transp-smask-alpha-bc"}) {
      result.push_back(Page{BOOKENGINE_CORPUS_DIR "/pdf/" + std::string(name) + ".pdf", "", name});
    }
#endif
    return result;
  }();
  return made;
}

const Page& pageOf(const benchmark::State& state) { return pages()[static_cast<size_t>(state.range(0))]; }

// Page 1 of a file opened in memory, with a white RGB bitmap of its size
// at `dpi`.
class OpenPage {
 public:
  explicit OpenPage(const Page& page, int dpi = kDpi)
      : m_bytes(testio::readFile(page.path)),
        m_source(quorrin::pdf::store::testing::memorySource(
            quorrin::defaultAppContext(), reinterpret_cast<const uint8_t*>(m_bytes.data()), m_bytes.size())),
        m_file(static_cast<int64_t>(m_bytes.size()), false),
        m_store(*m_source, m_file) {
    m_store.openFileStructure();
    if (!page.password.empty()) (void)m_store.encryption().openSecurityHandler("Standard", page.password.c_str());
    m_page = m_store.pages().pageDictionary(0);
    const quorrin::pdf::store::Array box(quorrin::pdf::store::getInheritedPageAttribute(*m_page, "MediaBox"));
    const float s = static_cast<float>(dpi) / 72.0f;
    m_width = static_cast<int>(std::ceil((box.getNumber(2) - box.getNumber(0)) * s));
    m_height = static_cast<int>(std::ceil((box.getNumber(3) - box.getNumber(1)) * s));
    m_matrix = quorrin::imaging::Matrix{s, 0, 0, -s, -box.getNumber(0) * s, box.getNumber(3) * s};
  }

  // Paints the page onto white, with the document's `caches` (null: the
  // paint's own).
  void paint(quorrin::pdf::render::PaintCaches* caches) {
    m_pixels.assign(size_t(m_width) * size_t(m_height) * 3, 255);
    const quorrin::imaging::PageTarget target{m_pixels.data(), m_width * 3, m_width, m_height, 3, {0, 1, 2}, false};
    quorrin::pdf::render::drawPageContent(m_store, *m_page, m_matrix, target, caches);
    benchmark::DoNotOptimize(m_pixels.data());
  }
  [[nodiscard]] int width() const { return m_width; }
  [[nodiscard]] int height() const { return m_height; }
  // An edit that leaves the page as it is (an object made, as annotation
  // editing makes them): its recordings are read again on the next paint.
  void editElsewhere() { (void)m_store.createObject(quorrin::pdf::store::ObjectType::kDictionary); }
  [[nodiscard]] bool hasSecondPage() { return m_store.pages().pageCount() > 1; }
  // Adds an ink annotation with its appearance to page 2 as the annotation
  // editor writes one: a new annotation and appearance stream, the page's
  // "Annots" made or extended. Answers the annotation and its appearance
  // stream.
  std::pair<quorrin::pdf::store::Reference, quorrin::pdf::store::Reference> annotateSecondPage() {
    namespace store = quorrin::pdf::store;
    store::Dictionary page = m_store.pages().pageDictionary(1);
    store::Object list = page.get("Annots");
    if (!list.is(store::ObjectType::kArray)) {
      list = m_store.createObject(store::ObjectType::kArray);
      page.setReference("Annots", store::Reference{list.heap()->number, 0});
    }
    store::Dictionary annotation(m_store.createObject(store::ObjectType::kDictionary));
    annotation.setName("Type", "Annot");
    annotation.setName("Subtype", "Ink");
    annotation.setReference("P", m_store.pages().pageReference(1));
    const store::Reference appearance = m_store.createStreamObject();
    const std::string ink = "0 0 1 RG 2 w 10 10 m 100 100 l S";
    store::Dictionary(m_store.resolveReference(appearance)).setStreamData(ink.data(), ink.size());
    store::Dictionary(m_store.createObject(store::ObjectType::kDictionary)).setReference("N", appearance);
    annotation.setReference("AP", store::Reference{m_store.highestObjectNumber(), 0});
    const store::Reference added{annotation.heap()->number, 0};
    store::Array(list).appendReference(added);
    return {added, appearance};
  }
  // Moves the ink of the last annotation of page 2 (`ink`, as
  // annotateSecondPage answers it) as the annotation editor does: its
  // appearance stream written anew and its place in the page's "Annots"
  // written again.
  void moveInk(const std::pair<quorrin::pdf::store::Reference, quorrin::pdf::store::Reference>& ink, int step) {
    namespace store = quorrin::pdf::store;
    const std::string path = "0 0 1 RG 2 w " + std::to_string(10 + step % 2) + " 10 m 100 100 l S";
    store::Dictionary(m_store.resolveReference(ink.second)).setStreamData(path.data(), path.size());
    store::Array list(m_store.pages().pageDictionary(1).get("Annots"));
    list.removeAt(list.count() - 1);
    list.appendReference(ink.first);
  }

 private:
  std::string m_bytes;
  quorrin::RCPtr<quorrin::BlockSource> m_source;
  quorrin::pdf::store::FileSource m_file;
  quorrin::pdf::store::Store m_store;
  std::optional<quorrin::pdf::store::Dictionary> m_page;
  int m_width = 0;
  int m_height = 0;
  quorrin::imaging::Matrix m_matrix;
  std::vector<uint8_t> m_pixels;
};

// Opens and paints page 1 of `page` at `dpi` once per iteration.
void enginePaint(benchmark::State& state, const Page& page, int dpi = kDpi) {
  for (auto _ : state) OpenPage(page, dpi).paint(nullptr);
  state.SetLabel(page.label);
}

// Paints page 1 of `page` again and again in one open document with its
// caches, after a first paint outside the timing.
void engineRepaint(benchmark::State& state, const Page& page) {
  OpenPage open(page);
  quorrin::pdf::render::PaintCaches caches(quorrin::defaultAppContext());
  open.paint(&caches);
  for (auto _ : state) open.paint(&caches);
  state.SetLabel(page.label);
}

// Paints page 1 of `page` again after an edit elsewhere in the document
// each time: what a reader pays on the first repaint of a page after an
// annotation was edited.
void engineRepaintAfterEdit(benchmark::State& state, const Page& page) {
  OpenPage open(page);
  quorrin::pdf::render::PaintCaches caches(quorrin::defaultAppContext());
  open.paint(&caches);
  for (auto _ : state) {
    open.editElsewhere();
    open.paint(&caches);
  }
  state.SetLabel(page.label);
}

// Page state.range(0) at state.range(1) dpi.
void BM_EnginePaint(benchmark::State& state) {
  if (static_cast<size_t>(state.range(0)) >= pages().size()) return state.SkipWithError("no such page");
  enginePaint(state, pageOf(state), static_cast<int>(state.range(1)));
}

// The same pages painted again in one open document with its caches, as a
// reader returning to a page paints it.
void BM_EngineRepaint(benchmark::State& state) {
  if (static_cast<size_t>(state.range(0)) >= pages().size()) return state.SkipWithError("no such page");
  engineRepaint(state, pageOf(state));
}

void BM_EngineRepaintAfterEdit(benchmark::State& state) {
  if (static_cast<size_t>(state.range(0)) >= pages().size()) return state.SkipWithError("no such page");
  engineRepaintAfterEdit(state, pageOf(state));
}

// Paints page 1 again after the ink annotation added to page 2 moved each
// time (so the document does not grow across iterations), in files with a
// second page.
void BM_EngineRepaintAfterAnnotation(benchmark::State& state) {
  if (static_cast<size_t>(state.range(0)) >= pages().size()) return state.SkipWithError("no such page");
  OpenPage open(pageOf(state));
  if (!open.hasSecondPage()) return state.SkipWithError("no second page");
  quorrin::pdf::render::PaintCaches caches(quorrin::defaultAppContext());
  const auto ink = open.annotateSecondPage();
  open.paint(&caches);
  int step = 0;
  for (auto _ : state) {
    open.moveInk(ink, ++step);
    open.paint(&caches);
  }
  state.SetLabel(pageOf(state).label);
}

// The page `script` (in bench/) writes with `arguments`, written once as
// /tmp/pdf_paint_bench_`name`.pdf.
Page generatedPage(const std::string& script, const std::string& arguments, const std::string& name,
                   const std::string& label) {
  const std::string path = "/tmp/pdf_paint_bench_" + name + ".pdf";
  if (access(path.c_str(), R_OK) != 0) {
    (void)testio::commandOutput("python3 " BOOKENGINE_SOURCE_DIR "/bench/" + script + " " + arguments + " " + path);
  }
  return Page{path, "", label};
}

// A page of state.range(0) stroked paths.
Page manyPathsPage(const benchmark::State& state) {
  const std::string count = std::to_string(state.range(0));
  return generatedPage("many_paths_page.py", count, "paths_" + count, count + " paths");
}

// A page's cost grows with its paths, also past the points the recording
// keeps (13,334 paths of three points), up to 65,869 paths (as many as a
// real vector page has): against mutool on the same pages.
void BM_EngineManyPaths(benchmark::State& state) { enginePaint(state, manyPathsPage(state)); }

// A page of 20,000 `q ... Q` pairs under a circular (state.range(0) 0)
// or rectangular (1) clip at 2400 x 3200 pixels.
Page clipPairsPage(const benchmark::State& state) {
  const std::string shape = state.range(0) == 0 ? "circle" : "rect";
  return generatedPage("clip_pairs_page.py", "20000 " + shape, "clip_pairs_" + shape,
                       "20000 q/Q under a " + shape + " clip");
}

// Saving and restoring a clip that does not change costs no more than the
// paint between them: against mutool on the same pages.
void BM_EngineClipPairs(benchmark::State& state) { enginePaint(state, clipPairsPage(state)); }
void BM_EngineClipPairsRepaint(benchmark::State& state) { engineRepaint(state, clipPairsPage(state)); }

// A page of 1,000 small knockout groups (state.range(0) 0) or squares
// under soft masks (1) at 2400 x 3200 pixels.
Page transparencyPage(const benchmark::State& state) {
  const std::string kind = state.range(0) == 0 ? "groups" : "masks";
  return generatedPage("transparency_page.py", "1000 " + kind, "transparency_" + kind, "1000 small " + kind);
}

// Each group or soft mask costs what it covers, not a page: against mutool
// on the same pages.
void BM_EngineTransparency(benchmark::State& state) { enginePaint(state, transparencyPage(state)); }

// A page drawing one small form 1,000 times (bench/form_page.py) at 2400 x
// 3200 pixels.
Page formPage() { return generatedPage("form_page.py", "1000", "form_1000", "1000 draws of one form"); }

// A form drawn many times is parsed once per paint, and not again on a
// repaint: against mutool on the same page.
void BM_EngineForms(benchmark::State& state) { enginePaint(state, formPage()); }
void BM_EngineFormsRepaint(benchmark::State& state) { engineRepaint(state, formPage()); }
void BM_EngineFormsRepaintAfterEdit(benchmark::State& state) { engineRepaintAfterEdit(state, formPage()); }

#ifdef BOOKENGINE_HAVE_POPPLER
void BM_PopplerPaint(benchmark::State& state) {
  if (static_cast<size_t>(state.range(0)) >= pages().size()) return state.SkipWithError("no such page");
  const Page& page = pageOf(state);
  const std::string bytes = testio::readFile(page.path);
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  for (auto _ : state) {
    std::vector<char> data(bytes.begin(), bytes.end());
    poppler::document* document = poppler::document::load_from_data(&data, "", page.password);
    poppler::page* page = document->create_page(0);
    poppler::image image = renderer.render_page(page, kDpi, kDpi);
    benchmark::DoNotOptimize(image.const_data());
    delete page;
    delete document;
  }
  state.SetLabel(page.label);
}
#endif

// Runs `before` page `after` once per iteration, timed by the CPU time of
// its process (the benchmark's own CPU time leaves the child out);
// `passwordOption` names the page's password when it needs one.
void runCommand(benchmark::State& state, const std::string& before, const std::string& passwordOption,
                const std::string& after) {
  if (static_cast<size_t>(state.range(0)) >= pages().size()) return state.SkipWithError("no such page");
  const Page& page = pageOf(state);
  const std::string password = page.password.empty() ? "" : " " + passwordOption + " " + page.password;
  const std::string line = before + password + " " + page.path + " " + after + " > /dev/null 2>&1";
  for (auto _ : state) state.SetIterationTime(benchtime::commandSeconds(line));
  state.SetLabel(page.label);
}

constexpr char kMutoolDraw[] = "mutool draw -q -r 150 -o /tmp/pdf_paint_bench_mutool.ppm";

void BM_MutoolDrawProcess(benchmark::State& state) { runCommand(state, kMutoolDraw, "-p", "1"); }

// mutool draws page 1 of `page` once per iteration, timed by the CPU time
// of its process (the benchmark's own CPU time leaves the child out).
void mutoolPaint(benchmark::State& state, const Page& page) {
  const std::string line = std::string(kMutoolDraw) + " " + page.path + " 1 > /dev/null 2>&1";
  for (auto _ : state) state.SetIterationTime(benchtime::commandSeconds(line));
  state.SetLabel(page.label);
}

void BM_MutoolManyPaths(benchmark::State& state) { mutoolPaint(state, manyPathsPage(state)); }
void BM_MutoolClipPairs(benchmark::State& state) { mutoolPaint(state, clipPairsPage(state)); }
void BM_MutoolTransparency(benchmark::State& state) { mutoolPaint(state, transparencyPage(state)); }
void BM_MutoolForms(benchmark::State& state) { mutoolPaint(state, formPage()); }

void BM_PdftoppmProcess(benchmark::State& state) {
  runCommand(state, "pdftoppm -r 150 -f 1 -l 1 -singlefile", "-upw", "/tmp/pdf_paint_bench_pdftoppm");
}

#ifdef BOOKENGINE_CORPUS_DIR
// Page 1 of every PDF of the corpus at 72 and 150 dpi, the engine against
// `mutool draw` in CPU time (the peer's from its process's resource use,
// less its floor), each page's peer run right after the engine's. Files
// the engine does not open are skipped with an error.
using benchtime::processSeconds;

std::vector<Page> corpusPages() { return benchpdf::corpusPdfs(BOOKENGINE_CORPUS_DIR); }

void corpusPaint(benchmark::State& state, const Page& page, int dpi) {
  try {
    OpenPage(page, dpi).paint(nullptr);
  } catch (...) {
    return state.SkipWithError("the engine does not open the page");
  }
  for (auto _ : state) {
    const double start = processSeconds();
    OpenPage(page, dpi).paint(nullptr);
    state.SetIterationTime(processSeconds() - start);
  }
}

// A scanned page painted again in its document, as a reader shows a page
// again or the next page of a scan drawing the same image: with the
// document's caches, which keep the image's raster.
void corpusRepaint(benchmark::State& state, const Page& page, int dpi) {
  try {
    OpenPage open(page, dpi);
    quorrin::pdf::render::PaintCaches caches(quorrin::defaultAppContext());
    open.paint(&caches);
    for (auto _ : state) {
      const double start = processSeconds();
      open.paint(&caches);
      state.SetIterationTime(processSeconds() - start);
    }
  } catch (...) {
    return state.SkipWithError("the engine does not open the page");
  }
}

void corpusMutool(benchmark::State& state, const Page& page, int dpi) {
  int width = 0;
  int height = 0;
  try {
    const OpenPage open(page, 72);
    width = open.width();
    height = open.height();
  } catch (...) {
    return state.SkipWithError("the engine does not open the page");
  }
  benchpdf::mutoolFirstPage(state, page, dpi, width, height);
}

const bool kCorpusRegistered = [] {
  for (int dpi : {72, 150}) {
    const std::string resolution = "/" + std::to_string(dpi);
    for (const Page& page : corpusPages()) {
      if (page.label.find("jbig2") != std::string::npos) {
        benchmark::RegisterBenchmark(("BM_CorpusRepaint/" + page.label + resolution).c_str(), corpusRepaint, page, dpi)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
      benchmark::RegisterBenchmark(("BM_CorpusPaint/" + page.label + resolution).c_str(), corpusPaint, page, dpi)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_CorpusMutool/" + page.label + resolution).c_str(), corpusMutool, page, dpi)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();
#endif

// vector_pages.py writes ten pages, shading_pages.py twelve; three
// scanned pages of the corpus follow, then eight text pages, the largest
// file, the two path pages and four transparency pages.
constexpr int kLastPage = 39;

}  // namespace

BENCHMARK(BM_EnginePaint)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kLastPage, 1), {72, kDpi}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRepaint)->DenseRange(0, kLastPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRepaintAfterEdit)->DenseRange(0, kLastPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRepaintAfterAnnotation)->DenseRange(0, kLastPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineManyPaths)->Arg(10000)->Arg(20000)->Arg(30000)->Arg(65869)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolManyPaths)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(30000)
    ->Arg(65869)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineClipPairs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineClipPairsRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolClipPairs)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineTransparency)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolTransparency)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineForms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineFormsRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineFormsRepaintAfterEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolForms)->UseManualTime()->Unit(benchmark::kMillisecond);
#ifdef BOOKENGINE_HAVE_POPPLER
BENCHMARK(BM_PopplerPaint)->DenseRange(0, kLastPage)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_MutoolDrawProcess)->DenseRange(0, kLastPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdftoppmProcess)->DenseRange(0, kLastPage)->UseManualTime()->Unit(benchmark::kMillisecond);
