// Annotating a long document and saving it: 1,000 annotations (a highlight
// and an ink drawing on each of 500 pages) created with their appearances
// and appended as an incremental update, against qpdf rewriting the
// annotated file (the peer runs as a process, so its time includes
// starting one).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/platform/memory_document_client.h"
#include "../tests/test_io.h"
#include "../tests/test_pdf_file.h"
#include "foundation/dict.h"
#include "foundation/vector.h"
#include "pdf/annotations/annotation_manager.h"
#include "pdf/annotations/pdf_annot.h"
#include "pdf/document/document_saver.h"
#include "pdf/document/pdf_document.h"

namespace {

constexpr int kPages = 500;

std::string scratch(const char* name) { return "/tmp/pdf_annotations_bench_" + std::to_string(getpid()) + name; }

// A file of kPages pages, each with a line of text.
std::string longFile() {
  std::string kids;
  for (int i = 0; i < kPages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  for (int i = 0; i < kPages; ++i) {
    const std::string content = "BT /F 24 Tf 72 700 Td (Page " + std::to_string(i + 1) + " of a long file) Tj ET";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F 3 0 R >> >> /Contents " +
        std::to_string(5 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  return testpdf::pdfFile(objects, "1.7");
}

uft::Value floats(std::initializer_list<float> values) {
  uft::Value vector = uft::Vector::create(0, static_cast<uint32_t>(values.size()));
  for (float v : values) uft::Vector::append(vector, uft::Value::fromFloat(v));
  return vector;
}

uft::Value request(int32_t kind, int32_t page) {
  uft::Value properties = uft::Dict::create(8);
  uft::Value rect = uft::Dict::create(4);
  empdf::putProperty(rect, empdf::kPropRectX0, uft::Value::fromFloat(72));
  empdf::putProperty(rect, empdf::kPropRectY0, uft::Value::fromFloat(690));
  empdf::putProperty(rect, empdf::kPropRectX1, uft::Value::fromFloat(400));
  empdf::putProperty(rect, empdf::kPropRectY1, uft::Value::fromFloat(730));
  empdf::putProperty(properties, empdf::kPropSubtype, uft::Value::fromInt(kind));
  empdf::putProperty(properties, empdf::kPropPage, uft::Value::fromInt(page));
  empdf::putProperty(properties, empdf::kPropRect, rect);
  empdf::putProperty(properties, empdf::kPropColor, floats({1, 0.8f, 0}));
  empdf::putProperty(properties, empdf::kPropQuadPoints, floats({72, 724, 400, 724, 72, 694, 400, 694}));
  uft::Value strokes = uft::Vector::create(0, 1);
  uft::Vector::append(strokes, floats({80, 700, 120, 712, 160, 705, 200, 720, 240, 698, 280, 715, 320, 702}));
  empdf::putProperty(properties, empdf::kPropInkList, strokes);
  return properties;
}

// Opens the file, annotates every page twice and appends the update to a
// copy; answers the number of annotations made.
int annotateAndSave(const std::string& bytes, const std::string& target) {
  dptest::MemoryDocumentClient client(bytes.data(), bytes.size(), "application/pdf");
  auto* document = new empdf::PDFDocument(&client);
  document->setURL(dp::String("file:///bench.pdf"));
  int made = 0;
  {
    empdf::PDFAnnotManager manager(*document);
    for (int page = 0; page < kPages; ++page) {
      made += manager.createPDFAnnot(request(empdf::kSubtypeHighlight, page)) != nullptr;
      made += manager.createPDFAnnot(request(empdf::kSubtypeInk, page)) != nullptr;
    }
    std::remove(target.c_str());
    try {
      empdf::saveDocumentCopyToPath(*document->store(), target);
    } catch (...) {
      made = -1;
    }
  }
  document->release();
  return made;
}

void BM_AnnotateAndSaveIncrementally(benchmark::State& state) {
  const std::string bytes = longFile();
  const std::string target = scratch("-annotated.pdf");
  for (auto _ : state) benchmark::DoNotOptimize(annotateAndSave(bytes, target));
  state.SetLabel("500 pages, 1000 annotations");
}
BENCHMARK(BM_AnnotateAndSaveIncrementally)->Unit(benchmark::kMillisecond);

void BM_QpdfRewritePeer(benchmark::State& state) {
  const std::string annotated = scratch("-peer-source.pdf");
  if (annotateAndSave(longFile(), annotated) != 2 * kPages) {
    state.SkipWithError("the annotated file could not be made");
    return;
  }
  const std::string command = "qpdf '" + annotated + "' '" + scratch("-peer.pdf") + "' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  state.SetLabel("qpdf rewriting the annotated file");
}
BENCHMARK(BM_QpdfRewritePeer)->Unit(benchmark::kMillisecond);

}  // namespace
