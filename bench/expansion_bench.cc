// The expansion processor's top layer walked over one chapter of about
// 50,000 elements (the text of moby-dick's chapters joined in one body; a
// generated chapter of the same shape without the corpus), reading ten style
// properties per element, with the attribute cache off and on. Baselines in
// the same binary: parsing the chapter with the engine's XML DOM and with
// libxml2, and a libxml2 iteration that reads ten attributes per element.
// Over the same chapter: an idle processing step and 1000 position queries.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "expansion/filter_dom.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/element_definitions.h"

namespace {

constexpr int kTargetElements = 50000;
// font-family, font-size, font-weight, font-style, margin-top, margin-left,
// text-align, display, float, CSS width.
constexpr int32_t kProperties[] = {14, 57, 59, 60, 62, 64, 132, 157, 158, 120};
constexpr const char* kAttributeNames[] = {"font-family", "font-size", "font-weight", "font-style",
                                           "margin-top",  "margin-left", "text-align", "display",
                                           "float",       "width"};

constexpr char kChapterScript[] = R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
out = open(sys.argv[2], "wb")
for name in sorted(z.namelist()):
    if name.startswith("OPS/chapter_") and name.endswith(".xhtml"):
        text = z.read(name).decode("utf-8")
        start = text.find(">", text.find("<body")) + 1
        out.write(text[start:text.rfind("</body>")].encode("utf-8"))
)PY";

// The bodies of the corpus chapters, or a generated body of sections of
// paragraphs with inline runs.
std::string chapterBodies() {
  std::string bodies;
#ifdef BOOKENGINE_CORPUS_DIR
  const std::string stem = "/tmp/expansion_bench_" + std::to_string(getpid());
  std::ofstream(stem + ".py") << kChapterScript;
  std::string command = "/usr/bin/python3 " + stem + ".py " BOOKENGINE_CORPUS_DIR
                        "/epub/moby-dick.epub " + stem + ".bin";
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(stem + ".bin", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    bodies = text.str();
  }
  std::remove((stem + ".py").c_str());
  std::remove((stem + ".bin").c_str());
#endif
  if (bodies.empty()) {
    uint32_t seed = 2463534242u;  // xorshift: the same chapter every run
    for (int section = 0; section < 200; ++section) {
      bodies += "<div class='section'><h2>Chapter</h2>";
      for (int p = 0; p < 40; ++p) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        bodies += "<p>Call me <i>Ishmael</i>. Some years ago" +
                  std::string(seed % 3 == 0 ? " <em>never mind</em>" : "") + ".</p>";
      }
      bodies += "</div>";
    }
  }
  return bodies;
}

int countElements(const std::string& text) {
  int count = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '<' && std::isalpha(static_cast<unsigned char>(text[i + 1]))) ++count;
  }
  return count;
}

const std::string& chapter() {
  static const std::string kChapter = [] {
    std::string bodies = chapterBodies();
    int perCopy = std::max(countElements(bodies), 1);
    std::string xml = "<html xmlns='http://www.w3.org/1999/xhtml'"
                      " xmlns:epub='http://www.idpf.org/2007/ops'><head><title>Moby-Dick</title>"
                      "</head><body>";
    for (int n = 0; n < kTargetElements; n += perCopy) xml += bodies;
    return xml + "</body></html>";
  }();
  return kChapter;
}

std::unique_ptr<mdom::KorvelDOM> parseEngine(const std::string& xml) {
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  mdom::ParseError error;
  dom->write(nullptr, xml.data(), static_cast<int>(xml.size()), &error, nullptr);
  dom->write(nullptr, nullptr, 0, &error, nullptr);
  return dom;
}

// Walks every element of root's subtree, reading the properties; answers the
// number of elements.
int64_t walkReading(const mdom::Node& root, const std::vector<uft::Value>& properties) {
  int64_t elements = 0;
  std::vector<mdom::Node> stack{root};
  while (!stack.empty()) {
    mdom::Node current = std::move(stack.back());
    stack.pop_back();
    mdom::Traversal* t = current.traversal();
    if (mdom::nodeKind(t->nodeType(current)) == mdom::kElementNode) {
      ++elements;
      for (const uft::Value& property : properties) {
        uft::Value value;
        t->getAttribute(&value, current, property);
        benchmark::DoNotOptimize(value.word());
      }
    }
    mdom::Node child = current;
    t->moveToChild(child, -1, true);
    for (; !child.isNull(); child.traversal()->moveToSibling(child, -1, true)) stack.push_back(child);
  }
  return elements;
}

