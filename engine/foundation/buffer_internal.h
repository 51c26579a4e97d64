#pragma once

// Helpers shared by the byte-buffer sources of the foundation.

#include "foundation/buffer_manager.h"

namespace uft {
namespace buffer_internal {

// Holds one pin on a buffer payload for its own lifetime, through the
// payload's manager, so that the pin is given back on every exit.
class ScopedPin {
 public:
  explicit ScopedPin(BufferStruct* payload) : m_payload(payload) {
    m_payload->manager->pin(m_payload);
  }
  ~ScopedPin() { m_payload->manager->unpin(m_payload); }
  ScopedPin(const ScopedPin&) = delete;
  ScopedPin& operator=(const ScopedPin&) = delete;

  uint8_t* data() const { return m_payload->data; }
  uint32_t length() const { return m_payload->length; }

 private:
  BufferStruct* m_payload;
};

}  // namespace buffer_internal
}  // namespace uft
