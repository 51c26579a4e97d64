#include "pdf/text/text_units.h"

#include <algorithm>
#include <utility>

#include "pdf/text/line_joiner.h"
#include "pdf/text/text_classes.h"
#include "runtime/app_context.h"
#include "text/text_encoding.h"

namespace quorrin::pdf::text {

void TextUnitBuilder::reset(uint32_t flags, bool append) {
  m_state = State::kEmpty;
  m_flags = flags;
  m_append = append;
  m_text.clear();
}

void TextUnitBuilder::take(uint32_t codePoint) {
  char bytes[4];
  int32_t at = 0;
  if (!mtext::cts::putUtf8(codePoint, bytes, &at, 4)) return;
  if (m_append) {
    m_text.append(bytes, static_cast<size_t>(at));
  } else {
    m_text.insert(0, bytes, static_cast<size_t>(at));
  }
}

bool TextUnitBuilder::add(uint32_t c) {
  if ((m_flags & kUnitDropSoftHyphens) != 0 && c == 0xAD) return false;
  const bool separator = ((m_flags & kUnitSkipWhiteSpace) != 0 && isUnitWhiteSpace(c)) ||
                         ((m_flags & kUnitSkipPunctuation) != 0 && isUnitPunctuation(c));
  const bool letter = (m_flags & kUnitGroupLetters) != 0 && isUnitLetter(c);
  const bool digit = (m_flags & kUnitGroupDigits) != 0 && isUnitDigit(c);
  switch (m_state) {
    case State::kEmpty:
      if (separator) return false;
      take(c);
      m_state = letter ? State::kLetters : digit ? State::kDigits : State::kAfter;
      return false;
    case State::kLetters:
      if (letter) {
        take(c);
        return false;
      }
      break;
    case State::kDigits:
      if (digit) {
        take(c);
        return false;
      }
      break;
    case State::kAfter:
    case State::kComplete:
      break;
  }
  if (separator) {
    m_state = State::kAfter;
    return false;
  }
  m_state = State::kComplete;
  return true;
}

WordCaptureSink::WordCaptureSink(TextPosition start, TextPosition end, uint32_t flags, size_t handOver)
    : m_start(start),
      m_end(end),
      m_flags(flags),
      m_handOver(std::max<size_t>(handOver, 1)),
      m_joiner(LineJoiner::HeldHyphen::kDropped),
      m_lastPosition(start) {
  m_builder.reset(flags, true);
}

bool WordCaptureSink::addChar(TextPosition at, int32_t codePoint, bool last, bool lineStart) {
  // A character belongs to the range when it starts before its end and ends
  // after its start.
  if (!(at < m_end) || at < m_start) return false;
  auto emit = [&](int32_t c, TextPosition position, Joined) { return capture(c, position); };
  // Pages join as the steps backwards read them: a hyphen held at a page's
  // end stays, and a page after the range's first reads on after text.
  if (at.page != m_page) {
    m_page = at.page;
    if (m_joiner.finish(emit)) return true;
    if (at.page > m_start.page) m_joiner.continueAfterText();
  }
  return m_joiner.add(codePoint, at, last, lineStart, emit);
}

void WordCaptureSink::endOfRange() {
  (void)m_joiner.finish([&](int32_t c, TextPosition position, Joined) { return capture(c, position); });
}

bool WordCaptureSink::capture(int32_t c, TextPosition position) {
  const TextPosition before = m_lastPosition;
  m_lastPosition = position;
  if (!m_builder.add(static_cast<uint32_t>(c))) return false;
  m_units.push_back(Unit{m_builder.text(), static_cast<uint32_t>(c), before, position});
  m_builder.reset(m_flags, true);
  (void)m_builder.add(static_cast<uint32_t>(c));
  if (m_job == nullptr) return true;
  if (m_units.size() >= m_handOver) m_job->pause();
  return false;
}

UnitListSink::UnitListSink(bool afterText) : m_joiner(LineJoiner::HeldHyphen::kDropped) {
  if (afterText) m_joiner.continueAfterText();
}

bool UnitListSink::emit(int32_t c, TextPosition at, Joined joined) {
  m_list.push_back(UnitChar{static_cast<uint32_t>(c), at.ordinal, joined == Joined::kSuppliedSpace});
  return false;
}

bool UnitListSink::addChar(TextPosition at, int32_t codePoint, bool last, bool lineStart) {
  return m_joiner.add(codePoint, at, last, lineStart,
                      [&](int32_t c, TextPosition position, Joined joined) { return emit(c, position, joined); });
}

void UnitListSink::endOfRange() {
  (void)m_joiner.finish([&](int32_t c, TextPosition position, Joined joined) { return emit(c, position, joined); });
}

// The forward steps' capture: the units under `flags` from the first
// step's position to the document's end, read by a text-range job that
// hands them over a few dozen at a time (a hand-over switches threads
// twice, far dearer than reading a unit).
struct TextUnitIterator::ForwardCapture {
  static constexpr size_t kHandOver = 32;

