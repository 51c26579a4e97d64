// Parse throughput of the engine's XML DOM against expat alone, over one
// large generated XHTML document.

#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "dom/korvel_dom.h"
#include "dom/korvel_store.h"
#include "dom/parse_error.h"

namespace {

// A deterministic XHTML chapter file of about `bytes` bytes: paragraphs of
// words with inline markup, attributes, entity and character references.
std::string makeXhtml(size_t bytes) {
  static const char* const kWords[] = {"lantern",     "ledger", "harbour", "quiet", "morning",
                                       "the",         "of",     "and",     "a",     "river",
                                       "caf\xC3\xA9", "stone",  "window",  "light", "paper"};
  uint32_t state = 2463534242u;  // xorshift32, fixed seed
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\">\n"
      "<head><title>Benchmark</title></head>\n<body>\n";
  int paragraph = 0;
  while (out.size() < bytes) {
    out += "<p id=\"p" + std::to_string(++paragraph) + "\" class=\"body\">";
    int words = 40 + static_cast<int>(next() % 80);
    for (int w = 0; w < words; ++w) {
      const char* word = kWords[next() % (sizeof kWords / sizeof *kWords)];
      switch (next() % 16) {
        case 0:
          out += "<em>" + std::string(word) + "</em> ";
          break;
        case 1:
          out += "<a href=\"#p" + std::to_string(paragraph) + "\">" + word + "</a> ";
          break;
        case 2:
          out += std::string(word) + " &amp; ";
          break;
        case 3:
          out += std::string(word) + " &#x2014; ";
          break;
        default:
          out += std::string(word) + " ";
      }
    }
    out += "</p>\n";
  }
  return out + "</body>\n</html>\n";
}

const std::string& document() {
  static const std::string kDocument = makeXhtml(4 << 20);
  return kDocument;
}

// expat with handlers that only count: the floor any DOM builder pays.
struct Counts {
  size_t elements = 0;
  size_t textBytes = 0;
};

void XMLCALL countStart(void* data, const XML_Char*, const XML_Char**) {
  ++static_cast<Counts*>(data)->elements;
}
void XMLCALL countEnd(void*, const XML_Char*) {}
void XMLCALL countText(void* data, const XML_Char*, int length) {
  static_cast<Counts*>(data)->textBytes += static_cast<size_t>(length);
}

void BM_ExpatBare(benchmark::State& state) {
  const std::string& xml = document();
  for (auto _ : state) {
    Counts counts;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(parser, countStart, countEnd);
    XML_SetCharacterDataHandler(parser, countText);
    XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(counts.elements);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_ExpatBare)->Unit(benchmark::kMillisecond);

// The whole document into a KorvelDOM, written in chunks of Arg bytes.
void BM_KorvelParse(benchmark::State& state) {
  const std::string& xml = document();
  size_t chunk = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, mdom::kDropComments));
    mdom::ParseError error;
    bool ok = true;
    for (size_t at = 0; ok && at < xml.size(); at += chunk) {
      size_t n = std::min(chunk, xml.size() - at);
      ok = dom->write(nullptr, xml.data() + at, static_cast<int>(n), &error, nullptr);
    }
    ok = ok && dom->write(nullptr, nullptr, 0, &error, nullptr);
    if (!ok) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_KorvelParse)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
