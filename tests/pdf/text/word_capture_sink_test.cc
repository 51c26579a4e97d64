// The word capture over joined lines: the range it keeps, the units it
// builds, where they end and what completes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/text/text_units.h"

namespace quorrin::pdf::text {
namespace {

// Lines of ASCII text on page 0, numbered on from ordinal 0.
void feed(WordCaptureSink& sink, const std::vector<std::string>& lines) {
  // Ordinals run on across lines and do not restart: after "co-" (0 to 2) the next line starts at
  // 3.
  uint32_t ordinal = 0;
  for (const std::string& line : lines) {
    for (size_t i = 0; i < line.size(); ++i) {
      // A true result means the unit is complete, so the rest of the text is held back. The two
      // flags mark a line's last and first characters, which line joining depends on.
      if (sink.addChar({0, ordinal++}, static_cast<unsigned char>(line[i]), i + 1 == line.size(), i == 0)) return;
    }
  }
}

TEST(WordCaptureSinkTest, CapturesTheFirstUnitOfItsRange) {
  constexpr uint32_t kWords = kUnitGroupLetters | kUnitSkipWhiteSpace | kUnitSkipPunctuation;
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    uint32_t flags;
    uint32_t from, to;
    const char* text;
    // 0: no character completed the unit.
    char ending;
    uint32_t endOrdinal;
  };
  // A completed unit ends at the ordinal just before the character that completed it: in "  Hello,
  // world" the comma (7) and space (8) are skipped, 'w' at 9 completes "Hello", and the end is 8.
  // Without completion the end is the range's own, as in the last case, where "cde" covers
  // ordinals 2 to 4 and the end reads 5.
  const Case cases[] = {
      {"separators skipped, the word ends before the space", {"  Hello, world"}, kWords, 0, 100, "Hello", 'w', 8},
      {"a line-end hyphen before a new line is dropped",
       {"co-", "operate now"},
       kUnitGroupLetters,
       0,
       100,
       "cooperate",
       ' ',
       9},
      {"within a line the hyphen stays", {"co-operate"}, kUnitGroupLetters, 0, 100, "co", '-', 1},
      {"a hyphen inside a string is no line end", {"a-b"}, kUnitGroupLetters, 0, 100, "a", '-', 0},
      {"letters then a digit", {"x2"}, kUnitGroupLetters, 0, 100, "x", '2', 0},
      {"digits then a letter", {"42a"}, kUnitGroupDigits, 0, 100, "42", 'a', 1},
      {"a space supplied between lines", {"end", "next"}, kUnitGroupLetters, 0, 100, "end", ' ', 2},
      {"only the range's characters", {"abcdefg"}, kUnitGroupLetters, 2, 5, "cde", 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The range's upper bound is exclusive, so 100 simply lies past the text of these cases.
    WordCaptureSink sink({0, c.from}, {0, c.to}, c.flags);
    feed(sink, c.lines);
    EXPECT_EQ(sink.text(), c.text);
    // Text can be present without being found: "cde" is collected, but no character inside the
    // range completes it.
    EXPECT_EQ(sink.found(), c.ending != 0);
    if (c.ending != 0) EXPECT_EQ(sink.endingCodePoint(), static_cast<uint32_t>(c.ending));
    EXPECT_EQ(sink.endPosition().ordinal, c.endOrdinal);
  }
}

TEST(WordCaptureSinkTest, ControlCharactersNeverReachTheUnit) {
  WordCaptureSink sink({0, 0}, {0, 100}, kUnitGroupLetters);
  uint32_t ordinal = 0;
  // The tab and 0x85 are neither added nor taken as the end of the word, so 'b' still joins 'a'
  // and only the full stop completes the unit.
  for (const int32_t c : {int32_t{'a'}, 0x09, 0x85, int32_t{'b'}, int32_t{'.'}}) {
    if (sink.addChar({0, ordinal++}, c, false, false)) break;
  }
  EXPECT_EQ(sink.text(), "ab");
  EXPECT_EQ(sink.endingCodePoint(), static_cast<uint32_t>('.'));
}

}  // namespace
}  // namespace quorrin::pdf::text
