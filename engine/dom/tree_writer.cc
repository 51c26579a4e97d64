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

// A generated prefix cut before its "_autogen_" part.
std::string stem(const std::string& generated) {
  size_t at = generated.find(kAutogen);
  return at == std::string::npos ? generated : generated.substr(0, at);
}

// The reference a character is written as, or null when it is written as
// it is. Markup characters always; in attribute values the quotation mark
// and the white-space characters that parsing would normalise too; a
// carriage return in text as well.
const char* referenceFor(char c, bool attribute) {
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

// Which bytes referenceFor may answer for (the same in text and in
// attribute values), so that the others cost one table look-up.
struct MaybeEscaped {
  bool bytes[256] = {};
  constexpr MaybeEscaped() {
    for (char c : {'&', '<', '>', '"', '\t', '\n', '\r'}) bytes[static_cast<unsigned char>(c)] = true;
  }
};
constexpr MaybeEscaped kMaybeEscaped;

// Appends the text escaped: the runs between references in one piece.
void appendEscaped(std::string& out, const char* text, size_t length, bool attribute) {
  size_t run = 0;
  for (size_t i = 0; i < length; ++i) {
    if (!kMaybeEscaped.bytes[static_cast<unsigned char>(text[i])]) continue;
    const char* reference = referenceFor(text[i], attribute);
    if (reference == nullptr) continue;
    out.append(text + run, i - run);
    out += reference;
    run = i + 1;
  }
  out.append(text + run, length - run);
}

void appendEscaped(std::string& out, const std::string& text, bool attribute) {
  appendEscaped(out, text.data(), text.size(), attribute);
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

int writeTree(const Node& root, TreeReceiver* receiver) {
  receiver->startDocument();
  Node current = root;
  Traversal* walker = root.traversal();
  int flags = kStepStart | kStepReportEntries | kStepReportEnds;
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
          NodeAttributeCursor cursor(current);
          receiver->startElement(current, uri, local, prefix, &cursor);
        }
        break;
      }
      case kTextNode:
      case kCDATASectionNode:
        if (end) break;
        traversal->textValue(&text, current, 0, -1);
        receiver->characters(text);
        break;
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

XMLWriter::XMLWriter() {
  m_scopes.emplace_back();
  m_renamings.emplace_back();
  bind("xml", bytesOf(uft::predefinedAtom(uft::atoms::kNsXml)));
}

void XMLWriter::bind(const std::string& key, const std::string& uri) {
  m_scopes.back().emplace_back(key, uri);
  m_boundByKey[key].push_back(uri);
}

void XMLWriter::rename(const std::string& uri, const std::string& prefix) {
  auto& stack = m_renamedByURI[uri];
  size_t depth = m_renamings.size();
  if (!stack.empty() && stack.back().first == depth) return;
  stack.emplace_back(depth, prefix);
  m_renamings.back().emplace_back(uri, prefix);
}

void XMLWriter::popScope() {
  for (const auto& binding : m_scopes.back()) m_boundByKey[binding.first].pop_back();
  for (const auto& renaming : m_renamings.back()) m_renamedByURI[renaming.first].pop_back();
  m_scopes.pop_back();
  m_renamings.pop_back();
}

void XMLWriter::startDocument() { m_output += "<?xml version=\"1.0\"?>"; }

void XMLWriter::characters(const uft::Value& text) {
  if (text.isNull()) return;
  TextBytes bytes(text);
  appendEscaped(m_output, bytes.data(), bytes.size(), false);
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

const std::string* XMLWriter::boundURI(const std::string& key) const {
  auto found = m_boundByKey.find(key);
  if (found == m_boundByKey.end() || found->second.empty()) return nullptr;
  return &found->second.back();
}

std::string XMLWriter::renamedPrefix(const std::string& namespaceURI,
                                     const std::string& prefix) const {
  auto found = m_renamedByURI.find(namespaceURI);
  if (found == m_renamedByURI.end() || found->second.empty()) return prefix;
  const std::string& renamed = found->second.back().second;
  return stem(renamed) == prefix ? renamed : prefix;
}

void XMLWriter::writeDeclaration(const std::string& key, const std::string& uri) {
  m_output += key.empty() || key == kDefaultKey ? " xmlns" : " xmlns:" + key;
  m_output += "=\"";
  appendEscaped(m_output, uri, true);
  m_output += '"';
}

// One pair of a start tag: a namespace declaration (written unless the
// scope already has it; a prefix this tag binds to another URI is renamed) or
// an attribute with its escaped value.
void XMLWriter::writeAttribute(const uft::Value& name, const uft::Value& value) {
  std::string attributePrefix = bytesOf(uft::QName::prefix(name));
  std::string attributeURI = bytesOf(uft::QName::namespaceURI(name));
  std::string attributeLocal = bytesOf(uft::QName::localName(name));
  if (attributePrefix == kDefaultKey) {
    std::string text = bytesOf(value);
    std::string declared = attributeLocal;
    const std::string* bound = boundURI(declared);
    if (bound != nullptr && *bound == text) return;
    for (const auto& binding : m_scopes.back()) {
      if (binding.first != declared || binding.second == text) continue;
      declared += kAutogen + std::to_string(m_counter++);
      rename(text, declared);
      break;
    }
    bind(declared, text);
    writeDeclaration(declared, text);
    return;
  }
  m_output += ' ';
  if (attributeURI.empty()) {
    m_output += bytesOf(uft::QName::qualifiedName(name));
  } else {
    m_output += renamedPrefix(attributeURI, attributePrefix) + ":" + attributeLocal;
  }
  m_output += "=\"";
  TextBytes text(value);
  appendEscaped(m_output, text.data(), text.size(), true);
  m_output += '"';
}

void XMLWriter::startElement(const Node&, const uft::Value& namespaceURI,
                             const uft::Value& localName, const uft::Value& prefix,
                             AttributeCursor* attributes) {
  std::string uri = bytesOf(namespaceURI);
  std::string local = bytesOf(localName);
  std::string tag = local;
  std::string key;
  bool declare = false;
  if (!uri.empty()) {
    std::string given = bytesOf(prefix);
    key = renamedPrefix(uri, given.empty() ? kDefaultKey : given);
    if (key != kDefaultKey) tag = key + ":" + local;
    const std::string* bound = boundURI(key);
    declare = bound == nullptr || *bound != uri;
  } else {
    // A name without namespace under a default namespace undeclares it.
    key = kDefaultKey;
    const std::string* bound = boundURI(kDefaultKey);
    declare = bound != nullptr && !bound->empty();
  }
  m_output += '<';
  m_output += tag;
  m_scopes.emplace_back();
  m_renamings.emplace_back();
  if (declare) {
    bind(key, uri);
    writeDeclaration(key, uri);
  }
  m_openNames.push_back(tag);

  uft::Value name, value;
  while (attributes != nullptr && attributes->next(&name, &value)) writeAttribute(name, value);
  m_output += '>';
}

// The end tag repeats the name its start tag wrote, renamed prefix included.
void XMLWriter::endElement(const uft::Value&, const uft::Value& localName, const uft::Value&) {
  m_output += "</";
  m_output += m_openNames.empty() ? bytesOf(localName) : m_openNames.back();
  m_output += '>';
  if (m_openNames.empty()) return;
  m_openNames.pop_back();
  popScope();
}

void XMLWriter::getResult(uft::Value* out) const {
  *out = uft::String::fromBytes(m_output.data(), m_output.size());
}

}  // namespace mdom
