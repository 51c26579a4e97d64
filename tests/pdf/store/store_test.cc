#include "pdf/store/store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf_test_support.h"

namespace quorrin::pdf::store {
namespace {

using testing::PdfBuilder;
using testing::raisedCode;

// A cross-reference stream entry of widths 1, 2, 1.
std::string entry(int type, int field2, int field3) {
  return std::string{static_cast<char>(type), static_cast<char>(field2 >> 8),
                     static_cast<char>(field2 & 0xff), static_cast<char>(field3)};
}

class StoreTest : public testing::StoreTestBase {};

TEST_F(StoreTest, HeaderIsLookedForInTheFirstKilobyte) {
  PdfBuilder shifted(std::string(1020, 'j'));
  shifted.object(1, "<< /Type /Catalog /Pages 2 0 R >>").object(2, "<< /Type /Pages /Count 0 /Kids [] >>");
  Store& store = open(shifted.classic("/Root 1 0 R"));
  EXPECT_EQ(store.crossReferences().headerOffset(), 1020);
  EXPECT_EQ(Dictionary(get(1)).getName("Type").nameText(), "Catalog");
  PdfBuilder late(std::string(1021, 'j'));
  late.object(1, "<< >>");
  EXPECT_EQ(raisedCode([&] { open(late.classic("/Root 1 0 R")); }), kNoPdfHeader);
}

TEST_F(StoreTest, ResolutionChecksGenerationsAndHeaders) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>").object(12, "(twelve)", 1).object(13, "[1 2]");
  std::string file = pdf.classic("/Root 1 0 R");
  Store& store = open(file);
  EXPECT_EQ(store.highestObjectNumber(), 13);
  EXPECT_TRUE(get(12, 0).isNull());
  EXPECT_EQ(get(12, 1).stringBytes(), "twelve");
  EXPECT_TRUE(get(5).isNull());
  EXPECT_TRUE(get(99).isNull());
  // The table puts 13 where object 12's header is: the scan of the file finds
  // 13 where it really is; a number no header carries reads as null.
  auto padded = [](int64_t offset) {
    std::string digits = std::to_string(offset);
    return std::string(10 - digits.size(), '0') + digits;
  };
  std::string swapped = file;
  swapped.replace(swapped.find(padded(pdf.offsetOf(13)) + " 00000 n"), 10, padded(pdf.offsetOf(12)));
  open(swapped);
  EXPECT_EQ(Array(get(13)).count(), 2u);
  std::string missing = swapped;
  missing.replace(missing.find("13 0 obj"), 2, "14");
  open(missing);
  EXPECT_TRUE(get(13).isNull());
}

TEST_F(StoreTest, PrevChainsEndEvenWhenCyclic) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>");
  int64_t first = pdf.position();
  pdf.raw("xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<< /Size 2 /Root 1 0 R /Prev " +
          std::to_string(first) + " >>\n");
  Store& store = open(pdf.finish(first));
  EXPECT_EQ(store.crossReferences().findEntry(1).kind, XRefEntry::kInUse);
  EXPECT_EQ(store.crossReferences().findEntry(7).kind, XRefEntry::kNone);
}

// A document of three pages (objects 1 to 5) whose newest section is
// `update`, appended after the original table. "@" in `update` stands for
// the update's own position.
std::string threePagesUpdatedBy(const std::string& update) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .object(2, "<< /Type /Pages /Count 3 /Kids [3 0 R 4 0 R 5 0 R] >>");
  for (int n = 3; n <= 5; ++n) pdf.object(n, "<< /Type /Page /Parent 2 0 R >>");
  std::string original = pdf.classic("/Root 1 0 R");
  if (update.empty()) return original;
  std::string at = std::to_string(original.size());
  std::string section = update;
  for (size_t p = section.find('@'); p != std::string::npos; p = section.find('@')) section.replace(p, 1, at);
  return original + section + "startxref\n" + at + "\n%%EOF\n";
}

