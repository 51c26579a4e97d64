// Parse and serialise throughput of the engine's XML DOM against expat
// alone and libxml2 (xmlReadMemory, xmlDocDumpMemory), over one large
// generated XHTML document, over one element with many attributes, and over
// the real chapters of the shared corpus's EPUB files (when the corpus is
// there).

#include <benchmark/benchmark.h>
#include <expat.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "dom/korvel_dom.h"
#include "dom/korvel_store.h"
#include "dom/data_sink.h"
#include "dom/parse_error.h"
#include "dom/tree_writer.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"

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

// Bare expat, the peer of the parse goal: expat without its namespace mode
// (as the engine drives it) and with handlers that only count elements and
// text, fed exactly as the engine is fed (see countWithExpat).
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

// The engine's input is a stream: writes that are not final, then an empty
// final one (a write cannot say it is the last). Counting expat over a whole
// document fed the same way, in writes of at most chunk bytes. expat works
// out line and column over every byte of a write that is not final, a pass
// it skips for a final write: with finalWrite set, the document goes in one
// final write instead, the floor of a caller that holds the whole document
// and says so (kept for reference; the engine cannot be fed that way).
size_t countWithExpat(const std::string& xml, size_t chunk, bool finalWrite) {
  Counts counts;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &counts);
  XML_SetElementHandler(parser, countStart, countEnd);
  XML_SetCharacterDataHandler(parser, countText);
  if (finalWrite) {
    XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
  } else {
    for (size_t at = 0; at < xml.size(); at += chunk) {
      size_t n = std::min(chunk, xml.size() - at);
      XML_Parse(parser, xml.data() + at, static_cast<int>(n), XML_FALSE);
    }
    XML_Parse(parser, nullptr, 0, XML_TRUE);
  }
  XML_ParserFree(parser);
  return counts.elements;
}

// The 4 MiB document in writes of Arg bytes, as BM_KorvelParse/Arg feeds
// the engine.
void BM_ExpatBare(benchmark::State& state) {
  const std::string& xml = document();
  size_t chunk = static_cast<size_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(countWithExpat(xml, chunk, false));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_ExpatBare)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// Reference only: the document in one final write.
void BM_ExpatOneFinalWrite(benchmark::State& state) {
  const std::string& xml = document();
  for (auto _ : state) benchmark::DoNotOptimize(countWithExpat(xml, 0, true));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_ExpatOneFinalWrite)->Unit(benchmark::kMillisecond);