  ForwardCapture(AppContext& context, int32_t pageCount, const PageTextLookup& pages, TextPosition start,
                 uint32_t unitFlags)
      : flags(unitFlags),
        sink(start, TextPosition{pageCount - 1, TextPosition::kPageEnd}, unitFlags, kHandOver),
        work(start.page, pageCount - 1, pageCount, pages, sink),
        job(context, kTextJobStackBytes, work) {
    sink.setOwnerJob(&job);
  }

  uint32_t flags;
  WordCaptureSink sink;
  TextRangeJob work;
  // Destroyed first: a paused job unwinds while the sink still exists.
  CooperativeJob job;
};

TextUnitIterator::TextUnitIterator(AppContext& context, int32_t pageCount, PageTextLookup pages, TextPosition start,
                                   ContinueQuery canContinue)
    : m_context(context),
      m_pageCount(pageCount),
      m_pages(std::move(pages)),
      m_canContinue(std::move(canContinue)),
      m_position(start),
      m_page(start.page) {}

TextUnitIterator::~TextUnitIterator() = default;

void TextUnitIterator::cancel() {
  m_forward.reset();
  raiseError(ErrorRecord{kRivazOVEDomain, 4, 1, nullptr});
}

void TextUnitIterator::loadPage(int32_t page) {
  // A step that stops here starts again from the position.
  m_loaded = false;
  m_page = m_position.page;
  UnitListSink list(page > 0);
  const TextJobBody read = [&](const std::function<void()>&) {
    (void)extractPageRange(page, page, m_pageCount, m_pages, EmitOptions{}, list);
    list.endOfRange();
  };
  if (!runTextJob(m_context, read, [this] { return continuing(); })) cancel();
  m_page = page;
  m_list = list.take();
  m_loaded = true;
}

size_t TextUnitIterator::indexOf(uint32_t ordinal) const {
  auto at = static_cast<size_t>(
      std::lower_bound(m_list.begin(), m_list.end(), ordinal,
                       [](const UnitChar& entry, uint32_t value) { return entry.ordinal < value; }) -
      m_list.begin());
  if (at + 1 < m_list.size() && m_list[at].supplied && m_list[at + 1].ordinal == ordinal) ++at;
  return at;
}

std::optional<std::string> TextUnitIterator::next(uint32_t flags) {
  if (m_pageCount <= 0 || m_page >= m_pageCount) return std::nullopt;
  // A later step backwards starts from the position again.
  m_loaded = false;
  // Units captured under other flags are read again from the position.
  if (m_forward != nullptr && m_forward->flags != flags) m_forward.reset();
  if (m_forward == nullptr) {
    const TextPosition start = m_position.page < 0 ? TextPosition{0, 0} : m_position;
    m_forward = std::make_unique<ForwardCapture>(m_context, m_pageCount, m_pages, start, flags);
  }
  WordCaptureSink& sink = m_forward->sink;
  if (!sink.found() && !m_forward->work.done()) {
    if (!runInSlices(m_forward->job, [this] { return continuing(); })) cancel();
  }
  // The units captured before a failure are read first.
  if (!sink.found() && m_forward->work.failed()) {
    const ErrorRecord error = m_forward->work.error();
    m_forward.reset();
    raiseError(error);
  }
  if (sink.found()) {
    const TextPosition at = sink.endingPosition();
    // A unit that the next page's start completes ends with its own page's
    // text.
    m_position = sink.endPosition().page < at.page ? TextPosition{at.page - 1, TextPosition::kPageEnd} : at;
    m_page = m_position.page;
    std::string unit = sink.text();
    sink.takeUnit();
    return unit;
  }
  // The document's end: its last unit, completed by nothing.
  std::optional<std::string> last;
  if (!sink.text().empty()) last = sink.text();
  m_forward.reset();
  m_page = m_pageCount;
  m_position = TextPosition{m_pageCount - 1, TextPosition::kPageEnd};
  return last;
}

std::optional<std::string> TextUnitIterator::previous(uint32_t flags) {
  m_forward.reset();
  if (m_pageCount <= 0 || m_page < 0) return std::nullopt;
  if (!m_loaded) {
    // A position past the last page stands for the document's end.
    const bool pastEnd = m_position.page >= m_pageCount;
    loadPage(pastEnd ? m_pageCount - 1 : m_position.page);
    m_index = pastEnd || m_position.ordinal == TextPosition::kPageEnd ? m_list.size() : indexOf(m_position.ordinal);
  }
  m_builder.reset(flags, false);
  TextPosition remembered = m_position;
  for (;;) {
    if (m_index == 0) {
      if (m_page == 0) {
        m_page = -1;
        m_loaded = false;
        m_position = remembered;
        if (m_builder.empty()) return std::nullopt;
        return m_builder.text();
      }
      loadPage(m_page - 1);
      m_index = m_list.size();
      continue;
    }
    const UnitChar& entry = m_list[--m_index];
    if (m_builder.add(entry.codePoint)) {
      ++m_index;
      m_position = remembered;
      return m_builder.text();
    }
    remembered = TextPosition{m_page, entry.ordinal};
  }
}

}  // namespace quorrin::pdf::text
