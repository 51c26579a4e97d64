// A generated book of 150 chapters of prose, shown on a page of 600 x 800
// pixels at 12 points: opened and shown at its fifth page, its 300th page
// and its last page; paginated completely; its font size changed to 18
// points and back, each step timed. The peer is the book's own chapters,
// each opened alone as an XHTML document and paginated: a book should cost
// about the sum of its chapters. Every book benchmark reports the
// process's peak resident memory so far (the first one's peak is that of
// one book, unless the runs are interleaved). With the corpus, its biggest
// book is opened the same way at its first page (the peer), at page 500
// and at its last page, each also with the number of the page shown asked.
//
// The book's pages rendered as the binding's render natives do: the
// location checked against the book's pages, then the page shown and
// painted; the peer is the earlier check, which counted every chapter.
//
// And the book's pages painted at 12 points, at 18 and back, hashed, and
// with the corpus each of its EPUBs' pages hashed: checks that a change to
// the layout left every page as it was, not timings.
//
// And the link hit test of the reading application (the binding's layout
// asked for the link under a point) on a contents page of 25 links.
//
// And one long paragraph of two lengths, as plain text and with every
// fifth sentence in <em>, paginated alone: a paragraph over many pages
// should cost about the same either way, in proportion to its length; the
// plain one is the peer.
//
// And a book of 60 short chapters whose one sheet, in a folder of its own,
// names four of the engine's faces (about 100 KB each) in @font-face
// rules, paginated: the book should read its fonts once, not once a
// chapter.
//
// And a chapter of 1,000, 20,000 and 100,000 short paragraphs opened
// through the binding's layout at its first page, and one of 450,000
// paragraphs of a word (4 MB) at its first page, a late page and its last.
//
// The books are written at start into a temporary folder by python's
// zipfile, from a fixed seed: every run reads the same books.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/reflow/document_client.h"
#include "../tests/render/document_test_support.h"
#include "../tests/test_io.h"
#include "binding/document_kinds.h"
#include "binding/layout.h"
#include "binding/page_buffer.h"
#include "cpu_time.h"
#include "epub/package_document.h"
#include "platform/document_provider_registry.h"
#include "platform/renderer.h"
#include "stylesheets/parsed_sheet_cache.h"
#include "text/shaped_group_cache.h"
#include "textlayout/font_dict.h"
#include "textlayout/text_engine.h"