// A generated document into a KorvelDOM, written in chunks of `chunk` bytes.
void parseInChunks(benchmark::State& state, const std::string& xml, size_t chunk) {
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

// The 4 MiB document, written in chunks of Arg bytes.
void BM_KorvelParse(benchmark::State& state) {
  parseInChunks(state, document(), static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_KorvelParse)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// Linearity: documents of 1, 4 and 16 MiB (first Arg), in 64 KiB writes or
// in one write (second Arg 0): bytes per second should not fall with size.
void BM_KorvelParseSize(benchmark::State& state) {
  static std::vector<std::string> documents(17);
  size_t mebibytes = static_cast<size_t>(state.range(0));
  std::string& xml = documents[mebibytes];
  if (xml.empty()) xml = makeXhtml(mebibytes << 20);
  size_t chunk = state.range(1) == 0 ? xml.size() : static_cast<size_t>(state.range(1));
  parseInChunks(state, xml, chunk);
}
BENCHMARK(BM_KorvelParseSize)
    ->ArgsProduct({{1, 4, 16}, {64 << 10, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_Libxml2Parse(benchmark::State& state) {
  const std::string& xml = document();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, 0);
    if (doc == nullptr) state.SkipWithError("parse failed");
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_Libxml2Parse)->Unit(benchmark::kMillisecond);

// --- One element with many attributes: the cost per attribute must not
// grow with their number (Arg: the count). ---

std::string makeManyAttributes(int count) {
  std::string xml = "<e";
  for (int i = 0; i < count; ++i) xml += " a" + std::to_string(i) + "=\"v" + std::to_string(i) + "\"";
  return xml + "/>";
}

const std::string& manyAttributes(int count) {
  static std::vector<std::pair<int, std::string>> made;
  for (const auto& entry : made) {
    if (entry.first == count) return entry.second;
  }
  made.emplace_back(count, makeManyAttributes(count));
  return made.back().second;
}

void BM_KorvelParseAttributes(benchmark::State& state) {
  const std::string& xml = manyAttributes(static_cast<int>(state.range(0)));
  parseInChunks(state, xml, 64 << 10);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The peer is expat alone, fed the same way: libxml2 checks an element's
// attributes for duplicates pairwise, in quadratic time itself.
void BM_ExpatParseAttributes(benchmark::State& state) {
  const std::string& xml = manyAttributes(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(countWithExpat(xml, 64 << 10, false));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KorvelParseAttributes)
    ->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatParseAttributes)
    ->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)
    ->Unit(benchmark::kMillisecond);

// --- Real chapters: every XHTML entry of the corpus's EPUB files, read
// with python's zipfile once. ---

constexpr char kChapterScript[] = R"PY(
import glob, os, sys, zipfile
out = open(sys.argv[2], "wb")
for book in sorted(glob.glob(os.path.join(sys.argv[1], "*.epub"))):
    try:
        z = zipfile.ZipFile(book)
        for info in z.infolist():
            if info.filename.endswith((".xhtml", ".html")):
                data = z.read(info)
                out.write(b"%d\n" % len(data))
                out.write(data)
    except Exception:
        pass
)PY";

const std::vector<std::string>& chapters() {
  static const std::vector<std::string> kChapters = [] {
    std::vector<std::string> found;
#ifdef BOOKENGINE_CORPUS_DIR
    // Per-process names: benchmarks run side by side must not share them.
    const std::string stem = "/tmp/dom_bench_chapters_" + std::to_string(getpid());
    const std::string script = stem + ".py", data = stem + ".bin";
    std::ofstream(script) << kChapterScript;
    std::string command = "/usr/bin/python3 " + script + " " BOOKENGINE_CORPUS_DIR "/epub " + data;
    if (std::system(command.c_str()) != 0) return found;
    std::ifstream in(data, std::ios::binary);
    size_t length;
    while (in >> length) {
      in.get();
      std::string chapter(length, '\0');
      in.read(&chapter[0], static_cast<std::streamsize>(length));
      // Only what both parsers take (no external DTD is fetched).
      xmlDocPtr doc = xmlReadMemory(chapter.data(), static_cast<int>(chapter.size()), nullptr,
                                    nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                 XML_PARSE_NOWARNING);
      if (doc != nullptr) found.push_back(std::move(chapter));
      xmlFreeDoc(doc);
    }
    std::remove(script.c_str());
    std::remove(data.c_str());
#endif
    return found;
  }();
  return kChapters;
}

int64_t chapterBytes() {
  int64_t total = 0;
  for (const std::string& chapter : chapters()) total += static_cast<int64_t>(chapter.size());
  return total;
}

std::unique_ptr<mdom::KorvelDOM> parseEngine(const std::string& xml, bool* ok) {
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  mdom::ParseError error;
  *ok = dom->write(nullptr, xml.data(), static_cast<int>(xml.size()), &error, nullptr) &&
        dom->write(nullptr, nullptr, 0, &error, nullptr);
  return dom;
}

void BM_Chapters_KorvelParse(benchmark::State& state) {
  if (chapters().empty()) state.SkipWithError("no corpus chapters");
  for (auto _ : state) {
    for (const std::string& chapter : chapters()) {
      bool ok;
      std::unique_ptr<mdom::KorvelDOM> dom = parseEngine(chapter, &ok);
      benchmark::DoNotOptimize(ok);
    }
  }
  state.SetBytesProcessed(state.iterations() * chapterBytes());
}
BENCHMARK(BM_Chapters_KorvelParse)->Unit(benchmark::kMillisecond);

// Expat fed each chapter as the engine is: the chapter in one write (which
// the engine slices into 64 KiB writes), then the empty final write.
void BM_Chapters_ExpatBare(benchmark::State& state) {
  if (chapters().empty()) state.SkipWithError("no corpus chapters");
  for (auto _ : state) {
    for (const std::string& chapter : chapters())
      benchmark::DoNotOptimize(countWithExpat(chapter, 64 << 10, false));
  }
  state.SetBytesProcessed(state.iterations() * chapterBytes());
}
BENCHMARK(BM_Chapters_ExpatBare)->Unit(benchmark::kMillisecond);

// Reference only: each chapter in one final write.
void BM_Chapters_ExpatOneFinalWrite(benchmark::State& state) {
  if (chapters().empty()) state.SkipWithError("no corpus chapters");
  for (auto _ : state) {
    for (const std::string& chapter : chapters())
      benchmark::DoNotOptimize(countWithExpat(chapter, 0, true));
  }
  state.SetBytesProcessed(state.iterations() * chapterBytes());
}
BENCHMARK(BM_Chapters_ExpatOneFinalWrite)->Unit(benchmark::kMillisecond);

void BM_Chapters_Libxml2Parse(benchmark::State& state) {
  if (chapters().empty()) state.SkipWithError("no corpus chapters");
  for (auto _ : state) {
    for (const std::string& chapter : chapters()) {
      xmlDocPtr doc = xmlReadMemory(chapter.data(), static_cast<int>(chapter.size()), nullptr,
                                    nullptr, XML_PARSE_NONET);
      xmlFreeDoc(doc);
    }
  }
  state.SetBytesProcessed(state.iterations() * chapterBytes());
}
BENCHMARK(BM_Chapters_Libxml2Parse)->Unit(benchmark::kMillisecond);

// --- Serialising: the engine's tree writer against xmlDocDumpMemory, over
// the generated document and the chapters, each parsed once. ---

std::string engineText(const mdom::KorvelDOM& dom) {
  mdom::Node root;
  const_cast<mdom::KorvelDOM&>(dom).getRootNode(&root);
  mdom::XMLWriter writer;
  mdom::writeTree(root, &writer);
  uft::Value text;
  writer.getResult(&text);
  return std::string(uft::String::data(text), uft::String::length(text));
}

void serialiseEngine(benchmark::State& state, const std::vector<std::string>& texts) {
  std::vector<std::unique_ptr<mdom::KorvelDOM>> doms;
  int64_t bytes = 0;
  for (const std::string& text : texts) {
    bool ok;
    doms.push_back(parseEngine(text, &ok));
    bytes += static_cast<int64_t>(engineText(*doms.back()).size());
  }
  for (auto _ : state) {
    for (const auto& dom : doms) {
      mdom::Node root;
      dom->getRootNode(&root);
      mdom::XMLWriter writer;
      mdom::writeTree(root, &writer);
      uft::Value text;
      writer.getResult(&text);
      benchmark::DoNotOptimize(text.word());
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void serialiseLibxml2(benchmark::State& state, const std::vector<std::string>& texts) {
  std::vector<xmlDocPtr> docs;
  int64_t bytes = 0;
  for (const std::string& text : texts) {
    docs.push_back(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                 XML_PARSE_NONET));
    xmlChar* out;
    int size;
    xmlDocDumpMemory(docs.back(), &out, &size);
    bytes += size;
    xmlFree(out);
  }
  for (auto _ : state) {
    for (xmlDocPtr doc : docs) {
      xmlChar* out;
      int size;
      xmlDocDumpMemory(doc, &out, &size);
      benchmark::DoNotOptimize(out);
      xmlFree(out);
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  for (xmlDocPtr doc : docs) xmlFreeDoc(doc);
}

void BM_KorvelSerialise(benchmark::State& state) { serialiseEngine(state, {document()}); }
void BM_Libxml2Serialise(benchmark::State& state) { serialiseLibxml2(state, {document()}); }
void BM_Chapters_KorvelSerialise(benchmark::State& state) {
  if (chapters().empty()) state.SkipWithError("no corpus chapters");
  serialiseEngine(state, chapters());
}
void BM_Chapters_Libxml2Serialise(benchmark::State& state) {
  if (chapters().empty()) state.SkipWithError("no corpus chapters");
  serialiseLibxml2(state, chapters());
}
BENCHMARK(BM_KorvelSerialise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2Serialise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chapters_KorvelSerialise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chapters_Libxml2Serialise)->Unit(benchmark::kMillisecond);

}  // namespace
