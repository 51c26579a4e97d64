#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "text/text_client.h"

namespace mtext::cts {

// An array of plain records in a block of a client's memory, owned: the
// block goes back to the client when the array is reset, reassigned or
// destroyed. Moving hands the block over. Growing fails, leaving the block
// as it was, when the byte size overflows or the client refuses.
template <typename T>
class ClientArray {
  static_assert(std::is_trivially_copyable_v<T>, "records are moved by bytes");

 public:
  constexpr ClientArray() = default;
  constexpr explicit ClientArray(Client* client) : m_client(client) {}
  ClientArray(const ClientArray&) = delete;
  ClientArray& operator=(const ClientArray&) = delete;
  ClientArray(ClientArray&& other) noexcept
      : m_client(other.m_client), m_data(std::exchange(other.m_data, nullptr)) {}
  ClientArray& operator=(ClientArray&& other) noexcept {
    if (this != &other) {
      reset();
      m_client = other.m_client;
      m_data = std::exchange(other.m_data, nullptr);
    }
    return *this;
  }
  ~ClientArray() { reset(); }

  // A fresh block of n records (contents undefined) in place of the current
  // one; false, keeping the current block, when it cannot be had.
  [[nodiscard]] bool allocate(int64_t n) {
    size_t bytes = byteSize(n);
    void* block = bytes == 0 ? nullptr : m_client->allocate(m_client, bytes);
    if (block == nullptr) return false;
    reset();
    m_data = static_cast<T*>(block);
    return true;
  }
  // Resizes the block to n records keeping the first ones; false, keeping the
  // block as it was, when it cannot be had.
  [[nodiscard]] bool resize(int64_t n) {
    size_t bytes = byteSize(n);
    void* block = bytes == 0 ? nullptr : m_client->reallocate(m_client, m_data, bytes);
    if (block == nullptr) return false;
    m_data = static_cast<T*>(block);
    return true;
  }
  void reset() {
    if (m_data != nullptr) m_client->release(m_client, m_data);
    m_data = nullptr;
  }

  T* get() const { return m_data; }
  T& operator[](int32_t i) const { return m_data[i]; }
  explicit operator bool() const { return m_data != nullptr; }

 private:
  // Byte size of n records, or 0 when n is not positive or overflows size_t.
  static size_t byteSize(int64_t n) {
    if (n <= 0 || static_cast<uint64_t>(n) > std::numeric_limits<size_t>::max() / sizeof(T)) {
      return 0;
    }
    return static_cast<size_t>(n) * sizeof(T);
  }

  Client* m_client = nullptr;
  T* m_data = nullptr;
};

}  // namespace mtext::cts
