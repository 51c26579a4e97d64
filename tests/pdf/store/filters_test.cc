/*
 * Runs the PDF stream filters and the PNG and TIFF predictors over data whose plain form is known,
 * and checks both the output and the error codes. A test wraps its input in a ChoppedStream that
 * hands it out in blocks of a chosen size, lets createFilter, createEncoder or wrapWithPredictor
 * build on that chain, and drains the result with readAll. Small blocks force a filter to carry
 * its state across block borders. The expected data comes from fixed vectors, from zlib's own
 * calls, or from the LZW and PNG encoders written out here, so a decoder is not checked against
 * itself. Pseudo-random texts use fixed seeds, which makes a failure repeatable.
 */
#include "pdf/store/decode_stream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>
#include <map>
#include <tuple>
#include <cstdlib>

#include "pdf_test_support.h"

namespace quorrin::pdf::filters {
namespace {

using store::testing::PdfTest;
using store::testing::raisedCode;

using store::testing::ChoppedStream;

class FiltersTest : public PdfTest {
 protected:
  // Decodes `encoded` through the filter `name` with `parameters` (PDF text
  // or empty), the input arriving in blocks of `blockSize`.
  std::string decode(const char* name, const std::string& encoded, const char* parameters = "",
                     size_t blockSize = 4096) {
    // The chain starts as the bare source; createFilter then changes `chain` itself, so reading it
    // afterwards gives decoded bytes.
    RCPtr<BlockStream> chain = RCPtr<BlockStream>::adopt(
        context, constructInBlock<ChoppedStream>(context, context, encoded, blockSize));
    // Empty parameter text becomes a default Object, which stands for a filter without parameters.
    store::Object parsed = *parameters != 0 ? parse(parameters) : store::Object();
    createFilter(chain, name, parsed, false);
    bool ended = false;
    std::string out = store::testing::readAll(*chain, nullptr, 100000, &ended);
    // ADD_FAILURE records the failure and goes on; a fatal ASSERT would need a function that
    // returns void.
    if (!ended) ADD_FAILURE() << "the filter did not end";
    return out;
  }
};

// Takes ints, so values above 0x7f need no cast in the list and zero bytes do not cut the string
// short.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// An LZW encoder independent of the decoder: 9-12 bit codes, clear at start.
std::string lzwEncode(const std::string& text, int early) {
  std::vector<std::pair<std::string, int>> table;
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  int width = 9;
  // Appends one code, high bit first, and writes out the full bytes. Fewer than 8 bits remain
  // after each call, so at most 7 + 12 = 19 are pending and the 32-bit buffer is wide enough;
  // older bits shift out at the top and are not read again.
  auto put = [&](int code) {
    bits = (bits << width) | static_cast<uint32_t>(code);
    count += width;
    while (count >= 8) {
      out.push_back(static_cast<char>((bits >> (count - 8)) & 0xff));
      count -= 8;
    }
  };
  std::map<std::string, int> codes;
  for (int i = 0; i < 256; ++i) codes[std::string(1, static_cast<char>(i))] = i;
  // 256 is the clear code and 257 the end code, so new entries start at 258.
  int next = 258;
  put(256);
  std::string current;
  for (char c : text) {
    std::string longer = current + c;
    if (codes.count(longer)) {
      current = longer;
      continue;
    }
    put(codes[current]);
    // Codes end at 4095, the largest 12-bit value. Once the table is full no entry is added and no
    // second clear is sent; the rest of the text is coded with the table as it stands.
    if (next < 4096) {
      // The entry is made after its prefix was written, so a width change first affects the next
      // code. With `early` 1 the width becomes 10 when entry 511 has been made (next = 512, 512 +
      // 1 > 512); with `early` 0 it waits for entry 512 (next = 513).
      codes[longer] = next++;
      // The decoder makes each entry one code later than the encoder.
      while (width < 12 && next + early > (1 << width)) ++width;
    }
    current = std::string(1, c);
  }
  put(codes[current]);
  put(257);
  // The last partial byte is filled with zero bits on the right.
  if (count > 0) out.push_back(static_cast<char>((bits << (8 - count)) & 0xff));
  return out;
}

TEST_F(FiltersTest, SimpleFilterVectors) {
  struct Case {
    const char* name;
    std::string encoded;
    std::string decoded;
  };
  // The odd cases: a lone last hex digit counts as its high half (6 gives 0x60), `z` stands for
  // four zero bytes, and A85 data may end without `~>`. In the RL case, 2 copies three bytes, 0xfe
  // repeats the next byte 257 - 254 = 3 times, and 0x80 ends the data, so 0x45 must not appear.
  const Case cases[] = {
      {"AHx", "61 6>", "\x61\x60"},
      {"ASCIIHexDecode", "41 4>", "\x41\x40"},
      {"AHx", "4a4B\n4C", "JKL"},
      {"A85", "87cURDZ~>", "Hello"},
      {"A85", "z87cURDZ~>", std::string(4, '\0') + "Hello"},
      {"A85", "87cUR", "Hell"},
      {"RL", bytes({2, 0x41, 0x42, 0x43, 0xfe, 0x44, 0x80, 0x45}), "ABCDDD"},
      {"LZW", bytes({0x80, 0x0b, 0x60, 0x50, 0x22, 0x0c, 0x0c, 0x85, 0x01}),
       bytes({0x2d, 0x2d, 0x2d, 0x2d, 0x2d, 0x41, 0x2d, 0x2d, 0x2d, 0x42})},
  };
  for (const Case& c : cases) {
    // Blocks of one byte put a border between any two input bytes, inside hex pairs, A85 groups
    // and LZW codes.
    for (size_t blockSize : {size_t{1}, size_t{2}, size_t{4096}}) {
      SCOPED_TRACE(std::string(c.name) + " " + c.encoded + " in blocks of " + std::to_string(blockSize));
      EXPECT_EQ(decode(c.name, c.encoded, "", blockSize), c.decoded);
    }
  }
  // `z` is only allowed between groups, and here it comes after two digits of one.
  EXPECT_EQ(raisedCode([&] { (void)decode("A85", "87z"); }), kMalformedData);
  // Five `u` digits make 85^5 - 1 = 4437053124, which is more than 32 bits can hold.
  EXPECT_EQ(raisedCode([&] { (void)decode("A85", "uuuuu"); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { (void)decode("NoSuchDecode", "x"); }), kUnsupported);
}

TEST_F(FiltersTest, LZWWidthsFollowEarlyChange) {
  std::string text;
  uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    // Unsigned arithmetic wraps by definition. The letter is taken from the upper bits because the
    // low bits of such a generator repeat after a short period.
    state = state * 1103515245u + 12345u;
    text.push_back(static_cast<char>('a' + (state >> 16) % 7));
  }
  EXPECT_TRUE(decode("LZW", lzwEncode(text, 1)) == text);
  EXPECT_TRUE(decode("LZW", lzwEncode(text, 0), "<</EarlyChange 0>>") == text);
  // Proves that the two settings really differ for this text: without parameters the decoder
  // widens its codes one entry sooner than this encoder did, and loses step.
  EXPECT_FALSE(decode("LZW", lzwEncode(text, 0)) == text);
  EXPECT_EQ(raisedCode([&] { (void)decode("LZW", "x", "<</EarlyChange /No>>"); }), kMalformedData);
}

TEST_F(FiltersTest, FlateEncoderFinishesItsStreams) {
  std::string text;
  uint32_t state = 99;
  for (int i = 0; i < 50000; ++i) {
    state = state * 1664525u + 1013904223u;
    // Every third byte is noise and the others follow a pattern, so the encoder meets both poorly
    // and well compressible data.
    text.push_back(static_cast<char>(i % 3 == 0 ? (state >> 24) : 'a' + i % 5));
  }
  for (size_t blockSize : {size_t{1}, size_t{1000}, size_t{65536}}) {
    SCOPED_TRACE(blockSize);
    RCPtr<BlockStream> chain = RCPtr<BlockStream>::adopt(
        context, constructInBlock<ChoppedStream>(context, context, text, blockSize));
    createEncoder(chain, "FlateDecode");
    std::string packed = store::testing::readAll(*chain);
    // Strict zlib: only a finished stream with its checksum decompresses.
    std::string unpacked(text.size(), '\0');
    // `size` goes in as the room available and comes back as the length written. A short result
    // would leave zeros at the end of `unpacked`, and the comparison would fail because the text
    // ends in a letter.
    uLongf size = unpacked.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &size,
                         reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
              Z_OK);
    EXPECT_TRUE(unpacked == text);
    EXPECT_TRUE(decode("Fl", packed) == text);
  }
  RCPtr<BlockStream> other = RCPtr<BlockStream>::adopt(
      context, constructInBlock<ChoppedStream>(context, context, text, 10));
  // LZW can be decoded but not encoded, so the same name that createFilter accepts is refused
  // here.
  EXPECT_EQ(raisedCode([&] { createEncoder(other, "LZWDecode"); }), kUnsupported);
  RCPtr<BlockStream> shortName = RCPtr<BlockStream>::adopt(
      context, constructInBlock<ChoppedStream>(context, context, text, 10));
  createEncoder(shortName, "Fl");
  EXPECT_EQ(store::testing::readAll(*shortName).substr(0, 1), "\x78");  // a zlib header
}

TEST_F(FiltersTest, FilterNamesAreExactAndCaseSensitive) {
  const std::pair<const char*, bool> kCases[] = {
      {"FlateDecode", true}, {"Fl", true},          {"AHx", true},       {"A85", true},
      {"CCF", true},         {"JBIG2Decode", true}, {"JPXDecode", true}, {"JBIG2", false},
      {"JPX", false},        {"Crypt", false},      {"", false},         {"flatedecode", false},
      {"FlateDecode ", false},
  };
  // A name must match as a whole: a trailing space or another letter case makes it unknown, and so
  // does a shortened form that is not on the list, such as JBIG2.
  for (const auto& [name, known] : kCases) {
    EXPECT_EQ(isKnownFilterName(name), known) << name;
  }
}

TEST_F(FiltersTest, PngRowsOfWidePixelsAcrossBlocks) {
  // Rows of 3-byte pixels with every row type, the filtered data fed in
  // blocks that end inside rows and inside pixels.
  const int kColumns = 37;
  const int kBpp = 3;
  const size_t rowLength = kColumns * kBpp;
  // The seed must not be zero, because this xor-and-shift generator would then give zeros for
  // ever.
  uint32_t state = 2463534242u;
  std::string image;
  std::string png;
  std::string previous(rowLength, '\0');
  for (int r = 0; r < 10; ++r) {
    // Ten rows use each type twice. The second round starts with a real row above it, where the
    // first had zeros.
    const int type = r % 5;
    std::string row(rowLength, '\0');
    for (char& byte : row) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      byte = static_cast<char>(state >> 24);
    }
    png.push_back(static_cast<char>(type));
    for (size_t i = 0; i < rowLength; ++i) {
      // Predictions use the plain bytes, not the filtered ones, since the decoder has only
      // restored bytes to predict from. The left neighbour is the same colour of the previous
      // pixel, 3 bytes back.
      int left = i >= kBpp ? static_cast<uint8_t>(row[i - kBpp]) : 0;
      int up = static_cast<uint8_t>(previous[i]);
      int upperLeft = i >= kBpp ? static_cast<uint8_t>(previous[i - kBpp]) : 0;
      int p = left + up - upperLeft;
      int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upperLeft);
      // The order of the tests settles ties: left, then up, then upper left. With left 10, up 20
      // and upper left 12, p is 18, the distances are 8, 2 and 6, and up is chosen.
      int paeth = pa <= pb && pa <= pc ? left : (pb <= pc ? up : upperLeft);
      int predicted[] = {0, left, up, (left + up) / 2, paeth};
      // The difference is kept modulo 256: 5 with a prediction of 10 is stored as 0xfb.
      png.push_back(static_cast<char>(static_cast<uint8_t>(row[i]) - predicted[type]));
    }
    image += row;
    previous = row;
  }
  // A filtered row is 1 + 111 = 112 bytes, so that size gives one row per block, and 4096 holds
  // all 1120 bytes at once.
  for (size_t blockSize : {size_t{1}, size_t{5}, size_t{112}, size_t{4096}}) {
    SCOPED_TRACE(blockSize);
    RCPtr<BlockStream> chain = RCPtr<BlockStream>::adopt(
        context, constructInBlock<ChoppedStream>(context, context, png, blockSize));
    // The predictor is set directly on the filtered bytes, without Flate. Its number is 14
    // throughout, yet the type byte of each row decides how that row is restored.
    wrapWithPredictor(chain, parse("<</Predictor 14 /Colors 3 /Columns 37>>"), false);
    EXPECT_TRUE(store::testing::readAll(*chain) == image);
  }
}

