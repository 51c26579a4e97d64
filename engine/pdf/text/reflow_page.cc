/*
 * Lays a page's words and figures out in one column, cuts that column into screens, and answers
 * queries from the stored result. The constructor does the layout once and the queries only read
 * it. Boxes go from page to column through each item's own placement matrix, and points come back
 * through its inverse. Character positions find their screen by the screens' start ordinals,
 * column points by the screen recorded for each item.
 */
#include "pdf/text/reflow_page.h"

#include <algorithm>
#include <cmath>

#include "base/matrix.h"

namespace quorrin::pdf::text {

namespace {

// How far a point lies outside a box (0 inside, edges included).
float distanceTo(const FloatRect& box, float x, float y) {
  const float dx = std::max({box.x0 - x, 0.0f, x - box.x1});
  const float dy = std::max({box.y0 - y, 0.0f, y - box.y1});
  return std::hypot(dx, dy);
}

// A character's box in the column.
FloatRect placedCharacter(const PageCharacters& chars, const ReflowItem& word, uint32_t ordinal) {
  FloatRect box;
  imaging::transformRect(box, characterBox(chars, ordinal), word.placement);
  return box;
}

}  // namespace

// reflowGraphics may mark words to start a new line, so it must run before the layout, while
// placing the graphics needs the words' final positions. m_graphics is built from m_items, so
// m_items must stay declared before it.
ReflowPage::ReflowPage(const PageCharacters& chars, float width, float screenHeight)
    : m_chars(chars), m_items(reflowItems(chars.lines())), m_graphics(reflowGraphics(chars.lines(), m_items)) {
  m_height = layoutReflowColumn(m_items, width);
  placeReflowGraphics(m_graphics, m_items, width);
  // The column's lines: runs of items on one baseline (a figure stands
  // alone); a new screen begins at a line that would pass the screen's
  // bottom, unless it already starts the screen.
  m_screens.push_back(Screen{0, 0});
  m_itemScreens.resize(m_items.size(), 0);
  size_t k = 0;
  while (k < m_items.size()) {
    size_t end = k + 1;
    while (end < m_items.size() && !m_items[k].figure && !m_items[end].figure &&
           m_items[end].placed.y1 == m_items[k].placed.y1) {
      ++end;
    }
    float top = m_items[k].placed.y0;
    float bottom = m_items[k].placed.y1;
    // A tall word anywhere in the line moves the break for the whole line, so no item's ink is
    // split from its neighbours.
    for (size_t i = k; i < end; ++i) {
      const FloatRect ink = reflowInkBox(m_items[i]);
      top = std::min(top, ink.y0);
      bottom = std::max(bottom, ink.y1);
    }
    // With screens 100 high, a line from 90 to 104 on the first screen opens a new one at 90. A
    // line from 0 to 150 stays where it is, and the line below it opens the next.
    if (bottom > m_screens.back().top + screenHeight && top > m_screens.back().top) {
      // A screen that opens with a figure starts at the first word after it; with no word left it
      // starts at chars.size(), past the last ordinal.
      uint32_t start = chars.size();
      for (size_t i = k; i < m_items.size() && start == chars.size(); ++i) {
        if (!m_items[i].figure) start = m_items[i].from;
      }
      m_screens.push_back(Screen{top, start});
    }
    for (size_t i = k; i < end; ++i) m_itemScreens[i] = static_cast<uint32_t>(m_screens.size() - 1);
    k = end;
  }
}

float ReflowPage::screenBottom(size_t screen) const {
  return screen + 1 < m_screens.size() ? m_screens[screen + 1].top : std::max(m_height, screenTop(screen));
}

// When several screens share a start, the last of them wins: starts 0, 40, 40 put ordinal 40 on
// screen 2.
size_t ReflowPage::screenOf(uint32_t ordinal) const {
  size_t screen = 0;
  while (screen + 1 < m_screens.size() && m_screens[screen + 1].start <= ordinal) ++screen;
  return screen;
}

std::optional<CharacterHit> ReflowPage::hit(float x, float y, size_t screen) const {
  const ReflowItem* word = nullptr;
  float nearest = HUGE_VALF;
  for (size_t k = 0; k < m_items.size(); ++k) {
    const ReflowItem& item = m_items[k];
    if (item.figure || item.from >= item.to || m_itemScreens[k] != screen) continue;
    const float distance = distanceTo(reflowInkBox(item), x, y);
    if (distance < nearest) {
      nearest = distance;
      word = &item;
    }
  }
  if (word == nullptr) return std::nullopt;
  CharacterHit hit;
  hit.inside = nearest == 0;
  float along = HUGE_VALF;
  for (uint32_t ordinal = word->from; ordinal < word->to; ++ordinal) {
    const FloatRect box = placedCharacter(m_chars, *word, ordinal);
    // Only the horizontal distance counts here, since the word is already chosen; on a tie the
    // earlier character is kept.
    const float distance = std::max({box.x0 - x, 0.0f, x - box.x1});
    if (distance < along) {
      along = distance;
      hit.ordinal = ordinal;
      hit.trailing = x >= (box.x0 + box.x1) / 2;
    }
  }
  return hit;
}

std::vector<FloatRect> ReflowPage::rangeBoxes(uint32_t from, uint32_t to) const {
  std::vector<FloatRect> boxes;
  for (const ReflowItem& item : m_items) {
    // Clips the range to the word: 5 to 12 on a word holding 8 to 20 leaves 8 to 12.
    const uint32_t a = std::max(from, item.from);
    const uint32_t b = std::min(to, item.to);
    if (item.figure || a >= b) continue;
    for (const FloatRect& box : ::quorrin::pdf::text::rangeBoxes(m_chars, a, b)) {
      FloatRect placed;
      imaging::transformRect(placed, box, item.placement);
      boxes.push_back(placed);
    }
  }
  return boxes;
}

std::vector<FloatRect> ReflowPage::linkBoxes(const FloatRect& link) const {
  std::vector<FloatRect> boxes;
  for (const ReflowLinkPiece& piece : reflowLinkPieces(m_items, {link})) boxes.push_back(piece.box);
  return boxes;
}

std::optional<imaging::FloatPoint> ReflowPage::pagePoint(float x, float y, size_t screen) const {
  for (size_t k = 0; k < m_items.size(); ++k) {
    if (m_itemScreens[k] != screen || distanceTo(reflowInkBox(m_items[k]), x, y) > 0) continue;
    imaging::Matrix inverse;
    // A placement that cannot be inverted has no page point to give, so the search goes on to the
    // next item.
    if (imaging::invertMatrix(inverse, m_items[k].placement) == 0) continue;
    return imaging::transformPoint(inverse, {x, y});
  }
  return std::nullopt;
}

}  // namespace quorrin::pdf::text
