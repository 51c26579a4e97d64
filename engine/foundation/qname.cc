/*
 * Builds and takes apart namespace-qualified names. Input parts are first turned into atoms, so
 * that the tables of known namespaces and the name cache can compare them as words. create then
 * answers from the cache or constructs a QName, whose qualified form uses the namespace's
 * canonical prefix and not the one supplied. The text forms "prefix:local" and
 * "namespace^local^prefix" are parsed here and lead back to create. The tables and the cache are
 * built on first use and shared by later calls.
 */
#include "foundation/qname.h"

#include <array>
#include <new>
#include <string>

#include "foundation/dict.h"
#include "foundation/hash.h"
#include "foundation/predefined_atoms.h"
#include "foundation/runtime.h"
#include "foundation/scanner.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"

namespace uft {
namespace {

// One row of the table below; both parts are atom identifiers, so the table can be a compile-time
// constant.
struct KnownNamespace {
  AtomIndex prefix;
  AtomIndex namespaceURI;
  bool alias = false;  // a second URI of the prefix: found by URI, never given for the prefix
};

// The well-known namespaces and their canonical prefixes.
constexpr std::array<KnownNamespace, 37> kKnownNamespaces = {{
    {atoms::k_xmlns, atoms::kNsXmlns},
    {atoms::k_xml, atoms::kNsXml},
    {atoms::k_css, atoms::kNsVendor_2004_css},
    {atoms::k_xda, atoms::kNsVendor_2004_xda},
    {atoms::k_rvt, atoms::kNsVendor_2004_rvt},
    {atoms::k_atf, atoms::kNsVendor_2004_atf},
    {atoms::k_kvq, atoms::kNsVendor_2006_kvq},
    {atoms::k_xlink, atoms::kNsXlink},
    {atoms::k_svg, atoms::kNsSvg},
    {atoms::k_xhtml, atoms::kNsXhtml},
    {atoms::k_fo, atoms::kNsXslFo},
    {atoms::k_xbl, atoms::kNsXbl},
    {atoms::k_dpdf, atoms::kNsVendor_2004_dpdf},
    // XML Events as published, and the form with a trailing slash that
    // earlier files wrote: both are one namespace for name identity.
    {atoms::k_ev, atoms::kNsXmlEventsPublished},
    {atoms::k_ev, atoms::kNsXmlEvents, true},
    {atoms::k_smil, atoms::kNsSmil},
    {atoms::k_dc, atoms::kNsDublinCore},
    {atoms::k_dcterms, atoms::kNsDublinCoreTerms},
    {atoms::k_xsi, atoms::kNsXsi},
    {atoms::k_kelvanemeta, atoms::kNsXmpMeta},
    {atoms::k_enc, atoms::kNsXmlEncryption},
    {atoms::k_ds, atoms::kNsXmlSignature},
    {atoms::k_ncx, atoms::kNsNcx},
    {atoms::k_dtbook, atoms::kNsDtbook},
    {atoms::k_ocf, atoms::kNsOcfContainer},
    {atoms::k_opf, atoms::kNsOpf},
    {atoms::k_ops, atoms::kNsOps},
    {atoms::k_any, atoms::kNsVendor_2004_css_any},
    {atoms::k_dp, atoms::kNsVendor_digitalpublishing},
    {atoms::k_aq, atoms::kNsVendor_ardenquill},
    {atoms::k_oo, atoms::kNsOdfOffice},
    {atoms::k_ooStyle, atoms::kNsOdfStyle},
    {atoms::k_ooText, atoms::kNsOdfText},
    {atoms::k_ooTable, atoms::kNsOdfTable},
    {atoms::k_ooDraw, atoms::kNsOdfDrawing},
    {atoms::k_ooFo, atoms::kNsOdfFo},
    {atoms::k_ooSvg, atoms::kNsOdfSvg},
}};

// Builds the Dict for one direction, URI to prefix or prefix to URI. Dict::fromPairs needs
// distinct keys, so the alias row is left out when prefixes are the keys: "ev" would otherwise
// occur twice. That gives 37 entries by namespace and 36 by prefix.
Value knownTable(bool byNamespace) {
  std::array<Value, 2 * kKnownNamespaces.size()> pairs;
  uint32_t count = 0;
  for (const KnownNamespace& known : kKnownNamespaces) {
    if (known.alias && !byNamespace) continue;
    Value prefix = predefinedAtom(known.prefix);
    Value namespaceURI = predefinedAtom(known.namespaceURI);
    pairs[2 * count] = byNamespace ? namespaceURI : prefix;
    pairs[2 * count + 1] = byNamespace ? prefix : namespaceURI;
    ++count;
  }
  return Dict::fromPairs(pairs.data(), count);
}

// The atom of a string Value (any other Value: of its string form); null
// stays null.
Value atomize(const Value& value) {
  // Null and existing atoms pass through, so atomizing a part twice costs no second interning.
  if (value.isNull() || value.atomIndex() != 0) return value;
  return Runtime::instance()->intern(value.isString() ? value : value.toString());
}

Value atomOf(const char* bytes, size_t length) { return String::atomFromBytes(bytes, length); }

Value atomOf(const std::string& text) { return atomOf(text.data(), text.size()); }

// Gives the accessors that return a reference something lasting to refer to when the Value is not
// a QName.
const Value& sharedNull() {
  static const Value kNull;
  return kNull;
}

// The direct-mapped cache of names made from their parts: 512 slots, each
// holding one key (local name, namespace, prefix) and its QName. A new entry
// replaces the slot's old one.
class NameCache {
 public:
  // Must stay a power of two, because slotOf masks the hash with kSlots - 1.
  static constexpr uint32_t kSlots = 512;

