#include "pdf/text/reflow_graphics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace quorrin::pdf::text {

namespace {

// The part of a font size below the baseline that a block's box takes in.
constexpr float kBlockDescent = 0.25f;
// A rule is more than this many times as long as it is thick, and at most
// half its block's font size thick.
constexpr float kRuleRatio = 4;
constexpr float kRuleThickness = 0.5f;
// A graphic that meets a block and reaches more than this many of its
// font sizes above or below it frames more than the text.
constexpr float kFrameReach = 2;
// Art within this distance of other art belongs to the same figure; art
// this many times as long as it is wide (or under the width) is a lone line.
constexpr float kArtGap = 2;
constexpr float kLineRatio = 20;
// The most figures art makes of its own; further art is left out.
constexpr size_t kMaxArtFigures = 50;
// Graphics thinner than this (a hairline's box) are taken this thick, so
// that they show.
constexpr float kLeastThickness = 0.5f;

FloatRect grown(const FloatRect& box, float by) {
  return FloatRect{box.x0 - by, box.y0 - by, box.x1 + by, box.y1 + by};
}

// A graphic's box, a hairline given some thickness.
FloatRect thickened(FloatRect box) {
  if (box.x1 - box.x0 < kLeastThickness) {
    const float mid = (box.x0 + box.x1) / 2;
    box.x0 = mid - kLeastThickness / 2;
    box.x1 = mid + kLeastThickness / 2;
  }
  if (box.y1 - box.y0 < kLeastThickness) {
    const float mid = (box.y0 + box.y1) / 2;
    box.y0 = mid - kLeastThickness / 2;
    box.y1 = mid + kLeastThickness / 2;
  }
  return box;
}

// A text block's place on the page: the box around its lines, and the
// lines' own boxes.
struct BlockArea {
  FloatRect box{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  std::vector<FloatRect> lines;
  float size = 0;
  bool empty = true;

  // Whether `g` lies behind some of the block's text.
  [[nodiscard]] bool meets(const FloatRect& g) const {
    return FloatRect::intersects(g, box) && std::any_of(lines.begin(), lines.end(), [&](const FloatRect& line) {
             return FloatRect::intersects(g, line);
           });
  }
};

// A line's box: its characters' baselines, one size up and a quarter down.
FloatRect lineBox(const TextLine& line) {
  FloatRect box{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  const float ux = -line.dy * line.size, uy = line.dx * line.size;
  for (const PageChar& c : line.chars) {
    for (const float s : {1.0f, -kBlockDescent}) {
      box = FloatRect::united(
          box, FloatRect{std::min(c.x0, c.x1) + std::min(0.0f, s * ux), std::min(c.y0, c.y1) + std::min(0.0f, s * uy),
                         std::max(c.x0, c.x1) + std::max(0.0f, s * ux), std::max(c.y0, c.y1) + std::max(0.0f, s * uy)});
    }
  }
  return box;
}

std::vector<BlockArea> blockAreas(const PageLines& page) {
  std::vector<BlockArea> areas;
  for (const TextLine& line : page.lines) {
    if (line.chars.empty() || line.block < 0) continue;
    const auto block = static_cast<size_t>(line.block);
    if (areas.size() <= block) areas.resize(block + 1);
    areas[block].lines.push_back(lineBox(line));
    areas[block].box = FloatRect::united(areas[block].box, areas[block].lines.back());
    areas[block].size = std::max(areas[block].size, line.size);
    areas[block].empty = false;
  }
  return areas;
}

// Where a graphic belongs.
constexpr int32_t kLeftOut = -2;
constexpr int32_t kArt = -1;

// The block the graphic `g` goes with, kArt or kLeftOut (see the header).
int32_t owningBlock(const std::vector<BlockArea>& areas, const FloatRect& g) {
  int32_t hit = kArt;
  for (size_t b = 0; b < areas.size(); ++b) {
    if (areas[b].empty || !areas[b].meets(g)) continue;
    if (hit != kArt) return kLeftOut;
    hit = static_cast<int32_t>(b);
  }
  // A graphic reaching far above or below the block it meets holds more
  // than text: a frame around a picture and its caption.
  if (hit != kArt) {
    const BlockArea& area = areas[static_cast<size_t>(hit)];
    const bool frames = g.y1 > area.box.y1 + kFrameReach * area.size || g.y0 < area.box.y0 - kFrameReach * area.size;
    return frames ? kLeftOut : hit;
  }
  // In reach: of several, the nearest above the graphic's middle, else the
  // nearest below it; of blocks side by side (sharing some height), none.
  const float middle = (g.y0 + g.y1) / 2;
  int32_t above = kArt, below = kArt;
  std::vector<size_t> reached;
  for (size_t b = 0; b < areas.size(); ++b) {
    if (areas[b].empty || !FloatRect::intersects(g, grown(areas[b].box, areas[b].size))) continue;
    const FloatRect& box = areas[b].box;
    for (const size_t other : reached) {
      if (areas[other].box.y1 > box.y0 && areas[other].box.y0 < box.y1) return kLeftOut;
    }
    reached.push_back(b);
    if (box.y0 >= middle) {
      if (above == kArt || box.y0 < areas[static_cast<size_t>(above)].box.y0) above = static_cast<int32_t>(b);
    } else if (below == kArt || box.y1 > areas[static_cast<size_t>(below)].box.y1) {
      below = static_cast<int32_t>(b);
    }
  }
  const int32_t reach = above != kArt ? above : below;
  // Only thin graphics (rules, bars beside the text) go with words they
  // do not meet; a larger shape near text is a picture of its own.
  if (reach == kArt) return kArt;
  const float thin = kRuleThickness * areas[static_cast<size_t>(reach)].size;
  return std::min(g.x1 - g.x0, g.y1 - g.y0) <= thin ? reach : kArt;
}

bool isLoneLine(const FloatRect& box) {
  const float w = box.x1 - box.x0, h = box.y1 - box.y0;
  return w < kArtGap || h < kArtGap || w > kLineRatio * h || h > kLineRatio * w;
}

// Art painted near other art: the box around it, and whether any of it is
// more than a lone line.
struct ArtFigure {
  FloatRect box;
  bool shape;
};

// Adds art box `art` to the first figure it meets (grown by the art gap)
// and joins the others it meets to that one; false when it meets none.
bool joinArt(std::vector<ArtFigure>& figures, const FloatRect& art) {
  size_t into = figures.size();
  for (size_t k = 0; k < figures.size(); ++k) {
    if (!FloatRect::intersects(grown(figures[k].box, kArtGap), art)) continue;
    if (into == figures.size()) {
      into = k;
      figures[k] = ArtFigure{FloatRect::united(figures[k].box, art), figures[k].shape || !isLoneLine(art)};
    } else {
      figures[into] =
          ArtFigure{FloatRect::united(figures[into].box, figures[k].box), figures[into].shape || figures[k].shape};
      figures.erase(figures.begin() + static_cast<std::ptrdiff_t>(k--));
    }
  }
  return into != figures.size();
}

// Where the page line `line` lies across: its box.
FloatRect lineArea(const PageLines& page, int32_t line) { return lineBox(page.lines[static_cast<size_t>(line)]); }

// The rule `g` of block `block`: the words of the line above it (below it
// when none is) that it runs under, all of that line's words when it runs
// under none. Below a line, the rule keeps what follows below it: the first
// word of the block's line below it, which starts a new column line, or
// else the item after the line above.
std::vector<size_t> ruleWords(const PageLines& page, std::vector<ReflowItem>& items, int32_t block,
                              const FloatRect& g) {
  const float middle = (g.y0 + g.y1) / 2;
  int32_t above = -1, below = -1;
  float aboveY = FLT_MAX, belowY = -FLT_MAX;
  for (size_t l = 0; l < page.lines.size(); ++l) {
    if (page.lines[l].block != block || page.lines[l].chars.empty()) continue;
    // The baseline: an underline in the line's descent runs under it.
    const FloatRect box = lineArea(page, static_cast<int32_t>(l));
    const float baseline = box.y0 + kBlockDescent * page.lines[l].size;
    if (baseline >= middle && baseline < aboveY) {
      above = static_cast<int32_t>(l);
      aboveY = baseline;
    } else if (baseline < middle && box.y1 > belowY) {
      below = static_cast<int32_t>(l);
      belowY = box.y1;
    }
  }
  const int32_t anchor = above >= 0 ? above : below;
  std::vector<size_t> under, all;
  size_t firstBelow = items.size();
  for (size_t k = 0; k < items.size(); ++k) {
    if (items[k].figure) continue;
    if (items[k].line == below && firstBelow == items.size()) firstBelow = k;
    if (items[k].line != anchor) continue;
    all.push_back(k);
    const FloatRect word = reflowPageBox(items[k]);
    if (word.x1 > g.x0 && word.x0 < g.x1) under.push_back(k);
  }
  // What follows the rule keeps below it: the block's line below it, which
  // starts a new column line, else whatever follows the line above.
  const size_t after = firstBelow < items.size() ? firstBelow : all.empty() ? items.size() : all.back() + 1;
  if (above >= 0 && after < items.size()) {
    ReflowItem& next = items[after];
    next.newLine = next.newLine || after == firstBelow;
    // Within two sizes: a rule further down lies nearer the next line.
    const ReflowItem& first = items[all.front()];
    next.ruleDepth = std::max(next.ruleDepth, std::min(first.originY - g.y0, 2 * first.size));
  }
  return under.empty() ? all : under;
}

// The graphic `g` of block `block` that is no rule: the block's words it
// lies behind, else those beside it (sharing its height), else all of them.
std::vector<size_t> coveredWords(const std::vector<ReflowItem>& items, int32_t block, const FloatRect& g) {
  std::vector<size_t> behind, beside, all;
  for (size_t k = 0; k < items.size(); ++k) {
    if (items[k].figure || items[k].block != block) continue;
    const FloatRect word = reflowPageBox(items[k]);
    all.push_back(k);
    if (FloatRect::intersects(word, g)) behind.push_back(k);
    if (word.y1 > g.y0 && word.y0 < g.y1) beside.push_back(k);
  }
  return !behind.empty() ? behind : !beside.empty() ? beside : all;
}

// Edge `e` of a span whose words cover [p0, p1] on the page and [c0, c1]
// in the column: beyond the words at its distance from them times
// `scale`, among them in proportion.
float placedEdge(float e, float p0, float p1, float c0, float c1, float scale) {
  if (e <= p0 || !(p1 > p0)) return c0 - (p0 - e) * scale;
  if (e >= p1) return c1 + (e - p1) * scale;
  return c0 + (e - p0) / (p1 - p0) * (c1 - c0);
}

// `at` cut back from the ink of the words that are not among `words`
// (whose column extent is `column`) where it would cover them beside,
// above or below those words: a graphic covers in the column no word it
// did not cover on the page.
FloatRect awayFromOtherWords(FloatRect at, const FloatRect& column, const std::vector<size_t>& words,
                             const std::vector<ReflowItem>& items) {
  std::vector<bool> own(items.size(), false);
  for (const size_t k : words) own[k] = true;
  for (size_t k = 0; k < items.size(); ++k) {
    if (own[k] || items[k].figure) continue;
    const FloatRect ink = reflowInkBox(items[k]);
    if (!FloatRect::intersects(ink, at)) continue;
    if (ink.x1 <= column.x0) {
      at.x0 = ink.x1;
    } else if (ink.x0 >= column.x1) {
      at.x1 = ink.x0;
    } else if (ink.y1 <= column.y0) {
      at.y0 = ink.y1;
    } else if (ink.y0 >= column.y1) {
      at.y1 = ink.y0;
    }
  }
  return at;
}

}  // namespace

std::vector<FloatRect> reflowFigureBoxes(const PageLines& page) {
  std::vector<FloatRect> boxes;
  for (const PageRegion& region : page.imageRegions) {
    if (!region.box.empty()) boxes.push_back(region.box);
  }
  const std::vector<BlockArea> areas = blockAreas(page);
  std::vector<ArtFigure> art;
  for (const FloatRect& graphic : page.graphics) {
    const FloatRect g = thickened(graphic);
    if (owningBlock(areas, g) != kArt) continue;
    const auto picture = std::find_if(boxes.begin(), boxes.end(), [&](const FloatRect& box) {
      return FloatRect::intersects(grown(box, kArtGap), g);
    });
    if (picture != boxes.end()) {
      *picture = FloatRect::united(*picture, g);
    } else if (!joinArt(art, g) && art.size() < kMaxArtFigures) {
      art.push_back(ArtFigure{g, !isLoneLine(g)});
    }
  }
  // Lines alone (or lines that meet at their ends, as a frame's sides do)
  // stay out.
  for (const ArtFigure& figure : art) {
    if (figure.shape) boxes.push_back(figure.box);
  }
  return boxes;
}

std::vector<ReflowGraphic> reflowGraphics(const PageLines& page, std::vector<ReflowItem>& items) {
  std::vector<ReflowGraphic> graphics;
  const std::vector<BlockArea> areas = blockAreas(page);
  for (const FloatRect& graphic : page.graphics) {
    const FloatRect g = thickened(graphic);
    const int32_t block = owningBlock(areas, g);
    if (block < 0) continue;
    const BlockArea& area = areas[static_cast<size_t>(block)];
    const float w = g.x1 - g.x0, h = g.y1 - g.y0;
    const float thin = kRuleThickness * area.size;
    ReflowGraphic placed;
    placed.box = g;
    placed.block = g.x0 <= area.box.x0 && g.x1 >= area.box.x1 ? block : -1;
    placed.rule = w > kRuleRatio * h && h <= thin;
    if (placed.rule) {
      placed.words = ruleWords(page, items, block, g);
    } else if (h > kRuleRatio * w && w <= thin && g.x0 > area.box.x0 + area.size && g.x1 < area.box.x1 - area.size) {
      continue;  // a border between the words of a line
    } else {
      placed.words = coveredWords(items, block, g);
    }
    if (!placed.words.empty()) graphics.push_back(std::move(placed));
  }
  // Rules show over the boxes and fills that the column may bring close.
  std::stable_partition(graphics.begin(), graphics.end(), [](const ReflowGraphic& g) { return !g.rule; });
  return graphics;
}

void placeReflowGraphics(std::vector<ReflowGraphic>& graphics, const std::vector<ReflowItem>& items, float width) {
  for (ReflowGraphic& graphic : graphics) {
    FloatRect page{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    FloatRect column = page;
    for (const size_t k : graphic.words) {
      page = FloatRect::united(page, reflowPageBox(items[k]));
      column = FloatRect::united(column, items[k].placed);
    }
    // A graphic as wide as its block is as wide as the block's words in the
    // column: the rules and rows of a table stay of one length.
    if (graphic.block >= 0) {
      for (const ReflowItem& item : items) {
        if (item.figure || item.block != graphic.block) continue;
        const FloatRect word = reflowPageBox(item);
        page.x0 = std::min(page.x0, word.x0);
        page.x1 = std::max(page.x1, word.x1);
        column.x0 = std::min(column.x0, item.placed.x0);
        column.x1 = std::max(column.x1, item.placed.x1);
      }
    }
    const float scale = items[graphic.words.front()].scale;
    const FloatRect& g = graphic.box;
    // The column's y grows downwards: the page's top edges become its
    // first.
    const FloatRect at{placedEdge(g.x0, page.x0, page.x1, column.x0, column.x1, scale),
                       placedEdge(-g.y1, -page.y1, -page.y0, column.y0, column.y1, scale),
                       placedEdge(g.x1, page.x0, page.x1, column.x0, column.x1, scale),
                       placedEdge(-g.y0, -page.y1, -page.y0, column.y0, column.y1, scale)};
    const float sx = (at.x1 - at.x0) / (g.x1 - g.x0);
    const float sy = (at.y1 - at.y0) / (g.y1 - g.y0);
    graphic.placement = imaging::Matrix{sx, 0, 0, -sy, at.x0 - sx * g.x0, at.y0 + sy * g.y1};
    graphic.placed =
        awayFromOtherWords(FloatRect::common(at, FloatRect{0, -FLT_MAX, width, FLT_MAX}), column, graphic.words, items);
  }
}

}  // namespace quorrin::pdf::text
