#include "layout/border_painter.h"

#include <cmath>

#include "foundation/predefined_atoms.h"
#include "layout/area_tree_node.h"
#include "layout/box_records.h"
#include "layout/property_ordinals.h"
#include "style/css_color.h"
#include "style/svg_path.h"
#include "style/svg_rect.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

namespace atoms = uft::atoms;

// Beyond this many dashes a side is not cut finer: a hair-thin dashed
// border on a long side would otherwise make a path of millions of dashes.
constexpr int32_t kMaxDashes = 10000;

struct Point {
  float x;
  float y;
};

// The outer corners TL, TR, BR, BL and the inner corners tl, tr, br, bl;
// side i runs from corner i to corner i + 1 (mod 4).
struct Corners {
  Point outer[4];
  Point inner[4];
};

Corners cornersOf(const BorderRect &r, const float w[4]) {
  const float right = r.x + r.width;
  const float bottom = r.y + r.height;
  return Corners{{{r.x - w[3], r.y - w[0]},
                  {right + w[1], r.y - w[0]},
                  {right + w[1], bottom + w[2]},
                  {r.x - w[3], bottom + w[2]}},
                 {{r.x, r.y}, {right, r.y}, {right, bottom}, {r.x, bottom}}};
}

void polygon(svg::PathBuffer &path, std::initializer_list<Point> points) {
  bool first = true;
  for (const Point &p : points) {
    if (first) {
      path.moveTo(p.x, p.y);
      first = false;
    } else {
      path.lineTo(p.x, p.y);
    }
  }
  path.close();
}

// The next shape to draw into: node itself while *used is false, then new
// shapes after it.
AreaTreeNode *nextShape(AreaTreeNode *node, bool *used) {
  AreaTreeNode *shape = node;
  if (*used) {
    shape = nodeOf(createAfter(node, xda::nameIdOf(xda::kRvtShape), nullptr));
  } else {
    *used = true;
  }
  setAttribute(shape, config(kVisibilityOrdinal), uft::Value());
  return shape;
}

void drawShape(AreaTreeNode *node, bool *used, const uft::Value &path,
               const uft::Value &fill, const BorderRect *referenceBox) {
  AreaTreeNode *shape = nextShape(node, used);
  setAttribute(shape, config(kPathDataOrdinal), path);
  if (referenceBox != nullptr) {
    setAttribute(shape, config(kReferenceBoxOrdinal),
                 svg::RealRect::make(referenceBox->x, referenceBox->y,
                                     referenceBox->width,
                                     referenceBox->height));
  }
  setAttribute(shape, config(kFillOrdinal), fill);
}

// A shaded copy of an RGB colour (darker: two thirds of each component;
// lighter: a third of the way to white); any other colour unchanged.
uft::Value shaded(const uft::Value &colour, bool darker) {
  const css::RGBColor *c = css::RGBColor::fromValue(colour);
  if (c == nullptr)
    return colour;
  auto shade = [darker](float v) {
    return darker ? v * 0.6666667f : (2 * v + 1) / 3;
  };
  return css::RGBColor::make(shade(c->red), shade(c->green), shade(c->blue),
                             uft::predefinedAtom(atoms::kEmptyString));
}

BorderRect grown(const BorderRect &r, const float w[4], float factor) {
  return BorderRect{r.x - w[3] * factor, r.y - w[0] * factor,
                    r.width + (w[1] + w[3]) * factor,
                    r.height + (w[0] + w[2]) * factor};
}

