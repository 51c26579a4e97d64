#include "pdf/text/reflow.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "pdf/content/text_range_sink.h"
#include "pdf/text/reflow_graphics.h"
#include "pdf/text/text_classes.h"
#include "text/text_encoding.h"

namespace quorrin::pdf::text {

namespace {

// The top of each block: the highest point of its lines, one size above
// their baselines (page y up).
std::vector<float> blockTops(const PageLines& page) {
  std::vector<float> tops;
  for (const TextLine& line : page.lines) {
    const size_t block = static_cast<size_t>(line.block);
    if (tops.size() <= block) tops.resize(block + 1, -FLT_MAX);
    for (const PageChar& c : line.chars) tops[block] = std::max(tops[block], std::max(c.y0, c.y1) + line.size);
  }
  return tops;
}

ReflowItem figureOf(const FloatRect& region) {
  ReflowItem figure;
  figure.figure = true;
  figure.originX = region.x0;
  figure.originY = region.y1;
  figure.box = FloatRect{0, 0, region.x1 - region.x0, region.y1 - region.y0};
  figure.block = -1;
  return figure;
}

// Whether a reflowed line may break between characters `before` and
// `after` written without a space: one of them belongs to a script
// written without spaces, `before` is no opening mark and `after` no
// closing one.
bool breaksWithoutSpace(uint32_t before, uint32_t after) {
  return (isNoSpaceChar(before) || isNoSpaceChar(after)) && mayEndLine(before) && mayStartLine(after);
}

// How far the ink of a line's characters reaches above and below its
// baseline, in font sizes: accented capitals, and descenders and braces;
// and the
// height of its capitals and ascenders without accents.
constexpr float kInkAscent = 0.88f;
constexpr float kInkDescent = 0.25f;
constexpr float kCapitalHeight = 0.75f;
// What is kept clear between the ink of two lines (their glyphs' smoothed
// edges), in font sizes.
constexpr float kInkMargin = 0.1f;
// How far a letter's ink may overhang its advance, in font sizes.
constexpr float kInkSide = 0.12f;

// The room for the ink of horizontal line `index`: the defaults above,
// short of the ink of the nearest line above it and below it that share
// some of its width. Lines set tighter than their accents and descenders
// keep their descenders whole (far more common than accented capitals):
// the line above gets the room its descenders leave, the line below what
// its capitals and ascenders leave, but never less than its capitals.
void inkRoom(const PageLines& page, size_t index, float& ascent, float& descent) {
  const TextLine& line = page.lines[index];
  ascent = kInkAscent * line.size;
  descent = kInkDescent * line.size;
  if (line.chars.empty() || line.dy != 0 || line.dx <= 0) return;
  const float y = line.chars.front().y0;
  const float x0 = line.chars.front().x0, x1 = line.chars.back().x1;
  for (size_t k = 0; k < page.lines.size(); ++k) {
    const TextLine& other = page.lines[k];
    if (k == index || other.chars.empty() || other.dy != 0 || other.dx <= 0) continue;
    if (other.chars.back().x1 <= x0 || other.chars.front().x0 >= x1) continue;
    const float gap = other.chars.front().y0 - y;
    if (std::fabs(gap) < 0.5f * line.size) continue;
    const float margin = kInkMargin * std::max(line.size, other.size);
    if (gap > 0) {
      ascent = std::min(ascent, std::max(kCapitalHeight * line.size, gap - kInkDescent * other.size - margin));
    } else {
      descent = std::min(descent, std::max(0.0f, -gap - kCapitalHeight * other.size - margin));
    }
  }
}

// The room for the ink of character `k` of `line` before it (`side` -1)
// or after it (1): kInkSide font sizes, but no more than half the way to
// the next character that is no space on that side.
float sideRoom(const TextLine& line, size_t k, int side, float size) {
  const PageChar& c = line.chars[k];
  for (size_t n = k; side < 0 ? n > 0 : n + 1 < line.chars.size();) {
    n = side < 0 ? n - 1 : n + 1;
    const PageChar& other = line.chars[n];
    if (other.codePoint == ' ') continue;
    const float gap = side < 0 ? (c.x0 - other.x1) * line.dx + (c.y0 - other.y1) * line.dy
                               : (other.x0 - c.x1) * line.dx + (other.y0 - c.y1) * line.dy;
    return std::clamp(gap / 2, 0.0f, kInkSide * size);
  }
  return kInkSide * size;
}

// Appends the words of `line` (page line `lineIndex`), whose first character has ordinal
// `lineStart` and whose ink has `ascent` and `descent`; the first
// continues the word before when `continues`; the line's last character,
// a dash, is left out when `carries`.
// `last` is the last character of the block so far (0 at a block's
// start), and is updated.
void appendWords(const TextLine& line, int32_t lineIndex, uint32_t lineStart, float ascent, float descent,
                 bool continues, bool carries, uint32_t& last, std::vector<ReflowItem>& out) {
  const size_t count = line.chars.size() - (carries ? 1 : 0);
  bool open = false;
  char bytes[4];
  for (size_t k = 0; k < count; ++k) {
    const PageChar& c = line.chars[k];
    if (c.codePoint == ' ') {
      open = false;
      last = 0;
      continue;
    }
    const bool joined = last != 0 && !(continues && k == 0) && breaksWithoutSpace(last, c.codePoint);
    if (!open || joined) {
      ReflowItem word;
      word.dx = line.dx;
      word.dy = line.dy;
      word.size = line.size;
      word.originX = c.x0;
      word.originY = c.y0;
      word.block = line.block;
      word.line = lineIndex;
      word.continues = continues && k == 0;
      word.joined = joined;
      word.from = lineStart + static_cast<uint32_t>(k);
      word.inkAscent = ascent;
      word.inkDescent = descent;
      out.push_back(word);
      open = true;
    }
    ReflowItem& word = out.back();
    if (word.to == 0) word.inkBefore = sideRoom(line, k, -1, line.size);
    word.inkAfter = sideRoom(line, k, 1, line.size);
    // A raised or lowered character (a superscript) takes the ink box with it.
    const float across = (c.y0 - word.originY) * line.dx - (c.x0 - word.originX) * line.dy;
    word.inkAscent = std::max(word.inkAscent, ascent + across);
    word.inkDescent = std::max(word.inkDescent, descent - across);
    word.to = lineStart + static_cast<uint32_t>(k) + 1;
    int32_t at = 0;
    if (mtext::cts::putUtf8(c.codePoint, bytes, &at, 4)) word.text.append(bytes, static_cast<size_t>(at));
    // The extent along the line and across it, in the line's frame.
    const float along = (c.x1 - word.originX) * line.dx + (c.y1 - word.originY) * line.dy;
    word.box = FloatRect{0, 0, std::max(word.box.x1, along), line.size};
    last = c.codePoint;
  }
}

}  // namespace

std::vector<ReflowItem> reflowItems(const PageLines& page) {
  const std::vector<float> tops = blockTops(page);
  const std::vector<FloatRect> boxes = reflowFigureBoxes(page);
  std::vector<const FloatRect*> figures;
  for (const FloatRect& box : boxes) figures.push_back(&box);
  std::vector<bool> taken(figures.size(), false);
  std::vector<ReflowItem> items;
  int32_t block = -1;
  bool continues = false;
  uint32_t last = 0;
  uint32_t lineStart = 0;
  for (size_t index = 0; index < page.lines.size(); ++index) {
    const TextLine& line = page.lines[index];
    if (line.block != block) {
      block = line.block;
      last = 0;
      // No figure goes into a word that goes on from the block before.
      for (size_t f = 0; f < figures.size() && !continues; ++f) {
        if (taken[f] || figures[f]->y1 < tops[static_cast<size_t>(block)]) continue;
        items.push_back(figureOf(*figures[f]));
        taken[f] = true;
      }
    }
    float ascent = 0, descent = 0;
    inkRoom(page, index, ascent, descent);
    // A word broken at a block's last line (at a column's or a page
    // part's end) goes on in the next block, which goes on with the
    // paragraph.
    const bool carries = line.hyphenJoined || (index + 1 < page.lines.size() &&
                                               page.lines[index + 1].block != line.block &&
                                               dashCarriesOn(line, page.lines[index + 1]));
    appendWords(line, static_cast<int32_t>(index), lineStart, ascent, descent, continues, carries, last, items);
    continues = carries;
    lineStart += static_cast<uint32_t>(line.chars.size());
  }
  for (size_t f = 0; f < figures.size(); ++f) {
    if (!taken[f]) items.push_back(figureOf(*figures[f]));
  }
  return items;
}

imaging::Matrix composeReflowMatrix(float dx, float dy, float s, float ox, float oy, float tx, float ty) {
  // x' = s (d . (p - o)) + tx; y' = -s (n . (p - o)) + ty with n = (-dy, dx).
  imaging::Matrix m{s * dx, s * dy, s * dy, -s * dx, 0, 0};
  m.e = tx - (m.a * ox + m.c * oy);
  m.f = ty - (m.b * ox + m.d * oy);
  return m;
}

namespace {

// Gap between paragraphs, and below a figure.
constexpr float kParagraphGap = 5;
// A word's ascent and descent in font sizes (its box reaches one size
// above its baseline).
constexpr float kAscent = 1;
constexpr float kDescent = 0.25f;
// Figures are fitted to the column less this margin.
constexpr float kFigureMargin = 10;

// The column being filled: the words of the current line, with the space
// before each, and the cursor going down the column.
class ReflowColumn {
 public:
  ReflowColumn(std::vector<ReflowItem>& items, float width, float maxFigureHeight)
      : m_items(items), m_width(width), m_figureWidth(width - kFigureMargin), m_maxFigureHeight(maxFigureHeight) {}