void walkExpanded(benchmark::State& state, bool cached) {
  xda::initElementDefinitions();
  std::unique_ptr<mdom::KorvelDOM> dom = parseEngine(chapter());
  xda::Processor processor{xda::ExpansionServices()};
  processor.attachSourceDOM(dom.get());
  if (cached) processor.expanderDOM()->raiseAttributeCacheDepth();
  std::vector<uft::Value> properties;
  for (int32_t ordinal : kProperties) properties.push_back(xda::attributeConfig(ordinal));
  mdom::Node root;
  processor.filterDOM()->getRootNode(&root);
  int64_t elements = 0;
  for (auto _ : state) elements = walkReading(root, properties);
  state.counters["elements"] = static_cast<double>(elements);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chapter().size()));
}

void BM_ExpansionWalk(benchmark::State& state) { walkExpanded(state, false); }
BENCHMARK(BM_ExpansionWalk)->Unit(benchmark::kMillisecond);

void BM_ExpansionWalkCached(benchmark::State& state) { walkExpanded(state, true); }
BENCHMARK(BM_ExpansionWalkCached)->Unit(benchmark::kMillisecond);

// A processor over the chapter, its first (converting) step already run
// and its changes flushed, as the document's processing loop leaves it.
struct ProcessedChapter {
  std::unique_ptr<mdom::KorvelDOM> dom = parseEngine(chapter());
  xda::Processor processor{xda::ExpansionServices()};
  ProcessedChapter() {
    xda::initElementDefinitions();
    processor.attachSourceDOM(dom.get());
    processor.processingStep().configureDocument();
    processor.processingStep().flushUpdates();
  }
};

// A turn of the processing loop with nothing left to do: the step, then
// the flush of its updates.
void BM_IdleProcessingStep(benchmark::State& state) {
  ProcessedChapter processed;
  for (auto _ : state) {
    benchmark::DoNotOptimize(processed.processor.processingStep().configureDocument());
    processed.processor.processingStep().flushUpdates();
  }
}
BENCHMARK(BM_IdleProcessingStep)->Unit(benchmark::kMillisecond);

// 1000 position queries (result node and occurrence count) on elements
// spread evenly through the chapter.
void BM_PositionQueries(benchmark::State& state) {
  ProcessedChapter processed;
  std::vector<mdom::Node> nodes;
  mdom::Node root;
  processed.processor.expanderDOM()->getRootNode(&root);
  mdom::Node current;
  int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElements;
  for (int index = 0;; ++index) {
    flags = root.traversal()->step(root, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) break;
    if (index % (kTargetElements / 1000) == 0) nodes.push_back(current);
  }
  for (auto _ : state) {
    for (const mdom::Node& node : nodes) {
      mdom::Node shown = node;
      processed.processor.positions().resultNodeOf(shown, 0);
      benchmark::DoNotOptimize(shown.handle());
      benchmark::DoNotOptimize(processed.processor.positions().occurrenceCount(node));
    }
  }
  state.counters["queries"] = static_cast<double>(nodes.size());
}
BENCHMARK(BM_PositionQueries)->Unit(benchmark::kMillisecond);

void BM_KorvelParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parseEngine(chapter()).get());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chapter().size()));
}
BENCHMARK(BM_KorvelParse)->Unit(benchmark::kMillisecond);

void BM_Libxml2Parse(benchmark::State& state) {
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(chapter().data(), static_cast<int>(chapter().size()), nullptr,
                                  nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chapter().size()));
}
BENCHMARK(BM_Libxml2Parse)->Unit(benchmark::kMillisecond);

// The peer's element iteration reading ten attributes per element.
void BM_Libxml2IterateReading(benchmark::State& state) {
  xmlDocPtr doc = xmlReadMemory(chapter().data(), static_cast<int>(chapter().size()), nullptr,
                                nullptr, XML_PARSE_NONET);
  int64_t elements = 0;
  for (auto _ : state) {
    elements = 0;
    std::vector<xmlNodePtr> stack{xmlDocGetRootElement(doc)};
    while (!stack.empty()) {
      xmlNodePtr node = stack.back();
      stack.pop_back();
      ++elements;
      for (const char* name : kAttributeNames) {
        xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
        benchmark::DoNotOptimize(value);
        xmlFree(value);
      }
      for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) stack.push_back(child);
      }
    }
  }
  xmlFreeDoc(doc);
  state.counters["elements"] = static_cast<double>(elements);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chapter().size()));
}
BENCHMARK(BM_Libxml2IterateReading)->Unit(benchmark::kMillisecond);

}  // namespace
