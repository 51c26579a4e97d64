#include "pdf/store/held_name_indexes.h"

#include <algorithm>

#include "pdf/store/store.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::store {

namespace {

// An index of the name-tree array `array`, or nothing when building it
// raised a content error and `leavesItToTheReader()` says the caller reads
// the array itself instead. Any other error (memory, a cancel, data not
// loaded yet) is raised on.
template <typename Index, typename Predicate>
std::optional<Index> buildNameIndex(AppContext& context, const Array& array, Predicate leavesItToTheReader) {
  return withTryFrame(
      context, [&] { return std::optional<Index>(std::in_place, context, array); },
      [&](const ErrorRecord& error) -> std::optional<Index> {
        if (!isContentError(error) || !leavesItToTheReader()) raiseError(error);
        return std::nullopt;
      });
}

}  // namespace

HeldNameIndexes::HeldNameIndexes(Store& store) : m_store(store) {}

HeldNameIndexes::NameIndexKey HeldNameIndexes::nameIndexKey(const Array& array) {
  const Container& body = array.body();
  return {array.heap()->number, array.heap()->generation, body.originPosition, body.originTag};
}

void HeldNameIndexes::drop() {
  for (HeldNameArray& place : m_heldNameArrays) place = HeldNameArray{};
}

HeldNameIndexes::HeldNameArray& HeldNameIndexes::holdNameArray(const Array& array) {
  const NameIndexKey key = nameIndexKey(array);
  auto held = std::find_if(m_heldNameArrays.begin(), m_heldNameArrays.end(),
                           [&](const HeldNameArray& place) { return !place.array.isNull() && place.key == key; });
  if (held == m_heldNameArrays.end()) {
    held = m_heldNameArrays.end() - 1;
    *held = HeldNameArray{key, array, std::nullopt, std::nullopt};
  }
  std::rotate(m_heldNameArrays.begin(), held, held + 1);
  return m_heldNameArrays.front();
}

const NameLeafIndex* HeldNameIndexes::nameLeafIndex(const Array& pairs) {
  if (const HeldNameArray& held = holdNameArray(pairs); held.leaf) return &*held.leaf;
  const uint64_t generation = m_store.editGeneration();
  // An edit while the keys are read (the thread can yield meanwhile) can
  // move the elements: positions read before it name other elements now,
  // and the build can reach past the end or take a value for a key. The
  // lookup then scans the array as it is, and raises what that reaches.
  std::optional<NameLeafIndex> built =
      buildNameIndex<NameLeafIndex>(m_store.context(), pairs, [&] { return m_store.editGeneration() != generation; });
  if (!built || m_store.editGeneration() != generation) return nullptr;
  HeldNameArray& held = holdNameArray(pairs);
  if (!held.leaf) held.leaf = std::move(built);
  return &*held.leaf;
}

const NameKidsIndex* HeldNameIndexes::nameKidsIndex(const Array& kids) {
  {
    HeldNameArray& held = holdNameArray(kids);
    if (held.kids) return &*held.kids;
    if (!held.walked) {
      held.walked = true;
      return nullptr;
    }
  }
  const uint64_t generation = m_store.editGeneration();
  // A damaged kid leaves the node to the walk in order, which raises what
  // it reaches; so does an edit during the build, as for a leaf: the walk
  // reads the kids as they are now.
  std::optional<NameKidsIndex> built = buildNameIndex<NameKidsIndex>(m_store.context(), kids, [] { return true; });
  if (!built || m_store.editGeneration() != generation) return nullptr;
  HeldNameArray& held = holdNameArray(kids);
  if (!held.kids) held.kids = std::move(built);
  return &*held.kids;
}

}  // namespace quorrin::pdf::store
