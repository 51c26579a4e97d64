// XPath evaluation over a document of about 100 000 nodes and over a
// chapter-sized one (about 5 500 nodes), against libxml2's XPath (the
// baseline) on the same text: counting every element, a filter by attribute
// value, a filter by contains(), and id() (also right after an edit, when
// the engine makes its id index again). Argument 0: the large document, 1:
// the chapter-sized one. Then walks below elements of deep trees.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include "../tests/dom/text_sink.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "dom/traversal.h"
#include "dom/xpath/context.h"
#include "dom/xpath/parser.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"

namespace {

constexpr int kParagraphsPerSection = 49;
// 1000 + 1000 * 49 * 2 nodes, about 100 000; 55 + 55 * 49 * 2, about 5 500.
constexpr int kSections[] = {1000, 55};

std::string makeDocumentText(int sections) {
  std::string xml = "<doc>";
  int number = 0;
  for (int s = 0; s < sections; ++s) {
    xml += "<sec>";
    for (int p = 0; p < kParagraphsPerSection; ++p, ++number) {
      xml += "<p xml:id='p" + std::to_string(number) + "' class='" +
             (number % 7 == 0 ? "x" : "y") + "'>text " + std::to_string(number) + "</p>";
    }
    xml += "</sec>";
  }
  return xml + "</doc>";
}

// The document texts, built once, deterministically.
const std::string& documentText(int which) {
  static std::string texts[2];
  if (texts[which].empty()) texts[which] = makeDocumentText(kSections[which]);
  return texts[which];
}

struct EngineDocument {
  std::unique_ptr<mdom::KorvelDOM> dom;
  mdom::Node root;
};

EngineDocument makeEngineDocument(int which) {
  EngineDocument made;
  made.dom.reset(mdom::KorvelDOM::create(0, 0));
  domtest::writeText(*made.dom, documentText(which));
  made.dom->getRootNode(&made.root);
  return made;
}

// Each document is made when first asked for, so that a run of the
// chapter-sized cases alone never builds the large one.
EngineDocument& engineDocument(int which) {
  static EngineDocument documents[2];
  if (!documents[which].dom) documents[which] = makeEngineDocument(which);
  return documents[which];
}

uft::Value compile(const char* text) {
  xpath::Parser parser(text, nullptr);
  return parser.parse() ? parser.result() : uft::Value();
}

xmlDocPtr libxml2Document(int which) {
  static xmlDocPtr documents[2] = {};
  if (documents[which] == nullptr) {
    const std::string& text = documentText(which);
    documents[which] = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
  }
  return documents[which];
}

// The expression's value over `document` as a number or string, the way a
// caller asks for it, once per iteration.
void engineValueLoop(benchmark::State& state, EngineDocument& document, const char* text,
                     uft::AtomIndex type) {
  uft::Value expression = compile(text);
  uft::Value typeAtom = uft::predefinedAtom(type);
  for (auto _ : state) {
    xpath::Context context(document.root, 1, nullptr);
    uft::Value out;
    document.root.traversal()->convertValue(&out, expression, document.root, &context, typeAtom);
    benchmark::DoNotOptimize(out.word());
  }
}

void engineValue(benchmark::State& state, const char* text, uft::AtomIndex type) {
  engineValueLoop(state, engineDocument(static_cast<int>(state.range(0))), text, type);
}

// Pulls every node of a node set.
void engineNodes(benchmark::State& state, const char* text) {
  EngineDocument& document = engineDocument(static_cast<int>(state.range(0)));
  uft::Value expression = compile(text);
  int64_t nodes = 0;
  for (auto _ : state) {
    xpath::Context context(document.root, 1, nullptr);
    mdom::Node cursor;
    while (document.root.traversal()->nextValueNode(expression, &context, &cursor)) ++nodes;
  }
  state.counters["nodes/iteration"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
}

// Evaluates `text` over `document` with libxml2 once per iteration.
void libxml2EvalLoop(benchmark::State& state, xmlDocPtr document, const char* text) {
  for (auto _ : state) {
    xmlXPathContextPtr context = xmlXPathNewContext(document);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST text, context);
    benchmark::DoNotOptimize(result);
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
  }
}

void libxml2Eval(benchmark::State& state, const char* text) {
  libxml2EvalLoop(state, libxml2Document(static_cast<int>(state.range(0))), text);
}

void BM_Engine_CountAll(benchmark::State& state) {
  engineValue(state, "count(//*)", uft::atoms::k_number);
}
void BM_Libxml2_CountAll(benchmark::State& state) { libxml2Eval(state, "count(//*)"); }

void BM_Engine_ClassFilter(benchmark::State& state) { engineNodes(state, "//p[@class='x']"); }
void BM_Libxml2_ClassFilter(benchmark::State& state) { libxml2Eval(state, "//p[@class='x']"); }

void BM_Engine_Contains(benchmark::State& state) { engineNodes(state, "//p[contains(., '77')]"); }
void BM_Libxml2_Contains(benchmark::State& state) { libxml2Eval(state, "//p[contains(., '77')]"); }

void BM_Engine_Id(benchmark::State& state) {
  engineValue(state, state.range(0) == 0 ? "id('p48000')" : "id('p2600')", uft::atoms::k_string);
}
// id() right after an edit of the document: the engine's index is made
// again (one walk of the document), the worst case of an id() call.
void BM_Engine_IdAfterEdit(benchmark::State& state) {
  EngineDocument& document = engineDocument(static_cast<int>(state.range(0)));
  uft::Value expression = compile(state.range(0) == 0 ? "id('p48000')" : "id('p2600')");
  uft::Value typeAtom = uft::predefinedAtom(uft::atoms::k_string);
  mdom::Node element = document.root;
  element.traversal()->moveToChild(element, 0, true);
  uft::Value name = uft::String::fromCString("edited");
  int64_t edits = 0;
  for (auto _ : state) {
    element.traversal()->setAttribute(element, name, uft::Value::fromInt(static_cast<int32_t>(++edits % 2)));
    xpath::Context context(document.root, 1, nullptr);
    uft::Value out;
    document.root.traversal()->convertValue(&out, expression, document.root, &context, typeAtom);
    benchmark::DoNotOptimize(out.word());
  }
}

void BM_Libxml2_Id(benchmark::State& state) {
  libxml2Eval(state, state.range(0) == 0 ? "string(id('p48000'))" : "string(id('p2600'))");
}

// --- Deep trees: an element with a text child and the next element, Arg
// levels deep. A walk below an element costs the nodes it visits, whatever
// their depth: string(/a) visits each node once, count(//a//text()) visits
// each text once per element above it (quadratic in the depth for both
// engines). ---

std::string makeDeepText(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<a>t";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  return xml;
}

// One deep document at a time: each is made for the first case of its depth.
struct DeepDocuments {
  int depth = -1;
  EngineDocument engine;
  xmlDocPtr peer = nullptr;
};

DeepDocuments& deepDocuments(int depth) {
  static DeepDocuments documents;
  if (documents.depth != depth) {
    std::string text = makeDeepText(depth);
    documents.engine = EngineDocument();
    documents.engine.dom.reset(mdom::KorvelDOM::create(0, 0));
    mdom::ParseError error;
    documents.engine.dom->write(nullptr, text.data(), static_cast<int>(text.size()), &error,
                                nullptr);
    documents.engine.dom->write(nullptr, nullptr, 0, &error, nullptr);
    documents.engine.dom->getRootNode(&documents.engine.root);
    xmlFreeDoc(documents.peer);
    documents.peer = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                   XML_PARSE_HUGE);
    documents.depth = depth;
  }
  return documents;
}

