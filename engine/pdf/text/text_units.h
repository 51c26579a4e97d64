#pragma once

// The text of a document read unit by unit (words, numbers, single
// characters), forwards and backwards, as the content iterator hands it
// out.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/text/line_joiner.h"
#include "pdf/text/page_characters.h"
#include "pdf/text/page_text_search.h"

namespace quorrin {
class AppContext;
}

namespace quorrin::pdf::text {

// The flags of a step.
enum UnitFlag : uint32_t {
  kUnitGroupLetters = 1,
  kUnitGroupDigits = 2,
  kUnitSkipWhiteSpace = 4,
  kUnitSkipPunctuation = 8,
  kUnitDropSoftHyphens = 16,
};

// Applies the unit rules to characters one by one: separators (white
// space, punctuation, by the flags) before a unit are skipped; letters
// (digits) group into one unit when the flags say so; any other character
// is a unit of its own; separators after a unit are dropped and the next
// other character completes it.
class TextUnitBuilder {
 public:
  // An empty unit; `append` false puts characters in front (stepping
  // backwards).
  void reset(uint32_t flags, bool append);
  // True when `codePoint` completes the unit (it is not taken).
  bool add(uint32_t codePoint);
  [[nodiscard]] bool empty() const { return m_text.empty(); }
  [[nodiscard]] const std::string& text() const { return m_text; }

 private:
  enum class State : uint8_t { kEmpty, kLetters, kDigits, kAfter, kComplete };
  void take(uint32_t codePoint);

  State m_state = State::kEmpty;
  uint32_t m_flags = 0;
  bool m_append = true;
  std::string m_text;
};

// Captures units of the text within [start, end) as a sink of
// extractPageRange: the lines joined as the units read them (a line-end
// hyphen before a new line of its page dropped, a space supplied between
// lines of spaced scripts), the characters fed to a unit builder; the
// character that completes a unit begins the next. Completed units wait
// for the owner, who reads the first and takes it. With an owner job the
// capture pauses the job once `handOver` units wait, so that the owner
// reads them while the job is parked, and captures on when the job runs
// again; without one it stops the extraction at the first.
class WordCaptureSink final : public PageCharSink {
 public:
  WordCaptureSink(TextPosition start, TextPosition end, uint32_t flags, size_t handOver = 1);

  void setOwnerJob(CooperativeJob* job) { m_job = job; }
  bool addChar(TextPosition at, int32_t codePoint, bool last, bool lineStart) override;
  // A hyphen held at the range's end is captured as it stands.
  void endOfRange() override;

  // Whether a completed unit waits.
  [[nodiscard]] bool found() const { return !m_units.empty(); }
  // The first waiting unit, else the unit begun and not completed.
  [[nodiscard]] const std::string& text() const { return found() ? m_units.front().text : m_builder.text(); }
  // The character that completed the first waiting unit.
  [[nodiscard]] uint32_t endingCodePoint() const { return m_units.front().ending; }
  // Where the first waiting unit ends: the character before the one that
  // completed it; the range's end while none waits.
  [[nodiscard]] TextPosition endPosition() const { return found() ? m_units.front().endPosition : m_end; }
  // Where the character that completed the first waiting unit lies.
  [[nodiscard]] TextPosition endingPosition() const { return m_units.front().endingPosition; }
  // The owner read the first waiting unit.
  void takeUnit() { m_units.pop_front(); }

 private:
  struct Unit {
    std::string text;
    uint32_t ending;
    TextPosition endPosition;
    TextPosition endingPosition;
  };

  // Feeds one joined character to the unit; true stops the extraction.
  bool capture(int32_t codePoint, TextPosition at);

  TextPosition m_start;
  TextPosition m_end;
  uint32_t m_flags;
  size_t m_handOver;
  CooperativeJob* m_job = nullptr;
  LineJoiner m_joiner;
  TextUnitBuilder m_builder;
  std::deque<Unit> m_units;
  // The position of the latest character captured.
  TextPosition m_lastPosition;
  // The page of the latest character joined.
  int32_t m_page = -1;
};

// One character of a page as the units read it, at the position of the
// page character it stands for (a ligature's letters share theirs).
struct UnitChar {
  uint32_t codePoint;
  uint32_t ordinal;
  // A space supplied between lines or pages, before the character at
  // `ordinal`.
  bool supplied;
};

// Collects the characters of a page joined for reading, as the forward
// steps read them (ligatures as their letters, no soft hyphens), as a sink
// of extractPageRange over that one page: a hyphen that ends a line before
// a new one is dropped (the word goes on), a space goes between lines of
// scripts written with spaces, and between the page and the text before
// it when `afterText` is set.
class UnitListSink final : public PageCharSink {
 public:
  explicit UnitListSink(bool afterText);
  bool addChar(TextPosition at, int32_t codePoint, bool last, bool lineStart) override;
  void endOfRange() override;
  [[nodiscard]] std::vector<UnitChar> take() { return std::move(m_list); }

 private:
  bool emit(int32_t codePoint, TextPosition at, Joined joined);

  LineJoiner m_joiner;
  std::vector<UnitChar> m_list;
};

// Steps through the text of pages 0 .. pageCount - 1 from a position.
// Forward steps capture their units on a job of their own that reads the
// pages on; backward steps read the text of each page they enter on a job
// of its own. While a step waits for its job, `canContinue` is asked every
// kTextJobSlice ticks of work whether to go on.
class TextUnitIterator {
 public:
  using ContinueQuery = std::function<bool()>;

  TextUnitIterator(AppContext& context, int32_t pageCount, PageTextLookup pages, TextPosition start,
                   ContinueQuery canContinue = {});
  ~TextUnitIterator();
  TextUnitIterator(const TextUnitIterator&) = delete;
  TextUnitIterator& operator=(const TextUnitIterator&) = delete;

  // The unit from the current position on, which moves to the character
  // that completed it (the end of the document after the last unit);
  // nothing at the end. A declined `canContinue` raises {"RivazOVE", 4};
  // an error of the page lookup is raised again.
  [[nodiscard]] std::optional<std::string> next(uint32_t flags);
  // The unit before the current position, which moves to its start (or
  // the separator before it); nothing at the start. A declined
  // `canContinue` raises {"RivazOVE", 4} and leaves the position where it
  // stood; an error of the page lookup is raised again.
  [[nodiscard]] std::optional<std::string> previous(uint32_t flags);
  [[nodiscard]] TextPosition position() const { return m_position; }

 private:
  struct ForwardCapture;

  // Whether the client lets the steps go on.
  [[nodiscard]] bool continuing() const { return !m_canContinue || m_canContinue(); }
  // Ends the forward capture and raises {"RivazOVE", 4}.
  [[noreturn]] void cancel();
  void loadPage(int32_t page);
  // The index of the first entry of the page character `ordinal` (past a
  // space supplied before it, which lies between it and the text before),
  // or of the first entry after it.
  [[nodiscard]] size_t indexOf(uint32_t ordinal) const;

  AppContext& m_context;
  int32_t m_pageCount;
  PageTextLookup m_pages;
  ContinueQuery m_canContinue;
  TextPosition m_position;
  // The capture of the forward steps since the last move backwards.
  std::unique_ptr<ForwardCapture> m_forward;
  int32_t m_page = -1;
  // The list of m_page is loaded.
  bool m_loaded = false;
  std::vector<UnitChar> m_list;
  size_t m_index = 0;
  TextUnitBuilder m_builder;
};

}  // namespace quorrin::pdf::text
