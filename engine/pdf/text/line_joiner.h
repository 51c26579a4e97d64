#pragma once

// How the characters of successive lines join into one text. A hyphen that
// ends a line after a word may be a line-end hyphen, so it is held until the next
// character shows whether a new line follows; a new line between two
// characters of scripts written with spaces gets a space. Control
// characters are left out.

#include <cstdint>

#include "pdf/content/text_range_sink.h"
#include "pdf/text/page_characters.h"

namespace quorrin::pdf::text {

// A space goes between `previous` and a line's first character `current`:
// `previous` is a visible character that is no space, and neither belongs
// to a script written without spaces.
[[nodiscard]] bool suppliesSpace(int32_t previous, int32_t current);
[[nodiscard]] bool isControlChar(int32_t codePoint);

// What the joiner hands on: a character of the text, a held hyphen kept
// as optional, or a space it supplied between lines (at the position of
// the character it precedes).
enum class Joined : uint8_t { kCharacter, kOptionalHyphen, kSuppliedSpace };

class LineJoiner {
 public:
  // What becomes of a held hyphen when a new line follows.
  enum class HeldHyphen : uint8_t { kOptional, kDropped };

  explicit LineJoiner(HeldHyphen atLineStart) : m_atLineStart(atLineStart) {}

  // One character at `at`; `last` ends its line, `lineStart` begins one.
  // `emit(codePoint, at, Joined)` receives the joined characters (a
  // supplied space at the position of the character it precedes) and
  // answers true to stop; add answers what the last emit answered.
  template <typename Emit>
  bool add(int32_t ch, TextPosition at, bool last, bool lineStart, Emit&& emit) {
    // Most text: an ASCII character from the space to the tilde other than
    // the hyphen, inside a line with no hyphen held, goes on as it is.
    if (!lineStart && !m_held && ch >= 32 && ch < 127 && ch != '-') {
      m_previous = ch;
      return emit(ch, at, Joined::kCharacter);
    }
    if (isControlChar(ch)) return false;
    bool stop = false;
    if (isDashChar(static_cast<uint32_t>(ch))) {
      if (m_held) {
        stop = emit(m_heldCodePoint, m_heldAt, Joined::kCharacter) || emit(ch, at, Joined::kCharacter);
      } else if (last && m_previous > 32 && isNonSpaceChar(static_cast<uint32_t>(m_previous)) != 0) {
        m_held = true;
        m_heldAt = at;
        m_heldCodePoint = ch;
        m_previous = ch;
        return false;
      } else {
        stop = emit(ch, at, Joined::kCharacter);
      }
    } else if (lineStart) {
      if (m_held) {
        if (m_atLineStart == HeldHyphen::kOptional) stop = emit(m_heldCodePoint, m_heldAt, Joined::kOptionalHyphen);
      } else if (suppliesSpace(m_previous, ch)) {
        stop = emit(' ', at, Joined::kSuppliedSpace);
      }
      stop = stop || emit(ch, at, Joined::kCharacter);
    } else {
      if (m_held) stop = emit(m_heldCodePoint, m_heldAt, Joined::kCharacter);
      stop = stop || emit(ch, at, Joined::kCharacter);
    }
    m_held = false;
    m_previous = ch;
    return stop;
  }

  // The text ends: a held hyphen is emitted as it stands.
  template <typename Emit>
  bool finish(Emit&& emit) {
    if (!m_held) return false;
    m_held = false;
    return emit(m_heldCodePoint, m_heldAt, Joined::kCharacter);
  }

  // Text went before (an earlier page): its next line gets a space.
  void continueAfterText() { m_previous = 'a'; }

  // Whether a hyphen is held, and the characters inside a line that `add`
  // passes on as they are (ASCII from the space to the tilde, the hyphen
  // aside) taken without it while none is: the last of them was `last`.
  [[nodiscard]] bool holding() const { return m_held; }
  void tookPlain(int32_t last) { m_previous = last; }

 private:
  HeldHyphen m_atLineStart;
  int32_t m_previous = 0;
  bool m_held = false;
  TextPosition m_heldAt;
  int32_t m_heldCodePoint = 0;
};

}  // namespace quorrin::pdf::text
