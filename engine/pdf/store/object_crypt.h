#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/block.h"
#include "pdf/store/object.h"
#include "runtime/counted.h"

namespace quorrin::pdf::security {

// Methods of crypt filters.
enum CryptMethod : int32_t {
  kMethodNone = 0,
  kMethodIdentity = 1,
  kMethodRc4 = 2,     // "V2"
  kMethodAes128 = 3,  // "AESV2"
  kMethodAes256 = 4,  // "AESV3"
};

// The decryption context of one object: its key and the methods of its
// strings and streams. Built by the document's security handler when the
// store loads the object; string decryptors and stream sources keep copies of
// the key, so they outlive it.
class ObjectCrypt : public CountedObject {
 public:
  // Revisions 2 and 3 (`encrypt` not used): RC4 for strings and streams.
  // Revisions 4 to 6: the crypt filters of `encrypt` ("CF", "StmF", "StrF").
  ObjectCrypt(const store::Dictionary* encrypt, const uint8_t* fileKey, size_t fileKeyLength,
              int32_t version, store::Reference reference);
  ~ObjectCrypt() override;

  // Decrypts a string's bytes in place with a fresh string decryptor and
  // answers the decrypted length (never more than `length`).
  size_t decryptInPlace(uint8_t* data, size_t length);
  // The stream's raw data decrypted by the "StmF" method (or unchanged).
  void wrapStream(RCPtr<BlockStream>& chain);
  // The data decrypted by the crypt filter that a "Crypt" filter's
  // "DecodeParms" names (none or "Identity": unchanged). Runtime code 1 for
  // revisions 2 and 3.
  void wrapCryptFilter(RCPtr<BlockStream>& chain, const store::Object& parameters);
  // Encrypts a string or a stream's data for writing, by the "StrF" / "StmF"
  // method (unchanged when there is none). AES output carries a random IV and
  // padding.
  [[nodiscard]] std::string encryptString(const uint8_t* data, size_t length);
  [[nodiscard]] std::string encryptStreamData(const uint8_t* data, size_t length);

 private:
  // The method of crypt filter `name` ("Identity" gives kMethodIdentity).
  // Runtime code 2 without "CF" or its entry, code 5 for another CFM.
  int32_t cryptFilterMethod(std::string_view name) const;
  // The object key for `method`.
  size_t objectKey(int32_t method, uint8_t key[32]) const;
  void wrap(RCPtr<BlockStream>& chain, int32_t method);
  std::string encrypt(const uint8_t* data, size_t length, int32_t method);

  bool m_cryptFilters;
  std::optional<store::Dictionary> m_encrypt;  // crypt-filter variant only
  uint8_t m_fileKey[32] = {};
  size_t m_fileKeyLength;
  int32_t m_version;
  store::Reference m_reference;
  int32_t m_stringMethod = kMethodRc4;
  int32_t m_streamMethod = kMethodRc4;
};

}  // namespace quorrin::pdf::security
