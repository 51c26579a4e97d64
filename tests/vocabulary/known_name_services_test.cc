/*
 * Tests the lookups over the known-name table: from a name id and attribute to a configuration,
 * from an id to a name, and from a property name to its configuration. A fake table of two
 * document names covers ids that lie behind the known ones. The fixture runs the element
 * definitions before each of its tests, whereas the test with two threads leaves that to the
 * registration. The last tests register the names with DOM objects, once from two threads and once
 * twice in a row.
 */
#include "vocabulary/known_name_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "dom/attr_config.h"
#include "dom/korvel_dom.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/element_definitions.h"
#include "vocabulary/vocabulary_namespaces.h"
#include "vocabulary_test_util.h"

namespace xda {
namespace {

using test::textOf;

// Two document names: entry 0 with the property-attributes flag and an own
// "href" definition, entry 1 without.
class FakeDocumentNames final : public DocumentNameTable {
 public:
  // Reads attributeConfig, so the tests build this object in their bodies, after SetUp has run the
  // definitions. Only entry 0 gets a Dict; the one of entry 1 stays a null Value, which the lookup
  // has to cope with.
  FakeDocumentNames() {
    uft::Value pairs[] = {test::atom("href"), attributeConfig(kHrefOrdinal)};
    m_defs[0] = uft::Dict::fromPairs(pairs, 1);
  }
  uint32_t entryCount() const override { return 2; }
  uint32_t entryFlags(uint32_t k) const override { return k == 0 ? 0x1 : 0x10000; }
  // The index is not checked, and 2 or more would read past the array. A caller must compare it
  // with entryCount first.
  const uft::Value& entryAttributeDefs(uint32_t k) const override { return m_defs[k]; }

