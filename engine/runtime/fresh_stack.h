#pragma once

#include <functional>

namespace quorrin {

class AppContext;

// Runs `step`, a recursive step of document-driven nesting (a q group or a
// text object inside another, a content run inside another), so that deep
// nesting cannot exhaust the stack: directly while enough of the calling
// thread's stack is left, else on a new core thread of `context` with a
// stack of its own, the caller waiting until the step has ended. How deep
// the nesting goes is then bounded by the callers' depth limits, not by the
// stack. Errors of the step reach the caller unchanged; raises
// {"quorrin_runtime", 3} when the system refuses the thread.
void callOnFreshStack(AppContext& context, const std::function<void()>& step);

}  // namespace quorrin
