/*
 * Builds small font files in memory, byte by byte, and checks how streams recognise containers and
 * find tables, and how windows bound their reads. A stream is created over the bytes, windows are
 * opened from it or directly over memory, and both are destroyed by hand. Errors arrive through a
 * status word, which the tests reset to 0 before provoking the next one.
 */
#include "fontscaler/font_stream.h"

#include <gtest/gtest.h>

#include "fontscaler/table_window.h"
#include "sfnt_builder.h"

namespace mtext::cts {
namespace {

using testing::Bytes;

ClientMemory* memory() { return mallocClientMemory(); }

// Three bytes cannot hold a font header, yet a stream comes back together with an error status. A
// caller therefore has to look at the status as well as the pointer.
TEST(FontStream, ShortDataStillGivesOneFace) {
  const uint8_t data[3] = {0, 1, 0};
  int32_t status = 0;
  uint32_t faces = 0;
  FontStream* stream = FontStream::create(memory(), &status, data, sizeof data, 7, &faces);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(status, 0x00410A06);
  EXPECT_EQ(faces, 1u);
  EXPECT_EQ(stream->clientWord(), 7u);
  stream->destroy();
}

TEST(FontStream, ContainersWithoutFacesAreRefused) {
  // A collection header with version 1.0 and a face count of 0.
  Bytes collection = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 0};
  Bytes suitcase(64, 0);
  suitcase[2] = 1;     // data at 0x100
  suitcase[7] = 8;     // map at 8
  // Type counts are stored less one, so 0 means one type. The type list starts 28 bytes into the
  // map and the first tag 2 bytes later, at 8 + 30.
  suitcase[8 + 28 + 1] = 0;  // one type, not "sfnt"
  suitcase[8 + 30] = 'F';
  for (const Bytes* data : {&collection, &suitcase}) {
    int32_t status = 0;
    EXPECT_EQ(FontStream::create(memory(), &status, data->data(), data->size(), 0, nullptr), nullptr);
    EXPECT_EQ(status, 0x00C30A07);
  }
}

TEST(FontStream, CollectionFacesAndOutOfRangeFace) {
  Bytes font = testing::buildSfnt({{"head", testing::headTable(1000)}});
  Bytes file = {'t', 't', 'c', 'f', 0, 1, 0, 0};
  testing::put32(file, 1);
  // The face starts at 16, after the tag, the version, the count and this one offset.
  testing::put32(file, 16);
  for (uint8_t& b : font) file.push_back(b);
  // Table offsets inside a collection are from the file start.
  testing::put32(file, 0);
  // The low byte of the table's offset: 16 to the face, 12 for its header, 8 to the offset field,
  // 3 to its last byte. 28 + 16 is 44, so nothing carries into the next byte.
  file[16 + 12 + 8 + 3] = uint8_t(file[16 + 12 + 8 + 3] + 16);
  int32_t status = 0;
  uint32_t faces = 0;
  FontStream* stream = FontStream::create(memory(), &status, file.data(), file.size(), 0, &faces);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(faces, 1u);
  EXPECT_EQ(stream->containerKind(), kFontCollection);
  EXPECT_TRUE(stream->hasTable(&status, 0, makeTag('h', 'e', 'a', 'd')));
  // A face index past the last one answers false without setting an error.
  EXPECT_FALSE(stream->hasTable(&status, 1, makeTag('h', 'e', 'a', 'd')));
  EXPECT_EQ(status, 0);
  stream->destroy();
}

TEST(FontStream, SuitcaseFindsTheSfntResource) {
  Bytes font = testing::buildSfnt({{"head", testing::headTable(1000)}});
  // The zero fill also supplies the reference entry, whose 24-bit offset of 0 means the resource
  // starts right at 0x100.
  Bytes file(256, 0);
  const uint32_t dataOffset = 0x100, map = 16;
  file[2] = 1;                             // resource data at 0x100
  file[7] = uint8_t(map);                  // resource map at 16
  testing::set16(file, map + 24, 28);      // type list at map + 28
  testing::set16(file, map + 28, 0);       // one type
  file[map + 30] = 's'; file[map + 31] = 'f'; file[map + 32] = 'n'; file[map + 33] = 't';
  testing::set16(file, map + 34, 0);       // one resource
  testing::set16(file, map + 36, 10);      // references 10 bytes into the type list
  // Reference entry at map + 28 + 10: bytes 4-7 attribute and 24-bit offset 0.
  testing::put32(file, uint32_t(font.size()));  // resource length at 0x100
  file.insert(file.end(), font.begin(), font.end());
  int32_t status = 0;
  uint32_t faces = 0;
  FontStream* stream = FontStream::create(memory(), &status, file.data(), file.size(), 0, &faces);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->containerKind(), kSuitcase);
  EXPECT_EQ(faces, 1u);
  uint32_t length = 0;
  const uint8_t* head = stream->tableData(&status, 0, makeTag('h', 'e', 'a', 'd'), &length);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(length, 54u);
  // The pointer lies inside the caller's buffer: 0x100, 4 bytes of resource length, then 28 bytes
  // of font header and one table record. The data must therefore outlive the stream.
  EXPECT_EQ(head - file.data(), int64_t(dataOffset + 4 + 28));
  stream->destroy();
}

