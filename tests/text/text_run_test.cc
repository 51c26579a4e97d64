#include "text/text_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text/locale_record.h"
#include "text_test_support.h"

namespace mtext::cts {
namespace {

TextRun* newRun(FailingClient* client, int32_t level = 0) {
  int32_t status = 0;
  TextRun* run = TextRun::create(&client->base, &status, level);
  EXPECT_EQ(status, 0);
  return run;
}

void appendUtf8(TextRun* run, const char* text, int32_t tag) {
  TextRun::appendText(run, text, 0, static_cast<int32_t>(std::strlen(text)), nextUtf8, tag);
}

TEST(TextRun, CreateAndAppend) {
  FailingClient client = makeClient();
  TextRun* run = newRun(&client);
  EXPECT_EQ(TextRun::itemCount(run), 0);
  EXPECT_EQ(TextRun::capacity(run), 1);
  EXPECT_EQ(TextRun::boundaryValue(run, 0), 0u);
  EXPECT_EQ(TextRun::boundarySettings(run, 0), 0x82u);
  EXPECT_EQ(TextRun::boundaryAttachmentRecord(run, 0), nullptr);

  appendUtf8(run, "ab", 100);
  ASSERT_EQ(TextRun::itemCount(run), 2);
  EXPECT_EQ(TextRun::itemCode(run, 0), 0x61);
  EXPECT_EQ(TextRun::itemCode(run, 1), 0x62);
  EXPECT_EQ(TextRun::itemCharacter(run, 1), 0x62);
  EXPECT_EQ(TextRun::itemMirroredGlyph(run, 0), -1);
  EXPECT_EQ(TextRun::itemScale(run, 0), 1.0f);
  EXPECT_EQ(TextRun::itemOrientation(run, 0), 3);
  EXPECT_EQ(TextRun::itemScript(run, 0), 127);
  EXPECT_EQ(TextRun::boundaryValue(run, 0), 100u | 0x80000000u);
  EXPECT_EQ(TextRun::boundaryValue(run, 1), 101u | 0x80000000u);
  EXPECT_EQ(TextRun::boundaryValue(run, 2), 102u | 0x80000000u);
  EXPECT_EQ(TextRun::boundarySettings(run, 2), 0x82u);

  // The end entry becomes the boundary before the new text and keeps its settings.
  TextRun::setBoundaryBits3to4(run, 2, 2);
  appendUtf8(run, "\xC3\xA9z", 500);
  ASSERT_EQ(TextRun::itemCount(run), 4);
  EXPECT_EQ(TextRun::itemCode(run, 2), 0xE9);
  EXPECT_EQ(TextRun::boundaryValue(run, 2), 500u | 0x80000000u);
  EXPECT_EQ(TextRun::breakAction(run, 2), 2);
  EXPECT_EQ(TextRun::boundaryValue(run, 3), 502u | 0x80000000u);  // tags count bytes
  EXPECT_EQ(TextRun::boundaryValue(run, 4), 503u | 0x80000000u);
  TextRun::destroy(run);
  EXPECT_EQ(client.live, 0);
}

// Text appended with its maker's fields gives every new item those fields
// and its user value (counted up or shared), and is otherwise the text the
// plain append makes: the same codes, tags, boundaries and default fields.
TEST(TextRun, AppendWithMakerFields) {
  FailingClient client = makeClient();
  int marker[3];
  TextRun::MakerFields fields;
  fields.object = &marker[0];
  fields.font = &marker[1];
  fields.scale = 12.5f;
  fields.userData = &marker[2];
  fields.fallback = &marker[0];
  fields.level = 4;
  const struct {
    int32_t first;
    int32_t step;
  } kUserValues[] = {{7, 1}, {3, 0}};
  for (const auto& u : kUserValues) {
    SCOPED_TRACE(u.step);
    TextRun* plain = newRun(&client);
    TextRun* made = newRun(&client);
    appendUtf8(plain, "x", 40);
    appendUtf8(made, "x", 40);
    // The entry before the new text keeps its settings.
    TextRun::setBoundaryBits3to4(plain, 1, 2);
    TextRun::setBoundaryBits3to4(made, 1, 2);
    const char* text = "a\xC3\xA9\xE2\x80\x94z";
    const auto length = static_cast<int32_t>(std::strlen(text));
    fields.firstUserValue = u.first;
    fields.userValueStep = u.step;
    TextRun::appendText(plain, text, 0, length, nextUtf8, 50);
    TextRun::appendText(made, text, 0, length, nextUtf8, 50, fields);
    ASSERT_EQ(TextRun::itemCount(made), 5);
    ASSERT_EQ(TextRun::itemCount(plain), 5);
    for (int32_t i = 0; i <= 5; ++i) {
      EXPECT_EQ(TextRun::boundaryValue(made, i), TextRun::boundaryValue(plain, i)) << i;
      EXPECT_EQ(TextRun::boundarySettings(made, i), TextRun::boundarySettings(plain, i)) << i;
    }
    EXPECT_EQ(TextRun::itemScale(made, 0), 1.0f);  // the item before keeps its own
    for (int32_t i = 1; i < 5; ++i) {
      EXPECT_EQ(TextRun::itemCode(made, i), TextRun::itemCode(plain, i)) << i;
      EXPECT_EQ(TextRun::itemCharacter(made, i), TextRun::itemCharacter(plain, i)) << i;
      EXPECT_EQ(TextRun::itemMirroredGlyph(made, i), -1);
      EXPECT_EQ(TextRun::itemOrientation(made, i), TextRun::itemOrientation(plain, i));
      EXPECT_EQ(TextRun::itemScript(made, i), TextRun::itemScript(plain, i));
      EXPECT_EQ(TextRun::itemKind(made, i), TextRun::itemKind(plain, i));
      EXPECT_FALSE(TextRun::hasPrivateStyle(made, i));
      EXPECT_EQ(TextRun::itemObject(made, i), &marker[0]);
      EXPECT_EQ(TextRun::itemFont(made, i), &marker[1]);
      EXPECT_EQ(TextRun::itemScale(made, i), 12.5f);
      EXPECT_EQ(TextRun::itemUserData(made, i), &marker[2]);
      EXPECT_EQ(TextRun::itemFontFallback(made, i), &marker[0]);
      EXPECT_EQ(TextRun::itemLevel(made, i), 4);
      EXPECT_EQ(TextRun::itemUserValue(made, i), u.first + (i - 1) * u.step);
    }
    TextRun::destroy(plain);
    TextRun::destroy(made);
  }
  EXPECT_EQ(client.live, 0);
}

TEST(TextRun, InvalidTextAppendsNothing) {
  FailingClient client = makeClient();
  TextRun* run = newRun(&client);
  appendUtf8(run, "ok", 0);
  appendUtf8(run, "a\xC0\x80z", 2);
  EXPECT_EQ(TextRun::errorCode(run), kRunInvalidText);
  EXPECT_EQ(TextRun::itemCount(run), 2);
  EXPECT_EQ(TextRun::boundaryValue(run, 2), 2u | 0x80000000u);
  appendUtf8(run, "more", 2);
  EXPECT_EQ(TextRun::itemCount(run), 2);
  // An empty range does nothing either.
  TextRun::destroy(run);
  EXPECT_EQ(client.live, 0);
}

// UTF-8 appended through nextUtf8 reads its one-byte characters in line;
// it makes the items, tags and errors that the same decoder makes when
// appendText knows it only as a function.
TEST(TextRun, Utf8ReadInLineAppendsWhatTheDecoderReads) {
  const DecodeFunction opaque = [](const void* bytes, int32_t* position, int32_t end) {
    return nextUtf8(bytes, position, end);
  };
  const struct {
    std::string bytes;
    int32_t end;  // the range appended ends here; -1: at the end of the bytes
  } kTexts[] = {
      {"plain ascii", -1},
      {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80!", -1},  // two, three and four bytes
      {"\xE6\x97\xA5\xE6\x9C\xAC", -1},                    // no one-byte character
      {"ab\xC3", -1},                                      // cut in a sequence
      {"ab\xC3\xA9", 3},   // cut by the range's end, the bytes after it completing the sequence
      {"a\x80z", -1},      // a stray continuation byte
      {"x\xC0\xAFy", -1},  // an overlong slash
      // ASCII counted eight bytes at a time: what follows it, and where
      // the range cuts it, are read as they are elsewhere.
      {"sixteen bytes ok \xC3\xA9 and more ascii", -1},
      {"sixteen bytes ok\xC0\xAF", -1},
      {"twelve bytes", 9},
      {"eight by\xE2\x80", -1},
  };
  for (const auto& t : kTexts) {
    SCOPED_TRACE(t.bytes);
    // The bytes alone on the heap: a read past them is reported.
    const std::vector<char> text(t.bytes.begin(), t.bytes.end());
    const int32_t end = t.end < 0 ? static_cast<int32_t>(text.size()) : t.end;
    FailingClient client = makeClient();
    TextRun* inLine = newRun(&client);
    TextRun* called = newRun(&client);
    TextRun::appendText(inLine, text.data(), 0, end, nextUtf8, 7);
    TextRun::appendText(called, text.data(), 0, end, opaque, 7);
    EXPECT_EQ(TextRun::errorCode(inLine), TextRun::errorCode(called));
    ASSERT_EQ(TextRun::itemCount(inLine), TextRun::itemCount(called));
    for (int32_t i = 0; i < TextRun::itemCount(called); ++i) {
      EXPECT_EQ(TextRun::itemCode(inLine, i), TextRun::itemCode(called, i)) << i;
      EXPECT_EQ(TextRun::boundaryValue(inLine, i), TextRun::boundaryValue(called, i)) << i;
    }
    EXPECT_EQ(TextRun::boundaryValue(inLine, TextRun::itemCount(inLine)),
              TextRun::boundaryValue(called, TextRun::itemCount(called)));
    TextRun::destroy(inLine);
    TextRun::destroy(called);
  }
}

// A paragraph appended in many pieces grows its arrays by half at least
// (each growth copies them: growing by the piece was quadratic), and holds
// at most kMaxItems items: the code points past them are left out whole.
TEST(TextRun, AppendsGrowGeometricallyUpToTheItemLimit) {
  FailingClient client = makeClient();
  TextRun* run = newRun(&client);
  const std::string piece(100, 'a');
  int growths = 0;
  for (int i = 0; i < 150; ++i) {
    const int32_t before = TextRun::capacity(run);
    appendUtf8(run, piece.c_str(), 0);
    if (TextRun::capacity(run) != before) ++growths;
  }
  EXPECT_EQ(TextRun::itemCount(run), 15000);
  EXPECT_LE(growths, 30);
  EXPECT_EQ(TextRun::errorCode(run), 0);

  const int32_t room = TextRun::kMaxItems - TextRun::itemCount(run);
  std::string wide;
  for (int32_t i = 0; i < room + 10; ++i) wide += "\xC3\xA9";
  appendUtf8(run, wide.c_str(), 0);
  ASSERT_EQ(TextRun::itemCount(run), TextRun::kMaxItems);
  EXPECT_EQ(TextRun::itemCode(run, TextRun::kMaxItems - 1), 0xE9);
  EXPECT_EQ(TextRun::errorCode(run), 0);
  appendUtf8(run, "more", 0);
  EXPECT_EQ(TextRun::itemCount(run), TextRun::kMaxItems);
  // Every code point left out is counted, none before the limit.
  EXPECT_EQ(TextRun::leftOutCount(run), 14);
  TextRun::clear(run);
  EXPECT_EQ(TextRun::leftOutCount(run), 0);
  TextRun::destroy(run);
  EXPECT_EQ(client.live, 0);
}

TEST(TextRun, AllocationFailuresKeepTheRun) {
  FailingClient client = makeClient();
  int32_t status = 0;
  client.failAfter = 0;
  EXPECT_EQ(TextRun::create(&client.base, &status, 0), nullptr);
  EXPECT_EQ(status, kRunRecordFailed);

  struct Case {
    int32_t failAfter;
    int32_t code;
  };
  // Failing item array; failing boundary array after a grown item array.
  for (Case c : {Case{0, kRunItemsFailed}, Case{1, kRunBoundariesFailed}}) {
    client.failAfter = -1;
    TextRun* run = newRun(&client);
    appendUtf8(run, "x", 7);
    client.failAfter = c.failAfter;
    appendUtf8(run, "abc", 8);
    EXPECT_EQ(TextRun::errorCode(run), c.code);
    EXPECT_EQ(TextRun::itemCount(run), 1);
    EXPECT_EQ(TextRun::capacity(run), 1);
    EXPECT_EQ(TextRun::boundaryValue(run, 1), 8u | 0x80000000u);
    client.failAfter = -1;
    TextRun::destroy(run);
  }
  // A failed array at creation leaves capacity 0 and the code in the run.
  client.failAfter = 1;
  TextRun* run = TextRun::create(&client.base, &status, 0);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(TextRun::errorCode(run), kRunItemsFailed);
  EXPECT_EQ(TextRun::capacity(run), 0);
  client.failAfter = -1;
  appendUtf8(run, "a", 0);
  EXPECT_EQ(TextRun::itemCount(run), 0);
  TextRun::destroy(run);

  // A private style record that cannot be made leaves the shared default.
  run = newRun(&client);
  appendUtf8(run, "ab", 0);
  client.failAfter = 0;
  TextRun::setItemAdjust(run, 0, 1.5f, 0.0f, 3.0f, 0.0f);
  EXPECT_EQ(TextRun::errorCode(run), kRunStyleFailed);
  EXPECT_FALSE(TextRun::hasPrivateStyle(run, 0));
  EXPECT_EQ(TextRun::itemXOffset(run, 0), 0.0f);
  EXPECT_EQ(TextRun::itemAdvance(run, 0), 3.0f);
  EXPECT_EQ(TextRun::sharedDefaultStyle()->fields.xOffset, 0u);
  client.failAfter = -1;
  appendUtf8(run, "c", 2);
  EXPECT_EQ(TextRun::itemCount(run), 2);
  TextRun::destroy(run);
  EXPECT_EQ(client.live, 0);
}

TEST(TextRun, StyleCopyOnWriteAndSpecialSetters) {
  FailingClient client = makeClient();
  TextRun* run = newRun(&client);
  const char* text = "\xD6\xB0\xD7\x90x";  // U+05B0 U+05D0 x
  appendUtf8(run, text, 0);
  ASSERT_EQ(TextRun::itemCount(run), 3);
  EXPECT_EQ(TextRun::setItemSpaceAfter(run, 0, 2.5f), 0);
  EXPECT_EQ(TextRun::itemSpaceAfter(run, 0), 0.0f);
  EXPECT_EQ(TextRun::setItemSpaceAfter(run, 1, 2.5f), 0);
  EXPECT_EQ(TextRun::itemSpaceAfter(run, 1), 2.5f);
  EXPECT_EQ(TextRun::setItemSpaceAfter(run, 1, 0.0f), 1);

  int32_t before = client.live;
  TextRun::setItemAdjustUnits(run, 2, 0, 0, 7, 0);
  TextRun::setItemExtraUnits(run, 2, 0, 4);
  TextRun::setItemBaselineShift(run, 2, -0.0f);  // equals 0.0
  EXPECT_EQ(client.live, before);
  EXPECT_FALSE(TextRun::hasPrivateStyle(run, 2));
  EXPECT_EQ(TextRun::itemAdvanceUnits(run, 2), 7);
  TextRun::setItemAdjustUnits(run, 2, -3, 0, 7, 0);
  EXPECT_TRUE(TextRun::hasPrivateStyle(run, 2));
  EXPECT_EQ(TextRun::itemXOffsetUnits(run, 2), -3);
  EXPECT_EQ(TextRun::itemComponentCount(run, 2), 1);
  EXPECT_EQ(TextRun::itemStyleValues(run, 2).codes, 0x0303);
  EXPECT_EQ(client.live, before + 1);

  TextRun::setItemCursiveRoot(run, 2, 1);
  TextRun::addItemOffsets(run, 2, 0, 5, 1, 0);
  EXPECT_EQ(TextRun::itemYOffsetUnits(run, 2), 5);
  EXPECT_EQ(TextRun::itemAdvanceUnits(run, 2), 8);
  EXPECT_EQ(TextRun::itemCursiveRoot(run, 2), 0);

  EXPECT_EQ(TextRun::hasLetterSpacing(run), 0);
  EXPECT_EQ(TextRun::setItemLetterSpacingAfter(run, 1, 0.1f), 0);
  EXPECT_EQ(TextRun::hasLetterSpacing(run), 1);
  EXPECT_EQ(TextRun::itemLetterSpacingAfter(run, 1), 0.1f);

  // Bit fields mask their values and leave their neighbours alone.
  TextRun::setItemBidiLevel(run, 0, 0xFF);
  TextRun::setItemKind(run, 0, 0);
  EXPECT_EQ(TextRun::itemBidiLevel(run, 0), 0x7F);
  TextRun::setItemBreakClass(run, 0, 33);
  EXPECT_EQ(TextRun::itemBidiLevel(run, 0), 0x7F);
  EXPECT_EQ(TextRun::itemBreakClass(run, 0), 33);
  TextRun::setItemEastAsianWidth(run, 0, 5);
  TextRun::setItemItalicForms(run, 0, 1);
  EXPECT_EQ(TextRun::itemEastAsianWidth(run, 0), 5);
  EXPECT_EQ(TextRun::itemEastAsianVariant(run, 0), 0);
  EXPECT_EQ(TextRun::itemItalicForms(run, 0), 1);
  TextRun::setItemScript(run, 0, 35);
  EXPECT_EQ(TextRun::itemOrientation(run, 0), 3);
  EXPECT_EQ(TextRun::itemScript(run, 0), 35);

  uint32_t record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint32_t out[8] = {};
  TextRun::setItemKind(run, 1, 5);
  TextRun::setItemObjectBox(run, 1, 1, 2, 3, 4);
  intptr_t a, b, c, d;
  TextRun::itemObjectBox(run, 1, &a, &b, &c, &d);
  EXPECT_EQ(a + b + c + d, 10);
  TextRun::setItemRecord32(run, 2, record);
  TextRun::itemRecord32(run, 2, out);
  EXPECT_EQ(std::memcmp(record, out, sizeof out), 0);
  TextRun::setItemKind(run, 2, 4);
  TextRun::setItemObject(run, 2, nullptr);  // no nested run yet; the record is released
  TextRun::destroy(run);
  EXPECT_EQ(client.live, 0);
}

TEST(TextRun, SearchesAndLocale) {
  FailingClient client = makeClient();
  TextRun* run = newRun(&client);
  appendUtf8(run, "abcde", 0);
  TextRun::setBoundaryValue(run, 2, setBoundaryBit29(TextRun::boundaryValue(run, 2), 1));
  EXPECT_EQ(TextRun::clusterEnd(run, 0, 5), 2);
  EXPECT_EQ(TextRun::clusterEnd(run, 2, 5), 5);
  EXPECT_EQ(TextRun::clusterEnd(run, 4, 5), 5);
  EXPECT_EQ(TextRun::clusterStart(run, 4), 2);
  TextRun::setBoundaryBit5(run, 3, 1);
  EXPECT_EQ(TextRun::nextBoundaryBit5(run, 0, 5), 3);
  EXPECT_EQ(TextRun::nextBoundaryBit5(run, 3, 5), 5);
  EXPECT_EQ(TextRun::nextNestedItem(run, 0, 5), 5);
  TextRun::setItemScript(run, 3, 1);
  EXPECT_EQ(TextRun::scriptSpanEnd(run, 0, 5), 3);
  TextRun::setItemScale(run, 1, 2.0f);
  EXPECT_EQ(TextRun::scaleSpanEnd(run, 0, 5), 1);
  EXPECT_EQ(TextRun::fontSpanEnd(run, 0, 5), 5);

  TextRun::setItemObject(run, 0, const_cast<LocaleRecord*>(parseLocaleTag("he-IL")));
  TextRun::setItemObject(run, 1, const_cast<LocaleRecord*>(parseLocaleTag("en")));
  EXPECT_EQ(TextRun::isHebrewOrArabicItem(run, 0), 1);
  EXPECT_EQ(TextRun::isHebrewOrArabicItem(run, 1), 0);
  EXPECT_EQ(TextRun::isHebrewOrArabicItem(run, 2), 0);

  EXPECT_EQ(makeBoundaryValue(0x60000000u, 0x12345678u), 0xE2345678u);
  EXPECT_EQ(boundaryTag(0xE2345678u), 0x02345678);
  TextRun::clear(run);
  EXPECT_EQ(TextRun::itemCount(run), 0);
  EXPECT_EQ(TextRun::hasLetterSpacing(run), 0);
  appendUtf8(run, "z", 9);
  EXPECT_EQ(TextRun::itemCode(run, 0), 'z');
  TextRun::destroy(run);
  EXPECT_EQ(client.live, 0);
}

}  // namespace
}  // namespace mtext::cts
