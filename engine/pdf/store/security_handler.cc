/*
 * Chooses the security handler for a document from the trailer's "Encrypt" dictionary and, for the
 * Standard handler, turns a password into the file key used for decryption. The constructor fixes
 * revision, version and key length; authenticateText then converts the password, and authenticate
 * tries it as owner and as user password. Revisions 2 to 4 derive the key with MD5 and check it
 * with RC4, while revisions 5 and 6 unwrap a stored key with SHA-2 and AES. The key is kept in
 * m_fileKey, so authentication has to run before createDecryptors.
 */
#include "pdf/store/security_handler.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pdf/store/password_text.h"
#include "pdf/store/security_crypto.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::security {

using store::Array;
using store::Dictionary;
using store::Object;
using store::ObjectType;

const uint8_t passwordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41,
                                     0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
                                     0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80,
                                     0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

namespace {

// An optional name entry; runtime code 2 for another type.
std::optional<std::string_view> optionalName(const Dictionary& dictionary, std::string_view key) {
  Object value = dictionary.get(key);
  if (value.isNull()) return std::nullopt;
  if (!value.is(ObjectType::kName)) raiseMalformedData();
  // Names live in the heap of the dictionary's object, which outlives this view.
  return value.nameText();
}

// True when a crypt filter of "CF" protects the document itself (its
// "AuthEvent" absent, "DocOpen" or "EFOpen").
bool opensWithDocument(const Dictionary& filter) {
  std::optional<std::string_view> event = optionalName(filter, "AuthEvent");
  return !event || *event == "DocOpen" || *event == "EFOpen";
}

// Whether any crypt filter of a non-empty "CF" opens with the document.
bool cryptFiltersNeedPassword(const Dictionary& encrypt) {
  Object filters = encrypt.get("CF");
  if (!filters.is(ObjectType::kDictionary)) return false;
  bool needed = false;
  Dictionary(filters).forEach([&](std::string_view, const Object& value) {
    if (!value.is(ObjectType::kDictionary)) raiseMalformedData();
    if (opensWithDocument(Dictionary(value))) needed = true;
  });
  return needed;
}

bool isIdentityOrAbsent(const Dictionary& encrypt, std::string_view key) {
  std::optional<std::string_view> name = optionalName(encrypt, key);
  return !name || *name == "Identity";
}

// The padded password of revisions 2 to 4: up to 32 password bytes, then the
// padding string.
void padPassword(const uint8_t* password, size_t length, uint8_t padded[32]) {
  // A 5-byte password gets the first 27 padding bytes, an empty one all 32, and one of 32 bytes or
  // more gets none.
  length = std::min<size_t>(length, 32);
  if (length > 0) std::memcpy(padded, password, length);
  std::memcpy(padded + length, passwordPadding, 32 - length);
}

// Revisions 3 and 4 hash the first `n` digest bytes 50 times more.
void rehashFiftyTimes(Md5& md5, uint8_t digest[16], size_t n) {
  for (int round = 0; round < 50; ++round) {
    md5.update(digest, n);
    md5.finish(digest);
  }
}

// The twenty RC4 passes of revisions 3 and 4 over `data`, pass i keyed by
// the `n` key bytes XOR i: i = 0 to 19 encrypts, 19 down to 0 decrypts.
void rc4TwentyPasses(const uint8_t* key, size_t n, uint8_t* data, size_t length, bool decrypt) {
  uint8_t roundKey[16];
  for (int pass = 0; pass < 20; ++pass) {
    const int i = decrypt ? 19 - pass : pass;
    for (size_t k = 0; k < n; ++k) roundKey[k] = static_cast<uint8_t>(key[k] ^ i);
    // Each pass needs a fresh Rc4, since a shared one would go on from the previous pass's
    // keystream position.
    Rc4 rc4(roundKey, n);
    rc4.process(data, data, length);
  }
  wipe(roundKey, sizeof roundKey);
}

}  // namespace

// A document with unsupported encryption still gets a handler; the error comes only when
// decryptors are asked for.
ObjectCrypt* UnsupportedHandler::createDecryptors(store::Reference) {
  raiseRuntimeError(kLimitExceeded);
}

