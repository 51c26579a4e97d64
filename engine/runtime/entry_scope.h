#pragma once

#include <chrono>
#include <memory>

// The engine's values and allocator are single-threaded, and host code that
// the engine calls (a resource provider, a stream reader) may call into the
// engine again. Every entry into the engine from the host or from a foreign
// thread therefore runs inside an EntryScope: one process-wide lock
// serialises the threads (its holder enters again, and so do the core
// workers that run while it waits for their turn), and objects given up
// while the engine is running (a closed engine, a closed document) stay alive
// until the outermost scope ends.

namespace quorrin {

class EntryScope {
 public:
  // Blocks until no other thread is inside a scope, unless the calling
  // thread runs on behalf of the one that is. Once the entry is closed for
  // exit, blocks for good.
  EntryScope();
  // The outermost scope destroys what was retired inside it, then unlocks.
  ~EntryScope();
  EntryScope(const EntryScope&) = delete;
  EntryScope& operator=(const EntryScope&) = delete;
};

// Destroys `object` when the outermost running scope of this thread ends, or
// at once when no scope is running.
void retireObject(std::shared_ptr<void> object);

template <typename T>
void retire(std::unique_ptr<T> object) {
  if (object) retireObject(std::shared_ptr<void>(std::move(object)));
}

// At process exit, before what the engine shares is taken down: waits up to
// `patience` for the thread inside the engine (if any) to leave its
// outermost scope, then closes the entry for good, so that no thread runs in
// the engine while its shared state goes. False when a thread is still
// inside (the calling one included: an exit from a callback of the engine);
// the entry then stays open and the caller must leave the shared state
// standing.
[[nodiscard]] bool closeEntryForExit(std::chrono::milliseconds patience);

}  // namespace quorrin
