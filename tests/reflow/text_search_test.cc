// findText over expanded chapters: white space, case, accents, ligatures,
// hits across elements, hidden text, backward search and limits, bad
// requests and cancellation; the Latin range against the Unicode reference.

#include "reflow/text_search.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "chapter_text_fixture.h"
#include "expansion/expander_dom.h"
#include "reflow/plain_text.h"
#include "reflow/reflow_location.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"

namespace pxf {
namespace {

using test::Chapter;
using test::child;
using test::RecordingClient;
using test::textOf;

std::string page(const std::string& body) {
  return "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>Title</title></head><body>" + body + "</body></html>";
}

// The text a search finds from the beginning (backward: from the end),
// "<none>" without a hit.
struct Search {
  Chapter& chapter;
  RecordingClient client;
  dpdoc::Range range;

  explicit Search(Chapter& c) : chapter(c) {}
  ~Search() { clear(); }
  void clear() {
    if (range.beginning != nullptr) range.beginning->release();
    if (range.end != nullptr) range.end->release();
    range = dpdoc::Range();
  }
  std::string find(const std::string& pattern, int flags, dpdoc::Location* from = nullptr,
                   dpdoc::Location* limit = nullptr) {
    ReflowLocation* beginning = ReflowLocation::beginning(&chapter);
    ReflowLocation* end = ReflowLocation::end(&chapter);
    const bool backward = (flags & kFindBackward) != 0;
    if (from == nullptr) from = backward ? end : beginning;
    if (limit == nullptr) limit = backward ? beginning : end;
    std::string result = "<none>";
    if (findText(&chapter, &client, uft::String::fromCString("file:///chapter.xhtml"), from, limit, flags,
                 dp::String(pattern.c_str()), &range)) {
      result = textOf(plainText(ReflowLocation::of(range.beginning), ReflowLocation::of(range.end)));
    }
    beginning->release();
    end->release();
    return result;
  }
};

TEST(TextSearchTest, FoldingAndWhiteSpaceTable) {
  Chapter chapter(
      page("<p>Two\n   words, a caf\xC3\xA9 and a \xEF\xAC\x81le; wo<b>rd</b>s split</p>"
           "<p style='display:none'>secret</p><p>soft\xC2\xADhyphen \xE2\x80\x98quoted\xE2\x80\x99</p>"));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  struct Case {
    const char* pattern;
    int flags;
    const char* want;
  };
  const Case cases[] = {
      {"two words", 0, "Two\n   words"},
      {"two  words", 0, "<none>"},
      {"TWO", 0, "Two"},
      {"TWO", kFindMatchCase, "<none>"},
      {"Two", kFindMatchCase, "Two"},
      {"cafe", 0, "<none>"},
      {"cafe", kFindFoldAccents, "caf\xC3\xA9"},
      {"CAFE and", kFindFoldAccents, "caf\xC3\xA9 and"},
      {"file", 0, "\xEF\xAC\x81le"},
      {"file", kFindMatchCase | kFindFoldAccents, "\xEF\xAC\x81le"},
      {"words split", 0, "words split"},
      {"ords", 0, "ords"},
      {"secret", 0, "<none>"},
      {"softhyphen", 0, "soft\xC2\xADhyphen"},
      {"'quoted'", 0, "\xE2\x80\x98quoted\xE2\x80\x99"},
      {"a", kFindBackward, "a"},
      // Two paragraphs (a hidden one between them) meet as at a blank.
      {"split soft", 0, "split\nsoft"},
      {"split soft", kFindBackward, "split\nsoft"},
      {"splitsoft", 0, "<none>"},
      {"splitsoft", kFindBackward, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Search search(chapter);
    EXPECT_EQ(search.find(c.pattern, c.flags), c.want);
  }
}

// A match is the first in the walk's order: a partial match that fails in
// the next text starts again one byte after its start in the first text,
// in both directions; a first byte that is also part of a white space
// character does not start a match; a pattern that starts with a blank
// still finds its white space.
TEST(TextSearchTest, RestartsAndFirstBytes) {
  Chapter chapter(
      page("<p>xaa<i>ab</i> and ab<i>bb</i>; a\xC2\xA0\xC2\xB5x \xC2\xB5y\xE3\x80\x80z \xC4\x80\xE3\x80\x80.</p>"));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  struct Case {
    const char* pattern;
    int flags;
    const char* want;
  };
  const Case cases[] = {
      {"aab", 0, "aab"},
      {"aab", kFindBackward, "aab"},
      {"abb", 0, "abb"},
      {"abb", kFindBackward, "abb"},
      {"xaaab", 0, "xaaab"},
      {"aaab", 0, "aaab"},
      {"xaaa", kFindBackward, "xaaa"},
      {"\xC2\xB5y", 0, "\xC2\xB5y"},
      {"\xC2\xB5x", kFindBackward, "\xC2\xB5x"},
      {"a \xC2\xB5x", 0, "a\xC2\xA0\xC2\xB5x"},
      {"y z", kFindBackward, "y\xE3\x80\x80z"},
      {"\xC4\x80", kFindMatchCase | kFindBackward, "\xC4\x80"},
      {" and", 0, " and"},
      {"and ", kFindBackward, "and "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + ((c.flags & kFindBackward) != 0 ? " backward" : ""));
    Search search(chapter);
    EXPECT_EQ(search.find(c.pattern, c.flags), c.want);
  }
}

TEST(TextSearchTest, DirectionsAndLimits) {
  Chapter chapter(page("<p>one two one two</p>"));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  Search search(chapter);
  ASSERT_EQ(search.find("two", 0), "two");
  const int32_t first = ReflowLocation::of(search.range.beginning)->offset();
  EXPECT_EQ(first, 4);
  // From the first hit's end the second one; backward from the end the last.
  dpdoc::Location* after = search.range.end;
  after->addRef();
  EXPECT_EQ(search.find("two", 0, after), "two");
  EXPECT_EQ(ReflowLocation::of(search.range.beginning)->offset(), 12);
  EXPECT_EQ(search.find("one", kFindBackward), "one");
  EXPECT_EQ(ReflowLocation::of(search.range.beginning)->offset(), 8);
  // A hit beyond the limit is refused: forward its end, backward its start.
  const mdom::Node text = ReflowLocation::of(after)->node();
  ReflowLocation* limit = ReflowLocation::create(&chapter, text, 14, kAffinityBefore);
  EXPECT_EQ(search.find("two", 0, after, limit), "<none>");
  limit->release();
  limit = ReflowLocation::create(&chapter, text, 9, kAffinityBefore);
  EXPECT_EQ(search.find("one", kFindBackward, nullptr, limit), "<none>");
  limit->release();
  limit = ReflowLocation::create(&chapter, text, 8, kAffinityBefore);
  EXPECT_EQ(search.find("one", kFindBackward, nullptr, limit), "one");
  limit->release();
  after->release();
}

// Searches keep the chapter's folded text: what a change of a text, of an
// element's style or of the tree's shape brings is what the next search
// finds.
TEST(TextSearchTest, KeptTextFollowsChangesOfTheTree) {
  Chapter chapter(page("<p>alpha beta</p><p>gamma</p>"));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  Search search(chapter);
  ASSERT_EQ(search.find("beta", 0), "beta");
  const mdom::Node body = child(chapter.expandedRoot(), {0, 1});
  mdom::Node text = child(body, {0, 0});
  text.traversal()->replaceText(text, 6, 10, uft::String::fromCString("delta"));
  EXPECT_EQ(search.find("beta", 0), "<none>");
  EXPECT_EQ(search.find("alpha delta", kFindBackward), "alpha delta");
  mdom::Node second = child(body, {1});
  second.traversal()->setAttribute(second, xda::attributeConfig(xda::kStyleOrdinal),
                                   uft::String::atomFromCString("display:none"));
  EXPECT_EQ(search.find("gamma", 0), "<none>");
  second.traversal()->setAttribute(second, xda::attributeConfig(xda::kStyleOrdinal), uft::Value());
  EXPECT_EQ(search.find("gamma", 0), "gamma");
  const mdom::Node source = xda::ExpanderDOM::sourceNodeOf(child(body, {0}));
  source.traversal()->removeNode(source);
  EXPECT_EQ(search.find("delta", 0), "<none>");
  EXPECT_EQ(search.find("gamma", kFindBackward), "gamma");
}

// A search that starts inside text the reading text leaves out begins at
// the next (backward: previous) text of the reading text: hidden text is
// never found.
TEST(TextSearchTest, StartInsideHiddenTextSkipsIt) {
  Chapter chapter(page("<p>one two</p><p style='display:none'>hidden two one</p><p>three two one</p>"));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  const mdom::Node body = child(chapter.expandedRoot(), {0, 1});
  const mdom::Node hidden = child(body, {1, 0});
  const mdom::Node last = child(body, {2, 0});
  ReflowLocation* inside = ReflowLocation::create(&chapter, hidden, 7, kAffinityNone);
  Search search(chapter);
  ASSERT_EQ(search.find("two one", 0, inside), "two one");
  EXPECT_EQ(ReflowLocation::of(search.range.beginning)->node(), last);
  EXPECT_EQ(search.find("hidden", kFindBackward, inside), "<none>");
  ASSERT_EQ(search.find("two", kFindBackward, inside), "two");
  EXPECT_EQ(ReflowLocation::of(search.range.beginning)->node(), child(body, {0, 0}));
  inside->release();
}

// A client that, asked whether a search may go on, runs a search of its
// own with another fold (which makes the chapter's folded text anew): the
// first search reads on in the kept text it began with.
TEST(TextSearchTest, SearchStartedWhileAskedToGoOnLeavesTheFirstOneItsText) {
  Chapter chapter(page("<p>one</p><p>two Two</p>"));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  ASSERT_EQ(Search(chapter).find("ONE", 0), "one");
  struct NestingClient final : dpdoc::DocumentClient {
    explicit NestingClient(Chapter& c) : chapter(c) {}
    int interfaceVersion() override { return 1; }
    dpio::Stream* getResourceStream(const dp::String&, int) override { return nullptr; }
    bool canContinueProcessing(int) override {
      if (nested.empty()) {
        nested = "<none>";
        Search inner(chapter);
        nested = inner.find("Two", kFindMatchCase | kFindFoldAccents);
      }
      return true;
    }
    void reportLoadingState(int, uintptr_t) override {}
    void reportDocumentError(const dp::String&) override {}
    void reportDocumentEvent(uintptr_t, uintptr_t) override {}
    void requestDocumentPassword() override {}
    void notifyDocumentHost(uintptr_t) override {}
    Chapter& chapter;
    std::string nested;
  } client(chapter);
  ReflowLocation* beginning = ReflowLocation::beginning(&chapter);
  ReflowLocation* end = ReflowLocation::end(&chapter);
  dpdoc::Range found;
  ASSERT_TRUE(findText(&chapter, &client, uft::Value(), beginning, end, 0, dp::String("TWO"), &found));
  EXPECT_EQ(textOf(plainText(ReflowLocation::of(found.beginning), ReflowLocation::of(found.end))), "two");
  EXPECT_EQ(client.nested, "Two");
  for (dpdoc::Location* location :
       {found.beginning, found.end, static_cast<dpdoc::Location*>(beginning), static_cast<dpdoc::Location*>(end)}) {
    location->release();
  }
}

TEST(TextSearchTest, BadRequestsAndCancellation) {
  Chapter chapter(page("<p>text</p>"));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  Search search(chapter);
  EXPECT_EQ(search.find("", 0), "<none>");
  // A pattern that folds to nothing (a soft hyphen) finds nothing, at once,
  // either way.
  EXPECT_EQ(search.find("\u00AD", 0), "<none>");
  EXPECT_EQ(search.find("\u00AD", kFindBackward), "<none>");
  ReflowLocation* nodeless = ReflowLocation::create(&chapter, mdom::Node(), 0, kAffinityNone);
  EXPECT_EQ(search.find("text", 0, nodeless), "<none>");
  nodeless->release();
  const std::string badFind = "W_PXF_BAD_FIND file:///chapter.xhtml";
  EXPECT_EQ(search.client.errors, (std::vector<std::string>{badFind, badFind, badFind, "W_PXF_BAD_LOCATION"}));
  search.client.questionsLeft = 2;
  EXPECT_EQ(search.find("text", 0), "<none>");
  EXPECT_EQ(search.client.errors.size(), 4u);
  search.client.questionsLeft = -1;
  EXPECT_EQ(search.find("text", 0), "text");
}

#ifdef BOOKENGINE_UNICODE_DIR

std::string utf8(uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

std::string utf8List(const std::string& hexList) {
  std::string out;
  std::stringstream stream(hexList);
  std::string item;
  while (std::getline(stream, item, '+')) out += utf8(static_cast<uint32_t>(std::stoul(item, nullptr, 16)));
  return out;
}

// Each Latin letter that folds to ASCII stands in a marked entry of one
// chapter; the pattern typed in capitals with the reference's folding finds
// exactly that letter with case and accent folding, and the pattern of the
// accent fold alone finds it when matching case.
TEST(TextSearchTest, LatinLettersFoundAsTheUnicodeReferenceFoldsThem) {
  const std::string script = std::string(BOOKENGINE_TEST_DATA) + "/../reflow/search_fold_oracle.py";
  const std::string output = testio::scratchPath("search_fold_reference.txt");
  const std::string command = "python3 " + script + " " + BOOKENGINE_UNICODE_DIR + " > " + output;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  struct Entry {
    uint32_t codePoint;
    std::string folded;      // case, then accent folding, in capitals
    std::string accentFold;  // accent folding alone
  };
  std::map<uint32_t, std::pair<std::string, std::string>> reference;  // case fold, accent fold
  std::ifstream lines(output);
  std::string hex, caseFold, accentFold;
  while (lines >> hex >> caseFold >> accentFold) {
    reference[static_cast<uint32_t>(std::stoul(hex, nullptr, 16))] = {caseFold, accentFold};
  }
  std::vector<Entry> entries;
  for (const auto& [c, folds] : reference) {
    if (c < 0xC0) continue;
    // The accent fold of each letter of the case fold, in capitals; only
    // letters that end in ASCII take part.
    std::string folded;
    std::stringstream stream(folds.first);
    std::string item;
    while (std::getline(stream, item, '+')) {
      const auto letter = static_cast<uint32_t>(std::stoul(item, nullptr, 16));
      const auto found = reference.find(letter);
      folded += found == reference.end() ? utf8(letter) : utf8List(found->second.second);
    }
    bool ascii = true;
    for (char& ch : folded) {
      ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
      ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    if (ascii) entries.push_back(Entry{c, folded, utf8List(folds.second)});
  }
  std::remove(output.c_str());
  ASSERT_GT(entries.size(), 500u);
  std::string body;
  for (const Entry& e : entries) body += "<p>#" + std::to_string(e.codePoint) + ":" + utf8(e.codePoint) + ";</p>";
  Chapter chapter(page(body));
  ASSERT_TRUE(chapter.ok) << chapter.error;
  Search search(chapter);
  dpdoc::Location* from = ReflowLocation::beginning(&chapter);
  for (const Entry& e : entries) {
    SCOPED_TRACE("U+" + std::to_string(e.codePoint));
    const std::string marker = "#" + std::to_string(e.codePoint) + ":";
    const std::string want = marker + utf8(e.codePoint) + ";";
    ASSERT_EQ(search.find(marker + e.folded + ";", kFindFoldAccents, from), want);
    const bool accentOnly = e.accentFold != utf8(e.codePoint);
    if (accentOnly) EXPECT_EQ(search.find(marker + e.accentFold + ";", kFindMatchCase | kFindFoldAccents, from), want);
    from->release();
    from = search.range.end;
    from->addRef();
  }
  from->release();
}

#endif  // BOOKENGINE_UNICODE_DIR

}  // namespace
}  // namespace pxf