  // A null result means a miss. All three parts are compared, since different keys can share a
  // slot.
  Value find(const Value& localName, const Value& namespaceURI, const Value& prefix) {
    Slot& slot = m_slots[slotOf(localName, namespaceURI, prefix)];
    if (slot.name.isNull() || slot.localName != localName || slot.namespaceURI != namespaceURI ||
        slot.prefix != prefix) {
      return Value();
    }
    return slot.name;
  }

  // The slot's own Values keep the key's blocks alive, so a cached word cannot come to mean
  // another text while the entry stands.
  void store(const Value& localName, const Value& namespaceURI, const Value& prefix,
             const Value& name) {
    Slot& slot = m_slots[slotOf(localName, namespaceURI, prefix)];
    slot.localName = localName;
    slot.namespaceURI = namespaceURI;
    slot.prefix = prefix;
    slot.name = name;
  }

 private:
  struct Slot {
    Value localName;
    Value namespaceURI;
    Value prefix;
    Value name;  // null: never filled
  };

  // Hashes the words of the parts and not their texts, so callers must pass atoms: equal text in
  // two separate blocks would usually land in different slots. The mask keeps the result within 0
  // to 511.
  static uint32_t slotOf(const Value& localName, const Value& namespaceURI, const Value& prefix) {
    const uintptr_t key[3] = {localName.word(), namespaceURI.word(), prefix.word()};
    return hashBytes(key, sizeof key, 0) & (kSlots - 1);
  }