  // Word k: a new block ends the paragraph before it; a word that does not
  // fit wraps the line at the last space (a line's first word always stays).
  void addWord(size_t k) {
    const ReflowItem& item = m_items[k];
    if (!m_line.empty() && item.block != m_items[m_line.back()].block && !item.continues) {
      flushLine(m_line.size(), true);
    }
    if (!m_line.empty() && item.newLine) flushLine(m_line.size(), false);
    const float space = m_line.empty() || item.continues || item.joined ? 0 : 0.25f * m_items[m_line.back()].size;
    const float w = item.box.x1 - item.box.x0;
    // A line may break before a word after a space or joined to the one
    // before; a word continuing the one before goes along with it.
    const bool breaksBefore = space > 0 || item.joined;
    if (!m_line.empty() && m_lineWidth + space + w > m_width) {
      const size_t at = breaksBefore ? m_line.size() : m_break;
      flushLine(at > 0 ? at : m_line.size(), false);
      return addWord(k);
    }
    if (breaksBefore) m_break = m_line.size();
    m_line.push_back(k);
    m_spaces.push_back(m_line.size() == 1 ? 0 : space);
    m_lineWidth += m_spaces.back() + w;
  }

  // A figure: on a paragraph of its own (or after a plain line break when
  // it is taller than the most figure height), scaled down to fit the
  // column (and the height) and centred.
  void placeFigure(size_t k) {
    ReflowItem& figure = m_items[k];
    const float w = figure.box.x1 - figure.box.x0, h = figure.box.y1 - figure.box.y0;
    const bool tall = m_maxFigureHeight > 0 && h >= m_maxFigureHeight;
    flushLine(m_line.size(), !tall);
    m_y = std::max(m_y, m_baseline + figure.ruleDepth);
    float scale = 1;
    float offset = (m_figureWidth - w) / 2;
    if (w >= m_figureWidth || tall) {
      const float sx = w > 0 ? m_figureWidth / w : 1;
      const float sy = tall ? m_maxFigureHeight / h : 1;
      scale = sx > sy ? sy : sx;
      offset = sx > sy ? (m_figureWidth - sy * w) / 2 : 0;
    }
    figure.scale = scale;
    figure.placed = FloatRect{offset, m_y, offset + w * scale, m_y + h * scale};
    figure.placement = composeReflowMatrix(1, 0, scale, figure.originX, figure.originY, offset, m_y);
    m_y += h * scale + kParagraphGap;
  }

