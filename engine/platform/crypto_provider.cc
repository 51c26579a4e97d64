/*
 * Builds digests, keys and AES-CBC ciphers on OpenSSL's EVP interface and hands them out through
 * one process-wide provider. The provider's create methods map a kind number to an object, answer
 * null for what they do not support, and give each new object its caller's reference. A key from
 * createKey goes to a cipher's init, which checks its type and length before setting up an EVP
 * context. The ciphers' update works on that context and does nothing useful until init has
 * succeeded. Contexts are owned by unique_ptr, so early returns free them.
 */
#include "platform/crypto_provider.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

#include "platform/counted_ref.h"
#include "platform/provider_slots.h"

namespace dp {
namespace {

constexpr size_t kAES128KeyLength = 16;
constexpr size_t kAES256KeyLength = 32;
constexpr size_t kBlock = StreamDecryptor::kBlockSize;

// Hands the new object out with its creator's reference.
template <class T>
T* withReference(T* object) {
  // Objects start at count 0, so without this the caller's release would have no reference to
  // match.
  object->addRef();
  return object;
}

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// A digest of one of the EVP algorithms.
class EVPDigest final : public Counted<Digest> {
 public:
  // Null when OpenSSL cannot make a context.
  static EVPDigest* create(const EVP_MD* algorithm) {
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), algorithm, nullptr) != 1) return nullptr;
    // The algorithm's digest size is kept so that finish can reject a result of another length.
    return new EVPDigest(std::move(context), static_cast<unsigned int>(EVP_MD_get_size(algorithm)));
  }

  void update(const Data& bytes) override {
    size_t length = 0;
    const uint8_t* data = bytes.data(&length);
    // An empty or null Data adds nothing, so a null pointer never reaches OpenSSL from here.
    if (length > 0) EVP_DigestUpdate(m_context.get(), data, length);
  }

  Data finish() override {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Finalising ends the computation and no method initialises the context again, so a digest
    // object yields one result. A failure gives the null Data.
    if (EVP_DigestFinal_ex(m_context.get(), digest, &length) != 1 || length != m_length) {
      return Data();
    }
    return Data(digest, length);
  }

 private:
  EVPDigest(std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context, unsigned int length)
      : m_context(std::move(context)), m_length(length) {}

  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> m_context;
  unsigned int m_length;
};

// AES-CBC without padding over whole blocks, in one direction.
class AESCBCBlockCipher final : public Counted<BlockCipher> {
 public:
  AESCBCBlockCipher(int keyBits, bool encrypt) : m_keyBits(keyBits), m_encrypt(encrypt) {}

  bool init(Key* key, const Data& iv) override {
    // Dropping the old context first means that a failed init leaves the cipher uninitialised:
    // update then answers false instead of carrying on with the earlier key.
    m_context.reset();
    if (key == nullptr || key->getKeyType() != kKeyTypeSymmetric) return false;
    Data keyBytes = key->getKeyData();
    if (keyBytes.length() * 8 != static_cast<size_t>(m_keyBits) || iv.length() != kBlockSize) {
      return false;
    }
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    const EVP_CIPHER* cipher = m_keyBits == 128 ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
    if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr, keyBytes.data(), iv.data(),
                                      m_encrypt ? 1 : 0) != 1) {
      return false;
    }
    // With padding on, EVP would hold back the last block when decrypting, and update's check that
    // each piece comes out at full length would fail.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    m_context = std::move(context);
    return true;
  }

  bool update(const uint8_t* source, size_t length, uint8_t* destination) override {
    if (!m_context || length % kBlockSize != 0) return false;
    // For example, 2.5 MiB goes through as 1, 1 and 0.5 MiB. A 1 MiB piece is a multiple of 16, so
    // no piece splits a block, and the context carries the CBC chain from one to the next. A
    // failure part way leaves the earlier pieces already written.
    while (length > 0) {
      // EVP takes int lengths: feed at most 1 MiB at a time.
      size_t piece = length < (size_t{1} << 20) ? length : (size_t{1} << 20);
      int written = 0;
      if (EVP_CipherUpdate(m_context.get(), destination, &written, source, static_cast<int>(piece)) != 1 ||
          written != static_cast<int>(piece)) {
        return false;
      }
      source += piece;
      destination += piece;
      length -= piece;
    }
    return true;
  }

 private:
  int m_keyBits;
  bool m_encrypt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> m_context;
};

