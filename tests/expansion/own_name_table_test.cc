/*
 * Checks how a table of document-defined element kinds hands out ids and answers lookups by them.
 * Each add stores a kind with its attributes under the next id and returns its record, which the
 * caller may fill in further; the lookups then read that record, or answer null for an id not
 * handed out.
 */
#include "expansion/own_name_table.h"

#include <gtest/gtest.h>

#include "expansion_test_util.h"
#include "foundation/dict.h"

namespace xda {
namespace {

TEST(OwnNameTableTest, DefinedKindsTakeIdsInOrderAndUnknownIdsAnswerNull) {
  OwnNameTable names;
  uft::Value listeners = uft::Dict::create(1);
  // Ids rise by 0x100, so the five kinds get 0x1dc01, 0x1dd01, 0x1de01, 0x1df01 and 0x1e001.
  for (int i = 0; i < 5; ++i) {
    OwnNameRecord* record = names.add(test::atom("kind"), uft::Dict::create(1));
    record->kindListeners = listeners;
  }
  EXPECT_EQ(names.count(), 5);
  EXPECT_EQ(names.entry(0x1dc01)->nameId, 0x1dc01u);
  EXPECT_EQ(names.entry(0x1de01)->nameId, 0x1de01u);
  EXPECT_EQ(names.kindListenersOf(0x1e001), listeners);
  // Ids past the kinds defined so far, of no element, or far beyond every
  // table answer nothing.
  for (NameId id : {0x1e101u, 0x1dc00u, 0x1dc02u, 0xffffff01u, 0x7fffff01u}) {
    // 0x1e101 would be the sixth kind; 0x1dc00 and 0x1dc02 lack the low byte 01. The last two have
    // it, so only a range check can refuse them.
    SCOPED_TRACE(id);
    EXPECT_EQ(names.record(id), nullptr);
    EXPECT_EQ(names.entry(id), nullptr);
    EXPECT_TRUE(names.kindListenersOf(id).isNull());
    EXPECT_TRUE(names.defaultStyleOf(id).isNull());
    EXPECT_TRUE(names.attributeConfigOf(id, test::atom("size")).isNull());
  }
}

TEST(OwnNameTableTest, RecordsStayPutAndAttributesComeFromTheirKind) {
  OwnNameTable names;
  uft::Value attributes = uft::Dict::create(1);
  const uft::Value config = uft::Value::fromInt(7);
  *uft::Dict::lookup(attributes, test::atom("size"), uft::kLookupFindOrInsert) = config;
  OwnNameRecord* first = names.add(test::atom("gauge"), attributes);
  first->value4 = uft::Dict::create(1);
  // Handlers keep record pointers across later definitions.
  for (int i = 0; i < 40; ++i) names.add(test::atom("other"), uft::Dict::create(1));
  // The record must keep its address through 40 more additions, so growing the table may not move
  // existing records.
  EXPECT_EQ(names.record(kFirstDocumentNameId), first);
  EXPECT_EQ(names.defaultStyleOf(kFirstDocumentNameId), first->value4);
  EXPECT_EQ(names.attributeConfigOf(kFirstDocumentNameId, test::atom("size")), config);
  EXPECT_TRUE(names.attributeConfigOf(kFirstDocumentNameId, test::atom("weight")).isNull());
  // The second kind does not see the first one's attributes.
  EXPECT_TRUE(names.attributeConfigOf(kFirstDocumentNameId + 0x100, test::atom("size")).isNull());
}

}  // namespace
}  // namespace xda
