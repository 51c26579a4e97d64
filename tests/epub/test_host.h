#pragma once

// The host of a package in the tests: it serves the book's bytes under
// kBookURL, records what the package tells it, and can hand the bytes over
// later and in pieces, as a stream without random access would.

#include <string>
#include <vector>

#include "epub_test_util.h"
#include "platform/document.h"
#include "platform/memory_stream.h"
#include "platform/stream.h"

namespace epub_test {

constexpr char kBookURL[] = "test:///books/book.epub";

// A stream that answers only when pump() is called, in pieces.
class LaterStream final : public dpio::Stream {
 public:
  explicit LaterStream(std::string bytes) : m_bytes(std::move(bytes)) {}
  void release() override { released = true; }
  void setStreamClient(dpio::StreamClient* client) override { m_client = client; }
  uint32_t getCapabilities() override { return dpio::kStreamCapabilityBasic; }
  void requestInfo() override {}
  void requestBytes(uint32_t, uint32_t) override { requested = true; }
  void reportWriteError(const dp::String&) override {}
  // Delivers the bytes in `pieces` blocks, the last one final.
  void pump(size_t pieces) {
    size_t step = m_bytes.size() / pieces + 1;
    for (size_t at = 0; at < m_bytes.size() && m_client != nullptr; at += step) {
      std::string part = m_bytes.substr(at, step);
      m_client->bytesReady(static_cast<uint32_t>(at), dp::Data(part.data(), part.size()),
                           at + step >= m_bytes.size());
    }
  }
  bool released = false;
  bool requested = false;

 private:
  std::string m_bytes;
  dpio::StreamClient* m_client = nullptr;
};

class TestHost : public dpdoc::DocumentClient {
 public:
  explicit TestHost(std::string book) : book(std::move(book)) {}
  ~TestHost() override { delete laterStream; }

  int interfaceVersion() override { return 1; }
  dpio::Stream* getResourceStream(const dp::String& url, int) override {
    asked.push_back(textOf(url));
    if (textOf(url) != kBookURL) return nullptr;
    if (later) {
      laterStream = new LaterStream(book);
      return laterStream;
    }
    return dpio::createMemoryStream(dp::String("application/epub+zip"), dataOf(book), nullptr,
                                    nullptr);
  }
  bool canContinueProcessing(int) override { return true; }
  void reportLoadingState(int state, uintptr_t) override { states.push_back(state); }
  void reportDocumentError(const dp::String& error) override { errors.push_back(textOf(error)); }
  void reportDocumentEvent(uintptr_t, uintptr_t) override {}
  void requestDocumentPassword() override {}
  void notifyDocumentHost(uintptr_t) override {}

  std::string book;
  bool later = false;
  LaterStream* laterStream = nullptr;
  std::vector<std::string> asked;
  std::vector<int> states;
  std::vector<std::string> errors;
};

}  // namespace epub_test