StandardSecurityHandler::StandardSecurityHandler(store::Store& store, const Dictionary& encrypt)
    : m_store(store), m_encrypt(encrypt) {
  Object revision = encrypt.get("R");
  if (revision.isNull()) raiseRuntimeError(kUnsupported);
  if (!revision.is(ObjectType::kInteger)) raiseMalformedData();
  m_revision = revision.integerValue();
  if (m_revision < 2 || m_revision > 6) raiseRuntimeError(kUnsupported);
  // Revision 2 always has a 40-bit key here, so "Length" and "V" are not read.
  if (m_revision == 2) {
    m_version = 2;
    m_keyLength = 5;
    return;
  }
  Object length = encrypt.get("Length");
  int32_t bits = 40;
  if (!length.isNull()) {
    if (!length.is(ObjectType::kInteger)) raiseMalformedData();
    bits = length.integerValue();
  }
  // Checked before the cap below: 128 bits give 16 bytes, 256 bits in revision 4 also give 16, and
  // 44 bits raise.
  if (bits < 40 || bits > 256 || bits % 8 != 0) raiseRuntimeError(kUnsupported);
  Object version = encrypt.get("V");
  if (!version.isNull() && !version.is(ObjectType::kInteger)) raiseMalformedData();
  m_version = version.isNull() ? 2 : version.integerValue();
  // MD5 gives at most 16 key bytes for revisions 3 and 4; revisions 5 and 6
  // always use a 32-byte file key, whatever "Length" says.
  m_keyLength = m_revision >= 5 ? 32 : std::min(bits / 8, 16);
}

StandardSecurityHandler::~StandardSecurityHandler() { wipe(m_fileKey, sizeof m_fileKey); }

// Gives an empty view when the trailer has no "ID" array or an empty one; the key derivation then
// hashes no identifier bytes.
std::string_view StandardSecurityHandler::firstId() const {
  Object id = m_store.trailer().get("ID");
  if (!id.is(ObjectType::kArray) || Array(id).count() == 0) return {};
  Object first = Array(id).get(0);
  if (!first.is(ObjectType::kString)) raiseMalformedData();
  // The trailer's heap is held by the section cache for the store's life.
  return first.stringBytes();
}

// The minimum guards the fixed offsets that callers read from the view. A longer string passes,
// and a minimum of 0 checks only the type, leaving the length to the caller.
std::string_view StandardSecurityHandler::requiredString(std::string_view key, size_t minimum) const {
  Object value = m_encrypt.get(key);
  if (!value.is(ObjectType::kString)) raiseMalformedData();
  std::string_view bytes = value.stringBytes();
  if (bytes.size() < minimum) raiseMalformedData();
  return bytes;
}

bool StandardSecurityHandler::encryptMetadata() const {
  Object value = m_encrypt.get("EncryptMetadata");
  if (value.isNull()) return true;
  if (!value.is(ObjectType::kBoolean)) raiseMalformedData();
  return value.booleanValue();
}

void StandardSecurityHandler::readPermissions() {
  Object permissions = m_encrypt.get("P");
  if (!permissions.is(ObjectType::kInteger) && !permissions.is(ObjectType::kBoxedInteger)) {
    raiseMalformedData();
  }
  m_permissions = permissions.integerValue();
}

// Tries the password as owner first and falls back to user; an empty one is tried only as user.
// Overlong input is cut to the revision's limit, not refused.
bool StandardSecurityHandler::authenticate(const uint8_t* password, size_t length) {
  size_t limit = m_revision >= 5 ? kMaxPasswordR6 : kMaxPasswordR4;
  length = std::min(length, limit);
  if (length == 0) {
    m_authorized = authenticateUser(password, 0);
  } else {
    m_authorized = authenticateOwner(password, length) || authenticateUser(password, length);
  }
  return m_authorized;
}

bool StandardSecurityHandler::authenticateUser(const uint8_t* password, size_t length) {
  // Revisions up to 3 always take the full check. From revision 4 on, the shortcut needs no filter
  // that opens with the document, and both "StrF" and "StmF" absent or "Identity". It returns
  // before the permissions and the file key are set.
  bool needsPassword = m_revision <= 3 || cryptFiltersNeedPassword(m_encrypt);
  if (!needsPassword && isIdentityOrAbsent(m_encrypt, "StrF") && isIdentityOrAbsent(m_encrypt, "StmF")) {
    return true;  // nothing is encrypted
  }
  readPermissions();
  if (m_revision >= 5) {
    // The 48 bytes of "U" are a 32-byte hash, 8 salt bytes for checking the password at offset 32,
    // and 8 salt bytes for the file key at offset 40. "O" has the same layout.
    std::string_view u = requiredString("U", 48);
    uint8_t hash[32];
    SecretBytes input(length + 8);
    if (length > 0) std::memcpy(input.data(), password, length);
    std::memcpy(input.data() + length, u.data() + 32, 8);
    shaDigest(input.data(), input.size(), hash, 32);
    if (m_revision == 6) hashR6(hash, password, length, false);
    bool right = equalBytes(hash, reinterpret_cast<const uint8_t*>(u.data()), 32);
    wipe(hash, sizeof hash);
    if (!right) return false;
    // The key must be in place before checkPermsR5R6, which decrypts "Perms" with it. A password
    // with the right hash is still refused when the decrypted permissions differ from "P".
    fileKeyR5R6(password, length, m_fileKey, false);
    int32_t permissions = 0;
    return checkPermsR5R6(permissions) && permissions == m_permissions;
  }
  computeFileKey(password, length, m_fileKey);
  return computeU(m_fileKey);
}

