/*
 * Swaps a flag's value on construction and restores it once.
 */
#include "runtime/flag_guard.h"

#include "runtime/thread_context.h"

namespace quorrin {

FlagGuard::FlagGuard(ThreadContext& thread, bool& flag, bool value)
    : m_flag(&flag), m_saved(flag) {
  flag = value;
  thread.chain().push(*this);
}

FlagGuard::~FlagGuard() {
  unwindNewerRecords();
  unwind();
}

void FlagGuard::unwind() {
  if (m_flag != nullptr) {
    *m_flag = m_saved;
    // Null marks the flag as restored, so a second unwind() skips it.
    m_flag = nullptr;
  }
  unlink();
}

}  // namespace quorrin
