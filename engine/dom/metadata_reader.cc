#include "dom/metadata_reader.h"

#include <array>

#include "dom/attr_config.h"
#include "dom/string_compare_internal.h"
#include "dom/traversal.h"
#include "dom/value_coercion.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "platform/metadata.h"

namespace meta {

namespace {

namespace atoms = uft::atoms;
using mdom::Node;

// A recognised element: namespace and local name, and the metadata name of
// its entry (kNoAtom for meta elements, which name themselves).
struct KnownElement {
  uft::AtomIndex namespaceURI;
  uft::AtomIndex localName;
  uft::AtomIndex metadataName;
};

constexpr std::array<KnownElement, 35> kKnownElements = {{
    {atoms::kNsXhtml, atoms::k_title, atoms::k_DC_title},
    {atoms::kNsSvg, atoms::k_title, atoms::k_DC_title},
    {atoms::kNsSvg, atoms::k_desc, atoms::k_DC_description},
    {atoms::kNsDublinCore, atoms::k_title, atoms::k_DC_title},
    {atoms::kNsDublinCore, atoms::k_creator, atoms::k_DC_creator},
    {atoms::kNsDublinCore, atoms::k_subject, atoms::k_DC_subject},
    {atoms::kNsDublinCore, atoms::k_description, atoms::k_DC_description},
    {atoms::kNsDublinCore, atoms::k_publisher, atoms::k_DC_publisher},
    {atoms::kNsDublinCore, atoms::k_contributor, atoms::k_DC_contributor},
    {atoms::kNsDublinCore, atoms::k_date, atoms::k_DC_date},
    {atoms::kNsDublinCore, atoms::k_type, atoms::k_DC_type},
    {atoms::kNsDublinCore, atoms::k_format, atoms::k_DC_format},
    {atoms::kNsDublinCore, atoms::k_identifier, atoms::k_DC_identifier},
    {atoms::kNsDublinCore, atoms::k_source, atoms::k_DC_source},
    {atoms::kNsDublinCore, atoms::k_language, atoms::k_DC_language},
    {atoms::kNsDublinCore, atoms::k_relation, atoms::k_DC_relation},
    {atoms::kNsDublinCore, atoms::k_coverage, atoms::k_DC_coverage},
    {atoms::kNsDublinCore, atoms::k_rights, atoms::k_DC_rights},
    {atoms::kNsDublinCoreTerms, atoms::k_title, atoms::k_dcterms_title},
    {atoms::kNsDublinCoreTerms, atoms::k_creator, atoms::k_dcterms_creator},
    {atoms::kNsDublinCoreTerms, atoms::k_subject, atoms::k_dcterms_subject},
    {atoms::kNsDublinCoreTerms, atoms::k_description, atoms::k_dcterms_description},
    {atoms::kNsDublinCoreTerms, atoms::k_publisher, atoms::k_dcterms_publisher},
    {atoms::kNsDublinCoreTerms, atoms::k_contributor, atoms::k_dcterms_contributor},
    {atoms::kNsDublinCoreTerms, atoms::k_date, atoms::k_dcterms_date},
    {atoms::kNsDublinCoreTerms, atoms::k_type, atoms::k_dcterms_type},
    {atoms::kNsDublinCoreTerms, atoms::k_format, atoms::k_dcterms_format},
    {atoms::kNsDublinCoreTerms, atoms::k_identifier, atoms::k_dcterms_identifier},
    {atoms::kNsDublinCoreTerms, atoms::k_source, atoms::k_dcterms_source},
    {atoms::kNsDublinCoreTerms, atoms::k_language, atoms::k_dcterms_language},
    {atoms::kNsDublinCoreTerms, atoms::k_relation, atoms::k_dcterms_relation},
    {atoms::kNsDublinCoreTerms, atoms::k_coverage, atoms::k_dcterms_coverage},
    {atoms::kNsDublinCoreTerms, atoms::k_rights, atoms::k_dcterms_rights},
    {atoms::kNsXhtml, atoms::k_meta, atoms::kNoAtom},
    {atoms::kNsOpf, atoms::k_meta, atoms::kNoAtom},
}};

int typeOf(const Node& node) { return node.traversal()->nodeType(node); }

// An element whose name the vocabulary registered (its type carries a name
// id) with that namespace and local name.
bool isNamed(const Node& node, uft::AtomIndex namespaceURI, uft::AtomIndex localName) {
  if (node.isNull()) return false;
  int type = typeOf(node);
  if (mdom::nodeKind(type) != mdom::kElementNode || type == mdom::kElementNode) return false;
  uft::Value name;
  node.traversal()->nodeName(&name, node);
  if (name.isNull()) return false;
  return uft::QName::namespaceURI(name).word() == uft::predefinedAtomBareWord(namespaceURI) &&
         uft::QName::localName(name).word() == uft::predefinedAtomBareWord(localName);
}

const KnownElement* knownElement(const Node& node) {
  for (const KnownElement& known : kKnownElements) {
    if (isNamed(node, known.namespaceURI, known.localName)) return &known;
  }
  return nullptr;
}

bool isXhtmlHead(const Node& node) { return isNamed(node, atoms::kNsXhtml, atoms::k_head); }
bool isXhtmlHtml(const Node& node) { return isNamed(node, atoms::kNsXhtml, atoms::k_html); }
bool isSvgMetadata(const Node& node) { return isNamed(node, atoms::kNsSvg, atoms::k_metadata); }

// The document element of a document node; other nodes unchanged.
Node startNode(const Node& node) {
  Node start = node;
  if (!start.isNull() && typeOf(start) == mdom::kDocumentNode) {
    start.traversal()->moveToChild(start, -1, true);
  }
  return start;
}

uft::Value attributeText(const Node& element, uft::AtomIndex name) {
  uft::Value value;
  element.traversal()->getAttribute(&value, element, uft::predefinedAtom(name));
  return value.toStringKeepNull();
}

// The element's attributes by the qualified-name atom of their configured
// name (of their own name when they have no configuration); namespace
// declarations are not attributes here. The shared empty Dict when none.
uft::Value collectAttributes(const Node& element) {
  uft::Value attributes = uft::Dict::create(1);
  const uft::Value* name = nullptr;
  const uft::Value* value = nullptr;
  mdom::Traversal* traversal = element.traversal();
  uintptr_t xmlns = uft::predefinedAtomBareWord(atoms::kNsXmlns);
  for (intptr_t p = traversal->nextAttribute(element, -1, 0, &name, &value); p != 0;
       p = traversal->nextAttribute(element, -1, p, &name, &value)) {
    const uft::Value& plain = mdom::AttrConfig::plainName(*name);
    if (!plain.isString() && uft::QName::fromValue(plain) == nullptr) continue;
    if (uft::QName::namespaceURI(plain).word() == xmlns) continue;
    *uft::Dict::lookup(attributes, uft::QName::qualifiedName(plain), uft::kLookupFindOrInsert) =
        *value;
  }
  return uft::Dict::length(attributes) == 0 ? uft::Dict::empty() : attributes;
}

void readChildrenAt(const Node& parent, const uft::Value& record, int nesting) {
  if (nesting > MetadataReader::kMaxNesting) return;
  Node child = parent;
  child.traversal()->moveToChild(child, 0, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
    if (typeOf(child) == mdom::kElementNode) {
      uft::Value name;
      child.traversal()->nodeName(&name, child);
      uft::AtomIndex local =
          name.isNull() ? atoms::kNoAtom : uft::QName::localName(name).atomIndex();
      if (local == atoms::k_dc_metadata || local == atoms::k_metadata) {
        readChildrenAt(child, record, nesting + 1);
      } else {
        MetadataReader::readElement(child, record);
      }
    } else if (isXhtmlHead(child)) {
      if (isXhtmlHtml(parent)) readChildrenAt(child, record, nesting + 1);
    } else if (isSvgMetadata(child)) {
      readChildrenAt(child, record, nesting + 1);
    } else {
      MetadataReader::readElement(child, record);
    }
  }
}

}  // namespace

void MetadataReader::read(const Node& node, const uft::Value& record) {
  Node start = startNode(node);
  if (!start.isNull()) readChildren(start, record);
}

void MetadataReader::readChildren(const Node& element, const uft::Value& record) {
  readChildrenAt(element, record, 0);
}

void MetadataReader::readElement(const Node& element, const uft::Value& record) {
  const KnownElement* known = knownElement(element);
  if (known == nullptr) return;
  uft::Value key, value;
  if (known->metadataName != atoms::kNoAtom) {
    key = uft::predefinedAtom(known->metadataName);
    mdom::nodeValue(&value, element, nullptr);
  } else {
    key = attributeText(element, atoms::k_property);
    uft::Value direction = uft::predefinedAtom(atoms::k_page_progression_direction);
    if (!key.isNull() && mdom::stringsEqual(key, direction)) {
      key = direction;
      mdom::nodeValue(&value, element, nullptr);
    } else {
      key = attributeText(element, atoms::k_name);
      value = attributeText(element, atoms::k_content);
    }
  }
  if (key.isNull() || value.isNull()) return;
  Metadata::addEntry(record, Entry::create(key, value, collectAttributes(element)));
}

void MetadataReader::findElement(Node* out, const Node& node, int nameId) {
  Node parent = startNode(node);
  out->clear();
  if (parent.isNull()) return;
  Node child = parent;
  child.traversal()->moveToChild(child, 0, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
    if (typeOf(child) == nameId) {
      *out = child;
      return;
    }
    if (!isSvgMetadata(child) && !(isXhtmlHead(child) && isXhtmlHtml(parent))) continue;
    Node inner = child;
    inner.traversal()->moveToChild(inner, 0, true);
    for (; !inner.isNull(); inner.traversal()->moveToSibling(inner, 1, true)) {
      if (typeOf(inner) == nameId) {
        *out = inner;
        return;
      }
    }
  }
}

}  // namespace meta
