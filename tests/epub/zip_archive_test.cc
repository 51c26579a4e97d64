/*
 * Checks the zip reader against python's own reading of the same archives, and against exact error
 * texts for damaged, oversized or badly named ones. A script run once for the suite writes the
 * archives into a temporary folder and prints what python read from them; that output becomes a
 * table shared by the fixture's tests. Each test opens an archive by name and compares entries,
 * hashes, errors or warnings with it or with fixed values. The last two tests need no script: one
 * alters bytes of the sample book in memory, the other checks names alone.
 */
#include "epub/zip_archive.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "epub_test_util.h"

namespace zip {
namespace {

using epub_test::dataOf;
using epub_test::readFile;

// What python's zipfile read from each case: archive -> name -> status and
// SHA-1 ("*" names an archive it could not open).
struct OracleEntry {
  std::string status;
  std::string sha1;
};
using Oracle = std::map<std::string, std::map<std::string, OracleEntry>>;

// Holds the folder and the table as static members, since the script runs once for the suite and
// not before each test. Tests share both, so none should change the files or rely on another test
// having run.
class ZipCasesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = epub_test::makeTempFolder();
    std::string out = epub_test::runCommand("/usr/bin/python3 " + epub_test::testSourcePath("zip_cases.py") +
                                            " " + s_folder);
    for (const std::string& line : epub_test::split(out, '\n')) {
      std::vector<std::string> f = epub_test::split(line, '\t');
      // A line counts only with exactly four tab-separated fields: archive, entry, status, hash.
      // Anything else the script prints is dropped, so a changed output format shows up as missing
      // entries, or as an empty table.
      if (f.size() == 4) s_oracle[f[0]][f[1]] = {f[2], f[3]};
    }
  }
  static void TearDownTestSuite() { epub_test::runCommand("rm -rf " + s_folder); }

  // Reads the named archive from the suite's folder and opens it. Without a warnings list the
  // warnings go to a local one and are lost, so a test that cares about them has to pass its own.
  static std::shared_ptr<const Archive> open(const std::string& name, std::string* error,
                                             std::vector<std::string>* warnings = nullptr,
                                             const Limits& limits = Limits()) {
    std::vector<std::string> ignored;
    return Archive::open(dataOf(readFile(s_folder + "/" + name)), error,
                         warnings ? warnings : &ignored, limits);
  }

  static std::string s_folder;
  static Oracle s_oracle;
};

std::string ZipCasesTest::s_folder;
Oracle ZipCasesTest::s_oracle;

// Every archive the engine opens gives the entries python reads, with the
// same bytes; entries python cannot read fail here too.
TEST_F(ZipCasesTest, ReadsWhatPythonReads) {
  // Stops here with a plain message if the script failed, instead of reporting a count mismatch
  // for each archive below.
  ASSERT_FALSE(s_oracle.empty()) << "zip_cases.py printed nothing";
  const char* kReadable[] = {"stored_deflated.zip", "comment.zip", "descriptor_python.zip",
                             "descriptor_tool.zip", "bad_crc.zip", "encrypted.zip"};
  for (const char* name : kReadable) {
    SCOPED_TRACE(name);
    std::string error;
    auto archive = open(name, &error);
    ASSERT_NE(archive, nullptr) << error;
    // Indexing adds an empty table for an archive python gave no lines for; the count check below
    // then fails for any archive that has entries.
    const auto& expected = s_oracle[name];
    ASSERT_EQ(archive->entryCount(), expected.size());
    for (size_t i = 0; i < archive->entryCount(); ++i) {
      const Entry& entry = archive->entry(i);
      SCOPED_TRACE(entry.name);
      ASSERT_EQ(expected.count(entry.name), 1u);
      const OracleEntry& want = expected.at(entry.name);
      std::string readError;
      dp::Data bytes = archive->read(entry, &readError);
      if (want.status == "ok") {
        ASSERT_FALSE(bytes.isNull()) << readError;
        EXPECT_EQ(epub_test::sha1Hex(bytes), want.sha1);
      } else if (want.status == "crc") {
        // A failed read gives null data, never the damaged bytes, and an error that ends with the
        // entry's name.
        EXPECT_TRUE(bytes.isNull());
        EXPECT_EQ(readError, "E_ZIP_CRC_MISMATCH " + entry.name);
      } else {
        EXPECT_EQ(want.status, "encrypted");
        EXPECT_EQ(readError, "E_ZIP_ENCRYPTED " + entry.name);
      }
    }
  }
}