uft::Value dashedPath(int32_t mask, const BorderRect &r, const float w[4],
                      bool dashed) {
  DashMetrics m[4];
  float e[4];
  for (int side = 0; side < 4; ++side) {
    m[side] = dashMetrics(side % 2 == 0 ? r.width : r.height, w[side], dashed);
    e[side] = m[side].dash * 0.5f;
  }
  const float T = w[0], R = w[1], B = w[2], L = w[3];
  const float x = r.x, y = r.y, right = r.x + r.width, bottom = r.y + r.height;
  const bool top = (mask & kTopSide) != 0, rightIn = (mask & kRightSide) != 0;
  const bool bottomIn = (mask & kBottomSide) != 0,
             left = (mask & kLeftSide) != 0;
  svg::PathBuffer path;
  // A corner starts with the leg of its vertical side, ends with the leg of
  // its horizontal side at the outer corner, so that a missing side leaves
  // the mitre diagonal. dv and dh point from the corner along the two sides.
  auto corner = [&path](bool vertical, bool horizontal, Point inner,
                        Point outer, float ev, float eh, float dv, float dh) {
    if (vertical) {
      path.moveTo(outer.x, inner.y + dv * ev);
      path.lineTo(inner.x, inner.y + dv * ev);
      path.lineTo(inner.x, inner.y);
    } else {
      path.moveTo(inner.x, inner.y);
    }
    if (horizontal) {
      path.lineTo(inner.x + dh * eh, inner.y);
      path.lineTo(inner.x + dh * eh, outer.y);
    }
    path.lineTo(outer.x, outer.y);
    path.close();
  };
  // The full dashes of a side, from start along its direction; the dash
  // spans from the inner edge at `edge` to the outer one at `outerEdge`.
  auto dashes = [&path](const DashMetrics &d, float start, float direction,
                        float edge, float outerEdge, bool horizontal) {
    float s = start;
    for (int32_t k = 0; k < d.count; ++k) {
      const float t = s + direction * d.dash;
      if (horizontal) {
        polygon(path, {{s, edge}, {s, outerEdge}, {t, outerEdge}, {t, edge}});
      } else {
        polygon(path, {{edge, s}, {outerEdge, s}, {outerEdge, t}, {edge, t}});
      }
      s = t + direction * d.gap;
    }
  };
  if (left || top)
    corner(left, top, {x, y}, {x - L, y - T}, e[3], e[0], 1, 1);
  if (top)
    dashes(m[0], x + e[0] + m[0].gap, 1, y, y - T, true);
  if (rightIn || top)
    corner(rightIn, top, {right, y}, {right + R, y - T}, e[1], e[0], 1, -1);
  if (rightIn)
    dashes(m[1], y + e[1] + m[1].gap, 1, right, right + R, false);
  if (rightIn || bottomIn)
    corner(rightIn, bottomIn, {right, bottom}, {right + R, bottom + B}, e[1],
           e[2], -1, -1);
  if (bottomIn)
    dashes(m[2], right - e[2] - m[2].gap, -1, bottom, bottom + B, true);
  if (left || bottomIn)
    corner(left, bottomIn, {x, bottom}, {x - L, bottom + B}, e[3], e[2], -1, 1);
  if (left)
    dashes(m[3], bottom - e[3] - m[3].gap, -1, x, x - L, false);
  return path.toPath();
}

bool sameColour(const uft::Value &a, const uft::Value &b) {
  if (a == b)
    return true;
  const css::RGBColor *x = css::RGBColor::fromValue(a);
  const css::RGBColor *y = css::RGBColor::fromValue(b);
  return x != nullptr && y != nullptr && x->red == y->red &&
         x->green == y->green && x->blue == y->blue;
}

} // namespace

DashMetrics dashMetrics(float length, float thickness, bool dashed) {
  const float t = thickness <= 0 ? length : thickness;
  const float q = length / ((dashed ? 7 : 2) * t);
  // A NaN (length and thickness 0) or a side too short for one period
  // holds no full dash.
  const int32_t n = q >= 1 ? static_cast<int32_t>(std::floor(std::fmin(
                                 static_cast<double>(q), kMaxDashes + 1.0)))
                           : 0;
  DashMetrics metrics;
  float period = length;
  if (n > 0) {
    metrics.count = n - 1;
    period = length / static_cast<float>(n);
  }
  metrics.dash = period * (dashed ? 0.5714286f : 0.5f);
  metrics.gap = period - metrics.dash;
  return metrics;
}

uft::Value borderRegionPath(int32_t mask, const BorderRect &rect,
                            const float widths[4]) {
  mask &= kAllSides;
  if (mask == 0)
    return uft::Value();
  const Corners c = cornersOf(rect, widths);
  const Point *o = c.outer;
  const Point *i = c.inner;
  svg::PathBuffer path;
  switch (mask) {
  case kAllSides:
    polygon(path, {o[0], o[1], o[2], o[3]});
    polygon(path, {i[0], i[3], i[2], i[1]});
    return path.toPath();
  case kTopSide | kBottomSide:
    polygon(path, {o[0], o[1], i[1], i[0]});
    polygon(path, {o[2], o[3], i[3], i[2]});
    return path.toPath();
  case kRightSide | kLeftSide:
    polygon(path, {o[1], o[2], i[2], i[1]});
    polygon(path, {o[3], o[0], i[0], i[3]});
    return path.toPath();
  default:
    break;
  }
  // One contiguous run of sides: it starts at the side whose predecessor
  // is not in the mask, goes along the outer corners and back along the
  // inner ones.
  int first = 0;
  while ((mask & (1 << first)) == 0 || (mask & (1 << ((first + 3) % 4))) != 0)
    ++first;
  int count = 0;
  while (count < 4 && (mask & (1 << ((first + count) % 4))) != 0)
    ++count;
  path.moveTo(o[first].x, o[first].y);
  for (int k = 1; k <= count; ++k)
    path.lineTo(o[(first + k) % 4].x, o[(first + k) % 4].y);
  for (int k = count; k >= 0; --k)
    path.lineTo(i[(first + k) % 4].x, i[(first + k) % 4].y);
  path.close();
  return path.toPath();
}

