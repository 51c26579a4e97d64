/*
 * Runs file streams over real files, memory-mapped or read through the C library, and compares the
 * events that a recording client hears. Both ways must deliver the same bytes, but a mapped range
 * comes as one block and an unmapped one in steps of at most 4096 bytes. Blocks are sent inside
 * the request call, so results are checked as soon as it returns. Opening without a mapping first
 * sends a warning, which several tests clear before they make a request. A client has to outlive
 * its stream's use of it.
 */
#include "platform/file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file_test_support.h"
#include "platform/memory_stream.h"

namespace {

using dptest::RecordingClient;
using platform_test::TempFolderTest;
using Events = std::vector<std::string>;

class FileStreamTest : public TempFolderTest {
 protected:
  // A stream of a file of the folder, with the client bound from the start.
  dpio::FileStream* open(const std::string& name, RecordingClient* client, bool mapFile = true) {
    // The constructor opens the file, so a client passed here hears the opening errors. The caller
    // must release the stream.
    return new dpio::FileStream(m_partition, dp::String(url(name).c_str()), client, mapFile);
  }
};

TEST_F(FileStreamTest, ReadsAFileWithItsTypeThroughThePartition) {
  writeText("book.EPUB", "0123456789");
  dpio::Stream* stream = m_partition->readFile(dp::String(url("book.EPUB").c_str()), nullptr, nullptr);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->getCapabilities(), 3u);
  RecordingClient client;
  stream->setStreamClient(&client);
  stream->requestInfo();
  EXPECT_EQ(client.events,
            (Events{"length 10", "property Content-Type=application/epub+zip", "properties"}));
  // No release follows, because readStreamFully ends the stream it is given.
  EXPECT_EQ(dptest::bytesOf(dpio::readStreamFully(stream)), "0123456789");

  // For a missing file readFile gives null, whereas a FileStream made directly exists unopened and
  // tells its client the error.
  EXPECT_EQ(m_partition->readFile(dp::String(url("missing.epub").c_str()), nullptr, nullptr),
            nullptr);
}

// The same ranges through the mapping and through the C library.
TEST_F(FileStreamTest, RangesOfTenBytes) {
  writeText("ten.txt", "0123456789");
  struct Case {
    uint32_t offset, length;
    const char* mapped;  // the one block of the mapping
    Events read;         // the blocks read through the C library
  };
  // A block is final when the range runs past the end: 0+10 stops exactly there and is not final,
  // 0+11 is. The ways differ twice: 10+0 gives an empty block just when mapped, and 12+5 is
  // reported at 10 when mapped but at 12 when read. In 32 bits 4 + 4294967295 wraps to 3, so the
  // length must be cut to the 10 - 4 = 6 bytes left.
  const Case kCases[] = {
      {0, 10, "bytes 0+10", {"bytes 0+10"}},
      {0, 11, "bytes 0+10 final", {"bytes 0+10 final"}},
      {0, 4, "bytes 0+4", {"bytes 0+4"}},
      {6, 100, "bytes 6+4 final", {"bytes 6+4 final"}},
      {10, 0, "bytes 10+0", {}},
      {10, 5, "bytes 10+0 final", {"bytes 10+0 final"}},
      {12, 5, "bytes 10+0 final", {"bytes 12+0 final"}},
      {4, 4294967295u, "bytes 4+6 final", {"bytes 4+6 final"}},
  };
  for (bool mapFile : {true, false}) {
    RecordingClient client;
    // One stream serves the whole table, so a range past the end must not spoil the ranges after
    // it.
    dpio::FileStream* stream = open("ten.txt", &client, mapFile);
    Events opening = mapFile ? Events{} : Events{"error W_IO_CANNOT_MEMMAP"};
    EXPECT_EQ(client.events, opening);
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length) +
                   (mapFile ? " mapped" : " read"));
      client.events.clear();
      stream->requestBytes(c.offset, c.length);
      EXPECT_EQ(client.events, mapFile ? Events{c.mapped} : c.read);
    }
    stream->release();
  }
}

TEST_F(FileStreamTest, LargeReadsComeInStepsWithoutMapping) {
  std::string content(10000, 'x');
  // The marker is the first byte of the second block, so a step that read from the wrong place
  // would show.
  content[4096] = 'y';
  writeText("big.bin", content);
  RecordingClient client;
  dpio::FileStream* stream = open("big.bin", &client, false);
  client.events.clear();
  stream->requestBytes(0, dpio::kStreamWholeLength);
  // 10000 bytes are 4096 + 4096 + 1808, and just the last block is final.
  EXPECT_EQ(client.events,
            (Events{"bytes 0+4096", "bytes 4096+4096", "bytes 8192+1808 final"}));
  EXPECT_EQ(client.blocks[1].bytes[0], 'y');

  // A client that releases the stream inside a callback hears nothing more.
  client.events.clear();
  // The release comes after the first of three blocks. The request must then stop, and nothing may
  // use the stream afterwards, so the test ends without another release.
  client.after = [stream](const std::string&) { stream->release(); };
  stream->requestBytes(0, dpio::kStreamWholeLength);
  EXPECT_EQ(client.events, (Events{"bytes 0+4096"}));
}