// An entry read a second time is kept and shared by later reads, within
// the kept bytes' limit; a failing entry fails every time.
TEST_F(ZipCasesTest, KeepsEntriesReadAgain) {
  struct Case {
    const char* archive;
    uint64_t keptBytes;
  };
  // The three cases are keeping with the default limit, keeping nothing (limit 0), and an archive
  // with a damaged entry.
  for (const Case& c : {Case{"stored_deflated.zip", Limits().maxKeptBytes}, Case{"stored_deflated.zip", 0},
                        Case{"bad_crc.zip", Limits().maxKeptBytes}}) {
    SCOPED_TRACE(std::string(c.archive) + " " + std::to_string(c.keptBytes));
    std::string error;
    Limits limits;
    limits.maxKeptBytes = c.keptBytes;
    auto archive = open(c.archive, &error, nullptr, limits);
    ASSERT_NE(archive, nullptr) << error;
    for (size_t i = 0; i < archive->entryCount(); ++i) {
      const Entry& entry = archive->entry(i);
      SCOPED_TRACE(entry.name);
      const OracleEntry& want = s_oracle[c.archive].at(entry.name);
      std::vector<dp::Data> reads;  // held: a freed buffer could come back
      for (int read = 0; read < 3; ++read) {
        std::string readError;
        dp::Data bytes = archive->read(entry, &readError);
        if (want.status != "ok") {
          EXPECT_TRUE(bytes.isNull());
          EXPECT_EQ(readError, "E_ZIP_CRC_MISMATCH " + entry.name);
          // Nothing is stored for a failing entry, so its list stays empty and the pointer checks
          // after the loop are skipped. The loop still goes on, to see the same error on all three
          // reads.
          continue;
        }
        ASSERT_FALSE(bytes.isNull()) << readError;
        EXPECT_EQ(epub_test::sha1Hex(bytes), want.sha1);
        reads.push_back(bytes);
      }
      // Buffers are compared only for deflated entries with content, where a read has to inflate
      // into a buffer; an empty entry has no bytes whose address would mean anything.
      if (entry.method != kDeflated || entry.size == 0 || reads.empty()) continue;
      EXPECT_NE(reads[0].data(), reads[1].data());  // read once before: inflated again
      // With the default limit the second read's buffer is kept and the third read returns the
      // same pointer. With limit 0 nothing is kept, so the third read has a buffer of its own.
      EXPECT_EQ(reads[1].data() == reads[2].data(), c.keptBytes != 0);
    }
  }
}

TEST_F(ZipCasesTest, RefusesArchivesItCannotRead) {
  struct Case {
    const char* name;
    const char* error;
  };
  // All of these fail while opening, so no archive comes back and the error names no entry.
  const Case kCases[] = {
      {"truncated_directory.zip", "E_ZIP_NO_END_RECORD"},
      {"short_directory.zip", "E_ZIP_BAD_DIRECTORY"},
      {"zip64.zip", "E_ZIP_ZIP64_UNSUPPORTED"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(open(c.name, &error), nullptr);
    EXPECT_EQ(error, c.error);
  }
}

// A bad name does not fail the archive: the entry is left out, a warning is added, and lookup does
// not find it. The warnings are compared as a list, so their order matters too.
TEST_F(ZipCasesTest, LeavesOutNamesThatLeaveThePackage) {
  std::string error;
  std::vector<std::string> warnings;
  auto archive = open("bad_names.zip", &error, &warnings);
  ASSERT_NE(archive, nullptr) << error;
  ASSERT_EQ(archive->entryCount(), 1u);
  EXPECT_EQ(archive->entry(0).name, "ok/fine..txt");
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "W_ZIP_BAD_NAME ../evil.txt", "W_ZIP_BAD_NAME /abs.txt",
                          "W_ZIP_BAD_NAME a\\b.txt", "W_ZIP_BAD_NAME C:/c.txt",
                          "W_ZIP_BAD_NAME ok/../../x.txt"}));
  EXPECT_EQ(archive->find("../evil.txt"), nullptr);
}

