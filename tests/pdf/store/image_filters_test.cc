// The image codec filters (DCT, JPX, JBIG2) through the filter chain, against
// independent decoders: djpeg for JPEG, opj_decompress for JPEG 2000 (coded
// at test time by cjpeg / opj_compress, and the corpus images), poppler's
// pdfimages for the JBIG2 images of the corpus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "pdf/store/decode_stream.h"
#include "pdf/store/image_decoder_info.h"
#include "pdf_test_support.h"

namespace quorrin::pdf::filters {
namespace {

using store::testing::PdfTest;
using store::testing::readAll;
using store::testing::raisedCode;

struct Pnm {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::string pixels;
};

// Reads a binary PGM / PPM (P5 / P6, maxval 255) or PBM (P4).
Pnm readPnm(const std::string& bytes) {
  Pnm image;
  std::string magic;
  size_t position = 0;
  auto field = [&]() {
    while (position < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[position])) || bytes[position] == '#')) {
      if (bytes[position] == '#') {
        while (position < bytes.size() && bytes[position] != '\n') ++position;
      } else {
        ++position;
      }
    }
    size_t start = position;
    while (position < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[position]))) ++position;
    return bytes.substr(start, position - start);
  };
  magic = field();
  image.width = std::stoi(field());
  image.height = std::stoi(field());
  if (magic != "P4") (void)field();
  ++position;
  image.channels = magic == "P6" ? 3 : 1;
  image.pixels = bytes.substr(position);
  return image;
}

std::string tempPath(const std::string& name) {
  return testio::scratchPath("image_filters_" + name);
}

// A test picture: smooth gradients with some edges.
std::string makePpm(int width, int height, bool grey) {
  std::string out = std::string(grey ? "P5\n" : "P6\n") + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int r = (x * 255) / std::max(1, width - 1);
      int g = (y * 255) / std::max(1, height - 1);
      int b = ((x / 16 + y / 16) % 2) * 200 + 20;
      if (grey) {
        out.push_back(static_cast<char>((r + g + b) / 3));
      } else {
        out.push_back(static_cast<char>(r));
        out.push_back(static_cast<char>(g));
        out.push_back(static_cast<char>(b));
      }
    }
  }
  return out;
}

bool run(const std::string& command) { return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0; }

class ImageFiltersTest : public PdfTest {
 protected:
  RCPtr<BlockStream> open(const char* filter, const std::string& bytes, ImageDecoderInfo** extra) {
    m_bytes = bytes;
    RCPtr<BlockSource> source = store::testing::memorySource(context, m_bytes);
    RCPtr<BlockStream> chain = RCPtr<BlockStream>::adopt(context, constructInBlock<BlockSourceStream>(context, *source));
    createFilter(chain, filter, store::Object(), false, extra);
    return chain;
  }

  std::string m_bytes;
};

