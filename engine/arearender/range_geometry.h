#pragma once

#include <cstdint>

#include "base/matrix.h"
#include "base/rect.h"
#include "dom/node.h"
#include "foundation/value.h"

namespace mrend {

class Renderer;

// Receives the boxes of a text range, each (x0, y0, x1, y1) in the user
// space of the shown page; allowHighlight is false for text marked as not
// to be highlighted.
class BoxReceiver {
 public:
  virtual ~BoxReceiver() = default;
  virtual void add(const quorrin::FloatRect& box, bool allowHighlight) = 0;
};

// A range between two positions of the area tree: an element and a text
// offset in it (the offsets of its glyph-run list). An offset of -1 is the
// beginning of the element for a start and its end for an end.
struct TextRange {
  mdom::Node startNode;
  int32_t startOffset = -1;
  mdom::Node endNode;
  int32_t endOffset = -1;
  BoxReceiver* receiver = nullptr;
};

// A highlight handed to renderTo: a range and its colour (0..1 each).
// Name, type and index are the owner's and are not read by the renderer.
struct PaintHighlight {
  float red = 0.78f, green = 0.78f, blue = 0.78f;
  uft::Value name;
  mdom::Node startNode;
  int32_t startOffset = 0;
  mdom::Node endNode;
  int32_t endOffset = 0;
  int32_t type = -1;
  int32_t index = -1;
};

// The `page` element of a position: the node's nearest page ancestor (the
// node itself first), else the next page in document order (the previous
// one with `backward`), else the last node the search reached.
[[nodiscard]] mdom::Node pageOf(const mdom::Node& node, bool backward);

// A page's place: the number of its nearest page set (unchanged when none)
// and its index among the pages of that set as pageCountOf counts them (0
// when none holds it); findPage finds the page back from the two.
void pageNumberAndIndex(const mdom::Node& page, int32_t* number, int32_t* index);

// The first page set of that number in the tree of `node`, looked for from
// its root through containers only (a set inside a group is not found);
// null when none. A set number that is no integer counts as 0.
[[nodiscard]] mdom::Node findPageSet(const mdom::Node& node, int32_t number);

// The pages of a page set (or of any node) in document order, counted
// inside groups, containers and nested page sets too, as the renderer
// counts them to show one.
[[nodiscard]] int32_t pageCountOf(const mdom::Node& pageSet);

// The page of a page set at `index` as pageCountOf counts them; null when
// none.
[[nodiscard]] mdom::Node pageAt(const mdom::Node& pageSet, int32_t index);

// The page of that number and index in the tree of `node`: pageAt of the
// page set findPageSet finds.
[[nodiscard]] mdom::Node findPage(const mdom::Node& node, int32_t number, int32_t index);

// A range cut to the page a renderer shows: the page, the first node to
// walk from and the (possibly moved) ends.
struct ShownRange {
  mdom::Node page;
  mdom::Node first;
  int32_t startOffset = -1;
  mdom::Node end;
  int32_t endOffset = -1;
};

// The part of the range on the renderer's shown page; false when nothing of
// it lies there (it starts after the page or ends before it).
[[nodiscard]] bool cutToShownPage(const Renderer& renderer, const mdom::Node& start, int32_t startOffset,
                                  const mdom::Node& end, int32_t endOffset, ShownRange& out);

// One box of a text element's part of a range: in the element's user space,
// along the line [u0, u1] and across it [w0, w1] widened by half the run's
// line gap, and its bounding box in the page's user space.
struct RangeBox {
  mdom::Node text;
  float u0, w0, u1, w1;
  quorrin::imaging::Matrix toPage;  // the element's user space to the page's
  quorrin::FloatRect onPage;
  // False for a box of vertical text that starts below the bottom of the
  // element's previous box (a run of another column).
  bool inColumn;
};

class RangeBoxVisitor {
 public:
  virtual ~RangeBoxVisitor() = default;
  // False ends the walk.
  virtual bool box(const RangeBox& box) = 0;
};

// Hands `visitor` each run box of the text elements of the shown range, in
// document order. With skipHidden, elements whose visibility is "hidden" are
// passed over with their subtrees. A collapsed range (one element, equal
// offsets) gives a box of zero width; any other only boxes of positive width
// and height. Raises the heap's errors.
void walkRangeBoxes(const ShownRange& range, bool skipHidden, RangeBoxVisitor& visitor);

// The text offsets [*from, *to) that a laid-out text element's glyphs cover
// (0 and 1 without glyphs). Its clusters stand in the order they are drawn:
// right-to-left text begins at a later cluster than it ends.
void textSpanOf(const mdom::Node& text, int32_t* from, int32_t* to);

// The transform of `element`'s user space into that of `top` (an ancestor):
// the transforms of the element and its ancestors below `top`; the walk ends
// at the root when `top` is not an ancestor.
[[nodiscard]] quorrin::imaging::Matrix transformBelow(const mdom::Node& element, const mdom::Node& top);

}  // namespace mrend
