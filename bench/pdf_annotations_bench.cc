// Annotating a long document and saving it: 1,000 annotations (a highlight
// and an ink drawing on each of 500 pages) created with their appearances
// and appended as an incremental update; and one highlight of 10,000
// quadrilaterals on a page, created and saved. Each against qpdf rewriting
// the annotated file (the peer runs as a process, so its time includes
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

constexpr int kQuads = 10000;

// A file of `pages` pages, each with a line of text.
std::string longFile(int pages = kPages) {
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  for (int i = 0; i < pages; ++i) {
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

// Writes a copy of the document with its changes to `target`; false when
// the save raises.
bool saveCopy(empdf::PDFDocument& document, const std::string& target) {
  std::remove(target.c_str());
  try {
    empdf::saveDocumentCopyToPath(*document.store(), target);
    return true;
  } catch (...) {
    return false;
  }
}

// Opens the file, annotates every page twice and appends the update to a
// copy; answers the number of annotations made.
int annotateAndSave(const std::string& bytes, const std::string& target) {
  dptest::MemoryDocumentClient client(bytes.data(), bytes.size(), "application/pdf");
  auto* document = new empdf::PDFDocument(&client, quorrin::defaultAppContext());
  document->setURL(dp::String("file:///bench.pdf"));
  int made = 0;
  {
    empdf::PDFAnnotManager manager(*document);
    for (int page = 0; page < kPages; ++page) {
      made += manager.createPDFAnnot(request(empdf::kSubtypeHighlight, page)) != nullptr;
      made += manager.createPDFAnnot(request(empdf::kSubtypeInk, page)) != nullptr;
    }
    if (!saveCopy(*document, target)) made = -1;
  }
  document->release();
  return made;
}

// kQuads quadrilaterals, one a line of a 100-line column repeated.
uft::Value manyQuads() {
  uft::Value vector = uft::Vector::create(0, kQuads * 8);
  for (int i = 0; i < kQuads; ++i) {
    const float x = 72 + (i / 100) % 50 * 9.0f, y = 80 + (i % 100) * 6.5f;
    for (float v : {x, y + 6, x + 8, y + 6, x, y, x + 8, y}) uft::Vector::append(vector, uft::Value::fromFloat(v));
  }
  return vector;
}

// Opens a one-page file, makes one highlight of kQuads quadrilaterals and
// saves a copy; answers whether both worked.
bool highlightAndSave(const std::string& bytes, const uft::Value& quads, const std::string& target) {
  dptest::MemoryDocumentClient client(bytes.data(), bytes.size(), "application/pdf");
  auto* document = new empdf::PDFDocument(&client, quorrin::defaultAppContext());
  document->setURL(dp::String("file:///bench.pdf"));
  bool done = false;
  {
    empdf::PDFAnnotManager manager(*document);
    uft::Value properties = request(empdf::kSubtypeHighlight, 0);
    empdf::putProperty(properties, empdf::kPropQuadPoints, quads);
    done = manager.createPDFAnnot(properties) != nullptr && saveCopy(*document, target);
  }
  document->release();
  return done;
}

void BM_AnnotateAndSaveIncrementally(benchmark::State& state) {
  const std::string bytes = longFile();
  const std::string target = scratch("-annotated.pdf");
  for (auto _ : state) benchmark::DoNotOptimize(annotateAndSave(bytes, target));
  state.SetLabel("500 pages, 1000 annotations");
}
BENCHMARK(BM_AnnotateAndSaveIncrementally)->Unit(benchmark::kMillisecond);

// Times qpdf rewriting `annotated`, which the engine made (`made`) before.
void timeQpdfRewrite(benchmark::State& state, bool made, const std::string& annotated, const char* label) {
  if (!made) {
    state.SkipWithError("the annotated file could not be made");
    return;
  }
  const std::string command = "qpdf '" + annotated + "' '" + annotated + "-peer.pdf' > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  state.SetLabel(label);
}

void BM_QpdfRewritePeer(benchmark::State& state) {
  const std::string annotated = scratch("-peer-source.pdf");
  timeQpdfRewrite(state, annotateAndSave(longFile(), annotated) == 2 * kPages, annotated,
                  "qpdf rewriting the annotated file");
}
BENCHMARK(BM_QpdfRewritePeer)->Unit(benchmark::kMillisecond);

void BM_LongHighlightCreateAndSave(benchmark::State& state) {
  const std::string bytes = longFile(1);
  const uft::Value quads = manyQuads();
  const std::string target = scratch("-quads.pdf");
  for (auto _ : state) {
    if (!highlightAndSave(bytes, quads, target)) state.SkipWithError("the highlight could not be made");
  }
  state.SetLabel("one highlight of 10,000 quadrilaterals");
}
BENCHMARK(BM_LongHighlightCreateAndSave)->Unit(benchmark::kMillisecond);

void BM_LongHighlightQpdfPeer(benchmark::State& state) {
  const std::string annotated = scratch("-quads-source.pdf");
  timeQpdfRewrite(state, highlightAndSave(longFile(1), manyQuads(), annotated), annotated,
                  "qpdf rewriting the highlighted file");
}
BENCHMARK(BM_LongHighlightQpdfPeer)->Unit(benchmark::kMillisecond);

}  // namespace
