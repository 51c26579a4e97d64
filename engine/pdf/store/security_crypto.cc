/*
 * Wraps the platform crypto provider's digests and AES-CBC ciphers in small owning classes, and
 * implements RC4, wiping and byte comparison itself. Digest and cipher objects have to be given
 * back with release(), which the destructors and shaDigest do. A digest the provider lacks raises
 * a runtime error, while AesCipher::create answers with null, so its callers have to test the
 * result. Rc4 and AesCipher carry state from call to call, so input must be fed in stream order.
 */
#include "pdf/store/security_crypto.h"

#include <cstring>

#include "platform/crypto_provider.h"
#include "platform/data_string.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::security {

namespace {

dp::CryptoProvider& provider() { return *dp::getStaticCryptoProvider(); }

// A digest of `kind` from the provider; runtime code 5 when it has none.
dp::Digest* newDigest(int kind) {
  dp::Digest* digest = provider().createDigest(kind);
  if (digest == nullptr) raiseRuntimeError(kUnsupported);
  return digest;
}

// Copies a finished digest out; runtime code 5 when it has another length.
void copyDigest(dp::Digest& digest, uint8_t* out, size_t length) {
  dp::Data result = digest.finish();
  if (result.length() != length) raiseRuntimeError(kUnsupported);
  std::memcpy(out, result.data(), length);
}

}  // namespace

void wipe(void* bytes, size_t length) {
  // The volatile writes are carried out even when the buffer is never read again; a plain memset
  // could be optimized away there.
  volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
  for (size_t i = 0; i < length; ++i) p[i] = 0;
}

bool equalBytes(const uint8_t* a, const uint8_t* b, size_t length) {
  uint8_t difference = 0;
  for (size_t i = 0; i < length; ++i) difference |= static_cast<uint8_t>(a[i] ^ b[i]);
  return difference == 0;
}

Md5::Md5() : m_digest(newDigest(dp::kDigestMD5)) {}

Md5::~Md5() { m_digest->release(); }

void Md5::update(const void* bytes, size_t count) {
  if (count > 0) m_digest->update(dp::Data(bytes, count));
}

void Md5::finish(uint8_t digest[kDigestLength]) {
  copyDigest(*m_digest, digest, kDigestLength);
  // The finished digest is exchanged for a new one so that the same Md5 can be fed again, as
  // rehashFiftyTimes does.
  m_digest->release();
  m_digest = newDigest(dp::kDigestMD5);
}

void shaDigest(const uint8_t* data, size_t length, uint8_t* output, size_t outputLength) {
  // A length other than 32 or 48 selects SHA-512; a length of 20, say, then fails the length check
  // below, because that digest has 64 bytes.
  int kind = outputLength == 32 ? dp::kDigestSHA256 : outputLength == 48 ? dp::kDigestSHA384 : dp::kDigestSHA512;
  dp::Digest* digest = newDigest(kind);
  if (length > 0) digest->update(dp::Data(data, length));
  dp::Data result = digest->finish();
  digest->release();
  if (result.length() != outputLength) raiseRuntimeError(kUnsupported);
  std::memcpy(output, result.data(), outputLength);
}

Rc4::Rc4(const uint8_t* key, size_t length) {
  for (int i = 0; i < 256; ++i) m_state[i] = static_cast<uint8_t>(i);
  if (length == 0) return;
  if (length > 16) length = 16;
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + m_state[i] + key[static_cast<size_t>(i) % length]);
    uint8_t swap = m_state[i];
    m_state[i] = m_state[j];
    m_state[j] = swap;
  }
}

void Rc4::process(const uint8_t* in, uint8_t* out, size_t count) {
  uint8_t i = m_i;
  uint8_t j = m_j;
  for (size_t k = 0; k < count; ++k) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + m_state[i]);
    uint8_t swap = m_state[i];
    m_state[i] = m_state[j];
    m_state[j] = swap;
    out[k] = in[k] ^ m_state[static_cast<uint8_t>(m_state[i] + m_state[j])];
  }
  // The indices are kept so that the next call continues the keystream: two calls of 16 bytes
  // equal one of 32.
  m_i = i;
  m_j = j;
}

std::unique_ptr<AesCipher> AesCipher::create(const uint8_t* key, size_t keyLength, const uint8_t* iv,
                                             size_t ivLength, bool forEncryption) {
  if (ivLength != kBlock || (keyLength != 16 && keyLength != 32)) return nullptr;
  bool wide = keyLength == 32;
  dp::Key* providerKey = provider().createKey(wide ? dp::kKeyAES256 : dp::kKeyAES128, 0,
                                              dp::Data(key, keyLength));
  if (providerKey == nullptr) return nullptr;
  dp::BlockCipher* cipher =
      provider().createBlockCipher(wide ? dp::kBlockAES256CBC : dp::kBlockAES128CBC, forEncryption);
  bool ready = cipher != nullptr && cipher->init(providerKey, dp::Data(iv, ivLength));
  providerKey->release();
  if (!ready) {
    if (cipher != nullptr) cipher->release();
    return nullptr;
  }
  return std::unique_ptr<AesCipher>(new AesCipher(cipher));
}

AesCipher::~AesCipher() {
  wipe(m_held, sizeof m_held);
  m_cipher->release();
}

size_t AesCipher::decrypt(const uint8_t* in, size_t length, uint8_t* out, size_t capacity,
                          bool wholeBlocks) {
  // Bytes after the last whole block are ignored: 40 bytes decrypt as 32, and the caller has to
  // pass the other 8 again with later input.
  size_t blocks = length / kBlock;
  size_t written = 0;
  for (size_t b = 0; b < blocks; ++b) {
    uint8_t plain[kBlock];
    if (!m_cipher->update(in + b * kBlock, kBlock, plain)) break;
    if (wholeBlocks) {
      if (capacity - written < kBlock) break;
      std::memcpy(out + written, plain, kBlock);
      written += kBlock;
      continue;
    }
    // A newer block shows that the held one was not the last, so it goes out unstripped. A first
    // call with 32 bytes writes 16 and holds 16.
    if (m_holding) {
      if (capacity - written < kBlock) break;
      std::memcpy(out + written, m_held, kBlock);
      written += kBlock;
    }
    std::memcpy(m_held, plain, kBlock);
    m_holding = true;
  }
  return written;
}

size_t AesCipher::finish(uint8_t* out, size_t capacity) {
  if (!m_holding) return 0;
  // Cleared first, so a second call writes nothing. A last byte of 5 writes 11 bytes; 16 writes
  // none.
  m_holding = false;
  size_t pad = m_held[kBlock - 1];
  if (pad < 1 || pad > kBlock) return 0;
  size_t length = kBlock - pad;
  if (length > capacity) return 0;
  std::memcpy(out, m_held, length);
  return length;
}

size_t AesCipher::encrypt(const uint8_t* in, size_t length, uint8_t* out, size_t capacity) {
  size_t whole = length / kBlock * kBlock;
  // A short output buffer also rounds down: 40 bytes of room take 32, and the return value tells
  // the caller how much was consumed.
  if (whole > capacity) whole = capacity / kBlock * kBlock;
  if (whole == 0 || !m_cipher->update(in, whole, out)) return 0;
  return whole;
}

}  // namespace quorrin::pdf::security
