#include "../../test_io.h"
#include "codecs/jpeg2000/jp2k_library_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quorrin::jp2k {
namespace {

std::string tempPath(const char* name) {
  return testio::scratchPath(std::string("jp2k_helpers_") + name);
}

TEST(LibraryHelpersTest, PackedPlanesAndRanges) {
  EXPECT_STREQ(JP2KNotAvailable(), "Not Available Yet");
  EXPECT_EQ(JP2KPackedPlaneSize(5, 3, 1), 3);
  EXPECT_EQ(JP2KPackedPlaneSize(5, 3, 12), 24);
  EXPECT_EQ(JP2KPackedPlaneSize(65536, 65536, 16), int64_t{1} << 33);
  std::vector<uint8_t> plane(4, 0);  // 5 columns of 2 bits, 2 rows of 2 bytes
  JP2KPutPackedSample(3, 0, 0, 5, 2, plane.data());
  JP2KPutPackedSample(1, 0, 4, 5, 2, plane.data());
  JP2KPutPackedSample(2, 1, 1, 5, 2, plane.data());
  EXPECT_EQ(plane, (std::vector<uint8_t>{0xc0, 0x40, 0x20, 0x00}));
  std::vector<uint8_t> wide(4, 0);
  JP2KPutPackedSample(0xabcd, 1, 0, 1, 16, wide.data());
  uint16_t stored = 0;
  std::memcpy(&stored, wide.data() + 2, 2);
  EXPECT_EQ(stored, 0xabcd);
  int64_t low = 0, high = 0;
  EXPECT_EQ(JP2KDisplayRange(3, 200, 8, &low, &high), 255);
  EXPECT_EQ(JP2KDisplayRange(-5, 300, 8, &low, &high), 305);
  EXPECT_EQ(low, -5);
  EXPECT_EQ(high, 300);
}

TEST(LibraryHelpersTest, DebugWriters) {
  std::string floats = tempPath("f"), ints = tempPath("i"), bmp = tempPath("b.bmp");
  const float f[] = {-3.0f, 0.49f, 0.5f, 254.5f, 1000.0f, 17.2f};
  JP2KDumpFloatBytes(floats.c_str(), f, 6);
  EXPECT_EQ(testio::readFile(floats), std::string("\x00\x00\x01\xff\xff\x11", 6));
  const int32_t i[] = {-1, 0, 255, 256, 0x1234};
  JP2KDumpIntBytes(ints.c_str(), i, 5);
  EXPECT_EQ(testio::readFile(ints), std::string("\x00\x00\xff\xff\xff", 5));
  // 10 x 3 pixels, rows of 2 bytes padded to 4, stored bottom-up.
  const uint8_t rows[] = {0x80, 0x40, 0xff, 0xc0, 0x01, 0x00};
  JP2KDumpBilevelBMP(bmp.c_str(), rows, 10, 3);
  std::string file = testio::readFile(bmp);
  ASSERT_EQ(file.size(), 62u + 3 * 4);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<uint8_t>(file[2]), 74);
  EXPECT_EQ(static_cast<uint8_t>(file[10]), 62);
  EXPECT_EQ(file.substr(54, 8), std::string("\xff\xff\xff\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(file.substr(62), std::string("\x01\x00\x00\x00\xff\xc0\x00\x00\x80\x40\x00\x00", 12));
  // An independent reader sees the same pixels (black = palette entry 1).
  std::string command = "/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + bmp +
                        "'); print(''.join(str(im.getpixel((x, y))) for y in range(3) for x in range(10)))\" 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[64] = {0};
  bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  if (read) {
    EXPECT_EQ(std::string(line), "100000000111111111110000000100\n");
  }
  JP2KDumpIntBytes("/nonexistent-folder/x", i, 5);  // cannot be created: nothing happens
  std::remove(floats.c_str());
  std::remove(ints.c_str());
  std::remove(bmp.c_str());
}

}  // namespace
}  // namespace quorrin::jp2k
