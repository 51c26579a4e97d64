// Incremental saves of plain, cross-reference-stream and encrypted files,
// checked by reading them back and with `qpdf --check`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "document_dump.h"
#include "pdf/store/security_handler.h"
#include "pdf_test_support.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::store {
namespace {

using testing::PdfBuilder;
using testing::raisedCode;

using testio::readFile;
using testio::writeFile;

// Exit status and output of a command.
int run(const std::string& command, std::string* output = nullptr) {
  testio::CommandResult run = testio::runCommand(command + " 2>&1");
  if (!run.started) return -1;
  if (output != nullptr) *output = run.output;
  return run.status;
}

// Objects 1 to `last`: a catalog, a page tree of one page, an info
// dictionary and filler dictionaries.
void addObjects(PdfBuilder& pdf, int last = 19) {
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string filler;
  for (int n = 7; n <= last; ++n) filler += std::to_string(n) + " 0 R ";
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << >> /Filler [" +
                    filler + "] >>");
  pdf.object(4, "<< /Title (Original) >>");
  pdf.object(5, "<< /Value (five) >>");
  pdf.object(6, "<< /Value (six) >>");
  for (int n = 7; n <= last; ++n) pdf.object(n, "<< /N " + std::to_string(n) + " >>");
}

std::string classicFile(const std::string& junk = "") {
  PdfBuilder pdf(junk);
  addObjects(pdf);
  return pdf.classic("/Root 1 0 R /Info 4 0 R /ID [<00112233445566778899AABBCCDDEEFF> <01>]");
}

// Objects 1 to 18 and an uncompressed cross-reference stream (object 19).
std::string xrefStreamFile() {
  PdfBuilder pdf;
  addObjects(pdf, 18);
  int64_t start = pdf.position();
  std::string data;
  auto entry = [&](int type, int64_t offset, int generation) {
    const char record[7] = {static_cast<char>(type), static_cast<char>(offset >> 24),
                            static_cast<char>(offset >> 16), static_cast<char>(offset >> 8),
                            static_cast<char>(offset), static_cast<char>(generation >> 8),
                            static_cast<char>(generation)};
    data.append(record, 7);
  };
  entry(0, 0, 65535);
  for (int n = 1; n <= 18; ++n) entry(1, pdf.offsetOf(n), 0);
  entry(1, start, 0);
  pdf.raw("19 0 obj\n<< /Type /XRef /Size 20 /W [1 4 2] /Root 1 0 R /Info 4 0 R "
          "/ID [<00112233445566778899AABBCCDDEEFF> <01>] /Length " + std::to_string(data.size()) +
          " >>\nstream\n" + data + "\nendstream\nendobj\n");
  return pdf.finish(start);
}

class SaveTest : public testing::StoreTestBase {
 protected:
  std::string tempPath(const char* name) {
    return testio::scratchPath(std::string("pdfsec_save_") + name + ".pdf");
  }
  // `qpdf --check` of a file; empty when it passes.
  static std::string qpdfCheck(const std::string& path, const std::string& password = "") {
    std::string output;
    int status = run("qpdf --check " + (password.empty() ? "" : "--password=" + password + " ") + "'" +
                     path + "'", &output);
    return status == 0 ? "" : output;
  }
  void setValue(int number, const std::string& text) {
    Dictionary(get(number)).setString("Value", text.data(), text.size());
  }
  std::string value(int number) { return std::string(Dictionary(get(number)).get("Value").stringBytes()); }
};

TEST_F(SaveTest, DeletedCreatedObjectsStayOutUntilAWrittenObjectRefersToThem) {
  for (const std::string& original : {classicFile(), xrefStreamFile()}) {
    const std::string path = tempPath("deleted");
    writeFile(path, original);
    Store& store = open(original);
    // A dictionary made and deleted before the save, with a stream only it
    // refers to.
    Object note = store.createObject(ObjectType::kDictionary);
    const Reference form = store.createStreamObject();
    Dictionary(note).setReference("AP", form);
    const Reference noteReference{note.heap()->number, 0};
    store.markDeleted(*note.heap());
    setValue(5, "FIVE");
    ASSERT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 2);
    const std::string first = readFile(path);
    const std::string update = "\n" + first.substr(original.size());
    for (const Reference unwritten : {noteReference, form}) {
      EXPECT_EQ(update.find("\n" + std::to_string(unwritten.number) + " 0 obj"), std::string::npos) << update;
    }
    EXPECT_EQ(qpdfCheck(path), "");
    // Once a written object refers to it, the next save writes it with the
    // stream.
    Dictionary(get(5)).setReference("Note", noteReference);
    ASSERT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 2);
    const std::string second = "\n" + readFile(path).substr(first.size());
    for (const Reference written : {noteReference, form}) {
      EXPECT_NE(second.find("\n" + std::to_string(written.number) + " 0 obj"), std::string::npos) << second;
    }
    EXPECT_EQ(qpdfCheck(path), "");
    // Numbers stay unique.
    EXPECT_GT(store.createObject(ObjectType::kDictionary).heap()->number, form.number);
    std::remove(path.c_str());
  }
}

