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
// word character.
class TextSearchSink final : public PageCharSink {
 public:
  TextSearchSink(const PatternMatcher& matcher, std::deque<MatchNode>& nodes, const MatchRecorder& record)
      : m_matcher(matcher), m_nodes(nodes), m_record(record), m_joiner(LineJoiner::HeldHyphen::kOptional) {}

  // A boundary marker, unless the last node is skippable or a marker.
  void addBoundary();
  // One character at `start` (its end one ordinal on); `last` ends its
  // line, `lineStart` begins one. True when the search has ended.
  bool addChar(TextPosition start, int32_t codePoint, bool last, bool lineStart) override;
  // The page text ends: a held hyphen is appended and the list drained.
  bool finish();
  [[nodiscard]] bool stopped() const { return m_stopped; }

 private:
  bool append(int32_t codePoint, TextPosition start, Joined kind);
  void push(int32_t codePoint, TextPosition start, TextPosition end, uint8_t flags);
  bool runMatcher(bool draining);

  const PatternMatcher& m_matcher;
  std::deque<MatchNode>& m_nodes;
  const MatchRecorder& m_record;
  LineJoiner m_joiner;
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


// Runs a search over the pages 0 .. pageCount - 1 on a job of its own
// (runTextJob). `canContinue` is asked before each page and every
// kTextJobSlice ticks that a page takes; false ends the search cancelled. The first match in the search direction
// within the range is `found`. A wrapping search scans from its start to
// the end of the document in its direction, then from the other end of
// the document back to its start.
[[nodiscard]] SearchStatus searchText(AppContext& context, const SearchRequest& request, int32_t pageCount,
                                      const PageTextLookup& pages, const std::function<bool()>& canContinue,
                                      TextMatch& found);

}  // namespace quorrin::pdf::text