namespace {

constexpr int kChapters = 150;
constexpr int kContentsLinks = 25;
constexpr int kPageWidth = 600;
constexpr int kPageHeight = 800;
constexpr double kFontSize = 12;
constexpr double kLargerFontSize = 18;

// Writes, into the folder of argv[1]: book.epub (the chapters c0 to cN-1,
// about 1,100 words of prose each under a heading, and an NCX), each
// chapter again as its own file cK.xhtml, and contents.epub (a contents
// page of one link a line to the first links chapters, then those
// chapters), many.epub (one chapter of 450,000 paragraphs of a word), and
// fonts.epub (60 chapters of two paragraphs, the sheet css/book.css naming
// the four Quillan faces of the folder argv[4] as ../fonts/), and
// long_plain_N.xhtml and long_mixed_N.xhtml (one paragraph
// of N = 1,500 or 2,300 sentences, the mixed one with every fifth sentence
// emphasised; the shorter paragraph begins the longer one).
constexpr char kMakeBooks[] = R"PY(
import os, random, sys, zipfile
folder, chapters, links = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
random.seed(566)
words = ("the a of and to in that it was he she for on with as his her at by had not but from they "
         "harbour lantern morning ledger window quietly river stone merchant afternoon remembered "
         "considerable nevertheless carriage whispered candle letter garden silence travelled "
         "beneath Captain Margaret London winter evening shadows promised understanding").split()

def sentence():
    n = random.randint(6, 28)
    w = [random.choice(words) for _ in range(n)]
    if n > 12: w[n // 2] += ","
    return " ".join(w).capitalize() + random.choice([".", ".", ".", "?", "!"])

def chapter(i):
    paragraphs, count = [], 0
    while count < 1135:
        p = " ".join(sentence() for _ in range(random.randint(2, 7)))
        count += len(p.split())
        paragraphs.append("<p>%s</p>" % p)
    return ('<?xml version="1.0" encoding="utf-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml">'
            '<head><title>Chapter %d</title></head><body><h2>Chapter %d</h2>%s</body></html>'
            % (i + 1, i + 1, "".join(paragraphs)))

def book(path, names, texts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", zipfile.ZIP_STORED)
        z.writestr("META-INF/container.xml", '<?xml version="1.0"?><container version="1.0" '
                   'xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>'
                   '<rootfile full-path="OEBPS/content.opf" '
                   'media-type="application/oebps-package+xml"/></rootfiles></container>')
        for name, text in zip(names, texts):
            z.writestr("OEBPS/%s.xhtml" % name, text)
        items = "".join('<item id="%s" href="%s.xhtml" media-type="application/xhtml+xml"/>' % (n, n)
                        for n in names)
        refs = "".join('<itemref idref="%s"/>' % n for n in names)
        points = "".join('<navPoint id="n%s" playOrder="%d"><navLabel><text>%s</text></navLabel>'
                         '<content src="%s.xhtml"/></navPoint>' % (n, k + 1, n, n) for k, n in enumerate(names))
        z.writestr("OEBPS/toc.ncx", '<?xml version="1.0"?><ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" '
                   'version="2005-1"><navMap>%s</navMap></ncx>' % points)
        z.writestr("OEBPS/content.opf", '<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" '
                   'version="2.0" unique-identifier="id"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/">'
                   '<dc:title>Bench</dc:title><dc:identifier id="id">urn:bench</dc:identifier></metadata>'
                   '<manifest><item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>%s'
                   '</manifest><spine toc="ncx">%s</spine></package>' % (items, refs))

names = ["c%d" % i for i in range(chapters)]
texts = [chapter(i) for i in range(chapters)]
for name, text in zip(names, texts):
    open(os.path.join(folder, name + ".xhtml"), "w").write(text)
book(os.path.join(folder, "book.epub"), names, texts)
contents = ('<?xml version="1.0" encoding="utf-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml">'
            '<head><title>Contents</title></head><body><h2>Contents</h2>%s</body></html>'
            % "".join('<p style="margin: 0.3em 0"><a href="%s.xhtml">Chapter %d</a></p>' % (n, k + 1) for k, n in enumerate(names[:links])))
book(os.path.join(folder, "contents.epub"), ["contents"] + names[:links], [contents] + texts[:links])
short = ["at", "by", "go", "in", "on", "up", "we", "so"]
book(os.path.join(folder, "many.epub"), ["many"],
     ['<?xml version="1.0" encoding="utf-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml">'
      '<head><title>Many</title></head><body>%s</body></html>'
      % "".join("<p>%s</p>" % short[i % 8] for i in range(450000))])
faces = [("Regular", "normal", "normal"), ("Bold", "bold", "normal"), ("It", "normal", "italic"),
         ("BoldIt", "bold", "italic")]
sheet = "".join("@font-face { font-family: 'Q'; font-weight: %s; font-style: %s; src: url(../fonts/%s.otf) }"
                % (weight, style, name) for name, weight, style in faces) + " body { font-family: 'Q', serif }"
styled = ['<?xml version="1.0" encoding="utf-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml"><head><title>S</title>'
          '<link rel="stylesheet" type="text/css" href="css/book.css"/></head><body><p>%s <b>%s</b></p>'
          '<p><i>%s</i> <b><i>%s</i></b></p></body></html>' % (sentence(), sentence(), sentence(), sentence())
          for _ in range(60)]
book(os.path.join(folder, "fonts.epub"), ["s%d" % i for i in range(60)], styled)
with zipfile.ZipFile(os.path.join(folder, "fonts.epub"), "a", zipfile.ZIP_DEFLATED) as z:
    z.writestr("OEBPS/css/book.css", sheet)
    for name, _, _ in faces:
        z.write(os.path.join(sys.argv[4], "Quillan-%s.otf" % name), "OEBPS/fonts/%s.otf" % name)
sentences = [sentence() for _ in range(2300)]
for kind, every in (("plain", 0), ("mixed", 5)):
    for size in (1500, 2300):
        text = " ".join("<em>%s</em>" % t if every and k % every == 0 else t
                        for k, t in enumerate(sentences[:size]))
        open(os.path.join(folder, "long_%s_%d.xhtml" % (kind, size)), "w").write(
            '<?xml version="1.0" encoding="utf-8"?>\n<html xmlns="http://www.w3.org/1999/xhtml">'
            '<head><title>Long</title></head><body><p>%s</p></body></html>' % text)
)PY";

// The engine's faces, laid out (reflow_test::DocumentClient::resources)
// before the books are written.
constexpr char kFacesFolder[] = "textlayout_resources/fonts";

// The folder the books were written to, removed with everything in it when
// the program ends; empty when python could not write the books.
struct BookFolder {
  BookFolder() {
    char pattern[] = "/tmp/book_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    path = pattern;
    const std::string script = path + "/make_books.py";
    testio::writeFile(script, kMakeBooks);
    const testio::CommandResult result =
        testio::runCommand("/usr/bin/python3 " + script + " " + path + " " + std::to_string(kChapters) + " " +
                           std::to_string(kContentsLinks) + " " + std::filesystem::absolute(kFacesFolder).string());
    if (result.status != 0) {
      std::filesystem::remove_all(path);
      path.clear();
    }
  }
  ~BookFolder() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  std::string path;
};

const std::string& folder() {
  static const BookFolder made;
  return made.path;
}

double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The bytes of the heap in use now.
double heapMegabytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// CPU seconds since start (a CPU time of this process): what the engine
// spent, whatever else the machine runs.
double secondsSince(double start) { return benchtime::processSeconds() - start; }

// A document of the file at `path` (of that media type) and, unless
// `withRenderer` is false (for an owner that makes its own: a document
// lays out for one renderer at a time), a renderer of the page's size at
// 12 points; null members when the engine's faces could not be laid out
// or the document could not be made.
struct OpenFile {
  OpenFile(const std::string& path, const char* type, bool withRenderer = true) {
    if (reflow_test::DocumentClient::resources() == nullptr) return;
    tarn::registerDocumentKinds();
    client.serveFiles();
    document.reset(dpdoc::createDocument(&client, dp::String(type)));
    if (document == nullptr) return;
    document->setURL(dp::String(("file://" + path).c_str()));
    if (!withRenderer) return;
    renderer.reset(document->createRenderer(&view));
    if (renderer == nullptr) return;
    renderer->setViewport(kPageWidth, kPageHeight, 1);
    renderer->setFontSize(kFontSize);
  }
  // The page shown, painted on a new surface of the page's size.
  reflow_test::PixelSurface paint() {
    reflow_test::PixelSurface surface(kPageWidth, kPageHeight);
    renderer->paint(0, 0, kPageWidth, kPageHeight, &surface);
    benchmark::DoNotOptimize(surface.pixels().data());
    return surface;
  }
  reflow_test::DocumentClient client;
  reflow_test::DocumentRef document;
  imagetest::CountingRendererClient view;
  reflow_test::RendererRef renderer;
};

// The path of the book, written (and the engine's faces laid out) before
// the benchmark's clock starts; empty (the benchmark skipped) when python
// could not write it.
std::string bookPath(benchmark::State& state) {
  (void)reflow_test::DocumentClient::resources();
  if (folder().empty()) {
    state.SkipWithError("python could not write the books");
    return std::string();
  }
  return folder() + "/book.epub";
}

// Empties the shaping and the parsed style sheets the process keeps
// (outside the timing), so that what follows lays its text out as a book's
// first opening in a process does, not with what an earlier benchmark or
// iteration left behind.
void startWithoutKeptShaping(benchmark::State& state) {
  state.PauseTiming();
  mtext::cts::ShapedGroupCache::instance().reset(mtext::cts::ShapedGroupCache::kDefaultBudgetBytes);
  xda::ParsedSheetCache::instance().clear();
  state.ResumeTiming();
}

// Whether the file opened with a renderer; the benchmark is skipped when it
// did not.
bool opened(benchmark::State& state, const OpenFile& file) {
  if (file.renderer != nullptr) return true;
  state.SkipWithError("the engine's faces could not be laid out, or the file not opened");
  return false;
}

// The book opened and paginated completely: its page count. The heap the
// open book holds then, over the heap in use before it was opened and less
// the shaping the process keeps beside it (shaping_kept_MB). First
// of the book benchmarks, so that the process's peak is that of one book.
void BM_BookPaginated(benchmark::State& state) {
  const std::string path = bookPath(state);
  double pages = 0, held = 0, shaping = 0;
  for (auto _ : state) {
    if (path.empty()) break;
    startWithoutKeptShaping(state);
    const double before = heapMegabytes();
    OpenFile book(path, "application/epub+zip");
    if (!opened(state, book)) break;
    pages = book.document->getPageCount();
    shaping = static_cast<double>(mtext::cts::ShapedGroupCache::instance().bytesUsed()) / (1024.0 * 1024.0);
    held = heapMegabytes() - before - shaping;
  }
  state.counters["pages"] = pages;
  state.counters["held_MB"] = held;
  // The shaping the process keeps beside the book (not in held_MB).
  state.counters["shaping_kept_MB"] = shaping;
  state.counters["peak_rss_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_BookPaginated)->Unit(benchmark::kMillisecond)->Iterations(2);

// The peer: each chapter of the book opened alone as an XHTML document and
// paginated, one after the other; the sum of their page counts.
void BM_BookChaptersPaginatedAlone(benchmark::State& state) {
  const std::string path = bookPath(state);
  double pages = 0;
  for (auto _ : state) {
    if (path.empty()) break;
    startWithoutKeptShaping(state);
    pages = 0;
    for (int i = 0; i < kChapters; ++i) {
      OpenFile chapter(folder() + "/c" + std::to_string(i) + ".xhtml", "application/xhtml+xml");
      if (!opened(state, chapter)) return;
      pages += chapter.document->getPageCount();
    }
  }
  state.counters["pages"] = pages;
  state.counters["peak_rss_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_BookChaptersPaginatedAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

// The book of 60 chapters sharing four faces opened and paginated: its page
// count and the fonts' bytes held (fonts_MB: one record of each face for
// the book).
void BM_BookWithSharedFontsPaginated(benchmark::State& state) {
  const std::string path = bookPath(state);
  for (auto _ : state) {
    if (path.empty()) break;
    startWithoutKeptShaping(state);
    OpenFile book(folder() + "/fonts.epub", "application/epub+zip");
    if (!opened(state, book)) break;
    state.counters["pages"] = book.document->getPageCount();
    state.counters["fonts_MB"] = static_cast<double>(mtext::embeddedFontBytes()) / (1024.0 * 1024.0);
  }
  state.counters["peak_rss_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_BookWithSharedFontsPaginated)->Unit(benchmark::kMillisecond)->Iterations(2);

// The long paragraph of `sentences` sentences opened alone and paginated:
// as plain text (the peer) or mixed with emphasis.
void BM_LongParagraphPaginated(benchmark::State& state) {
  if (bookPath(state).empty()) return;
  const bool mixed = state.range(0) != 0;
  const std::string path =
      folder() + (mixed ? "/long_mixed_" : "/long_plain_") + std::to_string(state.range(1)) + ".xhtml";
  double pages = 0;
  for (auto _ : state) {
    startWithoutKeptShaping(state);
    OpenFile paragraph(path, "application/xhtml+xml");
    if (!opened(state, paragraph)) break;
    pages = paragraph.document->getPageCount();
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_LongParagraphPaginated)
    ->ArgNames({"mixed", "sentences"})
    ->ArgsProduct({{0, 1}, {1500, 2300}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// The book at path opened and shown at page `page` (counted from 1; 0 for
// the last page, shown from the book's end), painted; with `numbered`, the
// number of the page shown asked too, as a reader shows it (shown_page,
// counted from 1). The chapters up to the page are counted, those after it
// are not: count_exact is 0 when some chapter was not counted.
void openAtPage(benchmark::State& state, const std::string& path, int page, bool numbered) {
  for (auto _ : state) {
    if (path.empty()) break;
    startWithoutKeptShaping(state);
    OpenFile book(path, "application/epub+zip");
    if (!opened(state, book)) break;
    testrelease::Held<dpdoc::Location> target(page > 0 ? book.document->getLocationFromPagePosition(page - 1)
                                                       : book.document->getEnd());
    book.renderer->navigateToLocation(target.get());
    book.paint();
    if (numbered) {
      testrelease::Held<dpdoc::Location> shown(book.renderer->getScreenBeginning());
      state.counters["shown_page"] = shown ? std::floor(shown->getPagePosition()) + 1 : 0;
    }
    auto* package = dynamic_cast<package::PackageDocument*>(book.document.get());
    state.counters["count_exact"] = package != nullptr && package->pageCountIsExact();
  }
  state.counters["peak_rss_MB"] = peakResidentMegabytes();
}

void BM_BookOpenedAtPage(benchmark::State& state) {
  openAtPage(state, bookPath(state), static_cast<int>(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_BookOpenedAtPage)
    ->ArgNames({"page", "numbered"})
    ->ArgsProduct({{5, 300, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A book of one chapter of 450,000 paragraphs of a word (4 MB) opened at
// its first page and at page 2,500, their numbers asked: the chapter is
// laid out as far as the page, not counted whole.
void BM_BookOfOneLongChapterOpenedAtPage(benchmark::State& state) {
  const std::string path = bookPath(state);
  openAtPage(state, path.empty() ? path : folder() + "/many.epub", static_cast<int>(state.range(0)), true);
}
BENCHMARK(BM_BookOfOneLongChapterOpenedAtPage)
    ->ArgName("page")
    ->Arg(1)
    ->Arg(2500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

#ifdef BOOKENGINE_CORPUS_DIR
// The biggest book of the corpus (507 pages at this view) opened at its
// first page (the peer), at pages 300 and 500 and at its last page, each
// with and without its number asked.
void BM_CorpusBookOpenedAtPage(benchmark::State& state) {
  (void)reflow_test::DocumentClient::resources();
  openAtPage(state, BOOKENGINE_CORPUS_DIR "/epub/moby-dick.epub", static_cast<int>(state.range(0)),
             state.range(1) != 0);
}
BENCHMARK(BM_CorpusBookOpenedAtPage)
    ->ArgNames({"page", "numbered"})
    ->ArgsProduct({{1, 300, 500, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
#endif

// The book opened and paginated at 12 points (first_paginated_s, the peer
// of the steps), shown at page 300, then its font size changed to 18
// points and back to 12. For each step, the CPU time until its page shows
// again (*_page_s: the same place painted at the new size) and until the
// book is paginated again (*_paginated_s, from the step's start). With
// paginated_at_18 clear, the book is not paginated at 18 points (a reader
// who looks at a page and goes back). Either way back12_paginated_s is the
// way back to the layouts kept at 12 points, which peak_rss_MB shows kept
// beside those of 18. The iteration's time is the whole round.
void BM_BookFontSizeChangedAndBack(benchmark::State& state) {
  const std::string path = bookPath(state);
  const bool paginatedAt18 = state.range(0) != 0;
  for (auto _ : state) {
    if (path.empty()) break;
    startWithoutKeptShaping(state);
    double start = benchtime::processSeconds();
    OpenFile book(path, "application/epub+zip");
    if (!opened(state, book)) break;
    state.counters["pages_12pt"] = book.document->getPageCount();
    state.counters["first_paginated_s"] = secondsSince(start);
    testrelease::Held<dpdoc::Location> target(book.document->getLocationFromPagePosition(299));
    book.renderer->navigateToLocation(target.get());
    book.paint();
    struct Step {
      double size;
      const char* name;
    };
    for (const Step step : {Step{kLargerFontSize, "to18"}, Step{kFontSize, "back12"}}) {
      start = benchtime::processSeconds();
      book.renderer->setFontSize(step.size);
      book.paint();
      state.counters[std::string(step.name) + "_page_s"] = secondsSince(start);
      if (step.size == kLargerFontSize && !paginatedAt18) continue;
      const double pages = book.document->getPageCount();
      state.counters[std::string(step.name) + "_paginated_s"] = secondsSince(start);
      state.counters[std::string("pages_") + step.name] = pages;
    }
  }
  state.counters["peak_rss_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_BookFontSizeChangedAndBack)->ArgName("paginated_at_18")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// The book's pages at 12 points, at 18 and back at 12, each painted: one
// hash of every page's pixels for each size (folded to 48 bits, which a
// counter holds exactly in the JSON output; the console shows it rounded
// to about six digits), so that a change to the layout can show it left
// every page as it was, and the paragraphs prepared for each (prepared_*).
// The way back must give the pages of the first layout at 12 points: the
// benchmark fails when it does not. Not a timing: the iteration paints
// every page.
// Every page of the book painted in turn: one hash of their pixels, folded
// to 48 bits.
uint64_t pagesHash(OpenFile& book, int pages) {
  uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < pages; ++i) {
    testrelease::Held<dpdoc::Location> at(book.document->getLocationFromPagePosition(i));
    book.renderer->navigateToLocation(at.get());
    hash = (hash ^ book.paint().hash()) * 1099511628211ull;
  }
  return (hash ^ (hash >> 48)) & 0xFFFFFFFFFFFFull;
}

void BM_BookPagesHashed(benchmark::State& state) {
  const std::string path = bookPath(state);
  for (auto _ : state) {
    if (path.empty()) break;
    OpenFile book(path, "application/epub+zip");
    if (!opened(state, book)) break;
    struct Step {
      double size;
      const char* name;
      uint64_t hash;
    };
    Step steps[] = {{kFontSize, "12pt", 0}, {kLargerFontSize, "18pt", 0}, {kFontSize, "back12", 0}};
    for (Step& step : steps) {
      const uint64_t prepared = mtext::cts::getTextEngine()->preparedParagraphCount();
      book.renderer->setFontSize(step.size);
      const int pages = book.document->getPageCount();
      state.counters[std::string("prepared_") + step.name] =
          static_cast<double>(mtext::cts::getTextEngine()->preparedParagraphCount() - prepared);
      step.hash = pagesHash(book, pages);
      state.counters[std::string("pages_") + step.name] = pages;
      state.counters[std::string("hash_") + step.name] = static_cast<double>(step.hash);
    }
    if (steps[2].hash != steps[0].hash) state.SkipWithError("the pages back at 12 points differ from the first ones");
  }
}
BENCHMARK(BM_BookPagesHashed)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef BOOKENGINE_CORPUS_DIR
// Each EPUB of the corpus at 12 points: its page count (pages_<book>) and
// the hash of its pages (hash_<book>), as BM_BookPagesHashed gives them;
// a book that does not open gives neither. A check that a change to the
// layout left every page of real books as it was, not a timing.
void BM_CorpusPagesHashed(benchmark::State& state) {
  (void)reflow_test::DocumentClient::resources();
  for (auto _ : state) {
    for (const auto& entry : std::filesystem::directory_iterator(BOOKENGINE_CORPUS_DIR "/epub")) {
      if (entry.path().extension() != ".epub") continue;
      OpenFile book(entry.path().string(), "application/epub+zip");
      if (book.renderer == nullptr) continue;
      const int pages = book.document->getPageCount();
      const std::string name = entry.path().stem().string();
      state.counters["pages_" + name] = pages;
      state.counters["hash_" + name] = static_cast<double>(pagesHash(book, pages));
    }
  }
}
BENCHMARK(BM_CorpusPagesHashed)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

// The binding's set-up of a reflow layout of the page's size at 12 points,
// as the natives make it.
tarn::LayoutSettings bindingSettings() {
  tarn::LayoutSettings settings;
  settings.viewportWidth = kPageWidth;
  settings.viewportHeight = kPageHeight;
  settings.resolution = 96;
  settings.setupText = dp::String("");
  settings.fontSize = kFontSize;
  return settings;
}

// The book opened and set up through the binding's layout, then page
// `page` (from 0) rendered into the binding's page buffer as the render
// natives render a whole page: checked (Layout::isPageLocation), shown and
// painted. With counted set, the book's page count is asked before the
// render: the peer, the way the natives checked a location before.
// count_exact is 0 when the render left some chapter uncounted.
void BM_BookPageRenderedByBinding(benchmark::State& state) {
  const std::string path = bookPath(state);
  const auto page = static_cast<double>(state.range(0));
  const bool counted = state.range(1) != 0;
  for (auto _ : state) {
    if (path.empty()) break;
    OpenFile book(path, "application/epub+zip", false);
    tarn::Layout layout(book.document.get());
    if (book.document != nullptr) layout.setupLayout(bindingSettings(), false);
    if (layout.renderer() == nullptr) {
      state.SkipWithError("the engine's faces could not be laid out, or the book not opened");
      break;
    }
    if (counted) benchmark::DoNotOptimize(book.document->getPageCount());
    tarn::PixelBuffer buffer(kPageWidth, kPageHeight);
    tarn::BitmapSurface surface(buffer);
    if (!layout.isPageLocation(page) || !layout.renderWholePage(surface, page, 0)) {
      state.SkipWithError("the page is not one of the book's");
      break;
    }
    auto* package = dynamic_cast<package::PackageDocument*>(book.document.get());
    state.counters["count_exact"] = package != nullptr && package->pageCountIsExact();
  }
  state.counters["peak_rss_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_BookPageRenderedByBinding)
    ->ArgNames({"page", "counted"})
    ->ArgsProduct({{4, 299, 559}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A chapter of `paragraphs` short paragraphs of `words` words each (one
// word: two letters, so that 450,000 of them stay under the size limit),
// written (once) beside the books as many_N_W.xhtml; its path, empty when
// the folder could not be made.
std::string manyParagraphsPath(int paragraphs, int words) {
  if (folder().empty()) return std::string();
  const std::string path =
      folder() + "/many_" + std::to_string(paragraphs) + "_" + std::to_string(words) + ".xhtml";
  if (std::filesystem::exists(path)) return path;
  static const char* const kWords[] = {"the", "sea", "ship", "rope", "night", "storm", "deck", "white"};
  static const char* const kShortWords[] = {"at", "by", "go", "in", "on", "up", "we", "so"};
  const char* const* list = words == 1 ? kShortWords : kWords;
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
      "<head><title>Many</title></head><body>";
  for (int i = 0; i < paragraphs; ++i) {
    text += "<p>";
    for (int word = 0; word < words; ++word) {
      text += list[(i + word * 3) % 8];
      text += word + 1 < words ? " " : "</p>";
    }
  }
  text += "</body></html>";
  testio::writeFile(path, text);
  return path;
}

// The chapter of many short paragraphs (benchmark arguments: paragraphs,
// words each) opened through the binding's layout and page `page` (from 0;
// -1: its last page, from the chapter's end) rendered into the binding's
// page buffer, as the reading application opens it. False (the benchmark
// skipped) when it could not be.
bool renderChapterPage(benchmark::State& state, const std::string& path, double page) {
  startWithoutKeptShaping(state);
  OpenFile chapter(path, "application/xhtml+xml", false);
  tarn::Layout layout(chapter.document.get());
  if (chapter.document != nullptr) layout.setupLayout(bindingSettings(), false);
  if (layout.renderer() == nullptr) {
    state.SkipWithError("the engine's faces could not be laid out, or the chapter not opened");
    return false;
  }
  if (page < 0) {
    testrelease::Held<dpdoc::Location> end(chapter.document->getEnd());
    layout.renderer()->navigateToLocation(end.get());
    page = std::floor(testrelease::Held<dpdoc::Location>(layout.renderer()->getScreenBeginning())->getPagePosition());
  }
  tarn::PixelBuffer buffer(kPageWidth, kPageHeight);
  tarn::BitmapSurface surface(buffer);
  if (!layout.isPageLocation(page) || !layout.renderWholePage(surface, page, 0)) {
    state.SkipWithError("the chapter's page was not rendered");
    return false;
  }
  state.counters["page"] = page;
  return true;
}

std::string manyParagraphsPath(benchmark::State& state) {
  (void)reflow_test::DocumentClient::resources();
  const std::string path = manyParagraphsPath(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (path.empty()) state.SkipWithError("the chapter could not be written");
  return path;
}

// A chapter of many short paragraphs at its first page: the first page
// should cost about the same whatever the chapter's length. The peer is the
// chapter of 1,000 paragraphs.
void BM_ChapterOfManyParagraphsOpenedAtFirstPage(benchmark::State& state) {
  const std::string path = manyParagraphsPath(state);
  for (auto _ : state) {
    if (path.empty() || !renderChapterPage(state, path, 0)) break;
  }
  state.counters["peak_rss_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_ChapterOfManyParagraphsOpenedAtFirstPage)
    ->ArgNames({"paragraphs", "words"})
    ->Args({1000, 8})
    ->Args({20000, 8})
    ->Args({100000, 8})
    ->Args({450000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The chapter of 450,000 paragraphs of one word (4 MB) at a page of its
// third section (page 2,500) and at its last page: the pages before the
// shown one are counted, each section once, not the chapter laid out
// anew for each; the peer is its first page above.
void BM_ChapterOfManyParagraphsOpenedAtLatePage(benchmark::State& state) {
  const std::string path = manyParagraphsPath(state);
  for (auto _ : state) {
    if (path.empty() || !renderChapterPage(state, path, static_cast<double>(state.range(2)))) break;
  }
  state.counters["peak_rss_MB"] = peakResidentMegabytes();
}
BENCHMARK(BM_ChapterOfManyParagraphsOpenedAtLatePage)
    ->ArgNames({"paragraphs", "words", "page"})
    ->Args({450000, 1, 2500})
    ->Args({450000, 1, -1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The binding's layout of the contents book at its first screen, and the
// centres of the boxes of the links that screen shows.
struct ContentsPage {
  ContentsPage() : book(folder() + "/contents.epub", "application/epub+zip", false), layout(book.document.get()) {
    if (book.document == nullptr) return;
    layout.setupLayout(bindingSettings(), false);
    dpdoc::Renderer* renderer = layout.renderer();
    if (renderer == nullptr) return;
    screen.reset(book.document->getBeginning());
    renderer->navigateToLocation(screen.get());
    const int links = renderer->getLinkCount();
    for (int i = 0; i < links; ++i) {
      dpdoc::LinkInfo link;
      if (!renderer->getLinkInfo(i, &link)) continue;
      testrelease::Held<dpdoc::RangeInfo> range(renderer->getRangeInfo(link.start, link.end));
      std::array<double, 4> box{};
      if (range != nullptr && range->getBoxCount() > 0 && range->getBox(0, 0, box.data())) {
        centres.push_back({(box[0] + box[2]) / 2, (box[1] + box[3]) / 2});
      }
    }
  }
  OpenFile book;
  tarn::Layout layout;
  testrelease::Held<dpdoc::Location> screen;
  std::vector<std::array<double, 2>> centres;
};

// One call of the hit test: on the first link, on the last link of the
// screen (every link before it tried), and beside every link (none hit,
// every link tried twice: exactly, then within the radius).
void BM_LinkAtPoint(benchmark::State& state) {
  static ContentsPage page;
  if (page.centres.size() < 2) {
    state.SkipWithError("the contents page shows no links");
    return;
  }
  const int which = static_cast<int>(state.range(0));
  const std::array<double, 2> point = which == 0   ? page.centres.front()
                                      : which == 1 ? page.centres.back()
                                                   : std::array<double, 2>{kPageWidth - 20.0, page.centres[1][1]};
  const int32_t expected = which == 2 ? tarn::LinkHit::kNone : tarn::LinkHit::kInternal;
  for (auto _ : state) {
    const tarn::LinkHit hit = page.layout.getLinkAtPoint(page.screen.get(), point[0], point[1], 4);
    if (hit.kind != expected) {
      state.SkipWithError("the point hit another link than the one meant");
      break;
    }
  }
  state.counters["links"] = static_cast<double>(page.centres.size());
}
BENCHMARK(BM_LinkAtPoint)->ArgName("first_last_none")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
