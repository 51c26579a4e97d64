#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "pdf/store/object.h"

namespace quorrin::pdf::security {
class SecurityHandler;
}  // namespace quorrin::pdf::security

namespace quorrin::pdf::store {

class Store;

// The security handler installed on a store, through which the objects
// read from the file are decrypted and those saved are encrypted.
class EncryptionState {
 public:
  explicit EncryptionState(Store& store);
  EncryptionState(const EncryptionState&) = delete;
  EncryptionState& operator=(const EncryptionState&) = delete;
  ~EncryptionState();

  // Builds the handler `handlerName` for `password`, the application's text
  // in UTF-8 (null: empty), and installs it, unless an authorised one is
  // installed already; answers whether the installed handler is authorised.
  // Objects loaded from then on are decrypted through it. Raises runtime
  // code 2 for a malformed "Encrypt", code 5 for an unsupported revision or
  // key length.
  bool openSecurityHandler(std::string_view handlerName, const char* password);
  [[nodiscard]] security::SecurityHandler* securityHandler() const { return m_handler.get(); }
  [[nodiscard]] bool securityEstablished() const { return m_established; }
  // The decryption context of an object read from the file (counted: the
  // caller holds the one reference), or null when objects are read as stored.
  // Raises runtime code 1 when the installed handler is unsupported.
  [[nodiscard]] security::ObjectCrypt* objectDecryptor(Reference reference);
  // Number of the indirect "Encrypt" dictionary (never decrypted), or 0.
  [[nodiscard]] int32_t encryptNumber() const { return m_encryptNumber; }

 private:
  Store& m_store;
  std::unique_ptr<security::SecurityHandler> m_handler;
  bool m_established = false;
  int32_t m_encryptNumber = 0;
};

}  // namespace quorrin::pdf::store
