// Opening a generated 500-chapter EPUB and reading every entry: the engine's
// package document (container, package document, NCX, then every entry
// through the chapters' resource streams) and its zip reader alone, against
// python's zipfile reading every entry of the same file. The python figure
// is its own mean over several rounds in one process (start-up excluded),
// reported as manual time.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/platform/memory_document_client.h"
#include "../tests/test_io.h"
#include "epub/package_document.h"
#include "epub/zip_archive.h"
#include "platform/memory_stream.h"
#include "platform/stream.h"

namespace {

// Passed to the generator as its second argument. The archive holds four more entries (mimetype,
// container.xml, toc.ncx and content.opf), so 500 chapters give 504 entries to read.
constexpr int kChapters = 500;
constexpr char kBookURL[] = "bench:///book.epub";
constexpr char kBookPath[] = "/tmp/epub_bench_book.epub";

// Writes the book with python's zipfile: deterministic chapters of about
// 10 KB (fixed-seed word choice), an NCX and a package document.
constexpr char kMakeBook[] = R"PY(
import random, sys, zipfile
random.seed(7)
words = "lantern ledger harbour quiet morning the of and a river stone window light paper".split()
n = int(sys.argv[2])
items, refs, points = [], [], []
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", zipfile.ZIP_STORED)
    z.writestr("META-INF/container.xml", '<?xml version="1.0"?><container version="1.0" '
               'xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles>'
               '<rootfile full-path="OEBPS/content.opf" '
               'media-type="application/oebps-package+xml"/></rootfiles></container>')
    for i in range(n):
        body = "".join("<p>%s</p>" % " ".join(random.choice(words) for _ in range(60))
                       for _ in range(25))
        z.writestr("OEBPS/c%d.xhtml" % i, '<?xml version="1.0"?><html '
                   'xmlns="http://www.w3.org/1999/xhtml"><head><title>%d</title></head>'
                   "<body>%s</body></html>" % (i, body))
        items.append('<item id="c%d" href="c%d.xhtml" media-type="application/xhtml+xml"/>' % (i, i))
        refs.append('<itemref idref="c%d"/>' % i)
        points.append('<navPoint id="n%d" playOrder="%d"><navLabel><text>Chapter %d</text>'
                      '</navLabel><content src="c%d.xhtml"/></navPoint>' % (i, i + 1, i, i))
    z.writestr("OEBPS/toc.ncx", '<?xml version="1.0"?><ncx '
               'xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1"><navMap>%s'
               "</navMap></ncx>" % "".join(points))
    z.writestr("OEBPS/content.opf", '<?xml version="1.0"?><package '
               'xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="id">'
               '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Bench</dc:title>'
               '<dc:identifier id="id">urn:bench</dc:identifier></metadata>'
               '<manifest><item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>'
               '%s</manifest><spine toc="ncx">%s</spine></package>' % ("".join(items), "".join(refs)))
)PY";

// Reads every entry of the book with zipfile, `rounds` times; prints the
// mean seconds per round.
constexpr char kReadBook[] = R"PY(
import io, sys, time, zipfile
data = open(sys.argv[1], "rb").read()
rounds = int(sys.argv[2])
start = time.perf_counter()
for _ in range(rounds):
    z = zipfile.ZipFile(io.BytesIO(data))
    total = sum(len(z.read(info)) for info in z.infolist())
print((time.perf_counter() - start) / rounds)
)PY";

// Each call overwrites the same script path, so calls must not overlap. The arguments are joined
// into the command line unquoted and are split at spaces, which suits the paths and numbers passed
// here.
std::string run(const std::string& script, const std::string& args) {
  std::string path = "/tmp/epub_bench_script.py";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before python opens it.
  std::ofstream(path) << script;
  return testio::runCommand("/usr/bin/python3 " + path + " " + args).output;
}

// The static is initialised on the first call, so the generator runs once per process and later
// calls return the same bytes. It also leaves the file at kBookPath, which the python benchmark
// reads from disk.
const std::string& book() {
  static const std::string bytes = [] {
    run(kMakeBook, std::string(kBookPath) + " " + std::to_string(kChapters));
    return testio::readFile(kBookPath);
  }();
  return bytes;
}

void BM_PackageOpenAndReadEveryEntry(benchmark::State& state) {
  dp::Data data(book().data(), book().size());
  std::vector<std::string> names;
  {
    std::string error;
    std::vector<std::string> warnings;
    auto archive = zip::Archive::open(data, &error, &warnings);
    // If the archive did not open, the loop is skipped, names stays empty and the "entries"
    // counter reports 0.
    for (size_t i = 0; archive != nullptr && i < archive->entryCount(); ++i)
      names.push_back(std::string(kBookURL) + "/" + archive->entry(i).name);
  }
  dptest::MemoryDocumentClient host(book().data(), book().size(), "application/epub+zip");
  int64_t bytes = 0;
  for (auto _ : state) {
    // A new document per iteration keeps the cost of opening the book inside the measurement; a
    // reused one could answer from state it had already built.
    auto* document = new package::PackageDocument(&host);
    // The URL is the prefix of every name requested below, so it is set before the first
    // openResource call.
    document->setURL(dp::String(kBookURL));
    for (const std::string& name : names) {
      dp::Data content = dpio::readStreamFully(document->openResource(dp::String(name.c_str())));
      bytes += static_cast<int64_t>(content.length());
    }
    benchmark::DoNotOptimize(document->getPageProgressionDirection());
    document->release();
  }
  // The count runs over all iterations and is not reset, because the library divides the total by
  // the total time to get throughput.
  state.SetBytesProcessed(bytes);
  state.counters["entries"] = static_cast<double>(names.size());
}
BENCHMARK(BM_PackageOpenAndReadEveryEntry)->Unit(benchmark::kMillisecond);

// The archive is reopened in each iteration, so reading the zip directory is timed along with the
// entries.
void BM_ZipOpenAndReadEveryEntry(benchmark::State& state) {
  dp::Data data(book().data(), book().size());
  int64_t bytes = 0;
  for (auto _ : state) {
    std::string error;
    std::vector<std::string> warnings;
    auto archive = zip::Archive::open(data, &error, &warnings);
    for (size_t i = 0; i < archive->entryCount(); ++i) {
      bytes += static_cast<int64_t>(archive->read(archive->entry(i), &error).length());
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ZipOpenAndReadEveryEntry)->Unit(benchmark::kMillisecond);

// One iteration starts one python process that reads the book 20 times and prints the mean seconds
// per round. Three iterations therefore make 60 passes, and the reported time is the mean of three
// means. Calling book() first makes sure the file exists.
void BM_PythonZipfileReadEveryEntry(benchmark::State& state) {
  (void)book();
  for (auto _ : state) {
    // atof stops at the newline that print adds after the number.
    double seconds = std::atof(run(kReadBook, std::string(kBookPath) + " 20").c_str());
    state.SetIterationTime(seconds);
  }
}
// Manual time makes the library use the value given to SetIterationTime. The count is fixed
// because that value covers one round while the process runs 20: at 50 ms a round, an iteration
// reports 0.05 s but takes over 1 s, so a time-based count would run far longer than intended.
BENCHMARK(BM_PythonZipfileReadEveryEntry)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