// A trailer whose "Size" is too small for the numbers its table lists: the
// update's "Size" counts every listed number, so that the saved file is
// sound whatever the update changed.
TEST_F(SaveTest, AnUpdateCountsEveryListedNumberInItsSize) {
  std::string original = classicFile();
  original.replace(original.find("/Size 20 "), 9, "/Size 5 ");
  const std::string path = tempPath("size");
  writeFile(path, original);
  Store& store = open(original);
  setValue(5, "FIVE");
  ASSERT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 2);
  const std::string update = readFile(path).substr(original.size());
  EXPECT_NE(update.find("/Size 20 "), std::string::npos) << update;
  EXPECT_EQ(qpdfCheck(path), "");
  std::remove(path.c_str());
}

// A catalog, a page tree without pages and a value dictionary (objects 1
// to 3), listed by a table or by a cross-reference stream (object 4) that
// also lists the free number `high`.
std::string fileListing(bool stream, int32_t high) {
  PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>").object(2, "<< /Type /Pages /Count 0 /Kids [] >>");
  pdf.object(3, "<< /Value (three) >>");
  const int64_t start = pdf.position();
  const std::string highRun = std::to_string(high) + " 1";
  if (stream) {
    std::string data;
    const int64_t offsets[] = {0, pdf.offsetOf(1), pdf.offsetOf(2), pdf.offsetOf(3), start, 0};
    for (size_t i = 0; i < std::size(offsets); ++i) {
      const int type = i == 0 || i + 1 == std::size(offsets) ? 0 : 1;
      const int64_t offset = offsets[i];
      data += {static_cast<char>(type), static_cast<char>(offset >> 8), static_cast<char>(offset)};
    }
    pdf.object(4, "<< /Type /XRef /Size 5 /W [1 2 0] /Index [0 5 " + highRun + "] /Root 1 0 R /Length " +
                      std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  } else {
    char rows[128];
    std::snprintf(rows, sizeof rows, "0000000000 65535 f \n%010lld 00000 n \n%010lld 00000 n \n%010lld 00000 n \n",
                  static_cast<long long>(pdf.offsetOf(1)), static_cast<long long>(pdf.offsetOf(2)),
                  static_cast<long long>(pdf.offsetOf(3)));
    pdf.raw("xref\n0 4\n" + std::string(rows) + highRun +
            "\n0000000000 00000 f \ntrailer\n<< /Size 4 /Root 1 0 R >>\n");
  }
  return pdf.finish(start);
}

// Numbers near the largest one (2^31 - 1), listed by the file or created:
// an update ending in a cross-reference stream takes a number above all of
// them for the stream and counts one more in "Size". When there is no such
// number the save is refused; a table takes no number of its own.
TEST_F(SaveTest, AnUpdateNeedsANumberForItsStream) {
  struct Case {
    const char* name;
    bool stream;
    int32_t listed;
    bool create;
    int code;          // -1: saved
    const char* size;  // the saved "Size"
  };
  const Case kCases[] = {
      {"stream, 2147483645 listed", true, 2147483645, false, -1, "/Size 2147483647"},
      {"stream, 2147483646 listed", true, 2147483646, false, kLimitExceeded, nullptr},
      {"stream, 2147483646 created", true, 2147483645, true, kLimitExceeded, nullptr},
      {"table, 2147483646 listed", false, 2147483646, false, -1, "/Size 2147483647"},
      {"table, 2147483646 created", false, 2147483645, true, -1, "/Size 2147483647"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Store& store = open(fileListing(c.stream, c.listed));
    setValue(3, "edited");
    if (c.create) ASSERT_EQ(store.createObject(ObjectType::kDictionary).heap()->number, c.listed + 1);
    std::string update;
    if (c.code >= 0) {
      EXPECT_EQ(raisedCode([&] { store.updates().copyUpdate(update); }), c.code);
      EXPECT_EQ(update, "");
      continue;
    }
    ASSERT_EQ(store.updates().copyUpdate(update), 2);
    EXPECT_NE(update.find(c.size), std::string::npos) << update;
    open(*m_bytes + update);
    EXPECT_EQ(value(3), "edited");
  }
}

// A table whose "XRefStm" or "Prev" names an ordinary object (a stale
// offset): that section cannot be read and lists nothing. Objects are
// created and edits saved as in a sound file. A later copy of object 1
// that no section lists hides the catalog from a scan, so the table stays
// in use even where the chain of sections is damaged.
TEST_F(SaveTest, UnreadableSectionsListNothing) {
  struct Case {
    const char* name;
    const char* key;
    int missingLookup;  // what finding a number no section lists raises; -1: none
  };
  const Case kCases[] = {
      {"XRefStm", "/XRefStm ", -1},
      {"Prev", "/Prev ", kMalformedData},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PdfBuilder pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>").object(2, "<< /Type /Pages /Count 0 /Kids [] >>");
    pdf.object(3, "<< /Value (three) >>");
    const std::string named = c.key + std::to_string(pdf.offsetOf(3));
    pdf.raw("1 0 obj\n(stale)\nendobj\n");
    Store& store = open(pdf.classic("/Root 1 0 R " + named));
    ASSERT_FALSE(store.crossReferences().rebuilt());
    setValue(3, "edited");
    std::string update;
    ASSERT_EQ(store.updates().copyUpdate(update), 2);
    Dictionary(store.createObject(ObjectType::kDictionary)).setInteger("Made", 1);
    ASSERT_EQ(store.highestObjectNumber(), 4);
    ASSERT_EQ(store.updates().copyUpdate(update), 2);
    if (c.missingLookup < 0) {
      EXPECT_EQ(store.crossReferences().findEntry(7).kind, XRefEntry::kNone);
    } else {
      EXPECT_EQ(raisedCode([&] { (void)store.crossReferences().findEntry(7); }), c.missingLookup);
    }
    open(*m_bytes + update);
    EXPECT_EQ(value(3), "edited");
    EXPECT_EQ(Dictionary(get(4)).getInteger("Made"), 1);
  }
}

TEST_F(SaveTest, ClassicFileSavedTwice) {
  std::string path = tempPath("classic");
  std::string original = classicFile();
  writeFile(path, original);
  Store& store = open(original);
  EXPECT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 1);
  EXPECT_EQ(readFile(path), original);

  setValue(5, "FIVE");
  setValue(6, "SIX");
  setValue(5, "FIVE!");  // changed twice, written once
  Reference created = store.createStreamObject();
  EXPECT_EQ(created.number, 20);
  Dictionary stream(get(20));
  std::string data(3000, 'q');
  stream.setName("Filter", "FlateDecode");
  stream.setStreamData(data.data(), data.size());
  ASSERT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 2);
  EXPECT_EQ(stream.get("Length").integerValue(), 3000);  // in memory it stays unencoded
  std::string first = readFile(path);
  ASSERT_EQ(first.compare(0, original.size(), original), 0);
  std::string update = first.substr(original.size());
  EXPECT_EQ(update.find("5 0 obj"), update.rfind("5 0 obj"));
  size_t xref = update.find("xref\n5 2\n");
  ASSERT_NE(xref, std::string::npos) << update;
  EXPECT_NE(update.find("\n20 1\n", xref), std::string::npos);
  EXPECT_NE(update.find("/Size 21", xref), std::string::npos);
  EXPECT_NE(update.find("/Prev " + std::to_string(original.rfind("xref\n0 20"))), std::string::npos);
  EXPECT_EQ(qpdfCheck(path), "");

  // A second save names the first save's section as "Prev".
  setValue(6, "six again");
  ASSERT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 2);
  std::string second = readFile(path);
  EXPECT_NE(second.find("/Prev " + std::to_string(first.rfind("xref\n5 2"))), std::string::npos);
  EXPECT_EQ(second.substr(first.size()).find("5 0 obj"), std::string::npos);
  EXPECT_EQ(qpdfCheck(path), "");

  Store& reread = open(second);
  EXPECT_EQ(value(5), "FIVE!");
  EXPECT_EQ(value(6), "six again");
  EXPECT_EQ(Dictionary(get(4)).get("Title").stringBytes(), "Original");
  RCPtr<BlockStream> saved = reread.openStreamData(Dictionary(get(20)), false);
  std::string decoded = testing::readAll(*saved);
  EXPECT_EQ(decoded, data);
  std::remove(path.c_str());
}

