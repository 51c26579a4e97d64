// The CCITTFax filter: libtiff-coded fixtures decoded here and by Pillow
// (libtiff) as the oracle, damaged rows, and hand-made bit strings for the
// EOL, row-count and uncompressed-mode rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../../test_io.h"
#include "pdf/store/decode_stream.h"
#include "pdf_test_support.h"

namespace quorrin::pdf::filters {
namespace {

using store::testing::PdfTest;
using store::testing::raisedCode;

using store::testing::ChoppedStream;

std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Bytes of a string of '0' and '1' (other characters ignored), the last
// byte padded with 0 bits.
std::string fromBits(const std::string& text) {
  std::string bytes;
  int count = 0;
  unsigned value = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    value = value * 2 + static_cast<unsigned>(c - '0');
    if (++count == 8) {
      bytes.push_back(static_cast<char>(value));
      count = 0;
      value = 0;
    }
  }
  if (count != 0) bytes.push_back(static_cast<char>(value << (8 - count)));
  return bytes;
}

struct Oracle {
  bool decoded = false;
  int k = 0, endOfLine = 0, align = 0, columns = 0, rows = 0;
  std::string data;
  std::string pixels;
};

// Runs the Pillow oracle on a fixture (optionally damaged or rewritten).
Oracle runOracle(const std::string& file, const std::string& mode = "") {
  std::string command = "/usr/bin/python3 '" BOOKENGINE_TEST_DATA "/../pdf/store/ccitt_oracle.py' '" BOOKENGINE_TEST_DATA
                        "/pdf_store/ccitt/" + file + "' " + mode + " 2>/dev/null";
  Oracle oracle;
  testio::CommandResult run = testio::runCommand(command);
  if (!run.started) return oracle;
  std::istringstream in(run.output);
  std::string first;
  if (!(in >> first) || first == "ORACLE-FAILED") return oracle;
  oracle.k = std::stoi(first);
  std::string dataHex, pixelHex;
  in >> oracle.endOfLine >> oracle.align >> oracle.columns >> oracle.rows >> dataHex >> pixelHex;
  oracle.data = fromHex(dataHex);
  oracle.pixels = fromHex(pixelHex);
  oracle.decoded = !oracle.pixels.empty();
  return oracle;
}

class CCITTTest : public PdfTest {
 protected:
  // Decodes `encoded` with the DecodeParms text `parameters`.
  std::string decode(const std::string& encoded, const std::string& parameters, size_t blockSize = 4096) {
    RCPtr<BlockStream> chain = RCPtr<BlockStream>::adopt(
        context, constructInBlock<ChoppedStream>(context, context, encoded, blockSize));
    std::string text = parameters;
    store::Object parsed = text.empty() ? store::Object() : parse(text);
    createFilter(chain, "CCITTFaxDecode", parsed, false);
    bool ended = false;
    std::string out = store::testing::readAll(*chain, nullptr, 1000000, &ended);
    if (!ended) ADD_FAILURE() << "the filter did not end";
    return out;
  }

