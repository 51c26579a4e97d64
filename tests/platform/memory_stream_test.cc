/*
 * Fixes which events a memory stream sends, in what order, and when it is destroyed. A recording
 * client turns each callback into a string, and its hooks let a test act from inside a callback,
 * for example to release the stream there. A recording listener hears write errors and, at
 * destruction, "finished null". Requests are answered before they return, so the tests check right
 * after the call. Client and listener are declared before the stream that uses them, because they
 * must outlive it.
 */
#include "platform/memory_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_stream_client.h"

namespace dpio {
namespace {

using dptest::RecordingClient;
using dptest::RecordingListener;

// Ends a stream at the end of a test unless the test released it.
struct StreamHolder {
  // Takes over the caller's duty to release. Locals are destroyed in reverse order, so a holder
  // declared after its client ends the stream while the client still exists. A test that releases
  // the stream itself has to set `stream` to null.
  explicit StreamHolder(Stream* s) : stream(s) {}
  ~StreamHolder() {
    if (stream != nullptr) stream->release();
  }
  Stream* stream;
};

TEST(MemoryStreamTest, AnswersInfoInProtocolOrder) {
  RecordingClient client;
  StreamHolder holder(
      createMemoryStream(dp::String("text/plain"), dp::Data("0123456789", 10), &client, nullptr));
  EXPECT_EQ(holder.stream->interfaceId(), dp::kInterfaceStream);
  EXPECT_EQ(holder.stream->getCapabilities(), 3u);
  EXPECT_EQ(holder.stream->getStreamExtension(), nullptr);
  holder.stream->requestInfo();
  EXPECT_EQ(client.events, (std::vector<std::string>{
                               "length 10", "property Content-Type=text/plain", "properties"}));
}

TEST(MemoryStreamTest, RangeTable) {
  struct Case {
    uint32_t offset;
    uint32_t length;
    uint32_t wantOffset;
    const char* wantBytes;
    bool wantFinal;
  };
  // A block is final if the request starts at 0 and takes in all the data, or if it runs past the
  // end. So 0+10 is final but 6+4, which stops at the same byte, is not. In the overflow case 4 +
  // 4294967295 would wrap to 3, so the length has to be cut to the 10 - 4 = 6 bytes that remain.
  const Case kCases[] = {
      {0, 10, 0, "0123456789", true},  // the whole data
      {10, 0, 10, "", false},          // an empty range at the end is not final
      {0, 4, 0, "0123", false},
      {6, 4, 6, "6789", false},             // ends at the end, still not final
      {6, 100, 6, "6789", true},            // passes the end
      {12, 5, 10, "", true},                // starts past the end: reported at the end
      {4, 4294967295u, 4, "456789", true},  // offset + length overflows 32 bits
      {0, 11, 0, "0123456789", true},
  };
  RecordingClient client;
  StreamHolder holder(
      createMemoryStream(dp::String("text/plain"), dp::Data("0123456789", 10), &client, nullptr));
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
    client.blocks.clear();
    holder.stream->requestBytes(c.offset, c.length);
    // Every request gets exactly one block, even when there are no bytes to send.
    ASSERT_EQ(client.blocks.size(), 1u);
    EXPECT_EQ(client.blocks[0].offset, c.wantOffset);
    EXPECT_EQ(client.blocks[0].bytes, c.wantBytes);
    EXPECT_FALSE(client.blocks[0].isNull);
    EXPECT_EQ(client.blocks[0].final, c.wantFinal);
  }
}

TEST(MemoryStreamTest, WholeRequestHandsOverTheStreamsOwnData) {
  dp::Data data("abc", 3);
  const uint8_t* bytes = data.data();
  std::vector<const uint8_t*> seen;
  RecordingClient client;
  // Addresses are kept instead of contents, since equal text would not tell a copy from the
  // original.
  client.onBlock = [&](const dp::Data& block) { seen.push_back(block.data()); };
  StreamHolder holder(createMemoryStream(dp::String("x/y"), data, &client, nullptr));
  holder.stream->requestBytes(0, kStreamWholeLength);
  holder.stream->requestBytes(1, 1);
  // Neither the whole data nor a part of it is copied.
  EXPECT_EQ(seen, (std::vector<const uint8_t*>{bytes, bytes + 1}));
}

TEST(MemoryStreamTest, NullDataAnnouncesZeroAndDeliversNull) {
  RecordingClient client;
  // Null data differs from empty data: its length is announced as 0 too, but the block delivered
  // is null, where an empty range of real data gives a block that is not.
  StreamHolder holder(createMemoryStream(dp::String("x/y"), dp::Data(), &client, nullptr));
  holder.stream->requestInfo();
  holder.stream->requestBytes(0, 1);
  ASSERT_EQ(client.blocks.size(), 1u);
  EXPECT_TRUE(client.blocks[0].isNull);
  EXPECT_TRUE(client.blocks[0].final);
  EXPECT_EQ(client.events.front(), "length 0");
}

TEST(MemoryStreamTest, WithoutClientNothingIsSent) {
  RecordingClient client;
  StreamHolder holder(createMemoryStream(dp::String("x/y"), dp::Data("ab", 2), nullptr, nullptr));
  holder.stream->requestInfo();
  holder.stream->requestBytes(0, 2);
  // Requests made without a client are dropped, not saved up: binding one now delivers nothing
  // from before. Of the three byte requests just the middle one is heard.
  holder.stream->setStreamClient(&client);
  holder.stream->requestBytes(0, 2);
  holder.stream->setStreamClient(nullptr);
  holder.stream->requestBytes(0, 2);
  EXPECT_EQ(client.events, (std::vector<std::string>{"bytes 0+2 final"}));
}

TEST(MemoryStreamTest, ListenerHearsWriteErrorsAndDestruction) {
  RecordingListener listener;
  Stream* stream = createMemoryStream(dp::String("x/y"), dp::Data("ab", 2), nullptr, &listener);
  // A writer that uses the stream as its source reports failure this way. The stream passes the
  // error to its listener and lives on until it is released.
  stream->reportWriteError(dp::String("E_IO_WRITE"));
  EXPECT_EQ(listener.events, (std::vector<std::string>{"error E_IO_WRITE"}));
  stream->release();
  EXPECT_EQ(listener.events, (std::vector<std::string>{"error E_IO_WRITE", "finished null"}));
}

// Releasing from inside a callback: the stream sends nothing more and is
// destroyed (the listener hears "finished") only when the request returns.
TEST(MemoryStreamTest, ReleaseInsideCallbackDefersDestruction) {
  struct Case {
    const char* releaseAfter;
    bool info;  // requestInfo, else requestBytes (0, whole)
    std::vector<std::string> wantEvents;
  };
  const Case kCases[] = {
      {"property Content-Type=x/y", true, {"length 2", "property Content-Type=x/y"}},
      {"length 2", true, {"length 2"}},
      {"properties", true, {"length 2", "property Content-Type=x/y", "properties"}},
      {"bytes 0+2 final", false, {"bytes 0+2 final"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.releaseAfter);
    RecordingClient client;
    RecordingListener listener;
    Stream* stream = createMemoryStream(dp::String("x/y"), dp::Data("ab", 2), &client, &listener);
    // The hook runs after the event has been recorded, so the event that triggers the release is
    // still the last one in the expected list.
    client.after = [&](const std::string& event) {
      if (event == c.releaseAfter) {
        stream->release();
        stream->release();  // a second release changes nothing
        // The stream's own request is still running at this point, so destroying it here would
        // leave that request working on a dead object.
        EXPECT_TRUE(listener.events.empty()) << "destroyed inside the callback";
      }
    };
    if (c.info) {
      stream->requestInfo();
    } else {
      stream->requestBytes(0, kStreamWholeLength);
    }
    EXPECT_EQ(client.events, c.wantEvents);
    // One "finished null" after two releases shows that the stream was destroyed exactly once.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"finished null"}));
  }
}

// A client that requests again from inside a callback and releases in the
// inner request: destruction waits for the outermost request.
TEST(MemoryStreamTest, ReleaseInsideNestedRequest) {
  RecordingClient client;
  RecordingListener listener;
  Stream* stream = createMemoryStream(dp::String("x/y"), dp::Data("abcd", 4), &client, &listener);
  // requestInfo sends "length 4", whose hook starts requestBytes; that sends "bytes 0+2", whose
  // hook releases. When the inner request returns, the outer one is still using the stream, so the
  // stream may not be destroyed yet. The outer request then stops without sending the property.
  client.after = [&](const std::string& event) {
    if (event == "length 4") stream->requestBytes(0, 2);
    if (event == "bytes 0+2") stream->release();
  };
  stream->requestInfo();
  EXPECT_EQ(client.events, (std::vector<std::string>{"length 4", "bytes 0+2"}));
  EXPECT_EQ(listener.events, (std::vector<std::string>{"finished null"}));
}

TEST(MemoryStreamTest, ClientMayKeepACopyOfAView) {
  dp::Data kept;
  RecordingClient client;
  // The block covers just bytes 1 and 2 of the stream's data. The copy is read after the release,
  // so it must keep those bytes alive by itself.
  client.onBlock = [&](const dp::Data& block) { kept = block; };
  Stream* stream = createMemoryStream(dp::String("x/y"), dp::Data("abcd", 4), &client, nullptr);
  stream->requestBytes(1, 2);
  stream->release();
  EXPECT_EQ(dptest::bytesOf(kept), "bc");
}

}  // namespace
}  // namespace dpio
