#include "raster/arena.h"

#include "base/checked_size.h"
#include "runtime/error_record.h"

namespace quorrin::imaging {

void raiseCountOverflow() { raiseRuntimeError(kMalformedData); }

void raiseRasterOverflow() { raiseRuntimeError(kLimitExceeded); }

uint32_t checkedProduct(uint64_t a, uint64_t b, uint64_t limit, int32_t code) {
  // A factor past 32 bits is a negative size cast to unsigned: refused even
  // when the other factor is 0.
  uint64_t product;
  if (a > 0xffffffffu || b > 0xffffffffu || !productWithin(a, b, limit, &product)) {
    raiseRuntimeError(code);
  }
  return static_cast<uint32_t>(product);
}

}  // namespace quorrin::imaging
