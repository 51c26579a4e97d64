/*
 * Checks a metadata record and its entries through two sets of calls: those that take and return
 * uft values, and those that take dp::String and answer text or a MetadataItem for a host. Entries
 * are built first, put into a record with addEntry, then looked up by name and index, where the
 * index counts only entries of the same name. The attribute tests skip the record and ask the
 * entry's payload directly. Each test makes its own values, so the tests do not depend on their
 * order.
 */
#include "platform/metadata.h"

#include <string>

#include <gtest/gtest.h>

#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "recording_stream_client.h"

namespace meta {
namespace {

using dptest::text;

// Overloads the imported dptest::text, so the same name reads both uft values and dp::String. The
// string form stays in a local because the data pointer refers to it while the bytes are copied.
std::string text(const uft::Value& value) {
  uft::Value form = value.toString();
  return std::string(uft::String::data(form), uft::String::length(form));
}

uft::Value str(const char* s) { return uft::String::fromCString(s); }

TEST(MetadataTest, LookupsByNameAndIndex) {
  uft::Value record = Metadata::create();
  uft::Value first = Entry::create(str("DC.creator"), str("Ann"));
  uft::Value second = Entry::create(str("DC.creator"), str("Bob"));
  uft::Value title = Entry::create(str("DC.title"), str("A Book"));
  Metadata::addEntry(record, first);
  Metadata::addEntry(record, title);
  // The entries were created from plain strings but are looked up by atom, so a count of 1 also
  // shows that entry names and atoms meet.
  uft::Value creator = uft::String::atomFromCString("DC.creator");
  EXPECT_EQ(Metadata::count(record, creator), 1u);
  EXPECT_EQ(Metadata::getValue(record, creator, 0), first);
  EXPECT_TRUE(Metadata::getValue(record, creator, 1).isNull());

  // "DC.title" was added between the two creators. Entries of one name must keep their own order
  // all the same: index 0 is Ann, 1 is Bob, 2 is Cy, and index 3, equal to the count, answers
  // null.
  Metadata::addEntry(record, second);
  EXPECT_EQ(Metadata::count(record, creator), 2u);
  EXPECT_EQ(Metadata::getValue(record, creator, 0), first);
  EXPECT_EQ(Metadata::getValue(record, creator, 1), second);
  Metadata::addEntry(record, Entry::create(str("DC.creator"), str("Cy")));
  EXPECT_EQ(Metadata::count(record, creator), 3u);
  EXPECT_EQ(text(Metadata::getValue(record, creator, 2)), "Cy");
  EXPECT_TRUE(Metadata::getValue(record, creator, 3).isNull());

  EXPECT_EQ(Metadata::count(record, uft::String::atomFromCString("DC.rights")), 0u);
  EXPECT_EQ(text(Metadata::getEntryValue(record, dp::String("DC.title"), 0)), "A Book");
  EXPECT_EQ(text(Metadata::getEntryValue(record, dp::String("DC.creator"), 1)), "Bob");
  // Past the last entry the text call answers a null string, while getEntry answers a null
  // pointer, so callers test the two differently.
  EXPECT_TRUE(Metadata::getEntryValue(record, dp::String("DC.title"), 1).isNull());
  EXPECT_EQ(Metadata::getEntry(record, dp::String("none"), 0), nullptr);
}

TEST(MetadataTest, HandedOutItemsOutliveTheRecord) {
  uft::Value record = Metadata::create();
  Metadata::addEntry(record, Entry::create(str("DC.title"), str("Kept")));
  // The item comes with a reference that belongs to the caller, which is why the test ends by
  // releasing it.
  dpdoc::MetadataItem* item = Metadata::getEntry(record, dp::String("DC.title"), 0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->interfaceId(), 31);
  EXPECT_EQ(item->getOptionalInterface("x"), nullptr);
  // The record goes first on purpose: the item must keep its entry alive by itself for getValue to
  // answer afterwards.
  record.release();
  EXPECT_EQ(text(item->getValue()), "Kept");
  item->release();
}

TEST(MetadataTest, AttributesByPlainAndQualifiedKeys) {
  uft::Value dcNamespace = uft::predefinedAtom(uft::atoms::kNsDublinCore);
  uft::Value scheme = uft::QName::create(dcNamespace, uft::Value(), str("scheme"));
  // Keys and values alternate, and fromPairs is given the number of pairs: four elements make the
  // 2 passed below.
  uft::Value pairs[] = {uft::String::atomFromCString("id"), str("uid"),
                        uft::QName::qualifiedName(scheme), str("ISBN")};
  uft::Value entry = Entry::create(str("DC.identifier"), str("123"), uft::Dict::fromPairs(pairs, 2));
  const Entry* payload = Entry::fromValue(entry);
  EXPECT_EQ(text(payload->getAttribute(uft::Value(), str("id"))), "uid");
  // An empty namespace must find the same plain key as a null one.
  EXPECT_EQ(text(payload->getAttribute(str(""), str("id"))), "uid");
  EXPECT_EQ(text(payload->getAttribute(dcNamespace, str("scheme"))), "ISBN");
  // "id" was stored without a namespace, so asking for it with one finds nothing; there is no
  // fallback to the plain key.
  EXPECT_TRUE(payload->getAttribute(dcNamespace, str("id")).isNull());

  Entry* item = Entry::fromValue(entry);
  // The dp::String overload names the namespace by its text and must reach the same attribute as
  // the atom did above.
  EXPECT_EQ(text(item->getAttribute(dp::String("http://purl.org/dc/elements/1.1/"),
                                    dp::String("scheme"))),
            "ISBN");
  EXPECT_TRUE(item->getAttribute(dp::String(), dp::String("missing")).isNull());
}

TEST(MetadataTest, EntriesWithoutAttributesShareTheEmptyDict) {
  uft::Value a = Entry::create(str("a"), str("1"));
  uft::Value b = Entry::create(str("b"), str("2"));
  EXPECT_EQ(Entry::fromValue(a)->attributes(), uft::Dict::empty());
  EXPECT_EQ(Entry::fromValue(b)->attributes(), uft::Dict::empty());
  EXPECT_TRUE(Entry::fromValue(a)->getAttribute(uft::Value(), str("id")).isNull());
  EXPECT_EQ(Entry::fromValue(a)->name(), uft::String::atomFromCString("a"));
}

TEST(MetadataTest, StringForms) {
  uft::Value entry = Entry::create(str("DC.title"), str("Title"));
  EXPECT_EQ(text(entry), "Title");
  // The copy must be a value of its own, unequal to the entry, yet keep the same string form.
  uft::Value copy = uft::Value::copyUnique(entry);
  EXPECT_NE(copy, entry);
  EXPECT_EQ(text(copy), "Title");
  uft::Value record = Metadata::create();
  Metadata::addEntry(record, entry);
  // With a single entry, the record's string form equals that of a dict holding the entry under
  // its name.
  uft::Value pairs[] = {uft::String::atomFromCString("DC.title"), entry};
  EXPECT_EQ(text(record), text(uft::Dict::fromPairs(pairs, 1)));
}

}  // namespace
}  // namespace meta
