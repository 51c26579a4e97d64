#include "pdf/text/page_text_search.h"

#include <cstring>
#include <limits>
#include <utility>

#include "pdf/text/text_classes.h"
#include "text/text_encoding.h"

namespace quorrin::pdf::text {


EmitOptions searchFolds(uint32_t flags) {
  EmitOptions options;
  options.foldCase = (flags & kSearchMatchCase) == 0;
  options.foldLatin = (flags & kSearchFoldAccents) != 0;
  options.foldQuotes = true;
  return options;
}

std::vector<int32_t> buildSearchPattern(std::string_view utf8, uint32_t flags) {
  const EmitOptions options = searchFolds(flags);
  std::vector<int32_t> pattern;
  int32_t position = 0;
  const auto end = static_cast<int32_t>(std::min<size_t>(utf8.size(), INT32_MAX));
  GlyphCharacters characters;
  for (;;) {
    const int32_t c = mtext::cts::nextUtf8(utf8.data(), &position, end);
    if (c == -1) break;
    if (c < 0) continue;
    const auto unit = static_cast<uint32_t>(c);
    buildGlyphCharacters(&unit, 1, options, characters);
    for (uint32_t i = 0; i < characters.count; ++i) pattern.push_back(static_cast<int32_t>(characters.codePoints[i]));
  }
  return pattern;
}

PatternMatcher::PatternMatcher(std::vector<int32_t> pattern, bool wholeWords, int32_t wildcard)
    : m_pattern(std::move(pattern)), m_wholeWords(wholeWords), m_wildcard(wildcard) {}

int PatternMatcher::match(std::deque<MatchNode>& nodes, const MatchRecorder& record, bool& stopped) const {
  stopped = false;
  while (!nodes.empty()) {
    const MatchNode& head = nodes.front();
    if ((head.flags & MatchNode::kStop) != 0) return 0;
    size_t first = 0;
    if (m_wholeWords) {
      // A match starts right after a word boundary.
      if ((head.flags & MatchNode::kBoundary) == 0) {
        nodes.pop_front();
        continue;
      }
      if (nodes.size() < 2) return 1;
      first = 1;
    } else if ((head.flags & MatchNode::kBoundary) != 0) {
      nodes.pop_front();
      continue;
    }
    size_t at = first;
    size_t i = 0;
    bool failed = false;
    for (;;) {
      if (at >= nodes.size()) return i > 0 ? 1 : 0;
      const MatchNode& node = nodes[at];
      const int32_t want = m_pattern[i];
      if (node.codePoint == want || (want == m_wildcard && node.codePoint != -1)) {
        if (++i == m_pattern.size()) break;
        ++at;
      } else if ((node.flags & MatchNode::kSkippable) != 0 && at != first) {
        ++at;
      } else {
        failed = true;
        break;
      }
    }
    if (!failed && m_wholeWords) {
      if (at + 1 >= nodes.size()) return 1;
      failed = (nodes[at + 1].flags & MatchNode::kBoundary) == 0;
    }
    if (!failed && record(TextMatch{nodes[first].start, nodes[at].end})) {
      nodes.pop_front();
      stopped = true;
      return 0;
    }
    nodes.pop_front();
  }
  return 0;
}

bool PatternMatcher::failsWithin(const uint8_t* bytes, size_t count) const {
  if (m_wholeWords) return false;
  for (size_t i = 1; i < m_pattern.size(); ++i) {
    if (i >= count || bytes[i] < ' ' || bytes[i] > '~' || m_pattern[i] == m_wildcard) return false;
    if (bytes[i] != m_pattern[i]) return true;
  }
  return false;
}

TextSearchSink::TextSearchSink(const PatternMatcher& matcher, std::deque<MatchNode>& nodes,
                               const MatchRecorder& record)
    : m_matcher(matcher), m_nodes(nodes), m_record(record), m_joiner(LineJoiner::HeldHyphen::kOptional) {
  if (matcher.wholeWords()) return;
  int others = 0;
  for (int32_t c = ' '; c < 127; ++c) {
    m_plain[c] = c != '-' && matcher.mayStart(MatchNode{c, {}, {}, 0}) == false;
    if (c != '-' && !m_plain[c]) {
      m_otherStart = static_cast<uint8_t>(c);
      ++others;
    }
  }
  m_wordTests = others <= 1;
}

namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101u;
constexpr uint64_t kTopBits = 0x8080808080808080u;

// Whether the word of eight bytes holds a byte below the space, one above
// the tilde, or one of the bytes `a` and `b` (each repeated in every byte).
// Each test sets some byte's top bit when, and only when, a byte is so: a
// borrow or carry across bytes may mark a wrong byte, but only in a word
// that holds such a byte.
bool holdsAny(uint64_t word, uint64_t a, uint64_t b) {
  const auto holdsZero = [](uint64_t v) { return (v - kEveryByte) & ~v; };
  const uint64_t belowSpace = (word - kEveryByte * ' ') & ~word;
  const uint64_t aboveTilde = (word + kEveryByte * (127 - '~')) | word;
  return ((belowSpace | aboveTilde | holdsZero(word ^ a) | holdsZero(word ^ b)) & kTopBits) != 0;
}

}  // namespace