// A JPEG coded by cjpeg: full size row by row, and setScale(4) on 1001 x 601
// giving 251 x 151 with the pixels of djpeg -scale 1/4; Huffman or
// arithmetic coding, sequential or progressive.
TEST_F(ImageFiltersTest, DCTMatchesDjpeg) {
  ASSERT_TRUE(run("command -v cjpeg && command -v djpeg")) << "libjpeg-turbo-progs is not installed";
  struct Case {
    int width, height;
    bool grey;
    int scale;
    const char* coding;
  };
  for (const Case& c : {Case{100, 50, false, 1, ""}, Case{1001, 601, false, 4, ""}, Case{37, 23, true, 2, ""},
                        Case{64, 40, false, 8, ""}, Case{100, 50, false, 1, "-arithmetic "},
                        Case{300, 200, false, 2, "-arithmetic -progressive "}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " scale " + std::to_string(c.scale) + " " +
                 c.coding);
    std::string ppm = tempPath("in.pnm"), jpg = tempPath("in.jpg"), out = tempPath("out.pnm");
    std::ofstream(ppm, std::ios::binary) << makePpm(c.width, c.height, c.grey);
    ASSERT_TRUE(run("cjpeg -quality 80 " + std::string(c.coding) + std::string(c.grey ? "-grayscale " : "") + "'" +
                    ppm + "' > '" + jpg + "'"));
    ASSERT_TRUE(run("djpeg -scale 1/" + std::to_string(c.scale) + " -pnm '" + jpg + "' > '" + out + "'"));
    Pnm expected = readPnm(testio::readFile(out));
    ImageDecoderInfo* info = nullptr;
    RCPtr<BlockStream> stream = open("DCTDecode", testio::readFile(jpg), &info);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->components(), c.grey ? 1 : 3);
    EXPECT_EQ(info->bitDepth(), 8);
    EXPECT_EQ(info->setScale(3, nullptr, nullptr), 0);
    int32_t width = 0, height = 0;
    EXPECT_EQ(info->setScale(c.scale, &width, &height), c.scale);
    EXPECT_EQ(width, expected.width);
    EXPECT_EQ(height, expected.height);
    std::vector<size_t> sizes;
    std::string pixels = readAll(*stream, &sizes);
    ASSERT_EQ(sizes.size(), static_cast<size_t>(expected.height));
    EXPECT_EQ(sizes.front(), static_cast<size_t>(expected.width * expected.channels));
    EXPECT_TRUE(pixels == expected.pixels);
    EXPECT_EQ(info->setScale(2, nullptr, nullptr), 0);  // decoding has started
    std::remove(ppm.c_str());
    std::remove(jpg.c_str());
    std::remove(out.c_str());
  }
}

// A cut JPEG still yields every row (the library completes the image after
// the inserted end-of-image marker); data that is no JPEG raises code 2.
TEST_F(ImageFiltersTest, DCTDamagedInput) {
  ASSERT_TRUE(run("command -v cjpeg"));
  std::string ppm = tempPath("cut.pnm"), jpg = tempPath("cut.jpg");
  std::ofstream(ppm, std::ios::binary) << makePpm(120, 90, false);
  ASSERT_TRUE(run("cjpeg '" + ppm + "' > '" + jpg + "'"));
  std::string bytes = testio::readFile(jpg);
  std::vector<size_t> sizes;
  RCPtr<BlockStream> stream = open("DCT", bytes.substr(0, bytes.size() / 2), nullptr);
  (void)readAll(*stream, &sizes);
  EXPECT_EQ(sizes.size(), 90u);
  EXPECT_EQ(raisedCode([&] { (void)open("DCTDecode", "", nullptr); }), kMalformedData);
  EXPECT_EQ(raisedCode([&] { (void)open("DCTDecode", "not a jpeg at all", nullptr); }), kMalformedData);
  std::remove(ppm.c_str());
  std::remove(jpg.c_str());
}

// A tiled, reversible JPEG 2000 codestream coded by opj_compress decodes one
// tile row per block to opj_decompress's pixels, at full size and with two
// levels discarded (setScale(3) takes 4); garbage maps to code 2.
TEST_F(ImageFiltersTest, JPXMatchesOpjDecompress) {
  ASSERT_TRUE(run("command -v opj_compress && command -v opj_decompress")) << "libopenjp2-tools is not installed";
  std::string ppm = tempPath("in.ppm"), j2k = tempPath("in.j2k"), out = tempPath("out.ppm");
  std::ofstream(ppm, std::ios::binary) << makePpm(150, 100, false);
  ASSERT_TRUE(run("opj_compress -i '" + ppm + "' -o '" + j2k + "' -t 64,48 -n 4"));
  for (int reduce : {0, 2}) {
    SCOPED_TRACE("reduction " + std::to_string(reduce));
    ASSERT_TRUE(run("opj_decompress -i '" + j2k + "' -o '" + out + "' -r " + std::to_string(reduce)));
    Pnm expected = readPnm(testio::readFile(out));
    ImageDecoderInfo* info = nullptr;
    RCPtr<BlockStream> stream = open("JPXDecode", testio::readFile(j2k), &info);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->components(), 3);
    int32_t width = 0, height = 0;
    EXPECT_EQ(info->setScale(reduce == 0 ? 1 : 3, &width, &height), 1 << reduce);
    EXPECT_EQ(width, expected.width);
    EXPECT_EQ(height, expected.height);
    std::vector<size_t> sizes;
    std::string pixels = readAll(*stream, &sizes);
    EXPECT_EQ(sizes.size(), 3u);  // tile rows of 48, 48 and 4 pixels
    EXPECT_TRUE(pixels == expected.pixels);
    // A factor beyond the 3 decomposition levels (-n 4 resolutions) stops
    // at the lowest level.
    EXPECT_EQ(info->setScale(1000, &width, &height), 8);
  }
  EXPECT_EQ(raisedCode([&] { (void)open("JPXDecode", "definitely not JPEG 2000", nullptr); }), kMalformedData);
  std::remove(ppm.c_str());
  std::remove(j2k.c_str());
  std::remove(out.c_str());
}

