#pragma once

#include <functional>
#include <utility>

#include "runtime/cooperative_thread.h"

namespace quorrin::testing {

// A core thread whose run is the test's function.
class Worker final : public CooperativeThread {
 public:
  Worker(AppContext& context, std::function<void()> body)
      : CooperativeThread(context), m_body(std::move(body)) {}

 private:
  void run() override { m_body(); }
  std::function<void()> m_body;
};

}  // namespace quorrin::testing
