// Locations, the content iterator and getText over expanded chapters.

#include "reflow/plain_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../test_io.h"
#include "chapter_text_fixture.h"
#include "dom/traversal.h"
#include "reflow/content_iterator.h"
#include "reflow/reflow_location.h"

namespace pxf {
namespace {

using test::Chapter;
using test::textOf;

std::string page(const std::string& body, const std::string& head = "") {
  return "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>Title</title>" + head + "</head><body>" + body +
         "</body></html>";
}

// Releases a location at the end of the scope.
struct Held {
  explicit Held(ReflowLocation* held) : location(held) {}
  ~Held() {
    if (location != nullptr) location->release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ReflowLocation* operator->() const { return location; }
  ReflowLocation* location;
};

std::vector<std::string> segments(Chapter& chapter, int flags, bool forward) {
  Held start(forward ? ReflowLocation::beginning(&chapter) : ReflowLocation::end(&chapter));
  ReflowContentIterator iterator(&chapter, start->node(), start->offset());
  std::vector<std::string> found;
  for (int i = 0; i < 100; ++i) {
    const dp::String segment = forward ? iterator.next(flags) : iterator.previous(flags);
    if (segment.isNull()) break;
    found.push_back(textOf(segment));
  }
  return found;
}

TEST(PlainTextTest, ContentIteratorSegments) {
  Chapter chapter(page("<p>Hello, world.</p>"));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  struct Case {
    const char* what;
    int flags;
    bool forward;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"words, skipping blanks and punctuation",
       kIterateWords | kSkipWhiteSpace | kSkipPunctuation,
       true,
       {"Hello", "world"}},
      {"words alone", kIterateWords, true, {"Hello", ",", " ", "world", "."}},
      {"backward", kIterateWords | kSkipWhiteSpace | kSkipPunctuation, false, {"world", "Hello"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(segments(chapter, c.flags, c.forward), c.want);
  }
}

TEST(PlainTextTest, SegmentsAcrossNodesAndCharacterClasses) {
  // A soft hyphen inside a word, U+0101 (not a letter for the iterator), a
  // word split by an inline element, text of a hidden element.
  Chapter chapter(page("<p>soft\xC2\xADware a\xC4\x81z wo<b>rd</b> <span style='display:none'>gone</span>end</p>"));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  const int flags = kIterateWords | kSkipWhiteSpace | kSkipPunctuation | kSkipSoftHyphens;
  const std::vector<std::string> forward = segments(chapter, flags, true);
  EXPECT_EQ(forward, (std::vector<std::string>{"software", "a", "\xC4\x81", "z", "word", "end"}));
}

// A paragraph's end ends a segment at its last letter; the break between
// two paragraphs is a segment of its own, a line break (white space, left
// out when skipped), so that a walk by characters stops at a word's end
// there.
TEST(PlainTextTest, SegmentsStopAtTheBreakBetweenBlocks) {
  Chapter chapter(page("<p>efg</p><p>hij</p>"));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  struct Case {
    int flags;
    bool forward;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {0, true, {"e", "f", "g", "\n", "h", "i", "j"}},
      {0, false, {"j", "i", "h", "\n", "g", "f", "e"}},
      {kIterateWords, true, {"efg", "\n", "hij"}},
      {kIterateWords, false, {"hij", "\n", "efg"}},
      {kIterateWords | kSkipWhiteSpace, true, {"efg", "hij"}},
      {kIterateWords | kSkipWhiteSpace, false, {"hij", "efg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flags) + (c.forward ? " forward" : " backward"));
    EXPECT_EQ(segments(chapter, c.flags, c.forward), c.want);
  }
}

TEST(PlainTextTest, EndsAndCurrentLocation) {
  Chapter chapter(page("<p>One two</p>"));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  Held beginning(ReflowLocation::beginning(&chapter));
  Held end(ReflowLocation::end(&chapter));
  EXPECT_EQ(beginning->compare(beginning.location), 0);
  EXPECT_EQ(beginning->compare(end.location), -1);
  EXPECT_EQ(end->compare(beginning.location), 1);
  ReflowContentIterator atEnd(&chapter, end->node(), end->offset());
  EXPECT_TRUE(atEnd.next(kIterateWords).isNull());
  ReflowContentIterator atBeginning(&chapter, beginning->node(), beginning->offset());
  EXPECT_TRUE(atBeginning.previous(kIterateWords).isNull());
  EXPECT_EQ(textOf(atBeginning.next(kIterateWords | kSkipWhiteSpace)), "One");
  // The iterator stands at the character that ended the segment, past the
  // skipped blank.
  Held current(ReflowLocation::of(atBeginning.getCurrentLocation(0)));
  EXPECT_EQ(current->affinity(), kAffinityBefore);
  EXPECT_EQ(current->offset(), 4);
  EXPECT_EQ(textOf(plainText(beginning.location, current.location)), "One ");
}

TEST(PlainTextTest, TextBetweenLocations) {
  Chapter chapter(page("<p>Hello, <b>wor</b>ld.</p><p style='display:none'>hidden</p><p>Next</p>",
                       "<style>p.x{display:none}</style>"));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  Held beginning(ReflowLocation::beginning(&chapter));
  Held end(ReflowLocation::end(&chapter));
  EXPECT_EQ(textOf(plainText(beginning.location, end.location)), "Hello, world.\nNext");
  EXPECT_TRUE(plainText(end.location, beginning.location).isNull());
  EXPECT_TRUE(plainText(beginning.location, beginning.location).isNull());
  EXPECT_TRUE(plainText(nullptr, end.location).isNull());
  // Within one text node, and from inside one node to inside another.
  ReflowContentIterator iterator(&chapter, beginning->node(), 0);
  (void)iterator.next(kIterateWords);
  Held afterHello(ReflowLocation::of(iterator.getCurrentLocation(0)));
  Held inHello(ReflowLocation::create(&chapter, afterHello->node(), 1, kAffinityBefore));
  EXPECT_EQ(textOf(plainText(inHello.location, afterHello.location)), "ello");
  EXPECT_EQ(textOf(plainText(inHello.location, end.location)), "ello, world.\nNext");
}

TEST(PlainTextTest, OverTheLimitAnswersNull) {
  const std::string fits(kMaxPlainTextBytes, 'a');
  Chapter small(page("<p>" + fits + "</p>"));
  Chapter large(page("<p>" + fits + "</p><p>b</p>"));
  ASSERT_TRUE(small.ok && large.ok);
  for (Chapter* chapter : {&small, &large}) {
    Held beginning(ReflowLocation::beginning(chapter));
    Held end(ReflowLocation::end(chapter));
    const dp::String text = plainText(beginning.location, end.location);
    EXPECT_EQ(text.isNull(), chapter == &large);
  }
}

// Runs of white space (line breaks too) as one blank.
std::string collapsed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || out.empty() || out.back() != ' ') out += blank ? ' ' : c;
  }
  return out;
}

// The text of a chapter from its beginning to its end is what xmllint reads
// of its body, without the elements that the chapter's style sheet hides
// (display none, visibility hidden) and without scripts; its blocks
// (heading, paragraphs, list items) are a line each, without the blanks
// between them in the source.
TEST(PlainTextTest, WholeChapterEqualsXmllintWithoutHiddenText) {
  const std::string path = std::string(BOOKENGINE_TEST_DATA) + "/reflow/hidden-text.xhtml";
  Chapter chapter(testio::readFile(path));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  const std::string hidden =
      "ancestor-or-self::*[contains(@class,'gone') or contains(@class,'veiled') or contains(@style,'display:none') "
      "or local-name()='script']";
  // xmllint prints one text node a line, escaped; the fixture's texts hold
  // no line break.
  const std::string lines =
      testio::commandOutput("xmllint --xpath \"//*[local-name()='body']//text()[not(" + hidden + ")]\" " + path);
  ASSERT_FALSE(lines.empty());
  std::string want;
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    want += lines.substr(at, end - at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  for (size_t at = want.find("&amp;"); at != std::string::npos; at = want.find("&amp;", at + 1)) {
    want.replace(at, 5, "&");
  }
  Held beginning(ReflowLocation::beginning(&chapter));
  Held end(ReflowLocation::end(&chapter));
  const std::string text = textOf(plainText(beginning.location, end.location));
  EXPECT_EQ(collapsed(text), collapsed(want));
  EXPECT_EQ(text, "A chapter\nText with inline nested marks, caf\xC3\xA9 & more.\nVisible again.\nOne\nTwo \nThe end.");
}

}  // namespace
}  // namespace pxf
