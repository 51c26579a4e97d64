#include "dom/korvel_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <utility>
#include <vector>

#include "dom/data_sink.h"
#include "dom/korvel_builder.h"
#include "dom/korvel_store.h"
#include "dom/parse_error.h"
#include "foundation/buffer.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/runtime.h"
#include "foundation/string.h"
#include "foundation/url.h"

namespace mdom {

namespace {

// Error names by code; codes 1 to 26 are expat's own codes in their
// published order.
constexpr std::array<const char*, 32> kErrorNames = {
    nullptr,
    "E_XML_OUT_OF_MEMORY",
    "E_XML_SYNTAX_ERROR",
    "E_XML_NO_ELEMENT_FOUND",
    "E_XML_NOT_WELL_FORMED",
    "E_XML_UNCLOSED_TOKEN",
    "E_XML_PARTIAL_CHARACTER",
    "E_XML_MISMATCHED_TAG",
    "E_XML_DUPLICATE_ATTRIBUTE",
    "E_XML_JUNK_AFTER_DOCUMENT_ELEMENT",
    "E_XML_ILLEGAL_PARAMETER_ENTITY_REFERENCE",
    "E_XML_UNDEFINED_ENTITY",
    "E_XML_RECURSIVE_ENTITY_REFERENCE",
    "E_XML_ASYNCHRONOUS_ENTITY",
    "E_XML_REFERENCE_TO_INVALID_CHARACTER_NUMBER",
    "E_XML_REFERENCE_TO_BINARY_ENTITY",
    "E_XML_REFERENCE_TO_EXTERNAL_ENTITY_IN_ATTRIBUTE",
    "E_XML_XML_DECLARATION_NOT_AT_START_OF_EXTERNAL_ENTITY",
    "E_XML_UNKNOWN_ENCODING",
    "E_XML_INCORRECT_ENCODING_SPECIFIED",
    "E_XML_UNCLOSED_CDATA_SECTION",
    "E_XML_ERROR_IN_PROCESSING_EXTERNAL_ENTITY_REFERENCE",
    "E_XML_DOCUMENT_IS_NOT_STANDALONE",
    "E_XML_UNEXPECTED_PARSER_STATE",
    "E_XML_ENTITY_DECLARED_IN_PARAMETER_ENTITY",
    "E_XML_REQUESTED_FEATURE_REQUIRES_XML_DTD",
    "E_XML_SETTING_CHANGE_AFTER_START",
    "E_XML_UNEXPECTED_DOCTYPE_NAME",
    "E_XML_USER_HANDLER_ERROR",
    "E_XML_UNBOUND_PREFIX",
    "E_XML_TOO_DEEP_NESTING",
    "E_XML_AMPLIFICATION_LIMIT_BREACH",
};
static_assert(XML_ERROR_CANT_CHANGE_FEATURE_ONCE_PARSING == 26,
              "expat's first 26 codes keep their published order");

constexpr int kErrorOutOfMemory = 1;
// Well-formedness errors that expat's namespace mode would report.
constexpr int kErrorNotWellFormed = 4;
constexpr int kErrorDuplicateAttribute = 8;
// The largest piece of a write handed to expat at once.
constexpr int kWriteSlice = 64 << 10;
// Nested external entities read through the resolver.
constexpr int kMaxEntityDepth = 16;

// The code of the table for an expat error.
int tableCode(XML_Error error) {
  if (error >= XML_ERROR_NO_MEMORY && error <= XML_ERROR_CANT_CHANGE_FEATURE_ONCE_PARSING)
    return static_cast<int>(error);
  if (error == XML_ERROR_UNBOUND_PREFIX) return kErrorUnboundPrefix;
  if (error == XML_ERROR_AMPLIFICATION_LIMIT_BREACH) return kErrorAmplification;
  return 0;
}

// "xmlns" or "xmlns:prefix".
bool isNamespaceDeclaration(const char* attribute) {
  return attribute[0] == 'x' && std::strncmp(attribute, "xmlns", 5) == 0 &&
         (attribute[5] == 0 || attribute[5] == ':');
}

const uft::Value& emptyAtom() {
  static const uft::Value kEmpty = uft::predefinedAtom(uft::atoms::kEmptyString);
  return kEmpty;
}

// The reserved names of Namespaces in XML: "xml" is bound to its namespace
// only (and may be declared so), nothing else is bound to that namespace,
// and neither the prefix "xmlns" nor its namespace is ever declared.
bool isAllowedBinding(const uft::Value& prefix, const uft::Value& uri) {
  bool xmlPrefix = prefix.atomIndex() == uft::atoms::k_xml;
  bool xmlURI = uri.atomIndex() == uft::atoms::kNsXml;
  if (xmlPrefix || xmlURI) return xmlPrefix && xmlURI;
  return prefix.atomIndex() != uft::atoms::k_xmlns && uri.atomIndex() != uft::atoms::kNsXmlns;
}

// Whether two attribute names of one element are the same name once
// resolved (two prefixes bound to one URI). expat has refused names that
// are the same as written, and a prefix is never bound to no namespace, so
// only two names in a namespace can clash. Sorting keeps the check n log n
// for elements with very many attributes.
bool hasDuplicateName(const std::vector<uft::Value>& namesAndValues) {
  size_t qualified = 0;
  for (size_t i = 0; i < namesAndValues.size(); i += 2) {
    // An unprefixed name is a plain atom: no look-up needed.
    const uft::Value& name = namesAndValues[i];
    if (!name.isString() && !uft::QName::namespaceURI(name).isNull()) ++qualified;
  }
  if (qualified < 2) return false;
  std::vector<std::pair<uintptr_t, uintptr_t>> keys;
  keys.reserve(qualified);
  for (size_t i = 0; i < namesAndValues.size(); i += 2) {
    const uft::Value& name = namesAndValues[i];
    const uft::Value& uri = uft::QName::namespaceURI(name);
    if (!uri.isNull()) keys.emplace_back(uri.word(), uft::QName::localName(name).word());
  }
  std::sort(keys.begin(), keys.end());
  return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// The interned atom of a byte range (no string is made for text that is
// already an atom).
uft::Value internBytes(const char* bytes, size_t length) {
  return uft::String::atomFromBytes(bytes, length);
}

constexpr size_t kInitialNameSlots = 64;  // a power of two

// FNV-1a over the NUL-terminated bytes of text (when kLimited, stopping
// after limit bytes); finds the length (limit + 1 when longer) and the first
// colon on the way.
template <bool kLimited>
uint32_t hashText(const char* text, size_t limit, size_t* length, int32_t* colon) {
  uint32_t hash = 2166136261u;
  *colon = -1;
  size_t i = 0;
  for (; text[i] != 0; ++i) {
    if (kLimited && i == limit) {
      ++i;
      break;
    }
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ':' && *colon < 0) *colon = static_cast<int32_t>(i);
    hash = (hash ^ c) * 16777619u;
  }
  *length = i;
  return hash;
}

// Whether two byte ranges of one length are equal; names are short, so a
// loop beats a library call.
bool sameBytes(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

const char* korvelErrorName(int code) {
  if (code >= 1 && code < static_cast<int>(kErrorNames.size())) return kErrorNames[code];
  return "E_XML_NOT_WELL_FORMED";
}

KorvelParser::KorvelParser(KorvelBuilder* builder)
    : m_parser(XML_ParserCreate(nullptr)),
      m_builder(builder),
      m_nameSlots(kInitialNameSlots, -1) {
  m_names.reserve(kInitialNameSlots / 2);
  XML_SetUserData(m_parser, this);
  XML_SetBase(m_parser, "korvelXML");
  XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_ALWAYS);
  XML_SetElementHandler(m_parser, onStartElement, onEndElement);
  XML_SetCharacterDataHandler(m_parser, onCharacters);
  XML_SetProcessingInstructionHandler(m_parser, onProcessingInstruction);
  XML_SetCommentHandler(m_parser, onComment);
  XML_SetDoctypeDeclHandler(m_parser, onStartDoctype, onEndDoctype);
  XML_SetExternalEntityRefHandler(m_parser, onExternalEntity);
}

KorvelParser::~KorvelParser() { XML_ParserFree(m_parser); }

bool KorvelParser::parse(const char* bytes, int length, bool isFinal, ParseError* error) {
  // expat copies each write into a buffer of its own: a large write goes in
  // slices, so that the buffer stays small and the cost linear in the size.
  XML_Status status = XML_STATUS_OK;
  do {
    int slice = std::min(length, kWriteSlice);
    bool last = slice == length;
    status = XML_Parse(m_parser, bytes, slice, last && isFinal ? XML_TRUE : XML_FALSE);
    bytes += slice;
    length -= slice;
  } while (status != XML_STATUS_ERROR && length > 0);
  if (status != XML_STATUS_ERROR) return true;
  XML_Error expatError = XML_GetErrorCode(m_parser);
  bool aborted = expatError == XML_ERROR_ABORTED && m_abortCode != 0;
  int code = aborted ? m_abortCode : tableCode(expatError);
  if (error != nullptr) {
    XML_Size line = aborted ? m_abortLine : XML_GetCurrentLineNumber(m_parser);
    XML_Size column = aborted ? m_abortColumn : XML_GetCurrentColumnNumber(m_parser);
    char message[160];
    std::snprintf(message, sizeof message, "%s %lu %lu", korvelErrorName(code),
                  static_cast<unsigned long>(line), static_cast<unsigned long>(column));
    *error = ParseError(uft::String::fromCString(message));
  }
  return false;
}

void KorvelParser::abort(int code) {
  if (m_abortCode == 0) {
    m_abortCode = code;
    // Where the refused event starts: expat's position moves on after it.
    m_abortLine = XML_GetCurrentLineNumber(m_parser);
    m_abortColumn = XML_GetCurrentColumnNumber(m_parser);
  }
  XML_StopParser(m_parser, XML_FALSE);
}

int32_t KorvelParser::nameEntry(const char* name) {
  size_t length;
  int32_t colon;
  uint32_t hash = hashText<false>(name, 0, &length, &colon);
  size_t mask = m_nameSlots.size() - 1;
  size_t slot = hash & mask;
  for (; m_nameSlots[slot] >= 0; slot = (slot + 1) & mask) {
    int32_t index = m_nameSlots[slot];
    const NameEntry& entry = m_names[static_cast<size_t>(index)];
    if (entry.hash == hash && entry.bytes.size() == length && sameBytes(entry.bytes.data(), name, length))
      return index;
  }
  NameEntry entry;
  entry.bytes.assign(name, length);
  entry.hash = hash;
  entry.colon = colon;
  const char* local = colon >= 0 ? name + colon + 1 : name;
  entry.localName = internBytes(local, length - static_cast<size_t>(local - name));
  entry.prefix = colon >= 0 ? internBytes(name, static_cast<size_t>(colon)) : emptyAtom();
  auto index = static_cast<int32_t>(m_names.size());
  m_names.push_back(std::move(entry));
  m_nameSlots[slot] = index;
  if (m_names.size() * 2 > m_nameSlots.size()) {
    // Half full at most: rehash into twice the slots.
    m_nameSlots.assign(m_nameSlots.size() * 2, -1);
    mask = m_nameSlots.size() - 1;
    for (size_t i = 0; i < m_names.size(); ++i) {
      size_t at = m_names[i].hash & mask;
      while (m_nameSlots[at] >= 0) at = (at + 1) & mask;
      m_nameSlots[at] = static_cast<int32_t>(i);
    }
  }
  return index;
}

uft::Value KorvelParser::attributeValue(const char* text) {
  size_t length;
  int32_t colon;
  uint32_t hash = hashText<true>(text, kLongestSharedValue, &length, &colon);
  if (length > kLongestSharedValue) return uft::String::fromCString(text);
  if (m_values.empty()) m_values.resize(kValueSlots);
  ValueSlot& slot = m_values[hash & (kValueSlots - 1)];
  if (slot.hash == hash && slot.length == length && !slot.value.isNull() &&
      sameBytes(uft::String::data(slot.value), text, length))
    return slot.value;
  uft::Value made = uft::String::fromBytes(text, length);
  slot.hash = hash;
  slot.length = static_cast<uint32_t>(length);
  slot.value = made;
  return made;
}

uft::Value KorvelParser::resolvePrefix(const uft::Value& prefix, std::vector<Binding>* decls) {
  for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it) {
    if (it->prefix == prefix) return it->uri;
  }
  switch (prefix.atomIndex()) {
    case uft::atoms::k_xml:  // bound by definition, never declared
      return uft::predefinedAtom(uft::atoms::kNsXml);
    case uft::atoms::k_xlink:
    case uft::atoms::k_svg: {
      uft::Value uri = uft::predefinedAtom(
          prefix.atomIndex() == uft::atoms::k_xlink ? uft::atoms::kNsXlink : uft::atoms::kNsSvg);
      decls->push_back(Binding{prefix, uri});
      m_bindings.push_back(Binding{prefix, uri});
      bindingsChanged();
      return uri;
    }
    default:
      return uft::Value();
  }
}

bool KorvelParser::declareNamespaces(const char** atts, std::vector<Binding>* decls) {
  for (const char** a = atts; *a != nullptr; a += 2) {
    const char* attribute = a[0];
    if (!isNamespaceDeclaration(attribute)) continue;
    bool prefixed = attribute[5] == ':';
    uft::Value prefix =
        prefixed ? internBytes(attribute + 6, std::strlen(attribute + 6)) : emptyAtom();
    uft::Value uri = internBytes(a[1], std::strlen(a[1]));
    if (prefixed && (uri == emptyAtom() || prefix == emptyAtom())) {
      abort(kErrorNotWellFormed);  // a prefix cannot be undeclared
      return false;
    }
    if (!isAllowedBinding(prefix, uri)) {
      abort(kErrorNotWellFormed);
      return false;
    }
    decls->push_back(Binding{prefix, uri});
    m_bindings.push_back(Binding{prefix, uri});
    bindingsChanged();
  }
  return true;
}

void KorvelParser::declareRootNamespace(const char* name, std::vector<Binding>* decls) {
  EntityResolver* resolver = m_builder->m_resolver;
  if (resolver == nullptr || std::strchr(name, ':') != nullptr) return;
  for (const Binding& decl : *decls) {
    if (decl.prefix == emptyAtom()) return;
  }
  uft::Value uri;
  resolver->rootNamespace(&uri, internBytes(name, std::strlen(name)));
  if (!uri.isString() || uri == emptyAtom()) return;
  decls->push_back(Binding{emptyAtom(), uri});
  m_bindings.push_back(Binding{emptyAtom(), uri});
  bindingsChanged();
}

bool KorvelParser::resolveName(const char* name, bool isElement, std::vector<Binding>* decls,
                               uft::Value* out) {
  int32_t index = nameEntry(name);
  const NameEntry* entry = &m_names[static_cast<size_t>(index)];
  bool prefixed = entry->colon >= 0;
  // A prefixed name needs both parts (":a", "a:" and ":" are not qualified
  // names, and could never be written back).
  if (prefixed && (entry->colon == 0 ||
                   static_cast<size_t>(entry->colon) + 1 == entry->bytes.size())) {
    abort(kErrorNotWellFormed);
    return false;
  }
  if (!prefixed && !isElement) {
    *out = entry->localName;  // unprefixed attributes are in no namespace
    return true;
  }
  if ((isElement ? entry->elementEpoch : entry->attributeEpoch) == m_bindingEpoch) {
    *out = isElement ? entry->element : entry->attribute;
    return true;
  }
  uft::Value prefix = entry->prefix;
  uft::Value uri = resolvePrefix(prefix, decls);
  if (uri.isNull()) {
    if (prefixed) {
      abort(kErrorUnboundPrefix);
      return false;
    }
    uri = emptyAtom();
  }
  *out = uft::QName::create(uri, prefix, entry->localName);
  // Made under the bindings in force now (resolving may have bound a fixed
  // prefix).
  NameEntry& made = m_names[static_cast<size_t>(index)];
  (isElement ? made.elementEpoch : made.attributeEpoch) = m_bindingEpoch;
  (isElement ? made.element : made.attribute) = *out;
  return true;
}

void KorvelParser::startElement(const char* name, const char** atts) {
  m_scopes.push_back(static_cast<uint32_t>(m_bindings.size()));
  std::vector<Binding>& decls = m_declarations;
  decls.clear();
  uft::Value elementName;
  if (!declareNamespaces(atts, &decls)) return;
  if (m_scopes.size() == 1) declareRootNamespace(name, &decls);
  if (!resolveName(name, true, &decls, &elementName)) return;
  // Resolving attribute names may bind a fixed prefix, which this element
  // then declares too: the declaration attributes are made afterwards.
  std::vector<uft::Value>& plain = m_attributeScratch;
  plain.clear();
  for (const char** a = atts; *a != nullptr; a += 2) {
    if (isNamespaceDeclaration(a[0])) continue;
    uft::Value attributeName;
    if (!resolveName(a[0], false, &decls, &attributeName)) return;
    plain.push_back(std::move(attributeName));
    plain.push_back(attributeValue(a[1]));
  }
  // Two prefixes bound to one URI can name one attribute twice.
  if (hasDuplicateName(plain)) {
    abort(kErrorDuplicateAttribute);
    return;
  }
  // Declarations first, then the other attributes.
  const std::vector<uft::Value>* attributes = &plain;
  if (!decls.empty()) {
    std::vector<uft::Value>& all = m_declaredScratch;
    all.clear();
    all.reserve(2 * decls.size() + plain.size());
    uft::Value xmlnsURI = uft::predefinedAtom(uft::atoms::kNsXmlns);
    uft::Value xmlnsPrefix = uft::predefinedAtom(uft::atoms::k_xmlns);
    for (const Binding& decl : decls) {
      all.push_back(uft::QName::create(
          xmlnsURI, xmlnsPrefix, decl.prefix == emptyAtom() ? xmlnsPrefix : decl.prefix));
      all.push_back(decl.uri);
    }
    all.insert(all.end(), std::make_move_iterator(plain.begin()),
               std::make_move_iterator(plain.end()));
    attributes = &all;
  }
  int declarations = static_cast<int>(decls.size());
  if (declarations > kKorvelMaxDataLength) {
    abort(kErrorUserHandler);
  } else if (m_builder->startElement(elementName, attributes->data(), static_cast<int>(attributes->size() / 2),
                                       declarations) < 0) {
    abort(kErrorTooDeep);  // the builder refuses only elements past kKorvelMaxDepth
  }
  plain.clear();
  m_declaredScratch.clear();
}

void KorvelParser::endElement() {
  m_builder->endElement();
  if (m_scopes.empty()) return;
  if (m_bindings.size() != m_scopes.back()) {
    m_bindings.resize(m_scopes.back());
    bindingsChanged();
  }
  m_scopes.pop_back();
}

int KorvelParser::externalEntity(XML_Parser parser, const char* systemId, const char* publicId) {
  EntityResolver* resolver = m_builder->m_resolver;
  if (resolver == nullptr || systemId == nullptr || m_entityDepth >= kMaxEntityDepth)
    return XML_STATUS_OK;
  uft::Value savedBase = m_builder->m_baseURL;
  uft::Value reference = uft::URL::parse(uft::String::fromCString(systemId));
  uft::Value base = savedBase;
  if (!base.isNull() && uft::URL::fromValue(base) == nullptr) base = uft::URL::parse(base);
  m_builder->m_baseURL = base.isNull() ? reference : uft::URL::resolve(base, reference);
  uft::Value result;
  resolver->resolve(&result, publicId ? uft::String::fromCString(publicId) : uft::Value(),
                    m_builder->m_baseURL);
  if (!result.isNull()) {
    XML_Parser entityParser = XML_ExternalEntityParserCreate(parser, nullptr, nullptr);
    if (entityParser != nullptr) {
      ++m_entityDepth;
      // The whole entity is one final chunk, so that a declaration at its
      // very end is read too; its errors are ignored.
      if (uft::Buffer::isBuffer(result)) {
        uft::Buffer::pin(result);
        XML_Parse(entityParser, reinterpret_cast<const char*>(uft::Buffer::data(result)),
                  static_cast<int>(uft::Buffer::length(result)), XML_TRUE);
        uft::Buffer::unpin(result);
      } else {
        uft::Value text = result.toString();
        XML_Parse(entityParser, uft::stringBytes(text.block()),
                  static_cast<int>(uft::stringLength(text.block())), XML_TRUE);
      }
      --m_entityDepth;
      XML_ParserFree(entityParser);
    }
  }
  m_builder->m_baseURL = savedBase;
  return XML_STATUS_OK;
}

// No exception may cross expat's C frames: a failure inside a handler
// (memory exhausted) stops the parse with E_XML_OUT_OF_MEMORY instead.
template <typename Body>
void KorvelParser::guarded(void* data, Body&& body) {
  auto* self = static_cast<KorvelParser*>(data);
  try {
    body(self);
  } catch (const std::exception&) {
    self->abort(kErrorOutOfMemory);
  }
}

void XMLCALL KorvelParser::onStartElement(void* data, const XML_Char* name, const XML_Char** atts) {
  guarded(data, [&](KorvelParser* self) { self->startElement(name, atts); });
}

void XMLCALL KorvelParser::onEndElement(void* data, const XML_Char*) {
  guarded(data, [](KorvelParser* self) { self->endElement(); });
}

void XMLCALL KorvelParser::onCharacters(void* data, const XML_Char* text, int length) {
  guarded(data, [&](KorvelParser* self) { self->m_builder->characters(text, length); });
}

void XMLCALL KorvelParser::onProcessingInstruction(void* data, const XML_Char* target,
                                                   const XML_Char* text) {
  guarded(data, [&](KorvelParser* self) {
    if (!self->m_builder->processingInstruction(target, text)) self->abort(kErrorUserHandler);
  });
}

void XMLCALL KorvelParser::onComment(void* data, const XML_Char* text) {
  guarded(data, [&](KorvelParser* self) {
    if (!self->m_builder->comment(text)) self->abort(kErrorUserHandler);
  });
}

void XMLCALL KorvelParser::onStartDoctype(void*, const XML_Char*, const XML_Char*, const XML_Char*,
                                          int) {}

void XMLCALL KorvelParser::onEndDoctype(void*) {}

int XMLCALL KorvelParser::onExternalEntity(XML_Parser parser, const XML_Char*, const XML_Char*,
                                           const XML_Char* systemId, const XML_Char* publicId) {
  int status = XML_STATUS_OK;
  guarded(XML_GetUserData(parser),
          [&](KorvelParser* self) { status = self->externalEntity(parser, systemId, publicId); });
  return status;
}

}  // namespace mdom