TEST_F(SaveTest, OffsetsCountFromTheHeaderWhenJunkPrecedesIt) {
  std::string path = tempPath("junk");
  std::string original = classicFile(std::string(100, 'j') + "\n");
  writeFile(path, original);
  open(original);
  setValue(5, "moved");
  ASSERT_EQ(m_store->updates().writeIncrementalUpdate(path.c_str()), 2);
  setValue(6, "moved too");
  ASSERT_EQ(m_store->updates().writeIncrementalUpdate(path.c_str()), 2);
  open(readFile(path));
  EXPECT_EQ(value(5), "moved");
  EXPECT_EQ(value(6), "moved too");
  std::remove(path.c_str());
}

TEST_F(SaveTest, CrossReferenceStreamEnding) {
  std::string path = tempPath("xrefstm");
  std::string original = xrefStreamFile();
  writeFile(path, original);
  Store& store = open(original);
  ASSERT_EQ(store.highestObjectNumber(), 19);
  // Objects 5 and 6 changed and a new object 20: the stream is object 21 and
  // one run with it.
  setValue(5, "x5");
  setValue(6, "x6");
  Reference created = store.createStreamObject();
  ASSERT_EQ(created.number, 20);
  ASSERT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 2);
  std::string saved = readFile(path);
  std::string update = saved.substr(original.size());
  EXPECT_EQ(update.find("trailer"), std::string::npos);
  EXPECT_NE(update.find("/Index [ 5 2 20 2 ]"), std::string::npos) << update;
  EXPECT_NE(update.find("/Size 22"), std::string::npos);
  EXPECT_NE(update.find("/ID [<00112233445566778899AABBCCDDEEFF><01>]"), std::string::npos);
  EXPECT_EQ(qpdfCheck(path), "");
  Store& reread = open(saved);
  RCPtr<XRefSection> section = reread.crossReferences().section(reread.crossReferences().crossReferenceStart(), false);
  ASSERT_TRUE(section->isStream());
  RCPtr<BlockStream> data = reread.openStreamData(section->trailer(), false);
  size_t length = 0;
  while (BlockRef block = data->nextBlock()) length += block->length();
  EXPECT_EQ(length, 28u);  // four entries of seven bytes
  EXPECT_EQ(value(5), "x5");
  EXPECT_EQ(value(6), "x6");
  // Second save over the stream ending.
  Store& again = open(saved);
  (void)again;
  setValue(6, "y6");
  ASSERT_EQ(m_store->updates().writeIncrementalUpdate(path.c_str()), 2);
  EXPECT_EQ(qpdfCheck(path), "");
  open(readFile(path));
  EXPECT_EQ(value(6), "y6");
  EXPECT_EQ(value(5), "x5");
  std::remove(path.c_str());
}

