/*
 * Derives a byte key from an identifier string and XORs it over the head of a font's bytes. A
 * failed digest yields an empty key, which turns the second step into a pass-through.
 */
#include "epub/font_deobfuscation.h"

#include <algorithm>

#include "foundation/buffer.h"
#include "foundation/buffer_manager.h"
#include "platform/crypto_provider.h"

namespace package {

std::vector<uint8_t> deobfuscationKey(const std::string& uniqueIdentifier) {
  dp::Digest* digest = dp::getStaticCryptoProvider()->createDigest(0);
  if (digest == nullptr) return {};
  for (char c : uniqueIdentifier) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    digest->update(dp::Data(&c, 1));
  }
  dp::Data sum = digest->finish();
  digest->release();
  size_t length = 0;
  const uint8_t* bytes = sum.data(&length);
  return bytes == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(bytes, bytes + length);
}

dp::Data deobfuscateFont(const dp::Data& bytes, const std::vector<uint8_t>& key) {
  if (key.empty() || bytes.isNull()) return bytes;
  size_t length = 0;
  const uint8_t* source = bytes.data(&length);
  uft::Value copy = uft::Buffer::fromBytes(source, static_cast<uint32_t>(length));
  uft::Buffer::pin(copy);
  uint8_t* out = uft::Buffer::writableData(copy);
  size_t masked = std::min(length, kObfuscatedLength);
  // The key wraps: with 20 bytes, out[20] uses key[0] again and out[1039] uses key[19]. The
  // empty-key return above also keeps this modulo from dividing by zero.
  for (size_t i = 0; i < masked; ++i) out[i] ^= key[i % key.size()];
  uft::Buffer::unpin(copy);
  return dp::Data::fromUftBuffer(copy);
}

}  // namespace package
