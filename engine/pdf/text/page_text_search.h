#pragma once

// Text search over the pages of a document: the search text made a
// pattern of code points, the page characters joined into a list of match
// nodes (hyphens at line ends optional, spaces supplied between lines),
// the pattern matched over the list, and the pages walked forwards or
// backwards, once around the document when the search wraps.

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "pdf/text/folded_page_text.h"
#include "pdf/text/glyph_emitter.h"
#include "pdf/text/line_joiner.h"
#include "pdf/text/page_characters.h"
#include "pdf/text/page_text_cache.h"
#include "pdf/text/text_range_job.h"
#include "runtime/counted.h"

namespace quorrin::pdf::text {

// The flags of a search.
enum SearchFlag : uint32_t {
  kSearchMatchCase = 1,
  kSearchBackwards = 2,
  kSearchWholeWords = 4,
  kSearchWrap = 8,
  kSearchFoldAccents = 16,
};

// The folds a search applies to its pattern and to the page text alike:
// case unless it matches case, accents when asked, quotation marks always.
[[nodiscard]] EmitOptions searchFolds(uint32_t flags);

// The search text (UTF-8) as the code points of a pattern, folded by
// `flags`; ligatures become their letters and soft hyphens go. Empty when
// nothing is left.
[[nodiscard]] std::vector<int32_t> buildSearchPattern(std::string_view utf8, uint32_t flags);

// One node of the match list: a character (code point -1 for a word
// boundary marker) and the positions before and after it.
struct MatchNode {
  static constexpr uint8_t kSkippable = 1;
  static constexpr uint8_t kBoundary = 2;
  static constexpr uint8_t kStop = 4;
  int32_t codePoint;
  TextPosition start;
  TextPosition end;
  uint8_t flags;
};

// A match: the position before its first character and after its last.
struct TextMatch {
  TextPosition start;
  TextPosition end;
};

// Receives the matches in the order of their starts; true ends the search.
using MatchRecorder = std::function<bool(const TextMatch&)>;

class PatternMatcher {
 public:
  // A pattern code point that matches every character; none by default.
  static constexpr int32_t kNoWildcard = -2;

  PatternMatcher(std::vector<int32_t> pattern, bool wholeWords, int32_t wildcard = kNoWildcard);

  [[nodiscard]] size_t length() const { return m_pattern.size(); }
  [[nodiscard]] bool wholeWords() const { return m_wholeWords; }
  // False when `node` at the head of the nodes would be dropped at once,
  // starting no match and ending nothing.
  [[nodiscard]] bool mayStart(const MatchNode& node) const {
    if ((node.flags & MatchNode::kStop) != 0 || m_pattern.empty()) return true;
    if (m_wholeWords) return (node.flags & MatchNode::kBoundary) != 0;
    if ((node.flags & MatchNode::kBoundary) != 0) return false;
    const int32_t want = m_pattern.front();
    return node.codePoint == want || (want == m_wildcard && node.codePoint != -1);
  }

  // True when a match that starts at a node of code point bytes[0] fails
  // within the `count` bytes, each an ASCII character from the space to the
  // tilde standing for a node of its own (see TextSearchSink::skipPlain);
  // false when they match or end first, or hold another byte.
  [[nodiscard]] bool failsWithin(const uint8_t* bytes, size_t count) const;

  // Matches the pattern from the head of `nodes` on, dropping each head
  // once it can start no match, and hands the matches to `record`. 1 when
  // a match that began waits for more nodes, 0 when the nodes are used up
  // (or a stop node or the recorder ended it); `stopped` is set when the
  // recorder asked to end.
  int match(std::deque<MatchNode>& nodes, const MatchRecorder& record, bool& stopped) const;

 private:
  std::vector<int32_t> m_pattern;
  bool m_wholeWords;
  int32_t m_wildcard;
};

// Turns the characters of a page's lines into match nodes. A hyphen that
// ends a line is held: before a line start it becomes a skippable node, so
// that both the joined and the hyphenated word match; a new line after a
// character of a spaced script gets a space first. With whole words, a
// boundary marker stands on both sides of every character that is no
// word character. A node that would come to the head of the list and be
// dropped at once is only counted (most of the text, between the places a
// match may start): the matcher runs when it would with every node listed,
// so the matches, and when each is seen, are the same.
class TextSearchSink final : public PageCharSink {
 public:
  TextSearchSink(const PatternMatcher& matcher, std::deque<MatchNode>& nodes, const MatchRecorder& record);

