#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/cache_accounting.h"
#include "runtime/cooperative_scheduler.h"
#include "runtime/counted.h"
#include "runtime/decoder_limits.h"
#include "runtime/jp2k_memory.h"
#include "runtime/memory_context.h"
#include "runtime/thread_context.h"

namespace quorrin {

class TransientHeap;

// The execution context of the PDF core, the imaging code and the fonts: the
// memory accounting, the cooperative scheduler whose current thread holds the
// clean-up chain and the transient heap, and the accounting of the caches.
class AppContext {
 public:
  // Limits of a context once it is built; the hard limit leaves room for the
  // decode of a scanned page (runtime/decoder_limits.h).
  static constexpr MemoryLimits kSteadyLimits{10485760, kHardMemoryLimitBytes, 0xffffffffu, 2097152};

  // Builds the context for the calling thread, which becomes its main core
  // thread. Raises runtime code 0 when the main thread record cannot be
  // allocated.
  AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;
  ~AppContext() { shutdown(); }

  [[nodiscard]] MemoryContext& memory() { return m_memory; }
  [[nodiscard]] CooperativeScheduler& scheduler() { return m_scheduler; }
  [[nodiscard]] CacheAccounting& caches() { return m_caches; }
  [[nodiscard]] BlockList& jp2kBlocks() { return m_jp2kBlocks; }
  // The clean-up state and the transient heap of the running core thread.
  [[nodiscard]] ThreadContext& threadContext();
  [[nodiscard]] TransientHeap& transientHeap();

  // Device colour spaces (gray, RGB, CMYK), empty until the imaging code makes
  // them on first use.
  [[nodiscard]] RCPtr<CountedObject>& deviceColorSpace(size_t index) {
    return m_deviceColorSpaces[index];
  }

  // A block of `size` bytes with an allocation record that frees it if an error
  // passes before popCleanup. Raises runtime code 0 when memory runs out, code
  // 1 when the thread's allocation records are all in use.
  [[nodiscard]] void* allocWithCleanup(size_t size);
  // Pushes an allocation record with no block and answers `value`.
  template <typename T>
  T reserveCleanup(T value) {
    threadContext().pushCleanup(m_memory, nullptr);
    return value;
  }
  // See ThreadContext: commit, drop or hand off the newest allocation record.
  void popCleanup() { threadContext().popCleanup(); }
  // The same commit under the name the imaging code uses: the block is not
  // freed (it now belongs to the object built in it).
  void popAndFreeCleanup() { popCleanup(); }
  void freeNewestCleanup() { threadContext().freeNewestCleanup(); }
  void handOffCleanup(CleanupList& owner) { threadContext().handOffCleanup(owner); }

  // Drops purgeable cache entries down to `target` cached bytes; see
  // CacheAccounting::purge.
  uint32_t purgeCaches(uint32_t target, bool reorder) { return m_caches.purge(target, reorder); }

  // Releases the colour spaces and the JPEG 2000 blocks and shuts the
  // scheduler down; runs once, from the destructor at the latest.
  void shutdown();
  // "Total memory left: <tracked bytes>\n".
  [[nodiscard]] std::string memoryLeftReport() const;

 private:
  MemoryContext m_memory;
  CooperativeScheduler m_scheduler;
  CacheAccounting m_caches;
  BlockList m_jp2kBlocks;
  std::array<RCPtr<CountedObject>, 3> m_deviceColorSpaces;
};

// The process-wide default context, built on first use. At process exit it is
// shut down and its memoryLeftReport goes to the diagnostic log, unless a
// thread is still inside the engine (entry_scope.h): it is then left
// standing for the process's end. It is the
// context of what the whole process shares: the registered document
// providers hand it to the documents they make (each document then hands
// its own context down), the process-wide font caches hold programs made in
// it, and the runtime's own defaults use it (the cooperative main thread,
// the JPEG 2000 block list, the JBIG2 decoder's allocation scope).
[[nodiscard]] AppContext& defaultAppContext();

// Where the engine's diagnostics go (a line of text each), such as the
// default context's memoryLeftReport when the process ends. The library
// writes nothing to stdout or stderr: without a log (the start) diagnostics
// are dropped. The host installs its log once; any thread may read it.
using DiagnosticLog = void (*)(const char* text);
void setDiagnosticLog(DiagnosticLog log);
[[nodiscard]] DiagnosticLog diagnosticLog();

}  // namespace quorrin
