/*
 * Saves a position of the element stack with its nearest area and counter state, and later brings
 * the layout context back to it. A save links the checkpoint into the context's list, kept in
 * order of saved depth. A restore first works out a plan, then pops the touched frames and walks
 * down the saved ordinals, pushing frames and putting areas back. Counter logs return level by
 * level during that walk, and the whole dictionary comes last.
 */
#include "layout/context_checkpoint.h"

#include <algorithm>

#include "dom/traversal.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "foundation/vector.h"
#include "layout/area_tree_node.h"
#include "layout/layout_context.h"

namespace layout {

const uft::StructDescriptor* CounterRestoreRecord::descriptor() {
  // Built on the first call and kept until the program ends, so each call returns the same
  // address.
  static const uft::StructDescriptor record =
      uft::StructTypeOps<CounterRestoreRecord>::make("layout::CounterRestoreRecord");
  return &record;
}

const CounterRestoreRecord* CounterRestoreRecord::fromValue(const uft::Value& value) {
  return uft::structPayload<CounterRestoreRecord>(value, descriptor());
}

// Inserts checkpoint right after previous, or at the head when previous is null. It must be in no
// list at the time, since its old links are overwritten without being followed.
void LayoutContext::link(ContextCheckpoint* checkpoint, ContextCheckpoint* previous) {
  ContextCheckpoint* next = previous != nullptr ? previous->m_next : m_checkpoints;
  checkpoint->m_owner = this;
  checkpoint->m_previous = previous;
  checkpoint->m_next = next;
  if (next != nullptr) next->m_previous = checkpoint;
  (previous != nullptr ? previous->m_next : m_checkpoints) = checkpoint;
}

// The checkpoint must be linked here: one without an owner also has a null m_previous and would
// pass for the head, cutting the list off. Callers test m_owner first.
void LayoutContext::unregister(ContextCheckpoint* checkpoint) {
  (checkpoint->m_previous != nullptr ? checkpoint->m_previous->m_next : m_checkpoints) = checkpoint->m_next;
  if (checkpoint->m_next != nullptr) checkpoint->m_next->m_previous = checkpoint->m_previous;
  checkpoint->m_previous = checkpoint->m_next = nullptr;
  checkpoint->m_owner = nullptr;
}

void LayoutContext::saveCheckpoint(ContextCheckpoint* c) {
  // Everything saved before is overwritten below.
  if (c->m_owner != nullptr) c->m_owner->unregister(c);
  // Saved at the depth of the stack, which no other checkpoint's saved
  // depth exceeds once the frames above it are popped: it goes first but
  // for any saved deeper.
  const int32_t depth = m_elements.depth();
  ContextCheckpoint* previous = nullptr;
  // The strict comparison stops before equals: with saved depths 7, 5, 2 and a stack depth of 5,
  // the new one goes between 7 and the older 5.
  for (ContextCheckpoint* at = m_checkpoints; at != nullptr && at->m_savedDepth > depth; at = at->m_next) {
    previous = at;
  }
  link(c, previous);
  c->m_counterRecords = uft::Value();
  const uft::Value counters = m_counters.snapshot();
  if (!counters.isNull()) {
    c->m_counterRecords =
        uft::Vector::single(uft::makeStruct<CounterRestoreRecord>(CounterRestoreRecord::descriptor(), -1, counters));
  }
  c->m_savedDepth = m_elements.depth();
  c->m_path = m_elements.savePath();
  c->m_areaLevel = -1;
  c->m_area = uft::Value();
  for (int32_t level = m_elements.depth(); level >= 0; --level) {
    if (m_areas.hasArea(level)) {
      c->m_areaLevel = level;
      c->m_area = m_areas.at(level).area;
      break;
    }
  }
  // With depth 6 and the nearest area at level 3 this starts at 3, so even a restore right after
  // the save pops down to level 2.
  c->m_lowestTouched = c->m_areaLevel;
}

// Changes nothing in the context. keptDepth and areaLevel are written only on success, while chain
// may be left partly filled on failure.
bool LayoutContext::restorePlan(const ContextCheckpoint& c, int32_t* keptDepth, int32_t* areaLevel,
                                std::vector<AreaTreeNode*>* chain) const {
  if (c.levelCount() == 0) return false;
  // The frames from the lowest touched level up are popped (one more when
  // that level is above the root); a kept top frame holding a sub-area goes
  // back to its own area.
  const int32_t lowest = c.m_lowestTouched;
  // A lowest touched level of 3 at depth 5 gives 2. The minimum covers a stack that is already
  // shorter.
  const int32_t kept = std::min(lowest > 0 ? lowest - 1 : lowest, m_elements.depth());
  auto areaOf = [&](int32_t level) -> AreaTreeNode* {
    if (level == kept && lowest <= 0 && m_areas.at(level).isSubArea) return m_areas.areaAt(level);
    return nodeOf(m_areas.at(level).area);
  };
  int32_t i = -1;
  for (int32_t level = kept; level >= 0 && i < 0; --level) {
    if (areaOf(level) != nullptr) i = level;
  }
  chain->clear();
  // The saved area must hang below the area of frame i. Running out of parents before meeting it
  // means that the saved area cannot be reached from there.
  if (c.m_areaLevel >= i) {
    if (i < 0 || c.m_area.isNull()) return false;
    AreaTreeNode* target = areaOf(i);
    AreaTreeNode* at = nodeOf(c.m_area);
    while (at != nullptr && at != target) {
      chain->push_back(at);
      at = at->parent;
    }
    if (at == nullptr) return false;
  }
  *keptDepth = kept;
  *areaLevel = i;
  return true;
}

bool LayoutContext::canRestoreCheckpoint(const ContextCheckpoint& c) const {
  int32_t kept, i;
  std::vector<AreaTreeNode*> chain;
  return restorePlan(c, &kept, &i, &chain);
}

bool LayoutContext::restoreCheckpoint(ContextCheckpoint* c) {
  int32_t kept, i;
  std::vector<AreaTreeNode*> chain;  // from the saved area up to (excluding) frame i's
  // The plan is complete before the first pop, so a refused restore leaves the stack as it was.
  if (!restorePlan(*c, &kept, &i, &chain)) return false;
  while (m_elements.depth() > kept) popElement();
  const int32_t top = m_elements.depth();
  // Same choice as areaOf in restorePlan, so the chain starts below the area put back here.
  if (c->m_lowestTouched <= 0 && top >= 0 && m_areas.at(top).isSubArea && m_areas.hasArea(top)) {
    m_areas.at(top).area = valueOf(m_areas.areaAt(top));
    m_areas.at(top).isSubArea = false;
  }
  mdom::Node node = m_elements.frame(i).node;
  // The saved levels the loop below may push again, from i + 1 up.
  const int32_t firstSaved = i + 1;
  std::vector<SavedPath::Level> saved;
  c->m_path.levelsFrom(firstSaved, &saved);
  // The chain was gathered upwards, so it is read from its end, outermost area first.
  auto entry = chain.rbegin();
  while (true) {
    AreaTreeNode* e = entry != chain.rend() ? *entry : nullptr;
    // An area with a negative sourceIndex uses up no saved level: it becomes the sub-area of frame
    // i, and i stays.
    if (e != nullptr && e->sourceIndex < 0) {
      AreaCursor::FrameArea& f = m_areas.at(i);
      f.area = valueOf(e);
      f.breaks = 0;
      f.isSubArea = true;
      ++entry;
      continue;
    }
    if (i + 1 >= c->levelCount()) break;
    // With i at 2 before the loop, level 3 is saved[0] and level 4 is saved[1].
    const SavedPath::Level& level = saved[static_cast<size_t>(i + 1 - firstSaved)];
    if (node.isNull()) break;
    node.traversal()->moveToChild(node, level.ordinal, false);
    // A missing child ends the walk, yet the restore still returns true with the levels reached so
    // far.
    if (node.isNull()) break;
    // Frames between i and the kept depth were not popped, so they are only given their areas
    // again.
    if (m_elements.depth() < i + 1) {
      pushElement(node, level.ordinal);
      m_elements.setBases(i + 1, level.inlineBase, level.blockBase);
    }
    // Records are used up from the end as the level rises; one for another level stays for a later
    // turn.
    if (uft::Vector::isVector(c->m_counterRecords) && uft::Vector::length(c->m_counterRecords) > 0) {
      const CounterRestoreRecord* last = CounterRestoreRecord::fromValue(uft::Vector::last(c->m_counterRecords));
      if (last != nullptr && last->level == i + 1) {
        m_counters.restoreLog(i + 1, last->counters);
        uft::Vector::setLength(c->m_counterRecords, uft::Vector::length(c->m_counterRecords) - 1);
      }
    }
    AreaCursor::FrameArea& f = m_areas.at(i + 1);
    f.isSubArea = false;
    f.key = m_areas.parentKey(i);
    f.area = valueOf(e);
    f.breaks = 0;
    if (e != nullptr) ++entry;
    ++i;
  }
  // Done after all pops and pushes, so that their effects on the counters are overwritten. Null
  // means that the save found no counters.
  if (c->m_counterRecords.isNull()) {
    m_counters.restore(uft::Value());
  } else if (uft::Vector::length(c->m_counterRecords) > 0) {
    const CounterRestoreRecord* first = CounterRestoreRecord::fromValue(*uft::Vector::at(c->m_counterRecords, 0));
    if (first != nullptr && first->level == -1) m_counters.restore(first->counters);
    uft::Vector::setLength(c->m_counterRecords, uft::Vector::length(c->m_counterRecords) - 1);
  }
  return true;
}

ContextCheckpoint& ContextCheckpoint::operator=(const ContextCheckpoint& source) {
  if (this == &source) return *this;
  // Unlinking comes before source.m_previous is read, because this checkpoint may itself be that
  // neighbour.
  detach();
  if (source.m_owner == nullptr) return *this;
  m_path = source.m_path;
  m_savedDepth = source.m_savedDepth;
  m_lowestTouched = source.m_lowestTouched;
  m_areaLevel = source.m_areaLevel;
  m_area = source.m_area;
  // restoreCheckpoint shortens the vector in place, so a shared one would lose the source's
  // records too.
  m_counterRecords = source.m_counterRecords.isNull() ? uft::Value() : uft::Value::copyUnique(source.m_counterRecords);
  // Just before the source, at the same saved depth.
  source.m_owner->link(this, source.m_previous);
  return *this;
}

ContextCheckpoint::~ContextCheckpoint() { detach(); }

void ContextCheckpoint::detach() {
  if (m_owner != nullptr) m_owner->unregister(this);
  clear();
}

// The saved depth and lowest touched level keep old values; a save or a copy writes both again.
void ContextCheckpoint::clear() {
  m_path = SavedPath();
  m_areaLevel = 0;
  m_area = uft::Value();
  m_counterRecords = uft::Value();
}

}  // namespace layout
