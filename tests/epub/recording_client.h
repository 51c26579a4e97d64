/*
 * Turns the callbacks of a byte stream into lines of text, so that a test can compare a whole
 * conversation, order included, with one list of strings.
 */
#pragma once

#include <string>
#include <vector>

#include "epub_test_util.h"
#include "platform/stream.h"

namespace epub_test {

// A stream client that writes every callback down as a line.
class RecordingClient final : public dpio::StreamClient {
 public:
  void propertyReady(const dp::String& name, const dp::String& value) override {
    calls.push_back("property " + textOf(name) + "=" + textOf(value));
  }
  void totalLengthReady(uint32_t length) override {
    calls.push_back("length " + std::to_string(length));
  }
  void propertiesReady() override { calls.push_back("properties"); }
  void bytesReady(uint32_t offset, const dp::Data& bytes, bool final) override {
    // Null data is written as "null" and an empty block as "0", so the two stay apart: "bytes 0
    // null final" against "bytes 20 0 final".
    calls.push_back("bytes " + std::to_string(offset) + " " +
                    (bytes.isNull() ? std::string("null") : std::to_string(bytes.length())) +
                    (final ? " final" : ""));
    // Blocks are joined in order of arrival; the offset is not used to place them.
    content += textOf(bytes);
  }
  void reportError(const dp::String& error) override { calls.push_back("error " + textOf(error)); }

  std::vector<std::string> calls;
  std::string content;
};

}  // namespace epub_test