  static std::string parametersOf(const Oracle& oracle, const std::string& extra = "") {
    return "<</K " + std::to_string(oracle.k) + " /EndOfLine " + (oracle.endOfLine ? "true" : "false") +
           " /EncodedByteAlign " + (oracle.align ? "true" : "false") + " /Columns " +
           std::to_string(oracle.columns) + " " + extra + ">>";
  }
};

// Every fixture coding (G3 1-D, G3 2-D with mixed row tags, both with and
// without EOL fill bits, G4, and 1-D rows without EOLs on byte boundaries)
// decodes to the oracle's pixels, whole and in 1-byte pieces.
TEST_F(CCITTTest, FixturesMatchLibtiff) {
  const std::pair<const char*, const char*> cases[] = {
      {"src-g3-1d.tif", ""},      {"src-g3-1d-fill.tif", ""}, {"src-g3-2d.tif", ""},
      {"src-g3-2d-fill.tif", ""}, {"src-g4.tif", ""},         {"wide-g4.tif", ""},
      {"src-g3-1d.tif", "mh"},
  };
  for (const auto& [file, mode] : cases) {
    SCOPED_TRACE(std::string(file) + " " + mode);
    Oracle oracle = runOracle(file, mode);
    ASSERT_TRUE(oracle.decoded) << "the oracle (python3-pil) is not available";
    std::string parameters = parametersOf(oracle);
    EXPECT_EQ(decode(oracle.data, parameters), oracle.pixels);
    EXPECT_EQ(decode(oracle.data, parameters, 1), oracle.pixels);
  }
}

// A 1728-column Group 4 page ending with EOFB yields exactly its rows of
// 216 bytes, whatever follows the EOFB; Rows with EndOfBlock false stops
// after that many rows.
TEST_F(CCITTTest, EndOfBlockAndRowCount) {
  Oracle oracle = runOracle("wide-g4.tif");
  ASSERT_TRUE(oracle.decoded);
  ASSERT_EQ(oracle.pixels.size(), 40u * 216);
  // The data ends on a byte boundary here only if the last row does; pad
  // the EOFB onto the next bit boundary by rewriting the tail as bits.
  std::string data = oracle.data;
  std::string withEofb = data + fromBits("000000000001 000000000001") + std::string("\x55\xaa\x12", 3);
  // EOFB after fill zeros is still found (zeros before an EOL are fill).
  EXPECT_EQ(decode(withEofb, parametersOf(oracle)), oracle.pixels);
  std::string ten = decode(data + std::string(64, '\x37'), parametersOf(oracle, "/Rows 10 /EndOfBlock false"));
  EXPECT_EQ(ten, oracle.pixels.substr(0, 10 * 216));
}

// A damaged row of one-dimensional data with EOLs is replaced and decoding
// resynchronises at the next EOL; every other row equals the oracle's.
TEST_F(CCITTTest, DamagedRowResynchronises) {
  Oracle oracle = runOracle("src-g3-1d.tif", "300");
  ASSERT_TRUE(oracle.decoded);
  size_t rowBytes = (static_cast<size_t>(oracle.columns) + 7) / 8;
  std::string out = decode(oracle.data, parametersOf(oracle, "/Rows 57 /DamagedRowsBeforeError 2"));
  ASSERT_EQ(out.size(), oracle.pixels.size());
  int differing = 0;
  for (size_t row = 0; row * rowBytes < out.size(); ++row) {
    if (out.compare(row * rowBytes, rowBytes, oracle.pixels, row * rowBytes, rowBytes) != 0) ++differing;
  }
  EXPECT_LE(differing, 1);
  // Without tolerated damage the output ends before the damaged row.
  std::string strict = decode(oracle.data, parametersOf(oracle, "/Rows 57"));
  EXPECT_LT(strict.size(), oracle.pixels.size());
  EXPECT_EQ(strict, oracle.pixels.substr(0, strict.size()));
  // Damaged two-dimensional data ends the output; rows before stay.
  Oracle g4 = runOracle("src-g4.tif", "300");
  if (g4.decoded) {
    std::string cut = decode(g4.data, parametersOf(g4, "/Rows 57"));
    EXPECT_GT(cut.size(), 0u);
    EXPECT_LE(cut.size(), g4.pixels.size());
  }
}

// Hand-made rows of 10 columns (K 0 unless given): white 10 = 00111,
// black 10 = 0000100, white 4 = 1011, black 6 = 0010.
TEST_F(CCITTTest, HandMadeRows) {
  const std::string kEol = "000000000001 ";
  const std::string kWhite10 = "00111 ", kWhite4 = "1011 ", kBlack6 = "0010 ", kWhite0 = "00110101 ",
                    kBlack10 = "0000100 ";
  // White 1 bits, black 0; the 6 padding bits are always 0.
  const std::string white = "\xff\xc0", fourSix("\xf0\x00", 2), black("\x00\x00", 2), blackIs1 = "\x0f\xc0";
  struct Case {
    const char* name;
    std::string bits;
    const char* parameters;
    std::string expected;
  };
  std::vector<Case> cases = {
      {"plain 1-D rows", kWhite10 + kWhite4 + kBlack6, "", white + fourSix},
      {"BlackIs1", kWhite4 + kBlack6, "/BlackIs1 true", blackIs1},
      {"a black row starts with white 0", kWhite0 + kBlack10, "", black},
      {"EOL rows and RTC", kEol + kWhite10 + kEol + kWhite4 + kBlack6 + kEol + kEol + kEol + kEol + kEol + kEol +
                               kWhite10, "/EndOfLine true", white + fourSix},
      {"fill before EOLs", "0000" + kEol + kWhite10 + "000" + kEol + kWhite4 + kBlack6, "/EndOfLine true",
       white + fourSix},
      {"byte-aligned rows", kWhite10 + "000 " + kWhite4 + kBlack6, "/EncodedByteAlign true", white + fourSix},
      {"rows count with EndOfBlock false", kWhite10 + kWhite10 + kWhite10, "/Rows 2 /EndOfBlock false",
       white + white},
      // Mixed: tag 1 = 1-D row, tag 0 = 2-D row coded against it (V0 V0).
      {"mixed tags", kEol + "1 " + kWhite4 + kBlack6 + kEol + "0 " + "1 1 ", "/K 4 /EndOfLine true",
       fourSix + fourSix},
      // G4, row 1: H(white 2, black 1), V0 (b1 = the row end); row 2
      // against [2, 3): P (a0 to b2 = 3), VL1 (a1 = 10 - 1), V0; then EOFB.
      {"G4 horizontal, vertical and pass", "001 0111 010 1 " "0001 010 1 " + kEol + kEol, "/K -1",
       std::string("\xdf\xc0", 2) + std::string("\xff\x80", 2)},
      // Uncompressed mode from a 1-D row: 000000001111, then "01" (white,
      // black), "000001" (five white), exit "0000001" + tag 0 (white next),
      // then white 3.
      {"uncompressed mode", "000000001111 01 000001 0000001 0 1000 ", "", std::string("\xbf\xc0", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string parameters = std::string("<</Columns 10 ") + c.parameters + ">>";
    EXPECT_EQ(decode(fromBits(c.bits), parameters), c.expected);
  }
  // Columns of 0 or below deliver nothing.
  EXPECT_EQ(decode(fromBits(kWhite10), "<</Columns 0>>"), "");
  EXPECT_EQ(decode(fromBits(kWhite10), "<</Columns -5>>"), "");
}

// Two-dimensional rows decoded by hand from ITU-T T.6.
TEST_F(CCITTTest, TwoDimensionalRowsByHand) {
  const std::string kEofb = "000000000001 000000000001";
  // The first two rows of the 134 x 33 stencil mask of
  // img-ccitt-inline.pdf (its data begins 91 c3 21 e5 49): V0 against the
  // white reference (a white row); H with white 1 (000111) and black 128 + 4
  // (make-up 000011001000, terminating 011), then V0 to the row's end.
  const std::string white = std::string(16, '\xff') + "\xfc";
  const std::string frame = "\x80" + std::string(15, '\0') + "\x04";
  EXPECT_EQ(decode(fromHex("91c321e549"), "<</K -1 /Columns 134 /Rows 2 /EndOfBlock false>>"), white + frame);
  EXPECT_EQ(decode(fromBits("1 001 000111 000011001000 011 1 " + kEofb), "<</K -1 /Columns 134>>"), white + frame);
  // Uncompressed mode entered by the 2-D extension code 0000001111, 10
  // columns. Row 1: "1" (black), "01" (white, black), "000001" (five white),
  // exit "00000001" (one white) with tag 1 (black next) at a0 = 9, V0 to
  // the row's end: B W B W W W W W W B. Row 2 against it: "00001" (four
  // white, black), exit "0000001" with tag 0 (white next) at a0 = 5, V0 to
  // b1 = 9, V0 to the end: W W W W B W W W W B. Row 3: "1" (black), exit
  // "0000001" with tag 1 (black goes on), H black 2 (11) white 7 (1111):
  // B B B W W W W W W W.
  const std::string rows =
      "0000001111 1 01 000001 00000001 1 1 "
      "0000001111 00001 0000001 0 1 1 "
      "0000001111 1 0000001 1 001 11 1111 ";
  EXPECT_EQ(decode(fromBits(rows + kEofb), "<</K -1 /Columns 10>>"), std::string("\x5f\x80\xf7\x80\x1f\xc0", 6));
  // BlackIs1 flips the pixels, not the padding.
  EXPECT_EQ(decode(fromBits(rows + kEofb), "<</K -1 /Columns 10 /BlackIs1 true>>"),
            std::string("\xa0\x40\x08\x40\xe0\x00", 6));
}

// EOL-counting rules: with EndOfLine a row without an EOL is damaged; a
// third damaged row ends the data when two are tolerated.
TEST_F(CCITTTest, DamagedRowsBeforeError) {
  const std::string kEol = "000000000001 ";
  const std::string kWhite10 = "00111 ", kBad = "0000000011 ";
  const std::string white("\xff\xc0", 2);
  // Row 2 is corrupt: the last good row takes its place.
  std::string bits = kEol + kWhite10 + kEol + kBad + kEol + kWhite10;
  EXPECT_EQ(decode(fromBits(bits), "<</Columns 10 /EndOfLine true /Rows 3 /DamagedRowsBeforeError 2>>"),
            white + white + white);
  // Three consecutive damaged rows end the output after the first row.
  bits = kEol + kWhite10 + kEol + kBad + kEol + kBad + kEol + kBad + kEol + kWhite10;
  EXPECT_EQ(decode(fromBits(bits), "<</Columns 10 /EndOfLine true /Rows 5 /DamagedRowsBeforeError 2>>").size(), 6u);
  // Without tolerance the first damaged row ends it.
  EXPECT_EQ(decode(fromBits(bits), "<</Columns 10 /EndOfLine true /Rows 5>>"), white);
}

TEST_F(CCITTTest, ParameterErrors) {
  EXPECT_EQ(raisedCode([&] { decode("", "<</K /One>>"); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { decode("", "<</BlackIs1 1>>"); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { decode("", "[1 2]"); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { decode("", "<</Columns 2147483647>>"); }), kSizeOverflow);
  EXPECT_EQ(raisedCode([&] { decode("", "<</Columns 100000000>>"); }), kSizeOverflow);
  // Absent parameters: 1728 columns of K 0; no data gives no rows.
  EXPECT_EQ(decode("", ""), "");
  EXPECT_EQ(decode(std::string(300, '\0'), "").size(), 0u);
}

#ifdef BOOKENGINE_CORPUS_DIR
class CCITTCorpusTest : public store::testing::StoreTestBase {};

// The CCITT images of the corpus (G4, G3 1-D and mixed, EndOfBlock false and
// true, BlackIs1) decode to the pixels poppler's pdfimages writes (PBM: 1 is
// black, so the filter's sample bits are the complement).
TEST_F(CCITTCorpusTest, ImagesMatchPdfimages) {
  struct Case {
    const char* file;
    int firstImage;
    std::vector<int> objects;
  };
  const Case cases[] = {
      {"img-ccitt.pdf", 0, {6, 7, 8, 9, 10, 11}},
      {"img-ccitt-inline.pdf", 5, {9, 10}},
  };
  for (const Case& c : cases) {
    std::string path = std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + c.file;
    store::Store& document = open(testio::readFile(path));
    std::string prefix = testio::scratchPath("ccitt");
    std::string command = "pdfimages '" + path + "' '" + prefix + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "pdfimages (poppler-utils) is not available";
    for (size_t i = 0; i < c.objects.size(); ++i) {
      SCOPED_TRACE(std::string(c.file) + " object " + std::to_string(c.objects[i]));
      char name[32];
      std::snprintf(name, sizeof name, "-%03d.pbm", c.firstImage + static_cast<int>(i));
      std::ifstream pbm(prefix + name, std::ios::binary);
      std::string magic;
      int width = 0, height = 0;
      pbm >> magic >> width >> height;
      pbm.get();
      std::string pixels((std::istreambuf_iterator<char>(pbm)), std::istreambuf_iterator<char>());
      ASSERT_EQ(magic, "P4");
      size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
      ASSERT_EQ(pixels.size(), rowBytes * static_cast<size_t>(height));
      for (size_t byte = 0; byte < pixels.size(); ++byte) {
        auto value = static_cast<uint8_t>(~pixels[byte]);
        if (byte % rowBytes == rowBytes - 1 && width % 8 != 0) value &= static_cast<uint8_t>(0xff << (8 - width % 8));
        pixels[byte] = static_cast<char>(value);
      }
      RCPtr<BlockStream> data = document.openStreamData(store::Dictionary(get(c.objects[i])), false);
      std::string out = store::testing::readAll(*data);
      EXPECT_EQ(out, pixels);
    }
    std::system(("rm -f '" + prefix + "'-*.p?m").c_str());
  }
}
#endif

}  // namespace
}  // namespace quorrin::pdf::filters