// A rewind starts zlib afresh: the encoder and the decoder each give the
// same bytes again, and hold the same memory at the end, as on the first
// read.
TEST_F(FiltersTest, FlateStreamsReadTheSameAfterARewind) {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += static_cast<char>(i % 7 == 0 ? i * 13 % 251 : 'a' + i % 3);
  uLongf size = compressBound(text.size());
  std::string packed(size, '\0');
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                     text.size()),
            Z_OK);
  packed.resize(size);
  for (const bool encoding : {true, false}) {
    SCOPED_TRACE(encoding ? "encoder" : "decoder");
    RCPtr<BlockStream> chain = RCPtr<BlockStream>::adopt(
        context, constructInBlock<ChoppedStream>(context, context, encoding ? text : packed, 1000));
    if (encoding) {
      createEncoder(chain, "FlateDecode");
    } else {
      createFilter(chain, "Fl", store::Object(), false);
    }
    const std::string first = store::testing::readAll(*chain);
    // Taken after a full read, to compare with the same point of the second read; a state left
    // over from before the rewind would make the later figure larger.
    const size_t held = chain->footprint();
    chain->rewind();
    const std::string again = store::testing::readAll(*chain);
    EXPECT_EQ(chain->footprint(), held);
    EXPECT_TRUE(again == first);
    // The encoder's output is packed, so it has to be decoded before it can be compared with the
    // text.
    EXPECT_TRUE((encoding ? decode("Fl", again) : again) == text);
    // A rewind whose restart zlib cannot make raises; reading on ends at once
    // and holds no zlib memory.
    MemoryContext& memory = context.memory();
    // From here on a request to the system allocator fails. The normal one is put back before any
    // check, so that the code after it can allocate again.
    memory.setSystemAllocator([](size_t) -> void* { return nullptr; }, &std::free);
    const int32_t refused = raisedCode([&] { chain->rewind(); });
    memory.setSystemAllocator(&std::malloc, &std::free);
    EXPECT_EQ(refused, kOutOfMemory);
    EXPECT_EQ(store::testing::readAll(*chain), "");
    EXPECT_LT(chain->footprint(), held);
  }
}

