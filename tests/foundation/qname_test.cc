/*
 * Checks qualified names: how they are built from namespace, prefix and local name, parsed from
 * text, converted to expanded form and cached. Names with the same namespace and local name share
 * one qualified form, an atom with a canonical prefix, whatever prefix they were written with.
 * Well-known namespaces have a fixed canonical prefix, and others get "x" followed by the atom
 * index of the namespace. The cache test relies on a helper that finds two names falling into one
 * cache slot.
 */
#include "foundation/qname.h"

#include <new>
#include <string>

#include <gtest/gtest.h>

#include "foundation/dict.h"
#include "foundation/hash.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "test_text.h"

namespace uft {
namespace {

Value atom(const char* s) { return String::atomFromCString(s); }

Value xlink() { return predefinedAtom(atoms::kNsXlink); }

TEST(QNameTest, NullNamespaceGivesThePlainAtom) {
  // Without a namespace no name struct is made: the prefix "p" is dropped and the local name is
  // interned, so the result is the same Value as the atom.
  Value name = QName::create(Value(), atom("p"), String::fromCString("title"));
  EXPECT_EQ(name, atom("title"));
  EXPECT_TRUE(QName::prefix(name).isNull());
  EXPECT_TRUE(QName::namespaceURI(name).isNull());
  EXPECT_EQ(QName::localName(name), name);
  EXPECT_EQ(QName::qualifiedName(name), name);
  EXPECT_EQ(QName::atomIndex(name), atoms::k_title);
}

TEST(QNameTest, IdentityIsTheQualifiedFormAcrossPrefixes) {
  Value bare = QName::create(xlink(), Value(), atom("href"));
  Value prefixed = QName::create(xlink(), atom("foo"), atom("href"));
  // Names that differ only in prefix are different Values, so code that asks whether two names
  // mean the same must compare the qualified form or its atom index.
  EXPECT_NE(bare, prefixed);
  EXPECT_EQ(QName::qualifiedName(bare), QName::qualifiedName(prefixed));
  EXPECT_EQ(QName::qualifiedName(bare), predefinedAtom(atoms::k_xlink_href));
  EXPECT_EQ(QName::atomIndex(prefixed), atoms::k_xlink_href);
  EXPECT_EQ(textOf(bare), "href");
  EXPECT_EQ(textOf(prefixed), "foo:href");
  // The string form of a name without prefix is the local-name atom itself.
  EXPECT_EQ(bare.toString(), atom("href"));
}

TEST(QNameTest, OtherNamespacesGetAnIndexedPrefix) {
  Value ns = atom("urn:example:other");
  // If the namespace had atom index 2000, the qualified form would read "x2000:item". The index
  // makes the prefix reversible, which the parse below uses to recover the namespace.
  std::string canonical = "x" + std::to_string(ns.atomIndex());
  Value name = QName::create(ns, atom("o"), atom("item"));
  EXPECT_EQ(textOf(QName::qualifiedName(name)), canonical + ":item");
  EXPECT_EQ(textOf(QName::prefixForNamespace(ns)), canonical);
  Value again = QName::fromQualifiedName(QName::qualifiedName(name));
  EXPECT_EQ(QName::namespaceURI(again), ns);
  EXPECT_EQ(QName::qualifiedName(again), QName::qualifiedName(name));

  // An empty namespace is not a null one: it goes through the indexed prefix like any unlisted
  // namespace instead of giving a plain atom.
  Value empty = predefinedAtom(atoms::kEmptyString);
  Value inEmpty = QName::create(empty, Value(), atom("a"));
  EXPECT_EQ(textOf(QName::qualifiedName(inEmpty)), "x" + std::to_string(atoms::kEmptyString) + ":a");
}

TEST(QNameTest, FromQualifiedName) {
  Value href = QName::fromQualifiedName(String::fromCString("xlink:href"));
  EXPECT_EQ(QName::namespaceURI(href), xlink());
  EXPECT_EQ(QName::prefix(href), atom("xlink"));
  EXPECT_EQ(QName::localName(href), atom("href"));

  // The text is split at the first colon only, so the rest, "bar:baz", is the local name. An
  // unknown prefix is kept and paired with the empty namespace, not with null.
  Value unknown = QName::fromQualifiedName(String::fromCString("foo:bar:baz"));
  EXPECT_EQ(QName::namespaceURI(unknown), predefinedAtom(atoms::kEmptyString));
  EXPECT_EQ(QName::prefix(unknown), atom("foo"));
  EXPECT_EQ(QName::localName(unknown), atom("bar:baz"));

  EXPECT_EQ(QName::fromQualifiedName(String::fromCString("title")), atom("title"));
  // "x" and an index that names no atom: the plain local name.
  EXPECT_EQ(QName::fromQualifiedName(String::fromCString("x999999999:a")), atom("a"));
  // Atom indices count from 1, so "x0" names no namespace either.
  EXPECT_EQ(QName::fromQualifiedName(String::fromCString("x0:a")), atom("a"));
}

TEST(QNameTest, WellKnownTableRunsBothWays) {
  const Value& byPrefix = knownNamespaceByPrefix();
  const Value& byNamespace = knownPrefixByNamespace();
  EXPECT_EQ(Dict::length(byPrefix), 36u);
  // One namespace more by URI: XML Events is found in its published form and
  // with the trailing slash that earlier files wrote.
  EXPECT_EQ(Dict::length(byNamespace), 37u);
  const Value* key = nullptr;
  Value* value = nullptr;
  // Each prefix must lead to its namespace and back. The walk goes by prefix because there the
  // pairs are one to one; by namespace, two URIs share a prefix.
  for (uint32_t i = Dict::next(Dict::payload(byPrefix), 0, &key, &value); i != 0;
       i = Dict::next(Dict::payload(byPrefix), i, &key, &value)) {
    SCOPED_TRACE(textOf(*key));
    EXPECT_EQ(QName::prefixForNamespace(*value), *key);
    EXPECT_EQ(QName::namespaceForPrefix(*key), *value);
  }
  EXPECT_EQ(QName::namespaceForPrefix(atom("dcterms")), predefinedAtom(atoms::kNsDublinCoreTerms));
  EXPECT_EQ(QName::namespaceForPrefix(atom("nope")), predefinedAtom(atoms::kEmptyString));
  // The indexed form is resolved even for a namespace that has a well-known prefix.
  std::string svgPrefix = "x" + std::to_string(atoms::kNsSvg);
  EXPECT_EQ(QName::namespaceForPrefix(atom(svgPrefix.c_str())), predefinedAtom(atoms::kNsSvg));
}

TEST(QNameTest, ExpandedNames) {
  Value bare = QName::create(xlink(), Value(), atom("href"));
  // The parts are namespace, local name and prefix, joined by carets. A null prefix is spelled
  // "null" and an empty one leaves nothing after the last caret, so the two stay distinct.
  EXPECT_EQ(textOf(QName::expandedName(bare)), "http://www.w3.org/1999/xlink^href^null");
  Value empty = QName::create(xlink(), predefinedAtom(atoms::kEmptyString), atom("href"));
  EXPECT_EQ(textOf(QName::expandedName(empty)), "http://www.w3.org/1999/xlink^href^");
  EXPECT_EQ(QName::expandedName(QName::fromValue(empty)), QName::expandedName(empty));
  Value plain = atom("plain");
  EXPECT_EQ(QName::expandedName(plain), plain);

  // Only the first two carets separate parts; any later one belongs to the prefix, here "p^q".
  Value two = QName::fromExpandedName(String::fromCString("urn:a^b^p^q"), 1);
  EXPECT_EQ(QName::namespaceURI(two), atom("urn:a"));
  EXPECT_EQ(QName::localName(two), atom("b"));
  EXPECT_EQ(QName::prefix(two), atom("p^q"));
  Value one = QName::fromExpandedName(String::fromCString("urn:a^b"), 1);
  EXPECT_EQ(QName::prefix(one), predefinedAtom(atoms::kEmptyString));
  Value noNamespace = QName::fromExpandedName(String::fromCString("^b"), 1);
  EXPECT_EQ(QName::namespaceURI(noNamespace), predefinedAtom(atoms::kEmptyString));
  // With 0 as the second argument the text is not split, and all of it becomes a plain atom.
  EXPECT_EQ(QName::fromExpandedName(String::fromCString("urn:a^b"), 0), atom("urn:a^b"));
}

// Two local names whose keys (local name, namespace, null prefix) share a
// cache slot.
bool findCollision(const Value& ns, Value* first, Value* second) {
  uint32_t owner[512];
  Value names[512];
  // UINT32_MAX marks a free slot, as the loop index never reaches it.
  for (uint32_t& o : owner) o = UINT32_MAX;
  // With 512 slots and distinct names, a collision turns up by the 513th name at the latest, so
  // the bound of 4096 leaves ample room.
  for (uint32_t i = 0; i < 4096; ++i) {
    Value local = atom(("collide" + std::to_string(i)).c_str());
    // The order of the three words, the zero initial value and the mask have to match the cache's
    // own slot computation; if they drift apart, the eviction test no longer gets two names that
    // displace each other.
    const uintptr_t key[3] = {local.word(), ns.word(), Value().word()};
    uint32_t slot = hashBytes(key, sizeof key, 0) & 511;
    if (owner[slot] != UINT32_MAX) {
      *first = names[slot];
      *second = local;
      return true;
    }
    owner[slot] = i;
    // Holding the atom keeps its word valid until a later name is compared with it.
    names[slot] = local;
  }
  return false;
}

TEST(QNameTest, CacheHitsAndEvictions) {
  Value ns = atom("urn:example:cache");
  Value a;
  Value b;
  ASSERT_TRUE(findCollision(ns, &a, &b));
  Value first = QName::create(ns, Value(), a);
  EXPECT_EQ(QName::create(ns, Value(), a), first);  // served by the cache
  // This name takes over the slot, so the next request for the first one has to build a new
  // struct.
  Value evicting = QName::create(ns, Value(), b);
  Value again = QName::create(ns, Value(), a);
  // The variable first still holds the old struct, so its address cannot be reused and the
  // inequality really shows a second object.
  EXPECT_NE(again, first);
  EXPECT_EQ(QName::qualifiedName(again), QName::qualifiedName(first));
}

TEST(QNameTest, PayloadConstructorBypassesTheCache) {
  Value name;
  // The struct is built in place in the storage that the Value has just allocated, so it gets its
  // canonical atom but is not entered in the cache; create then returns a different Value for the
  // same parts.
  new (name.allocStruct(QName::descriptor())) QName(xlink(), atom("l"), atom("href"));
  EXPECT_EQ(QName::atomIndex(name), atoms::k_xlink_href);
  EXPECT_NE(name, QName::create(xlink(), atom("l"), atom("href")));
  Value copy = Value::copyUnique(name);
  EXPECT_EQ(QName::qualifiedName(copy), QName::qualifiedName(name));
  EXPECT_EQ(textOf(copy), "l:href");
}

}  // namespace
}  // namespace uft