TEST_F(FileStreamTest, EmptyFileIsReadWithoutMapping) {
  writeText("empty.xhtml", "");
  RecordingClient client;
  // Mapping is asked for, but a mapping of zero length isn't possible. The stream warns, falls
  // back to reading and stays open.
  dpio::FileStream* stream = open("empty.xhtml", &client);
  ASSERT_TRUE(stream->isOpen());
  stream->requestInfo();
  stream->requestBytes(0, dpio::kStreamWholeLength);
  EXPECT_EQ(client.events,
            (Events{"error W_IO_CANNOT_MEMMAP", "length 0",
                    "property Content-Type=application/xhtml+xml", "properties",
                    "bytes 0+0 final"}));
  // An empty file gives an empty block that is not null; a null block means there is no file to
  // read.
  EXPECT_FALSE(client.blocks[0].isNull);
  stream->release();

  dpio::Stream* again = m_partition->readFile(dp::String(url("empty.xhtml").c_str()), nullptr,
                                              nullptr);
  dp::Data all = dpio::readStreamFully(again);
  EXPECT_FALSE(all.isNull());
  EXPECT_EQ(all.length(), 0u);
}

TEST_F(FileStreamTest, OpeningErrorsGoToTheClient) {
  writeText("a.txt", "abc");
  // A FIFO would block a reader with no writer: it is refused, not waited on.
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  struct Case {
    std::string url;
    const char* error;
  };
  // The first two URLs are acceptable and fail at the file itself. The others are refused as URLs,
  // the last one for its ".." although it leads back to the folder that holds a.txt.
  const Case kCases[] = {
      {url("missing.txt"), "error E_IO_CANNOT_OPEN"},
      {url("pipe"), "error E_IO_CANNOT_OPEN"},
      {"http://host/a.txt", "error E_IO_UNSUPPORTED_URL"},
      {"file:///etc/passwd", "error E_IO_UNSUPPORTED_URL"},
      {url("sub/../a.txt"), "error E_IO_UNSUPPORTED_URL"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url);
    RecordingClient client;
    auto* stream = new dpio::FileStream(m_partition, dp::String(c.url.c_str()), &client);
    EXPECT_FALSE(stream->isOpen());
    EXPECT_EQ(client.events, Events{c.error});
    // Without a file every request ends with one null final block.
    client.events.clear();
    stream->requestBytes(0, 10);
    EXPECT_EQ(client.events, Events{"bytes 0+0 final"});
    EXPECT_TRUE(client.blocks.back().isNull);
    stream->release();
  }
}

TEST_F(FileStreamTest, DetachingClosesTheFile) {
  writeText("a.txt", "abc");
  for (bool mapFile : {true, false}) {
    SCOPED_TRACE(mapFile);
    RecordingClient client;
    dpio::FileStream* stream = open("a.txt", &client, mapFile);
    // Detaching is final: the file is closed, and binding the client again doesn't reopen it. A
    // later request for three bytes gets the same empty final block as a stream that never opened.
    stream->setStreamClient(nullptr);
    EXPECT_FALSE(stream->isOpen());
    client.events.clear();
    stream->setStreamClient(&client);
    stream->requestBytes(0, 3);
    EXPECT_EQ(client.events, Events{"bytes 0+0 final"});
    stream->release();
  }
}

// A client that detaches inside bytesReady, then reads and keeps the block
// it was given: the block stays readable until the callback returns.
TEST_F(FileStreamTest, BlockOutlivesADetachInsideTheCallback) {
  writeText("a.txt", "abcdef");
  for (bool mapFile : {true, false}) {
    SCOPED_TRACE(mapFile);
    RecordingClient client;
    dpio::FileStream* stream = open("a.txt", &client, mapFile);
    dp::Data kept;
    // The order matters here: the detach closes the file first, and just then is the block copied.
    // The copy is read after the release, so it must keep its bytes alive without the stream.
    client.onBlock = [&](const dp::Data& block) {
      stream->setStreamClient(nullptr);
      kept = block;
    };
    stream->requestBytes(1, 4);
    EXPECT_FALSE(stream->isOpen());
    stream->release();
    EXPECT_EQ(dptest::bytesOf(kept), "bcde");
    EXPECT_EQ(client.blocks.back().bytes, "bcde");
  }
}

TEST_F(FileStreamTest, FileShrunkUnderTheReaderReportsReadError) {
  // Large enough that the C library's buffer does not hold its start.
  writeText("shrinks.txt", std::string(100000, 'a'));
  RecordingClient client;
  // Reading is forced because a mapping of a file cut short would raise SIGBUS rather than let the
  // stream report an error.
  dpio::FileStream* stream = open("shrinks.txt", &client, false);
  ASSERT_EQ(truncate(path("shrinks.txt").c_str(), 0), 0);
  client.events.clear();
  stream->requestBytes(0, 100);
  // The error doesn't replace the answer: the request still ends with a final block, which is
  // null.
  EXPECT_EQ(client.events, (Events{"error E_IO_READ", "bytes 0+0 final"}));
  EXPECT_TRUE(client.blocks.back().isNull);
  stream->release();
}

TEST_F(FileStreamTest, FilesOfTwoGiBAreRefused) {
  const std::string name = "huge.pdf";
  writeText(name, "");
  // The size is 2147483648, one more than a signed 32-bit integer holds. The shift is done in 64
  // bits for the same reason. truncate leaves a hole, so a file system with sparse files needs no
  // 2 GiB of space.
  if (truncate(path(name).c_str(), int64_t{1} << 31) != 0) GTEST_SKIP() << "no sparse files here";
  RecordingClient client;
  dpio::FileStream* stream = open(name, &client);
  EXPECT_FALSE(stream->isOpen());
  // The size error stands alone, without the mapping warning.
  EXPECT_EQ(client.events, Events{"error E_IO_FILE_TOO_LARGE"});
  stream->release();
}

}  // namespace