  // Places the words before `end` as a line below the last (y grows down
  // the column) and keeps the rest for the next.
  void flushLine(size_t end, bool paragraphEnd) {
    if (m_line.empty()) return;
    end = std::min(end, m_line.size());
    // A line wider than the column (a word longer than the width, or words
    // that may not part) is shown smaller, as wide as the column.
    float width = 0;
    for (size_t i = 0; i < end; ++i) {
      width += (i > 0 ? m_spaces[i] : 0) + m_items[m_line[i]].box.x1 - m_items[m_line[i]].box.x0;
    }
    const float scale = width > m_width && m_width > 0 ? m_width / width : 1;
    float ascent = 0, descent = 0;
    for (size_t i = 0; i < end; ++i) {
      ascent = std::max(ascent, kAscent * scale * m_items[m_line[i]].size);
      descent = std::max(descent, kDescent * scale * m_items[m_line[i]].size);
    }
    m_y = std::max(m_y + m_descent, m_baseline + m_items[m_line.front()].ruleDepth) + ascent;
    m_baseline = m_y;
    m_descent = descent;
    float x = 0;
    for (size_t i = 0; i < end; ++i) {
      ReflowItem& item = m_items[m_line[i]];
      if (i > 0) x += scale * m_spaces[i];
      const float w = scale * (item.box.x1 - item.box.x0);
      item.scale = scale;
      item.placed = FloatRect{x, m_y - scale * (item.box.y1 - item.box.y0), x + w, m_y};
      item.placement = composeReflowMatrix(item.dx, item.dy, scale, item.originX, item.originY, x, m_y);
      x += w;
    }
    m_line.erase(m_line.begin(), m_line.begin() + static_cast<std::ptrdiff_t>(end));
    m_spaces.erase(m_spaces.begin(), m_spaces.begin() + static_cast<std::ptrdiff_t>(end));
    if (!m_spaces.empty()) m_spaces.front() = 0;
    m_break = 0;
    m_lineWidth = 0;
    for (size_t i = 0; i < m_line.size(); ++i) {
      m_lineWidth += m_spaces[i] + m_items[m_line[i]].box.x1 - m_items[m_line[i]].box.x0;
    }
    if (paragraphEnd) {
      m_y += m_descent + kParagraphGap;
      m_descent = 0;
    }
  }

