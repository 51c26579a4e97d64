#include "pdf/text/page_text_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "page_lines_fixture.h"
#include "pdf/text/text_classes.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::text {
namespace {

using testing::linesOf;

TEST(TextSearchTest, PatternsFoldLikeThePageText) {
  struct Case {
    const char* text;
    uint32_t flags;
    std::vector<int32_t> want;
  };
  const Case cases[] = {
      {"\xEF\xAC\x81le", 0, {'f', 'i', 'l', 'e'}},                      // U+FB01
      {"\xE2\x80\x9Cit\xE2\x80\x99s\xE2\x80\x9D", 0, {'"', 'i', 't', '\'', 's', '"'}},
      {"AbC", 0, {'a', 'b', 'c'}},
      {"AbC", kSearchMatchCase, {'A', 'b', 'C'}},
      {"Stra\xC3\x9F" "e", 0, {'s', 't', 'r', 'a', 's', 's', 'e'}},  // sharp s folds to two letters
      {"caf\xC3\xA9", 0, {'c', 'a', 'f', 0xE9}},
      {"caf\xC3\xA9", kSearchFoldAccents, {'c', 'a', 'f', 'e'}},
      {"\xC4\xB2", kSearchMatchCase, {'I', 'J'}},
      {"co\xC2\xAD" "op", 0, {'c', 'o', 'o', 'p'}},                // soft hyphen dropped
      {"\xC2\xAD", 0, {}},
      {"", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(buildSearchPattern(c.text, c.flags), c.want) << c.text;
}

TEST(TextSearchTest, WordCharacterClasses) {
  for (uint32_t c : {0x27u, 0x37u, 0xE9u, 0xFFDCu, 0x0416u, 0x4E00u, 0x0301u}) EXPECT_EQ(isNonWordChar(c), 0) << c;
  for (uint32_t c : {0x20u, 0x2Du, 0xFFDDu, 0x0240u, 0x2014u, 0x1F600u}) EXPECT_EQ(isNonWordChar(c), 1) << c;
}

// The first match of `pattern` on the pages, as "page:start-end", or "".
std::string find(const std::vector<std::vector<std::string>>& pages, const std::string& pattern, uint32_t flags,
                 TextPosition start = {0, 0}, std::optional<TextPosition> end = std::nullopt,
                 bool wrapping = false) {
  std::vector<PageLines> lines;
  for (const auto& page : pages) lines.push_back(linesOf(page));
  SearchRequest request;
  request.pattern = buildSearchPattern(pattern, flags);
  request.flags = flags;
  request.start = start;
  request.end = end.value_or(TextPosition{static_cast<int32_t>(pages.size()) - 1, TextPosition::kPageEnd});
  request.wrapping = wrapping;
  AppContext context;
  TextMatch found;
  const SearchStatus status = searchText(context,
      request, static_cast<int32_t>(pages.size()),
      [&](int32_t page) { return newCounted<CachedPageText>(context, lines[static_cast<size_t>(page)]); },
      [] { return true; }, found);
  if (status != SearchStatus::kFound) return "";
  EXPECT_EQ(found.start.page, found.end.page);
  return std::to_string(found.start.page) + ":" + std::to_string(found.start.ordinal) + "-" +
         std::to_string(found.end.ordinal);
}

TEST(TextSearchTest, LinesJoinWithOptionalHyphensAndSuppliedSpaces) {
  const std::vector<std::vector<std::string>> hyphenated = {{"a co-", "operate b"}};
  struct Case {
    std::vector<std::vector<std::string>> pages;
    const char* pattern;
    uint32_t flags;
    const char* want;
  };
  const Case cases[] = {
      {hyphenated, "cooperate", 0, "0:2-12"},
      {hyphenated, "co-operate", 0, "0:2-12"},
      {hyphenated, "cooperate", kSearchWholeWords, "0:2-12"},
      // Inside a line the hyphen stays.
      {{{"a co-operate"}}, "cooperate", 0, ""},
      {{{"a co-operate"}}, "co-operate", 0, "0:2-12"},
      {{{"end", "next"}}, "end next", 0, "0:0-7"},
      {{{"end ", "next"}}, "end next", 0, "0:0-8"},
      {{{"\xE4\xB8\x80", "\xE4\xB8\x81"}}, "\xE4\xB8\x80\xE4\xB8\x81", 0, "0:0-2"},
      // U+2014 is no hyphen, U+2013 is.
      {{{"co\xE2\x80\x94", "op"}}, "coop", 0, ""},
      {{{"co\xE2\x80\x93", "op"}}, "coop", 0, "0:0-5"},
      {{{"print in"}}, "in", 0, "0:2-4"},
      {{{"print in"}}, "in", kSearchWholeWords, "0:6-8"},
      {{{"a,b"}}, "b", kSearchWholeWords, "0:2-3"},
      {{{"Hello"}}, "hello", 0, "0:0-5"},
      {{{"Hello"}}, "hello", kSearchMatchCase, ""},
      {{{"Caf\xC3\xA9"}}, "cafe", kSearchFoldAccents, "0:0-4"},
      {{{"Caf\xC3\xA9"}}, "cafe", 0, ""},
      {{{"stra\xC3\x9F" "e"}}, "STRASSE", 0, "0:0-6"},
      {{{"a tab\tb"}}, "tabb", 0, "0:2-7"},
      {{{"x"}, {"one two"}}, "two", 0, "1:4-7"},
  };
  for (const Case& c : cases) EXPECT_EQ(find(c.pages, c.pattern, c.flags), c.want) << c.pattern;
}

TEST(TextSearchTest, DirectionRangeAndWrap) {
  const std::vector<std::vector<std::string>> pages = {{"ab x"}, {"x ab"}, {"ab"}, {"none"}, {"ab"}};
  // Forwards from the middle of page 1, backwards from there.
  EXPECT_EQ(find(pages, "ab", 0, {1, 1}), "1:2-4");
  EXPECT_EQ(find(pages, "ab", kSearchBackwards, {1, 1}, TextPosition{0, 0}), "0:0-2");
  EXPECT_EQ(find(pages, "ab", kSearchBackwards, {4, TextPosition::kPageEnd}, TextPosition{0, 0}), "4:0-2");
  // A range ending at the very start of page 4 does not look at it.
  EXPECT_EQ(find(pages, "ab", 0, {3, 0}, TextPosition{4, 0}), "");
  EXPECT_EQ(find(pages, "ab", 0, {3, 0}, TextPosition{4, 1}), "");
  EXPECT_EQ(find(pages, "ab", 0, {3, 0}, TextPosition{4, 2}), "4:0-2");
  // A wrapping search goes round the document to its start.
  EXPECT_EQ(find(pages, "ab", 0, {4, 1}, TextPosition{0, 0}, true), "0:0-2");
  EXPECT_EQ(find(pages, "ab", kSearchBackwards, {0, 1}, TextPosition{4, 0}, true), "4:0-2");
  EXPECT_EQ(find(pages, "ab", 0, {2, 1}, TextPosition{2, 1}, true), "4:0-2");
  EXPECT_EQ(find(pages, "ab", 0, {2, 1}, TextPosition{1, 0}, true), "4:0-2");
  // Without wrap the scan ends at the document's end, also for a range
  // that runs past it.
  EXPECT_EQ(find(pages, "ab", 0, {4, 1}), "");
  EXPECT_EQ(find(pages, "ab", 0, {4, 0}, TextPosition{9, 3}), "4:0-2");
  EXPECT_EQ(find(pages, "ab", kSearchBackwards, {7, 0}, TextPosition{3, 0}), "4:0-2");
}

// Every hit, walked forwards from the start and backwards from the end:
// the same hits in both directions, whole words that open a page and
// phrases across a page's end among them.
TEST(TextSearchTest, BackwardsFindsTheHitsForwardsFinds) {
  const std::vector<std::vector<std::string>> pages = {
      {"Goodbye and hello"}, {"world again"}, {"Goodbye", "hello world"}};
  std::vector<PageLines> lines;
  for (const auto& page : pages) lines.push_back(linesOf(page));
  AppContext context;
  auto walk = [&](const std::string& pattern, uint32_t flags) {
    const bool backwards = (flags & kSearchBackwards) != 0;
    const TextPosition first{0, 0};
    const TextPosition last{2, TextPosition::kPageEnd};
    std::vector<std::string> hits;
    TextPosition from = backwards ? last : first;
    for (int step = 0; step < 20; ++step) {
      SearchRequest request;
      request.pattern = buildSearchPattern(pattern, flags);
      request.flags = flags;
      request.start = from;
      request.end = backwards ? first : last;
      TextMatch found;
      if (searchText(context,
              request, 3,
              [&](int32_t page) { return newCounted<CachedPageText>(context, lines[static_cast<size_t>(page)]); },
              [] { return true; }, found) != SearchStatus::kFound) {
        break;
      }
      hits.push_back(std::to_string(found.start.page) + ":" + std::to_string(found.start.ordinal) + "-" +
                     std::to_string(found.end.page) + ":" + std::to_string(found.end.ordinal));
      from = backwards ? found.start : found.end;
    }
    if (backwards) std::reverse(hits.begin(), hits.end());
    return hits;
  };
  struct Case {
    const char* pattern;
    uint32_t flags;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"goodbye", kSearchWholeWords, {"0:0-0:7", "2:0-2:7"}},
      {"Goodbye", kSearchWholeWords | kSearchMatchCase, {"0:0-0:7", "2:0-2:7"}},
      {"hello world", 0, {"0:12-1:5", "2:7-2:18"}},
      {"again goodbye", kSearchWholeWords, {"1:6-2:7"}},
      {"o", 0, {"0:1-0:2", "0:2-0:3", "0:16-0:17", "1:1-1:2", "2:1-2:2", "2:2-2:3", "2:11-2:12", "2:14-2:15"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(walk(c.pattern, c.flags), c.want);
    EXPECT_EQ(walk(c.pattern, c.flags | kSearchBackwards), c.want);
  }
}

TEST(TextSearchTest, WildcardMatchesEveryCharacterButNoMarker) {
  PatternMatcher matcher({'a', '?', 'c'}, false, '?');
  std::deque<MatchNode> nodes;
  for (int32_t c : std::vector<int32_t>{'a', 'x', 'c', 'a', -1, 'c'}) {
    nodes.push_back(MatchNode{c, {0, static_cast<uint32_t>(nodes.size())},
                              {0, static_cast<uint32_t>(nodes.size() + 1)}, 0});
  }
  std::vector<TextMatch> matches;
  bool stopped = false;
  EXPECT_EQ(matcher.match(
                nodes, [&](const TextMatch& m) { matches.push_back(m); return false; }, stopped),
            0);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].start.ordinal, 0u);
  EXPECT_EQ(matches[0].end.ordinal, 3u);
}

// What the search takes in one step while no match is pending: a start
// whose match fails within the plain characters that follow it.
TEST(TextSearchTest, AStartFailsOnlyOnAPlainCharacterThatDiffers) {
  struct Case {
    const char* text;
    bool wholeWords;
    bool fails;
  };
  const Case cases[] = {
      {"kx", false, true},       {"knockout", false, false}, {"knock", false, false},
      {"kn\x01x", false, false}, {"kn\xC3x", false, false},  {"kx", true, false},
  };
  const PatternMatcher wildcard({'k', '?', 'x'}, false, '?');
  EXPECT_FALSE(wildcard.failsWithin(reinterpret_cast<const uint8_t*>("kyz"), 3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PatternMatcher matcher(buildSearchPattern("knockout", 0), c.wholeWords);
    EXPECT_EQ(matcher.failsWithin(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text)), c.fails);
  }
}

TEST(TextSearchTest, ACancelledSearchStops) {
  const PageLines page = linesOf({"nothing here"});
  SearchRequest request;
  request.pattern = buildSearchPattern("absent", 0);
  request.end = {9, TextPosition::kPageEnd};
  int asked = 0;
  int built = 0;
  AppContext context;
  TextMatch found;
  EXPECT_EQ(searchText(context,
                request, 10, [&](int32_t) { ++built; return newCounted<CachedPageText>(context, page); },
                [&] { return ++asked < 3; }, found),
            SearchStatus::kCancelled);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(built, 2);
}

// A page that takes long to read stops a search, backwards as forwards,
// when the client declines at the page's deadline; one that goes on finds
// the hit, after a question at each deadline.
TEST(TextSearchTest, ALongPageAsksTheClientAtItsDeadline) {
  const std::vector<PageLines> lines = {linesOf({"hello there"}), linesOf({"nothing"})};
  AppContext context;
  const PageTextLookup slow = testing::slowPages(context, lines);
  for (const uint32_t flags : {0u, static_cast<uint32_t>(kSearchBackwards)}) {
    const bool backwards = flags != 0;
    SearchRequest request;
    request.pattern = buildSearchPattern("hello", flags);
    request.flags = flags;
    request.start = backwards ? TextPosition{1, TextPosition::kPageEnd} : TextPosition{0, 0};
    request.end = backwards ? TextPosition{0, 0} : TextPosition{1, TextPosition::kPageEnd};
    int asked = 0;
    TextMatch found;
    // Asked before the first page, then at its deadline.
    EXPECT_EQ(searchText(context, request, 2, slow, [&] { return ++asked < 2; }, found), SearchStatus::kCancelled)
        << flags;
    EXPECT_EQ(asked, 2) << flags;
    asked = 0;
    EXPECT_EQ(searchText(context, request, 2, slow, [&] { return ++asked > 0; }, found), SearchStatus::kFound)
        << flags;
    EXPECT_EQ(found.start.page, 0) << flags;
    EXPECT_EQ(found.end.ordinal, 5u) << flags;
    EXPECT_GE(asked, backwards ? 4 : 2) << flags;
  }
}

// Every match of `pattern` on one page as the sink takes them, from the
// page's folded text with its plain runs skipped, or with every character
// handed on one by one.
std::vector<std::pair<uint32_t, uint32_t>> sinkMatches(const PageLines& lines, const std::string& pattern,
                                                       uint32_t flags, bool skipping) {
  const PatternMatcher matcher(buildSearchPattern(pattern, flags), (flags & kSearchWholeWords) != 0);
  std::deque<MatchNode> nodes;
  std::vector<std::pair<uint32_t, uint32_t>> matches;
  const MatchRecorder record = [&](const TextMatch& match) {
    matches.emplace_back(match.start.ordinal, match.end.ordinal);
    return false;
  };
  TextSearchSink sink(matcher, nodes, record);
  sink.addBoundary();
  const PageCharacters chars(lines);
  const auto add = [&](uint32_t ordinal, int32_t c, bool lineEnd, bool lineStart) {
    return sink.addChar({0, ordinal}, c, lineEnd, lineStart);
  };
  if (skipping) {
    FoldedPageText(chars, searchFolds(flags)).read(add, [&](const uint8_t* bytes, size_t count) {
      return sink.skipPlain(bytes, count);
    });
  } else {
    readPageCharacters(chars, searchFolds(flags), add);
  }
  sink.finish();
  return matches;
}

// Plain text is skipped eight bytes at a time where it can be: a byte that
// may start a match, a hyphen, a control character, DEL or a character
// beyond ASCII at any place among the eight, or a run of fewer than
// eight, leaves the matches those of the text read character by character.
TEST(TextSearchTest, SkippedPlainTextGivesTheMatchesOfEveryCharacter) {
  const char* const stops[] = {"", "k", "K", "-", "\x01", "\x7F", "\xC3\xA9", "kno-", "knoc"};
  const std::pair<const char*, uint32_t> patterns[] = {
      {"knock", 0}, {"knock", kSearchMatchCase}, {"-x", 0}, {"\xC3\xA9t\xC3\xA9", 0}, {"knock", kSearchWholeWords}};
  size_t found = 0;
  for (size_t at = 0; at < 18; ++at) {
    const std::string run(at, 'x');
    for (const char* stop : stops) {
      const PageLines lines = linesOf({run + stop + "nock " + run + "knock-", "x" + run + stop + "t\xC3\xA9", stop});
      for (const auto& [pattern, flags] : patterns) {
        SCOPED_TRACE(std::to_string(at) + " " + stop + " " + pattern + " " + std::to_string(flags));
        const auto skipped = sinkMatches(lines, pattern, flags, true);
        EXPECT_EQ(skipped, sinkMatches(lines, pattern, flags, false));
        found += skipped.size();
      }
    }
  }
  EXPECT_GT(found, 500u);
}

// Pages whose folded text is kept are read on the calling thread, the
// others built on the search's job thread; whichever pages are kept, the
// walks over every hit find the same hits, the client is asked the same
// questions, and a client that declines stops the search at its answer.
TEST(TextSearchTest, KeptPagesAreReadOnTheCallersThreadAndTheOthersBuilt) {
  const std::vector<PageLines> lines = {linesOf({"one hit"}), linesOf({"no"}),       linesOf({"hit", "two hits"}),
                                        linesOf({"none"}),    linesOf({"hi-", "t"}), linesOf({"last hit"})};
  const auto pageCount = static_cast<int32_t>(lines.size());
  AppContext context;
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::string> firstHits;
  size_t firstAsked = 0;
  for (const unsigned keptPages : {0u, 0x15u, 0x2Au, 0x3Fu}) {
    SCOPED_TRACE(keptPages);
    int built = 0;
    const auto fold = [&](int32_t page, const EmitOptions& folds) {
      return std::make_shared<const FoldedPageText>(PageCharacters(lines[static_cast<size_t>(page)]), folds);
    };
    FoldedTextSource pages;
    pages.kept = [&](int32_t page, const EmitOptions& folds) -> std::shared_ptr<const FoldedPageText> {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      return ((keptPages >> page) & 1) != 0 ? fold(page, folds) : nullptr;
    };
    pages.build = [&](int32_t page, const EmitOptions& folds) {
      EXPECT_NE(std::this_thread::get_id(), caller);
      EXPECT_EQ((keptPages >> page) & 1, 0u);
      ++built;
      return fold(page, folds);
    };
    size_t asked = 0;
    const auto canContinue = [&] { return ++asked > 0; };
    std::vector<std::string> hits;
    for (const uint32_t flags : {0u, static_cast<uint32_t>(kSearchBackwards)}) {
      const bool backwards = flags != 0;
      TextPosition from = backwards ? TextPosition{pageCount - 1, TextPosition::kPageEnd} : TextPosition{0, 0};
      SearchRequest request;
      request.pattern = buildSearchPattern("hit", flags);
      request.flags = flags;
      request.end = backwards ? TextPosition{0, 0} : TextPosition{pageCount - 1, TextPosition::kPageEnd};
      TextMatch found;
      for (request.start = from;
           searchText(context, request, pageCount, pages, canContinue, found) == SearchStatus::kFound;
           request.start = backwards ? found.start : found.end) {
        hits.push_back(std::to_string(found.start.page) + ":" + std::to_string(found.start.ordinal));
      }
    }
    EXPECT_EQ(built == 0, keptPages == 0x3Fu);
    if (keptPages == 0) {
      firstHits = hits;
      firstAsked = asked;
      EXPECT_EQ(hits.size(), 10u);
    }
    EXPECT_EQ(hits, firstHits);
    EXPECT_EQ(asked, firstAsked);
    SearchRequest request;
    request.pattern = buildSearchPattern("absent", 0);
    request.end = {pageCount - 1, TextPosition::kPageEnd};
    asked = 0;
    const auto declinesFourth = [&] { return ++asked < 4; };
    TextMatch found;
    EXPECT_EQ(searchText(context, request, pageCount, pages, declinesFourth, found), SearchStatus::kCancelled);
    EXPECT_EQ(asked, 4u);
  }
}

// A page that fails to build, after a kept one, ends the search with its
// error, raised on the calling thread; the next search builds its pages on
// a new job.
TEST(TextSearchTest, APageThatFailsToBuildRaisesItsError) {
  const PageLines page = linesOf({"a page"});
  AppContext context;
  bool fails = true;
  FoldedTextSource pages;
  pages.kept = [&](int32_t at, const EmitOptions& folds) -> std::shared_ptr<const FoldedPageText> {
    return at == 0 ? std::make_shared<const FoldedPageText>(PageCharacters(page), folds) : nullptr;
  };
  pages.build = [&](int32_t, const EmitOptions& folds) {
    if (fails) raiseMalformedData();
    return std::make_shared<const FoldedPageText>(PageCharacters(page), folds);
  };
  SearchRequest request;
  request.pattern = buildSearchPattern("page", 0);
  // After the hit on page 0.
  request.start = {0, 3};
  request.end = {2, TextPosition::kPageEnd};
  const auto goOn = [] { return true; };
  TextMatch found;
  ErrorRecord raised{};
  withTryFrame(
      context, [&] { (void)searchText(context, request, 3, pages, goOn, found); },
      [&](const ErrorRecord& error) { raised = error; });
  ErrorRecord malformed{};
  withTryFrame(
      context, [] { raiseMalformedData(); }, [&](const ErrorRecord& error) { malformed = error; });
  EXPECT_STREQ(raised.category, malformed.category);
  EXPECT_EQ(raised.code, malformed.code);
  fails = false;
  EXPECT_EQ(searchText(context, request, 3, pages, goOn, found), SearchStatus::kFound);
  EXPECT_EQ(found.start.page, 1);
}

}  // namespace
}  // namespace quorrin::pdf::text