class SymmetricKey final : public Counted<Key> {
 public:
  explicit SymmetricKey(Data bytes) : m_bytes(std::move(bytes)) {}

  int getKeyBits() override { return static_cast<int>(m_bytes.length() * 8); }
  int getKeyType() override { return kKeyTypeSymmetric; }
  Data getKeyData() override { return m_bytes; }

 private:
  Data m_bytes;
};

// AES-CBC decryption that holds the last plaintext block back until finish,
// which checks and strips its padding.
class AESCBCDecryptor final : public Counted<StreamDecryptor> {
 public:
  explicit AESCBCDecryptor(int keyBits) : m_keyBits(keyBits) {}

  bool init(Key* key, const Data& iv) override;
  size_t update(const uint8_t* source, size_t sourceLength, size_t* consumed,
                uint8_t* destination, size_t capacity) override;
  int32_t finish(uint8_t* destination, size_t capacity) override;

 private:
  const EVP_CIPHER* cipher() const { return m_keyBits == 128 ? EVP_aes_128_cbc() : EVP_aes_256_cbc(); }

  int m_keyBits;
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> m_context;
  bool m_blockHeld = false;
  // Meaningful only while m_blockHeld is true.
  uint8_t m_heldBlock[kBlock] = {};
  size_t m_unusedTail = 0;  // source bytes the last update could not use
};

bool AESCBCDecryptor::init(Key* key, const Data& iv) {
  if (key == nullptr || key->getKeyType() != kKeyTypeSymmetric) return false;
  Data keyBytes = key->getKeyData();
  if (keyBytes.length() * 8 != static_cast<size_t>(m_keyBits) || iv.length() != kBlock) {
    return false;
  }
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
  if (!context ||
      EVP_DecryptInit_ex(context.get(), cipher(), nullptr, keyBytes.data(), iv.data()) != 1) {
    return false;
  }
  // Blocks are decrypted one at a time; the padding is checked by finish.
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  // The object changes only from here on: a failed init keeps the earlier context, held block and
  // tail, unlike AESCBCBlockCipher::init.
  m_context = std::move(context);
  m_blockHeld = false;
  m_unusedTail = 0;
  return true;
}

size_t AESCBCDecryptor::update(const uint8_t* source, size_t sourceLength, size_t* consumed,
                               uint8_t* destination, size_t capacity) {
  size_t used = 0;
  size_t written = 0;
  if (m_context && capacity >= kBlock) {
    // Each round writes out the block held so far and decrypts the next one into its place. With
    // 40 source bytes, room for 32 and nothing held, round one only fills m_heldBlock, round two
    // writes 16 bytes and holds the second block, and the last 8 bytes stop the loop: 32 consumed,
    // 16 written. Room for a block is required even in a round that writes nothing.
    while (sourceLength - used >= kBlock && capacity - written >= kBlock) {
      if (m_blockHeld) {
        std::memcpy(destination + written, m_heldBlock, kBlock);
        written += kBlock;
      }
      int length = 0;
      if (EVP_DecryptUpdate(m_context.get(), m_heldBlock, &length, source + used,
                            static_cast<int>(kBlock)) != 1 ||
          length != static_cast<int>(kBlock)) {
        m_blockHeld = false;
        break;
      }
      m_blockHeld = true;
      used += kBlock;
    }
  }
  // Replaced by each call, not summed, because the caller offers unused bytes again. Whole blocks
  // left over for lack of room count too, so finish fails until a later update has consumed them.
  m_unusedTail = sourceLength - used;
  if (consumed != nullptr) *consumed = used;
  return written;
}