TEST(TableWindow, BoundsAndTablesPastTheData) {
  Bytes file = testing::buildSfnt({{"abcd", {1, 2, 3, 4, 5}}, {"long", {9}}});
  // Make "long" claim 0xFFFFFFF0 bytes: a sum of offset and length would wrap.
  file[12 + 16 + 12] = 0xFF; file[12 + 16 + 13] = 0xFF; file[12 + 16 + 14] = 0xFF; file[12 + 16 + 15] = 0xF0;
  int32_t status = 0;
  FontStream* stream = FontStream::create(memory(), &status, file.data(), file.size(), 0, nullptr);
  TableWindow* w = stream->openWindow(memory(), &status, 0, makeTag('a', 'b', 'c', 'd'));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->readU8(&status, 4), 5u);
  EXPECT_EQ(w->readU16(&status, 3), 0x0405u);
  EXPECT_EQ(w->readU24(&status, 0), 0x010203u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(w->readU16(&status, 4), 0u);
  EXPECT_EQ(status, 0x00900206);
  status = 0;
  EXPECT_EQ(w->readU32(&status, 0xFFFFFFFE), 0u);  // no wrap to a small offset
  EXPECT_EQ(status, 0x00E40206);
  status = 0;
  TableSpan span;
  // Offset 5 is the very end of the table, so the span comes back empty, with a null base and no
  // error.
  span.offset = 5;
  span.length = -1;
  w->lockSpan(&status, &span);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(span.length, 0);
  EXPECT_EQ(span.base, nullptr);
  // Ten bytes from offset 1 are cut to the 4 that remain, again without an error.
  span.offset = 1;
  span.length = 10;
  w->lockSpan(&status, &span);
  EXPECT_EQ(span.length, 4);
  EXPECT_EQ(span.pointer[0], 2);
  w->unlockSpan(&span);
  w->destroy();

  TableWindow* bad = stream->openWindow(memory(), &status, 0, makeTag('l', 'o', 'n', 'g'));
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->length(), 0);  // the declared length would size the hinting block
  EXPECT_EQ(stream->tableLength(&status, 0, makeTag('l', 'o', 'n', 'g')), 0u);
  EXPECT_EQ(stream->tableLength(&status, 0, makeTag('a', 'b', 'c', 'd')), 5u);
  EXPECT_EQ(bad->readU8(&status, 0), 0u);
  EXPECT_EQ(status, 0x007E0A07);
  bad->destroy();
  status = 0;
  // A table that is absent gives null with status 0, so null alone does not mean failure.
  EXPECT_EQ(stream->openWindow(memory(), &status, 0, makeTag('n', 'o', 'n', 'e')), nullptr);
  EXPECT_EQ(status, 0);
  stream->destroy();
}

// Host order applies to each 16-bit unit, not to the whole 32-bit value: the first unit is always
// the high half. A plain 32-bit load on a little-endian machine would give 0x56781234.
TEST(TableWindow, HostOrderReadsOverMemory) {
  const uint16_t units[2] = {0x1234, 0x5678};
  int32_t status = 0;
  TableWindow* w = TableWindow::createOverMemory(memory(), &status, reinterpret_cast<const uint8_t*>(units), 4, true);
  EXPECT_EQ(w->readU16(&status, 2), 0x5678u);
  EXPECT_EQ(w->readU32(&status, 0), 0x12345678u);
  EXPECT_EQ(w->readU16(&status, 3), 0u);
  EXPECT_EQ(status, 0x00A90206);
  w->destroy();
  status = 0;
  EXPECT_EQ(TableWindow::createOverMemory(memory(), &status, nullptr, -1, false), nullptr);
  EXPECT_EQ(status, 0x01C00203);
}

}  // namespace
}  // namespace mtext::cts
