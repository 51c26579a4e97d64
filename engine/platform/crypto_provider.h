#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/data_string.h"
#include "platform/interface.h"

namespace dp {

// The crypto objects are reference counted: a new object has count 0, every
// operation that hands one out adds the caller's reference, and the last
// release deletes it. Nothing here throws.

// A running message digest.
class Digest : public Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return kInterfaceDigest; }

  virtual void addRef() = 0;
  virtual void release() = 0;
  virtual void update(const Data& bytes) = 0;
  // The digest of everything fed so far (20 bytes for SHA-1).
  [[nodiscard]] virtual Data finish() = 0;
};

// Key kinds and types.
enum KeyKind : int { kKeyAES128 = 0, kKeyAES256 = 1 };
constexpr int kKeyTypeSymmetric = 0;

// A key: its bytes and type.
class Key : public Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return kInterfaceKey; }

  virtual void addRef() = 0;
  virtual void release() = 0;
  // The key's length in bits.
  [[nodiscard]] virtual int getKeyBits() = 0;
  [[nodiscard]] virtual int getKeyType() = 0;
  // A copy of the key's bytes.
  [[nodiscard]] virtual Data getKeyData() = 0;
};

// Decryptor kinds.
enum DecryptorKind : int { kDecryptAES128CBC = 0, kDecryptAES256CBC = 1 };

// Decrypts a stream of ciphertext given in pieces. It keeps the last
// plaintext block back until finish, which strips the padding.
class StreamDecryptor : public Interface {
 public:
  static constexpr size_t kBlockSize = 16;

  [[nodiscard]] int interfaceId() const final { return kInterfaceStreamDecryptor; }

  virtual void addRef() = 0;
  virtual void release() = 0;
  // Starts decrypting with a symmetric key of the decryptor's size and a
  // 16-byte IV; false for any other key or IV.
  virtual bool init(Key* key, const Data& iv) = 0;
  // Decrypts whole 16-byte blocks of the source while the destination has
  // room for 16 more bytes; *consumed receives the source bytes used (a
  // multiple of 16: the caller offers the rest again with more data).
  // Answers the bytes written.
  virtual size_t update(const uint8_t* source, size_t sourceLength, size_t* consumed,
                        uint8_t* destination, size_t capacity) = 0;
  // Writes the held last block without its padding and answers the count
  // (0 when nothing is held). -1 when the ciphertext is not valid: its
  // padding is malformed, or the last update left bytes that do not make a
  // whole block; -1 too when the capacity cannot hold the last block.
  virtual int32_t finish(uint8_t* destination, size_t capacity) = 0;
};

// AES-CBC over whole 16-byte blocks in either direction, without padding:
// every block is written at once (nothing is held back).
class BlockCipher : public Interface {
 public:
  static constexpr size_t kBlockSize = 16;

  [[nodiscard]] int interfaceId() const final { return kInterfaceBlockCipher; }

  virtual void addRef() = 0;
  virtual void release() = 0;
  // Starts with a symmetric key of the cipher's size and a 16-byte IV; false
  // for any other key or IV.
  virtual bool init(Key* key, const Data& iv) = 0;
  // Encrypts or decrypts `length` bytes (a multiple of 16) of `source` into
  // `destination` (room for `length` bytes), continuing the chain of earlier
  // calls. False when not initialised, for a partial block or on failure.
  virtual bool update(const uint8_t* source, size_t length, uint8_t* destination) = 0;
};

// Block cipher kinds.
enum BlockCipherKind : int { kBlockAES128CBC = 0, kBlockAES256CBC = 1 };

// Digest kinds.
enum DigestKind : int {
  kDigestSHA1 = 0,
  kDigestMD5 = 1,
  kDigestSHA256 = 2,
  kDigestSHA384 = 3,
  kDigestSHA512 = 4,
};

// The process-wide crypto services.
class CryptoProvider : public Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return kInterfaceCryptoProvider; }

  // A new digest of a DigestKind, or null for other kinds.
  [[nodiscard]] virtual Digest* createDigest(int kind) = 0;
  // A new key of a kind from its bytes in a format (only format 0: raw
  // bytes), or null. AES-128 takes 16 bytes; other non-empty lengths are
  // repeated end to end and cut to 16. AES-256 takes exactly 32 bytes.
  [[nodiscard]] virtual Key* createKey(int kind, int format, const Data& keyBytes) = 0;
  // A new decryptor (kind 0: AES-128-CBC, kind 1: AES-256-CBC), or null.
  [[nodiscard]] virtual StreamDecryptor* createStreamDecryptor(int kind) = 0;
  // A new block cipher of a BlockCipherKind for encryption or decryption, or
  // null.
  [[nodiscard]] virtual BlockCipher* createBlockCipher(int kind, bool encrypt) = 0;
  // Fills `length` bytes with cryptographically strong random bytes; false
  // when none can be had.
  virtual bool randomBytes(uint8_t* destination, size_t length) = 0;
};

// The provider over OpenSSL.
class OpenSSLCryptoProvider final : public CryptoProvider {
 public:
  OpenSSLCryptoProvider();

  [[nodiscard]] Digest* createDigest(int kind) override;
  [[nodiscard]] Key* createKey(int kind, int format, const Data& keyBytes) override;
  [[nodiscard]] StreamDecryptor* createStreamDecryptor(int kind) override;
  [[nodiscard]] BlockCipher* createBlockCipher(int kind, bool encrypt) override;
  bool randomBytes(uint8_t* destination, size_t length) override;
};

// The process-wide OpenSSL provider, created on first use (not installed).
[[nodiscard]] CryptoProvider* getStaticCryptoProvider();
// Creates the static provider when needed and stores it in the crypto slot.
void installCryptoProvider();

}  // namespace dp