  // A boundary marker, unless the last node is skippable or a marker.
  void addBoundary();
  // One character at `start` (its end one ordinal on); `last` ends its
  // line, `lineStart` begins one. True when the search has ended.
  bool addChar(TextPosition start, int32_t codePoint, bool last, bool lineStart) override;
  // Takes the leading characters of `bytes` (ASCII characters inside a
  // line, at successive ordinals; see FoldedPageText::read) that addChar
  // would only count, as it would: none while a match may be pending, or
  // with whole words. Answers how many it took.
  size_t skipPlain(const uint8_t* bytes, size_t count);
  // The page text ends: a held hyphen is appended and the list drained.
  bool finish();
  [[nodiscard]] bool stopped() const { return m_stopped; }

 private:
  bool append(int32_t codePoint, TextPosition start, Joined kind);
  void push(int32_t codePoint, TextPosition start, TextPosition end, uint8_t flags);
  bool runMatcher(bool draining);
  // The nodes listed and counted.
  [[nodiscard]] size_t nodeCount() const { return m_counted + m_nodes.size(); }

  const PatternMatcher& m_matcher;
  std::deque<MatchNode>& m_nodes;
  const MatchRecorder& m_record;
  LineJoiner m_joiner;
  // Nodes counted at the head instead of listed (see above), and whether
  // the last node, listed or counted, is skippable.
  size_t m_counted = 0;
  bool m_lastSkippable = false;
  // The bytes skipPlain takes: those addChar passes on as they are that
  // cannot start a match.
  bool m_plain[128] = {};
  // Every character from the space to the tilde is plain but the hyphen
  // and at most this one (the hyphen again when there is none): skipPlain
  // then tests eight bytes at a time.
  bool m_wordTests = false;
  uint8_t m_otherStart = '-';
  bool m_stopped = false;
};

// What a search looks for and where.
struct SearchRequest {
  std::vector<int32_t> pattern;
  // In scan order: backwards, `start` lies after `end`.
  TextPosition start;
  TextPosition end;
  uint32_t flags = 0;
  // The caller accepted a start and end in the reverse of the search
  // direction: the scan goes on around the document to the start.
  bool wrapping = false;
};

enum class SearchStatus : uint8_t { kFound, kNotFound, kCancelled };

// The folded text of a page, by page index and folds.
using FoldedTextLookup = std::function<std::shared_ptr<const FoldedPageText>(int32_t page, const EmitOptions& folds)>;

// Where a search gets its pages' folded texts.
struct FoldedTextSource {
  // The text kept from an earlier read, else null: builds nothing and
  // raises nothing, so that it is asked on the caller's thread.
  FoldedTextLookup kept;
  // The text, built when it is not kept; raises what getting the page's
  // text raises.
  FoldedTextLookup build;
};

// Runs a search over the pages 0 .. pageCount - 1: the pages' kept texts
// are read on the calling thread, the others built on a text job
// (TextJobCalls) started at the first of them. `canContinue` is asked
// before each page and every kTextJobSlice ticks that building a page
// takes; false ends the search cancelled. The first match in the search
// direction within the range is `found`. A wrapping search scans from its
// start to the end of the document in its direction, then from the other
// end of the document back to its start. Raises again what building a
// page raised.
[[nodiscard]] SearchStatus searchText(AppContext& context, const SearchRequest& request, int32_t pageCount,
                                      const FoldedTextSource& pages, const std::function<bool()>& canContinue,
                                      TextMatch& found);
// The same over the pages' texts, each built and folded as it is read.
[[nodiscard]] SearchStatus searchText(AppContext& context, const SearchRequest& request, int32_t pageCount,
                                      const PageTextLookup& pages, const std::function<bool()>& canContinue,
                                      TextMatch& found);

}  // namespace quorrin::pdf::text