TEST_F(StoreTest, TablesThatLoopOrLoseThePageTreeAreRebuilt) {
  const std::string catalogOnly =
      "xref\n0 6\n0000000000 65535 f \n0000000009 00000 n \n0000000000 00000 f \n"
      "0000000000 00000 f \n0000000000 00000 f \n0000000000 00000 f \n";
  struct Case {
    const char* name;
    std::string update;
    bool rebuilt;
  };
  const Case kCases[] = {
      {"sound file", "", false},
      {"section whose Prev is itself, objects marked free",
       catalogOnly + "trailer\n<< /Size 6 /Root 1 0 R /Prev @ >>\n", true},
      {"page tree marked free, no loop", catalogOnly + "trailer\n<< /Size 6 /Root 1 0 R >>\n", true},
      {"Prev pointing into nothing", "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 6 /Root 1 0 R /Prev 99999 >>\n",
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Store& store = open(threePagesUpdatedBy(c.update));
    EXPECT_EQ(store.crossReferences().rebuilt(), c.rebuilt);
    EXPECT_EQ(store.pages().pageCount(), 3);
    EXPECT_EQ(store.pages().pageDictionary(2).getName("Type").nameText(), "Page");
  }
}

TEST_F(StoreTest, ATableIsKeptWhenTheScanReachesNoMore) {
  // The page object is missing from the file: the scan cannot do better.
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>").object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  Store& store = open(pdf.classic("/Root 1 0 R"));
  EXPECT_FALSE(store.crossReferences().rebuilt());
  EXPECT_EQ(store.crossReferences().findEntry(2).kind, XRefEntry::kInUse);
}

TEST_F(StoreTest, PrevAsReferenceIsRefused) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>").object(2, "0");
  // A damaged table is rebuilt by scanning, which still finds the objects.
  Store& store = open(pdf.classic("/Root 1 0 R /Prev 2 0 R"));
  EXPECT_TRUE(store.crossReferences().rebuilt());
  EXPECT_EQ(Dictionary(get(1)).getName("Type").nameText(), "Catalog");
}

TEST_F(StoreTest, CrossReferenceStreamsObjectStreamsAndHybridTables) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string objects = "3 0 4 8 (three) [4]";
  pdf.object(5, "<< /Type /ObjStm /N 2 /First 8 /Length " + std::to_string(objects.size()) +
                    " >>\nstream\n" + objects + "\nendstream");
  pdf.object(2, "<< /Type /Pages /Count 0 /Kids [] >>");
  int64_t streamOffset = pdf.position();
  // Entries for 0-2, then 3-4 compressed in 5, then 5; plus 10-12 elsewhere.
  std::string data = entry(0, 0, 255) + entry(1, static_cast<int>(pdf.offsetOf(1)), 0) +
                     entry(1, static_cast<int>(pdf.offsetOf(2)), 0) + entry(2, 5, 0) +
                     entry(2, 5, 1) + entry(1, static_cast<int>(pdf.offsetOf(5)), 0) +
                     entry(2, 5, 7) + entry(1, 100, 0xff);
  pdf.object(6, "<< /Type /XRef /Size 8 /W [1 2 1] /Index [0 6 10 2] /Root 1 0 R /Length " +
                    std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  Store& store = open(pdf.finish(streamOffset));
  EXPECT_EQ(get(3).stringBytes(), "three");
  EXPECT_EQ(Array(get(4)).count(), 1u);
  EXPECT_EQ(Dictionary(get(1)).getName("Type").nameText(), "Catalog");
  EXPECT_TRUE(get(10).isNull());  // listed in stream 5 but not among its pairs
  XRefEntry compressed = store.crossReferences().findEntry(4);
  EXPECT_EQ(compressed.kind, XRefEntry::kCompressed);
  EXPECT_EQ(compressed.index, 1);
  EXPECT_EQ(store.crossReferences().findEntry(8).kind, XRefEntry::kNone);
  EXPECT_EQ(store.crossReferences().findEntry(11).generation, 255);

  // Hybrid: a classic table whose XRefStm names the stream above.
  PdfBuilder hybrid;
  hybrid.object(1, "<< /Type /Catalog >>");
  int64_t at = hybrid.position();
  std::string hybridEntries = entry(2, 9, 0);
  hybrid.object(7, "<< /Type /XRef /Size 9 /W [1 2 1] /Index [20 1] /Length 4 >>\nstream\n" +
                       hybridEntries + "\nendstream");
  std::string objects9 = "20 0 (twenty)";
  hybrid.object(9, "<< /Type /ObjStm /N 1 /First 4 /Length " + std::to_string(objects9.size()) +
                       " >>\nstream\n" + objects9 + "\nendstream");
  open(hybrid.classic("/Root 1 0 R /XRefStm " + std::to_string(at)));
  EXPECT_EQ(get(20).stringBytes(), "twenty");
}

