#pragma once

// What the layout tests and the page fuzz target read back from an area
// tree: the border boxes of its boxes and the text its text areas show, in
// page coordinates.

#include <algorithm>
#include <string>
#include <vector>

#include "dom/traversal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "layout/area_tree_node.h"
#include "layout/box_records.h"
#include "textlayout/glyph_set.h"

namespace layout {
namespace test {

struct Rect {
  float x, y, width, height;
};

inline Insets insetsOrZero(const uft::Value& value) {
  const Insets* insets = Insets::fromValue(value);
  return insets != nullptr ? *insets : Insets{0, 0, 0, 0};
}

// The border box of a box node whose content box lies at (x, y) in page
// coordinates.
inline Rect borderBox(const BoxNode* box, float x, float y) {
  const Insets p = insetsOrZero(padding(box));
  const Insets b = insetsOrZero(border(box));
  return Rect{x - p.left - b.left, y - p.top - b.top, box->width + p.left + p.right + b.left + b.right,
              box->height + p.top + p.bottom + b.top + b.bottom};
}

// The characters a text area shows, from the clusters of its glyph sets
// in its source text node. Text of no text node (a list item's number) is
// left out: its clusters index no source text.
inline std::string shownText(AreaTreeNode* leaf, const mdom::Node& sourceRoot) {
  const uft::Value sets = attribute(leaf, uft::predefinedAtom(uft::atoms::k_glyphs));
  const mtext::GlyphSetListAccessor* list = mtext::glyphSetListAccessorOf(sets);
  if (list == nullptr) return std::string();
  const mdom::Node node = sourcePosition(leaf, sourceRoot);
  if (!node.isNull() && mdom::nodeKind(node.traversal()->nodeType(node)) == mdom::kElementNode) return std::string();
  uft::Value text;
  if (!node.isNull()) node.traversal()->textValue(&text, node, 0, -1);
  text = text.toString();
  const std::string all(uft::String::data(text), uft::String::length(text));
  // Clusters stand in visual order, so a mixed-direction line jumps back and
  // forth in its text: the area shows the text from the first start to the
  // last end of its clusters (a point past a cluster's middle, either way,
  // reads its end).
  int32_t start = -1;
  int32_t end = -1;
  const int32_t clusters = list->getClusterCount(sets);
  for (int32_t k = 0; k < clusters; ++k) {
    const int32_t offset = list->getTextOffsetOfCluster(sets, static_cast<uint32_t>(k), 0, 0, false, 0);
    const int32_t past = list->getTextOffsetOfCluster(sets, static_cast<uint32_t>(k), 3e38f, -3e38f, true, 0);
    if (offset < 0) continue;
    if (start < 0 || offset < start) start = offset;
    end = std::max({end, offset, past});
  }
  if (start < 0 || end <= start || static_cast<size_t>(end) > all.size()) return std::string();
  return all.substr(start, end - start);
}

// The boxes and text below node in document order: boxes as border boxes,
// text areas by what they show and their glyph boxes.
struct AreaWalk {
  std::vector<Rect> boxes;
  std::vector<Rect> contents;  // the content boxes
  std::vector<std::string> texts;
  std::vector<Rect> textBoxes;  // the union of each text area's glyph boxes
  mdom::Node sourceRoot;

  void walk(AreaTreeNode* node, float x, float y, bool self) {
    x += node->x;
    y += node->y;
    if (self) {
      if (const BoxNode* box = asBox(node)) {
        boxes.push_back(borderBox(box, x, y));
        contents.push_back(Rect{x, y, box->width, box->height});
      }
      const uft::Value sets = attribute(node, uft::predefinedAtom(uft::atoms::k_glyphs));
      if (const mtext::GlyphSetListAccessor* list = mtext::glyphSetListAccessorOf(sets)) {
        texts.push_back(shownText(node, sourceRoot));
        float box[4] = {3e38f, 3e38f, -3e38f, -3e38f};
        for (int32_t i = 0; i < list->getGlyphSetCount(sets); ++i) {
          const uft::Value set = list->getGlyphSet(sets, i);
          const float* b = mtext::glyphSetAccessorOf(set)->getBoundingBox(set);
          box[0] = std::min(box[0], b[0]);
          box[1] = std::min(box[1], b[1]);
          box[2] = std::max(box[2], b[2]);
          box[3] = std::max(box[3], b[3]);
        }
        textBoxes.push_back(Rect{x + box[0], y + box[1], box[2] - box[0], box[3] - box[1]});
      }
    }
    for (int32_t i = 0; i < childCount(node); ++i) walk(childAt(node, i), x, y, true);
  }
};

}  // namespace test
}  // namespace layout
