#include "dom/tree_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dom/attr_config.h"
#include "dom/dom_internal.h"
#include "dom/traversal.h"
#include "dom/tree_writer_internal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/runtime.h"
#include "foundation/string.h"

namespace mdom {

namespace {

constexpr const char kDefaultKey[] = "xmlns";
constexpr const char kAutogen[] = "_autogen_";
// The prefix given to a namespaced attribute that has none.
constexpr const char kAttributePrefix[] = "ns";

bool isEmptyText(const uft::Value& value) {
  return !value.isString() || uft::String::length(value) == 0;
}

// The atom of a value's string form; the empty atom for null.
uft::Value atomOf(const uft::Value& value) {
  if (value.atomIndex() != 0) return value;
  if (value.isString()) return value.atomize();
  if (value.isNull()) return uft::predefinedAtom(uft::atoms::kEmptyString);
  TextBytes bytes(value);
  return uft::String::atomFromBytes(bytes.data(), bytes.size());
}

// atomOf without a new reference when the value is an atom already or null
// (then the empty atom, given); holder keeps an atom made.
const uft::Value& atomIn(const uft::Value& value, const uft::Value& empty, uft::Value& holder) {
  if (value.atomIndex() != 0) return value;
  if (value.isNull()) return empty;
  holder = atomOf(value);
  return holder;
}

bool isEmptyAtom(const uft::Value& atom) { return uft::String::length(atom) == 0; }

using Output = XMLWriter::Output;

// Appends a value's string form as it is.
void appendForm(Output& out, const uft::Value& value) {
  TextBytes bytes(value);
  out.append(bytes.data(), bytes.size());
}

// Names are strings: their bytes go in place, anything else through its
// string form.
inline void append(Output& out, const uft::Value& text) {
  if (text.isString()) {
    out.append(uft::String::data(text), uft::String::length(text));
  } else {
    appendForm(out, text);
  }
}

// A generated prefix cut before its "_autogen_" part.
uft::Value stem(const uft::Value& generated) {
  std::string text = bytesOf(generated);
  size_t at = text.find(kAutogen);
  return at == std::string::npos ? generated : uft::String::atomFromBytes(text.data(), at);
}

// The reference a character is written as, or null when it is written as
// it is. Markup characters always; in attribute values the quotation mark
// and the white-space characters that parsing would normalise too; a
// carriage return in text as well.
constexpr const char* referenceFor(char c, bool attribute) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return attribute ? "&quot;" : nullptr;
    case '\t':
      return attribute ? "&#9;" : nullptr;
    case '\n':
      return attribute ? "&#10;" : nullptr;
    case '\r':
      return "&#13;";
    default:
      return nullptr;
  }
}

// The bytes referenceFor answers for in text (or in attribute values): a
// table, so that the others cost one look-up, and the same bytes listed, so
// that a block of bytes can be compared with each of them at once.
template <bool Attribute>
struct Escaped {
  bool marked[256] = {};
  signed char listed[256] = {};
  int count = 0;
  // Each marked byte's reference in one word, and its length.
  char reference[256][8] = {};
  unsigned char length[256] = {};
  constexpr Escaped() {
    for (int c = 0; c < 256; ++c) {
      const char* text = referenceFor(static_cast<char>(c), Attribute);
      if (text == nullptr) continue;
      marked[c] = true;
      listed[count++] = static_cast<signed char>(c);
      while (text[length[c]] != '\0') {
        reference[c][length[c]] = text[length[c]];
        ++length[c];
      }
    }
  }
};
template <bool Attribute>
constexpr Escaped<Attribute> kEscaped{};

#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define BOOKENGINE_ESCAPE_BLOCKS 1
// Sixteen bytes as one value of the compiler's vector extension: compared
// with a byte in one instruction where the target has vector registers.
using Bytes16 = signed char __attribute__((vector_size(16)));

// The bytes at text + offset .. text + 15 that are to be escaped, as the
// index of the first one from text, else 16.
template <bool Attribute>
size_t firstEscapedOf16(const char* text, size_t offset) {
  Bytes16 block;
  std::memcpy(&block, text, sizeof block);
  Bytes16 hits = {};
  for (int k = 0; k < kEscaped<Attribute>.count; ++k) {
    hits |= block == kEscaped<Attribute>.listed[k];
  }
  // Byte k of the block is byte k % 8 of word k / 8 (little-endian).
  uint64_t words[2];
  std::memcpy(words, &hits, sizeof words);
  if (offset >= 8) {
    words[0] = 0;
    words[1] &= ~uint64_t{0} << (8 * (offset - 8));
  } else {
    words[0] &= ~uint64_t{0} << (8 * offset);
  }
  if (words[0] != 0) return static_cast<size_t>(__builtin_ctzll(words[0])) / 8;
  if (words[1] != 0) return 8 + static_cast<size_t>(__builtin_ctzll(words[1])) / 8;
  return 16;
}
#endif

