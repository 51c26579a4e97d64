#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dp {
class Digest;
class BlockCipher;
}  // namespace dp

namespace quorrin::pdf::security {

// Overwrites `length` bytes so that key material does not outlive its use.
void wipe(void* bytes, size_t length);
// Compares two byte runs in time that depends only on `length`.
[[nodiscard]] bool equalBytes(const uint8_t* a, const uint8_t* b, size_t length);

// An allocator that wipes each block before freeing it, so that a container
// of secrets leaves no copy behind when it grows or ends.
template <typename T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <typename U>
  WipingAllocator(const WipingAllocator<U>&) {}
  [[nodiscard]] T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* block, size_t count) {
    wipe(block, count * sizeof(T));
    std::allocator<T>().deallocate(block, count);
  }
  template <typename U>
  bool operator==(const WipingAllocator<U>&) const { return true; }
  template <typename U>
  bool operator!=(const WipingAllocator<U>&) const { return false; }
};

// MD5 of RFC 1321 through the platform crypto provider.
class Md5 {
 public:
  static constexpr size_t kDigestLength = 16;
  // Raises runtime code 5 when the provider has no MD5.
  Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;
  ~Md5();
  void update(const void* bytes, size_t count);
  // Writes the digest of everything fed and starts again.
  void finish(uint8_t digest[kDigestLength]);

 private:
  dp::Digest* m_digest;
};

// SHA-256, SHA-384 or SHA-512 of `data` by output length (32, 48, 64).
void shaDigest(const uint8_t* data, size_t length, uint8_t* output, size_t outputLength);

// The RC4 stream cipher. At most the first 16 key bytes are used; an empty
// key leaves the permutation as it was.
class Rc4 {
 public:
  Rc4(const uint8_t* key, size_t length);
  ~Rc4() { wipe(m_state, sizeof m_state); }
  // XORs `count` bytes with the keystream; `in` and `out` may be the same.
  void process(const uint8_t* in, uint8_t* out, size_t count);

 private:
  uint8_t m_state[256];
  uint8_t m_i = 0;
  uint8_t m_j = 0;
};

// AES-CBC over the platform crypto provider (AES-256 for 32-byte keys, else
// AES-128). Decryption holds the newest block back for `finish`, which strips
// its padding.
class AesCipher {
 public:
  static constexpr size_t kBlock = 16;

  // Null when the provider refuses the key or the IV (16 bytes).
  static std::unique_ptr<AesCipher> create(const uint8_t* key, size_t keyLength, const uint8_t* iv,
                                           size_t ivLength, bool forEncryption);
  AesCipher(const AesCipher&) = delete;
  AesCipher& operator=(const AesCipher&) = delete;
  ~AesCipher();

  // Room needed for n input bytes.
  [[nodiscard]] static size_t outputSize(size_t n) { return (n / kBlock + (n % kBlock != 0) + 1) * kBlock; }
  // Decrypts the whole blocks of the input. Flag clear: the newest block is
  // held back (output lags one block); set: every block is written.
  size_t decrypt(const uint8_t* in, size_t length, uint8_t* out, size_t capacity, bool wholeBlocks);
  // Writes the held-back block without its padding: a last byte n of 1 to 16
  // removes n bytes; any other last byte drops the block.
  size_t finish(uint8_t* out, size_t capacity);
  // Encrypts whole blocks, no padding.
  size_t encrypt(const uint8_t* in, size_t length, uint8_t* out, size_t capacity);

 private:
  explicit AesCipher(dp::BlockCipher* cipher) : m_cipher(cipher) {}

  dp::BlockCipher* m_cipher;
  uint8_t m_held[kBlock] = {};
  bool m_holding = false;
};

}  // namespace quorrin::pdf::security
