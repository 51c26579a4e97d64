/*
 * These tests check a crypto provider against published vectors and against its rules for bad
 * input. Objects come from the static provider as counted references, which Ref releases, and
 * bytes travel as hex text through fromHex and toHex so that results compare as strings. Ciphers
 * follow one order: create a key, create the cipher or decryptor, init with key and IV, update,
 * and for the stream decryptor a closing finish. Most decryptor cases go through decrypt, which
 * plays a caller feeding pieces; one test drives the calls by hand to pin down how many bytes each
 * call consumes and writes.
 */
#include "platform/crypto_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/provider_slots.h"

namespace {

// Each pair of digits becomes one byte, so "7f" gives 127. The bound i + 1 < size drops an odd
// last digit instead of reading past the end, and std::stoi throws if a pair does not begin with a
// hex digit.
std::vector<uint8_t> fromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The high four bits come first: 0x2b gives 2 and 11, written "2b". The digits are lower case, so
// expected strings must be lower case too.
std::string toHex(const dp::Data& data) {
  static const char kDigits[] = "0123456789abcdef";
  size_t length = 0;
  const uint8_t* bytes = data.data(&length);
  std::string hex;
  for (size_t i = 0; i < length; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  return hex;
}

dp::Data dataOf(const std::vector<uint8_t>& bytes) { return dp::Data(bytes.data(), bytes.size()); }

dp::CryptoProvider* provider() { return dp::getStaticCryptoProvider(); }

// Releases a reference-counted crypto object at scope exit.
template <class T>
struct Ref {
  // Takes over the reference that a create call returned, without adding one. Null is accepted, so
  // a result can be wrapped first and checked through p afterwards.
  explicit Ref(T* object) : p(object) {}
  ~Ref() {
    if (p != nullptr) p->release();
  }
  // A copy would release the same reference a second time, hence no copying.
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return p; }
  T* p;
};

// The published SHA-1 examples (FIPS 180 and RFC 3174).
TEST(CryptoProviderTest, SHA1MatchesPublishedDigests) {
  struct Case {
    std::string input;
    int repeat;
    const char* digest;
  };
  const Case kCases[] = {
      {"", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000, 'a'), 1000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.digest);
    Ref<dp::Digest> digest(provider()->createDigest(dp::kDigestSHA1));
    ASSERT_NE(digest.p, nullptr);
    EXPECT_EQ(digest->interfaceId(), 10);
    // The empty message skips update altogether, so finish has to work on a digest that was never
    // fed. The last case feeds 1000 bytes 1000 times, a million in all; as 1000 is 15 * 64 + 40,
    // the 64-byte SHA-1 blocks straddle the updates and the digest must carry a partial block
    // over.
    for (int i = 0; i < c.repeat && !c.input.empty(); ++i) {
      digest->update(dp::Data(c.input.data(), c.input.size()));
    }
    EXPECT_EQ(toHex(digest->finish()), c.digest);
  }
  // An unknown kind gives null rather than some default digest.
  EXPECT_EQ(provider()->createDigest(99), nullptr);
}