// The first byte at or after from that is to be escaped, else length. Most
// text has nothing to escape: text of sixteen bytes or more is tested
// sixteen at a time (the last block overlapping the one before), shorter
// text eight at a time with one branch before the byte is looked for.
template <bool Attribute>
size_t nextEscaped(const char* text, size_t from, size_t length) {
#ifdef BOOKENGINE_ESCAPE_BLOCKS
  if (length - from >= 16) {
    size_t i = from;
    for (; i + 16 <= length; i += 16) {
      size_t found = firstEscapedOf16<Attribute>(text + i, 0);
      if (found < 16) return i + found;
    }
    if (i == length) return length;
    size_t start = length - 16;
    size_t found = firstEscapedOf16<Attribute>(text + start, i - start);
    return found < 16 ? start + found : length;
  }
#endif
  const bool* escaped = kEscaped<Attribute>.marked;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t i = from;
  for (; i + 8 <= length; i += 8) {
    if (escaped[bytes[i]] | escaped[bytes[i + 1]] | escaped[bytes[i + 2]] |
        escaped[bytes[i + 3]] | escaped[bytes[i + 4]] | escaped[bytes[i + 5]] |
        escaped[bytes[i + 6]] | escaped[bytes[i + 7]])
      break;
  }
  for (; i < length; ++i) {
    if (escaped[bytes[i]]) return i;
  }
  return length;
}

// Appends the text escaped: the runs between references in one piece.
template <bool Attribute>
void appendEscapedAs(Output& out, const char* text, size_t length) {
  size_t run = 0;
  for (size_t i = nextEscaped<Attribute>(text, 0, length); i < length;
       i = nextEscaped<Attribute>(text, i + 1, length)) {
    out.append(text + run, i - run);
    auto byte = static_cast<unsigned char>(text[i]);
    out.appendWord(kEscaped<Attribute>.reference[byte], kEscaped<Attribute>.length[byte]);
    run = i + 1;
  }
  out.append(text + run, length - run);
}

void appendEscaped(Output& out, const char* text, size_t length, bool attribute) {
  if (attribute) {
    appendEscapedAs<true>(out, text, length);
  } else {
    appendEscapedAs<false>(out, text, length);
  }
}

void appendEscaped(Output& out, const uft::Value& text, bool attribute) {
  if (text.isString()) {
    appendEscaped(out, uft::String::data(text), uft::String::length(text), attribute);
    return;
  }
  TextBytes bytes(text);
  appendEscaped(out, bytes.data(), bytes.size(), attribute);
}

}  // namespace

void NodeAttributeCursor::needPrefix(const uft::Value& prefix, const uft::Value& namespaceURI) {
  for (const auto& declaration : m_declarations) {
    if (declaration.first.isString() && uft::String::equals(declaration.first, prefix)) {
      if (declaration.second == namespaceURI) return;
    }
  }
  m_declarations.emplace_back(prefix, namespaceURI);
}

void NodeAttributeCursor::fill() {
  m_unfilled = false;
  Traversal* traversal = m_element.traversal();
  if (traversal == nullptr) return;
  const uft::Value* name = nullptr;
  const uft::Value* value = nullptr;
  for (intptr_t position = traversal->nextAttribute(m_element, -1, 0, &name, &value);
       position != 0; position = traversal->nextAttribute(m_element, -1, position, &name, &value)) {
    if (name != nullptr && value != nullptr) add(*name, *value);
  }
}

