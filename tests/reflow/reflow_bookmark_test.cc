// Reflow bookmarks parsed into locations and built from them.

#include "reflow/reflow_bookmark.h"

#include <gtest/gtest.h>

#include <string>

#include "chapter_text_fixture.h"
#include "dom/traversal.h"
#include "reflow/reflow_location.h"

namespace pxf {
namespace {

using test::Chapter;
using test::textOf;

// Document node / html (1) / body (2) / p (1) / text (1) "Hello, world."
// and p (2) with the ID second: child numbers count every child node.
constexpr const char* kChapter =
    "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>T</title></head>"
    "<body><p>Hello, world.</p><!--note--><p id='second'>Two</p></body></html>";

// What one bookmark parsed to, copied into plain values so that the checks can run after the
// location has been released.
struct Found {
  bool exists = false;
  std::string node;  // the text of a text node, else its name
  int32_t offset = 0;
  int32_t affinity = 0;
};

// Parses one bookmark and reads the location into a Found; a bookmark that gives no location
// leaves the defaults, with exists false. The caller passes the same chapter for each row, since
// parsing is not expected to change it.
Found find(Chapter& chapter, const char* bookmark) {
  Found found;
  ReflowLocation* location = locationFromBookmark(&chapter, uft::String::fromCString(bookmark));
  if (location == nullptr) return found;
  found.exists = true;
  const mdom::Node& node = location->node();
  uft::Value text;
  // A text node is told by its whole text (0 to -1), not by the part after the offset, so rows
  // with different offsets in one node expect the same string.
  if (mdom::nodeKind(node.traversal()->nodeType(node)) == mdom::kTextNode) {
    node.traversal()->textValue(&text, node, 0, -1);
  } else {
    node.traversal()->nodeName(&text, node);
  }
  found.node = textOf(text);
  found.offset = location->offset();
  found.affinity = location->affinity();
  // The text comes back as it was written, not rebuilt from the result: "#point(/1/2/1/1:2.5e1)"
  // must return unchanged although its offset is read as 13.
  EXPECT_EQ(textOf(location->getBookmark()), bookmark) << "a parsed location gives back its text";
  location->release();
  return found;
}

TEST(ReflowBookmarkTest, ParsingTable) {
  Chapter chapter(kChapter);
  ASSERT_TRUE(chapter.ok) << chapter.error;
  struct Case {
    const char* bookmark;
    bool exists;
    const char* node;
    int32_t offset;
    int32_t affinity;
  };
  // An offset past the end is cut to it: 2.5e1 is 25 but the text has 13 characters, and 5 on a
  // paragraph becomes 1. Above 32 bits the number carries the affinity: 4294967301 is 1 * 2^32 +
  // 5, backward at 5, and 8589934595 is 2 * 2^32 + 3, forward at 3. #point counts the comment
  // among the children of body, so the second paragraph is 3 there, while #element counts elements
  // alone and calls it 2.
  const Case cases[] = {
      {"#point(:1)", true, "#document", 1, kAffinityBefore},
      {"#point()", false, "", 0, 0},
      {"#point(/)", false, "", 0, 0},
      {"#point(/1/2/1/1:5)", true, "Hello, world.", 5, kAffinityBefore},
      {"#point(/1/2/1/1:4294967301)", true, "Hello, world.", 5, kAffinityBackward},
      {"#point(/1/2/1/1:8589934595)", true, "Hello, world.", 3, kAffinityForward},
      {"#point(/1/2/1/1:7.b)", true, "Hello, world.", 7, kAffinityBackward},
      {"#point(/1/2/1/1:7.f)", true, "Hello, world.", 7, kAffinityForward},
      {"#point(/1/2/1/1:7.x)", false, "", 0, 0},
      {"#point(/1/2/1/1:2.5e1)", true, "Hello, world.", 13, kAffinityBefore},
      {"#point(/1/2/1/1:-1)", false, "", 0, 0},
      {"#point(/1/2/3:5)", true, "xhtml:p", 1, kAffinityBefore},
      {"#point(/1/2/3)", true, "xhtml:p", 0, kAffinityBefore},
      {"#point(/1/2/1:0/1)", true, "Hello, world.", 0, kAffinityBefore},
      {"#point(/1/2/9)", false, "", 0, 0},
      {"#point(/0)", false, "", 0, 0},
      {"#element(1/2/2)", true, "xhtml:p", 0, kAffinityBefore},
      {"#element(/1/2/2)", true, "xhtml:p", 0, kAffinityBefore},
      {"#element(:1)", false, "", 0, 0},
      {"#element(/1/2:1)", false, "", 0, 0},
      {"#second", true, "xhtml:p", 0, kAffinityBefore},
      {"#2second", false, "", 0, 0},
      {"#missing", false, "", 0, 0},
      {"#other(/1)", false, "", 0, 0},
      {"point(/1)", false, "", 0, 0},
      {"", false, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bookmark);
    const Found found = find(chapter, c.bookmark);
    // Stops the test on a mismatch, as the fields below mean nothing without a location.
    ASSERT_EQ(found.exists, c.exists);
    if (!c.exists) continue;
    EXPECT_EQ(found.node, c.node);
    EXPECT_EQ(found.offset, c.offset);
    EXPECT_EQ(found.affinity, c.affinity);
  }
}

TEST(ReflowBookmarkTest, BuiltBookmarksRoundTrip) {
  Chapter chapter(kChapter);
  ASSERT_TRUE(chapter.ok) << chapter.error;
  ReflowLocation* beginning = ReflowLocation::beginning(&chapter);
  ReflowLocation* end = ReflowLocation::end(&chapter);
  EXPECT_EQ(textOf(beginning->getBookmark()), "");
  EXPECT_EQ(textOf(end->getBookmark()), "#point(:1)");
  ReflowLocation* parsedEnd = locationFromBookmark(&chapter, uft::String::fromCString("#point(:1)"));
  ASSERT_NE(parsedEnd, nullptr);
  EXPECT_EQ(parsedEnd->compare(end), 0);
  ReflowLocation* parsed = locationFromBookmark(&chapter, uft::String::fromCString("#point(/1/2/1/1:7.b)"));
  ASSERT_NE(parsed, nullptr);
  // A location made from the tree builds its bookmark (without affinity).
  ReflowLocation* made = ReflowLocation::create(&chapter, parsed->node(), 7, kAffinityForward);
  // The 7 is kept but the forward affinity leaves no suffix, unlike the ".b" of the bookmark whose
  // node is used here.
  EXPECT_EQ(textOf(made->getBookmark()), "#point(/1/2/1/1:7)");
  ReflowLocation* again = locationFromBookmark(&chapter, uft::String::fromCString("#point(/1/2/1/1:7)"));
  ASSERT_NE(again, nullptr);
  // The parsed location has affinity before and the made one forward, so compare must find them
  // equal by node and offset.
  EXPECT_EQ(again->compare(made), 0);
  ReflowLocation* nodeless = ReflowLocation::create(&chapter, mdom::Node(), 0, kAffinityNone);
  EXPECT_EQ(textOf(nodeless->getBookmark()), "");
  // The test owns one reference to each of these locations, whether parsed, created or taken from
  // an end of the chapter.
  for (ReflowLocation* location : {beginning, end, parsedEnd, parsed, made, again, nodeless}) location->release();
}

}  // namespace
}  // namespace pxf
