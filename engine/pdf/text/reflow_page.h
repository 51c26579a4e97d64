#pragma once

// A page shown reflowed: its words and figures laid out in one column with
// the graphics that go with the words,
// the column cut into screens between its lines, and the page text's
// characters found in the column (under a point, as boxes of a range, on
// a screen).

#include <cstdint>
#include <optional>
#include <vector>

#include "base/matrix.h"
#include "base/rect.h"
#include "pdf/text/page_characters.h"
#include "pdf/text/reflow.h"
#include "pdf/text/reflow_graphics.h"
#include "pdf/text/text_selection.h"

namespace quorrin::pdf::text {

class ReflowPage {
 public:
  // The characters' page laid out `width` wide and cut into screens
  // `screenHeight` high (column units: page units, y down from the
  // column's top). `chars` must outlive this.
  ReflowPage(const PageCharacters& chars, float width, float screenHeight);

  [[nodiscard]] const std::vector<ReflowItem>& items() const { return m_items; }
  // The page's graphics placed with their words (reflowGraphics); each
  // shows on the screens its placed box reaches.
  [[nodiscard]] const std::vector<ReflowGraphic>& graphics() const { return m_graphics; }

  // The screens in order, at least one. A screen ends where the next
  // begins: before the first line that would pass its height (a line
  // taller than a screen stands alone on one). Screen s shows the
  // characters [screenStart(s), screenStart(s + 1)), the last one up to
  // the page's end.
  [[nodiscard]] size_t screenCount() const { return m_screens.size(); }
  [[nodiscard]] float screenTop(size_t screen) const { return m_screens[screen].top; }
  [[nodiscard]] float screenBottom(size_t screen) const;
  [[nodiscard]] uint32_t screenStart(size_t screen) const { return m_screens[screen].start; }
  [[nodiscard]] size_t screenOfItem(size_t item) const { return m_itemScreens[item]; }
  // The screen that shows character position `ordinal`.
  [[nodiscard]] size_t screenOf(uint32_t ordinal) const;

  // The character under the column point (x, y) among the words of
  // `screen`: in a word's ink box, else of the word nearest the point;
  // the character along the word under x or nearest it. None when the
  // screen has no word.
  [[nodiscard]] std::optional<CharacterHit> hit(float x, float y, size_t screen) const;
  // The column boxes of the characters [from, to): one per word piece.
  [[nodiscard]] std::vector<FloatRect> rangeBoxes(uint32_t from, uint32_t to) const;
  // The column boxes of the pieces of page rectangle `link` on the placed
  // words.
  [[nodiscard]] std::vector<FloatRect> linkBoxes(const FloatRect& link) const;
  // The page point shown at the column point (x, y) of `screen`: on a
  // word's ink box or a figure; none elsewhere.
  [[nodiscard]] std::optional<imaging::FloatPoint> pagePoint(float x, float y, size_t screen) const;

 private:
  struct Screen {
    float top;
    uint32_t start;
  };

  const PageCharacters& m_chars;
  std::vector<ReflowItem> m_items;
  std::vector<ReflowGraphic> m_graphics;
  float m_height = 0;
  std::vector<Screen> m_screens;
  // The screen of each item.
  std::vector<uint32_t> m_itemScreens;
};

}  // namespace quorrin::pdf::text
