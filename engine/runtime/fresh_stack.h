#pragma once

#include <functional>

namespace quorrin {

class AppContext;

// True while the calling thread has room on its stack for a nested step
// (9216 bytes of 32-bit frames, scaled as worker stacks are, and on a
// thread the engine did not start 64 KiB more for its owner's guard zones),
// or when the system does not tell where its stack ends.
[[nodiscard]] bool stackHasRoom();

// Runs `step` on a new core thread of `context` with a stack of its own, the
// caller waiting until it has ended. Errors of the step reach the caller
// unchanged; raises {"quorrin_runtime", 3} when the system refuses the
// thread.
void runOnFreshStack(AppContext& context, const std::function<void()>& step);

// Runs `step`, a recursive step of document-driven nesting (a q group or a
// text object inside another, a content run inside another), so that deep
// nesting cannot exhaust the stack: directly while the stack has room, else
// on a fresh stack. How deep the nesting goes is then bounded by the
// callers' depth limits, not by the stack.
template <typename Step>
void callOnFreshStack(AppContext& context, Step&& step) {
  if (stackHasRoom()) {
    step();
    return;
  }
  runOnFreshStack(context, std::function<void()>(std::ref(step)));
}

}  // namespace quorrin
