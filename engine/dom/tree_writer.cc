#include "dom/tree_writer.h"

#include <cstring>

#include "dom/attr_config.h"
#include "dom/dom_internal.h"
#include "dom/traversal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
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
  if (value.isString()) return value.atomize();
  TextBytes bytes(value);
  return uft::String::atomFromBytes(bytes.data(), bytes.size());
}

bool isEmptyAtom(const uft::Value& atom) { return uft::String::length(atom) == 0; }

// Appends a value's string form as it is.
void append(std::string& out, const uft::Value& text) {
  if (text.isString()) {
    out.append(uft::String::data(text), uft::String::length(text));
    return;
  }
  TextBytes bytes(text);
  out.append(bytes.data(), bytes.size());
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

// The bytes referenceFor answers for, in text and in attribute values, so
// that the others cost one table look-up.
struct Escaped {
  bool text[256] = {};
  bool attribute[256] = {};
  constexpr Escaped() {
    for (int c = 0; c < 256; ++c) {
      text[c] = referenceFor(static_cast<char>(c), false) != nullptr;
      attribute[c] = referenceFor(static_cast<char>(c), true) != nullptr;
    }
  }
};
constexpr Escaped kEscaped;

// The first byte at or after from that the table marks, else length. Eight
// bytes are tested with one branch, as most text has nothing to escape.
size_t nextEscaped(const bool* escaped, const char* text, size_t from, size_t length) {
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
void appendEscaped(std::string& out, const char* text, size_t length, bool attribute) {
  const bool* escaped = attribute ? kEscaped.attribute : kEscaped.text;
  size_t run = 0;
  for (size_t i = nextEscaped(escaped, text, 0, length); i < length;
       i = nextEscaped(escaped, text, i + 1, length)) {
    out.append(text + run, i - run);
    out += referenceFor(text[i], attribute);
    run = i + 1;
  }
  out.append(text + run, length - run);
}

void appendEscaped(std::string& out, const uft::Value& text, bool attribute) {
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
  uintptr_t xmlns = uft::predefinedAtomBareWord(uft::atoms::k_xmlns);
  for (intptr_t position = traversal->nextAttribute(m_element, -1, 0, &name, &value);
       position != 0; position = traversal->nextAttribute(m_element, -1, position, &name, &value)) {
    if (name == nullptr || value == nullptr || name->isNull() || value->isNull()) continue;
    const uft::Value& plainName = AttrConfig::plainName(*name);
    const uft::Value& prefix = uft::QName::prefix(plainName);
    const uft::Value& namespaceURI = uft::QName::namespaceURI(plainName);
    const uft::Value& localName = uft::QName::localName(plainName);
    bool declaration =
        (prefix.isString() && uft::String::equalsCString(prefix, kDefaultKey)) ||
        (isEmptyText(namespaceURI) && localName.isString() && localName.word() == xmlns);
    if (declaration) {
      m_declarations.emplace_back(localName, value->atomize());
      continue;
    }
    if (isEmptyText(namespaceURI)) {
      m_attributes.emplace_back(plainName, *value);
      continue;
    }
    uft::Value uri = namespaceURI.atomize();
    if (isEmptyText(prefix)) {
      // A namespaced name without prefix cannot be written as it is: give
      // it one, so that the namespace survives.
      uft::Value given = uft::String::atomFromCString(kAttributePrefix);
      needPrefix(given, uri);
      m_attributes.emplace_back(uft::QName::create(uri, given, localName), *value);
      continue;
    }
    needPrefix(prefix, uri);
    m_attributes.emplace_back(plainName, *value);
  }
}

void NodeAttributeCursor::reset(const Node& element) {
  m_element = element;
  m_attributes.clear();
  m_declarations.clear();
  m_nextDeclaration = 0;
  m_nextAttribute = 0;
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

int writeTree(const Node& root, TreeReceiver* receiver) {
  receiver->startDocument();
  Node current = root;
  Traversal* walker = root.traversal();
  int flags = kStepStart | kStepReportEntries | kStepReportEnds;
  NodeAttributeCursor cursor(root);
  while (walker != nullptr) {
    flags = walker->step(root, &current, flags);
    if (flags & (kStepDone | kStepLost)) break;
    Traversal* traversal = current.traversal();
    bool end = (flags & kStepFinished) != 0;
    uft::Value name, text;
    switch (nodeKind(traversal->nodeType(current))) {
      case kElementNode: {
        traversal->nodeName(&name, current);
        const uft::Value& uri = uft::QName::namespaceURI(name);
        const uft::Value& local = uft::QName::localName(name);
        const uft::Value& prefix = uft::QName::prefix(name);
        if (end) {
          receiver->endElement(uri, local, prefix);
        } else {
          cursor.reset(current);
          receiver->startElement(current, uri, local, prefix, &cursor);
        }
        break;
      }
      case kTextNode:
      case kCDATASectionNode: {
        if (end) break;
        const char* bytes;
        size_t length;
        if (traversal->textBytes(current, &bytes, &length)) {
          receiver->characterBytes(bytes, length);
          break;
        }
        traversal->textValue(&text, current, 0, -1);
        receiver->characters(text);
        break;
      }
      case kEntityReferenceNode:
        if (end) break;
        traversal->nodeName(&name, current);
        receiver->startEntityReference(name);
        receiver->endEntityReference(name);
        break;
      case kProcessingInstructionNode:
        if (end) break;
        traversal->nodeName(&name, current);
        traversal->textValue(&text, current, 0, -1);
        receiver->processingInstruction(uft::QName::localName(name), text);
        break;
      case kCommentNode:
        if (end) break;
        traversal->textValue(&text, current, 0, -1);
        receiver->comment(text);
        break;
      default:
        break;
    }
  }
  receiver->endDocument();
  return 1;
}

XMLWriter::XMLWriter() : m_defaultKey(uft::predefinedAtom(uft::atoms::k_xmlns)) {
  m_scopes.emplace_back();
  m_renamings.emplace_back();
  bind(uft::String::atomFromCString("xml"), uft::predefinedAtom(uft::atoms::kNsXml));
}

void XMLWriter::bind(const uft::Value& key, const uft::Value& uri) {
  m_scopes.back().push_back(Binding{key, uri});
  m_boundByKey[key.word()].push_back(uri);
}

void XMLWriter::rename(const uft::Value& uri, const uft::Value& prefix) {
  auto& stack = m_renamedByURI[uri.word()];
  size_t depth = m_renamings.size();
  if (!stack.empty() && stack.back().depth == depth) return;
  stack.push_back(Renaming{depth, prefix, stem(prefix)});
  m_renamings.back().push_back(uri);
  ++m_renamingsInForce;
}

void XMLWriter::popScope() {
  for (const auto& binding : m_scopes.back()) m_boundByKey[binding.key.word()].pop_back();
  for (const auto& uri : m_renamings.back()) m_renamedByURI[uri.word()].pop_back();
  m_renamingsInForce -= m_renamings.back().size();
  m_scopes.pop_back();
  m_renamings.pop_back();
}

void XMLWriter::startDocument() { m_output += "<?xml version=\"1.0\"?>"; }

void XMLWriter::characters(const uft::Value& text) {
  if (text.isNull()) return;
  appendEscaped(m_output, text, false);
}

void XMLWriter::characterBytes(const char* data, size_t length) {
  appendEscaped(m_output, data, length, false);
}

// A comment cannot hold "--" or end with "-": a blank goes between.
void XMLWriter::comment(const uft::Value& text) {
  m_output += "<!--";
  std::string body = bytesOf(text);
  for (size_t i = 0; i < body.size(); ++i) {
    m_output += body[i];
    bool dash = body[i] == '-';
    if (dash && (i + 1 == body.size() || body[i + 1] == '-')) m_output += ' ';
  }
  m_output += "-->";
}

// Data cannot hold "?>": a blank goes between.
void XMLWriter::processingInstruction(const uft::Value& target, const uft::Value& data) {
  m_output += "<?";
  m_output += bytesOf(target);
  m_output += ' ';
  std::string body = bytesOf(data);
  for (size_t i = 0; i < body.size(); ++i) {
    m_output += body[i];
    if (body[i] == '?' && i + 1 < body.size() && body[i + 1] == '>') m_output += ' ';
  }
  m_output += "?>";
}

void XMLWriter::startEntityReference(const uft::Value& name) {
  m_output += '&';
  m_output += bytesOf(uft::QName::qualifiedName(name));
}

void XMLWriter::endEntityReference(const uft::Value&) { m_output += ';'; }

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
  if (m_renamingsInForce == 0) return prefix;
  auto found = m_renamedByURI.find(namespaceURI.word());
  if (found == m_renamedByURI.end() || found->second.empty()) return prefix;
  const Renaming& renamed = found->second.back();
  return renamed.stem == prefix ? renamed.prefix : prefix;
}

void XMLWriter::writeDeclaration(const uft::Value& key, const uft::Value& uri) {
  m_output += " xmlns";
  if (!isEmptyAtom(key) && key != m_defaultKey) {
    m_output += ':';
    append(m_output, key);
  }
  m_output += "=\"";
  appendEscaped(m_output, uri, true);
  m_output += '"';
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
    for (const auto& binding : m_scopes.back()) {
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
  m_output += ' ';
  uft::Value attributeURI = atomOf(uft::QName::namespaceURI(name));
  if (isEmptyAtom(attributeURI)) {
    append(m_output, uft::QName::qualifiedName(name));
  } else {
    append(m_output, renamedPrefix(attributeURI, atomOf(attributePrefix)));
    m_output += ':';
    append(m_output, attributeLocal);
  }
  m_output += "=\"";
  appendEscaped(m_output, value, true);
  m_output += '"';
}

void XMLWriter::startElement(const Node&, const uft::Value& namespaceURI,
                             const uft::Value& localName, const uft::Value& prefix,
                             AttributeCursor* attributes) {
  uft::Value uri = atomOf(namespaceURI);
  uft::Value key = m_defaultKey;
  bool declare = false;
  if (!isEmptyAtom(uri)) {
    uft::Value given = atomOf(prefix);
    key = renamedPrefix(uri, isEmptyAtom(given) ? m_defaultKey : given);
    const uft::Value* bound = boundURI(key);
    declare = bound == nullptr || *bound != uri;
  } else {
    // A name without namespace under a default namespace undeclares it.
    const uft::Value* bound = boundURI(m_defaultKey);
    declare = bound != nullptr && !isEmptyAtom(*bound);
  }
  OpenTag tag{key != m_defaultKey ? key : uft::Value(), localName};
  m_output += '<';
  if (!tag.prefix.isNull()) {
    append(m_output, tag.prefix);
    m_output += ':';
  }
  append(m_output, localName);
  m_scopes.emplace_back();
  m_renamings.emplace_back();
  if (declare) {
    bind(key, uri);
    writeDeclaration(key, uri);
  }
  m_openNames.push_back(std::move(tag));

  uft::Value name, value;
  while (attributes != nullptr && attributes->next(&name, &value)) writeAttribute(name, value);
  m_output += '>';
}

// The end tag repeats the name its start tag wrote, renamed prefix included.
void XMLWriter::endElement(const uft::Value&, const uft::Value& localName, const uft::Value&) {
  m_output += "</";
  if (m_openNames.empty()) {
    append(m_output, localName);
    m_output += '>';
    return;
  }
  const OpenTag& tag = m_openNames.back();
  if (!tag.prefix.isNull()) {
    append(m_output, tag.prefix);
    m_output += ':';
  }
  append(m_output, tag.localName);
  m_output += '>';
  m_openNames.pop_back();
  popScope();
}

void XMLWriter::getResult(uft::Value* out) const {
  *out = uft::String::fromBytes(m_output.data(), m_output.size());
}

}  // namespace mdom
