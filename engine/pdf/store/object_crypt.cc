/*
 * Derives a key for one PDF object from the file key and uses it to decrypt strings in place, to
 * put decrypting sources on top of stream chains, and to encrypt data for writing. The constructor
 * settles one method for strings and one for streams; a Crypt filter can name another for a single
 * stream. Both directions get their key from objectKey(), and the none and identity methods leave
 * data as it is. The stream sources copy the key, so they can start over without the ObjectCrypt
 * that made them.
 */
#include "pdf/store/object_crypt.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "pdf/store/decode_stream.h"
#include "pdf/store/security_crypto.h"
#include "platform/crypto_provider.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::security {

using store::Dictionary;
using store::Object;
using store::ObjectType;

namespace {

constexpr size_t kBlock = AesCipher::kBlock;

// RC4 over the raw data, continuing one keystream across blocks.
class Rc4StreamSource final : public filters::DecodeStream {
 public:
  Rc4StreamSource(BlockStream& upstream, const uint8_t* key, size_t length)
      : DecodeStream(upstream), m_keyLength(length), m_rc4(key, length) {
    // The copy lets resetState() rebuild the cipher after wrap() has wiped its own buffer.
    // `length` must not exceed the 32 bytes of m_key.
    std::memcpy(m_key, key, length);
  }
  ~Rc4StreamSource() override { wipe(m_key, sizeof m_key); }

 protected:
  size_t decode(uint8_t* out, size_t capacity) override {
    if (inputLeft() == 0 && !fetchInput()) return 0;
    // RC4 gives one byte out for each byte in, so the smaller of room and input decides. Input
    // that does not fit stays at m_input for the next call.
    size_t count = std::min(capacity, inputLeft());
    m_rc4.process(m_input, out, count);
    m_input += count;
    return count;
  }
  // The keystream depends on how many bytes went before, so a restart needs a new cipher state
  // made from the key.
  void resetState() override { m_rc4 = Rc4(m_key, m_keyLength); }

 private:
  uint8_t m_key[32] = {};
  size_t m_keyLength;
  Rc4 m_rc4;
};

// AES-CBC over the raw data: the first 16 bytes are the IV; the last block
// loses its padding. A stream shorter than an IV gives no data.
class AesStreamSource final : public filters::DecodeStream {
 public:
  AesStreamSource(BlockStream& upstream, const uint8_t* key, size_t length)
      : DecodeStream(upstream), m_keyLength(length) {
    std::memcpy(m_key, key, length);
  }
  ~AesStreamSource() override { wipe(m_key, sizeof m_key); }

 protected:
  size_t decode(uint8_t* out, size_t capacity) override {
    // The call that finishes the cipher may still return bytes, so the end is reported by the call
    // after it.
    if (m_done) {
      setEnd();
      return 0;
    }
    // Gather whole blocks (the IV first), crossing upstream blocks.
    while (m_gathered < sizeof m_gather) {
      if (inputLeft() == 0 && !fetchInput()) break;
      size_t take = std::min(inputLeft(), sizeof m_gather - m_gathered);
      std::memcpy(m_gather + m_gathered, m_input, take);
      m_input += take;
      m_gathered += take;
    }
    // A buffer filled exactly does not count as exhausted. For a 512-byte stream the first call
    // takes the 16-byte IV and decrypts 496 bytes; the second gathers nothing, sees the end and
    // calls finish().
    bool exhausted = m_gathered < sizeof m_gather;
    m_end = false;  // the end of the input is not the end of the output yet
    size_t used = 0;
    if (!m_cipher) {
      if (m_gathered < kBlock) {
        m_done = true;
        setEnd();
        return 0;
      }
      m_cipher = AesCipher::create(m_key, m_keyLength, m_gather, kBlock, false);
      if (!m_cipher) raiseRuntimeError(kUnsupported);
      used = kBlock;
    }
    // With 40 bytes gathered on the first call, `used` is 16 and 24 bytes remain, so `whole` is 16
    // and 8 bytes are left undecrypted.
    size_t whole = (m_gathered - used) / kBlock * kBlock;
    // `capacity` is a whole output block of the base: room for every gathered block.
    size_t written = m_cipher->decrypt(m_gather + used, whole, out, capacity, false);
    used += whole;
    // A full buffer is 32 blocks and leaves nothing over; only the short last gather can leave up
    // to 15 bytes. The ranges may overlap, hence memmove.
    std::memmove(m_gather, m_gather + used, m_gathered - used);
    m_gathered -= used;
    if (exhausted) {
      written += m_cipher->finish(out + written, capacity - written);
      m_done = true;
    }
    return written;
  }
  // finish() can still add output once the input has run out, so decode() marks the end itself
  // through m_done.
  [[nodiscard]] bool endsWithInput() const override { return false; }
  void resetState() override {
    // Without a cipher the next decode() takes the first 16 bytes it gathers as the IV again,
    // which is right only when the upstream starts over too.
    m_cipher.reset();
    m_gathered = 0;
    m_done = false;
  }