// One component of 4 or 2 bits (the indexes of an Indexed colour space, as
// coded by opj_compress from raw samples): scaled over 0..255 by default,
// as coded once the image asks for index samples.
TEST_F(ImageFiltersTest, JPXIndexSamplesAsCoded) {
  ASSERT_TRUE(run("command -v opj_compress")) << "libopenjp2-tools is not installed";
  std::string raw = tempPath("in.raw"), j2k = tempPath("in.j2k");
  for (int bits : {4, 2}) {
    const int top = (1 << bits) - 1;
    std::string samples;
    for (int i = 0; i < 32 * 16; ++i) samples += static_cast<char>((i / 4 + i / 64) % (top + 1));
    std::ofstream(raw, std::ios::binary) << samples;
    ASSERT_TRUE(run("opj_compress -i '" + raw + "' -o '" + j2k + "' -F 32,16,1," + std::to_string(bits) + ",u -n 3"));
    for (bool indexes : {false, true}) {
      SCOPED_TRACE(std::to_string(bits) + " bits, " + (indexes ? "index samples" : "scaled"));
      ImageDecoderInfo* info = nullptr;
      RCPtr<BlockStream> stream = open("JPXDecode", testio::readFile(j2k), &info);
      ASSERT_NE(info, nullptr);
      if (indexes) EXPECT_TRUE(info->selectIndexSamples());
      std::string expected = samples;
      if (!indexes) {
        for (char& v : expected) v = static_cast<char>(static_cast<uint8_t>(v) * 255 / top);
      }
      EXPECT_TRUE(readAll(*stream, nullptr) == expected);
    }
  }
  std::remove(raw.c_str());
  std::remove(j2k.c_str());
}

