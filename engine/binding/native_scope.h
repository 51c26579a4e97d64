#pragma once

#include <memory>

// The engine's values and allocator are single-threaded, and Java code that a
// native calls (getEngine, setEngine, getAssetBytes) may call natives again.
// Every entry into the binding from Java or from a foreign thread therefore
// runs inside a NativeScope: one process-wide lock serialises the threads
// (its holder enters again, and so do the core workers that run while it waits
// for their turn), and objects given up while a native is running (a closed engine,
// a closed document) stay alive until the outermost scope ends.

namespace tarn {

class NativeScope {
 public:
  // Blocks until no other thread is inside a scope, unless the calling
  // thread runs on behalf of the one that is.
  NativeScope();
  // The outermost scope destroys what was retired inside it, then unlocks.
  ~NativeScope();
  NativeScope(const NativeScope&) = delete;
  NativeScope& operator=(const NativeScope&) = delete;
};

// Destroys `object` when the outermost running scope of this thread ends, or
// at once when no scope is running.
void retireObject(std::shared_ptr<void> object);

template <typename T>
void retire(std::unique_ptr<T> object) {
  if (object) retireObject(std::shared_ptr<void>(std::move(object)));
}

}  // namespace tarn