// Objects read in turn from two object streams each come from their own
// stream's data, and an object stream given new data serves the new data.
TEST_F(StoreTest, ObjectsComeFromTheDataOfTheirObjectStream) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Count 0 /Kids [] >>");
  const std::string first = "3 0 4 8 (three) (four)";
  const std::string second = "7 0 (seven)";
  pdf.object(5, "<< /Type /ObjStm /N 2 /First 8 /Length " + std::to_string(first.size()) + " >>\nstream\n" +
                    first + "\nendstream");
  pdf.object(6, "<< /Type /ObjStm /N 1 /First 4 /Length " + std::to_string(second.size()) + " >>\nstream\n" +
                    second + "\nendstream");
  const int64_t streamOffset = pdf.position();
  const std::string data = entry(0, 0, 255) + entry(1, static_cast<int>(pdf.offsetOf(1)), 0) +
                           entry(1, static_cast<int>(pdf.offsetOf(2)), 0) + entry(2, 5, 0) + entry(2, 5, 1) +
                           entry(1, static_cast<int>(pdf.offsetOf(5)), 0) +
                           entry(1, static_cast<int>(pdf.offsetOf(6)), 0) + entry(2, 6, 0);
  pdf.object(8, "<< /Type /XRef /Size 8 /W [1 2 1] /Root 1 0 R /Length " + std::to_string(data.size()) +
                    " >>\nstream\n" + data + "\nendstream");
  open(pdf.finish(streamOffset));
  EXPECT_EQ(get(7).stringBytes(), "seven");
  EXPECT_EQ(get(3).stringBytes(), "three");
  const std::string edited = "3 0 4 8 (three) (FOUR)";
  Dictionary(get(5)).setStreamData(edited.data(), edited.size());
  EXPECT_EQ(get(4).stringBytes(), "FOUR");
}

// A file whose objects 3 to 6 lie in object stream 7, with `header` and
// `objects` as its data and the given "N" and "First".
std::string objectStreamFile(const std::string& header, const std::string& objects, int count, int first) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Count 0 /Kids [] >>");
  const std::string data = header + objects;
  pdf.object(7, "<< /Type /ObjStm /N " + std::to_string(count) + " /First " + std::to_string(first) + " /Length " +
                    std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  const int64_t at = pdf.position();
  const std::string entries = entry(0, 0, 255) + entry(1, static_cast<int>(pdf.offsetOf(1)), 0) +
                              entry(1, static_cast<int>(pdf.offsetOf(2)), 0) + entry(2, 7, 0) + entry(2, 7, 1) +
                              entry(2, 7, 2) + entry(2, 7, 3) + entry(1, static_cast<int>(pdf.offsetOf(7)), 0);
  pdf.object(8, "<< /Type /XRef /Size 8 /W [1 2 1] /Root 1 0 R /Length " + std::to_string(entries.size()) +
                    " >>\nstream\n" + entries + "\nendstream");
  return pdf.finish(at);
}

