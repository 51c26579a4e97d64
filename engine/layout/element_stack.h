#pragma once

#include <cstdint>
#include <vector>

#include "dom/node.h"
#include "foundation/value.h"

namespace layout {

class LayoutContext;
class TextEngine;

// The state of one element on the path from the layout root to the element
// being laid out. Frames are addressed by level; frames move when the stack
// grows, so nothing keeps their addresses.
struct ElementFrame {
  mdom::Node node;
  int32_t nodeType = 0;     // name id of vocabulary elements; low byte the node kind
  uft::Value text;          // the node's text once asked for
  // Both null until the element sets a value.
  uft::Value inheritedLog;  // Dict: value of each inherited key before this element changed it
  uft::Value local;         // Dict: non-inherited values and the box records
  uft::Value presentation;  // Dict of paint values, or null
  TextEngine* textEngine = nullptr;
  float baselineOffset = 0;  // shift of the baseline from the parent's, upwards
  bool borderedInside = false;
  uint32_t writingMode = 0;      // atom index: horizontal-tb or vertical-rl
  uint32_t textOrientation = 0;  // atom index
  uint32_t rubyFlags = 0xffff;
  uint32_t textCombine = 0;  // atom index: none or horizontal
  int32_t textCombineLevel = -1;
  bool percentMargins = false;
  // The context's count of resolved percentages before the element's
  // values were applied.
  uint32_t percentagesBefore = 0;
  int32_t svgCharIndex = 0;  // characters of SVG text the element handed out
  // The frame's source path (sourcePathStep from level 1) once an inline
  // item asked for it; the paths of the frames above step on from it.
  uft::Value sourcePath;

  // The position among the parent's children, fixed once pushed: the saved
  // paths share the records of unchanged levels.
  [[nodiscard]] int32_t ordinal() const { return m_ordinal; }
  // What inline-direction percentages refer to.
  [[nodiscard]] float inlineBase() const { return m_inlineBase; }
  // What block-direction percentages refer to; negative: inlineBase.
  [[nodiscard]] float blockBase() const { return m_blockBase; }

 private:
  // The ordinal is set by ElementStack::push, the bases through
  // ElementStack::setBases, which notes the change for savePath.
  friend class ElementStack;
  int32_t m_ordinal = 0;
  float m_inlineBase = 100;
  float m_blockBase = 100;
};

// The ordinal and the percentage bases of every frame on a path as they were
// when the path was saved. One record per level points to its parent's
// record, so paths saved while the levels below stayed unchanged share
// those levels' records; records never change once made.
class SavedPath {
 public:
  struct Level {
    int32_t ordinal;
    float inlineBase;
    float blockBase;
  };

  SavedPath() = default;
  SavedPath(const SavedPath& other);
  // Takes over other's reference, leaving other empty.
  SavedPath(SavedPath&& other) noexcept;
  // Copies or moves by swapping with the parameter.
  SavedPath& operator=(SavedPath other) noexcept;
  ~SavedPath();

  [[nodiscard]] int32_t levelCount() const { return m_top != nullptr ? m_top->level + 1 : 0; }
  // The levels from `from` (at least 0) to the top, lowest first.
  void levelsFrom(int32_t from, std::vector<Level>* levels) const;

 private:
  friend class ElementStack;
  struct Record {
    int32_t refs;
    int32_t level;
    Level saved;
    Record* parent;  // one reference held
  };
  // Releases one reference to record, and the parents it held last, by a
  // loop rather than recursion: a path is as long as the nesting is deep.
  static void release(Record* record);

  Record* m_top = nullptr;  // one reference held
};

// The element frames on the path from the layout root (level 0) to the
// element being laid out, the running inherited values, and in every frame
// the log of the inherited values it changed, put back when it pops.
class ElementStack {
 public:
  // inherited: the running values before the root is pushed (a Dict);
  // rootEngine (borrowed): the text engine of the root frame.
  ElementStack(TextEngine* rootEngine, uft::Value inherited);
  // A deep copy: the frames' dictionaries and the running values are the
  // copy's own.
  ElementStack(const ElementStack& other);
  ElementStack& operator=(const ElementStack&) = delete;
  ~ElementStack();