 private:
  uint8_t m_key[32] = {};
  size_t m_keyLength;
  std::unique_ptr<AesCipher> m_cipher;
  // The size must stay a multiple of the block size, or full buffers would leave partial blocks
  // between calls.
  uint8_t m_gather[512] = {};
  size_t m_gathered = 0;
  bool m_done = false;
};

// An unknown name gives kMethodNone, which cryptFilterMethod() turns into an unsupported error
// instead of passing the data through.
int32_t methodOfName(std::string_view method) {
  if (method == "V2") return kMethodRc4;
  if (method == "AESV2") return kMethodAes128;
  if (method == "AESV3") return kMethodAes256;
  return kMethodNone;
}

}  // namespace

ObjectCrypt::ObjectCrypt(const Dictionary* encrypt, const uint8_t* fileKey, size_t fileKeyLength,
                         int32_t version, store::Reference reference)
    : m_cryptFilters(encrypt != nullptr),
      m_fileKeyLength(std::min(fileKeyLength, sizeof m_fileKey)), m_version(version),
      m_reference(reference) {
  std::memcpy(m_fileKey, fileKey, m_fileKeyLength);
  // Without an encryption dictionary both methods keep their RC4 defaults.
  if (encrypt == nullptr) return;
  // This must come before the look-ups below, since methodOf and cryptFilterMethod() read
  // m_encrypt.
  m_encrypt.emplace(*encrypt);
  auto methodOf = [&](std::string_view key) {
    Object name = m_encrypt->get(key);
    // A missing "StmF" or "StrF" means the data is left unchanged, while an entry that is not a
    // name is malformed.
    if (name.isNull()) return static_cast<int32_t>(kMethodNone);
    if (!name.is(ObjectType::kName)) raiseMalformedData();
    return cryptFilterMethod(name.nameText());
  };
  m_streamMethod = methodOf("StmF");
  m_stringMethod = methodOf("StrF");
}

ObjectCrypt::~ObjectCrypt() { wipe(m_fileKey, sizeof m_fileKey); }

// Needs m_encrypt to be set, except for "Identity", which is answered before "CF" is looked up and
// so needs no entry there.
int32_t ObjectCrypt::cryptFilterMethod(std::string_view name) const {
  if (name == "Identity") return kMethodIdentity;
  Object filters = m_encrypt->get("CF");
  if (!filters.is(ObjectType::kDictionary)) raiseMalformedData();
  Object filter = Dictionary(filters).get(name);
  if (!filter.is(ObjectType::kDictionary)) raiseMalformedData();
  Object method = Dictionary(filter).get("CFM");
  if (!method.isNull() && !method.is(ObjectType::kName)) raiseMalformedData();
  int32_t code = method.isNull() ? kMethodNone : methodOfName(method.nameText());
  if (code == kMethodNone) raiseRuntimeError(kUnsupported);
  return code;
}

// Version 5 and AES-256 use the file key itself for every object. Otherwise the key is an MD5
// digest over the file key and the object's number and generation, so it differs between objects.
size_t ObjectCrypt::objectKey(int32_t method, uint8_t key[32]) const {
  if (m_version == 5 || method == kMethodAes256) {
    std::memcpy(key, m_fileKey, m_fileKeyLength);
    return m_fileKeyLength;
  }
  // Each method gets the key of its own: AES-128 keys carry the "sAlT" bytes.
  Md5 md5;
  md5.update(m_fileKey, m_fileKeyLength);
  const uint32_t number = static_cast<uint32_t>(m_reference.number);
  const uint32_t generation = static_cast<uint32_t>(m_reference.generation);
  // Low bytes come first: three of the number, two of the generation. Object 258, generation 0
  // gives 2, 1, 0, 0, 0.
  const uint8_t suffix[9] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                             static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(generation),
                             static_cast<uint8_t>(generation >> 8), 's', 'A', 'l', 'T'};
  md5.update(suffix, method == kMethodAes128 ? 9 : 5);
  uint8_t digest[16];
  md5.finish(digest);
  // A 5-byte file key gives a 10-byte object key; from 11 bytes on, the full 16 bytes of the
  // digest are used.
  size_t length = std::min<size_t>(m_fileKeyLength + 5, 16);
  std::memcpy(key, digest, length);
  wipe(digest, sizeof digest);
  return length;
}