TEST_F(FiltersTest, FlateAndPredictors) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += static_cast<char>(i * 7 % 251);
  uLongf size = compressBound(text.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
  packed.resize(size);
  EXPECT_EQ(decode("FlateDecode", packed, "", 100), text);
  // A cut or corrupt stream gives what was decoded before the damage, then
  // ends and reports the damage; a whole stream reports none. zlib's memory
  // is counted in the footprint while the stream is open.
  const std::pair<std::string, bool> damagedStreams[] = {
      {packed.substr(0, packed.size() / 2), true},  // cut: a prefix of the text
      {packed.substr(0, 200) + std::string(50, '\xff') + packed.substr(250), false}};  // corrupt bytes may decode first
  for (const auto& [damaged, prefix] : damagedStreams) {
    RCPtr<BlockStream> chain = RCPtr<BlockStream>::adopt(context, constructInBlock<ChoppedStream>(context, context, damaged, 64));
    createFilter(chain, "Fl", store::Object(), false);
    // Measured before the first read, so zlib's state must already exist when createFilter
    // returns.
    EXPECT_GT(chain->footprint(), 7000u);
    std::string out = store::testing::readAll(*chain);
    EXPECT_GT(out.size(), 0u);
    EXPECT_LT(out.size(), text.size());
    if (prefix) {
      EXPECT_EQ(out, text.substr(0, out.size()));
    }
    EXPECT_TRUE(chain->dataDamaged());
    // The damage was found by reading, so a rewind must clear the mark until the data is read
    // again.
    chain->rewind();
    EXPECT_FALSE(chain->dataDamaged());
  }
  RCPtr<BlockStream> whole = RCPtr<BlockStream>::adopt(context, constructInBlock<ChoppedStream>(context, context, packed, 64));
  createFilter(whole, "Fl", parse("<</Predictor 1>>"), false);
  // The blocks are dropped; the stream has to be read to its end before the absence of damage
  // means anything.
  while (BlockRef block = whole->nextBlock()) {
  }
  EXPECT_FALSE(whole->dataDamaged());

  // PNG rows of 3 bytes, one colour: types 0-4 with i < bpp at the row start.
  const std::string rows[] = {"\x0a\x14\x1e", "\x05\x07\x09", "\x01\x02\x03", "\x10\x20\x30", "\x08\x08\x08"};
  std::string image;
  std::string previous(3, '\0');
  std::string png;
  // The row number is also its type. Row 1 (5, 7, 9) is stored as 5, 2, 2, and row 2 (1, 2, 3)
  // below it as 0xfc, 0xfb, 0xfa.
  for (int type = 0; type < 5; ++type) {
    const std::string& row = rows[type];
    png.push_back(static_cast<char>(type));
    for (int i = 0; i < 3; ++i) {
      int x = static_cast<uint8_t>(row[i]);
      int left = i > 0 ? static_cast<uint8_t>(row[i - 1]) : 0;
      int up = static_cast<uint8_t>(previous[i]);
      int upperLeft = i > 0 ? static_cast<uint8_t>(previous[i - 1]) : 0;
      int p = left + up - upperLeft;
      int paeth = (std::abs(p - left) <= std::abs(p - up) && std::abs(p - left) <= std::abs(p - upperLeft))
                      ? left
                      : (std::abs(p - up) <= std::abs(p - upperLeft) ? up : upperLeft);
      int predicted[] = {0, left, up, (left + up) / 2, paeth};
      png.push_back(static_cast<char>(x - predicted[type]));
    }
    image += row;
    previous = row;
  }
  size = compressBound(png.size());
  std::string packedPng(size, '\0');
  compress(reinterpret_cast<Bytef*>(packedPng.data()), &size, reinterpret_cast<const Bytef*>(png.data()), png.size());
  packedPng.resize(size);
  EXPECT_EQ(decode("FlateDecode", packedPng, "<</Predictor 15 /Columns 3>>", 3), image);

  // TIFF predictor 2 at 8 bits (2 colours) and 16 bits (1 colour).
  std::string tiff8 = bytes({10, 20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  // Each colour is summed on its own and the sums restart with each row of 6 bytes: 10, 20, then
  // 10 + 1, 20 + 2, then 11 + 3, 22 + 4; the second row begins again at 5, 6.
  std::string expect8 = bytes({10, 20, 11, 22, 14, 26, 5, 6, 12, 14, 21, 24});
  std::string tiff16 = bytes({0x01, 0x00, 0x00, 0xff, 0xff, 0x01});
  // Samples are big-endian and are added as 16-bit numbers: 0x0100 + 0x00ff = 0x01ff, and 0x01ff +
  // 0xff01 = 0x10100, of which 0x0100 is kept. Adding byte by byte would lose the carry.
  std::string expect16 = bytes({0x01, 0x00, 0x01, 0xff, 0x01, 0x00});
  for (const auto& [data, parameters, expected] :
       {std::tuple{tiff8, "<</Predictor 2 /Colors 2 /Columns 3>>", expect8},
        std::tuple{tiff16, "<</Predictor 2 /BitsPerComponent 16 /Columns 3>>", expect16}}) {
    size = compressBound(data.size());
    std::string packedTiff(size, '\0');
    compress(reinterpret_cast<Bytef*>(packedTiff.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
    packedTiff.resize(size);
    EXPECT_EQ(decode("FlateDecode", packedTiff, parameters, 1), expected);
  }
  // Each entry has one unacceptable value, so a refusal can be traced to it.
  const char* refused[] = {"<</Predictor 3>>", "<</Predictor 12 /Colors 5>>", "<</Predictor 12 /Columns 0>>",
                           "<</Predictor 12 /BitsPerComponent 3>>", "<</Predictor 12 /Columns 1.5>>"};
  for (const char* parameters : refused) {
    SCOPED_TRACE(parameters);
    EXPECT_EQ(raisedCode([&] { (void)decode("Fl", packed, parameters); }), kMalformedData);
  }
  // Each value is acceptable alone, but a row would take 4 * 16 * 2^30 bits, or 2^33 bytes; this
  // gives the overflow code instead of the malformed one.
  EXPECT_EQ(raisedCode([&] { (void)decode("Fl", packedPng, "<</Predictor 12 /Colors 4 /BitsPerComponent 16 /Columns 1073741824>>"); }),
            kSizeOverflow);
  std::string bad = png;
  // The first byte is the type of the first row, and 5 is just past the last type, 4.
  bad[0] = 5;
  size = compressBound(bad.size());
  std::string packedBad(size, '\0');
  compress(reinterpret_cast<Bytef*>(packedBad.data()), &size, reinterpret_cast<const Bytef*>(bad.data()), bad.size());
  packedBad.resize(size);
  EXPECT_EQ(raisedCode([&] { (void)decode("Fl", packedBad, "<</Predictor 12 /Columns 3>>"); }), kMalformedData);
}

}  // namespace
}  // namespace quorrin::pdf::filters