void paintBorderSides(AreaTreeNode *node, bool *shapeUsed,
                      const uft::Value &style, const uft::Value &colour,
                      int32_t mask, const BorderRect &rect,
                      const float widths[4]) {
  mask &= kAllSides;
  if (mask == 0 || !style.isString())
    return;
  switch (style.atomIndex()) {
  case atoms::k_solid:
    drawShape(node, shapeUsed, borderRegionPath(mask, rect, widths), colour,
              mask != kAllSides ? &rect : nullptr);
    return;
  case atoms::k_inset:
  case atoms::k_outset: {
    // The top and left sides lie in the light of the upper left: darker
    // for an inset, lighter for an outset; right and bottom the other way.
    const bool inset = style.atomIndex() == atoms::k_inset;
    const int32_t parts[2] = {mask & (kTopSide | kLeftSide),
                              mask & (kRightSide | kBottomSide)};
    for (int k = 0; k < 2; ++k) {
      if (parts[k] == 0)
        continue;
      drawShape(node, shapeUsed, borderRegionPath(parts[k], rect, widths),
                shaded(colour, inset == (k == 0)), nullptr);
    }
    return;
  }
  case atoms::k_double: {
    const float thirds[4] = {widths[0] / 3, widths[1] / 3, widths[2] / 3,
                             widths[3] / 3};
    drawShape(node, shapeUsed, borderRegionPath(mask, rect, thirds), colour,
              &rect);
    drawShape(node, shapeUsed,
              borderRegionPath(mask, grown(rect, widths, 2.0f / 3), thirds),
              colour, &rect);
    return;
  }
  case atoms::k_groove:
  case atoms::k_ridge: {
    const bool groove = style.atomIndex() == atoms::k_groove;
    const float halves[4] = {widths[0] * 0.5f, widths[1] * 0.5f,
                             widths[2] * 0.5f, widths[3] * 0.5f};
    const uft::Value inset = uft::predefinedAtom(atoms::k_inset);
    const uft::Value outset = uft::predefinedAtom(atoms::k_outset);
    paintBorderSides(node, shapeUsed, groove ? outset : inset, colour, mask,
                     rect, halves);
    paintBorderSides(node, shapeUsed, groove ? inset : outset, colour, mask,
                     grown(rect, widths, 0.5f), halves);
    return;
  }
  case atoms::k_dashed:
  case atoms::k_dotted:
    drawShape(
        node, shapeUsed,
        dashedPath(mask, rect, widths, style.atomIndex() == atoms::k_dashed),
        colour, &rect);
    return;
  default:
    return;
  }
}

void paintBorderBox(AreaTreeNode *node, const BorderRect &rect,
                    const Borders &borders, bool *shapeUsed) {
  bool localUsed = false;
  if (shapeUsed == nullptr)
    shapeUsed = &localUsed;
  float widths[4];
  for (int side = 0; side < 4; ++side)
    widths[side] = borders.visible(side) ? borders.sides[side].width : 0;
  int32_t mask = 0;
  uft::Value style;
  uft::Value colour;
  for (int side = 0; side < 4; ++side) {
    if (!borders.visible(side))
      continue;
    const Border &b = borders.sides[side];
    if (mask == 0 || b.style != style || !sameColour(b.color, colour)) {
      if (mask != 0)
        paintBorderSides(node, shapeUsed, style, colour, mask, rect, widths);
      mask = 0;
      style = b.style;
    }
    mask |= 1 << side;
    colour = b.color;
  }
  if (mask != 0)
    paintBorderSides(node, shapeUsed, style, colour, mask, rect, widths);
}

} // namespace layout