// The opacity channel alone (SMaskInData): a tiled RGBA JP2 file coded by
// opj_compress (its channel definitions make component 3 the opacity)
// delivers opj_decompress's alpha plane, at full size and one level down; a
// file whose channel definitions name two non-colour channels is refused
// with code 2; an image without one delivers a band of zeros.
TEST_F(ImageFiltersTest, JPXOpacityChannelAlone) {
  ASSERT_TRUE(run("command -v opj_compress && command -v opj_decompress")) << "libopenjp2-tools is not installed";
  std::string png = tempPath("rgba.png"), jp2 = tempPath("rgba.jp2"), out = tempPath("out.png"),
              alpha = tempPath("alpha.pgm");
  ASSERT_TRUE(run("/usr/bin/python3 -c \"from PIL import Image; im = Image.new('RGBA', (45, 37)); "
                  "im.putdata([(x * 5 % 256, y * 6 % 256, x * y % 256, (x * 7 + y * 3) % 256) "
                  "for y in range(37) for x in range(45)]); im.save('" + png + "')\""));
  ASSERT_TRUE(run("opj_compress -i '" + png + "' -o '" + jp2 + "' -t 16,16 -n 3"));
  std::string file = testio::readFile(jp2);
  for (int reduce : {0, 1}) {
    SCOPED_TRACE("reduction " + std::to_string(reduce));
    ASSERT_TRUE(run("opj_decompress -i '" + jp2 + "' -o '" + out + "' -r " + std::to_string(reduce) +
                    " && /usr/bin/python3 -c \"from PIL import Image; Image.open('" + out +
                    "').getchannel('A').save('" + alpha + "')\""));
    Pnm expected = readPnm(testio::readFile(alpha));
    ImageDecoderInfo* info = nullptr;
    RCPtr<BlockStream> stream = open("JPXDecode", file, &info);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->components(), 3);
    EXPECT_EQ(info->setScale(1 << reduce, nullptr, nullptr), 1 << reduce);
    ASSERT_TRUE(info->selectOpacityChannel());
    EXPECT_EQ(info->components(), 1);
    std::string pixels = readAll(*stream);
    EXPECT_TRUE(pixels == expected.pixels);
  }

  // Channel definitions: N, then N entries of Cn, Typ, Asoc (2 bytes each).
  size_t cdef = file.find("cdef");
  ASSERT_NE(cdef, std::string::npos);
  ASSERT_EQ(file.substr(cdef + 6, 6), std::string("\0\0\0\0\0\1", 6));  // component 0: colour, channel 1
  std::string twoOpacities = file;
  twoOpacities[cdef + 9] = 1;
  ImageDecoderInfo* info = nullptr;
  RCPtr<BlockStream> refused = open("JPXDecode", twoOpacities, &info);
  ASSERT_TRUE(info->selectOpacityChannel());
  EXPECT_EQ(raisedCode([&] { (void)refused->nextBlock(); }), kMalformedData);

  std::string ppm = tempPath("rgb.ppm"), j2k = tempPath("rgb.j2k");
  std::ofstream(ppm, std::ios::binary) << makePpm(30, 20, false);
  ASSERT_TRUE(run("opj_compress -i '" + ppm + "' -o '" + j2k + "' -n 3"));
  RCPtr<BlockStream> opaque = open("JPXDecode", testio::readFile(j2k), &info);
  ASSERT_TRUE(info->selectOpacityChannel());
  EXPECT_TRUE(readAll(*opaque) == std::string(30 * 20, '\0'));
  for (const std::string& path : {png, jp2, out, alpha, ppm, j2k}) std::remove(path.c_str());
}

#ifdef BOOKENGINE_CORPUS_DIR
class ImageFiltersCorpusTest : public store::testing::StoreTestBase {};

// JBIG2 images with and without JBIG2Globals decode to poppler's pixels
// (pdfimages writes PBM, 1 = black; the filter delivers 1 = white).
TEST_F(ImageFiltersCorpusTest, JBIG2MatchesPdfimages) {
  for (const char* name : {"jbig2-globals-ubc-042_10.pdf", "pdfjs-bitmap-halftone.pdf"}) {
    SCOPED_TRACE(name);
    std::string path = std::string(BOOKENGINE_CORPUS_DIR "/jbig2/") + name;
    store::Store& document = open(testio::readFile(path));
    std::string prefix = tempPath("jbig2");
    ASSERT_TRUE(run("pdfimages '" + path + "' '" + prefix + "'"));
    Pnm expected = readPnm(testio::readFile(prefix + "-000.pbm"));
    ASSERT_GT(expected.width, 0);
    // The first JBIG2 image XObject of the file.
    bool found = false;
    for (int32_t n = 1; n < 64 && !found; ++n) {
      store::Object object = get(n);
      if (!object.is(store::ObjectType::kDictionary)) continue;
      store::Dictionary dictionary(object);
      store::Object filter = dictionary.get("Filter");
      if (!dictionary.isStream() || !filter.isName("JBIG2Decode")) continue;
      found = true;
      RCPtr<BlockStream> data = document.openStreamData(dictionary, false);
      std::string pixels = readAll(*data);
      size_t rowBytes = (static_cast<size_t>(expected.width) + 7) / 8;
      ASSERT_EQ(pixels.size(), expected.pixels.size());
      int padding = expected.width % 8;
      for (size_t i = 0; i < pixels.size(); ++i) {
        auto ours = static_cast<uint8_t>(pixels[i]);
        auto theirs = static_cast<uint8_t>(~expected.pixels[i]);
        if (padding != 0 && i % rowBytes == rowBytes - 1) {
          ours &= static_cast<uint8_t>(0xff << (8 - padding));
          theirs &= static_cast<uint8_t>(0xff << (8 - padding));
        }
        ASSERT_EQ(ours, theirs) << "byte " << i;
      }
    }
    EXPECT_TRUE(found);
    run("rm -f '" + prefix + "'-*");
  }
}