size_t ObjectCrypt::decryptInPlace(uint8_t* data, size_t length) {
  if (m_stringMethod == kMethodNone || m_stringMethod == kMethodIdentity) return length;
  uint8_t key[32];
  size_t keyLength = objectKey(m_stringMethod, key);
  if (m_stringMethod == kMethodRc4) {
    Rc4 rc4(key, keyLength);
    wipe(key, sizeof key);
    rc4.process(data, data, length);
    return length;
  }
  // The string's first 16 bytes are its IV. A null cipher means either a shorter string, answered
  // below as empty, or a cipher that could not be created, which raises.
  std::unique_ptr<AesCipher> aes =
      length >= kBlock ? AesCipher::create(key, keyLength, data, kBlock, false) : nullptr;
  wipe(key, sizeof key);
  if (!aes) {
    if (length < kBlock) return 0;  // not even a whole IV
    raiseRuntimeError(kUnsupported);
  }
  // AES output goes to a buffer of its own and is copied back over the string, while RC4 above
  // works directly in place.
  std::vector<uint8_t> plain(AesCipher::outputSize(length));
  size_t written = aes->decrypt(data + kBlock, length - kBlock, plain.data(), plain.size(), false);
  written += aes->finish(plain.data() + written, plain.size() - written);
  std::memcpy(data, plain.data(), written);
  wipe(plain.data(), plain.size());
  return written;
}

// Replaces `chain` with a source that reads from the old one, so later reads through `chain` give
// decrypted data.
void ObjectCrypt::wrap(RCPtr<BlockStream>& chain, int32_t method) {
  if (method == kMethodNone || method == kMethodIdentity) return;
  uint8_t key[32];
  size_t keyLength = objectKey(method, key);
  AppContext& context = chain->context();
  if (method == kMethodRc4) {
    chain = RCPtr<BlockStream>::adopt(context, constructInBlock<Rc4StreamSource>(context, *chain, key, keyLength));
  } else {
    chain = RCPtr<BlockStream>::adopt(context, constructInBlock<AesStreamSource>(context, *chain, key, keyLength));
  }
  wipe(key, sizeof key);
}

void ObjectCrypt::wrapStream(RCPtr<BlockStream>& chain) { wrap(chain, m_streamMethod); }

void ObjectCrypt::wrapCryptFilter(RCPtr<BlockStream>& chain, const Object& parameters) {
  // m_encrypt is empty in this case, and cryptFilterMethod() below would read it.
  if (!m_cryptFilters) raiseRuntimeError(kLimitExceeded);
  if (!parameters.is(ObjectType::kDictionary)) return;
  Object name = Dictionary(parameters).get("Name");
  if (name.isNull()) return;
  if (!name.is(ObjectType::kName)) raiseMalformedData();
  wrap(chain, cryptFilterMethod(name.nameText()));
}

// RC4 output is as long as the input. AES output is the IV followed by the encrypted, padded data,
// the layout that decryptInPlace() and AesStreamSource expect.
std::string ObjectCrypt::encrypt(const uint8_t* data, size_t length, int32_t method) {
  std::string out;
  if (method == kMethodNone || method == kMethodIdentity) {
    out.assign(reinterpret_cast<const char*>(data), length);
    return out;
  }
  uint8_t key[32];
  size_t keyLength = objectKey(method, key);
  if (method == kMethodRc4) {
    out.resize(length);
    Rc4 rc4(key, keyLength);
    wipe(key, sizeof key);
    rc4.process(data, reinterpret_cast<uint8_t*>(out.data()), length);
    return out;
  }
  uint8_t iv[kBlock];
  // A new IV for each call makes equal plaintexts under one key encrypt differently.
  if (!dp::getStaticCryptoProvider()->randomBytes(iv, sizeof iv)) raiseRuntimeError(kUnsupported);
  std::unique_ptr<AesCipher> aes = AesCipher::create(key, keyLength, iv, kBlock, true);
  wipe(key, sizeof key);
  if (!aes) raiseRuntimeError(kUnsupported);
  // PKCS #7 padding: 1 to 16 bytes, each holding the count.
  size_t padding = kBlock - length % kBlock;
  // 20 bytes get 12 of padding and give 48 bytes with the IV. 16 bytes get a whole extra block and
  // also give 48.
  std::vector<uint8_t> padded(length + padding, static_cast<uint8_t>(padding));
  if (length > 0) std::memcpy(padded.data(), data, length);
  out.resize(kBlock + padded.size());
  std::memcpy(out.data(), iv, kBlock);
  // The input is already whole blocks, so the full length must come out of this one call; any
  // other count raises.
  if (aes->encrypt(padded.data(), padded.size(), reinterpret_cast<uint8_t*>(out.data()) + kBlock,
                   padded.size()) != padded.size()) {
    raiseRuntimeError(kUnsupported);
  }
  wipe(padded.data(), padded.size());
  return out;
}

// Under AES even an empty string grows to 32 bytes: the IV and one block of padding.
std::string ObjectCrypt::encryptString(const uint8_t* data, size_t length) {
  return encrypt(data, length, m_stringMethod);
}

std::string ObjectCrypt::encryptStreamData(const uint8_t* data, size_t length) {
  return encrypt(data, length, m_streamMethod);
}

}  // namespace quorrin::pdf::security
