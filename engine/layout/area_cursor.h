#pragma once

#include <cstdint>
#include <vector>

#include "foundation/value.h"

namespace layout {

class ElementStack;
class LayoutContext;
struct AreaTreeNode;

// Codes of openArea: the class of the node and whether it is a sub-area
// opened inside the element's own area.
enum AreaCode : int32_t {
  kLeafArea = 0,
  kContainerArea = 1,
  kBoxArea = 2,
  kSubLeafArea = 3,
  kSubContainerArea = 4,
};

// For every element frame, the area node that stands for its element in the
// area tree now, and where its children's areas go. Areas are cached on the
// elements' nodes, so that laying a part out again reuses its nodes. It
// keeps one entry per element frame, pushed and popped with the frame, and
// reads the frames' nodes, ordinals and paint values from the element stack.
class AreaCursor {
 public:
  // The area state of one frame.
  struct FrameArea {
    uft::Value area;         // the area node standing for the element now
    uft::Value key;          // namespace of the children's cached areas
    int32_t breaks = 0;      // how often the element's area was broken
    bool isSubArea = false;  // area is a sub-area inside the element's own
  };

  // elements (borrowed) must outlive the cursor and have as many frames.
  explicit AreaCursor(const ElementStack& elements) : m_elements(&elements) {}
  // other's state for elements, a copy of other's element stack.
  AreaCursor(const AreaCursor& other, const ElementStack& elements)
      : m_elements(&elements), m_frames(other.m_frames), m_rootSpace(other.m_rootSpace) {}
  AreaCursor(const AreaCursor&) = delete;
  AreaCursor& operator=(const AreaCursor&) = delete;

  [[nodiscard]] FrameArea& at(int32_t level) { return m_frames[static_cast<size_t>(level)]; }
  [[nodiscard]] const FrameArea& at(int32_t level) const { return m_frames[static_cast<size_t>(level)]; }

  // Opens the area of the frame at level (-1: top) in branch (-1: its
  // breaks so far), or a sub-area subIndex inside it, reusing the node
  // cached on the element when it fits. Returns the node payload.
  AreaTreeNode* openArea(uint32_t kind, int32_t level, int32_t branch, int32_t subIndex, AreaCode code);
  AreaTreeNode* openLeafArea(uint32_t kind, int32_t level, int32_t branch);
  AreaTreeNode* openContainerArea(uint32_t kind, int32_t level, int32_t branch);
  AreaTreeNode* openBoxArea(uint32_t kind, int32_t level, int32_t branch);
  AreaTreeNode* openSubLeafArea(uint32_t kind, int32_t level, int32_t subIndex);
  AreaTreeNode* openSubContainerArea(uint32_t kind, int32_t level, int32_t subIndex);
  // Opens group areas for the frames below level that have none (level 0 excluded).
  AreaTreeNode* ensureAncestorAreas(int32_t level);
  [[nodiscard]] bool hasArea(int32_t level) const { return !at(level).area.isNull(); }
  // The element's own area at level (the parent of a sub-area).
  [[nodiscard]] AreaTreeNode* areaAt(int32_t level) const;
  [[nodiscard]] AreaTreeNode* elementAreaAt(int32_t level) const;
  void clearAreasFrom(int32_t level);
  // The namespace for the areas of the children of the frame at level:
  // its children's key, or once its area broke or is a sub-area a key kept
  // on that area.
  [[nodiscard]] uft::Value parentKey(int32_t level);
  // The namespace of the areas cached on the element at level 0 and on its
  // children until it breaks: null for the elements' own private values.
  // One layout of an element keeps its areas apart from another's under a
  // key of its own.
  void setRootSpace(const uft::Value& space) { m_rootSpace = space; }

 private:
  // The layout context pushes and pops frames with its element stack and
  // tells its checkpoints of breaks.
  friend class LayoutContext;

  void pushFrame() { m_frames.emplace_back(); }
  void popFrame() { m_frames.pop_back(); }
  // The content continues in a new line, column or page below level: a
  // sub-area at level is closed (with closeSubArea) or the child's area
  // breaks, and the frames above forget theirs.
  void breakAbove(int32_t level, bool closeSubArea);
  [[nodiscard]] int32_t depth() const { return static_cast<int32_t>(m_frames.size()) - 1; }

  const ElementStack* m_elements;
  std::vector<FrameArea> m_frames;
  uft::Value m_rootSpace;
};

}  // namespace layout