void engineDeep(benchmark::State& state, const char* text, uft::AtomIndex type) {
  engineValueLoop(state, deepDocuments(static_cast<int>(state.range(0))).engine, text, type);
}

void libxml2Deep(benchmark::State& state, const char* text) {
  libxml2EvalLoop(state, deepDocuments(static_cast<int>(state.range(0))).peer, text);
}

void BM_Engine_DeepString(benchmark::State& state) {
  engineDeep(state, "string(/a)", uft::atoms::k_string);
}
void BM_Libxml2_DeepString(benchmark::State& state) { libxml2Deep(state, "string(/a)"); }
void BM_Engine_DeepTextCount(benchmark::State& state) {
  engineDeep(state, "count(//a//text())", uft::atoms::k_number);
}
void BM_Libxml2_DeepTextCount(benchmark::State& state) {
  libxml2Deep(state, "count(//a//text())");
}

BENCHMARK(BM_Engine_DeepString)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2_DeepString)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine_DeepTextCount)->Arg(1000)->Arg(2000)->Arg(3000)->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2_DeepTextCount)->Arg(1000)->Arg(2000)->Arg(3000)->Arg(5000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Engine_CountAll)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libxml2_CountAll)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Engine_ClassFilter)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libxml2_ClassFilter)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Engine_Contains)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libxml2_Contains)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Engine_Id)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Engine_IdAfterEdit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libxml2_Id)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
