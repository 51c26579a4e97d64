#include "pdf/text/text_units.h"

#include <algorithm>
#include <utility>

#include "pdf/text/line_joiner.h"
#include "pdf/text/text_classes.h"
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

WordCaptureSink::WordCaptureSink(TextPosition start, TextPosition end, uint32_t flags)
    : m_start(start),
      m_end(end),
      m_flags(flags),
      m_joiner(LineJoiner::HeldHyphen::kDropped),
      m_endPosition(end),
      m_lastPosition(start) {
  m_builder.reset(flags, true);
}

void WordCaptureSink::nextUnit() {
  m_builder.reset(m_flags, true);
  m_found = false;
  m_endPosition = m_end;
}

bool WordCaptureSink::addChar(TextPosition at, int32_t codePoint, bool last, bool lineStart) {
  // A character belongs to the range when it starts before its end and ends
  // after its start.
  if (!(at < m_end) || at < m_start) return false;
  return m_joiner.add(codePoint, at, last, lineStart, [&](int32_t c, TextPosition position, Joined) {
    const bool completes = m_builder.add(static_cast<uint32_t>(c));
    if (completes) {
      m_found = true;
      m_ending = static_cast<uint32_t>(c);
      m_endPosition = m_lastPosition;
    }
    m_lastPosition = position;
    if (!completes) return false;
    if (m_job == nullptr) return true;
    m_job->pause();
    // The owner started the next unit: the character that completed the
    // last one begins it.
    if (!m_found) (void)m_builder.add(static_cast<uint32_t>(c));
    return false;
  });
}

std::vector<UnitChar> unitCharacters(const PageCharacters& chars, bool afterText) {
  std::vector<UnitChar> list;
  LineJoiner joiner(LineJoiner::HeldHyphen::kDropped);
  if (afterText) joiner.continueAfterText();
  auto emit = [&](int32_t c, TextPosition at, Joined) {
    list.push_back(UnitChar{static_cast<uint32_t>(c), at.ordinal});
    return false;
  };
  for (uint32_t ordinal = 0; ordinal < chars.size(); ++ordinal) {
    (void)joiner.add(static_cast<int32_t>(chars.at(ordinal).codePoint), {0, ordinal}, chars.endsLine(ordinal),
                     chars.startsLine(ordinal), emit);
  }
  (void)joiner.finish(emit);
  return list;
}

TextUnitIterator::TextUnitIterator(int32_t pageCount, PageTextLookup pages, TextPosition start)
    : m_pageCount(pageCount), m_pages(std::move(pages)), m_position(start), m_page(start.page) {}

void TextUnitIterator::loadPage(int32_t page) {
  m_page = page;
  m_text = m_pages(page);
  const PageCharacters chars(m_text->lines());
  m_list = unitCharacters(chars, page > 0);
  m_loaded = true;
}

size_t TextUnitIterator::indexOf(uint32_t ordinal) const {
  auto at = static_cast<size_t>(
      std::lower_bound(m_list.begin(), m_list.end(), ordinal,
                       [](const UnitChar& entry, uint32_t value) { return entry.ordinal < value; }) -
      m_list.begin());
  while (at + 1 < m_list.size() && m_list[at].ordinal == ordinal && m_list[at + 1].ordinal == ordinal) ++at;
  return at;
}

std::optional<std::string> TextUnitIterator::next(uint32_t flags) {
  if (m_pageCount <= 0) return std::nullopt;
  if (m_page >= m_pageCount) return std::nullopt;
  if (!m_loaded) {
    loadPage(std::max(m_position.page, 0));
    m_index = m_position.page < 0 ? 0 : indexOf(m_position.ordinal);
  }
  m_builder.reset(flags, true);
  bool turnedPage = false;
  for (;;) {
    if (m_index >= m_list.size()) {
      if (m_page + 1 >= m_pageCount) {
        m_page = m_pageCount;
        m_loaded = false;
        m_position = TextPosition{m_pageCount - 1, TextPosition::kPageEnd};
        if (m_builder.empty()) return std::nullopt;
        return m_builder.text();
      }
      loadPage(m_page + 1);
      m_index = 0;
      turnedPage = true;
      continue;
    }
    const UnitChar& entry = m_list[m_index++];
    if (m_builder.add(entry.codePoint)) {
      --m_index;
      // A unit that the next page's start completes ends with its own
      // page's text.
      const bool endsPage = turnedPage && m_index == 0;
      m_position = endsPage ? TextPosition{m_page - 1, TextPosition::kPageEnd} : TextPosition{m_page, entry.ordinal};
      return m_builder.text();
    }
  }
}

std::optional<std::string> TextUnitIterator::previous(uint32_t flags) {
  if (m_pageCount <= 0 || m_page < 0) return std::nullopt;
  if (!m_loaded) {
    const int32_t page = std::min(m_position.page, m_pageCount - 1);
    loadPage(page);
    m_index = m_position.ordinal == TextPosition::kPageEnd ? m_list.size() : indexOf(m_position.ordinal);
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
