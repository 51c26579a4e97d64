#pragma once

#include <cstddef>
#include <cstdint>

namespace quorrin::pdf::security {

// The decryption context of one object's strings, supplied by the document's
// security handler. Only its use by the object parser is declared here.
class ObjectCrypt {
 public:
  virtual ~ObjectCrypt() = default;
  // Decrypts `length` bytes in place and answers the decrypted length (never
  // more than `length`). Raises a runtime error on failure.
  virtual size_t decryptInPlace(uint8_t* data, size_t length) = 0;
};

}  // namespace quorrin::pdf::security