// Every edit and every created object moves the store's edit generation
// (what was derived from the objects is stale then); a save, which builds
// its cross-reference stream as an object of its own, does not.
TEST_F(SaveTest, EditsMoveTheEditGenerationAndSavesDoNot) {
  Store& store = open(xrefStreamFile());
  uint64_t generation = store.editGeneration();
  setValue(5, "x5");
  EXPECT_GT(store.editGeneration(), generation);
  generation = store.editGeneration();
  (void)store.createStreamObject();
  EXPECT_GT(store.editGeneration(), generation);
  generation = store.editGeneration();
  Dictionary(get(6)).remove("Absent");
  EXPECT_GT(store.editGeneration(), generation);
  generation = store.editGeneration();
  std::string update;
  ASSERT_EQ(store.updates().copyUpdate(update), 2);
  EXPECT_EQ(update.find("trailer"), std::string::npos) << "a cross-reference stream";
  EXPECT_EQ(store.editGeneration(), generation);
}

// A save to a copy of the store's bytes changes nothing in the store: the
// next update of the own file chains to the own file's section and still
// carries the change the copy took; a later copy still holds every change.
TEST_F(SaveTest, CopyLeavesTheStoreAsItWas) {
  std::string path = tempPath("own");
  std::string copy = tempPath("copy");
  std::string original = classicFile();
  writeFile(path, original);
  writeFile(copy, original);
  Store& store = open(original);
  setValue(5, "in both");
  ASSERT_EQ(store.updates().writeIncrementalUpdate(copy.c_str(), IncrementalUpdate::UpdateTarget::kCopy), 2);
  EXPECT_EQ(qpdfCheck(copy), "");
  setValue(6, "own only");
  ASSERT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 2);
  std::string update = readFile(path).substr(original.size());
  EXPECT_NE(update.find("/Prev " + std::to_string(original.rfind("xref\n0 20"))), std::string::npos) << update;
  EXPECT_NE(update.find("5 0 obj"), std::string::npos);
  EXPECT_EQ(qpdfCheck(path), "");
  // A copy of the bytes the store reads, which end before that update:
  // what the update wrote is written again, chained to the first section.
  setValue(7, "later");
  writeFile(copy, original);
  ASSERT_EQ(store.updates().writeIncrementalUpdate(copy.c_str(), IncrementalUpdate::UpdateTarget::kCopy), 2);
  EXPECT_EQ(qpdfCheck(copy), "");
  for (const std::string& file : {path, copy}) {
    SCOPED_TRACE(file);
    open(readFile(file));
    EXPECT_EQ(value(5), "in both");
    EXPECT_EQ(value(6), "own only");
  }
  EXPECT_EQ(value(7), "later");
  std::remove(path.c_str());
  std::remove(copy.c_str());
}

