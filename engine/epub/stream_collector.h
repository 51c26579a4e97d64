#pragma once

#include <functional>
#include <string>

#include "foundation/value.h"
#include "platform/data_string.h"
#include "platform/stream.h"

namespace package {

// Reads a whole stream, whether it answers inside its requests or later.
// A stream that hands its whole content over in one final block at offset 0
// is kept as that block (shared, not copied); other blocks are gathered into
// a buffer in arrival order, so a source without random access is buffered.
// When the data is complete, or the stream fails, `done` is called once
// with the bytes (null on failure) and the failing error string.
class StreamCollector final : public dpio::StreamClient {
 public:
  using Done = std::function<void(const dp::Data& bytes, const std::string& error)>;

  explicit StreamCollector(Done done) : m_done(std::move(done)) {}
  ~StreamCollector() override;
  StreamCollector(const StreamCollector&) = delete;
  StreamCollector& operator=(const StreamCollector&) = delete;

  // Takes the stream over (released when done or when the collector dies)
  // and asks it for everything.
  void start(dpio::Stream* stream);

  void propertyReady(const dp::String& /*name*/, const dp::String& /*value*/) override {}
  void totalLengthReady(uint32_t /*length*/) override {}
  void propertiesReady() override {}
  void bytesReady(uint32_t offset, const dp::Data& bytes, bool final) override;
  void reportError(const dp::String& error) override;

 private:
  void finish(const dp::Data& bytes, const std::string& error);

  Done m_done;
  dpio::Stream* m_stream = nullptr;
  uft::Value m_buffer;
  bool m_finished = false;
};

}  // namespace package