size_t TextSearchSink::skipPlain(const uint8_t* bytes, size_t count) {
  if (m_stopped || !m_nodes.empty() || m_joiner.holding()) return 0;
  size_t taken = 0;
  // Bytes to test one by one before the next test of eight.
  size_t single = 0;
  const uint64_t hyphen = kEveryByte * '-';
  const uint64_t other = kEveryByte * m_otherStart;
  while (taken < count) {
    if (single == 0 && m_wordTests && count - taken >= 8) {
      uint64_t word = 0;
      std::memcpy(&word, bytes + taken, 8);
      if (!holdsAny(word, hyphen, other)) {
        taken += 8;
        continue;
      }
      single = 8;
    }
    // A character that may start a match is taken too when the match it
    // starts fails within the run: the matcher drops it when it comes to
    // the head, as it drops the others.
    const uint8_t c = bytes[taken];
    if (c >= 0x80 ||
        (!m_plain[c] && !(c >= ' ' && c <= '~' && c != '-' && m_matcher.failsWithin(bytes + taken, count - taken)))) {
      break;
    }
    ++taken;
    if (single != 0) --single;
  }
  if (taken == 0) return 0;
  // One by one, each would be counted and the count emptied by a run of
  // the matcher over no listed node once it passed the pattern's length.
  m_joiner.tookPlain(bytes[taken - 1]);
  m_lastSkippable = false;
  m_counted = (m_counted + taken) % (m_matcher.length() + 1);
  return taken;
}

void TextSearchSink::push(int32_t codePoint, TextPosition start, TextPosition end, uint8_t flags) {
  const MatchNode node{codePoint, start, end, flags};
  // Behind the counted nodes, with none listed, the node would be the
  // head after them: the matcher would drop them and it unseen.
  if (m_nodes.empty() && !m_matcher.mayStart(node)) {
    ++m_counted;
  } else {
    m_nodes.push_back(node);
  }
  m_lastSkippable = (flags & MatchNode::kSkippable) != 0;
}

void TextSearchSink::addBoundary() {
  if (nodeCount() != 0 && m_lastSkippable) return;
  push(-1, {}, {}, MatchNode::kSkippable | MatchNode::kBoundary);
}

bool TextSearchSink::runMatcher(bool draining) {
  bool stopped = false;
  // Every counted node is dropped first, each as the head it would be.
  m_counted = 0;
  const int pending = m_matcher.match(m_nodes, m_record, stopped);
  if (stopped || (draining && pending == 0)) m_stopped = true;
  return m_stopped;
}

bool TextSearchSink::append(int32_t codePoint, TextPosition start, Joined kind) {
  if (m_stopped) return true;
  // A supplied space stands before the character it precedes: it spans
  // nothing.
  const TextPosition end{start.page, kind == Joined::kSuppliedSpace ? start.ordinal : start.ordinal + 1};
  const bool optional = kind == Joined::kOptionalHyphen;
  const bool boundary = m_matcher.wholeWords() && isNonWordChar(static_cast<uint32_t>(codePoint)) != 0;
  if (boundary) addBoundary();
  push(codePoint, start, end, optional ? MatchNode::kSkippable : 0);
  if (boundary) addBoundary();
  return nodeCount() > m_matcher.length() && runMatcher(false);
}

bool TextSearchSink::addChar(TextPosition start, int32_t ch, bool last, bool lineStart) {
  if (m_stopped) return true;
  return m_joiner.add(ch, start, last, lineStart,
                      [&](int32_t c, TextPosition at, Joined kind) { return append(c, at, kind); });
}

bool TextSearchSink::finish() {
  if (m_stopped) return true;
  if (m_joiner.finish([&](int32_t c, TextPosition at, Joined kind) { return append(c, at, kind); })) {
    return true;
  }
  addBoundary();
  return runMatcher(true);
}

namespace {

// The pages of a search as its scan reads them: a kept text at once, any
// other built on the search's text job; and the client's question before
// each page.
class PageReader {
 public:
  PageReader(AppContext& context, const FoldedTextSource& pages, const std::function<bool()>& canContinue)
      : m_pages(pages), m_canContinue(canContinue), m_builder(context) {}

  // False when the client declined to go on.
  [[nodiscard]] bool mayGoOn() const { return !m_canContinue || m_canContinue(); }

  // The text of `page` under `folds`; null when the client declined while
  // it was built.
  [[nodiscard]] std::shared_ptr<const FoldedPageText> text(int32_t page, const EmitOptions& folds) {
    if (std::shared_ptr<const FoldedPageText> kept = m_pages.kept(page, folds)) return kept;
    std::shared_ptr<const FoldedPageText> built;
    const std::function<void()> build = [&] { built = m_pages.build(page, folds); };
    return m_builder.run(build, m_canContinue) ? built : nullptr;
  }

