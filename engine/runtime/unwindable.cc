#include "runtime/unwindable.h"

#include <exception>

namespace quorrin {

void Unwindable::unlink() {
  if (m_newer == nullptr) return;
  m_newer->m_older = m_older;
  if (m_older != nullptr) m_older->m_newer = m_newer;
  m_newer = nullptr;
  m_older = nullptr;
}

void Unwindable::unwindNewerRecords() {
  // Only while an exception passes: on a normal scope exit a newer record may
  // still be waiting for its commit by the caller.
  if (std::uncaught_exceptions() > 0) CleanupList::unwindNewerThan(*this);
}

void Unwindable::runCleanup() {
  // Unlinked first: the action may free the object, and a list walk must never
  // meet the same record twice.
  unlink();
  unwind();
}

void CleanupList::push(Unwindable& record) {
  if (record.isLinked()) return;
  Unwindable* newest = m_anchor.m_older;
  record.m_older = newest;
  record.m_newer = &m_anchor;
  if (newest != nullptr) newest->m_newer = &record;
  m_anchor.m_older = &record;
}

void CleanupList::unwindNewerThan(Unwindable& boundary) {
  // The anchor is the only link whose own `m_newer` is null; its `m_older` is
  // the newest record.
  Unwindable* anchor = &boundary;
  while (anchor->m_newer != nullptr) anchor = anchor->m_newer;
  while (boundary.isLinked() && anchor->m_older != &boundary) anchor->m_older->runCleanup();
}

void CleanupList::unwindAll() {
  while (Unwindable* record = m_anchor.m_older) record->runCleanup();
}

void CleanupList::detachNewerThan(Unwindable& boundary) {
  if (!boundary.isLinked()) return;
  while (boundary.m_newer->m_newer != nullptr) boundary.m_newer->unlink();
}

void CleanupList::moveNewerThan(Unwindable& boundary, CleanupList& owner) {
  if (!boundary.isLinked()) return;
  // Oldest first, so that the segment keeps its order in front of the owner's
  // records.
  while (boundary.m_newer->m_newer != nullptr) {
    Unwindable& record = *boundary.m_newer;
    record.unlink();
    owner.push(record);
  }
}

}  // namespace quorrin
