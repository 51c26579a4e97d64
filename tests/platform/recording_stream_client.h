#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/operation_listener.h"
#include "platform/stream.h"

namespace dptest {

// The bytes of a platform value as a std::string ("" for null).
template <class Value>
std::string bytesOf(const Value& value) {
  size_t length = 0;
  const auto* bytes = value.data(&length);
  return bytes == nullptr ? std::string()
                          : std::string(reinterpret_cast<const char*>(bytes), length);
}

// The text of a string, "<null>" for the null string.
inline std::string text(const dp::String& string) {
  return string.isNull() ? "<null>" : bytesOf(string);
}

// One bytesReady call.
struct Block {
  uint32_t offset;
  std::string bytes;
  bool isNull;
  bool final;
};

// A stream client that records every callback, in order, as a short text
// ("length 10", "property Content-Type=text/plain", "properties",
// "bytes 0+10 final", "error E_IO_READ"), and can run an action after a
// callback (for example releasing the stream) and one on each block as
// given, before it is recorded.
class RecordingClient final : public dpio::StreamClient {
 public:
  void propertyReady(const dp::String& name, const dp::String& value) override {
    record("property " + bytesOf(name) + "=" + bytesOf(value));
  }
  void totalLengthReady(uint32_t length) override { record("length " + std::to_string(length)); }
  void propertiesReady() override { record("properties"); }
  void bytesReady(uint32_t offset, const dp::Data& bytes, bool final) override {
    if (onBlock) onBlock(bytes);
    blocks.push_back({offset, bytesOf(bytes), bytes.isNull(), final});
    record("bytes " + std::to_string(offset) + "+" + std::to_string(bytes.length()) +
           (final ? " final" : ""));
  }
  void reportError(const dp::String& error) override { record("error " + bytesOf(error)); }

  std::vector<std::string> events;
  std::vector<Block> blocks;
  // Runs after each callback with the event's text.
  std::function<void(const std::string& event)> after;
  // Runs first in bytesReady with the block itself.
  std::function<void(const dp::Data& block)> onBlock;

 private:
  void record(const std::string& event) {
    events.push_back(event);
    if (after) after(event);
  }
};

// An operation listener that records its calls ("error E_IO_WRITE",
// "finished null", "finished object"), the progress it hears, and the result
// of finished with the URL that result answers ("<none>" without one).
class RecordingListener final : public dpio::OperationListener {
 public:
  void reportProgress(double fraction) override { progress.push_back(fraction); }
  void reportError(const dp::String& error) override {
    events.push_back("error " + bytesOf(error));
  }
  void finished(dp::Interface* result) override {
    events.push_back(result == nullptr ? "finished null" : "finished object");
    this->result = result;
    const char* url =
        result != nullptr ? static_cast<const char*>(result->getOptionalInterface("URL")) : nullptr;
    resultUrl = url != nullptr ? url : "<none>";
  }

  std::vector<std::string> events;
  std::vector<double> progress;
  dp::Interface* result = nullptr;  // valid only as an identity after finished
  std::string resultUrl;
};

}  // namespace dptest
