#pragma once

#include <array>
#include <cstdint>

namespace quorrin {

// The error the PDF core, the imaging code and the fonts raise. Raising throws
// it by value; a try frame (try_frame.h) catches it.
struct ErrorRecord {
  const char* category;  // domain name, one of the constants below
  int32_t code;
  uint8_t flag;          // set for the cancelled-thread and "RivazOVE" errors
  const char* detail;    // constant string or null
};

inline constexpr char kRuntimeDomain[] = "quorrin_runtime";
inline constexpr char kDataIoDomain[] = "quorrin_dataio";
inline constexpr char kRivazOVEDomain[] = "RivazOVE";
inline constexpr char kTextExtractDomain[] = "TextExtract";

// Codes of the "quorrin_runtime" domain.
enum RuntimeCode : int32_t {
  kOutOfMemory = 0,      // an allocation through a MemoryContext failed
  kLimitExceeded = 1,    // a size, count or stack bound was exceeded
  kMalformedData = 2,    // malformed data, wrong type, index out of range
  kThreadCancelled = 3,  // the current core thread was cancelled
  kUnsupported = 5,      // operation not supported (decryption, predictors...)
  kSizeOverflow = 6,     // a buffer or heap size overflows 32 bits
  kNoPdfHeader = 7,      // no "%PDF" header found
};

// One known error of a domain with the flag it carries.
struct ErrorKind {
  const char* category;
  int32_t code;
  uint8_t flag;
};

// Every error the engine raises, by domain and code.
inline constexpr std::array<ErrorKind, 10> kErrorKinds{{
    {kRuntimeDomain, kOutOfMemory, 0},
    {kRuntimeDomain, kLimitExceeded, 0},
    {kRuntimeDomain, kMalformedData, 0},
    {kRuntimeDomain, kThreadCancelled, 1},
    {kRuntimeDomain, kUnsupported, 0},
    {kRuntimeDomain, kSizeOverflow, 0},
    {kRuntimeDomain, kNoPdfHeader, 0},
    {kDataIoDomain, 0, 0},     // content input stopped
    {kRivazOVEDomain, 2, 1},   // failure inside the PDF integration module
    {kTextExtractDomain, 0, 0},  // a text-extraction consumer stops the walk
}};

// The error record of a domain and code, with the flag of its kind.
[[nodiscard]] ErrorRecord makeError(const char* category, int32_t code,
                                    const char* detail = nullptr);

// Throws `error`. Never returns.
[[noreturn]] void raiseError(const ErrorRecord& error);
// Raises {"quorrin_runtime", code} with an optional constant detail text.
[[noreturn]] void raiseRuntimeError(int32_t code, const char* detail = nullptr);
// One-line raisers of the cold paths: codes 1, 2 and 5.
[[noreturn]] void raiseSizeOverflow();
[[noreturn]] void raiseMalformedData();
[[noreturn]] void raiseDecryptionError();
// Raises {"RivazOVE", 2, flag 1}.
[[noreturn]] void raiseRivazOVEError();

// True for {"quorrin_runtime", 3} whatever its flag and detail: the
// cancelled-thread error, which handlers that swallow errors pass on.
[[nodiscard]] bool isRuntimeErrorCode3(const ErrorRecord& error);

// True for the errors of one operation, resource or object of a document
// (runtime codes 1, 2, 5 and 6), which a job may go past; false for those
// that end the job: memory, a cancelled thread, data not there yet, a stop
// asked for by the client or the job.
[[nodiscard]] bool isContentError(const ErrorRecord& error);

// True when `a` and `b` are the same error: domain, code and detail.
[[nodiscard]] bool sameError(const ErrorRecord& a, const ErrorRecord& b);

// Raises `error` again when it is the cancelled-thread error; a handler that
// swallows every other error calls this first.
void passOnThreadCancel(const ErrorRecord& error);

}  // namespace quorrin
