// Attaching the style sheets of corpus chapters through the style-sheet
// service: the chapter is read and loaded, its sheets are delivered and
// become styling rules linked to their elements. BM_LoadWithoutSheets is the
// same chapter with empty sheets, to be taken off. The peer is
// stylesheets_peer.py: tinycss2 parsing the same sheets plus cssselect
// matching every selector over the same chapter (its XML parse not timed).
// BM_FontFaceSources reads one @font-face rule of n sources.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/definitions/page_owner.h"
#include "../tests/test_io.h"
#include "definitions/element_definition_table.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "expansion/binding_pass.h"
#include "expansion/document_processor.h"
#include "expansion/expansion_services.h"
#include "foundation/buffer.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "stylesheets/style_sheet_service.h"
#include "vocabulary/element_definitions.h"

namespace {

#ifdef BOOKENGINE_CORPUS_DIR
std::string unzipped(const char* book, const char* entry) {
  std::string command = std::string("unzip -p '") + BOOKENGINE_CORPUS_DIR + "/epub/" + book +
                        "' '" + entry + "'";
  return testio::runCommand(command).output;
}

struct Chapter {
  const char* book;
  const char* chapter;
  const char* sheet;
};

constexpr Chapter kChapters[] = {
    {"moby-dick.epub", "OPS/chapter_017.xhtml", "OPS/css/stylesheet.css"},
    {"wasteland.epub", "EPUB/wasteland-content.xhtml", "EPUB/wasteland.css"},
};
#endif

// The services of a chapter read with the definitions and the style sheets.
const xda::ExpansionServices& styledServices() {
  static const xda::ExpansionServices services = [] {
    xda::ExpansionServices made;
    xda::addElementDefinitions(made);
    xda::addStyleSheetService(made);
    return made;
  }();
  return services;
}

// Reads and loads a chapter, delivering sheet for every sheet it asks for.
void loadChapter(const std::string& xml, const std::string& sheet) {
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  xda::test::PageOwner owner(600, 800);
  auto processor = std::make_unique<xda::Processor>(styledServices());
  processor->setOwner(&owner);
  processor->attachSourceDOM(dom.get());
  uft::Value base = uft::URL::parse(uft::String::fromCString("epub://book/text/chapter.xhtml"));
  dom->begin(&base);
  mdom::ParseError error;
  dom->write(nullptr, xml.data(), static_cast<int>(xml.size()), &error, nullptr);
  dom->write(nullptr, nullptr, 0, &error, nullptr);
  mdom::Node root;
  dom->getRootNode(&root);
  processor->documentLoad().attachUserStyleSheet(root);
  uft::Value bytes = uft::Buffer::fromBytes(sheet.data(), static_cast<uint32_t>(sheet.size()));
  for (size_t i = 0; i < owner.requests.size(); ++i) {
    xda::notifyResourceLoaded(*processor, owner.requests[i].node, bytes, owner.requests[i].url,
                              uft::Value());
  }
  processor.reset();
}

#ifdef BOOKENGINE_CORPUS_DIR
void run(benchmark::State& state, bool withSheets) {
  xda::initElementDefinitions(styledServices().definitions);
  const Chapter& chapter = kChapters[state.range(0)];
  std::string xml = unzipped(chapter.book, chapter.chapter);
  std::string sheet = withSheets ? unzipped(chapter.book, chapter.sheet) : std::string();
  for (auto _ : state) loadChapter(xml, sheet);
  state.SetLabel(chapter.book);
}

void BM_LoadWithSheets(benchmark::State& state) { run(state, true); }
void BM_LoadWithoutSheets(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_LoadWithSheets)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWithoutSheets)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
#endif

// A short chapter linking two sheets of 4,000 rules each: every rule
// element of the second sheet used to evaluate the links of the first
// again (28 s to the first page).
void BM_TwoSheetsOf4000Rules(benchmark::State& state) {
  xda::initElementDefinitions(styledServices().definitions);
  std::string sheet;
  for (int i = 0; i < 4000; ++i) sheet += "p.c" + std::to_string(i) + " { color: red }\n";
  const std::string xml =
      "<html xmlns='http://www.w3.org/1999/xhtml'><head><link rel='stylesheet' href='a.css'/>"
      "<link rel='stylesheet' href='b.css'/></head><body><p class='c1'>a</p><p class='c2'>b</p></body></html>";
  for (auto _ : state) loadChapter(xml, sheet);
}
BENCHMARK(BM_TwoSheetsOf4000Rules)->Unit(benchmark::kMillisecond);

// A style element holding one @font-face rule whose src lists n URLs, none
// of which loads: the rule becomes one font-face element with n sources.
void BM_FontFaceSources(benchmark::State& state) {
  xda::initElementDefinitions(styledServices().definitions);
  std::string rule = "@font-face { font-family: 'Many'; src: url(f0.otf)";
  for (int64_t i = 1; i < state.range(0); ++i) rule += ", url(f" + std::to_string(i) + ".otf)";
  rule += " }";
  const std::string xml =
      "<html xmlns='http://www.w3.org/1999/xhtml'><head><style>" + rule + "</style></head><body><p>a</p></body></html>";
  for (auto _ : state) loadChapter(xml, std::string());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FontFaceSources)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

// A chapter of m sibling paragraphs styled by one rule whose selector looks
// at siblings: each paragraph's test must not walk all its siblings again,
// or the pass grows with m squared.
// "p ~ h2" selects nothing there: every paragraph's walk finds no h2.
constexpr const char* kSiblingSelectors[] = {"p ~ p", "p ~ h2", "p:nth-child(2n+1)", "p:nth-last-of-type(3)",
                                             "p:last-child"};

void BM_FlatSiblings(benchmark::State& state) {
  xda::initElementDefinitions(styledServices().definitions);
  const char* selector = kSiblingSelectors[state.range(0)];
  const std::string sheet = std::string(selector) + " { color: red }\n";
  std::string xml =
      "<html xmlns='http://www.w3.org/1999/xhtml'><head><link rel='stylesheet' href='a.css'/>"
      "</head><body>";
  for (int64_t i = 0; i < state.range(1); ++i) xml += "<p>a</p>";
  xml += "</body></html>";
  for (auto _ : state) loadChapter(xml, sheet);
  state.SetLabel(selector);
}
BENCHMARK(BM_FlatSiblings)->ArgsProduct({{0, 1, 2, 3, 4}, {1000, 2000, 4000}})->Unit(benchmark::kMillisecond);

}  // namespace
