/*
 * Tests the text form of a PDF location and the order of two locations. Table-driven cases send
 * LocationFields through formatBookmark, parseBookmark and compareLocations without opening a
 * document. The last two tests open a three-page file and reach the same behaviour through the
 * document's own location objects. A bookmark carries the file length in hex, a zero-based page
 * and, for a place in the content, six more fields.
 */
#include "pdf/document/pdf_location.h"

#include <gtest/gtest.h>

#include "document_test_support.h"

namespace empdf::testing {
namespace {

// The page goes in twice, as the location's own page and as the first value of the position, so
// both agree in every content case.
LocationFields content(int32_t page, uint32_t operation, uint32_t glyph, uint32_t character, uint8_t part,
                       uint8_t after, uint8_t extra) {
  LocationFields fields;
  fields.kind = LocationKind::kContent;
  fields.page = page;
  fields.position = quorrin::pdf::text::ContentLocation{page, operation, glyph, character, part, after, extra};
  return fields;
}

// The position keeps its defaults here. An index is passed just for the item kinds; -1 stands for
// none.
LocationFields onPage(LocationKind kind, int32_t page, int32_t index = -1) {
  LocationFields fields;
  fields.kind = kind;
  fields.page = page;
  fields.index = index;
  return fields;
}

// The index is left out because a bookmark has no field for it: item 4 on page 1 is written as the
// page alone.
bool sameFields(const LocationFields& a, const LocationFields& b) {
  const quorrin::pdf::text::ContentLocation& p = a.position;
  const quorrin::pdf::text::ContentLocation& q = b.position;
  return a.kind == b.kind && a.page == b.page && p.context == q.context && p.operation == q.operation &&
         p.glyph == q.glyph && p.character == q.character && p.part == q.part && p.after == q.after &&
         p.extra == q.extra;
}

// Every form formats to its text and parses back to the same fields.
TEST(BookmarkTest, EveryFormRoundTrips) {
  struct Case {
    LocationFields fields;
    const char* text;
  };
  // The cases reach the edges of the fields: 31 for extra, 255 for part, and 4294967294, which is
  // still written in digits while kEndOfContent becomes the letter E.
  const Case cases[] = {
      {onPage(LocationKind::kPageStart, 0), "#pdfloc(1a2b,0)"},
      {onPage(LocationKind::kPageStart, 2), "#pdfloc(1a2b,2)"},
      {content(1, 12, 3, 4, 5, 1, 31), "#pdfloc(1a2b,1,12,3,4,5,1,31)"},
      {content(2, 0, 0, 0, 0, 0, 0), "#pdfloc(1a2b,2,0,0,0,0,0,0)"},
      {content(2, quorrin::pdf::text::kEndOfContent, quorrin::pdf::text::kEndOfContent, quorrin::pdf::text::kEndOfContent, 0, 1, 0), "#pdfloc(1a2b,2,E,E,E,0,1,0)"},
      {content(0, 4294967294u, 0, 7, 255, 0, 0), "#pdfloc(1a2b,0,4294967294,0,7,255,0,0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The length is written as lower-case hex without a prefix, so 0x1a2b gives 1a2b and 16 gives
    // 10.
    EXPECT_EQ(formatBookmark(c.fields, 0x1a2b), c.text);
    // With a page count of 3, pages 0 to 2 are accepted. The parser gets no file length, so it
    // cannot compare the first field with one.
    std::optional<LocationFields> parsed = parseBookmark(c.text, 3);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(sameFields(*parsed, c.fields));
  }
  // Item and destination locations keep only their page in a bookmark.
  EXPECT_EQ(formatBookmark(onPage(LocationKind::kItemEnd, 1, 4), 16), "#pdfloc(10,1)");
  EXPECT_EQ(formatBookmark(onPage(LocationKind::kDestination, 2), 16), "#pdfloc(10,2)");
}

TEST(BookmarkTest, ReadsLenientFieldsAndRefusesMalformedOnes) {
  struct Case {
    const char* text;
    bool valid;
  };
  // A bookmark has either two fields or all eight; seven or nine are refused. Numbers must fit
  // their field: 256 is too large for part, 32 for extra, and 4294967296 is one more than 32 bits
  // hold. E counts only when it is the whole field.
  const Case cases[] = {
      {"#pdfloc(0,0)", true},
      {"#pdfloc(,1)", true},               // an empty length field
      {"#pdfloc(ffff,2)", true},
      {"#pdfloc(ffff,3)", false},          // the page count names no page
      {"#pdfloc(0,1)trailing", true},      // text after the parenthesis is ignored
      {"#pdfloc(0,1,,,,,,)", true},        // empty fields read as 0
      {"#pdfloc(0,-1)", false},
      {"#pdfloc(0,2147483647)", false},
      {"#pdfloc(0,1", false},
      {"#pdfloc(0)", false},
      {"#pdfloc(0", false},
      {"#PDFLOC(0,1)", false},
      {"#pdfloc(0,1,1,1,1,1,2,0)", false},  // after is 0 or 1
      {"#pdfloc(0,1,1,1,1,256,0,0)", false},
      {"#pdfloc(0,1,1,1,1,1,0,32)", false},
      {"#pdfloc(0,1,Ex,1,1,1,0,0)", false},
      {"#pdfloc(0,1,1,1,1,1,0)", false},    // a field missing
      {"#pdfloc(0,1,4294967296,1,1,1,0,0)", false},
      {"#pdfloc(0,1,1,1,1,1,0,0,0)", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseBookmark(c.text, 3).has_value(), c.valid);
  }
}

TEST(BookmarkTest, EscapesTheQuotedBookmark) {
  EXPECT_EQ(escapeBookmark("#pdfloc(0, x)"), "%23pdfloc(0,%20x)");
  EXPECT_EQ(escapeBookmark("a?b@c+d%e&f;g\xFF"), "a%3Fb%40c%2Bd%25e%26f%3Bg%FF");
  // The escaped text stops at 127 characters.
  EXPECT_EQ(escapeBookmark(std::string(200, 'x')), std::string(127, 'x'));
  // An escape is kept whole or dropped: 126 characters plus the three of %23 would make 129, so
  // the result ends before the # instead of in the middle of its escape.
  EXPECT_EQ(escapeBookmark(std::string(126, 'x') + "#"), std::string(126, 'x'));
}

TEST(LocationCompareTest, OrdersLocationsOnAndAcrossPages) {
  struct Case {
    LocationFields a;
    LocationFields b;
    int order;
  };
  const LocationFields start1 = onPage(LocationKind::kPageStart, 1);
  // The page decides first, then the place on it. A page start precedes everything else on its
  // page, items go by index and then start before end, and content goes by operation, glyph,
  // character, part and after. Extra does not count, so 3 against 9 gives 0. An item or a
  // destination against content also gives 0, so 0 does not prove that two locations are the same.
  const Case cases[] = {
      {start1, onPage(LocationKind::kPageStart, 2), -1},
      {onPage(LocationKind::kDestination, 3), start1, 1},
      {start1, onPage(LocationKind::kPageStart, 1), 0},
      {start1, content(1, 0, 0, 0, 0, 0, 0), -1},
      {content(1, 0, 0, 0, 0, 0, 0), start1, 1},
      {onPage(LocationKind::kItemEnd, 1, 2), onPage(LocationKind::kItemStart, 1, 2), 1},
      {onPage(LocationKind::kItemStart, 1, 2), onPage(LocationKind::kItemEnd, 1, 2), -1},
      {onPage(LocationKind::kItemStart, 1, 3), onPage(LocationKind::kItemEnd, 1, 2), 1},
      {onPage(LocationKind::kItemStart, 1, 3), content(1, 9, 9, 9, 0, 0, 0), 0},
      {content(1, 2, 0, 0, 0, 0, 0), content(1, 1, 9, 9, 9, 1, 0), 1},
      {content(1, 2, 3, 4, 5, 0, 0), content(1, 2, 3, 4, 5, 1, 0), -1},
      {content(1, 2, 3, 4, 5, 1, 3), content(1, 2, 3, 4, 5, 1, 9), 0},
      {content(1, quorrin::pdf::text::kEndOfContent, quorrin::pdf::text::kEndOfContent, quorrin::pdf::text::kEndOfContent, 0, 1, 0), content(1, 7, 0, 0, 0, 0, 0), 1},
      {onPage(LocationKind::kDestination, 1), start1, 1},
      {start1, onPage(LocationKind::kDestination, 1), -1},
      {onPage(LocationKind::kDestination, 1), content(1, 3, 0, 0, 0, 0, 0), 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(compareLocations(cases[i].a, cases[i].b), cases[i].order);
  }
}

TEST(PDFLocationTest, DocumentBookmarksRoundTripThroughLocations) {
  const std::string bytes = simpleFile(3);
  OpenedDocument opened(bytes);
  char length[16];
  std::snprintf(length, sizeof length, "%zx", bytes.size());
  Held<dpdoc::Location> beginning(opened.document->getBeginning());
  Held<dpdoc::Location> end(opened.document->getEnd());
  EXPECT_EQ(textOf(beginning->getBookmark()), std::string("#pdfloc(") + length + ",0)");
  // The end lies on the last page, index 2 of three, with after set to 1.
  EXPECT_EQ(textOf(end->getBookmark()), std::string("#pdfloc(") + length + ",2,E,E,E,0,1,0)");
  for (dpdoc::Location* location : {beginning.get(), end.get()}) {
    Held<dpdoc::Location> back(opened.document->getLocationFromBookmark(location->getBookmark()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->compare(location), 0);
    // Comparing in both directions catches a result of 0 that holds from one side only.
    EXPECT_EQ(location->compare(back.get()), 0);
  }
  EXPECT_EQ(beginning->compare(end.get()), -1);
  EXPECT_EQ(end->getPagePosition(), 2.0 + PDFDocument::kPageEndFraction);
}

TEST(PDFLocationTest, MalformedBookmarkIsReportedEscaped) {
  OpenedDocument opened(simpleFile(3));
  // Page 9 is what makes this fail, since text after the parenthesis is ignored. The trailing text
  // is there to put a space into the report.
  EXPECT_EQ(opened.document->getLocationFromBookmark(dp::String("#pdfloc(0,9) x")), nullptr);
  EXPECT_EQ(opened.client->errors,
            std::vector<std::string>{"W_PDF_BKMK_INVALID file:///test/doc.pdf %23pdfloc(0,9)%20x"});
}

}  // namespace
}  // namespace empdf::testing
