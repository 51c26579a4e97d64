#include "pdf/text/reflow.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>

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

// Appends the words of `line`; the first continues the word before when
// `continues`.
void appendWords(const TextLine& line, bool continues, std::vector<ReflowItem>& out) {
  const size_t count = line.chars.size() - (line.hyphenJoined ? 1 : 0);
  bool open = false;
  char bytes[4];
  for (size_t k = 0; k < count; ++k) {
    const PageChar& c = line.chars[k];
    if (c.codePoint == ' ') {
      open = false;
      continue;
    }
    if (!open) {
      ReflowItem word;
      word.dx = line.dx;
      word.dy = line.dy;
      word.size = line.size;
      word.originX = c.x0;
      word.originY = c.y0;
      word.block = line.block;
      word.continues = continues && k == 0;
      out.push_back(word);
      open = true;
    }
    ReflowItem& word = out.back();
    int32_t at = 0;
    if (mtext::cts::putUtf8(c.codePoint, bytes, &at, 4)) word.text.append(bytes, static_cast<size_t>(at));
    // The extent along the line and across it, in the line's frame.
    const float along = (c.x1 - word.originX) * line.dx + (c.y1 - word.originY) * line.dy;
    word.box = FloatRect{0, 0, std::max(word.box.x1, along), line.size};
  }
}

}  // namespace

std::vector<ReflowItem> reflowItems(const PageLines& page) {
  const std::vector<float> tops = blockTops(page);
  std::vector<const FloatRect*> figures;
  for (const PageRegion& region : page.imageRegions) {
    if (!region.box.empty()) figures.push_back(&region.box);
  }
  std::vector<bool> taken(figures.size(), false);
  std::vector<ReflowItem> items;
  int32_t block = -1;
  bool continues = false;
  for (const TextLine& line : page.lines) {
    if (line.block != block) {
      block = line.block;
      for (size_t f = 0; f < figures.size(); ++f) {
        if (taken[f] || figures[f]->y1 < tops[static_cast<size_t>(block)]) continue;
        items.push_back(figureOf(*figures[f]));
        taken[f] = true;
      }
    }
    appendWords(line, continues, items);
    continues = line.hyphenJoined;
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

float layoutReflowColumn(std::vector<ReflowItem>& items, float width) {
  float top = 0;  // the top of the current line
  size_t i = 0;
  int32_t block = INT32_MIN;
  float previousSize = 0;  // the font size of the line before
  while (i < items.size()) {
    // One line: the items that fit from i on, at their x; a figure alone.
    if (items[i].block != block) top += 0.5f * previousSize;
    block = items[i].block;
    const size_t first = i;
    float x = 0;
    float size = 0;
    do {
      ReflowItem& item = items[i];
      const float w = item.box.x1 - item.box.x0;
      const float s = w > width && w > 0 ? width / w : 1;
      item.placed.x0 = x;
      item.placed.x1 = x + w * s;
      size = std::max(size, item.size * s);
      ++i;
      const bool joined = i < items.size() && items[i].continues;
      x += w * s + (joined ? 0 : 0.25f * item.size * s);
    } while (!items[first].figure && i < items.size() && !items[i].figure && items[i].block == block &&
             x + (items[i].box.x1 - items[i].box.x0) <= width);
    if (items[first].figure) {
      ReflowItem& figure = items[first];
      const float s = (figure.placed.x1 - figure.placed.x0) / std::max(figure.box.x1 - figure.box.x0, FLT_MIN);
      figure.placement = composeReflowMatrix(1, 0, s, figure.originX, figure.originY, 0, top);
      figure.placed.y0 = top;
      figure.placed.y1 = top + (figure.box.y1 - figure.box.y0) * s;
      top = figure.placed.y1;
      previousSize = 0;
      continue;
    }
    const float baseline = top + size;
    for (size_t k = first; k < i; ++k) {
      ReflowItem& item = items[k];
      const float s = (item.placed.x1 - item.placed.x0) / std::max(item.box.x1 - item.box.x0, FLT_MIN);
      item.placement = composeReflowMatrix(item.dx, item.dy, s, item.originX, item.originY, item.placed.x0, baseline);
      item.placed.y0 = baseline - (item.box.y1 - item.box.y0) * s;
      item.placed.y1 = baseline;
    }
    top += 1.25f * size;
    previousSize = size;
  }
  return top;
}

}  // namespace quorrin::pdf::text