// The JPX images of the corpus (grey; RGB with an opacity channel for
// SMaskInData) decode to the colour channels of the independent decoder
// (opj_decompress on the stream's raw data, through Pillow) within one level,
// and their opacity channel alone to its alpha plane.
TEST_F(ImageFiltersCorpusTest, JPXMatchesOpjDecompress) {
  struct Case {
    const char* file;
    std::vector<int> objects;
  };
  const Case cases[] = {{"img-jpx.pdf", {15}}, {"img-jpx-smaskindata.pdf", {5, 6, 7, 8}}};
  for (const Case& c : cases) {
    std::string path = std::string(BOOKENGINE_CORPUS_DIR "/pdf/") + c.file;
    store::Store& document = open(testio::readFile(path));
    for (size_t i = 0; i < c.objects.size(); ++i) {
      SCOPED_TRACE(std::string(c.file) + " object " + std::to_string(c.objects[i]));
      std::string raw = tempPath("jpx.jp2"), png = tempPath("jpx.png"), pnm = tempPath("jpx.pnm");
      ASSERT_TRUE(run("qpdf --show-object=" + std::to_string(c.objects[i]) + " --raw-stream-data '" + path + "' > '" +
                      raw + "' && opj_decompress -i '" + raw + "' -o '" + png + "'"));
      std::string alpha = tempPath("jpx-alpha.pgm");
      std::remove(alpha.c_str());
      ASSERT_TRUE(run("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + png +
                      "'); im.convert('L' if im.mode in ('L', 'LA') else 'RGB').save('" + pnm +
                      "', 'PPM'); 'A' in im.mode and im.getchannel('A').save('" + alpha + "')\""));
      Pnm expected = readPnm(testio::readFile(pnm));
      std::string expectedAlpha = testio::readFile(alpha);
      std::remove(alpha.c_str());
      std::remove(raw.c_str());
      std::remove(png.c_str());
      std::remove(pnm.c_str());
      ImageDecoderInfo* info = nullptr;
      RCPtr<BlockStream> data = document.openStreamData(store::Dictionary(get(c.objects[i])), false, &info);
      ASSERT_NE(info, nullptr);
      std::string pixels = readAll(*data);
      EXPECT_EQ(info->components(), expected.channels);
      ASSERT_EQ(pixels.size(), expected.pixels.size());
      int worst = 0;
      for (size_t k = 0; k < pixels.size(); ++k) {
        worst = std::max(worst, std::abs(static_cast<uint8_t>(pixels[k]) - static_cast<uint8_t>(expected.pixels[k])));
      }
      EXPECT_LE(worst, 1);
      // The opacity channel alone (the image's soft mask) equals the
      // oracle's alpha plane.
      if (!expectedAlpha.empty()) {
        RCPtr<BlockStream> mask = document.openStreamData(store::Dictionary(get(c.objects[i])), false, &info);
        ASSERT_TRUE(info->selectOpacityChannel());
        std::string opacity = readAll(*mask);
        EXPECT_TRUE(opacity == readPnm(expectedAlpha).pixels);
      }
    }
  }
}
#endif

// A JP2 file of `codestream` (`components` components, 8 bits) whose
// header box holds the image header and then `boxes` ({type, body}).
std::string jp2File(const std::string& codestream, int components,
                    const std::vector<std::pair<std::string, std::string>>& boxes) {
  auto box = [](const std::string& type, const std::string& body) {
    const uint32_t n = static_cast<uint32_t>(body.size() + 8);
    return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + type + body;
  };
  std::string header = box("ihdr", std::string("\0\0\0\x10\0\0\0\x10", 8) + char(0) + char(components) +
                                       std::string("\x07\x07\0\0", 4));
  for (const auto& [type, body] : boxes) header += box(type, body);
  return std::string("\0\0\0\x0cjP  \r\n\x87\n", 12) + box("ftyp", std::string("jp2 \0\0\0\0jp2 ", 12)) +
         box("jp2h", header) + box("jp2c", codestream);
}