void NodeAttributeCursor::add(const uft::Value& name, const uft::Value& value) {
  if (name.isNull() || value.isNull()) return;
  const uft::Value& plainName = AttrConfig::plainName(name);
  const uft::Value& prefix = uft::QName::prefix(plainName);
  const uft::Value& namespaceURI = uft::QName::namespaceURI(plainName);
  const uft::Value& localName = uft::QName::localName(plainName);
  uintptr_t xmlns = uft::predefinedAtomBareWord(uft::atoms::k_xmlns);
  bool declaration =
      (prefix.isString() && uft::String::equalsCString(prefix, kDefaultKey)) ||
      (isEmptyText(namespaceURI) && localName.isString() && localName.word() == xmlns);
  if (declaration) {
    m_declarations.emplace_back(localName, value.atomize());
    return;
  }
  if (isEmptyText(namespaceURI)) {
    m_attributes.emplace_back(plainName, value);
    return;
  }
  uft::Value uri = namespaceURI.atomize();
  if (isEmptyText(prefix)) {
    // A namespaced name without prefix cannot be written as it is: give
    // it one, so that the namespace survives.
    uft::Value given = uft::String::atomFromCString(kAttributePrefix);
    needPrefix(given, uri);
    m_attributes.emplace_back(uft::QName::create(uri, given, localName), value);
    return;
  }
  needPrefix(prefix, uri);
  m_attributes.emplace_back(plainName, value);
}

void NodeAttributeCursor::reset(const Node& element) {
  m_element = element;
  clear();
  m_unfilled = true;
}

bool NodeAttributeCursor::next(uft::Value* name, uft::Value* value) {
  if (m_unfilled) fill();
  if (m_nextDeclaration < m_declarations.size()) {
    const auto& declaration = m_declarations[m_nextDeclaration++];
    *name = uft::QName::create(uft::predefinedAtom(uft::atoms::kNsXmlns),
                               uft::predefinedAtom(uft::atoms::k_xmlns), declaration.first);
    *value = declaration.second;
    return true;
  }
  if (m_nextAttribute < m_attributes.size()) {
    const auto& attribute = m_attributes[m_nextAttribute++];
    *name = attribute.first;
    *value = attribute.second;
    return true;
  }
  return false;
}

void TreeReceiver::characterBytes(const char* data, size_t length) {
  characters(uft::String::fromBytes(data, length));
}

void TreeReceiver::commentBytes(const char* data, size_t length) {
  comment(uft::String::fromBytes(data, length));
}

void TreeReceiver::processingInstructionBytes(const uft::Value& target, const char* data,
                                              size_t length) {
  processingInstruction(target, uft::String::fromBytes(data, length));
}

namespace {

// The nodes of any traversal, asked through the virtual interface.
class NodeSource {
 public:
  explicit NodeSource(const Node& root) : m_root(root), m_current(root) {}
  int step(int flags) { return m_root.traversal()->step(m_root, &m_current, flags); }
  int type() { return m_current.traversal()->nodeType(m_current); }
  const uft::Value& name() {
    m_current.traversal()->nodeName(&m_name, m_current);
    return m_name;
  }
  bool textBytes(const char** data, size_t* length) {
    return m_current.traversal()->textBytes(m_current, data, length);
  }
  void textValue(uft::Value* out) { m_current.traversal()->textValue(out, m_current, 0, -1); }
  const Node& node() const { return m_current; }
  AttributeCursor* attributes() {
    m_cursor.reset(m_current);
    return &m_cursor;
  }

 private:
  const Node& m_root;
  Node m_current;
  uft::Value m_name;
  NodeAttributeCursor m_cursor;
};

}  // namespace

// Written with the tree writer rather than with the other defaults, as it is
// that writer's walk.
void Traversal::writeSubtree(const Node& root, TreeReceiver* receiver) {
  NodeSource source(root);
  writeNodes(source, receiver);
}

int writeTree(const Node& root, TreeReceiver* receiver) {
  if (Traversal* traversal = root.traversal()) {
    traversal->writeSubtree(root, receiver);
  } else {
    receiver->startDocument();
    receiver->endDocument();
  }
  return 1;
}

XMLWriter::Output::~Output() { std::free(m_data); }

void XMLWriter::Output::grow(size_t count) {
  size_t needed = uft::checkedSizeAdd(uft::checkedSizeAdd(m_size, count), 1);
  size_t capacity = m_capacity < 2048 ? 4096 : uft::checkedSizeMul(m_capacity, 2);
  if (capacity < needed) capacity = needed;
  void* grown = std::realloc(m_data, capacity);
  if (grown == nullptr) throw std::bad_alloc();
  m_data = static_cast<char*>(grown);
  m_capacity = capacity;
}

XMLWriter::XMLWriter()
    : m_defaultKey(uft::predefinedAtom(uft::atoms::k_xmlns)),
      m_emptyAtom(uft::predefinedAtom(uft::atoms::kEmptyString)) {
  bind(uft::String::atomFromCString("xml"), uft::predefinedAtom(uft::atoms::kNsXml));
}