  [[nodiscard]] bool empty() const { return m_frames.empty(); }
  [[nodiscard]] int32_t depth() const { return static_cast<int32_t>(m_frames.size()) - 1; }
  [[nodiscard]] ElementFrame& frame(int32_t level) { return m_frames[static_cast<size_t>(level)]; }
  [[nodiscard]] const ElementFrame& frame(int32_t level) const { return m_frames[static_cast<size_t>(level)]; }
  [[nodiscard]] ElementFrame& top() { return m_frames.back(); }
  [[nodiscard]] const ElementFrame& top() const { return m_frames.back(); }

  // Sets a running inherited value; the first change of a key by the top
  // element logs the value it found.
  void setInherited(const uft::Value& key, const uft::Value& value);
  void setLocal(const uft::Value& key, const uft::Value& value);
  // Inherited properties from the running values, others from the top frame.
  [[nodiscard]] uft::Value getProperty(const uft::Value& config) const;
  // The same as the element at level saw it.
  [[nodiscard]] uft::Value getPropertyAtLevel(int32_t level, const uft::Value& config) const;
  [[nodiscard]] uft::Value inherited(const uft::Value& key) const;
  // The top frame's value of key, null when absent or the stack is empty.
  [[nodiscard]] uft::Value localValue(const uft::Value& key) const;
  // The top node's text, read once and kept in its frame.
  [[nodiscard]] uft::Value nodeText();
  // Sets the percentage bases of the frame at level.
  void setBases(int32_t level, float inlineBase, float blockBase);

  // The ordinals and bases of the frames now. Every level from the lowest
  // one pushed or given other bases since the last save up to the top gets
  // a new record, the levels above it because their parent's record is new
  // (setBases(1, ...) at depth 5 makes 5 records); the levels below are
  // shared with the paths saved before.
  [[nodiscard]] SavedPath savePath();

  // Where a frame stood when it was kept before its pop: its node, its
  // ordinal and its parent's node.
  struct KeptFrame {
    mdom::Node parent;
    mdom::Node node;
    int32_t ordinal = 0;
  };
  // Keeps for keeper the frames above level, which are about to be popped,
  // in place of those it kept before, until the frame at level pops: a
  // later frame at such a level under the same parent is found by stepping
  // on from the kept one. Each keeper has a list of its own, so that one
  // working inside another's frames (the paragraph of an inline box between
  // the lines around it) leaves the other's list alone; lists kept at level
  // or above go, their frames being popped.
  void keepFramesAbove(const void* keeper, int32_t level);
  // The frame kept for keeper at level, null when none is.
  [[nodiscard]] const KeptFrame* keptFrame(const void* keeper, int32_t level) const;
  void forgetKeptFrames(const void* keeper);

  // Lets go of the nodes of every frame, keeping the ordinals, and of the
  // kept frames; rebindNodes finds the frames' nodes again under root by
  // the ordinals.
  void releaseNodes();
  void rebindNodes(const mdom::Node& root);

 private:
  // The layout context pushes and pops frames, keeping its other per-frame
  // parts in step.
  friend class LayoutContext;

  // Pushes a frame for node (ordinal -1: the ordinal after the last popped
  // frame) that starts with its parent's writing mode, text engine,
  // percentage bases and baseline offset.
  void push(const mdom::Node& node, int32_t ordinal);
  // Pops the top frame and puts back the inherited values it changed. The
  // stack must not be empty.
  void pop();

  TextEngine* m_rootEngine;
  std::vector<ElementFrame> m_frames;
  uft::Value m_inherited;  // Dict of the running inherited values
  int32_t m_nextOrdinal = 0;
  // The path each level was last saved in; valid below m_savedBelow, where
  // neither the frames nor their bases changed since. m_savedBelow never
  // exceeds the frame count: pop lowers it to the count left.
  std::vector<SavedPath> m_saved;
  size_t m_savedBelow = 0;
  // A keeper's kept frames by level, from base + 1 up.
  struct KeptFrames {
    const void* keeper;
    int32_t base;
    std::vector<KeptFrame> frames;
  };
  // The kept lists, lowest base first, no two at one base; a copy keeps
  // none.
  std::vector<KeptFrames> m_kept;
};

}  // namespace layout