// Each limit acts at its own moment. The entry size and the ratio let the archive open and fail
// the read, with the entry's name in the error; the total size fails the opening itself, so that
// error has no name.
TEST_F(ZipCasesTest, BoundsWhatEntriesInflateTo) {
  std::string error;
  Limits small;
  small.maxEntrySize = 1 << 20;
  auto zeros = open("zeros.zip", &error, nullptr, small);
  ASSERT_NE(zeros, nullptr) << error;
  EXPECT_TRUE(zeros->read(zeros->entry(0), &error).isNull());
  EXPECT_EQ(error, "E_ZIP_TOO_LARGE zeros.bin");

  Limits total;
  total.maxTotalSize = 1 << 20;
  EXPECT_EQ(open("zeros.zip", &error, nullptr, total), nullptr);
  EXPECT_EQ(error, "E_ZIP_TOO_LARGE");

  Limits ratio;
  ratio.maxRatio = 100;
  auto compressed = open("zeros.zip", &error, nullptr, ratio);
  EXPECT_TRUE(compressed->read(compressed->entry(0), &error).isNull());
  EXPECT_EQ(error, "E_ZIP_TOO_LARGE zeros.bin");

  // Declared 1000 bytes, inflates to 100000: stops at the declared size.
  auto lying = open("lying_size.zip", &error);
  ASSERT_NE(lying, nullptr) << error;
  EXPECT_TRUE(lying->read(lying->entry(0), &error).isNull());
  EXPECT_EQ(error, "E_ZIP_INFLATE zeros.bin");
}

TEST(ZipArchiveTest, RefusesOffsetsOutsideTheFile) {
  std::string good = readFile(std::string(BOOKENGINE_TEST_DATA) + "/epub/minimal.epub");
  ASSERT_FALSE(good.empty());
  std::vector<std::string> warnings;
  std::string error;
  // The central directory offset moved past the end record.
  std::string moved = good;
  // An end record without a comment is 22 bytes long, so it starts 22 bytes before the end. The
  // directory's offset is the little-endian 32-bit number at byte 16 of it; setting its two low
  // bytes to ff raises, for example, 2000 to 65535.
  size_t end = moved.size() - 22;
  moved[end + 16] = '\xff';
  moved[end + 17] = '\xff';
  EXPECT_EQ(Archive::open(dataOf(moved), &error, &warnings), nullptr);
  EXPECT_EQ(error, "E_ZIP_BAD_OFFSET central directory");
  // A local header offset past the end of the file fails only that entry.
  auto archive = Archive::open(dataOf(good), &error, &warnings);
  ASSERT_NE(archive, nullptr);
  Entry far = archive->entry(0);
  // A local header has 30 fixed bytes, so one starting 10 bytes before the end cannot fit. The
  // change is made to a copy of the entry, which leaves the archive as it was: entry 1 still reads
  // below.
  far.localHeaderOffset = static_cast<uint32_t>(good.size() - 10);
  EXPECT_TRUE(archive->read(far, &error).isNull());
  EXPECT_EQ(error, "E_ZIP_BAD_OFFSET " + far.name);
  EXPECT_FALSE(archive->read(archive->entry(1), &error).isNull());
  // Nothing at all, and fewer bytes than an end record.
  EXPECT_EQ(Archive::open(dp::Data(), &error, &warnings), nullptr);
  // These four bytes are the end record's signature alone, so finding the signature is not enough:
  // the whole 22-byte record has to be there.
  EXPECT_EQ(Archive::open(dataOf("PK\x05\x06"), &error, &warnings), nullptr);
  EXPECT_EQ(error, "E_ZIP_NO_END_RECORD");
}

TEST(ZipArchiveTest, SafeNames) {
  struct Case {
    const char* name;
    bool safe;
  };
  // Two dots are refused only as a whole path part: "a..b" and "..a/b" pass, "a/.." and "a/../b"
  // do not. An empty name, a leading slash, a backslash and a colon are refused as well.
  const Case kCases[] = {{"a.txt", true},       {"a/b/c.xhtml", true}, {"a..b", true},
                         {"..a/b", true},       {"", false},           {"/a", false},
                         {"..", false},         {"a/..", false},       {"a/../b", false},
                         {"a\\b", false},       {"c:x", false},        {"../a", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isSafeEntryName(c.name), c.safe);
  }
}

}  // namespace
}  // namespace zip