void XMLWriter::bind(const uft::Value& key, const uft::Value& uri) {
  m_bindings.push_back(Binding{key, uri});
  m_boundByKey[key.word()].push_back(uri);
}

void XMLWriter::rename(const uft::Value& uri, const uft::Value& prefix) {
  auto& stack = m_renamedByURI[uri.word()];
  size_t depth = m_open.size();
  if (!stack.empty() && stack.back().depth == depth) return;
  stack.push_back(Renaming{depth, prefix, stem(prefix)});
  m_renamedURIs.push_back(uri);
}

void XMLWriter::popScope() {
  const OpenTag& tag = m_open.back();
  for (size_t i = tag.bindings; i < m_bindings.size(); ++i) {
    m_boundByKey[m_bindings[i].key.word()].pop_back();
  }
  for (size_t i = tag.renamings; i < m_renamedURIs.size(); ++i) {
    m_renamedByURI[m_renamedURIs[i].word()].pop_back();
  }
  m_bindings.resize(tag.bindings);
  m_renamedURIs.resize(tag.renamings);
  m_open.pop_back();
}

void XMLWriter::startDocument() { m_output.append("<?xml version=\"1.0\"?>"); }

void XMLWriter::characters(const uft::Value& text) {
  if (text.isNull()) return;
  appendEscaped(m_output, text, false);
}

void XMLWriter::characterBytes(const char* data, size_t length) {
  appendEscaped(m_output, data, length, false);
}

namespace {

// Appends bytes with a blank behind each byte at which needsBlank(bytes, i,
// length) says the text would end or break the markup.
template <class Rule>
void appendBroken(Output& out, const char* bytes, size_t length, Rule needsBlank) {
  for (size_t i = 0; i < length; ++i) {
    out.append(bytes[i]);
    if (needsBlank(bytes, i, length)) out.append(' ');
  }
}

// A comment cannot hold "--" or end with "-".
bool breaksComment(const char* bytes, size_t i, size_t length) {
  return bytes[i] == '-' && (i + 1 == length || bytes[i + 1] == '-');
}

// Instruction data cannot hold "?>".
bool breaksInstruction(const char* bytes, size_t i, size_t length) {
  return bytes[i] == '?' && i + 1 < length && bytes[i + 1] == '>';
}

}  // namespace

// A blank goes between where the text would break the comment.
void XMLWriter::comment(const uft::Value& text) {
  TextBytes body(text);
  commentBytes(body.data(), body.size());
}

void XMLWriter::commentBytes(const char* data, size_t length) {
  m_output.append("<!--");
  appendBroken(m_output, data, length, breaksComment);
  m_output.append("-->");
}

void XMLWriter::processingInstruction(const uft::Value& target, const uft::Value& data) {
  TextBytes body(data);
  processingInstructionBytes(target, body.data(), body.size());
}

// A blank goes between where the data would end the instruction.
void XMLWriter::processingInstructionBytes(const uft::Value& target, const char* data,
                                           size_t length) {
  m_output.append("<?");
  append(m_output, target);
  m_output.append(' ');
  appendBroken(m_output, data, length, breaksInstruction);
  m_output.append("?>");
}

void XMLWriter::startEntityReference(const uft::Value& name) {
  m_output.append('&');
  append(m_output, uft::QName::qualifiedName(name));
}

void XMLWriter::endEntityReference(const uft::Value&) { m_output.append(';'); }

const uft::Value* XMLWriter::boundURI(const uft::Value& key) const {
  if (m_lastBound == nullptr || key.word() != m_lastKey) {
    auto found = m_boundByKey.find(key.word());
    if (found == m_boundByKey.end()) return nullptr;
    m_lastKey = key.word();
    m_lastBound = &found->second;
  }
  return m_lastBound->empty() ? nullptr : &m_lastBound->back();
}

const uft::Value& XMLWriter::renamedPrefix(const uft::Value& namespaceURI,
                                           const uft::Value& prefix) const {
  if (m_renamedURIs.empty()) return prefix;
  auto found = m_renamedByURI.find(namespaceURI.word());
  if (found == m_renamedByURI.end() || found->second.empty()) return prefix;
  const Renaming& renamed = found->second.back();
  return renamed.stem == prefix ? renamed.prefix : prefix;
}