// MD5 (RFC 1321) and SHA-2 (FIPS 180) of "abc" and of the empty message.
TEST(CryptoProviderTest, MD5AndSHA2MatchPublishedDigests) {
  struct Case {
    int kind;
    const char* input;
    const char* digest;
  };
  const Case kCases[] = {
      {dp::kDigestMD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {dp::kDigestMD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {dp::kDigestSHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {dp::kDigestSHA384, "abc",
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
      {dp::kDigestSHA512, "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
       "454d4423643ce80e2a9ac94fa54ca49f"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.digest);
    Ref<dp::Digest> digest(provider()->createDigest(c.kind));
    ASSERT_NE(digest.p, nullptr);
    // Unlike the SHA-1 test, the empty message does go through update here, as a zero length with
    // a non-null pointer, and must leave the digest unchanged.
    digest->update(dp::Data(c.input, std::char_traits<char>::length(c.input)));
    EXPECT_EQ(toHex(digest->finish()), c.digest);
  }
}

// NIST SP 800-38A F.2.1 (AES-128-CBC) both ways, block by block.
TEST(CryptoProviderTest, BlockCipherEncryptsAndDecryptsWithoutPadding) {
  std::vector<uint8_t> key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
  std::vector<uint8_t> iv = fromHex("000102030405060708090a0b0c0d0e0f");
  std::vector<uint8_t> plain =
      fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  const std::string cipherHex = "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2";
  Ref<dp::Key> aesKey(provider()->createKey(dp::kKeyAES128, 0, dataOf(key)));
  // One key object serves both directions; the flag given to createBlockCipher picks the
  // direction, and a new cipher is made for each.
  for (bool encrypt : {true, false}) {
    Ref<dp::BlockCipher> cipher(provider()->createBlockCipher(dp::kBlockAES128CBC, encrypt));
    ASSERT_NE(cipher.p, nullptr);
    uint8_t out[32];
    EXPECT_FALSE(cipher->update(plain.data(), 16, out));  // not initialised
    ASSERT_TRUE(cipher->init(aesKey.p, dataOf(iv)));
    std::vector<uint8_t> in = encrypt ? plain : fromHex(cipherHex);
    ASSERT_TRUE(cipher->update(in.data(), 16, out));
    // There is no init between the two blocks. CBC mixes the previous ciphertext block into the
    // next one, so a cipher that went back to the IV here would get the second half wrong.
    ASSERT_TRUE(cipher->update(in.data() + 16, 16, out + 16));  // the chain goes on
    EXPECT_EQ(toHex(dp::Data(out, 32)), encrypt ? cipherHex : toHex(dataOf(plain)));
    // A length that is not a multiple of 16 is refused, since this cipher neither pads nor
    // buffers.
    EXPECT_FALSE(cipher->update(in.data(), 15, out));
  }
  EXPECT_EQ(provider()->createBlockCipher(7, true), nullptr);
  uint8_t random[32] = {};
  // Random bytes have no expected value, so just the success of the call is checked.
  EXPECT_TRUE(provider()->randomBytes(random, sizeof random));
}

TEST(CryptoProviderTest, KeysKeepTheirLengthRules) {
  // AES-128 repeats a short key end to end: five bytes three times and the
  // first once more.
  const uint8_t kFive[] = {1, 2, 3, 4, 5};
  Ref<dp::Key> shortKey(provider()->createKey(dp::kKeyAES128, 0, dp::Data(kFive, 5)));
  ASSERT_NE(shortKey.p, nullptr);
  EXPECT_EQ(shortKey->getKeyBits(), 128);
  EXPECT_EQ(shortKey->getKeyType(), 0);
  EXPECT_EQ(toHex(shortKey->getKeyData()), "01020304050102030405010203040501");

  std::vector<uint8_t> long40(40, 7);
  // Extra key bytes do not enlarge the key: 40 bytes still report 128 bits, not 320.
  Ref<dp::Key> longKey(provider()->createKey(dp::kKeyAES128, 0, dataOf(long40)));
  EXPECT_EQ(longKey->getKeyBits(), 128);

  std::vector<uint8_t> k16(16, 1), k32(32, 2);
  Ref<dp::Key> key256(provider()->createKey(dp::kKeyAES256, 0, dataOf(k32)));
  EXPECT_EQ(key256->getKeyBits(), 256);
  // Repeating a short key is for AES-128: 16 bytes are refused for AES-256. The next lines expect
  // null for a second argument of 1, for an unknown kind and for an empty key, which has nothing
  // to repeat.
  EXPECT_EQ(provider()->createKey(dp::kKeyAES256, 0, dataOf(k16)), nullptr);
  EXPECT_EQ(provider()->createKey(dp::kKeyAES128, 1, dataOf(k16)), nullptr);
  EXPECT_EQ(provider()->createKey(2, 0, dataOf(k16)), nullptr);
  EXPECT_EQ(provider()->createKey(dp::kKeyAES128, 0, dp::Data()), nullptr);
}

// Decrypts a whole ciphertext in pieces of `step` bytes, offering the bytes
// an update leaves back again with the next piece, as callers do.
struct Decrypted {
  std::string text;
  int32_t finish;
};

// The same kind goes to createKey and createStreamDecryptor, so this relies on the key and
// decryptor constants of one key size being equal. Bytes that update does not consume stay in
// pending and lead the next piece. With a step of 7, pending grows to 7, 14 and 21; then 16 are
// consumed and 5 remain.
Decrypted decrypt(int kind, const std::string& keyHex, const std::string& ivHex,
                  const std::string& cipherHex, size_t step) {
  std::vector<uint8_t> key = fromHex(keyHex), iv = fromHex(ivHex), cipher = fromHex(cipherHex);
  Ref<dp::Key> k(provider()->createKey(kind, 0, dataOf(key)));
  Ref<dp::StreamDecryptor> d(provider()->createStreamDecryptor(kind));
  // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
  // function that returns one.
  EXPECT_TRUE(d->init(k.p, dataOf(iv)));
  std::string out;
  std::vector<uint8_t> pending;
  size_t position = 0;
  uint8_t buffer[64];
  while (position < cipher.size()) {
    size_t take = std::min(step, cipher.size() - position);
    pending.insert(pending.end(), cipher.begin() + position, cipher.begin() + position + take);
    position += take;
    size_t consumed = 0;
    // Consumed and written may differ: the newest whole block counts as consumed but is held back,
    // because it may turn out to be the padded last one.
    size_t written = d->update(pending.data(), pending.size(), &consumed, buffer, sizeof buffer);
    EXPECT_EQ(consumed % 16, 0u);
    out.append(reinterpret_cast<char*>(buffer), written);
    pending.erase(pending.begin(), pending.begin() + consumed);
  }
  // The result is a byte count, or -1 on failure. Zero is a success that adds no text, so text is
  // appended for positive values alone.
  int32_t last = d->finish(buffer, sizeof buffer);
  if (last > 0) out.append(reinterpret_cast<char*>(buffer), last);
  return {out, last};
}

const char kKey128[] = "2b7e151628aed2a6abf7158809cf4f3c";
const char kKey256[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const char kIV[] = "000102030405060708090a0b0c0d0e0f";
const char kFox[] = "The quick brown fox jumps over the lazy dog";

TEST(CryptoProviderTest, AESCBCDecryptsPaddedCiphertexts) {
  // Made with: printf '%s' "$text" | openssl enc -aes-<bits>-cbc -K <key> -iv <iv>
  struct Case {
    int kind;
    const char* key;
    const char* cipher;
    const char* plain;
  };
  // The fox text has 43 bytes, which is two blocks and 11 bytes, so 5 bytes of padding bring its
  // ciphertext to 48.
  const Case kCases[] = {
      {dp::kDecryptAES128CBC, kKey128,
       "bd13204f67d8167f20211c99b0a7cc0506d5c703eafb01a7d0473b5cc999aaa24dc316ca580592ee0001df0bdbf4d33a",
       kFox},
      {dp::kDecryptAES256CBC, kKey256,
       "993f48c817946d0ccba1d7c53813cf8441e613d2cb47645dc1825884add9b9c9b0b2a3596ecd601df726bbaa5c087b72",
       kFox},
      // A whole block of padding: finish writes nothing.
      {dp::kDecryptAES128CBC, kKey128,
       "64768548007aef9f3d258e5c34cdc21bde0a1268436e159434fc21de3696d928", "0123456789abcdef"},
      // The five-byte key "hello" repeated to "hellohellohelloh".
      {dp::kDecryptAES128CBC, "68656c6c6f", "c92af240420ba3282a331c400609188d", "hello"},
  };
  for (const Case& c : kCases) {
    // The steps cover a piece below one block, exactly one block, one block with a remainder, and
    // more than the longest ciphertext here, which then arrives in one call.
    for (size_t step : {size_t{7}, size_t{16}, size_t{20}, size_t{64}}) {
      SCOPED_TRACE(std::string(c.plain) + " step " + std::to_string(step));
      Decrypted result = decrypt(c.kind, c.key, kIV, c.cipher, step);
      EXPECT_EQ(result.text, c.plain);
      // Zero is allowed for the case whose last block is nothing but padding.
      EXPECT_GE(result.finish, 0);
    }
  }
}

// NIST SP 800-38A, F.2.2 and F.2.6: the vectors carry no padding, so every
// block but the held last one comes out of update, and finish refuses the
// last block's "padding".
TEST(CryptoProviderTest, AESCBCMatchesNISTBlocksAndRefusesBadPadding) {
  // These are three of the four plaintext blocks: 64 bytes of ciphertext give 48 bytes from
  // update, and the fourth block stays held until finish rejects it.
  const std::string kPlain =
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52ef";
  struct Case {
    int kind;
    const char* key;
    const char* cipher;
  };
  const Case kCases[] = {
      {dp::kDecryptAES128CBC, kKey128,
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e22229516"
       "3ff1caa1681fac09120eca307586e1a7"},
      {dp::kDecryptAES256CBC, kKey256,
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461"
       "b2eb05e2c39be9fcda6c19078c6a9d1b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    Decrypted result = decrypt(c.kind, c.key, kIV, c.cipher, 64);
    EXPECT_EQ(toHex(dp::Data(result.text.data(), result.text.size())), kPlain);
    EXPECT_EQ(result.finish, -1);
  }
}

TEST(CryptoProviderTest, DecryptorKeepsTheLastBlockBack) {
  std::vector<uint8_t> key = fromHex(kKey128), iv = fromHex(kIV);
  std::vector<uint8_t> cipher = fromHex(
      "bd13204f67d8167f20211c99b0a7cc0506d5c703eafb01a7d0473b5cc999aaa24dc316ca580592ee0001df0bdbf4d33a");
  Ref<dp::Key> k(provider()->createKey(dp::kKeyAES128, 0, dataOf(key)));
  Ref<dp::StreamDecryptor> d(provider()->createStreamDecryptor(dp::kDecryptAES128CBC));
  uint8_t out[48];
  // Starting from 99 means that the zeros expected below must have been written by an update.
  size_t consumed = 99;
  EXPECT_EQ(d->update(cipher.data(), 32, &consumed, out, 32), 0u) << "not initialised";
  ASSERT_TRUE(d->init(k.p, dataOf(iv)));

  // Below one block of source or of room: nothing happens.
  EXPECT_EQ(d->update(cipher.data(), 15, &consumed, out, 48), 0u);
  EXPECT_EQ(consumed, 0u);
  EXPECT_EQ(d->update(cipher.data(), 32, &consumed, out, 15), 0u);
  EXPECT_EQ(consumed, 0u);
  // 20 bytes: one block used, held back; 4 left for the next call.
  EXPECT_EQ(d->update(cipher.data(), 20, &consumed, out, 48), 0u);
  EXPECT_EQ(consumed, 16u);
  // The rest: the first two blocks come out, the third is held.
  EXPECT_EQ(d->update(cipher.data() + 16, 32, &consumed, out, 48), 32u);
  EXPECT_EQ(consumed, 32u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 32), std::string(kFox, 32));
  // A finish that fails for lack of room must keep the held block, as the next call with 16 bytes
  // of room still gets the text.
  EXPECT_EQ(d->finish(out, 4), -1) << "11 bytes do not fit in 4";
  EXPECT_EQ(d->finish(out, 16), 11);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 11), std::string(kFox + 32));

  // Wrong keys and IVs.
  std::vector<uint8_t> k32(32, 1), iv8(8, 0);
  // A 256-bit key does not fit an AES-128 decryptor, the IV must be a whole 16-byte block, and a
  // null key is refused. Each failure shows in the result of init.
  Ref<dp::Key> key256(provider()->createKey(dp::kKeyAES256, 0, dataOf(k32)));
  EXPECT_FALSE(d->init(key256.p, dataOf(iv)));
  EXPECT_FALSE(d->init(k.p, dataOf(iv8)));
  EXPECT_FALSE(d->init(nullptr, dataOf(iv)));
  EXPECT_EQ(provider()->createStreamDecryptor(2), nullptr);
}

TEST(CryptoProviderTest, CiphertextNotEndingOnABlockIsReported) {
  // This is the fox ciphertext without its last byte, 47 bytes. Update consumes 32, and the other
  // 15 stay in pending, which decrypt does not hand to finish. The block then held decrypts to
  // "fox jumps over t", whose last byte 0x74, or 116, is no valid padding length for a 16-byte
  // block.
  Decrypted result = decrypt(
      dp::kDecryptAES128CBC, kKey128, kIV,
      "bd13204f67d8167f20211c99b0a7cc0506d5c703eafb01a7d0473b5cc999aaa24dc316ca580592ee0001df0bdbf4d3",
      64);
  EXPECT_EQ(result.finish, -1);
  // The second whole block stays held: it may be the padded last one.
  EXPECT_EQ(result.text, std::string(kFox, 16));
}

TEST(CryptoProviderTest, InstallFillsTheSlot) {
  // The slot belongs to the process and is not emptied afterwards, so tests that run later in it
  // find the provider installed.
  dp::installCryptoProvider();
  EXPECT_EQ(dp::getCryptoProvider(), dp::getStaticCryptoProvider());
  EXPECT_EQ(dp::getCryptoProvider()->interfaceId(), 9);
}

}  // namespace
