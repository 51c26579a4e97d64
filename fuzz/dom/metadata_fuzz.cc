// The metadata reader over documents parsed from arbitrary bytes, with the
// reader's vocabulary registered as element classes (as the vocabulary
// tables do), so that titles, Dublin Core elements and meta elements are
// recognised at any nesting.
#include <cstdint>
#include <memory>
#include <vector>

#include "dom/korvel_dom.h"
#include "dom/metadata_reader.h"
#include "dom/parse_error.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "platform/metadata.h"

namespace {

uft::Value atomOf(const char* text) { return uft::String::atomFromCString(text); }

// Builds the name list and the class entries in local vectors, then hands the DOM a pointer and a
// count in a single call.
void registerNames(mdom::DOM* dom) {
  struct Name {
    uft::AtomIndex ns;
    const char* local;
  };
  const char* const kDC[] = {"title",  "creator",    "subject", "description", "publisher",
                             "date",   "identifier", "source",  "language",    "rights"};
  std::vector<Name> names = {{uft::atoms::kNsXhtml, "html"},   {uft::atoms::kNsXhtml, "head"},
                             {uft::atoms::kNsXhtml, "title"},  {uft::atoms::kNsXhtml, "meta"},
                             {uft::atoms::kNsSvg, "title"},    {uft::atoms::kNsSvg, "metadata"},
                             {uft::atoms::kNsOpf, "meta"},     {uft::atoms::kNsOpf, "metadata"}};
  // Ten local names go in twice, once per namespace, so with the eight names above the table has
  // 28 entries.
  for (const char* local : kDC) {
    names.push_back({uft::atoms::kNsDublinCore, local});
    names.push_back({uft::atoms::kNsDublinCoreTerms, local});
  }
  std::vector<mdom::ElementClassEntry> entries;
  int code = 10;
  for (const Name& n : names) {
    // The counter is raised before use, so the first code is 11 * 256 + 1 = 2817, the next 3073
    // and the last 9729; codes differ by 256, none repeats and the low byte is always 1.
    entries.push_back(mdom::ElementClassEntry{
        ++code * 256 + 1, uft::QName::create(uft::predefinedAtom(n.ns), atomOf(""), atomOf(n.local)),
        uft::Value(), uft::Value()});
  }
  dom->registerElementClasses(mdom::Node(), entries.data(), static_cast<int>(entries.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  // Registration must come before the first write, so that the names are in place while the tree
  // is built.
  registerNames(dom.get());
  mdom::ParseError error;
  const char* bytes = reinterpret_cast<const char*>(data);
  dom->write(nullptr, bytes, static_cast<int>(size), &error, nullptr);
  // A null pointer with length zero ends the input. The results of both writes are ignored, so a
  // tree left by malformed input still goes to the reader.
  dom->write(nullptr, nullptr, 0, &error, nullptr);
  mdom::Node root;
  dom->getRootNode(&root);
  // Input that yields no root element leaves nothing to read.
  if (root.isNull()) return 0;
  uft::Value record = meta::Metadata::create();
  meta::MetadataReader::read(root, record);
  return 0;
}