// An object stream's header is read only as far as each lookup needs, in
// whatever order objects are asked for: every lookup answers what reading
// the pairs from the start would.
TEST_F(StoreTest, ObjectStreamHeadersAnswerEachLookupInAnyOrder) {
  struct Lookup {
    int number;
    const char* text;  // null: the null object, or the error `code`
    int code;
  };
  struct Case {
    const char* name;
    std::string header;
    std::string objects;
    int count;
    std::vector<Lookup> lookups;
  };
  const Case kCases[] = {
      {"later objects first",
       "3 0 4 4 5 8 ",
       "(a) (b) (c)",
       3,
       {{5, "c", -1}, {3, "a", -1}, {4, "b", -1}, {6, nullptr, -1}, {5, "c", -1}}},
      {"a number listed twice takes its first pair", "4 4 3 0 4 8 ", "(a) (b) (c)", 3, {{3, "a", -1}, {4, "b", -1}}},
      {"pairs past N are not read", "3 0 4 4 ", "(a) (b)", 1, {{4, nullptr, -1}, {3, "a", -1}, {4, nullptr, -1}}},
      {"a malformed pair fails only the objects after it",
       "3 0 4.5 4 ",
       "(a) (b)",
       2,
       {{4, nullptr, kMalformedData}, {3, "a", -1}, {4, nullptr, kMalformedData}}},
      {"an object inside the header fails", "3 0 4 2 ", "(a) (b)", 2, {{4, nullptr, kMalformedData}, {3, "a", -1}}},
      {"an object past the data fails", "3 0 4 99 ", "(a) (b)", 2, {{4, nullptr, kMalformedData}, {3, "a", -1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    open(objectStreamFile(c.header, c.objects, c.count, static_cast<int>(c.header.size())));
    for (const Lookup& lookup : c.lookups) {
      SCOPED_TRACE(lookup.number);
      if (lookup.code >= 0) {
        EXPECT_EQ(raisedCode([&] { (void)get(lookup.number); }), lookup.code);
      } else if (lookup.text == nullptr) {
        EXPECT_TRUE(get(lookup.number).isNull());
      } else {
        EXPECT_EQ(get(lookup.number).stringBytes(), lookup.text);
      }
    }
  }
}

// Opening reaches the catalog, the page tree and the first page, not every
// page: a file whose later page cannot be read opens and shows its first
// page, and the error comes with the walk over all pages.
TEST_F(StoreTest, OpeningReadsThePageTreeOnlyToTheFirstPage) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R >>");
  const std::string objects = "4 0 << /Type /Page /Parent 2 0 R >>";
  pdf.object(5, "<< /Type /ObjStm /N 1 /First 4 /Filter /NoSuchFilter /Length " + std::to_string(objects.size()) +
                    " >>\nstream\n" + objects + "\nendstream");
  const int64_t at = pdf.position();
  const std::string entries = entry(0, 0, 255) + entry(1, static_cast<int>(pdf.offsetOf(1)), 0) +
                              entry(1, static_cast<int>(pdf.offsetOf(2)), 0) +
                              entry(1, static_cast<int>(pdf.offsetOf(3)), 0) + entry(2, 5, 0) +
                              entry(1, static_cast<int>(pdf.offsetOf(5)), 0);
  pdf.object(6, "<< /Type /XRef /Size 6 /W [1 2 1] /Root 1 0 R /Length " + std::to_string(entries.size()) +
                    " >>\nstream\n" + entries + "\nendstream");
  Store& store = open(pdf.finish(at));
  EXPECT_FALSE(store.crossReferences().rebuilt());
  EXPECT_EQ(store.pages().pageReference(0).number, 3);
  EXPECT_EQ(store.pages().pageDictionary(0).getName("Type").nameText(), "Page");
  EXPECT_EQ(raisedCode([&] { (void)store.pages().pageCount(); }), kUnsupported);
}

TEST_F(StoreTest, EntryLookupRaisesAllButMalformedData) {
  // Entries cut short are malformed: the entry is missing and the scan of the
  // file takes over. An unsupported filter is no damage and is reported.
  struct Case {
    const char* name;
    std::string streamExtra;
    size_t dataBytes;
    int code;  // -1: opens
  };
  const Case kCases[] = {
      {"entries cut short", "", 4, -1},
      {"unsupported filter", "/Filter /NoSuchFilter", 12, kUnsupported},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>").object(2, "<< /Type /Pages /Count 0 /Kids [] >>");
    int64_t at = pdf.position();
    std::string data = entry(0, 0, 255) + entry(1, static_cast<int>(pdf.offsetOf(1)), 0) +
                       entry(1, static_cast<int>(pdf.offsetOf(2)), 0);
    data.resize(c.dataBytes);
    pdf.object(3, "<< /Type /XRef /Size 3 /W [1 2 1] /Root 1 0 R " + c.streamExtra + " /Length " +
                      std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    std::string file = pdf.finish(at);
    if (c.code < 0) {
      EXPECT_TRUE(open(file).crossReferences().rebuilt());
      EXPECT_EQ(Dictionary(get(1)).getName("Type").nameText(), "Catalog");
    } else {
      EXPECT_EQ(raisedCode([&] { open(file); }), c.code);
    }
  }
}

// Its Length cannot be read (reading it needs the stream): the data runs to
// "endstream", as for any Length that cannot be read.
TEST_F(StoreTest, ObjectStreamWhoseLengthLiesInsideItselfReadsToEndstream) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>");
  pdf.object(5, "<< /Type /ObjStm /N 1 /First 4 /Length 6 0 R >>\nstream\n6 0 9\nendstream");
  int64_t streamOffset = pdf.position();
  std::string data = entry(0, 0, 0) + entry(1, static_cast<int>(pdf.offsetOf(1)), 0) +
                     entry(0, 0, 0) + entry(0, 0, 0) + entry(0, 0, 0) +
                     entry(1, static_cast<int>(pdf.offsetOf(5)), 0) + entry(2, 5, 0);
  pdf.object(7, "<< /Type /XRef /Size 7 /W [1 2 1] /Root 1 0 R /Length " +
                    std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  open(pdf.finish(streamOffset));
  EXPECT_EQ(get(6).integerValue(), 9);
}

TEST_F(StoreTest, DamagedFilesAreRebuiltByScanning) {
  std::string damaged =
      "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "12 0 obj (first) endobj\n12 0 obj (second) endobj\n"
      "99999999 0 obj (far) endobj\n"
      "3 0 obj << /Length 100 >>\nstream\nno end keyword here endobj\n"
      "2 0 obj << /Type /Pages /Count 0 /Kids [] >> endobj\n"
      "trailer << /Root 1 0 R /Size 13 >>\n";
  Store& store = open(damaged);
  EXPECT_TRUE(store.crossReferences().rebuilt());
  EXPECT_EQ(get(12).stringBytes(), "second");
  EXPECT_EQ(store.crossReferences().findEntry(99999999).kind, XRefEntry::kNone);
  EXPECT_EQ(store.crossReferences().findEntry(7).kind, XRefEntry::kNone);
  EXPECT_EQ(store.trailer().getInteger("Size"), 13);

  // Without a trailer keyword, the catalog names the root.
  open("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n");
  EXPECT_EQ(Dictionary(m_store->trailer().get("Root")).getName("Type").nameText(), "Catalog");

  // Too many damaged fragments (bytes that cannot start a header are
  // stepped over; fragments that start like one count).
  std::string junk = "%PDF-1.4\n";
  for (int i = 0; i < 1100; ++i) junk += "1 ] ";
  junk += "trailer << /Size 1 >>\n";
  EXPECT_EQ(raisedCode([&] { open(junk); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { open("%PDF-1.4\n1 0 obj 5 endobj\n"); }), kMalformedData);
}

// Binary data that no object header claims (here 64 KiB of noise between
// the objects, as the stream of an object whose header was lost leaves)
// fails a scan attempt at about every 25th byte: the rebuild still finds
// the objects after it, whether the table points elsewhere for one object
// or the file has no table at all.
// The data of a stream whose Length is wrong or cannot be read runs to
// "endstream" (with the end of line before it); a Length that "endstream"
// follows is kept, even where the data holds the keyword.
TEST_F(StoreTest, StreamDataRunsToEndstreamWhenItsLengthIsWrong) {
  struct Case {
    const char* name;
    const char* length;
    const char* data;
    const char* want;
  };
  const Case kCases[] = {
      {"right", "5", "ab cd", "ab cd"},
      {"right, the data holding the keyword", "13", "endstream end", "endstream end"},
      {"too short", "2", "ab cd", "ab cd\n"},
      {"too long", "50", "ab cd", "ab cd\n"},
      {"past the file's end", "2000000", "ab cd", "ab cd\n"},
      {"negative", "-3", "ab cd", "ab cd\n"},
      {"a name", "/Five", "ab cd", "ab cd\n"},
      {"a reference to an object that refers to itself", "8 0 R", "ab cd", "ab cd\n"},
      {"references in a loop", "9 0 R", "ab cd", "ab cd\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog >>")
        .object(5, std::string("<< /Length ") + c.length + " >>\nstream\n" + c.data + "\nendstream")
        .object(8, "8 0 R")
        .object(9, "10 0 R")
        .object(10, "9 0 R");
    Store& store = open(pdf.classic("/Root 1 0 R"));
    RCPtr<BlockStream> data = store.openStreamData(Dictionary(get(5)), false);
    EXPECT_EQ(testing::readAll(*data), c.want);
  }
}

// A subsection numbered from 1 instead of 0: each entry names the object
// after the one at its offset, and the first object reads as free. The
// objects the opening meets are not where their entries say: the table a
// scan makes replaces it, and the first object reads too.
TEST_F(StoreTest, AShiftedTableIsReplacedByTheScan) {
  PdfBuilder pdf;
  pdf.object(1, "(content)")
      .object(2, "<< /Type /Catalog /Pages 3 0 R >>")
      .object(3, "<< /Type /Pages /Count 1 /Kids [4 0 R] >>")
      .object(4, "<< /Type /Page /Parent 3 0 R /Contents 1 0 R >>");
  std::string file = pdf.classic("/Root 2 0 R");
  file.replace(file.find("xref\n0 5"), 8, "xref\n1 5");
  Store& store = open(file);
  EXPECT_TRUE(store.crossReferences().rebuilt());
  EXPECT_EQ(store.pages().pageCount(), 1);
  EXPECT_EQ(get(1).stringBytes(), "content");
}

TEST_F(StoreTest, RebuildScansPastUnclaimedBinaryData) {
  std::string noise(64 * 1024, '\0');
  uint32_t state = 2463534242u;
  for (char& byte : noise) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    byte = static_cast<char>(state);
  }
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>")
      .object(3, "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Im 5 0 R >> >> >>")
      .raw(noise)
      .object(5, "<< /Subtype /Image /Length 3 >>\nstream\nabc\nendstream");
  const std::string file = pdf.classic("/Root 1 0 R");
  const std::string imageOffset = std::to_string(pdf.offsetOf(5));
  std::string misplaced = file;
  misplaced.replace(misplaced.find(std::string(10 - imageOffset.size(), '0') + imageOffset + " 00000 n"), 10,
                    "0000000009");
  std::string untabled = file.substr(0, file.find("xref\n")) + "trailer << /Root 1 0 R >>\n";
  for (std::string* damaged : {&misplaced, &untabled}) {
    SCOPED_TRACE(damaged == &misplaced ? "the table misplaces the image" : "no table");
    open(*damaged);
    EXPECT_EQ(Dictionary(get(5)).getName("Subtype").nameText(), "Image");
  }
}

TEST_F(StoreTest, RebuiltTablesIndexObjectStreams) {
  std::string objects = "4 0 (four)";
  std::string file = "%PDF-1.5\n1 0 obj << /Type /Catalog >> endobj\n"
                     "3 0 obj << /Type /ObjStm /N 1 /First 4 /Length " +
                     std::to_string(objects.size()) + " >>\nstream\n" + objects +
                     "\nendstream\nendobj\n";
  open(file);
  EXPECT_EQ(get(4).stringBytes(), "four");
}

TEST_F(StoreTest, CreatedAndModifiedObjectsAreListed) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>").object(2, "<< /A 1 /L 3 0 R >>").object(3, "7");
  Store& store = open(pdf.classic("/Root 1 0 R"));
  Dictionary two(get(2));
  two.setInteger("L", 9);  // through the reference: object 3 changes
  EXPECT_EQ(get(3).integerValue(), 9);
  Object made = store.createObject(ObjectType::kDictionary);
  EXPECT_EQ(made.heap()->number, 4);
  EXPECT_EQ(store.highestObjectNumber(), 4);
  ASSERT_EQ(store.updates().changedObjects().size(), 2u);
  EXPECT_EQ(store.updates().changedObjects()[0]->number, 3);
  EXPECT_EQ(store.updates().changedObjects()[1]->changeState, ObjectHeap::kCreated);
  EXPECT_EQ(Dictionary(get(4)).count(), 0u);
}

// A trailer whose "Size" is too small: a new object takes the first number
// above every object the file lists, whether or not it was read, and the
// file's objects keep their values.
TEST_F(StoreTest, CreatedObjectsTakeNoNumberTheFileHas) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog >>").object(2, "<< /N 2 >>").object(3, "<< /N 3 >>").object(4, "<< /N 4 >>");
  std::string file = pdf.classic("/Root 1 0 R");
  file.replace(file.find("/Size 5 "), 8, "/Size 3 ");
  for (const bool readFirst : {false, true}) {
    SCOPED_TRACE(readFirst);
    Store& store = open(file);
    ASSERT_EQ(store.highestObjectNumber(), 2);
    std::optional<Dictionary> three;
    if (readFirst) three = Dictionary(get(3));
    Dictionary made(store.createObject(ObjectType::kDictionary));
    made.setInteger("M", 9);
    EXPECT_EQ(made.heap()->number, 5);
    if (three) EXPECT_EQ(three->getInteger("N"), 3);
    EXPECT_EQ(Dictionary(get(3)).getInteger("N"), 3);
    EXPECT_EQ(Dictionary(get(4)).getInteger("N"), 4);
    EXPECT_EQ(Dictionary(get(5)).getInteger("M"), 9);
    // A number no object has that a reference looked for is taken as before.
    EXPECT_TRUE(get(6).isNull());
    EXPECT_EQ(store.createObject(ObjectType::kArray).heap()->number, 6);
  }
}

// A classic table row of an object in use at `offset`.
std::string inUseRow(int64_t offset) {
  char row[32];
  std::snprintf(row, sizeof row, "%010lld 00000 n \n", static_cast<long long>(offset));
  return row;
}

// Files whose trailer "Size" is too small while their sections list higher
// numbers, in each way a file lists numbers: a new object takes the first
// number above all of them, and the file's objects keep their values. The
// stream of zero-width entries lists two billion numbers: they are passed
// at once, not one by one.
TEST_F(StoreTest, CreatedObjectsTakeANumberAboveEveryListedOne) {
  struct Case {
    const char* name;
    std::string file;
    int32_t created;
    // An object of the file above "Size" and the text it holds.
    int32_t listed;
    const char* text;
    bool rebuilt = false;
  };
  // Objects 1 to 3 and `high`, listed by a table ending in `trailer` (its
  // dictionary's entries) whose last subsection lists none.
  const auto objects = [](PdfBuilder& pdf, int32_t high) {
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>").object(2, "<< /Type /Pages /Count 0 /Kids [] >>");
    pdf.object(3, "(three)").object(high, "(high)");
  };
  const auto table = [](PdfBuilder& pdf, std::initializer_list<int32_t> numbers, const std::string& trailer) {
    std::string text = "xref\n0 1\n0000000000 65535 f \n";
    for (const int32_t number : numbers) text += std::to_string(number) + " 1\n" + inUseRow(pdf.offsetOf(number));
    pdf.raw(text + "2000000100 0\ntrailer\n<< /Size 2 /Root 1 0 R " + trailer + " >>\n");
  };
  std::vector<Case> cases;
  {
    PdfBuilder pdf;
    // Every number from 4 on to 2000000003 listed, object 9 among them.
    objects(pdf, 2000000050);
    const int64_t older = pdf.position();
    table(pdf, {1, 2, 3, 2000000050}, "");
    const int64_t newest = pdf.position();
    pdf.object(9, "<< /Type /XRef /Size 2 /W [0 0 0] /Index [4 2000000000] /Root 1 0 R /Prev " + std::to_string(older) +
                      " /Length 0 >>\nstream\n\nendstream");
    cases.push_back({"a stream of zero-width entries", pdf.finish(newest), 2000000051, 2000000050, "high"});
  }
  {
    PdfBuilder pdf;
    objects(pdf, 1000);
    const int64_t older = pdf.position();
    table(pdf, {1000}, "");
    const int64_t newest = pdf.position();
    table(pdf, {1, 2, 3}, "/Prev " + std::to_string(older));
    cases.push_back({"an older table", pdf.finish(newest), 1001, 1000, "high"});
  }
  {
    PdfBuilder pdf;
    objects(pdf, 4);
    const int64_t stream = pdf.position();
    pdf.object(9, "<< /Type /XRef /Size 2 /W [1 2 1] /Index [4 1] /Length 4 >>\nstream\n" +
                      entry(1, static_cast<int>(pdf.offsetOf(4)), 0) + "\nendstream");
    const int64_t newest = pdf.position();
    table(pdf, {1, 2, 3}, "/XRefStm " + std::to_string(stream));
    cases.push_back({"the stream a table names", pdf.finish(newest), 5, 4, "high"});
  }
  {
    // The table is not where the file's end says: a scan of the file lists
    // its objects.
    PdfBuilder pdf;
    objects(pdf, 60);
    table(pdf, {1, 2, 3, 60}, "");
    cases.push_back({"a table rebuilt by a scan", pdf.finish(5), 61, 60, "high", true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store& store = open(c.file);
    ASSERT_EQ(store.crossReferences().rebuilt(), c.rebuilt);
    ASSERT_EQ(store.highestObjectNumber(), 1);
    EXPECT_EQ(store.createObject(ObjectType::kDictionary).heap()->number, c.created);
    EXPECT_EQ(store.createObject(ObjectType::kArray).heap()->number, c.created + 1);
    EXPECT_EQ(get(c.listed).stringBytes(), c.text);
    EXPECT_EQ(get(3).stringBytes(), "three");
  }
}

TEST_F(StoreTest, LinearizationNeedsARequestingSourceAndTheRightLength) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Linearized 1 /L LENGTH /N 1 /O 3 /E 10 /H [0 0] /T 0 >>");
  pdf.object(2, "<< /Type /Catalog /Pages 4 0 R >>")
      .object(3, "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 10 20] >>")
      .object(4, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  std::string file = pdf.classic("/Root 2 0 R");
  std::string length = std::to_string(file.size());
  std::string padded = length + std::string(6 - length.size(), ' ');
  file.replace(file.find("LENGTH"), 6, padded);
  EXPECT_FALSE(open(file).linearization().linearizationDictionary().has_value());
  Store& store = open(file, true);
  ASSERT_TRUE(store.linearization().linearizationDictionary().has_value());
  EXPECT_EQ(store.pages().pageCount(), 1);
  FloatRect rect;
  int32_t rotation;
  store.pages().pageBox(store.pages().pageDictionary(0), rect, rotation);
  EXPECT_EQ(rect.y1, 20.0f);
  std::string appended = file + "% more\n";
  EXPECT_FALSE(open(appended, true).linearization().linearizationDictionary().has_value());
}

}  // namespace
}  // namespace quorrin::pdf::store
