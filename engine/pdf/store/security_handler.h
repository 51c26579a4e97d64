#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "pdf/store/object.h"
#include "pdf/store/object_crypt.h"
#include "runtime/counted.h"

namespace quorrin::pdf::store {
class Store;
}

namespace quorrin::pdf::security {

// The 32-byte padding string of the standard security handler.
extern const uint8_t passwordPadding[32];

// The security handler of a document: whether the password opened it and
// the decryption contexts of its objects.
class SecurityHandler {
 public:
  virtual ~SecurityHandler() = default;
  [[nodiscard]] virtual bool isAuthorized() const = 0;
  // Two words of extra information; zero for every handler here.
  virtual void auxiliaryInfo(uint32_t& first, uint32_t& second) const {
    first = 0;
    second = 0;
  }
  // The decryption context of object `reference` (counted, the caller holds
  // the reference), or null when objects are read as stored.
  [[nodiscard]] virtual ObjectCrypt* createDecryptors(store::Reference reference) = 0;
  // True when objects written back must be encrypted (a standard handler).
  [[nodiscard]] virtual bool encrypts() const { return false; }
};

// A document without "Encrypt".
class NoEncryptionHandler final : public SecurityHandler {
 public:
  [[nodiscard]] bool isAuthorized() const override { return true; }
  [[nodiscard]] ObjectCrypt* createDecryptors(store::Reference) override { return nullptr; }
};

// A handler or crypt filter method this build does not know: nothing opens
// and loading any object raises runtime code 1.
class UnsupportedHandler final : public SecurityHandler {
 public:
  [[nodiscard]] bool isAuthorized() const override { return false; }
  [[nodiscard]] ObjectCrypt* createDecryptors(store::Reference) override;
};

// The standard password handler, revisions 2 to 6 (ISO 32000-1 7.6.3 and
// ISO 32000-2 7.6.4).
class StandardSecurityHandler final : public SecurityHandler {
 public:
  // Password lengths beyond which the rest of a password is not used.
  static constexpr size_t kMaxPasswordR4 = 32;
  static constexpr size_t kMaxPasswordR6 = 127;

  // Reads "R", "V" and "Length" of `encrypt`. Raises runtime code 5 for an
  // "R" outside 2..6 or a "Length" outside 40..256 or not a multiple of 8,
  // code 2 for entries of the wrong type.
  StandardSecurityHandler(store::Store& store, const store::Dictionary& encrypt);
  ~StandardSecurityHandler() override;

  [[nodiscard]] bool isAuthorized() const override { return m_authorized; }
  [[nodiscard]] ObjectCrypt* createDecryptors(store::Reference reference) override;
  [[nodiscard]] bool encrypts() const override { return true; }

  // The password test: an empty password as the user password, any other
  // first as the owner password, then as the user password. Passwords longer
  // than the revision allows are cut to that length.
  bool authenticate(const uint8_t* password, size_t length);
  // The password test of an application's password `text` (UTF-8): revisions
  // 2 to 4 compare its PDFDocEncoding bytes, revisions 5 and 6 its SASLprep
  // form; when that fails (or the text has no such form), the bytes of the
  // text as given.
  bool authenticateText(std::string_view text);
  bool authenticateUser(const uint8_t* password, size_t length);
  bool authenticateOwner(const uint8_t* password, size_t length);

  [[nodiscard]] int32_t revision() const { return m_revision; }
  [[nodiscard]] int32_t version() const { return m_version; }
  [[nodiscard]] int32_t keyLength() const { return m_keyLength; }
  [[nodiscard]] int32_t permissions() const { return m_permissions; }
  [[nodiscard]] const uint8_t* fileKey() const { return m_fileKey; }

  // Revisions 2 to 4.
  void computeFileKey(const uint8_t* password, size_t length, uint8_t* key);
  [[nodiscard]] bool computeU(const uint8_t* key);
  // Revisions 5 and 6.
  void hashR6(uint8_t hash[32], const uint8_t* password, size_t length, bool owner);
  void fileKeyR5R6(const uint8_t* password, size_t length, uint8_t key[32], bool owner);
  [[nodiscard]] bool checkPasswordR5R6(const uint8_t* password, size_t length);
  [[nodiscard]] bool checkPermsR5R6(int32_t& permissions);

 private:
  // The first element of the trailer's "ID", or empty.
  [[nodiscard]] std::string_view firstId() const;
  [[nodiscard]] std::string_view requiredString(std::string_view key, size_t minimum) const;
  [[nodiscard]] bool encryptMetadata() const;
  void readPermissions();

  store::Store& m_store;
  store::Dictionary m_encrypt;
  int32_t m_revision = 0;
  int32_t m_version = 2;
  int32_t m_keyLength = 0;
  bool m_authorized = false;
  int32_t m_permissions = 0;
  uint8_t m_fileKey[32] = {};
};

// Builds the handler of `store`'s document for `handlerName` and the
// application's `password` text (UTF-8; null counts as empty), owned by the
// caller. Raises runtime code 2 for a malformed "Encrypt".
[[nodiscard]] std::unique_ptr<SecurityHandler> createSecurityHandler(store::Store& store,
                                                                     std::string_view handlerName,
                                                                     const char* password);

}  // namespace quorrin::pdf::security
