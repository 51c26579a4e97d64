#include "binding/native_scope.h"

#include <mutex>
#include <utility>
#include <vector>

namespace tarn {
namespace {

struct ScopeState {
  std::recursive_mutex lock;
  int depth = 0;  // scopes open on the thread that holds the lock
  std::vector<std::shared_ptr<void>> retired;
};

ScopeState& state() {
  static ScopeState s_state;
  return s_state;
}

}  // namespace

NativeScope::NativeScope() {
  ScopeState& s = state();
  s.lock.lock();
  ++s.depth;
}

NativeScope::~NativeScope() {
  ScopeState& s = state();
  if (s.depth == 1) {
    // Destructors may retire more objects: they are destroyed here too,
    // while the depth still says a scope is open.
    while (!s.retired.empty()) {
      std::vector<std::shared_ptr<void>> batch;
      batch.swap(s.retired);
      batch.clear();
    }
  }
  --s.depth;
  s.lock.unlock();
}

void retireObject(std::shared_ptr<void> object) {
  ScopeState& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  if (s.depth == 0) return;  // `object` is destroyed on return
  s.retired.push_back(std::move(object));
}

}  // namespace tarn
