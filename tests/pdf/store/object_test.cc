#include "pdf/store/object.h"

#include <gtest/gtest.h>

#include <string>

#include "pdf_test_support.h"

namespace quorrin::pdf::store {
namespace {

using testing::PdfTest;
using testing::raisedCode;

class ObjectTest : public PdfTest {};

TEST_F(ObjectTest, GettersAnswerDefaultsAndRefuseWrongTypes) {
  Dictionary d(parse("<</I 3 /R 2.5 /N /Name /S (str) /A [1] /D <<>> /B true /Z null>>"));
  EXPECT_EQ(d.getInteger("I"), 3);
  EXPECT_EQ(d.getNumber("I", 0), 3.0f);
  EXPECT_EQ(d.getNumber("R", 0), 2.5f);
  EXPECT_EQ(d.getNumber("missing", 7.0f), 7.0f);
  EXPECT_EQ(d.getIntegerOrDefault("Z", 9), 9);
  EXPECT_EQ(d.getBoolean("B", false), true);
  EXPECT_EQ(d.getBoolean("Z", true), true);
  EXPECT_EQ(d.getName("N").nameText(), "Name");
  EXPECT_EQ(d.getString("S").stringBytes(), "str");
  EXPECT_EQ(d.getArray("A").count(), 1u);
  EXPECT_EQ(d.getDictionary("D").count(), 0u);
  EXPECT_FALSE(d.getOptionalArray("missing").has_value());
  EXPECT_TRUE(d.getOptionalDictionary("D").has_value());
  const std::function<void()> refused[] = {
      [&] { (void)d.getInteger("R"); },        [&] { (void)d.getInteger("missing"); },
      [&] { (void)d.getOptionalArray("D"); },  [&] { (void)d.getRequired("Z"); },
      [&] { (void)d.getName("S"); },           [&] { (void)d.getArray("A").get(1); },
      [&] { (void)d.getBoolean("I", false); }, [&] { (void)Array(d.get("D")); },
  };
  for (size_t i = 0; i < std::size(refused); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(raisedCode(refused[i]), kMalformedData);
  }
}

TEST_F(ObjectTest, KeyWithoutValueAndAbbreviations) {
  Dictionary broken(parse("<</A 1 /B>>"));
  EXPECT_EQ(raisedCode([&] { (void)broken.get("B"); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { (void)broken.get("C"); }), kMalformedData);
  EXPECT_EQ(broken.getInteger("A"), 1);

  Dictionary image(parse("<</F /AHx /DP <</K 1>> /BPC 8>>"));
  EXPECT_EQ(image.getByKeyIndex(AbbreviatedName::kFilter, true).nameText(), "AHx");
  EXPECT_TRUE(image.getByKeyIndex(AbbreviatedName::kFilter, false).isNull());
  EXPECT_EQ(Dictionary(image.getByKeyIndex(AbbreviatedName::kDecodeParms, true)).getInteger("K"), 1);
  EXPECT_EQ(abbreviatedName(AbbreviatedName::kIndexed).abbreviation, "I");
}

TEST_F(ObjectTest, LinkOrAction) {
  EXPECT_TRUE(Dictionary(parse("<</Subtype /Link>>")).isLinkOrAction());
  EXPECT_FALSE(Dictionary(parse("<</Subtype /Widget /S /URI>>")).isLinkOrAction());
  EXPECT_TRUE(Dictionary(parse("<</S /URI>>")).isLinkOrAction());
  EXPECT_FALSE(Dictionary(parse("<</T 1>>")).isLinkOrAction());
}

TEST_F(ObjectTest, SettersReplaceInPlaceOrAppend) {
  Dictionary d(parse("<</N null /S <6162> /I 1 /R 1 0 R>>"));
  // An explicit null is replaced where it stands: lookups find the value.
  d.setInteger("N", 5);
  EXPECT_EQ(d.getInteger("N"), 5);
  EXPECT_EQ(d.count(), 4u);
  d.setString("S", "xy", 2);
  EXPECT_EQ(d.getString("S").stringBytes(), "xy");
  EXPECT_TRUE(d.getString("S").isHexString());
  d.setName("New", "V");
  EXPECT_EQ(d.getName("New").nameText(), "V");
  EXPECT_EQ(d.count(), 5u);
  d.setReference("R", Reference{7, 1});
  EXPECT_EQ(Object(d.findSlot("R"), d.heap(), nullptr).reference().number, 7);
  EXPECT_EQ(raisedCode([&] { d.setName("I", "X"); }), kMalformedData);
  EXPECT_EQ(d.getInteger("I"), 1);
  EXPECT_EQ(d.heap()->changeState, ObjectHeap::kModified);

  Dictionary made = d.getOrCreateDictionary("Sub");
  made.setInteger("K", 2);
  EXPECT_EQ(d.getDictionary("Sub").getInteger("K"), 2);
  EXPECT_EQ(d.getOrCreateDictionary("Sub").getInteger("K"), 2);
  EXPECT_EQ(raisedCode([&] { (void)d.getOrCreateDictionary("I"); }), kMalformedData);

  d.setPrev(1234);
  EXPECT_EQ(d.get("Prev").type(), ObjectType::kBoxedInteger);
  EXPECT_EQ(d.get("Prev").integerValue(), 1234);

  Array a(parse("[(a) <62>]"));
  a.setString(1, "c", 1);
  a.setString(2, "d", 1);
  EXPECT_EQ(a.get(1).stringBytes(), "c");
  EXPECT_TRUE(a.get(1).isHexString());
  EXPECT_EQ(a.get(2).stringBytes(), "d");
  EXPECT_EQ(raisedCode([&] { a.setString(4, "e", 1); }), kMalformedData);
}

TEST_F(ObjectTest, StreamDataInMemory) {
  Dictionary s(parse("<</Length 99 /Filter /FlateDecode>>"));
  s.setStreamData("hello", 5);
  EXPECT_TRUE(s.isStream());
  EXPECT_EQ(s.getInteger("Length"), 5);
  EXPECT_EQ(s.getName("Filter").nameText(), "FlateDecode");
  EXPECT_EQ(s.body().originTag, -1);
}

}  // namespace
}  // namespace quorrin::pdf::store
