#include "raster/arena.h"

#include "runtime/error_record.h"

namespace quorrin::imaging {

void raiseCountOverflow() { raiseRuntimeError(kMalformedData); }

void raiseRasterOverflow() { raiseRuntimeError(kLimitExceeded); }

uint32_t checkedProduct(uint64_t a, uint64_t b, uint64_t limit, int32_t code) {
  // Both factors fit 32 bits here or the product is refused: no 64-bit wrap.
  if (a > 0xffffffffu || b > 0xffffffffu || a * b > limit) raiseRuntimeError(code);
  return static_cast<uint32_t>(a * b);
}

}  // namespace quorrin::imaging
