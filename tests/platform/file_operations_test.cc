/*
 * Checks a partition's file work on real files in a temporary folder: decoding URLs, listing
 * folders, making unique files, writing streams and removing files. Results are read in two
 * places, the strings a recording listener collects and the disk itself. The operations finish
 * before the call returns, so the tests look at both straight away. A refused or failed operation
 * sends its error first and still ends with "finished object". The two tests of failed writes also
 * expect the old target to be whole and no ".partial" file beside it.
 */
#include "platform/file_operations.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "platform/file_stream.h"
#include "platform/memory_stream.h"

namespace {

using dptest::RecordingListener;
using platform_test::TempFolderTest;
using Events = std::vector<std::string>;

class FileOperationsTest : public TempFolderTest {
 protected:
  // The name is joined to the folder unchanged, so any escape such as "%20" must already be
  // written in it.
  dp::String urlOf(const std::string& name) const { return dp::String(url(name).c_str()); }

  // A memory stream of the text, for writeFile to take over.
  static dpio::Stream* memorySource(const std::string& content) {
    // The tests don't release this stream: writeFile ends it, even when the write is refused (see
    // RefusedWritesReleaseTheSource).
    return dpio::createMemoryStream(dp::String("text/plain"),
                                    dp::Data(content.data(), content.size()), nullptr, nullptr);
  }
};

TEST_F(FileOperationsTest, UrlsNeverNameAFileOutsideThePartition) {
  struct Case {
    std::string url;
    const char* path;  // null: refused
  };
  // Paths are relative to the folder. Escapes are decoded before the checks, so "%2e%2e" is
  // refused like "..", while "..x" passes because just a whole ".." segment climbs. A decoded
  // slash would add a segment and a decoded zero byte would cut a C path short, so both are
  // refused, as are broken escapes. The folder's path followed directly by "x/a" shares the root's
  // leading characters but names a sibling folder.
  const Case kCases[] = {
      {url("a%20b.epub"), "a b.epub"},
      {url("a+b.epub"), "a+b.epub"},  // a plus sign stays a plus sign
      {url("sub/..x/a"), "sub/..x/a"},
      {url(""), ""},
      {url("sub/../../etc/passwd"), nullptr},
      {url("%2e%2e/x"), nullptr},
      {url("a%2Fb"), nullptr},
      {url("a%00b"), nullptr},
      {url("a%zzb"), nullptr},
      {url("a%4"), nullptr},
      {"file://" + m_folder + "x/a", nullptr},  // not at a segment boundary
      {"file:///etc/passwd", nullptr},
      {"file://tmp/a", nullptr},  // relative
      {"FILE://" + path("a"), nullptr},
      {"http://host" + path("a"), nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url);
    std::string decoded;
    bool ok = dpio::filePathForUrl(m_partition, dp::String(c.url.c_str()), &decoded);
    ASSERT_EQ(ok, c.path != nullptr);
    if (ok) {
      EXPECT_EQ(decoded, path(c.path));
    }
  }
  std::string decoded;
  // Without a partition there is no root to stay under, so the URL refused in the table is
  // accepted here. A default-constructed string is still refused.
  EXPECT_TRUE(dpio::filePathForUrl(nullptr, dp::String("file:///etc/passwd"), &decoded));
  EXPECT_FALSE(dpio::filePathForUrl(nullptr, dp::String(), &decoded));
}

TEST_F(FileOperationsTest, ListsAFolderOneLinePerEntry) {
  writeText("a.epub", "1");
  writeText("b.XHTML", "2");
  writeText(".x", "3");
  ASSERT_EQ(mkdir(path("sub").c_str(), 0777), 0);
  // A name with a line feed would forge a second entry: it is left out.
  writeText("evil\nfake.pdf application/pdf", "4");

  std::string listing = dptest::bytesOf(dpio::listFolder(m_partition, urlOf("")));
  std::vector<std::string> lines;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Sorting makes the comparison independent of the order in which entries are listed. The full
  // stop sorts before the letters, which puts ".x" first.
  std::sort(lines.begin(), lines.end());
  // The exact comparison also shows that the name with the line feed added neither an "evil" line
  // nor a "fake.pdf" line. The type follows the extension whatever its case, as "b.XHTML" shows.
  EXPECT_EQ(lines, (Events{".x application/octet-stream", "a.epub application/epub+zip",
                           "b.XHTML application/xhtml+xml", "sub application/x-folder"}));
  // getline drops the line feed, so the vector can't show whether the last line had one; the raw
  // text can.
  EXPECT_EQ(listing.back(), '\n');

  EXPECT_TRUE(dpio::isFolderUrl(m_partition, urlOf("sub")));
  EXPECT_FALSE(dpio::isFolderUrl(m_partition, urlOf("a.epub")));
  EXPECT_EQ(dptest::bytesOf(dpio::listFolder(m_partition, urlOf("sub"))), "");
  // A missing folder still gives data that is not null. Null is the answer to a URL that is
  // refused.
  EXPECT_FALSE(dpio::listFolder(m_partition, urlOf("missing")).isNull());
  EXPECT_TRUE(dpio::listFolder(m_partition, dp::String("http://x/")).isNull());

  // Reading a folder gives its listing.
  dpio::Stream* stream = m_partition->readFile(urlOf("sub"), nullptr, nullptr);
  ASSERT_NE(stream, nullptr);
  dptest::RecordingClient client;
  stream->setStreamClient(&client);
  stream->requestInfo();
  EXPECT_EQ(client.events[1], "property Content-Type=application/x-folder");
  stream->release();
}

// The same base is used three times, and each call finds the earlier names taken: first n.xml,
// then n-1.xml, then n-2.xml. The folder "new" doesn't exist beforehand, so the first call has to
// make it as well.
TEST_F(FileOperationsTest, CreatesUniqueFiles) {
  const std::string base = url("new/n");
  const char* kExpected[] = {"new/n.xml", "new/n-1.xml", "new/n-2.xml"};
  for (const char* name : kExpected) {
    SCOPED_TRACE(name);
    RecordingListener listener;
    m_partition->createUniqueFile(dp::String(base.c_str()), dp::String(".xml"), &listener);
    EXPECT_EQ(listener.events, Events{"finished object"});
    EXPECT_EQ(listener.resultUrl, url(name));
    EXPECT_TRUE(exists(name));
    EXPECT_EQ(readText(name), "");
  }
  // No suffix; a URL with an escape comes back as given.
  RecordingListener plain;
  m_partition->createUniqueFile(urlOf("my%20file"), dp::String(), &plain);
  // The result keeps the "%20" of the request, while the name on disk has the decoded space.
  EXPECT_EQ(plain.resultUrl, url("my%20file"));
  EXPECT_TRUE(exists("my file"));

  RecordingListener refused;
  m_partition->createUniqueFile(dp::String("http://host/n"), dp::String(".xml"), &refused);
  EXPECT_EQ(refused.events, (Events{"error E_IO_UNSUPPORTED_URL", "finished object"}));
  EXPECT_EQ(refused.resultUrl, "<none>");

  // A file where the folder should be.
  writeText("plain", "x");
  RecordingListener failed;
  // The URL itself is acceptable, but "plain" is a file and can't hold "n.xml". The error is
  // therefore about opening, not about the URL, and the listener receives the partition as its
  // result.
  m_partition->createUniqueFile(urlOf("plain/n"), dp::String(".xml"), &failed);
  EXPECT_EQ(failed.events, (Events{"error E_IO_CANNOT_OPEN", "finished object"}));
  EXPECT_EQ(failed.result, m_partition);
}

TEST_F(FileOperationsTest, WritesAStreamIntoNewFolders) {
  // The mask is set so that the expected mode doesn't depend on the environment: 0777 without 022
  // leaves 0755. It belongs to the whole process, so it is put back right after the write.
  mode_t previous = umask(022);
  RecordingListener listener;
  m_partition->writeFile(urlOf("a/b/c.txt"), memorySource("hello"), &listener);
  umask(previous);
  EXPECT_EQ(listener.events, Events{"finished object"});
  EXPECT_EQ(listener.result, m_partition);
  // Five bytes arrive in one block, so progress is reported once, already at the end.
  EXPECT_EQ(listener.progress, std::vector<double>{1.0});
  EXPECT_EQ(readText("a/b/c.txt"), "hello");
  // Folders take the process's file-creation mask.
  struct stat status;
  ASSERT_EQ(stat(path("a/b").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0755u);

  // Replacing, with a file stream as the source; no temporary file remains.
  writeText("source.txt", "new content");
  dpio::Stream* source = m_partition->readFile(urlOf("source.txt"), nullptr, nullptr);
  m_partition->writeFile(urlOf("a/b/c.txt"), source, nullptr);
  EXPECT_EQ(readText("a/b/c.txt"), "new content");
  // The listing has exactly one line, so a leftover temporary file under any listable name would
  // show up here.
  EXPECT_EQ(dptest::bytesOf(dpio::listFolder(m_partition, urlOf("a/b"))),
            "c.txt application/octet-stream\n");
}

TEST_F(FileOperationsTest, RefusedWritesReleaseTheSource) {
  struct Case {
    std::string url;
    const char* error;
  };
  writeText("plain", "x");
  const Case kCases[] = {
      {"http://host/a", "error E_IO_UNSUPPORTED_URL"},
      {url("../a"), "error E_IO_UNSUPPORTED_URL"},
      {url("plain/a"), "error E_IO_CANNOT_OPEN"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url);
    // The memory stream's listener hears the write error and its destruction.
    dptest::RecordingListener sourceListener;
    dpio::Stream* source = dpio::createMemoryStream(
        dp::String("text/plain"), dp::Data("abc", 3), nullptr, &sourceListener);
    RecordingListener listener;
    m_partition->writeFile(dp::String(c.url.c_str()), source, &listener);
    EXPECT_EQ(listener.events, (Events{c.error, "finished object"}));
    // The test never releases the source itself. "finished null" comes from the stream's
    // destruction, so without it the refused write would have leaked the stream.
    EXPECT_EQ(sourceListener.events, (Events{c.error, "finished null"}));
  }
}

// A source whose read fails half-way: the old file stays whole, and the
// stream, which goes on after its error, never calls the ended writer.
TEST_F(FileOperationsTest, FailedReadKeepsTheOldFile) {
  writeText("target.txt", "old content");
  writeText("source.txt", std::string(100000, 's'));
  // Mapping is turned off because touching a mapped page beyond the end of a shortened file raises
  // SIGBUS instead of giving a read error.
  auto* source = new dpio::FileStream(m_partition, urlOf("source.txt"), nullptr, false);
  // The file is emptied after the stream has opened it, so the stream still expects 100000 bytes.
  ASSERT_EQ(truncate(path("source.txt").c_str(), 0), 0);
  RecordingListener listener;
  m_partition->writeFile(urlOf("target.txt"), source, &listener);
  // A single error and a single finish: the final null block that the stream sends after a read
  // error must not make the writer report again.
  EXPECT_EQ(listener.events, (Events{"error E_IO_READ", "finished object"}));
  EXPECT_EQ(readText("target.txt"), "old content");
  EXPECT_FALSE(exists("target.txt.partial"));
}

// A disk that fills up: the file-size limit makes the second block's write
// fail. The writer ends inside the source's request, which must send
// nothing more to it.
TEST_F(FileOperationsTest, FailedWriteKeepsTheOldFile) {
  writeText("target.txt", "old content");
  writeText("source.txt", std::string(3 * 4096, 's'));
  auto* source = new dpio::FileStream(m_partition, urlOf("source.txt"), nullptr, false);
  RecordingListener listener;

  struct rlimit previous;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  struct rlimit small = previous;
  // The first block ends at byte 4096, below the limit; the second would reach 8192 and can't be
  // written whole. Just the soft limit is lowered, because an unprivileged process could not raise
  // the hard one again.
  small.rlim_cur = 5000;
  // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
  // writer can report.
  auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  m_partition->writeFile(urlOf("target.txt"), source, &listener);
  // The limit covers the whole process, so it is lifted before anything else is written, and
  // before the old signal handler returns.
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(listener.events, (Events{"error E_IO_WRITE", "finished object"}));
  EXPECT_EQ(readText("target.txt"), "old content");
  EXPECT_FALSE(exists("target.txt.partial"));
}

TEST_F(FileOperationsTest, RemovesFiles) {
  writeText("gone.txt", "x");
  RecordingListener listener;
  m_partition->removeFile(urlOf("gone.txt"), &listener);
  EXPECT_EQ(listener.events, Events{"finished object"});
  EXPECT_EQ(listener.result, m_partition);
  EXPECT_FALSE(exists("gone.txt"));

  RecordingListener missing;
  // The second removal of the same name finds no file; the error then carries a number after its
  // code.
  m_partition->removeFile(urlOf("gone.txt"), &missing);
  EXPECT_EQ(missing.events, (Events{"error E_IO_CANNOT_REMOVE 2", "finished object"}));

  RecordingListener refused;
  m_partition->removeFile(dp::String("file://relative/x"), &refused);
  EXPECT_EQ(refused.events, (Events{"error E_IO_UNSUPPORTED_URL", "finished object"}));
  // With no listener the failure has nowhere to go, and the call must simply return.
  m_partition->removeFile(urlOf("no-listener"), nullptr);
}

}  // namespace