// A copy made right after an update of the own file, with nothing changed
// since, still carries what the update wrote: the copy's bytes end before it.
TEST_F(SaveTest, CopyAfterUpdateWithNothingChangedCarriesTheUpdate) {
  std::string path = tempPath("updated");
  std::string copy = tempPath("updated_copy");
  std::string original = classicFile();
  writeFile(path, original);
  Store& store = open(original);
  setValue(5, "updated");
  // An error passing after the update leaves the store its list of what
  // the update wrote.
  withTryFrame(
      context,
      [&] {
        ASSERT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 2);
        raiseRuntimeError(kMalformedData);
      },
      [](const ErrorRecord&) {});
  ASSERT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 1) << "the own file has it already";
  writeFile(copy, original);
  ASSERT_EQ(store.updates().writeIncrementalUpdate(copy.c_str(), IncrementalUpdate::UpdateTarget::kCopy), 2);
  EXPECT_EQ(readFile(copy).substr(0, original.size()), original);
  EXPECT_EQ(qpdfCheck(copy), "");
  // The same update made in memory.
  std::string update;
  ASSERT_EQ(store.updates().copyUpdate(update), 2);
  EXPECT_EQ(original + update, readFile(copy));
  open(readFile(copy));
  EXPECT_EQ(value(5), "updated");
  std::remove(path.c_str());
  std::remove(copy.c_str());
}

