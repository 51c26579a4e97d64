// The built-in element definitions: their first run (every configuration,
// shared object and record definition of the process, with the bytes it
// leaves allocated), and the registration of the known names in a new DOM
// against the peer's parse of a 20 KB chapter (libxml2's xmlReadMemory, the
// parser of xmllint): registration is paid once per document, so the ratio
// of the two says what it adds to opening a chapter.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <string>

#include "definitions/element_definition_table.h"
#include "expansion/expansion_services.h"
#include "dom/korvel_dom.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_services.h"

namespace {

// The source of the built-in definitions, as a document's services hold it.
xda::ElementDefinitionSource builtInDefinitions() {
  xda::ExpansionServices services;
  xda::addElementDefinitions(services);
  return services.definitions;
}

// Registered first, so that it runs before any other benchmark has made the
// tables.
void BM_FirstDefinitionsRun(benchmark::State& state) {
  const xda::ElementDefinitionSource definitions = builtInDefinitions();
  size_t before = mallinfo2().uordblks;
  for (auto _ : state) xda::initElementDefinitions(definitions);  // the first iteration does the work
  state.counters["bytes_held"] = static_cast<double>(mallinfo2().uordblks - before);
}
BENCHMARK(BM_FirstDefinitionsRun)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_RegisterKnownNames(benchmark::State& state) {
  xda::initElementDefinitions(builtInDefinitions());
  for (auto _ : state) {
    std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
    xda::registerKnownNames(*dom);
    benchmark::DoNotOptimize(dom.get());
  }
}
BENCHMARK(BM_RegisterKnownNames)->Unit(benchmark::kMicrosecond);

// The DOM alone, to be taken off the registration's time.
void BM_NewDomOnly(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
    benchmark::DoNotOptimize(dom.get());
  }
}
BENCHMARK(BM_NewDomOnly)->Unit(benchmark::kMicrosecond);

// A deterministic chapter of about 20 KB: paragraphs of words (fixed-seed
// xorshift) with inline markup and attributes.
std::string chapter() {
  static const char* const kWords[] = {"lantern", "ledger", "harbour", "quiet", "morning",
                                       "the",     "of",     "and",     "river", "stone"};
  uint32_t seed = 2463534242u;
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
      "<head><title>Chapter</title></head><body>";
  for (int paragraph = 1; out.size() < 20000; ++paragraph) {
    out += "<p id=\"p" + std::to_string(paragraph) + "\" class=\"body\">";
    for (int w = 0; w < 60; ++w) {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      const char* word = kWords[seed % 10];
      out += seed % 9 == 0 ? "<em>" + std::string(word) + "</em> " : std::string(word) + " ";
    }
    out += "</p>\n";
  }
  return out + "</body></html>";
}

void BM_PeerParseChapter(benchmark::State& state) {
  std::string xml = chapter();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, 0);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_PeerParseChapter)->Unit(benchmark::kMicrosecond);

}  // namespace
