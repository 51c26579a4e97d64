// The property interface of media annotations: entries read and written by
// path from an annotation dictionary of a small file made here.
#include "pdf/document/media_annot_properties.h"

#include <gtest/gtest.h>

#include <string>

#include "../../runtime/raised_code.h"
#include "../../test_pdf_file.h"
#include "document_test_support.h"
#include "pdf/store/store.h"

namespace empdf::testing {
namespace {

using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Reference;

// Object 10 is the annotation: every kind of value, an array, a nested
// dictionary, a reference and a stream.
std::string annotatedFile() {
  PdfBuilder file;
  file.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
  file.object(3, "<< /Type /Page /Parent 2 0 R /Annots [10 0 R] >>");
  // The doubled backslash lets \351 reach the file as a PDF octal escape, so the reader must
  // decode it to é, which getString answers as the UTF-8 bytes C3 A9. The last element of /K is
  // itself an array, giving paths two index steps to take.
  file.object(10,
              "<< /Subtype /Screen /N 7 /R 2.5 /B true /T (Caf\\351) /K [/First (second) [1 2 3]] "
              "/D << /Inner /Name /Ref 11 0 R >> /S 12 0 R >>");
  file.object(11, "<< /Deep 42 >>");
  // The 5000 bytes exceed two pieces of 2048, so a receiver that stops at its second piece stops
  // before the end.
  file.object(12, testpdf::streamObject("", std::string(5000, 'x')));
  return file.classic("/Root 1 0 R");
}

class MediaAnnotPropertiesTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so entries written by one test are not there in
  // the next.
  OpenedDocument opened{annotatedFile()};
  Dictionary annotation() { return Dictionary(opened.pdf()->store()->resolveReference(Reference{10, 0})); }
};

TEST_F(MediaAnnotPropertiesTest, ReadsFollowPathsAndAnswerEmptyElsewhere) {
  ASSERT_TRUE(opened.loaded());
  const MediaAnnotProperties properties(annotation());
  // Types: 0 nothing found, 1 boolean, 2 integer, 3 real, 4 name, 5 string, 6 array, 7 dictionary
  // or stream. Slash, space and backslash all part the steps of a path, and the empty path answers
  // the base itself. An index past the end, negative, not a number or too large for 32 bits
  // answers 0, as does a step into an integer.
  const struct {
    const char* path;
    int32_t type;
  } kTypes[] = {
      {"N", 2},          {"R", 3},          {"B", 1},         {"Subtype", 4}, {"T", 5},
      {"K", 6},          {"D", 7},          {"S", 7},         {"K/0", 4},     {"K 1", 5},
      {"K\\2\\0", 2},    {"D/Ref/Deep", 2}, {"", 7},          {"Missing", 0}, {"K/3", 0},
      {"K/x", 0},        {"N/0", 0},        {"K/-1", 0},      {"K/2/9999999999", 0},
  };
  for (const auto& c : kTypes) EXPECT_EQ(properties.getType(c.path), c.type) << c.path;
  EXPECT_EQ(properties.getInteger("N"), 7);
  EXPECT_EQ(properties.getInteger("D/Ref/Deep"), 42);
  EXPECT_EQ(properties.getInteger("R"), 0) << "a real is no integer";
  EXPECT_EQ(properties.getReal("R"), 2.5f);
  EXPECT_EQ(properties.getReal("N"), 0.0f) << "an integer is no real";
  EXPECT_EQ(properties.getString("T"), "Caf\xc3\xa9");
  // Strings and names of the wrong type answer nullopt, while the number getters answer 0, which a
  // stored 0 would give too; getType tells those two apart.
  EXPECT_EQ(properties.getString("N"), std::nullopt);
  EXPECT_EQ(properties.getName("K/0"), "First");
  EXPECT_EQ(properties.getName("T"), std::nullopt);
  EXPECT_TRUE(properties.getBoolean("B"));
  EXPECT_FALSE(properties.getBoolean("N"));
  EXPECT_EQ(properties.getCount("K"), 3);
  EXPECT_EQ(properties.getCount("K/2"), 3);
  EXPECT_EQ(properties.getCount("D"), 0) << "a dictionary counts no elements";
  // Inner is a key of /D, not of the annotation, so it is found only because the path starts from
  // the base passed in.
  const Dictionary inner = annotation().getDictionary("D");
  EXPECT_EQ(properties.getType("Inner", &inner), 4) << "a path from another base";
}

TEST_F(MediaAnnotPropertiesTest, StreamsAreReadInPiecesAndWrittenWithWhatTheyNeed) {
  ASSERT_TRUE(opened.loaded());
  MediaAnnotProperties properties(annotation());
  std::string read;
  size_t largest = 0;
  EXPECT_TRUE(properties.readStream("S", [&](const uint8_t* bytes, size_t length) {
    read.append(reinterpret_cast<const char*>(bytes), length);
    largest = std::max(largest, length);
    return true;
  }));
  EXPECT_EQ(read, std::string(5000, 'x'));
  EXPECT_EQ(largest, 2048u);
  int pieces = 0;
  // The receiver returns true for the first piece (1 < 2) and false for the second, and that false
  // becomes the result of readStream.
  EXPECT_FALSE(properties.readStream("S", [&](const uint8_t*, size_t) { return ++pieces < 2; }));
  EXPECT_EQ(pieces, 2) << "the receiver stops it";
  EXPECT_FALSE(properties.readStream("D", [](const uint8_t*, size_t) { return true; })) << "no stream";

  // Missing dictionaries on the way are made; the last is a new object.
  EXPECT_TRUE(properties.writeStream("New/Made/Data ignored", "payload"));
  EXPECT_EQ(properties.getType("New/Made"), 7);
  std::string written;
  // The payload is found under Data alone: the write ended its path at the space, although getType
  // reads "K 1" as two steps.
  EXPECT_TRUE(properties.readStream("New/Made/Data", [&](const uint8_t* bytes, size_t length) {
    written.append(reinterpret_cast<const char*>(bytes), length);
    return true;
  }));
  EXPECT_EQ(written, "payload");
  EXPECT_FALSE(properties.writeStream("N/Data", "x")) << "an integer on the way";
  EXPECT_FALSE(properties.writeStream("T", "x")) << "a string as the target";
}

TEST_F(MediaAnnotPropertiesTest, NamesAndStringsAreSetInDictionariesAndArrays) {
  ASSERT_TRUE(opened.loaded());
  MediaAnnotProperties properties(annotation());
  EXPECT_TRUE(properties.setName("Mode", "Play"));
  EXPECT_EQ(properties.getName("Mode"), "Play");
  EXPECT_TRUE(properties.setString("D/Label", "hi"));
  EXPECT_EQ(properties.getString("D/Label"), "hi");
  EXPECT_TRUE(properties.setName("K/0", "Replaced"));
  EXPECT_EQ(properties.getName("K/0"), "Replaced");
  // Index 3 equals the count of three, so the name is appended and the count becomes 4.
  EXPECT_TRUE(properties.setName("K/3", "Appended"));
  EXPECT_EQ(properties.getCount("K"), 4);
  EXPECT_EQ(properties.getName("K/3"), "Appended");
  EXPECT_TRUE(properties.setString("K/1", "changed"));
  EXPECT_EQ(properties.getString("K/1"), "changed");
  EXPECT_FALSE(properties.setString("K/9", "x")) << "a string is never appended";
  EXPECT_FALSE(properties.setName("K/x", "x"));
  EXPECT_FALSE(properties.setName("N/Key", "x")) << "an integer holds no entries";
  // Unlike writeStream, setName makes no dictionaries on the way.
  EXPECT_FALSE(properties.setName("Missing/Key", "x"));
  // With four elements, index 9 lies beyond the place for appending. That raises an error instead
  // of answering false, and the array is neither padded nor changed.
  EXPECT_EQ(quorrin::testing::raisedCode([&] { properties.setName("K/9", "Beyond"); }), quorrin::kMalformedData);
  EXPECT_EQ(properties.getCount("K"), 4);
}

}  // namespace
}  // namespace empdf::testing