// A file whose every offset is wrong (bytes were inserted after the header)
// opens through the table rebuilt by scanning. Its update names no "Prev"
// (the old sections are damaged) and lists every object, as a table or, when
// objects lie in object streams, as a cross-reference stream; the next update
// chains to it.
TEST_F(SaveTest, DamagedFileGetsACompleteSection) {
  struct Case {
    const char* name;
    const char* qpdfArguments;  // rewrites the file first, when set
    const char* wantSection;
  };
  const Case kCases[] = {
      {"table", nullptr, "xref\n0 20\n0000000000 65535 f\r\n"},
      {"objstm", "--object-streams=generate", "/Type/XRef"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string path = tempPath(c.name);
    writeFile(path, classicFile());
    if (c.qpdfArguments != nullptr) {
      ASSERT_EQ(run(std::string("qpdf ") + c.qpdfArguments + " --replace-input '" + path + "'"), 0);
    }
    std::string damaged = readFile(path);
    damaged.insert(damaged.find('\n') + 1, "% sixteen bytes\n");
    writeFile(path, damaged);
    Store& store = open(damaged);
    ASSERT_TRUE(store.crossReferences().rebuilt());
    Dictionary(store.trailer().get("Info")).setString("Title", "Mended", 6);
    ASSERT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 2);
    std::string saved = readFile(path);
    std::string update = saved.substr(damaged.size());
    EXPECT_EQ(update.find("/Prev"), std::string::npos) << update;
    EXPECT_NE(update.find(c.wantSection), std::string::npos);
    EXPECT_EQ(qpdfCheck(path), "");

    Dictionary(store.trailer().get("Info")).setString("Subject", "Chained", 7);
    ASSERT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 2);
    std::string second = readFile(path);
    const size_t lastStart = saved.rfind("startxref\n") + 10;
    const std::string chained = "/Prev " + saved.substr(lastStart, saved.find('\n', lastStart) - lastStart);
    EXPECT_NE(second.substr(saved.size()).find(chained), std::string::npos) << chained;
    EXPECT_EQ(qpdfCheck(path), "");
    Store& reread = open(second);
    EXPECT_FALSE(reread.crossReferences().rebuilt());
    Dictionary info(reread.trailer().get("Info"));
    EXPECT_EQ(info.get("Title").stringBytes(), "Mended");
    EXPECT_EQ(info.get("Subject").stringBytes(), "Chained");
    EXPECT_EQ(reread.pages().pageCount(), 1);
    std::remove(path.c_str());
  }
}

// Flate streams the save encodes, as other tools read them: qpdf's check and
// its decoded stream data, and strict zlib (python's zlib.decompress refuses
// a stream without its final block and checksum) over the stored bytes.
TEST_F(SaveTest, SavedFlateStreamsReadInOtherTools) {
  std::string path = tempPath("flate");
  std::string original = classicFile();
  writeFile(path, original);
  Store& store = open(original);
  const std::string small = "a short stream";
  std::string mixed;  // several deflate blocks: text runs and noise
  uint32_t state = 7;
  for (int i = 0; i < 200000; ++i) {
    state = state * 1664525u + 1013904223u;
    mixed.push_back(static_cast<char>(i % 4 == 0 ? (state >> 24) : 'a' + (i / 7) % 26));
  }
  const std::string* contents[] = {&small, &mixed, nullptr};
  std::vector<int> numbers;
  for (const std::string** data = contents; *data != nullptr; ++data) {
    Reference created = store.createStreamObject();
    Dictionary stream(get(created.number));
    stream.setName("Filter", "FlateDecode");
    stream.setStreamData((*data)->data(), (*data)->size());
    numbers.push_back(created.number);
  }
  ASSERT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 2);
  EXPECT_EQ(qpdfCheck(path), "");
  for (size_t i = 0; i < numbers.size(); ++i) {
    std::string object = std::to_string(numbers[i]);
    std::string decodedPath = path + ".data";
    ASSERT_EQ(run("qpdf --show-object=" + object + " --filtered-stream-data '" + path + "' > '" +
                  decodedPath + "'"), 0);
    EXPECT_TRUE(readFile(decodedPath) == *contents[i]) << object;
    std::remove(decodedPath.c_str());
    std::string strict;
    EXPECT_EQ(run("qpdf --show-object=" + object + " --raw-stream-data '" + path +
                      "' | /usr/bin/python3 -c \"import sys, zlib; "
                      "print(len(zlib.decompress(sys.stdin.buffer.read())))\"",
                  &strict),
              0) << strict;
    EXPECT_EQ(strict, std::to_string(contents[i]->size()) + "\n");
  }
  std::remove(path.c_str());
}

