#include "binding/native_scope.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/cooperative_thread.h"

namespace tarn {
namespace {

// The scopes are held by one thread at a time, the owner; others wait until
// it has left its outermost scope. A core worker that asks (a job reading a
// page, which asks the resource provider for a face) runs only while the
// owner waits for the worker's turn inside its native: the worker enters as
// a part of the owner's run, for waiting on the owner would never end.
struct ScopeState {
  std::mutex mutex;  // guards the fields; never held while a scope runs
  std::condition_variable left;
  std::thread::id owner;
  int depth = 0;  // scopes open on the owner's behalf
  std::vector<std::shared_ptr<void>> retired;
};

ScopeState& state() {
  static ScopeState s_state;
  return s_state;
}

// Whether the calling thread runs on behalf of the owner.
bool runsForOwner(const ScopeState& s) {
  return s.depth > 0 && (s.owner == std::this_thread::get_id() || quorrin::CooperativeThread::onWorkerThread());
}

// Waits until the calling thread may use the scopes: it runs for the owner,
// or no scope is open.
void awaitTurn(ScopeState& s, std::unique_lock<std::mutex>& lock) {
  s.left.wait(lock, [&] { return s.depth == 0 || runsForOwner(s); });
}

}  // namespace

NativeScope::NativeScope() {
  ScopeState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  awaitTurn(s, lock);
  if (s.depth == 0) s.owner = std::this_thread::get_id();
  ++s.depth;
}

NativeScope::~NativeScope() {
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
  awaitTurn(s, lock);
  if (s.depth > 0) {
    s.retired.push_back(std::move(object));
    return;
  }
  // No scope is open: `object` is destroyed at once, outside the lock.
  lock.unlock();
  object.reset();
}
}  // namespace tarn
