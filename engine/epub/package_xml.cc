/*
 * Turns the bytes of a package's XML file into a DOM and offers small lookups over its nodes.
 * Parsing goes in a fixed order: the DOM is made, the metadata names are registered, the bytes are
 * recoded if they carry a UTF-16 mark, then they are fed to the DOM's sink and the document
 * element is taken as root. The lookups work on copies of node handles and match local names only,
 * so prefixes and namespaces play no part. Missing nodes, names and attributes come back as empty
 * strings or null nodes, which lets callers chain lookups.
 */
#include "epub/package_xml_internal.h"

#include <array>
#include <vector>

#include "dom/dom.h"
#include "dom/korvel_store.h"
#include "dom/parse_error.h"
#include "dom/traversal.h"
#include "dom/value_coercion.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"

namespace package {

namespace {

namespace atoms = uft::atoms;

// The element class codes given to the metadata vocabulary in package
// files. They only need to differ from one another and from 0.
constexpr int kFirstClassCode = 0x40;

constexpr std::array<const char*, 15> kDublinCoreNames = {
    "title",  "creator", "subject",    "description", "publisher", "contributor", "date",
    "type",   "format",  "identifier", "source",      "language",  "relation",    "coverage",
    "rights"};

uft::Value atomOf(const char* text) { return uft::String::fromCString(text).atomize(); }

// Gives the metadata elements a name id, as a vocabulary would.
void registerMetadataNames(mdom::DOM* dom) {
  struct Name {
    uft::AtomIndex ns;
    const char* local;
  };
  // The list ends up with 31 names: "meta" first, then each of the 15 Dublin Core names in two
  // namespaces.
  std::vector<Name> names = {{atoms::kNsOpf, "meta"}};
  for (const char* local : kDublinCoreNames) {
    names.push_back({atoms::kNsDublinCore, local});
    names.push_back({atoms::kNsDublinCoreTerms, local});
  }
  std::vector<mdom::ElementClassEntry> entries;
  int code = kFirstClassCode;
  for (const Name& n : names) {
    uft::Value name = uft::QName::create(uft::predefinedAtom(n.ns), atomOf(""), atomOf(n.local));
    // Each name takes the next code, shifted up by eight bits with 1 in the low byte: the first
    // gives 64 * 256 + 1 = 16385, the second 16641.
    entries.push_back({code++ * 256 + 1, name, uft::Value(), uft::Value()});
  }
  dom->registerElementClasses(mdom::Node(), entries.data(), static_cast<int>(entries.size()));
}

// The text of bytes that begin with a UTF-16 byte-order mark, as UTF-8
// without its XML declaration; empty for other bytes. Readers follow the
// mark whatever encoding the declaration names (files written as UTF-16
// often keep a declaration of UTF-8, which the parser would refuse).
std::string utf8OfUtf16(const uint8_t* bytes, size_t length) {
  if (length < 2) return std::string();
  const bool little = bytes[0] == 0xFF && bytes[1] == 0xFE;
  if (!little && !(bytes[0] == 0xFE && bytes[1] == 0xFF)) return std::string();
  std::vector<uint16_t> units;
  units.reserve(length / 2);
  // Starts after the two mark bytes and takes whole pairs, so an odd last byte is dropped: with
  // length 7 the pairs at 2 and 4 are read and byte 6 is left.
  for (size_t at = 2; at + 1 < length; at += 2) {
    // The mark decides which byte is the high one: 3C 00 after FF FE and 00 3C after FE FF both
    // give 0x003C, "<".
    units.push_back(little ? uint16_t(bytes[at] | bytes[at + 1] << 8) : uint16_t(bytes[at] << 8 | bytes[at + 1]));
  }
  std::string text = stringOf(uft::String::fromUTF16Units(units.data(), units.size()));
  if (text.compare(0, 5, "<?xml") == 0) {
    const size_t end = text.find("?>");
    // A declaration that never closes empties the text, and parseXml then feeds the original bytes
    // instead.
    text.erase(0, end == std::string::npos ? text.size() : end + 2);
  }
  return text;
}

}  // namespace

// Copies by length, not up to a terminator, so zero bytes inside the string survive.
std::string stringOf(const uft::Value& value) {
  if (!value.isString()) return std::string();
  return std::string(uft::String::data(value), uft::String::length(value));
}

std::shared_ptr<XmlFile> parseXml(const dp::Data& bytes, const std::string& url,
                                  std::string* error) {
  auto file = std::make_shared<XmlFile>();
  file->dom.reset(mdom::KorvelDOM::create(0, mdom::kDropComments));
  // Must come before the first write, so that the names are known when elements are built.
  registerMetadataNames(file->dom.get());
  uft::Value urlValue = uft::String::fromBytes(url.data(), url.size());
  mdom::DataSink* sink = file->dom.get();
  sink->begin(&urlValue);
  mdom::ParseError parseError;
  size_t length = 0;
  const char* text = reinterpret_cast<const char*>(bytes.data(&length));
  // Has to live until the last write, because text may point into its buffer.
  const std::string fromUtf16 = utf8OfUtf16(bytes.data(), length);
  if (!fromUtf16.empty()) {
    text = fromUtf16.data();
    length = fromUtf16.size();
  }
  bool ok = true;
  // The parser takes int lengths: feed large files in pieces.
  constexpr size_t kPiece = 1u << 30;
  // A piece of 2^30 bytes fits an int; 2.5 GiB goes in as two full pieces and a half one. The
  // first refused piece ends the loop.
  for (size_t at = 0; ok && at < length; at += kPiece) {
    ok = sink->write(&urlValue, text + at, static_cast<int>(std::min(kPiece, length - at)),
                     &parseError, nullptr);
  }
  // The write without bytes ends the input, and it runs for an empty file too; errors that show
  // only at the end, such as an unclosed element, can surface here.
  if (ok) ok = sink->write(&urlValue, nullptr, 0, &parseError, nullptr);
  if (!ok) {
    *error = stringOf(parseError.message());
    return nullptr;
  }
  mdom::Node document;
  file->dom->getRootNode(&document);
  file->root = document;
  // The handle moves in place from the document node to its child, and turns null when there is
  // none.
  if (!file->root.isNull()) file->root.traversal()->moveToChild(file->root, -1, true);
  if (file->root.isNull()) {
    *error = "no document element";
    return nullptr;
  }
  return file;
}

std::string localNameOf(const mdom::Node& node) {
  if (node.isNull()) return std::string();
  uft::Value name;
  node.traversal()->nodeName(&name, node);
  if (name.isNull()) return std::string();
  return stringOf(uft::QName::localName(name));
}

// An absent attribute and an empty one both give ""; hasAttribute tells them apart.
std::string attributeOf(const mdom::Node& element, const char* name) {
  if (element.isNull()) return std::string();
  uft::Value value;
  element.traversal()->getAttribute(&value, element, atomOf(name));
  return stringOf(value.toStringKeepNull());
}

bool hasAttribute(const mdom::Node& element, const char* name) {
  if (element.isNull()) return false;
  uft::Value value;
  element.traversal()->getAttribute(&value, element, atomOf(name));
  return !value.isNull();
}

std::string textOf(const mdom::Node& element) {
  uft::Value value;
  mdom::nodeValue(&value, element, nullptr);
  return stringOf(value);
}

std::vector<mdom::Node> childrenNamed(const mdom::Node& parent, const char* localName) {
  std::vector<mdom::Node> found;
  if (parent.isNull()) return found;
  // The walk moves this copy, so the caller's parent handle stays where it is.
  mdom::Node child = parent;
  child.traversal()->moveToChild(child, 0, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
    if (localNameOf(child) == localName) found.push_back(child);
  }
  return found;
}

// Same walk as childrenNamed, but it stops at the first match.
mdom::Node childNamed(const mdom::Node& parent, const char* localName) {
  if (parent.isNull()) return mdom::Node();
  mdom::Node child = parent;
  child.traversal()->moveToChild(child, 0, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
    if (localNameOf(child) == localName) return child;
  }
  return mdom::Node();
}

}  // namespace package