void XMLWriter::writeDeclaration(const uft::Value& key, const uft::Value& uri) {
  m_output.append(" xmlns");
  if (!isEmptyAtom(key) && key != m_defaultKey) {
    m_output.append(':');
    append(m_output, key);
  }
  m_output.append("=\"");
  appendEscaped(m_output, uri, true);
  m_output.append('"');
}

// One pair of a start tag: a namespace declaration (written unless the
// scope already has it; a prefix this tag binds to another URI is renamed) or
// an attribute with its escaped value.
void XMLWriter::writeAttribute(const uft::Value& name, const uft::Value& value) {
  const uft::Value& attributePrefix = uft::QName::prefix(name);
  const uft::Value& attributeLocal = uft::QName::localName(name);
  if (attributePrefix.isString() && uft::String::equalsCString(attributePrefix, kDefaultKey)) {
    uft::Value text = atomOf(value);
    uft::Value declared = atomOf(attributeLocal);
    const uft::Value* bound = boundURI(declared);
    if (bound != nullptr && *bound == text) return;
    size_t scope = m_open.empty() ? 0 : m_open.back().bindings;
    for (size_t i = scope; i < m_bindings.size(); ++i) {
      const Binding& binding = m_bindings[i];
      if (binding.key != declared || binding.uri == text) continue;
      std::string generated = bytesOf(declared) + kAutogen + std::to_string(m_counter++);
      declared = uft::String::atomFromBytes(generated.data(), generated.size());
      rename(text, declared);
      break;
    }
    bind(declared, text);
    writeDeclaration(declared, text);
    return;
  }
  m_output.append(' ');
  uft::Value uriHolder, prefixHolder;
  const uft::Value& attributeURI = atomIn(uft::QName::namespaceURI(name), m_emptyAtom, uriHolder);
  if (isEmptyAtom(attributeURI)) {
    append(m_output, uft::QName::qualifiedName(name));
  } else {
    append(m_output,
           renamedPrefix(attributeURI, atomIn(attributePrefix, m_emptyAtom, prefixHolder)));
    m_output.append(':');
    append(m_output, attributeLocal);
  }
  m_output.append("=\"");
  appendEscaped(m_output, value, true);
  m_output.append('"');
}

void XMLWriter::startElement(const Node&, const uft::Value& namespaceURI,
                             const uft::Value& localName, const uft::Value& prefix,
                             AttributeCursor* attributes) {
  uft::Value uriHolder, prefixHolder;
  const uft::Value& uri = atomIn(namespaceURI, m_emptyAtom, uriHolder);
  // Valid until the attributes below rename a prefix.
  const uft::Value* key = &m_defaultKey;
  bool declare = false;
  if (!isEmptyAtom(uri)) {
    const uft::Value& given = atomIn(prefix, m_emptyAtom, prefixHolder);
    key = &renamedPrefix(uri, isEmptyAtom(given) ? m_defaultKey : given);
    const uft::Value* bound = boundURI(*key);
    declare = bound == nullptr || *bound != uri;
  } else {
    // A name without namespace under a default namespace undeclares it.
    const uft::Value* bound = boundURI(m_defaultKey);
    declare = bound != nullptr && !isEmptyAtom(*bound);
  }
  m_output.append('<');
  bool prefixed = *key != m_defaultKey;
  if (prefixed) {
    append(m_output, *key);
    m_output.append(':');
  }
  append(m_output, localName);
  m_open.push_back(
      OpenTag{prefixed ? *key : uft::Value(), localName, m_bindings.size(), m_renamedURIs.size()});
  if (declare) {
    bind(*key, uri);
    writeDeclaration(*key, uri);
  }

  uft::Value name, value;
  while (attributes != nullptr && attributes->next(&name, &value)) writeAttribute(name, value);
  m_output.append('>');
}

// The end tag repeats the name its start tag wrote, renamed prefix included.
void XMLWriter::endElement(const uft::Value&, const uft::Value& localName, const uft::Value&) {
  m_output.append("</");
  if (m_open.empty()) {
    append(m_output, localName);
    m_output.append('>');
    return;
  }
  const OpenTag& tag = m_open.back();
  if (!tag.prefix.isNull()) {
    append(m_output, tag.prefix);
    m_output.append(':');
  }
  append(m_output, tag.localName);
  m_output.append('>');
  popScope();
}

void XMLWriter::getResult(uft::Value* out) const {
  *out = uft::String::fromBytes(m_output.data(), m_output.size());
}

}  // namespace mdom
