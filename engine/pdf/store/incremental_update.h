#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "pdf/store/object.h"

namespace quorrin::pdf::store {

class Store;

// The objects of a store created or changed since its file was read or last
// updated, and the incremental updates that append them to a file.
class IncrementalUpdate {
 public:
  explicit IncrementalUpdate(Store& store);
  IncrementalUpdate(const IncrementalUpdate&) = delete;
  IncrementalUpdate& operator=(const IncrementalUpdate&) = delete;
  ~IncrementalUpdate();

  // Lists `heap` (counted) as changed.
  void listChanged(ObjectHeap& heap);
  [[nodiscard]] const std::vector<ObjectHeap*>& changedObjects() const { return m_changed; }
  // Notes the highest object number the opened file's trailer "Size" lists.
  void fileOpened(int32_t highestObjectNumber) { m_listedHighestObjectNumber = highestObjectNumber; }

  // Appends the changed objects and a new cross-reference section (a
  // classic table, or a cross-reference stream when the file's newest
  // section is one or an object lies in an object stream) to the file at
  // `path`; bytes already in the file are never changed. `target` says what
  // the file is: the document's own file, or a copy of the bytes the store
  // reads. The section names the newest one of the file as "Prev"; a store
  // whose cross-reference data was rebuilt by scanning names none and lists
  // every object instead (the file's own sections are damaged), until its
  // own file holds such a complete section. Answers 1 when nothing changed
  // (the file is untouched), 2 when the update was appended. After an update
  // of the own file the changes are no longer listed and the next update
  // chains to this one; after a copy the store is as it was, so its own
  // file can still take the same changes. A copy of bytes that end before
  // the own file's updates chains to the store's first section and writes
  // again what those updates wrote. Strings and in-memory stream data
  // of an encrypted document are encrypted with the keys of their objects.
  // Raises runtime code 1 when the file cannot be opened, positioned,
  // written or closed, code 2 for a stream without an integer "Length",
  // "Info" that is no reference or an "ID" element that is no string, code 5
  // for in-memory data whose Filter has no encoder or for an encrypted
  // document whose password did not open it, code 6 for a size that does not
  // fit. After an error the changed objects stay listed.
  enum class UpdateTarget { kDocumentFile, kCopy };
  int writeIncrementalUpdate(const char* path, UpdateTarget target = UpdateTarget::kDocumentFile);
  // The same for a copy of the bytes the store reads (file().length() of
  // them), the update made in memory: `update` receives it when the answer
  // is 2 and is empty otherwise.
  int copyUpdate(std::string& update);

 private:
  // The update to the file at `path`, or (with `memory`) into memory.
  int writeUpdate(const char* path, std::string* memory, UpdateTarget target);
  // After an update of the own file that wrote the changed objects other
  // than the created ones not in `createdWritten`, and listed numbers up to
  // `highest` in the section at `start`: the objects written are no longer
  // listed as changed (the others move to `unwritten`, room for them
  // reserved, and stay listed), and the next update chains to this one.
  void keepSaved(const std::unordered_set<const ObjectHeap*>& createdWritten,
                 std::vector<ObjectHeap*>& unwritten, int32_t highest, int64_t start);

  Store& m_store;
  std::vector<ObjectHeap*> m_changed;  // counted
  // One less than the file's trailer "Size", then the highest number the
  // updates saved list.
  int32_t m_listedHighestObjectNumber = 0;
  // Position (relative to the header) of the newest cross-reference section
  // an update of the own file appended, which the next update names as
  // "Prev"; -1 before any.
  int64_t m_savedXRefStart = -1;
  // The objects updates of the own file wrote. A copy made from bytes that
  // end before those updates writes them again.
  std::vector<HeldRef<ObjectHeap>> m_ownFileObjects;
};

}  // namespace quorrin::pdf::store
