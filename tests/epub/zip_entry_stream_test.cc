/*
 * Checks the stream that serves one zip entry to a client: which capabilities it reports, which
 * block answers a range, how a damaged entry fails, and what happens when the client releases it
 * early. The tests open the sample book from memory, attach a client to a stream and compare the
 * recorded callbacks right after the request, so they rely on answers arriving before the request
 * returns.
 */
#include "epub/zip_entry_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "epub_test_util.h"
#include "recording_client.h"

namespace zip {
namespace {

using epub_test::RecordingClient;
using Calls = std::vector<std::string>;

std::string minimalEpub() {
  return epub_test::readFile(std::string(BOOKENGINE_TEST_DATA) + "/epub/minimal.epub");
}

std::shared_ptr<const Archive> openBytes(const std::string& bytes) {
  std::string error;
  std::vector<std::string> warnings;
  return Archive::open(epub_test::dataOf(bytes), &error, &warnings);
}

// Attaches the client before handing the stream over, so that the first request already has
// someone to answer. The caller releases the stream, and the client has to outlive its requests.
dpio::Stream* streamOf(const std::shared_ptr<const Archive>& archive, const char* name,
                       RecordingClient* client) {
  auto* stream = new EntryStream(archive, archive->find(name), dp::String("text/test"), {});
  stream->setStreamClient(client);
  return stream;
}

TEST(EntryStreamTest, StoredEntriesAreRandomAccessDeflatedOnesSequential) {
  auto archive = openBytes(minimalEpub());
  ASSERT_NE(archive, nullptr);
  RecordingClient client;
  dpio::Stream* stored = streamOf(archive, "mimetype", &client);
  dpio::Stream* deflated = streamOf(archive, "OEBPS/style.css", &client);
  EXPECT_EQ(stored->getCapabilities(), 3u);
  EXPECT_EQ(deflated->getCapabilities(), 1u);
  deflated->requestInfo();
  // Both streams share the client, but only the deflated one was asked, so the lines are its own.
  // The length is the inflated size, 15, and comes before the properties.
  EXPECT_EQ(client.calls, (Calls{"length 15", "property Content-Type=text/test", "properties"}));
  stored->release();
  deflated->release();
}

// The blocks answered for ranges of the 20-byte "mimetype" entry and of the
// 15-byte deflated style sheet.
TEST(EntryStreamTest, AnswersRangesAsAMemoryStream) {
  struct Case {
    const char* entry;
    uint32_t offset;
    uint32_t length;
    const char* block;
    const char* text;
  };
  // "final" means that the block reaches the end of the entry, not that the request is done: 0 to
  // 11 of 20 is not final, while 12 with length 100 is cut to 8 bytes and is. An offset past the
  // end, 30, is answered with an empty final block at 20. In 32 bits 4 + 4294967295 wraps to 3,
  // yet the answer must be the remaining 16 bytes.
  const Case kCases[] = {
      {"mimetype", 0, 20, "bytes 0 20 final", "application/epub+zip"},
      {"mimetype", 0, 11, "bytes 0 11", "application"},
      {"mimetype", 12, 4, "bytes 12 4", "epub"},
      {"mimetype", 12, 100, "bytes 12 8 final", "epub+zip"},
      {"mimetype", 30, 5, "bytes 20 0 final", ""},
      {"mimetype", 4, 4294967295u, "bytes 4 16 final", "ication/epub+zip"},
      {"OEBPS/style.css", 0, dpio::kStreamWholeLength, "bytes 0 15 final", "p { margin: 0 }"},
      {"OEBPS/style.css", 2, 1, "bytes 2 1", "{"},
  };
  auto archive = openBytes(minimalEpub());
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.offset));
    RecordingClient client;
    dpio::Stream* stream = streamOf(archive, c.entry, &client);
    stream->requestBytes(c.offset, c.length);
    EXPECT_EQ(client.calls, Calls{c.block});
    EXPECT_EQ(client.content, c.text);
    stream->release();
  }
}

TEST(EntryStreamTest, ABadEntryFailsAloneAndTheStreamOutlivesItsArchiveHandle) {
  std::string bytes = minimalEpub();
  size_t at = bytes.find("page 1</p>");  // inside chapter 2, the one stored chapter
  ASSERT_NE(at, std::string::npos);
  // The chapter is stored, so its text can be found and changed in the raw file. The length stays
  // the same, which keeps all offsets valid; only the checksum no longer fits.
  bytes[at] = 'P';
  auto archive = openBytes(bytes);
  RecordingClient client;
  dpio::Stream* bad = streamOf(archive, "OEBPS/text/ch2.xhtml", &client);
  dpio::Stream* good = streamOf(archive, "OEBPS/style.css", &client);
  archive.reset();  // the streams keep the archive
  bad->requestBytes(0, dpio::kStreamWholeLength);
  good->requestBytes(0, dpio::kStreamWholeLength);
  // After the error the bad stream still sends a final block with null data, so a client waiting
  // for the end gets one.
  EXPECT_EQ(client.calls, (Calls{"error E_ZIP_CRC_MISMATCH OEBPS/text/ch2.xhtml",
                                 "bytes 0 null final", "bytes 0 15 final"}));
  EXPECT_EQ(dpio::readStreamFully(bad).isNull(), true);
  good->release();
}

// A client may release the stream from inside a callback.
TEST(EntryStreamTest, ReleaseInsideACallback) {
  class Releasing final : public dpio::StreamClient {
   public:
    void propertyReady(const dp::String&, const dp::String&) override {}
    // The length is the first answer to an information request, so the release happens while the
    // stream still has the properties to send.
    void totalLengthReady(uint32_t) override { stream->release(); }
    void propertiesReady() override { ++late; }
    void bytesReady(uint32_t, const dp::Data&, bool) override {}
    void reportError(const dp::String&) override {}
    dpio::Stream* stream = nullptr;
    int late = 0;
  } client;
  auto archive = openBytes(minimalEpub());
  client.stream = new EntryStream(archive, archive->find("mimetype"), dp::String("x"), {});
  client.stream->setStreamClient(&client);
  client.stream->requestInfo();
  // A count above zero would mean that the stream went on to its last callback after being
  // released.
  EXPECT_EQ(client.late, 0);
}

}  // namespace
}  // namespace zip