 private:
  const FoldedTextSource& m_pages;
  const std::function<bool()>& m_canContinue;
  TextJobCalls m_builder;
};

// One pass over the pages from `range.start` to `range.end` (in page
// order, `range.start` first) in the search's direction.
class PassScanner {
 public:
  PassScanner(const SearchRequest& request, int32_t pageCount, PageReader& pages)
      : m_pageCount(pageCount),
        m_pages(pages),
        m_matcher(request.pattern, (request.flags & kSearchWholeWords) != 0),
        m_folds(searchFolds(request.flags)) {}

  // Scans the pages of [first, last]; a match is accepted when it lies
  // within [from, to].
  SearchStatus scan(TextPosition from, TextPosition to, bool backwards, TextMatch& found) {
    bool have = false;
    MatchRecorder record = [&](const TextMatch& match) {
      if (match.start < from || to < match.end) return false;
      found = match;
      have = true;
      return !backwards;
    };
    // The last page is left out when the range ends at its very start.
    const int32_t lastPage = to.ordinal == 0 && to.page > from.page ? to.page - 1 : to.page;
    if (backwards) {
      // Page by page from the end, the last hit that starts on the page:
      // the text reads on into the next page for hits that run across its
      // end, from a word boundary as at the document's start.
      for (int32_t page = lastPage; page >= from.page; --page) {
        if (!m_pages.mayGoOn()) return SearchStatus::kCancelled;
        std::deque<MatchNode> nodes;
        const MatchRecorder onPage = [&](const TextMatch& match) { return match.start.page == page && record(match); };
        TextSearchSink sink(m_matcher, nodes, onPage);
        sink.addBoundary();
        if (!feedPage(sink, page) || (page < lastPage && !feedPage(sink, page + 1))) return SearchStatus::kCancelled;
        sink.finish();
        if (have) return SearchStatus::kFound;
      }
      return SearchStatus::kNotFound;
    }
    std::deque<MatchNode> nodes;
    TextSearchSink sink(m_matcher, nodes, record);
    sink.addBoundary();
    for (int32_t page = from.page; page <= lastPage && !sink.stopped(); ++page) {
      if (!m_pages.mayGoOn() || !feedPage(sink, page)) return SearchStatus::kCancelled;
    }
    sink.finish();
    return have ? SearchStatus::kFound : SearchStatus::kNotFound;
  }

 private:
  // False when the client declined while the page was built.
  bool feedPage(TextSearchSink& sink, int32_t page) {
    if (page < 0 || page >= m_pageCount) return true;
    const std::shared_ptr<const FoldedPageText> text = m_pages.text(page, m_folds);
    if (!text) return false;
    text->read(
        [&](uint32_t ordinal, int32_t c, bool lineEnd, bool lineStart) {
          return sink.addChar({page, ordinal}, c, lineEnd, lineStart);
        },
        [&](const uint8_t* bytes, size_t count) { return sink.skipPlain(bytes, count); });
    return true;
  }

  int32_t m_pageCount;
  PageReader& m_pages;
  PatternMatcher m_matcher;
  EmitOptions m_folds;
};

}  // namespace

SearchStatus searchText(AppContext& context, const SearchRequest& request, int32_t pageCount,
                        const FoldedTextSource& pages, const std::function<bool()>& canContinue, TextMatch& found) {
  if (request.pattern.empty() || pageCount <= 0) return SearchStatus::kNotFound;
  const TextPosition documentStart{0, 0};
  const TextPosition documentEnd{pageCount - 1, TextPosition::kPageEnd};
  PageReader reader(context, pages, canContinue);
  PassScanner scanner(request, pageCount, reader);
  const bool backwards = (request.flags & kSearchBackwards) != 0;
  // The walk stops at the last page whatever the positions say.
  auto clamp = [&](TextPosition p) { return documentEnd < p ? documentEnd : p; };
  const TextPosition start = clamp(request.start);
  const TextPosition end = clamp(request.end);
  if (!request.wrapping) {
    return backwards ? scanner.scan(end, start, true, found) : scanner.scan(start, end, false, found);
  }
  if (backwards) {
    SearchStatus status = scanner.scan(documentStart, start, true, found);
    if (status != SearchStatus::kNotFound || documentEnd <= start) return status;
    return scanner.scan(start, documentEnd, true, found);
  }
  SearchStatus status = scanner.scan(start, documentEnd, false, found);
  if (status != SearchStatus::kNotFound || start == documentStart) return status;
  return scanner.scan(documentStart, start, false, found);
}

SearchStatus searchText(AppContext& context, const SearchRequest& request, int32_t pageCount,
                        const PageTextLookup& pages, const std::function<bool()>& canContinue, TextMatch& found) {
  FoldedTextSource folded;
  folded.kept = [](int32_t, const EmitOptions&) { return nullptr; };
  folded.build = [&](int32_t page, const EmitOptions& folds) {
    const RCPtr<CachedPageText> text = pages(page);
    return std::make_shared<const FoldedPageText>(PageCharacters(text->lines()), folds);
  };
  return searchText(context, request, pageCount, folded, canContinue, found);
}

}  // namespace quorrin::pdf::text
