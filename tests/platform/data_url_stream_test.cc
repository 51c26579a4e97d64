/*
 * These tests open data: URLs as streams and compare what a recording client hears with the
 * expected type, bytes and errors. Opening parses the URL, so a malformed one gives a null stream
 * and at most one error event. A good stream is then asked for its info and its bytes, and answers
 * through the client before the request sequence is over. The caller owns the stream and releases
 * it.
 */
#include "platform/data_url_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_stream_client.h"

namespace dpio {
namespace {

using dptest::RecordingClient;

// The content type and bytes of a data: URL read through its stream.
struct Read {
  std::string contentType;
  std::string bytes;
  bool nullBlock;
};

// Uses up the caller's reference to the stream. The client must be set before the requests, since
// it receives the answers, and its recordings are read after the release, so they may not depend
// on the stream.
Read readAll(Stream* stream) {
  RecordingClient client;
  stream->setStreamClient(&client);
  stream->requestInfo();
  stream->requestBytes(0, kStreamWholeLength);
  stream->release();
  // Value initialisation leaves nullBlock false and the texts empty if no matching event or block
  // arrives.
  Read read{};
  for (const std::string& event : client.events) {
    const std::string prefix = "property Content-Type=";
    if (event.compare(0, prefix.size(), prefix) == 0)
      read.contentType = event.substr(prefix.size());
  }
  // Exactly one block is expected, even for an empty payload.
  EXPECT_EQ(client.blocks.size(), 1u);
  if (!client.blocks.empty()) {
    read.bytes = client.blocks[0].bytes;
    read.nullBlock = client.blocks[0].isNull;
  }
  return read;
}

TEST(DataUrlStreamTest, DecodesMediaTypeAndPayload) {
  struct Case {
    const char* url;
    const char* contentType;
    std::string bytes;
  };
  // A missing type is replaced by the whole default, so ";charset=UTF-8" alone is dropped. In the
  // GIF case R0lG gives "GIF", ODlh gives "89a" and AQ== gives byte 1; the newline and the space
  // are skipped, and QUJD after the padding is ignored. In the last case "%4g" stays as text
  // because just one hex digit follows the percent sign, while "%00" becomes a zero byte: 5 bytes
  // in all, hence the explicit length.
  const Case kCases[] = {
      {"data:,Hello%2C%20World", "text/plain;charset=US-ASCII", "Hello, World"},
      {"data:text/plain;base64,eA==", "text/plain", "x"},
      {"data:;charset=UTF-8,abc", "text/plain;charset=US-ASCII", "abc"},
      {"data:text/html;charset=utf-8,%3Cp%3E", "text/html;charset=utf-8", "<p>"},
      {"data:;base64,QUJD", "text/plain;charset=US-ASCII", "ABC"},
      {"data:image/png;BASE64,AAAA", "image/png;BASE64", "AAAA"},  // case-sensitive
      {"data:text/plain,a+b", "text/plain", "a b"},
      {"data:text/plain,a,b", "text/plain", "a,b"},  // only the first comma separates
      {"data:,", "text/plain;charset=US-ASCII", ""},
      {"data:image/gif;base64,R0lG\nODlh AQ==QUJD", "image/gif", "GIF89a\x01"},
      {"data:,%4g%00z", "text/plain;charset=US-ASCII", std::string("%4g\0z", 5)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url);
    Stream* stream = openDataUrlStream(dp::String(c.url), nullptr, nullptr);
    ASSERT_NE(stream, nullptr);
    Read read = readAll(stream);
    EXPECT_EQ(read.contentType, c.contentType);
    EXPECT_EQ(read.bytes, c.bytes);
    // An empty payload must still come as a block with a non-null pointer.
    EXPECT_FALSE(read.nullBlock);
  }
}

TEST(DataUrlStreamTest, EmptyPayloadAnnouncesZero) {
  RecordingClient client;
  Stream* stream = openDataUrlStream(dp::String("data:,"), &client, nullptr);
  ASSERT_NE(stream, nullptr);
  stream->requestInfo();
  stream->release();
  // The length is known without reading the payload, and it is announced before the other info,
  // even when it is 0.
  EXPECT_EQ(client.events.front(), "length 0");
}

TEST(DataUrlStreamTest, FailuresReportToTheClient) {
  struct Case {
    const char* url;
    const char* error;
  };
  // The prefix is matched first and in lower case; what fails there is not a data URL, and what
  // passes but cannot be parsed is a syntax error. A percent sign with no hex digit after it is an
  // error, unlike "%4g" above.
  const Case kCases[] = {
      {"data:text/plain", "E_IO_DATA_URL_SYNTAX"},  // no comma
      {"data:,a%zzb", "E_IO_DATA_URL_SYNTAX"},      // "%" without a digit
      {"data:,100%", "E_IO_DATA_URL_SYNTAX"},
      {"DATA:,abc", "E_IO_NOT_DATA_URL"},
      {"file:///sdcard/a.txt", "E_IO_NOT_DATA_URL"},
      {"", "E_IO_NOT_DATA_URL"},
      {nullptr, "E_IO_NOT_DATA_URL"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url == nullptr ? "null" : c.url);
    RecordingClient client;
    EXPECT_EQ(openDataUrlStream(dp::String(c.url), &client, nullptr), nullptr);
    // The whole list is compared, so a second event would fail the test too.
    EXPECT_EQ(client.events, (std::vector<std::string>{std::string("error ") + c.error}));
    // Without a client the failure is silent.
    EXPECT_EQ(openDataUrlStream(dp::String(c.url), nullptr, nullptr), nullptr);
  }
}

TEST(DataUrlStreamTest, BindsClientAndListener) {
  RecordingClient client;
  dptest::RecordingListener listener;
  Stream* stream = openDataUrlStream(dp::String("data:,ab"), &client, &listener);
  ASSERT_NE(stream, nullptr);
  // Offset 1 and length 1 ask for the "b" alone. The client given at opening hears nothing but
  // this answer, and by the time release returns the listener has heard exactly one event.
  stream->requestBytes(1, 1);
  stream->release();
  EXPECT_EQ(client.events, (std::vector<std::string>{"bytes 1+1"}));
  EXPECT_EQ(listener.events, (std::vector<std::string>{"finished null"}));
}

}  // namespace
}  // namespace dpio
