#include "runtime/app_context.h"

#include <atomic>
#include <chrono>
#include <new>

#include "runtime/cooperative_thread.h"
#include "runtime/entry_scope.h"
#include "runtime/error_record.h"

namespace quorrin {

namespace {

// How long the process's exit waits for a thread still inside the engine
// (a page being painted) before it leaves the default context standing.
constexpr std::chrono::seconds kExitPatience{2};

// The default context, shut down at process exit before it reports what is
// left. A host may end its process while one of its threads runs in the
// engine: the context is then left to the process's end, for taking it down
// under that thread would pull its values and caches away mid-run.
class DefaultAppContext {
 public:
  // A failure to build the context raises; nothing is then left to destroy.
  DefaultAppContext() { new (m_storage) AppContext(); }
  DefaultAppContext(const DefaultAppContext&) = delete;
  DefaultAppContext& operator=(const DefaultAppContext&) = delete;
  ~DefaultAppContext() {
    if (!closeEntryForExit(kExitPatience)) return;
    context().shutdown();
    if (DiagnosticLog log = diagnosticLog()) log(context().memoryLeftReport().c_str());
    context().~AppContext();
  }

  AppContext& context() { return *std::launder(reinterpret_cast<AppContext*>(m_storage)); }

 private:
  // Raw storage, so that a context left standing is not destroyed either.
  alignas(AppContext) unsigned char m_storage[sizeof(AppContext)];
};

std::atomic<DiagnosticLog>& diagnosticLogSlot() {
  static std::atomic<DiagnosticLog> slot{nullptr};
  return slot;
}

}  // namespace

AppContext::AppContext() : m_caches(*this), m_jp2kBlocks(m_memory) {
  // No purging while the context is built: it has no caches yet.
  m_scheduler.init(*this);
  m_memory.setOwner(this);
  m_memory.setLimits(kSteadyLimits);
}

ThreadContext& AppContext::threadContext() { return m_scheduler.current()->threadContext(); }

TransientHeap& AppContext::transientHeap() { return m_scheduler.current()->transientHeap(); }

void* AppContext::allocWithCleanup(size_t size) {
  ThreadContext& thread = threadContext();
  // The record's room is checked before the block exists, so that a full
  // record stack cannot lose the block.
  if (thread.recordsFull()) raiseRuntimeError(kLimitExceeded);
  void* block = m_memory.alloc(size);
  if (block == nullptr) raiseRuntimeError(kOutOfMemory);
  thread.pushCleanup(m_memory, block);
  return block;
}

void AppContext::shutdown() {
  if (m_scheduler.current() == nullptr) return;
  for (RCPtr<CountedObject>& colorSpace : m_deviceColorSpaces) colorSpace.reset();
  m_jp2kBlocks.freeAll();
  m_scheduler.shutdown();
}

std::string AppContext::memoryLeftReport() const {
  return "Total memory left: " + std::to_string(m_memory.inUse()) + "\n";
}

void setDiagnosticLog(DiagnosticLog log) { diagnosticLogSlot().store(log); }

DiagnosticLog diagnosticLog() { return diagnosticLogSlot().load(); }

AppContext& defaultAppContext() {
  // A failure to build it raises; the next call tries again.
  static DefaultAppContext instance;
  return instance.context();
}

}  // namespace quorrin
