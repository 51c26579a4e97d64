// The stream of a document with its changes: the source's bytes, then the
// update held in memory, delivered in blocks of 4096 bytes.
#include "pdf/document/updated_document_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../store/memory_source.h"
#include "runtime/app_context.h"

namespace empdf {
namespace {

// Every callback, as text, and the bytes delivered.
class Recorder final : public dpio::StreamClient {
 public:
  void propertyReady(const dp::String& name, const dp::String& value) override {
    events.push_back(std::string(name.data()) + "=" + std::string(value.data()));
  }
  void totalLengthReady(uint32_t length) override { events.push_back("length " + std::to_string(length)); }
  void propertiesReady() override { events.push_back("properties"); }
  // Written as offset+length, with " final" on the closing block. The bytes are appended in order
  // of arrival whatever their offset, so only the events show a wrong offset.
  void bytesReady(uint32_t offset, const dp::Data& bytes, bool final) override {
    size_t length = 0;
    const uint8_t* data = bytes.data(&length);
    events.push_back(std::to_string(offset) + "+" + std::to_string(length) + (final ? " final" : ""));
    delivered.append(reinterpret_cast<const char*>(data), length);
  }
  void reportError(const dp::String&) override { events.push_back("error"); }

  std::vector<std::string> events;
  std::string delivered;
};

class UpdatedDocumentStreamTest : public ::testing::Test {
 protected:
  // Members are built in this order, and the source's initializer uses both the context and the
  // document, so it has to stay last.
  quorrin::AppContext context;
  std::string document = std::string(5000, 'd');
  quorrin::RCPtr<quorrin::BlockSource> source =
      quorrin::pdf::store::testing::memorySource(context, document);
};

TEST_F(UpdatedDocumentStreamTest, DeliversTheSourceThenTheUpdateInBlocks) {
  const struct {
    // An offset of 4999 takes the last source byte and the 100 update bytes in one block of 101.
    // An offset at or past the end, 5100 or 9000, still gets one empty final block at the offset
    // asked for.
    uint32_t offset;
    std::vector<std::string> events;
    size_t delivered;
  } kCases[] = {
      // 904 bytes of the source and the 100 of the update end the data.
      {0, {"0+4096", "4096+1004 final"}, 5100},
      {4999, {"4999+101 final"}, 101},
      {5050, {"5050+50 final"}, 50},
      {5100, {"5100+0 final"}, 0},
      {9000, {"9000+0 final"}, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.offset);
    auto* stream = new UpdatedDocumentStream(*source, std::string(100, 'u'));
    Recorder recorder;
    stream->setStreamClient(&recorder);
    // The length of 1 does not limit the delivery: the expected blocks run to the end of the data.
    stream->requestBytes(c.offset, 1);
    // The stream is given up through release(), not delete, while the recorder it points to is
    // still alive.
    stream->release();
    EXPECT_EQ(recorder.events, c.events);
    EXPECT_EQ(recorder.delivered.size(), c.delivered);
    const std::string whole = document + std::string(100, 'u');
    // The check keeps offset 9000 away from substr, which throws for a position beyond the 5100
    // bytes.
    if (c.offset < whole.size()) EXPECT_EQ(recorder.delivered, whole.substr(c.offset));
  }
}

TEST_F(UpdatedDocumentStreamTest, AnnouncesTheWholeLengthAsAPdf) {
  auto* stream = new UpdatedDocumentStream(*source, std::string(100, 'u'));
  Recorder recorder;
  stream->setStreamClient(&recorder);
  stream->requestInfo();
  stream->release();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"length 5100", "Content-Type=application/pdf", "properties"}));
}

// A length that ends a block exactly is followed by an empty final block.
TEST_F(UpdatedDocumentStreamTest, AWholeLastBlockIsFollowedByAnEmptyFinalOne) {
  // 5000 + 3192 = 8192, exactly two blocks. The second carries the last byte without being marked
  // final, so a client has to wait for the flag.
  auto* stream = new UpdatedDocumentStream(*source, std::string(8192 - 5000, 'u'));
  Recorder recorder;
  stream->setStreamClient(&recorder);
  stream->requestBytes(0, dpio::kStreamWholeLength);
  stream->release();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"0+4096", "4096+4096", "8192+0 final"}));
}

}  // namespace
}  // namespace empdf