int32_t AESCBCDecryptor::finish(uint8_t* destination, size_t capacity) {
  if (m_unusedTail != 0) return -1;  // the ciphertext does not end on a block boundary
  if (!m_blockHeld) return 0;
  // The last byte gives the padding length, and all the padding bytes must equal it. A block of 11
  // text bytes and five bytes of value 5 gives pad 5 and length 11; a block of sixteen 16s is all
  // padding and gives 0.
  size_t pad = m_heldBlock[kBlock - 1];
  if (pad == 0 || pad > kBlock) return -1;
  for (size_t i = kBlock - pad; i < kBlock; ++i) {
    if (m_heldBlock[i] != pad) return -1;
  }
  size_t length = kBlock - pad;
  if (capacity < length) return -1;
  std::memcpy(destination, m_heldBlock, length);
  // Cleared only on success, so a call refused for too little capacity can be repeated with a
  // larger buffer, and a second finish after a good one answers 0.
  m_blockHeld = false;
  return static_cast<int32_t>(length);
}

// AES-128 keys of another length repeat their bytes end to end and keep the
// first 16.
Data aes128KeyBytes(const Data& keyBytes) {
  size_t length = 0;
  const uint8_t* bytes = keyBytes.data(&length);
  if (length == kAES128KeyLength) return keyBytes;
  uint8_t key[kAES128KeyLength];
  // Five bytes abcde become abcdeabcdeabcdea; a 20-byte key loses its last four. The length must
  // not be zero here, as the modulo would divide by it; createKey turns empty keys away first.
  for (size_t i = 0; i < kAES128KeyLength; ++i) key[i] = bytes[i % length];
  return Data(key, sizeof key);
}

}  // namespace

OpenSSLCryptoProvider::OpenSSLCryptoProvider() {
  // OpenSSL 3 sets itself up on first use and cleans up at exit; loading the
  // tables at once keeps the first digest from paying for it.
  OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS |
                          OPENSSL_INIT_ADD_ALL_DIGESTS,
                      nullptr);
}

Digest* OpenSSLCryptoProvider::createDigest(int kind) {
  const EVP_MD* algorithm = nullptr;
  switch (kind) {
    case kDigestSHA1: algorithm = EVP_sha1(); break;
    case kDigestMD5: algorithm = EVP_md5(); break;
    case kDigestSHA256: algorithm = EVP_sha256(); break;
    case kDigestSHA384: algorithm = EVP_sha384(); break;
    case kDigestSHA512: algorithm = EVP_sha512(); break;
    default: return nullptr;
  }
  EVPDigest* digest = EVPDigest::create(algorithm);
  // withReference dereferences its argument, so a failed create has to be caught before it.
  return digest != nullptr ? withReference(digest) : nullptr;
}

Key* OpenSSLCryptoProvider::createKey(int kind, int format, const Data& keyBytes) {
  if (format != 0 || keyBytes.length() == 0) return nullptr;
  if (kind == kKeyAES128) return withReference(new SymmetricKey(aes128KeyBytes(keyBytes)));
  if (kind == kKeyAES256 && keyBytes.length() == kAES256KeyLength) {
    return withReference(new SymmetricKey(keyBytes));
  }
  return nullptr;
}

StreamDecryptor* OpenSSLCryptoProvider::createStreamDecryptor(int kind) {
  if (kind == kDecryptAES128CBC) return withReference(new AESCBCDecryptor(128));
  if (kind == kDecryptAES256CBC) return withReference(new AESCBCDecryptor(256));
  return nullptr;
}

BlockCipher* OpenSSLCryptoProvider::createBlockCipher(int kind, bool encrypt) {
  if (kind == kBlockAES128CBC) return withReference(new AESCBCBlockCipher(128, encrypt));
  if (kind == kBlockAES256CBC) return withReference(new AESCBCBlockCipher(256, encrypt));
  return nullptr;
}

bool OpenSSLCryptoProvider::randomBytes(uint8_t* destination, size_t length) {
  // RAND_bytes takes an int, so a longer request is refused before the cast could change its
  // value, and the destination stays untouched. Only 1 means success.
  return length <= static_cast<size_t>(INT32_MAX) &&
         RAND_bytes(destination, static_cast<int>(length)) == 1;
}

CryptoProvider* getStaticCryptoProvider() {
  // Constructed once, on the first call, even when several threads arrive together; later calls
  // return the same address.
  static OpenSSLCryptoProvider provider;
  return &provider;
}

void installCryptoProvider() { setCryptoProvider(getStaticCryptoProvider()); }

}  // namespace dp
