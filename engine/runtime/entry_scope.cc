#include "runtime/entry_scope.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/cooperative_thread.h"

namespace quorrin {
namespace {

// The scopes are held by one thread at a time, the owner; others wait until
// it has left its outermost scope. A core worker that asks (a job reading a
// page, which asks the resource provider for a face) runs only while the
// owner waits for the worker's turn inside its entry: the worker enters as
// a part of the owner's run, for waiting on the owner would never end.
struct ScopeState {
  std::mutex mutex;  // guards the fields; never held while a scope runs
  std::condition_variable left;
  std::thread::id owner;
  int depth = 0;  // scopes open on the owner's behalf
  bool closed = false;  // closed for exit: no scope opens again
  std::vector<std::shared_ptr<void>> retired;
};

// Never destroyed: threads that try to enter once the entry is closed for
// exit wait on it while the process ends.
ScopeState& state() {
  static ScopeState* s_state = new ScopeState;
  return *s_state;
}

// Whether the calling thread runs on behalf of the owner.
bool runsForOwner(const ScopeState& s) {
  return s.depth > 0 && (s.owner == std::this_thread::get_id() || quorrin::CooperativeThread::onWorkerThread());
}

// Waits until the calling thread may use the scopes: it runs for the owner,
// or no scope is open (and, to open one, the entry is not closed).
void awaitTurn(ScopeState& s, std::unique_lock<std::mutex>& lock, bool opening) {
  s.left.wait(lock, [&] { return (s.depth == 0 && !(opening && s.closed)) || runsForOwner(s); });
}

}  // namespace

EntryScope::EntryScope() {
  ScopeState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  awaitTurn(s, lock, true);
  if (s.depth == 0) s.owner = std::this_thread::get_id();
  ++s.depth;
}

EntryScope::~EntryScope() {
  ScopeState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (s.depth == 1) {
    // Destructors may retire more objects: they are destroyed here too,
    // while the depth still says a scope is open.
    while (!s.retired.empty()) {
      std::vector<std::shared_ptr<void>> batch;
      batch.swap(s.retired);
      lock.unlock();
      batch.clear();
      lock.lock();
    }
  }
  if (--s.depth == 0) {
    s.owner = std::thread::id();
    s.left.notify_all();
  }
}

void retireObject(std::shared_ptr<void> object) {
  ScopeState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  // What the process's exit handlers retire once the entry is closed goes
  // at once: no scope runs any more.
  awaitTurn(s, lock, false);
  if (s.depth > 0) {
    s.retired.push_back(std::move(object));
    return;
  }
  // No scope is open: `object` is destroyed at once, outside the lock.
  lock.unlock();
  object.reset();
}

bool closeEntryForExit(std::chrono::milliseconds patience) {
  ScopeState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (s.depth > 0 && s.owner == std::this_thread::get_id()) return false;
  if (!s.left.wait_for(lock, patience, [&] { return s.depth == 0; })) return false;
  s.closed = true;
  return true;
}

}  // namespace quorrin
