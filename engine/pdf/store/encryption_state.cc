#include "pdf/store/encryption_state.h"

#include "pdf/store/security_handler.h"
#include "pdf/store/store.h"

namespace quorrin::pdf::store {

EncryptionState::EncryptionState(Store& store) : m_store(store) {}

EncryptionState::~EncryptionState() = default;

security::ObjectCrypt* EncryptionState::objectDecryptor(Reference reference) {
  if (!m_handler || reference.number == m_encryptNumber) return nullptr;
  return m_handler->createDecryptors(reference);
}

bool EncryptionState::openSecurityHandler(std::string_view handlerName, const char* password) {
  if (m_handler && m_handler->isAuthorized()) return true;
  FileSource& source = m_store.source();
  if (source.takesRequests()) source.request(m_store.linearization().securityPrefetchRanges());
  Slot* encrypt = m_store.trailer().findSlot("Encrypt");
  m_encryptNumber = encrypt->type == ObjectType::kReference
                        ? reinterpret_cast<const Reference*>(encrypt->value)->number
                        : 0;
  std::unique_ptr<security::SecurityHandler> handler =
      security::createSecurityHandler(m_store, handlerName, password);
  if (dynamic_cast<security::UnsupportedHandler*>(handler.get()) == nullptr) {
    m_established = true;
  }
  m_handler = std::move(handler);
  // Objects loaded before were read as stored: load them again through the
  // handler, unless it decrypts nothing (a file without encryption).
  // Changed and created objects must stay, so the cache is kept when there
  // are any.
  const bool decrypts = dynamic_cast<security::NoEncryptionHandler*>(m_handler.get()) == nullptr;
  if (decrypts && m_store.updates().changedObjects().empty()) {
    m_store.resetObjectCache();
  }
  return m_handler->isAuthorized();
}

}  // namespace quorrin::pdf::store
