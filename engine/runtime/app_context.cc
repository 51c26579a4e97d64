#include "runtime/app_context.h"

#include <atomic>

#include "runtime/cooperative_thread.h"
#include "runtime/error_record.h"

namespace quorrin {

namespace {

// The default context, shut down at process exit before it reports what is
// left.
struct DefaultAppContext {
  AppContext context;
  ~DefaultAppContext() {
    context.shutdown();
    if (DiagnosticLog log = diagnosticLog()) log(context.memoryLeftReport().c_str());
  }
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
  return instance.context;
}

}  // namespace quorrin
