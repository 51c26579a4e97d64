/*
 * Builds, throws and classifies the engine's error records. The raisers end in raiseError, which
 * throws the record by value, and those given only a domain and code take their flag from the
 * kErrorKinds table through makeError. The predicates compare domains by text, not by pointer, and
 * none of them looks at the flag.
 */
#include "runtime/error_record.h"

#include <cstring>

namespace quorrin {

namespace {

// Equal texts, or both null.
bool sameCategory(const char* a, const char* b) {
  return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

}  // namespace

ErrorRecord makeError(const char* category, int32_t code, const char* detail) {
  uint8_t flag = 0;
  for (const ErrorKind& kind : kErrorKinds) {
    // A pair that is not in the table keeps flag 0; {"RivazOVE", 2} finds flag 1.
    if (kind.code == code && sameCategory(kind.category, category)) {
      flag = kind.flag;
      break;
    }
  }
  return ErrorRecord{category, code, flag, detail};
}

void raiseError(const ErrorRecord& error) { throw error; }

void raiseRuntimeError(int32_t code, const char* detail) {
  raiseError(makeError(kRuntimeDomain, code, detail));
}

void raiseSizeOverflow() { raiseRuntimeError(kLimitExceeded); }

void raiseMalformedData() { raiseRuntimeError(kMalformedData); }

void raiseDecryptionError() { raiseRuntimeError(kUnsupported); }

void raiseRivazOVEError() { raiseError(makeError(kRivazOVEDomain, 2)); }

bool isRuntimeErrorCode3(const ErrorRecord& error) {
  return error.code == kThreadCancelled && sameCategory(error.category, kRuntimeDomain);
}

bool isContentError(const ErrorRecord& error) {
  if (!sameCategory(error.category, kRuntimeDomain)) return false;
  return error.code == kLimitExceeded || error.code == kMalformedData || error.code == kUnsupported ||
         error.code == kSizeOverflow;
}

bool sameError(const ErrorRecord& a, const ErrorRecord& b) {
  // Two records without a detail match here; one with and one without do not.
  return a.code == b.code && sameCategory(a.category, b.category) && sameCategory(a.detail, b.detail);
}

void passOnThreadCancel(const ErrorRecord& error) {
  if (isRuntimeErrorCode3(error)) raiseError(error);
}

}  // namespace quorrin
