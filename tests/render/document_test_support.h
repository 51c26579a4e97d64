#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../test_renderer.h"
#include "platform/document.h"
#include "platform/error_list.h"
#include "platform/memory_stream.h"
#include "platform/renderer.h"
#include "platform/stream.h"

namespace imagetest {

// A stream that answers inside requestBytes, in blocks of `chunk` bytes
// (0: one block), the last one final. Capabilities as given (0: the document
// reads it at once). It can end with an error instead of the final block, or
// stop without one.
class ChunkStream final : public dpio::StreamBase {
 public:
  enum class Ending { kFinal, kError, kNothing };

  ChunkStream(std::vector<uint8_t> bytes, size_t chunk, uint32_t capabilities, Ending ending)
      : m_bytes(std::move(bytes)), m_chunk(chunk), m_capabilities(capabilities), m_ending(ending) {}

  [[nodiscard]] uint32_t getCapabilities() override { return m_capabilities; }
  void requestInfo() override {}
  void requestBytes(uint32_t, uint32_t) override {
    BusyScope busy(this);
    const size_t chunk = m_chunk == 0 ? std::max<size_t>(m_bytes.size(), 1) : m_chunk;
    for (size_t at = 0; at < m_bytes.size() || at == 0; at += chunk) {
      const size_t n = std::min(chunk, m_bytes.size() - at);
      const bool last = at + n >= m_bytes.size();
      if (!client()) return;
      client()->bytesReady(uint32_t(at), dp::Data(m_bytes.data() + at, n), last && m_ending == Ending::kFinal);
      if (last) break;
    }
    if (m_ending == Ending::kError && client()) client()->reportError(dp::String("E_IO_READ_FAILED"));
  }
  void reportWriteError(const dp::String&) override {}

 private:
  void destroyNow() override { delete this; }

  std::vector<uint8_t> m_bytes;
  size_t m_chunk;
  uint32_t m_capabilities;
  Ending m_ending;
};

// A document client that records what the document reports and opens every
// URL as a stream made by `makeStream` (null: no stream).
class RecordingDocumentClient final : public dpdoc::DocumentClient {
 public:
  [[nodiscard]] int interfaceVersion() override { return 1; }
  [[nodiscard]] dpio::Stream* getResourceStream(const dp::String& url, int) override {
    requestedURL = url.isNull() ? "" : url.data();
    return makeStream ? makeStream() : nullptr;
  }
  [[nodiscard]] bool canContinueProcessing(int kind) override {
    continueAsked.push_back(kind);
    return continueAnswers.empty() ? true : next(continueAnswers);
  }
  void reportLoadingState(int state, uintptr_t) override { states.push_back(state); }
  void reportDocumentError(const dp::String& error) override { documentErrors.push_back(error.data()); }
  void reportDocumentEvent(uintptr_t, uintptr_t) override { ++errorListChanges; }
  void requestDocumentPassword() override {}
  void notifyDocumentHost(uintptr_t) override {}

  std::function<dpio::Stream*()> makeStream;
  std::string requestedURL;
  std::vector<int> states;
  std::vector<std::string> documentErrors;
  int errorListChanges = 0;
  std::vector<int> continueAsked;
  std::vector<bool> continueAnswers;  // answered in turn; then true

 private:
  static bool next(std::vector<bool>& answers) {
    const bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

// The strings of an error list.
inline std::vector<std::string> errorsOf(dpdoc::Document* document) {
  dp::ErrorList* list = document->getErrorList();
  std::vector<std::string> errors;
  for (uint32_t i = 0; i < list->count(); ++i) errors.push_back(list->item(i).data());
  list->release();
  return errors;
}

// A renderer client that counts whole-view repaint requests.
class CountingRendererClient final : public testrender::QuietRendererClient {
 public:
  void requestRepaint(int x0, int y0, int x1, int y1) override {
    if (x0 == dpdoc::kRepaintAllMin && y0 == dpdoc::kRepaintAllMin && x1 == dpdoc::kRepaintAllMax &&
        y1 == dpdoc::kRepaintAllMax) {
      ++wholeViewRepaints;
    }
  }
  void reportScreenChange() override { ++screenChanges; }

  int wholeViewRepaints = 0;
  int screenChanges = 0;
};

// A 24-bit bottom-up BMP of width x height, every pixel (r, g, b).
inline std::vector<uint8_t> makeSolidBmp(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
  std::vector<uint8_t> file(54 + size_t(stride) * height, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) file[at + k] = uint8_t(v >> (8 * k));
  };
  file[0] = 'B', file[1] = 'M';
  put32(2, uint32_t(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(height));
  file[26] = 1, file[28] = 24;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &file[54 + size_t(y) * stride + size_t(x) * 3];
      p[0] = b, p[1] = g, p[2] = r;
    }
  }
  return file;
}

}  // namespace imagetest