// The order of the hashed parts is fixed: padded password, "O", permissions, first file identifier
// and, for revision 4 with unencrypted metadata, four more bytes. Another order gives another key.
// readPermissions has to run first, because m_permissions is hashed.
void StandardSecurityHandler::computeFileKey(const uint8_t* password, size_t length, uint8_t* key) {
  uint8_t padded[32];
  padPassword(password, length, padded);
  Md5 md5;
  md5.update(padded, 32);
  wipe(padded, sizeof padded);
  std::string_view owner = requiredString("O", 0);
  md5.update(owner.data(), owner.size());
  // Low byte first, whatever the machine's byte order: -44 is 0xFFFFFFD4 and is hashed as D4 FF FF
  // FF.
  uint8_t p[4] = {static_cast<uint8_t>(m_permissions), static_cast<uint8_t>(m_permissions >> 8),
                  static_cast<uint8_t>(m_permissions >> 16), static_cast<uint8_t>(m_permissions >> 24)};
  md5.update(p, 4);
  std::string_view id = firstId();
  md5.update(id.data(), id.size());
  if (m_revision >= 4 && !encryptMetadata()) {
    const uint8_t all[4] = {0xff, 0xff, 0xff, 0xff};
    md5.update(all, 4);
  }
  uint8_t digest[16];
  md5.finish(digest);
  const size_t n = static_cast<size_t>(m_keyLength);
  if (m_revision >= 3) rehashFiftyTimes(md5, digest, n);
  std::memcpy(key, digest, n);
  wipe(digest, sizeof digest);
}

// Tests a file key by rebuilding "U" with it. Revision 2 encrypts the padding string and compares
// 32 bytes; revisions 3 and 4 encrypt an MD5 digest of padding and identifier, so only 16 bytes of
// the result are set and compared.
bool StandardSecurityHandler::computeU(const uint8_t* key) {
  std::string_view u = requiredString("U", 0);
  const size_t n = static_cast<size_t>(m_keyLength);
  uint8_t result[32];
  size_t compared = 32;
  if (m_revision == 2) {
    Rc4 rc4(key, n);
    rc4.process(passwordPadding, result, 32);
  } else {
    Md5 md5;
    md5.update(passwordPadding, 32);
    std::string_view id = firstId();
    md5.update(id.data(), id.size());
    md5.finish(result);
    rc4TwentyPasses(key, n, result, 16, false);
    compared = 16;
  }
  bool right = u.size() >= compared &&
               equalBytes(result, reinterpret_cast<const uint8_t*>(u.data()), compared);
  wipe(result, sizeof result);
  return right;
}

// For revisions 2 to 4 the owner password only unlocks the user password: its digest decrypts "O",
// and the outcome has to pass authenticateUser, which also derives the file key.
bool StandardSecurityHandler::authenticateOwner(const uint8_t* password, size_t length) {
  if (m_revision >= 5) return checkPasswordR5R6(password, length);
  const size_t n = static_cast<size_t>(m_keyLength);
  uint8_t padded[32];
  padPassword(password, length, padded);
  uint8_t digest[16];
  Md5 md5;
  md5.update(padded, 32);
  md5.finish(digest);
  if (m_revision >= 3) rehashFiftyTimes(md5, digest, n);
  std::string_view owner = requiredString("O", 0);
  if (owner.size() != 32) raiseMalformedData();
  uint8_t user[32];
  std::memcpy(user, owner.data(), 32);
  if (m_revision == 2) {
    Rc4 rc4(digest, n);
    rc4.process(user, user, 32);
  } else {
    rc4TwentyPasses(digest, n, user, 32, true);
  }
  wipe(padded, sizeof padded);
  wipe(digest, sizeof digest);
  // The decrypted value is used at its full 32 bytes, so padPassword copies it unchanged and the
  // user password's own length is not needed.
  bool right = authenticateUser(user, 32);
  wipe(user, sizeof user);
  return right;
}

