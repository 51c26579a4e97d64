#pragma once

#include <utility>

#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/unwindable.h"

namespace quorrin {

// The mark a try frame leaves on its core thread's clean-up chain. When an
// error arrives, closing the frame runs every record still newer than the mark
// (allocation records and other records that no C++ scope owns), newest first,
// and takes the mark off the chain, so that an error raised by the handler goes
// to the enclosing frame. A frame left by any other exception runs the same
// records on its way out.
class TryFrame final : public Unwindable {
 public:
  explicit TryFrame(ThreadContext& thread) { thread.chain().push(*this); }
  ~TryFrame() override { unwindNewerRecords(); }

  void close() {
    CleanupList::unwindNewerThan(*this);
    unlink();
  }
};

// Runs `body` inside a try frame of the current core thread. When it raises,
// the clean-up of everything the body left runs, newest first, and then
// `handler` gets the error: returning from the handler takes the error (its
// result is the result), raising from it (the same error or a new one) passes
// it to the enclosing frame. A handler that swallows errors calls
// passOnThreadCancel first.
template <typename Body, typename Handler>
decltype(auto) withTryFrame(AppContext& context, Body&& body, Handler&& handler) {
  TryFrame frame(context.threadContext());
  try {
    return std::forward<Body>(body)();
  } catch (const ErrorRecord& error) {
    frame.close();
    return std::forward<Handler>(handler)(error);
  }
}

}  // namespace quorrin