  [[nodiscard]] float height() const { return m_y; }

 private:
  std::vector<ReflowItem>& m_items;
  float m_width;
  float m_figureWidth;
  float m_maxFigureHeight;
  std::vector<size_t> m_line;
  // The space before each word of the line (0 for the first).
  std::vector<float> m_spaces;
  // Where the line may wrap: before the word at this position (0: nowhere).
  size_t m_break = 0;
  float m_lineWidth = 0;
  float m_y = 0;
  // The baseline and the descent of the line placed last.
  float m_baseline = 0;
  float m_descent = 0;
};

}  // namespace

float layoutReflowColumn(std::vector<ReflowItem>& items, float width, float maxFigureHeight) {
  ReflowColumn column(items, width, maxFigureHeight);
  for (size_t k = 0; k < items.size(); ++k) {
    if (items[k].figure) {
      column.placeFigure(k);
    } else {
      column.addWord(k);
    }
  }
  column.flushLine(SIZE_MAX, true);
  return column.height();
}

FloatRect reflowInkBox(const ReflowItem& item) {
  FloatRect box = item.placed;
  if (!item.figure) {
    box.x0 -= item.scale * item.inkBefore;
    box.x1 += item.scale * item.inkAfter;
    box.y0 = box.y1 - item.scale * item.inkAscent;
    box.y1 += item.scale * item.inkDescent;
  }
  return box;
}

FloatRect reflowPageBox(const ReflowItem& word) {
  const float w = word.box.x1 - word.box.x0, h = word.box.y1 - word.box.y0;
  const float ax = w * word.dx, ay = w * word.dy;   // along the line
  const float ux = -h * word.dy, uy = h * word.dx;  // up from the baseline
  const float xs[4] = {word.originX, word.originX + ax, word.originX + ux, word.originX + ax + ux};
  const float ys[4] = {word.originY, word.originY + ay, word.originY + uy, word.originY + ay + uy};
  return FloatRect{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4), *std::max_element(xs, xs + 4),
                   *std::max_element(ys, ys + 4)};
}

std::vector<ReflowLinkPiece> reflowLinkPieces(const std::vector<ReflowItem>& items,
                                              const std::vector<FloatRect>& linkRects) {
  std::vector<ReflowLinkPiece> pieces;
  for (size_t k = 0; k < items.size(); ++k) {
    const ReflowItem& word = items[k];
    if (word.figure) continue;
    const FloatRect page = reflowPageBox(word);
    FloatRect placed;
    imaging::transformRect(placed, page, word.placement);
    for (size_t l = 0; l < linkRects.size(); ++l) {
      const FloatRect& link = linkRects[l];
      if (link.empty() || !FloatRect::intersects(link, page)) continue;
      FloatRect b;
      imaging::transformRect(b, link, word.placement);
      FloatRect piece{std::max(placed.x0, b.x0), std::max(placed.y0, b.y0), 0, 0};
      piece.x1 = std::max(piece.x0, std::min(placed.x1, b.x1));
      piece.y1 = std::max(piece.y0, std::min(placed.y1, b.y1));
      if (piece.x1 > piece.x0 && piece.y1 > piece.y0)
        pieces.push_back(ReflowLinkPiece{static_cast<int32_t>(l), k, piece});
    }
  }
  return pieces;
}

}  // namespace quorrin::pdf::text