// A colour box: method, precedence, approximation and, for method 1, the
// enumerated space; for methods 2 and 3 a (not interpreted) profile.
std::string colourBox(int method, int precedence, int approximation, int space) {
  std::string body{char(method), char(precedence), char(approximation)};
  if (method == 1) return body + std::string{0, 0, 0, char(space)};
  return body + std::string(128, '\0');
}

// The colour of JPEG 2000 data without a colour space in the image: the
// colour box of the smallest precedence, then approximation, refines the
// family the channel count gives; a profile is not interpreted (the count
// names the space), Lab is refused with code 5. A palette gives its
// entries as 8-bit colours; more than 1024 entries are malformed.
TEST_F(ImageFiltersTest, JPXColourFromItsBoxes) {
  ASSERT_TRUE(run("command -v opj_compress")) << "libopenjp2-tools is not installed";
  std::string ppm = tempPath("colour.ppm"), pgm = tempPath("index.pgm"), j2k = tempPath("colour.j2k");
  std::ofstream(ppm, std::ios::binary) << makePpm(16, 16, false);
  ASSERT_TRUE(run("opj_compress -i '" + ppm + "' -o '" + j2k + "' -n 2"));
  const std::string rgb = testio::readFile(j2k);
  std::ofstream(pgm, std::ios::binary) << makePpm(16, 16, true);
  ASSERT_TRUE(run("opj_compress -i '" + pgm + "' -o '" + j2k + "' -n 2"));
  const std::string gray = testio::readFile(j2k);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> boxes;
    int family;  // -1: raises `code`
    int code;
  };
  const Case cases[] = {
      {"sRGB", {{"colr", colourBox(1, 0, 0, 16)}}, 1, 0},
      {"gray of the smaller precedence", {{"colr", colourBox(1, 2, 0, 16)}, {"colr", colourBox(1, 1, 0, 17)}}, 0, 0},
      {"the smaller approximation", {{"colr", colourBox(1, 3, 2, 17)}, {"colr", colourBox(1, 3, 1, 12)}}, 2, 0},
      {"a profile only", {{"colr", colourBox(2, 0, 0, 0)}}, 1, 0},
      {"an unlisted space is passed over", {{"colr", colourBox(1, 0, 0, 18)}}, 1, 0},
      {"Lab", {{"colr", colourBox(1, 0, 0, 14)}}, -1, kUnsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageDecoderInfo* info = nullptr;
    RCPtr<BlockStream> stream = open("JPXDecode", jp2File(rgb, 3, c.boxes), &info);
    ASSERT_NE(info, nullptr);
    int32_t family = -1;
    EXPECT_EQ(raisedCode([&] { family = info->colorFamily(); }), c.family < 0 ? c.code : -1);
    if (c.family >= 0) {
      EXPECT_EQ(family, c.family);
    }
  }
  // A palette of two RGB entries over the one component, mapped by cmap.
  auto palette = [](int entries) {
    std::string body{char(entries >> 8), char(entries), 3, 7, 7, 7};
    for (int e = 0; e < entries; ++e) body += std::string{char(e == 0 ? 255 : 0), char(e == 1 ? 255 : 0), 0};
    return body;
  };
  const std::string map{0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 2};
  ImageDecoderInfo* info = nullptr;
  RCPtr<BlockStream> indexed =
      open("JPXDecode", jp2File(gray, 1, {{"colr", colourBox(1, 0, 0, 16)}, {"pclr", palette(2)}, {"cmap", map}}), &info);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->suppliesIndex());
  EXPECT_EQ(info->colorFamily(), 1);
  int32_t entries = 0, columns = 0;
  const uint8_t* bytes = nullptr;
  ASSERT_TRUE(info->palette(entries, columns, bytes));
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(columns, 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 6), std::string("\xff\0\0\0\xff\0", 6));
  EXPECT_EQ(raisedCode([&] {
              (void)open("JPXDecode",
                         jp2File(gray, 1, {{"colr", colourBox(1, 0, 0, 16)}, {"pclr", palette(1025)}, {"cmap", map}}),
                         &info);
            }),
            kMalformedData);
  for (const std::string& path : {ppm, pgm, j2k}) std::remove(path.c_str());
}

}  // namespace
}  // namespace quorrin::pdf::filters