// Takes a SHA-256 digest in `hash` and replaces it. Each round encrypts 64 copies of password,
// current digest and, for the owner, "U", then hashes the ciphertext into the next digest.
void StandardSecurityHandler::hashR6(uint8_t hash[32], const uint8_t* password, size_t length,
                                     bool owner) {
  std::string_view u = requiredString("U", owner ? 48 : 0);
  uint8_t k[64];
  size_t kLength = 32;
  std::memcpy(k, hash, 32);
  // Sized for the longest digest, 64 bytes, so no round outgrows the buffers.
  const size_t unit = length + 64 + (owner ? 48 : 0);
  SecretBytes k1(64 * unit);
  SecretBytes e(64 * unit);
  for (int round = 0;; ++round) {
    size_t pieceLength = length + kLength + (owner ? 48 : 0);
    uint8_t* out = k1.data();
    for (int r = 0; r < 64; ++r) {
      if (length > 0) std::memcpy(out, password, length);
      std::memcpy(out + length, k, kLength);
      if (owner) std::memcpy(out + length + kLength, u.data(), 48);
      out += pieceLength;
    }
    size_t total = pieceLength * 64;
    // The current digest supplies both the key (bytes 0 to 15) and the IV (16 to 31). Repeating
    // the piece 64 times makes the total a multiple of 16, so no padding is needed.
    std::unique_ptr<AesCipher> aes = AesCipher::create(k, 16, k + 16, 16, true);
    if (!aes || aes->encrypt(k1.data(), total, e.data(), e.size()) != total) {
      raiseRuntimeError(kUnsupported);
    }
    unsigned sum = 0;
    // 256 leaves remainder 1 when divided by 3, so the byte sum has the same remainder as the 16
    // bytes read as one big number. A sum of 100 leaves 1 and selects SHA-384.
    for (int i = 0; i < 16; ++i) sum += e.data()[i];
    kLength = sum % 3 == 0 ? 32 : sum % 3 == 1 ? 48 : 64;
    shaDigest(e.data(), total, k, kLength);
    uint8_t last = e.data()[total - 1];
    // At least 64 rounds run. After round 64 a last byte of 32 or less ends the loop; a last byte
    // of 40 does so only from round 72 on.
    if (round + 1 >= 64 && static_cast<int>(last) + 32 <= round + 1) break;
  }
  std::memcpy(hash, k, 32);
  wipe(k, sizeof k);
}

// Hashes the password with the salt at offset 40, not the one at 32 that the password check uses,
// and decrypts "UE" or "OE" with the result. `key` is written only after every step has succeeded.
void StandardSecurityHandler::fileKeyR5R6(const uint8_t* password, size_t length, uint8_t key[32],
                                          bool owner) {
  std::string_view u = requiredString("U", 48);
  std::string_view o = owner ? requiredString("O", 48) : std::string_view();
  SecretBytes input(length + 8 + (owner ? 48 : 0));
  if (length > 0) std::memcpy(input.data(), password, length);
  std::memcpy(input.data() + length, (owner ? o : u).data() + 40, 8);
  if (owner) std::memcpy(input.data() + length + 8, u.data(), 48);
  uint8_t wrapping[32];
  shaDigest(input.data(), input.size(), wrapping, 32);
  if (m_revision == 6) hashR6(wrapping, password, length, owner);
  std::string_view encrypted = requiredString(owner ? "OE" : "UE", 32);
  const uint8_t zeroIv[16] = {};
  std::unique_ptr<AesCipher> aes = AesCipher::create(wrapping, 32, zeroIv, 16, false);
  wipe(wrapping, sizeof wrapping);
  if (!aes) raiseRuntimeError(kUnsupported);
  uint8_t out[32];
  // Whole-block mode, because the 32 bytes carry no padding; otherwise the second block would be
  // held back and only 16 bytes written.
  size_t written = aes->decrypt(reinterpret_cast<const uint8_t*>(encrypted.data()), 32, out, 32, true);
  if (written != 32) raiseRuntimeError(kUnsupported);
  std::memcpy(key, out, 32);
  wipe(out, sizeof out);
}

bool StandardSecurityHandler::checkPasswordR5R6(const uint8_t* password, size_t length) {
  std::string_view o = requiredString("O", 48);
  std::string_view u = requiredString("U", 48);
  SecretBytes input(length + 8 + 48);
  if (length > 0) std::memcpy(input.data(), password, length);
  std::memcpy(input.data() + length, o.data() + 32, 8);
  std::memcpy(input.data() + length + 8, u.data(), 48);
  uint8_t hash[32];
  shaDigest(input.data(), input.size(), hash, 32);
  if (m_revision == 6) hashR6(hash, password, length, true);
  bool right = equalBytes(hash, reinterpret_cast<const uint8_t*>(o.data()), 32);
  wipe(hash, sizeof hash);
  if (right) fileKeyR5R6(password, length, m_fileKey, true);
  return right;
}