TEST_F(SaveTest, RefusedSavesLeaveTheFileAndTheList) {
  std::string path = tempPath("refused");
  std::string original = classicFile();
  writeFile(path, original);
  Store& store = open(original);
  Reference created = store.createStreamObject();
  Dictionary stream(get(created.number));
  stream.setName("Filter", "ASCIIHexDecode");
  stream.setStreamData("ab", 2);
  EXPECT_EQ(raisedCode([&] { store.updates().writeIncrementalUpdate(path.c_str()); }), 5);
  EXPECT_EQ(readFile(path), original);
  EXPECT_EQ(raisedCode([&] { store.updates().writeIncrementalUpdate("/nonexistent/folder/file.pdf"); }), 1);
  stream.setName("Filter", "FlateDecode");
  EXPECT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 2);
  EXPECT_EQ(qpdfCheck(path), "");
  std::remove(path.c_str());
}

// Encrypted files made by qpdf, changed and saved twice: the new objects are
// encrypted with their keys, and qpdf reads every object back.
class EncryptedSaveTest : public SaveTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EncryptedSaveTest, ChangedObjectsAreEncrypted) {
  std::string plain = tempPath("plain");
  std::string path = tempPath("encrypted");
  writeFile(plain, classicFile());
  ASSERT_EQ(run(std::string("qpdf --allow-weak-crypto --encrypt usr own ") + GetParam() + " '" + plain + "' '" + path + "'"), 0);
  std::remove(plain.c_str());
  std::string original = readFile(path);
  for (int pass = 0; pass < 2; ++pass) {
    Store& store = open(readFile(path));
    ASSERT_TRUE(store.encryption().openSecurityHandler("Standard", "usr"));
    // qpdf renumbers: find the objects through the info dictionary.
    Dictionary info(store.trailer().get("Info"));
    std::string title = pass == 0 ? "Changed title" : "Changed again";
    info.setString("Title", title.data(), title.size());
    Reference created = store.createStreamObject();
    Dictionary stream(get(created.number));
    std::string data = "stream data " + std::to_string(pass);
    stream.setStreamData(data.data(), data.size());
    stream.setString("Note", "note", 4);
    ASSERT_EQ(store.updates().writeIncrementalUpdate(path.c_str()), 2);
    EXPECT_EQ(qpdfCheck(path, "usr"), "") << GetParam() << " pass " << pass;

    Store& reread = open(readFile(path));
    EXPECT_FALSE(reread.encryption().openSecurityHandler("Standard", "wrong"));
    ASSERT_TRUE(reread.encryption().openSecurityHandler("Standard", "own"));
    EXPECT_EQ(Dictionary(reread.trailer().get("Info")).get("Title").stringBytes(), title);
    EXPECT_FALSE(reread.trailer().get("Encrypt").isNull());
    EXPECT_FALSE(reread.trailer().get("ID").isNull());
    Dictionary written(get(created.number));
    EXPECT_EQ(written.get("Note").stringBytes(), "note");
    RCPtr<BlockStream> chain = reread.openStreamData(written, false);
    std::string decrypted = testing::readAll(*chain);
    EXPECT_EQ(decrypted, data);
    std::string failures;
    std::string dump = testing::dumpDocument(reread, failures);
    int status = 0;
    std::string report = testing::compareWithQpdf(path, dump, "", "usr", status);
    EXPECT_EQ(status, 0) << report;
  }
  EXPECT_EQ(readFile(path).compare(0, original.size(), original), 0);
  // Without the password nothing can be encrypted: the save is refused.
  Store& locked = open(readFile(path));
  EXPECT_FALSE(locked.encryption().openSecurityHandler("Standard", "wrong"));
  Dictionary(locked.createObject(ObjectType::kDictionary)).setInteger("A", 1);
  EXPECT_EQ(raisedCode([&] { locked.updates().writeIncrementalUpdate(path.c_str()); }), 5);
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Qpdf, EncryptedSaveTest,
                         ::testing::Values("40 --", "128 --use-aes=n --", "128 --use-aes=y --",
                                           "128 --use-aes=y -- --object-streams=generate", "256 --"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return "variant" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace quorrin::pdf::store