  Slot m_slots[kSlots];
};

NameCache& nameCache() {
  static NameCache cache;
  return cache;
}

void appendStringForm(const Value& value, std::string* text) {
  // The local Value keeps the bytes alive until they have been appended.
  Value form = value.toString();
  text->append(String::data(form), String::length(form));
}

// Gives the atom "prefix:local" with the prefix looked up from the namespace. Names that differ
// only in their own prefix therefore share it, and both XML Events URIs give "ev:". A namespace
// outside the table whose atom index is 2000 gives "x2000:" before the local name.
Value qualifiedForm(const Value& namespaceURI, const Value& localName) {
  std::string text;
  appendStringForm(QName::prefixForNamespace(namespaceURI), &text);
  text.push_back(':');
  appendStringForm(localName, &text);
  return atomOf(text);
}


// Unlike qualifiedForm, this prints the prefix the name was created with, and drops the colon when
// that prefix is null or empty.
Value qnameToString(const StructDescriptor*, void* payload) {
  const QName* name = static_cast<const QName*>(payload);
  const Value& prefix = name->prefix();
  if (prefix.isNull() || (prefix.isString() && String::length(prefix) == 0)) {
    return name->localName();
  }
  std::string text;
  appendStringForm(prefix, &text);
  text.push_back(':');
  appendStringForm(name->localName(), &text);
  return String::fromBytes(text.data(), text.size());
}

}  // namespace

// The descriptor's callbacks reach the private copy constructor.
struct QNameDescriptor {
  // Ends the QName's lifetime in place, releasing its parts; the memory itself is not freed here.
  static void destroy(const StructDescriptor*, void* payload) {
    static_cast<QName*>(payload)->~QName();
  }
  // The destination is raw memory, so the copy is constructed there and not assigned.
  static void copy(const StructDescriptor*, void* destination, const void* source) {
    new (destination) QName(*static_cast<const QName*>(source));
  }
};

const StructDescriptor QName::kDescriptor = {
    sizeof(QName), "QName", QNameDescriptor::destroy, QNameDescriptor::copy, qnameToString,
    StructDescriptor::defaultQuery, StructDescriptor::defaultWeakSlot, nullptr, 0};

// The qualified name is computed from the parameters, not the members, so it does not depend on
// the order in which members are initialised.
QName::QName(const Value& namespaceURI, const Value& prefix, const Value& localName)
    : m_prefix(prefix),
      m_localName(localName),
      m_namespaceURI(namespaceURI),
      m_qualifiedName(qualifiedForm(namespaceURI, localName)) {}

// The first call fixes the table for the rest of the process, so it must come after
// preparePredefinedAtoms has filled in the atom blocks.
const Value& knownPrefixByNamespace() {
  static const Value table = knownTable(true);
  return table;
}

const Value& knownNamespaceByPrefix() {
  static const Value table = knownTable(false);
  return table;
}

// A null namespace gives the plain local-name atom and the prefix is dropped; an empty-string
// namespace still gives a QName.
Value QName::create(const Value& namespaceURI, const Value& prefix, const Value& localName) {
  if (namespaceURI.isNull()) return atomize(localName);
  Value ns = atomize(namespaceURI);
  Value prefixAtom = atomize(prefix);
  Value local = atomize(localName);
  NameCache& cache = nameCache();
  Value name = cache.find(local, ns, prefixAtom);
  if (!name.isNull()) return name;
  // Constructing the name looks up a prefix and interns text but creates no further QName, so the
  // cache slot is not changed between find and store.
  new (name.allocStruct(descriptor())) QName(ns, prefixAtom, local);
  cache.store(local, ns, prefixAtom, name);
  return name;
}

// Splits at the first colon: "svg:rect" gives "svg" and "rect", and "a:b:c" gives "a" and "b:c".
// Without a colon the whole text becomes an atom.
Value QName::fromQualifiedName(const Value& text) {
  Value string = text.isString() ? text : text.toString();
  int32_t colon = String::indexOfChar(string, ':');
  if (colon < 0) return atomize(string);
  const char* bytes = String::data(string);
  Value prefix = atomOf(bytes, colon);
  Value localName = atomOf(bytes + colon + 1, String::length(string) - colon - 1);
  Value namespaceURI = namespaceForPrefix(prefix);
  // A null namespace comes from a generated prefix without a positive index, such as "x0". An
  // unknown prefix gives the empty-string namespace instead and goes on to create.
  if (namespaceURI.isNull()) return localName;
  return create(namespaceURI, prefix, localName);
}

Value QName::prefixForNamespace(const Value& namespaceURI) {
  Value atom = atomize(namespaceURI);
  const Value* known = Dict::find(knownPrefixByNamespace(), atom);
  // The atom index makes the generated prefix reversible: namespaceForPrefix reads the number back
  // to find the URI.
  return known != nullptr ? *known : atomOf("x" + std::to_string(atom.atomIndex()));
}

Value QName::namespaceForPrefix(const Value& prefixValue) {
  Value prefix = atomize(prefixValue);
  const Value* known = Dict::find(knownNamespaceByPrefix(), prefix);
  // The table must be tried first, because known prefixes such as "xml" and "xlink" also begin
  // with "x".
  if (known != nullptr) return *known;
  if (prefix.isString() && String::length(prefix) > 1 && String::data(prefix)[0] == 'x') {
    const char* digits = String::data(prefix) + 1;
    const char* end = String::data(prefix) + String::length(prefix);
    int32_t index = 0;
    // The number must run to the end of the prefix: "x2000" asks for atom 2000, while "x20a" falls
    // through to the empty string.
    if (parseInt(digits, &index, end) == end) {
      return index > 0 ? Runtime::instance()->atomByIndex(static_cast<AtomIndex>(index)) : Value();
    }
  }
  return predefinedAtom(atoms::kEmptyString);
}

Value QName::expandedName(const QName* payload) {
  // Each part's string form: a null prefix reads "null".
  std::string text;
  appendStringForm(payload->m_namespaceURI, &text);
  text.push_back('^');
  appendStringForm(payload->m_localName, &text);
  text.push_back('^');
  appendStringForm(payload->m_prefix, &text);
  return atomOf(text);
}

// A Value that is not a QName is returned unchanged.
Value QName::expandedName(const Value& name) {
  const QName* payload = fromValue(name);
  return payload != nullptr ? expandedName(payload) : name;
}

Value QName::fromExpandedName(const Value& text, int mode) {
  Value string = text.isString() ? text : text.toString();
  // Mode 0 skips the parsing, so the whole text becomes one atom even when it contains "^".
  int32_t first = mode == 0 ? -1 : String::indexOfChar(string, '^');
  if (first < 0) return atomize(string);
  const char* bytes = String::data(string);
  size_t length = String::length(string);
  Value namespaceURI = String::fromBytes(bytes, first);
  int32_t second = String::indexOfChar(string, '^', first + 1);
  // Without a second "^" the prefix is empty: "u^rect" gives namespace "u" and local name "rect".
  if (second < 0) {
    return create(namespaceURI, predefinedAtom(atoms::kEmptyString),
                  atomOf(bytes + first + 1, length - first - 1));
  }
  // For "u^rect^svg", first is 1 and second is 6, so the local name is the 4 bytes from 2 and the
  // prefix the 3 bytes from 7. A further "^" would stay in the prefix.
  return create(namespaceURI, atomOf(bytes + second + 1, length - second - 1),
                atomOf(bytes + first + 1, second - first - 1));
}

// For a QName the reference points into its payload, so the name must outlive its use.
const Value& QName::prefix(const Value& name) {
  const QName* payload = fromValue(name);
  return payload != nullptr ? payload->m_prefix : sharedNull();
}

const Value& QName::namespaceURI(const Value& name) {
  const QName* payload = fromValue(name);
  return payload != nullptr ? payload->m_namespaceURI : sharedNull();
}

AtomIndex QName::atomIndex(const Value& name) { return qualifiedName(name).atomIndex(); }

}  // namespace uft
