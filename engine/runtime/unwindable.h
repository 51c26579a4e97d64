#pragma once

namespace quorrin {

class CleanupList;

// A link of a clean-up list: every object of the core that must give something
// back when an error passes (handles, guards, heap marks, allocation records)
// derives from it and links itself on the current core thread's clean-up chain.
//
// Raising an error throws; C++ unwinding then destroys the scope objects newest
// first. A linked scope object first runs every record that is still newer than
// itself (records the C++ stack does not own, such as allocation records), so
// clean-up runs newest first across both kinds. `unwind` is the clean-up action;
// it must leave the link unlinked, and running it a second time (or destroying
// the object afterwards) releases nothing twice.
//
// Links are neither copied nor moved: a list points into them.
class Unwindable {
 public:
  Unwindable() = default;
  Unwindable(const Unwindable&) = delete;
  Unwindable& operator=(const Unwindable&) = delete;
  virtual ~Unwindable() { unlink(); }

  // The clean-up action. The plain record does nothing but unlink.
  virtual void unwind() { unlink(); }

  // Takes the link out of its list; harmless when it is in none.
  void unlink();

  [[nodiscard]] bool isLinked() const { return m_newer != nullptr; }

 protected:
  // Called first by the destructor of every linked scope object: while an
  // exception unwinds the stack, runs the records linked after this one.
  void unwindNewerRecords();

 private:
  friend class CleanupList;

  // Runs `unwind` and makes sure the link is out of its list afterwards.
  void runCleanup();

  // The next newer record, or the list's anchor for the newest one. Null while
  // not linked.
  Unwindable* m_newer = nullptr;
  // The next older record, or null for the oldest.
  Unwindable* m_older = nullptr;
};

// A list of clean-up records, newest first: a core thread's clean-up chain, or
// the list of records that an owner took over from the chain.
class CleanupList {
 public:
  CleanupList() = default;
  CleanupList(const CleanupList&) = delete;
  CleanupList& operator=(const CleanupList&) = delete;
  // Runs what is left, newest first.
  ~CleanupList() { unwindAll(); }

  // Links `record` as the newest record unless it is linked already.
  void push(Unwindable& record);

  [[nodiscard]] Unwindable* newest() const { return m_anchor.m_older; }
  [[nodiscard]] bool empty() const { return newest() == nullptr; }

  // Runs the records newer than `boundary`, newest first; `boundary` stays.
  // Does nothing when `boundary` is not linked.
  static void unwindNewerThan(Unwindable& boundary);

  // Runs every record, newest first.
  void unwindAll();

  // Takes the records newer than `boundary` out of their list without running
  // them; each is left unlinked (its owner has taken it over).
  static void detachNewerThan(Unwindable& boundary);

  // Moves the records newer than `boundary` as one segment in front of the
  // records of `owner`, keeping their order.
  static void moveNewerThan(Unwindable& boundary, CleanupList& owner);

 private:
  // The anchor's `m_older` is the newest record; its `m_newer` stays null, which
  // is how a record tells the anchor from a newer record.
  Unwindable m_anchor;
};

}  // namespace quorrin