 private:
  uft::Value m_defs[2];
};

class KnownNameServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { initElementDefinitions(); }
};

// Bit 0x1 of the flag word picks the Dict and the other bits do not matter: 0x10001 gives the same
// object as 0x1, while 0x2, 0x10000 and 0 share the plain one.
TEST_F(KnownNameServicesTest, CommonDictsByPropertyBit) {
  uft::Value plain = commonAttributeDefsFor(0x2);
  uft::Value withProperties = commonAttributeDefsFor(0x1);
  EXPECT_EQ(plain, commonAttributeDefsFor(0x10000));
  EXPECT_EQ(plain, commonAttributeDefsFor(0));
  EXPECT_EQ(withProperties, commonAttributeDefsFor(0x10001));
  EXPECT_NE(plain, withProperties);
  // Both hold "id" and "xda:chunks"; only one the style properties.
  for (const uft::Value& dict : {plain, withProperties}) {
    EXPECT_EQ(*uft::Dict::find(dict, test::atom("id")), mdom::AttrConfig::plainId());
    EXPECT_EQ(*uft::Dict::find(dict, test::atom("xda:chunks")), attributeConfig(kXdaChunksOrdinal));
  }
  EXPECT_EQ(uft::Dict::length(plain), 2u);
  // The 180 style properties plus the two entries of the plain Dict.
  EXPECT_EQ(uft::Dict::length(withProperties), 182u);
  EXPECT_EQ(uft::Dict::find(plain, test::atom("font-size")), nullptr);
  EXPECT_EQ(*uft::Dict::find(withProperties, test::atom("font-size")), attributeConfig(kFontSizeOrdinal));
  // Every record holds the Dict of its flag word.
  EXPECT_EQ(knownNameRecordAt(kXhtmlP).commonAttributeDefs, plain);
  EXPECT_EQ(knownNameRecordAt(kSvgRect).commonAttributeDefs, withProperties);
  EXPECT_EQ(knownNameRecordAt(kNoopName).commonAttributeDefs, plain);
}

TEST_F(KnownNameServicesTest, AttributeConfigFor) {
  FakeDocumentNames documentNames;
  NameId firstDocumentName = kFirstDocumentNameId;
  // The index of a name sits above the low byte of its id, so neighbouring entries are 0x100
  // apart. This is entry 1, and 0x200 gives index 2, the first one outside a table of two.
  NameId secondDocumentName = kFirstDocumentNameId + 0x100;
  NameId pastTheTable = kFirstDocumentNameId + 0x200;
  struct Case {
    const char* what;
    const DocumentNameTable* names;
    NameId id;
    uft::Value attribute;
    uft::Value expected;
  };
  // An attribute may come from the name's own Dict or from the common Dict that its flags select,
  // and a null Value means that neither has it. The id (kDpContent << 8) | 7 carries the right
  // record index but not the low byte 1 of an element, so its href is not found.
  const Case kCases[] = {
      {"own definition", nullptr, nameIdOf(kDpContent), test::atom("href"), attributeConfig(kHrefOrdinal)},
      {"plain id from the common Dict", nullptr, nameIdOf(kDpContent), test::atom("id"), mdom::AttrConfig::plainId()},
      {"chunks by QName", nullptr, nameIdOf(kXhtmlP), makeName(VocabularyNamespace::kXda, "chunks"),
       attributeConfig(kXdaChunksOrdinal)},
      {"property on a property record", nullptr, nameIdOf(kSvgRect), test::atom("fill"), attributeConfig(kFillOrdinal)},
      {"property on a plain record", nullptr, nameIdOf(kXhtmlP), test::atom("fill"), uft::Value()},
      {"unknown attribute", nullptr, nameIdOf(kXhtmlP), test::atom("nope"), uft::Value()},
      {"not an element id", nullptr, (kDpContent << 8) | 7, test::atom("href"), uft::Value()},
      {"document name, own Dict", &documentNames, firstDocumentName, test::atom("href"), attributeConfig(kHrefOrdinal)},
      {"document name, properties", &documentNames, firstDocumentName, test::atom("width"),
       attributeConfig(kWidthOrdinal)},
      {"document name, plain common", &documentNames, secondDocumentName, test::atom("width"), uft::Value()},
      {"document name, id", &documentNames, secondDocumentName, test::atom("id"), mdom::AttrConfig::plainId()},
      {"beyond the entries", &documentNames, pastTheTable, test::atom("id"), uft::Value()},
      {"no document table", nullptr, firstDocumentName, test::atom("id"), uft::Value()},
      {"0x1dc00", &documentNames, 0x1dc00, test::atom("id"), uft::Value()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(attributeConfigFor(c.names, c.id, c.attribute), c.expected);
  }
  EXPECT_EQ(documentNameIndex(secondDocumentName, &documentNames), 1);
  // An index equal to entryCount is already outside. The known name in the next line gives -1 as
  // well, so the result must be tested before it is used as an index.
  EXPECT_EQ(documentNameIndex(pastTheTable, &documentNames), -1);
  EXPECT_EQ(documentNameIndex(nameIdOf(kXhtmlP), &documentNames), -1);
}

TEST_F(KnownNameServicesTest, NamesAndProperties) {
  EXPECT_EQ(textOf(uft::QName::qualifiedName(nameOfId(nameIdOf(kOoStyleStyle)))), "ooStyle:style");
  // Id 1 is record 0 with the low byte 1. Its name has no namespace, so the result is the bare
  // atom.
  EXPECT_EQ(nameOfId(1), test::atom("noop"));
  EXPECT_TRUE(nameOfId(0x1dc00).isNull());
  EXPECT_TRUE(nameOfId(7).isNull());
  // This id is valid, but its name is kept by a document, and nameOfId is given no document table
  // to look in.
  EXPECT_TRUE(nameOfId(kFirstDocumentNameId).isNull());
  EXPECT_EQ(propertyConfigForName(test::atom("width")), attributeConfig(kWidthOrdinal));
  EXPECT_EQ(propertyConfigForName(test::atom("font-family")), attributeConfig(kFontFamilyOrdinal));
  EXPECT_TRUE(propertyConfigForName(test::atom("transform")).isNull());
  EXPECT_TRUE(propertyConfigForName(uft::Value()).isNull());
}

TEST_F(KnownNameServicesTest, ModeWordsAndNameSetStep) {
  // Indices 9 to 12 give 1 and the others 0. The loop starts at -1 to cover an index below the
  // range too.
  for (int32_t index = -1; index <= 16; ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(staticWordAt(index), index >= 9 && index <= 12 ? 1u : 0u);
  }
  const uft::Value& step = staticNameSetStep();
  EXPECT_FALSE(step.isNull());
  // Compares addresses: both calls must return a reference to the same object, not just equal
  // Values.
  EXPECT_EQ(&staticNameSetStep(), &step);
  EXPECT_EQ(staticNameSetStep(), step);
}

TEST_F(KnownNameServicesTest, XmlEventsNamespaceInBothForms) {
  // Names made by the vocabulary use the namespace as published; a document
  // that writes it with a trailing slash names the same events.
  uft::Value made = makeName(VocabularyNamespace::kEv, "mousedown");
  EXPECT_EQ(textOf(uft::QName::namespaceURI(made)), "http://www.w3.org/2001/xml-events");
  EXPECT_EQ(textOf(uft::QName::qualifiedName(made)), "ev:mousedown");
  for (const char* uri :
       {"http://www.w3.org/2001/xml-events", "http://www.w3.org/2001/xml-events/"}) {
    SCOPED_TRACE(uri);
    // The prefix is e, yet the qualified name must come out as ev:mousedown. The namespace decides
    // the prefix, not the spelling in the document.
    uft::Value written =
        uft::QName::create(test::atom(uri), test::atom("e"), test::atom("mousedown"));
    EXPECT_EQ(uft::QName::qualifiedName(written), uft::QName::qualifiedName(made));
  }
  EXPECT_EQ(textOf(uft::QName::qualifiedName(makeName(VocabularyNamespace::kOoStyle, "style"))),
            "ooStyle:style");
}

// Does not use the fixture, so nothing here runs the definitions beforehand. If this is the first
// test in the process, the two registrations meet while the table is still unfilled.
TEST(KnownNameRegistrationTest, TwoDocumentsRegisterAtOnce) {
  // Each thread registers its own document; the first registration also
  // fills the table. Afterwards both documents type an SVG fill.
  std::unique_ptr<mdom::KorvelDOM> first(mdom::KorvelDOM::create(0, 0));
  std::unique_ptr<mdom::KorvelDOM> second(mdom::KorvelDOM::create(0, 0));
  // Each document is touched by one thread only; what the two share is the table behind the
  // registration. Both threads are joined before the documents are read or destroyed.
  std::thread one([&] { registerKnownNames(*first); });
  std::thread two([&] { registerKnownNames(*second); });
  one.join();
  two.join();
  for (mdom::KorvelDOM* dom : {first.get(), second.get()}) {
    // The classes are keyed by the word of the qualified name, so the key has to be made from the
    // same interned atom.
    EXPECT_NE(dom->elementClasses().find(
                  uft::QName::qualifiedName(knownNameRecordAt(kSvgRect).qualifiedName).word()),
              dom->elementClasses().end());
  }
}

TEST_F(KnownNameServicesTest, RegisteringMakesTheDomReportIdsAndConfigurations) {
  std::unique_ptr<mdom::KorvelDOM> dom(mdom::KorvelDOM::create(0, 0));
  registerKnownNames(*dom);
  registerKnownNames(*dom);  // a second registration changes nothing
  // Read after both calls, so a second registration that altered the flags would show here. These
  // configurations belong to the class and not to one document.
  EXPECT_EQ(mdom::AttrConfig::fromValue(mdom::AttrConfig::xmlSpace())->flags, 0x4202);
  EXPECT_EQ(mdom::AttrConfig::fromValue(mdom::AttrConfig::xmlLang())->flags, 0x4202);
}

}  // namespace
}  // namespace xda
