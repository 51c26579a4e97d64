#pragma once

#include "runtime/unwindable.h"

namespace quorrin {

class ThreadContext;

// Sets a re-entrancy flag for a scope and puts its saved value back when the
// scope ends, normally or by an error passing.
class FlagGuard final : public Unwindable {
 public:
  FlagGuard(ThreadContext& thread, bool& flag, bool value);
  ~FlagGuard() override;

  void unwind() override;

 private:
  bool* m_flag;
  bool m_saved;
};

}  // namespace quorrin
