#pragma once

// A document client that serves one block of bytes from memory, for
// benchmarks and fuzz targets (no gtest here, so they can include it).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/data_string.h"
#include "platform/document.h"
#include "platform/memory_stream.h"
#include "platform/stream.h"

namespace dptest {

// Serves a copy of the bytes as a memory stream of MIME type `type`: for
// every URL, or, when `onlyURL` is given, for that URL alone (other URLs get
// no stream). Or, made with a stream factory, serves what it makes for every
// URL. Lets every process go on, ignores errors and events, and keeps the
// last loading state it is told.
class MemoryDocumentClient final : public dpdoc::DocumentClient {
 public:
  MemoryDocumentClient(const void* bytes, size_t length, const char* type, const char* onlyURL = nullptr)
      : m_data(bytes, length), m_type(type), m_onlyURL(onlyURL) {}
  explicit MemoryDocumentClient(std::function<dpio::Stream*()> open)
      : m_type(""), m_onlyURL(nullptr), m_open(std::move(open)) {}

  int interfaceVersion() override { return 1; }
  dpio::Stream* getResourceStream(const dp::String& url, int) override {
    if (m_open) return m_open();
    if (m_onlyURL != nullptr && std::string(url.data(), url.length()) != m_onlyURL) return nullptr;
    return dpio::createMemoryStream(dp::String(m_type), m_data, nullptr, nullptr);
  }
  bool canContinueProcessing(int) override { return true; }
  void reportLoadingState(int state, uintptr_t) override { lastState = state; }
  void reportDocumentError(const dp::String&) override {}
  void reportDocumentEvent(uintptr_t, uintptr_t) override {}
  void requestDocumentPassword() override {}
  void notifyDocumentHost(uintptr_t) override {}

  int lastState = 0;

 private:
  dp::Data m_data;
  const char* m_type;
  const char* m_onlyURL;
  std::function<dpio::Stream*()> m_open;
};

}  // namespace dptest
