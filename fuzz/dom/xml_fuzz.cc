// The XML parser on arbitrary bytes, whole or in chunks (the first byte
// picks the chunk size and the store flags): a document that parses is
// written out, the text parses again, and writing that tree gives the same
// text (the writer's output is a fixed point).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "dom/data_sink.h"
#include "dom/korvel_dom.h"
#include "dom/parse_error.h"
#include "dom/tree_writer.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"

namespace {

struct Document {
  std::unique_ptr<mdom::KorvelDOM> dom;
  mdom::Node root;
  bool ok = false;
};

Document parse(const char* bytes, size_t size, size_t chunk, uint32_t flags) {
  Document document;
  document.dom.reset(mdom::KorvelDOM::create(0, flags));
  void* facet = nullptr;
  document.dom->queryInterface(uft::predefinedAtom(uft::atoms::k_mdom__DataSink), &facet);
  auto* sink = static_cast<mdom::DataSink*>(facet);
  sink->begin(nullptr);
  mdom::ParseError error;
  bool ok = true;
  for (size_t at = 0; ok && at < size; at += chunk) {
    size_t n = size - at < chunk ? size - at : chunk;
    ok = sink->write(nullptr, bytes + at, static_cast<int>(n), &error, nullptr);
  }
  if (ok) ok = sink->write(nullptr, nullptr, 0, &error, nullptr);
  document.ok = ok;
  document.dom->getRootNode(&document.root);
  return document;
}

std::string write(const mdom::Node& root) {
  mdom::XMLWriter writer;
  mdom::writeTree(root, &writer);
  uft::Value text;
  writer.getResult(&text);
  return std::string(uft::String::data(text), uft::String::length(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t chunk = data[0] & 0x3f;
  uint32_t flags = data[0] >> 6;  // drop comments, processing instructions
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  --size;
  if (chunk == 0) chunk = size == 0 ? 1 : size;
  Document document = parse(bytes, size, chunk, flags);
  if (!document.ok) return 0;
  std::string first = write(document.root);
  Document again = parse(first.data(), first.size(), first.size() == 0 ? 1 : first.size(), 0);
  if (!again.ok) abort();
  if (write(again.root) != first) abort();
  return 0;
}
