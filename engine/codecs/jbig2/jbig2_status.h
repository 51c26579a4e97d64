#pragma once

#include <cstdint>

namespace quorrin::jbig2 {

// Status values of the decoder's routines; every non-zero one makes
// JBIG2DecodeStream return -1.
enum JBIG2Status : int {
  kStatusOk = 0,
  kStatusNoMemory = 3,          // allocation refused; unknown segment type
  kStatusBadFileHeader = 4,     // ID string does not match
  kStatusMissingReference = 5,  // a referred-to segment cannot be found
  kStatusWrongReference = 6,    // a referred-to segment of an unusable type
  kStatusBadReferCount = 7,     // referred-to count field 5 or 6
  kStatusNotUnknownLength = 8,  // unknown-length search on another segment
  kStatusListFull = 9,          // a symbol list is full
  kStatusBadLength = 10,        // data length, page association or page count
  kStatusNoRetainedContext = 11,
  kStatusUnknownHeight = 12,    // height 0xFFFFFFFF on a page that is not striped
  kStatusBadValue = 13,         // invalid size, missing table or symbol
  kStatusInvalid = 15,          // inconsistent data
};

}  // namespace quorrin::jbig2
