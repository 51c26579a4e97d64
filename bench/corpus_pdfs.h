#pragma once

// The PDF files of the shared corpus that the page benchmarks paint, and
// `mutool draw` painting page 1 of one of them as the peer, for the
// benchmarks that paint through the engine's own calls and those that go
// through the Java API.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/test_io.h"
#include "../tests/test_pdf_file.h"
#include "cpu_time.h"

namespace benchpdf {

// A PDF file to paint, the password that opens it (empty when none) and
// the name its benchmarks carry.
struct Pdf {
  std::string path;
  std::string password;
  std::string label;
};

// A two-page file in `folder` whose first page of width x height points
// shows `content` (the second page is empty).
inline std::string pathPage(const std::string& folder, const std::string& name, const std::string& content,
                            int width = 612, int height = 792) {
  const std::string path = folder + "/" + name + ".pdf";
  const std::string box = std::to_string(width) + " " + std::to_string(height);
  testio::writeFile(
      path, testpdf::pdfFile({"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 " + box + "] >>",
                              "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", testpdf::streamObject("", content),
                              "<< /Type /Page /Parent 2 0 R >>"}));
  return path;
}

// Every PDF of the corpus folders `pdf` and `jbig2` under `corpus`, by name.
inline std::vector<Pdf> corpusPdfs(const std::string& corpus) {
  std::vector<Pdf> result;
  for (const char* folder : {"/pdf", "/jbig2"}) {
    for (const auto& entry : std::filesystem::directory_iterator(corpus + folder)) {
      if (entry.path().extension() != ".pdf") continue;
      const std::string name = entry.path().stem().string();
      result.push_back(Pdf{entry.path().string(), name == "enc-pdfjs-issue3371-aes-jbig2-jpx" ? "ELXRTQWS" : "", name});
    }
  }
  std::sort(result.begin(), result.end(), [](const Pdf& a, const Pdf& b) { return a.label < b.label; });
  return result;
}

// `mutool draw` painting page 1 of `pdf` (width x height points) at `dpi`
// once per iteration, timed by the CPU time of its process. The time
// includes starting a process and writing the image: each run is followed
// by one on an empty page of the same size, whose mean time is the counter
// floor_ms, to take off.
inline void mutoolFirstPage(benchmark::State& state, const Pdf& pdf, int dpi, int width, int height) {
  const std::string empty = pathPage("/tmp", "bench_empty_page", "", width, height);
  const std::string draw = "mutool draw -q -r " + std::to_string(dpi) + " -o /tmp/bench_mutool_page.ppm ";
  const std::string password = pdf.password.empty() ? "" : "-p " + pdf.password + " ";
  const std::string line = draw + password + "'" + pdf.path + "' 1 > /dev/null 2>&1";
  double floor = 0;
  for (auto _ : state) {
    state.SetIterationTime(benchtime::commandSeconds(line));
    floor += benchtime::commandSeconds(draw + empty + " 1 > /dev/null 2>&1");
  }
  state.counters["floor_ms"] = benchmark::Counter(1000 * floor, benchmark::Counter::kAvgIterations);
}

}  // namespace benchpdf
