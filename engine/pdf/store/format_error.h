#pragma once

#include "runtime/error_record.h"

namespace quorrin::pdf::store {

// Raises `error` again unless it reports malformed data. Readers that treat
// damaged data as missing call it first, so that every other failure (memory,
// data not loaded yet, a cancelled thread, an unsupported filter) still
// reaches the caller.
inline void passOnUnlessMalformed(const ErrorRecord& error) {
  if (!(error.category == kRuntimeDomain && error.code == kMalformedData)) raiseError(error);
}

}  // namespace quorrin::pdf::store
