// AES-CBC decryption of arbitrary ciphertext in arbitrary pieces: the first
// byte picks the key size and the piece length, then come the key, the IV
// and the ciphertext. The decryptor never writes past the room it is given.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/crypto_provider.h"
#include "platform/data_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool aes256 = (data[0] & 1) != 0;
  size_t piece = (data[0] >> 1) + 1;
  size_t keyLength = aes256 ? 32 : 16;
  if (size < 1 + keyLength + 16) return 0;
  dp::CryptoProvider* provider = dp::getStaticCryptoProvider();
  dp::Key* key = provider->createKey(aes256 ? dp::kKeyAES256 : dp::kKeyAES128, 0,
                                     dp::Data(data + 1, keyLength));
  dp::StreamDecryptor* decryptor =
      provider->createStreamDecryptor(aes256 ? dp::kDecryptAES256CBC : dp::kDecryptAES128CBC);
  if (key == nullptr || decryptor == nullptr) abort();
  if (!decryptor->init(key, dp::Data(data + 1 + keyLength, 16))) abort();
  const uint8_t* cipher = data + 1 + keyLength + 16;
  size_t left = size - 1 - keyLength - 16;
  std::vector<uint8_t> pending;
  size_t written = 0;
  while (left > 0 || !pending.empty()) {
    size_t take = left < piece ? left : piece;
    pending.insert(pending.end(), cipher, cipher + take);
    cipher += take;
    left -= take;
    // An exact-size destination: ASan sees any write past it.
    std::vector<uint8_t> out(pending.size() + 16);
    size_t consumed = 0;
    written += decryptor->update(pending.data(), pending.size(), &consumed, out.data(), out.size());
    if (consumed > pending.size()) abort();
    pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(consumed));
    if (left == 0 && consumed == 0) break;
  }
  std::vector<uint8_t> last(16);
  int32_t tail = decryptor->finish(last.data(), last.size());
  if (tail > 16) abort();
  (void)written;
  decryptor->release();
  key->release();
  return 0;
}
