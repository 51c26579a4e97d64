#include "runtime/host_clock.h"

#include <ctime>

namespace quorrin {

int64_t hostClockTicks() {
  // clock() counts CLOCKS_PER_SEC per second; widened before scaling so that
  // long runs of 32-bit clock_t values do not overflow the product.
  return static_cast<int64_t>(std::clock()) * 1000000 / static_cast<int64_t>(CLOCKS_PER_SEC);
}

}  // namespace quorrin