// Needs m_fileKey filled. `permissions` is set even when the marker bytes are wrong, so callers
// have to look at the result first. Leading bytes D4 FF FF FF give -44.
bool StandardSecurityHandler::checkPermsR5R6(int32_t& permissions) {
  Object perms = m_encrypt.get("Perms");
  if (!perms.is(ObjectType::kString)) raiseMalformedData();
  bool metadata = encryptMetadata();
  std::string_view bytes = perms.stringBytes();
  if (bytes.size() != 16) return false;
  const uint8_t zeroIv[16] = {};
  std::unique_ptr<AesCipher> aes = AesCipher::create(m_fileKey, 32, zeroIv, 16, false);
  if (!aes) raiseRuntimeError(kUnsupported);
  uint8_t block[16];
  if (aes->decrypt(reinterpret_cast<const uint8_t*>(bytes.data()), 16, block, 16, true) != 16) {
    return false;
  }
  bool valid = block[9] == 'a' && block[10] == 'd' && block[11] == 'b' &&
               block[8] == (metadata ? 'T' : 'F');
  permissions = static_cast<int32_t>(uint32_t{block[0]} | (uint32_t{block[1]} << 8) |
                                     (uint32_t{block[2]} << 16) | (uint32_t{block[3]} << 24));
  return valid;
}

ObjectCrypt* StandardSecurityHandler::createDecryptors(store::Reference reference) {
  AppContext& context = m_store.context();
  const Dictionary* encrypt = m_revision >= 4 ? &m_encrypt : nullptr;
  return constructInBlock<ObjectCrypt>(context, encrypt, m_fileKey,
                                       static_cast<size_t>(m_keyLength), m_version, reference);
}

// Tries the converted password first, then the raw bytes, skipping the second try when both are
// identical. When the conversion gives no value, only the raw bytes are tried.
bool StandardSecurityHandler::authenticateText(std::string_view text) {
  std::optional<SecretBytes> converted =
      m_revision >= 5 ? saslPreparedPassword(text) : pdfDocEncodedPassword(text);
  if (converted && authenticate(converted->data(), converted->size())) return true;
  // Some tools store the bytes of the text as they were given.
  if (converted && *converted == text) return false;
  return authenticate(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::unique_ptr<SecurityHandler> createSecurityHandler(store::Store& store, std::string_view handlerName,
                                                       const char* password) {
  Dictionary trailer = store.trailer();
  Object encryptObject = trailer.get("Encrypt");
  if (encryptObject.isNull()) return std::make_unique<NoEncryptionHandler>();
  Dictionary encrypt(encryptObject);
  Object filter = encrypt.get("Filter");
  if (!filter.is(ObjectType::kName)) raiseMalformedData();
  if (filter.nameText() != "Standard" || handlerName != "Standard") return std::make_unique<UnsupportedHandler>();
  Object version = encrypt.get("V");
  if (!version.isNull() && !version.is(ObjectType::kInteger)) raiseMalformedData();
  int32_t v = version.isNull() ? 0 : version.integerValue();
  // Version 3 is an unpublished algorithm.
  if (v == 3) return std::make_unique<UnsupportedHandler>();
  if (v == 4 || v == 5) {
    Object filters = encrypt.get("CF");
    bool supported = true;
    if (filters.is(ObjectType::kDictionary)) {
      Dictionary(filters).forEach([&](std::string_view, const Object& value) {
        if (!value.is(ObjectType::kDictionary)) raiseMalformedData();
        Dictionary cryptFilter(value);
        // Filters that do not open with the document are passed over, whatever their method; an
        // absent "CFM" is accepted too.
        if (!opensWithDocument(cryptFilter)) return;
        std::optional<std::string_view> method = optionalName(cryptFilter, "CFM");
        if (method && *method != "None" && *method != "V2" && *method != "AESV2" && *method != "AESV3") {
          supported = false;
        }
      });
    }
    if (!supported) return std::make_unique<UnsupportedHandler>();
  }
  auto handler = std::make_unique<StandardSecurityHandler>(store, encrypt);
  // The result is not checked here: a wrong password still returns a handler, with the outcome
  // kept in m_authorized. A null password is tried as the empty one.
  handler->authenticateText(password == nullptr ? std::string_view() : std::string_view(password));
  return handler;
}

}  // namespace quorrin::pdf::security
