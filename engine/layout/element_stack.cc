/*
 * Keeps one frame for each element from the layout root to the current one, and one running
 * dictionary of inherited values that the frames share. setInherited logs the old value in the top
 * frame and pop plays that log back, so frames must leave in reverse order of entry. savePath
 * records ordinals and percentage bases in reference-counted chains. After releaseNodes,
 * rebindNodes finds the nodes again from those ordinals.
 */
#include "layout/element_stack.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "dom/attr_config.h"
#include "dom/traversal.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/struct_descriptor.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"

namespace layout {

namespace {

// Stored in an undo log for a key that had no value before the element set
// it, so that "not logged" (null) and "logged as absent" differ.
const uft::Value& absentMarker() {
  static const uft::Value marker = uft::Token::create();
  return marker;
}

// Whether a and b have the same bits: -0 differs from +0, so that a base
// is kept as it was given.
bool sameBits(float a, float b) {
  uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// A key that is no AttrConfig counts as not inherited, so getProperty looks it up in the top
// frame's local values.
bool isInheritedConfig(const uft::Value& config) {
  const mdom::AttrConfig* attr = mdom::AttrConfig::fromValue(config);
  return attr != nullptr && (attr->flags & kInheritedFlag) != 0;
}

}  // namespace

ElementStack::ElementStack(TextEngine* rootEngine, uft::Value inherited)
    : m_rootEngine(rootEngine), m_inherited(std::move(inherited)) {
  m_frames.reserve(10);
}

ElementStack::ElementStack(const ElementStack& other)
    : m_rootEngine(other.m_rootEngine),
      m_frames(other.m_frames),
      m_inherited(dictCopy(other.m_inherited)),
      m_nextOrdinal(other.m_nextOrdinal),
      m_saved(other.m_saved),
      m_savedBelow(other.m_savedBelow) {
  // The frames were copied with their dictionary values; each gets its own dictionaries here, or a
  // setLocal or pop on one stack would show in the other.
  for (ElementFrame& frame : m_frames) {
    frame.inheritedLog = dictCopy(frame.inheritedLog);
    frame.local = dictCopy(frame.local);
    frame.presentation = dictCopy(frame.presentation);
  }
}

ElementStack::~ElementStack() {
  // Innermost first, as the elements would have been popped.
  while (!m_frames.empty()) m_frames.pop_back();
}

void ElementStack::push(const mdom::Node& node, int32_t ordinal) {
  ElementFrame next;
  if (m_frames.empty()) {
    next.textEngine = m_rootEngine;
    next.writingMode = uft::atoms::k_horizontal_tb;
    next.textOrientation = uft::atoms::k_mixed;
    next.textCombine = uft::atoms::k_none;
  } else {
    // This points into m_frames, so everything is read from it before the push_back below, which
    // may move the frames.
    const ElementFrame& parent = top();
    next.textEngine = parent.textEngine;
    next.baselineOffset = parent.baselineOffset;
    next.m_inlineBase = parent.m_inlineBase;
    next.m_blockBase = parent.m_blockBase;
    next.borderedInside = parent.borderedInside;
    next.writingMode = parent.writingMode;
    next.textOrientation = parent.textOrientation;
    next.textCombine = parent.textCombine;
    next.textCombineLevel = parent.textCombineLevel;
  }
  next.node = node;
  // After a frame with ordinal 4 pops, a push with -1 gets 5. The reset to 0 below makes the first
  // child of the new frame start at 0.
  next.m_ordinal = ordinal >= 0 ? ordinal : m_nextOrdinal;
  m_nextOrdinal = 0;
  next.nodeType = node.isNull() ? 0 : node.traversal()->nodeType(node);
  m_frames.push_back(std::move(next));
}

void ElementStack::pop() {
  const ElementFrame& frame = top();
  forEachEntry(frame.inheritedLog, [this](const uft::Value& key, const uft::Value& old) {
    *slotIn(m_inherited, key) = old == absentMarker() ? uft::Value() : old;
  });
  m_nextOrdinal = frame.m_ordinal + 1;
  while (!m_kept.empty() && m_kept.back().base >= depth()) m_kept.pop_back();
  // Comes last because frame is read until here and the loop above needs depth() to count this
  // frame: a list with base 3 goes when frame 3 pops.
  m_frames.pop_back();
  if (m_saved.size() > m_frames.size()) m_saved.pop_back();
  m_savedBelow = std::min(m_savedBelow, m_frames.size());
}

void ElementStack::setInherited(const uft::Value& key, const uft::Value& value) {
  uft::Value& slot = *slotIn(m_inherited, key);
  uft::Value& log = *slotIn(top().inheritedLog, key);
  // Only the first change is logged. If a key without a value is set to A and then B, the log
  // keeps the marker and pop makes the key null again.
  if (log.isNull()) log = slot.isNull() ? absentMarker() : slot;
  slot = value;
}

void ElementStack::setLocal(const uft::Value& key, const uft::Value& value) { *slotIn(top().local, key) = value; }

uft::Value ElementStack::inherited(const uft::Value& key) const { return findIn(m_inherited, key); }

uft::Value ElementStack::localValue(const uft::Value& key) const {
  return m_frames.empty() ? uft::Value() : findIn(top().local, key);
}

uft::Value ElementStack::getProperty(const uft::Value& config) const {
  return isInheritedConfig(config) ? inherited(config) : localValue(config);
}

uft::Value ElementStack::getPropertyAtLevel(int32_t level, const uft::Value& config) const {
  if (!isInheritedConfig(config)) return findIn(frame(level).local, config);
  uft::Value value = inherited(config);
  // Each log holds what the frame below saw, so the lowest log above level wins. If level 1 sees
  // A, frame 2 sets B and frame 3 sets C, level 1 goes from C through B to A, while level 2 stops
  // at B. The log of level itself is not applied, so its own changes count.
  for (int32_t at = depth(); at > level; --at) {
    const uft::Value logged = findIn(frame(at).inheritedLog, config);
    if (!logged.isNull()) value = logged == absentMarker() ? uft::Value() : logged;
  }
  return value;
}

uft::Value ElementStack::nodeText() {
  ElementFrame& frame = top();
  // Null text means not read yet, so a node that yields null is asked again on the next call.
  if (frame.text.isNull() && !frame.node.isNull()) {
    frame.node.traversal()->textValue(&frame.text, frame.node, 0, -1);
  }
  return frame.text;
}

void ElementStack::setBases(int32_t level, float inlineBase, float blockBase) {
  ElementFrame& f = frame(level);
  // Returning early leaves m_savedBelow alone, so setting equal bases again costs no new records.
  if (sameBits(f.m_inlineBase, inlineBase) && sameBits(f.m_blockBase, blockBase)) return;
  f.m_inlineBase = inlineBase;
  f.m_blockBase = blockBase;
  m_savedBelow = std::min(m_savedBelow, static_cast<size_t>(level));
}

SavedPath ElementStack::savePath() {
  if (m_frames.empty()) return SavedPath();
  m_saved.resize(m_frames.size());
  for (size_t level = m_savedBelow; level < m_frames.size(); ++level) {
    const ElementFrame& f = m_frames[level];
    // Levels are handled upwards, so the entry below is either still valid or was renewed in the
    // turn before. The new record takes its own reference to it, besides the one m_saved holds.
    SavedPath::Record* parent = level > 0 ? m_saved[level - 1].m_top : nullptr;
    if (parent != nullptr) ++parent->refs;
    SavedPath path;
    path.m_top =
        new SavedPath::Record{1, static_cast<int32_t>(level), {f.m_ordinal, f.m_inlineBase, f.m_blockBase}, parent};
    m_saved[level] = std::move(path);
  }
  m_savedBelow = m_frames.size();
  // The copy adds a reference: the top record now has two, one for m_saved and one for the caller.
  return m_saved.back();
}

SavedPath::SavedPath(const SavedPath& other) : m_top(other.m_top) {
  if (m_top != nullptr) ++m_top->refs;
}

SavedPath::SavedPath(SavedPath&& other) noexcept : m_top(std::exchange(other.m_top, nullptr)) {}

SavedPath& SavedPath::operator=(SavedPath other) noexcept {
  // The old record leaves with the parameter, whose destructor releases it, so assigning a path to
  // itself works too.
  std::swap(m_top, other.m_top);
  return *this;
}

SavedPath::~SavedPath() { release(m_top); }

void SavedPath::release(Record* record) {
  // Stops at the first record something else still refers to; that one keeps its own ancestors
  // alive.
  while (record != nullptr && --record->refs == 0) {
    Record* parent = record->parent;
    delete record;
    record = parent;
  }
}

void SavedPath::levelsFrom(int32_t from, std::vector<Level>* levels) const {
  levels->clear();
  for (const Record* at = m_top; at != nullptr && at->level >= from; at = at->parent) levels->push_back(at->saved);
  std::reverse(levels->begin(), levels->end());
}

void ElementStack::keepFramesAbove(const void* keeper, int32_t level) {
  // Line after line, the keeper's list is the last one and is filled again
  // in place.
  if (m_kept.empty() || m_kept.back().keeper != keeper || m_kept.back().base != level) {
    // Dropping the keeper's old list and then every list at level or above keeps the bases
    // strictly ascending, which pop relies on when it looks only at the back.
    forgetKeptFrames(keeper);
    while (!m_kept.empty() && m_kept.back().base >= level) m_kept.pop_back();
    m_kept.push_back({keeper, level, {}});
  }
  std::vector<KeptFrame>& frames = m_kept.back().frames;
  frames.clear();
  for (int32_t at = level + 1; at <= depth(); ++at) {
    frames.push_back({frame(at - 1).node, frame(at).node, frame(at).m_ordinal});
  }
}

const ElementStack::KeptFrame* ElementStack::keptFrame(const void* keeper, int32_t level) const {
  for (const KeptFrames& kept : m_kept) {
    if (kept.keeper != keeper) continue;
    // With base 2, level 3 is at index 0. For a level at or below base the index wraps to a huge
    // number, so the level test below comes first.
    const size_t k = static_cast<size_t>(level - kept.base - 1);
    return level > kept.base && k < kept.frames.size() ? &kept.frames[k] : nullptr;
  }
  return nullptr;
}

void ElementStack::forgetKeptFrames(const void* keeper) {
  m_kept.erase(
      std::remove_if(m_kept.begin(), m_kept.end(), [keeper](const KeptFrames& kept) { return kept.keeper == keeper; }),
      m_kept.end());
}

void ElementStack::releaseNodes() {
  for (ElementFrame& f : m_frames) f.node.clear();
  m_kept.clear();
}

void ElementStack::rebindNodes(const mdom::Node& root) {
  mdom::Node node = root;
  // Level 0 takes root itself and its ordinal is not used. Once a child is missing, every frame
  // above gets a null node as well.
  for (size_t level = 0; level < m_frames.size(); ++level) {
    // A move that finds no child leaves the null handle.
    if (level > 0 && !node.isNull()) node.traversal()->moveToChild(node, m_frames[level].m_ordinal, false);
    m_frames[level].node = node;
  }
}

}  // namespace layout
