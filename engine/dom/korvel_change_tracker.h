#pragma once

#include <cstdint>

#include "dom/korvel_store.h"
#include "dom/traversal.h"
#include "foundation/value.h"

namespace mdom {

class KorvelTraversal;
class Node;
struct TextChangeRecord;

// Change tracking of one Korvel document: the change bits of each record
// (see ChangeBits), marked up the ancestors and into the nodes that depend
// on a newly marked one; the text-replacement log; the values attributes had
// before their first change. Owned by its traversal.
class KorvelChangeTracker {
 public:
  explicit KorvelChangeTracker(KorvelTraversal& traversal) : m_traversal(traversal) {}
  KorvelChangeTracker(const KorvelChangeTracker&) = delete;
  KorvelChangeTracker& operator=(const KorvelChangeTracker&) = delete;

  // Adds bits to the record, then the changed mark to it and every ancestor
  // lacking it; a newly marked parentless top tells the DOM.
  void markRecordChanged(int32_t index, int bits);
  // markRecordChanged where its walk stops at once, inline for the builder:
  // a record that carries the changed mark under a parent in document order
  // that carries it too only gets the bits. False (nothing done) otherwise.
  static bool markUnderMarkedParent(KorvelStore& store, int32_t index, int bits) {
    return markUnderMarkedParent(store, store.record(index), bits);
  }
  static bool markUnderMarkedParent(KorvelStore& store, KorvelRecord& record, int bits) {
    if (!(record.flags & kChangedBelow) || record.orderPosition < 0 || record.parent < 0)
      return false;
    const KorvelRecord& parent = store.record(record.parent);
    if (parent.orderPosition < 0 || !(parent.flags & kChangedBelow)) return false;
    record.flags |= static_cast<uint32_t>(bits) & ~uint32_t{kChangedBelow};
    return true;
  }
  // Keeps the first value an attribute had before it changed.
  void recordPreviousValue(int32_t element, const uft::Value& name, const uft::Value& value);
  // Clears every mark and log.
  void clearMarks();
  // replaceText of a text, comment or processing-instruction node.
  void replaceText(const Node& node, int start, int end, const uft::Value& text);
  // The index-th text change of a node, newest first; index + 1, 0 at the end.
  int nextTextChange(const Node& node, int index, TextChangeRecord* out);
  // The next changed attribute of a node with its previous value; 0 at the end.
  intptr_t nextChangedAttribute(const Node& node, intptr_t position, uft::Value* name,
                                uft::Value* oldValue);

 private:
  void markDependents(int32_t element);

  KorvelTraversal& m_traversal;
};

}  // namespace mdom
