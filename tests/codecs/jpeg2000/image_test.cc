#include "codecs/jpeg2000/jp2k_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "oracle_support.h"
#include "runtime/app_context.h"
#include "runtime/jp2k_memory.h"
#include "test_support.h"

namespace quorrin::jp2k {
namespace {

using namespace test;

// A 37 x 29 picture with edges and noise, of 1 (PGM), 3 (PPM) or 4 (PAM,
// the fourth an opacity ramp) components, written once per kind.
std::string picture(int components) {
  const char* const names[] = {"", "source.pgm", "", "source.ppm", "source.pam"};
  const std::string path = scratchPath(names[components]);
  std::ofstream out(path, std::ios::binary);
  const int w = 37;
  const int h = 29;
  if (components == 4) {
    out << "P7\nWIDTH " << w << "\nHEIGHT " << h << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  } else {
    out << (components == 3 ? "P6\n" : "P5\n") << w << " " << h << "\n255\n";
  }
  Random random(3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int base = (x * 7 + y * 5) % 256;
      for (int k = 0; k < std::min(components, 3); ++k) {
        const int v = (base + k * 60 + (x > 20 ? 90 : 0) + random.below(9)) % 256;
        out.put(static_cast<char>(v));
      }
      if (components == 4) out.put(static_cast<char>(255 - x * 6));
    }
  }
  return path;
}

// Component counts, never a colour flag.
std::string picture(bool) = delete;

bool haveEncoder() { return std::system("command -v opj_compress >/dev/null 2>&1") == 0; }

// The codestream opj_compress makes of the picture with `options`.
std::vector<uint8_t> encode(const std::string& name, bool colour, const std::string& options) = delete;
std::vector<uint8_t> encode(const std::string& name, int components, const std::string& options) {
  const std::string out = scratchPath("gen_" + name + ".j2k");
  const std::string command = "opj_compress -i " + picture(components) + " -o " + out + " " + options + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  std::vector<uint8_t> bytes = readFile(out);
  std::remove(out.c_str());
  return bytes;
}

struct Opened {
  std::vector<uint8_t> bytes;
  JP2KMemorySource source{};
  JP2KImage image;
  int32_t result = -1;
  explicit Opened(std::vector<uint8_t> b) : bytes(std::move(b)) {
    source = {bytes.data(), static_cast<int64_t>(bytes.size()), 0};
    result = image.open(&source, JP2KMemorySourceCallbacks());
  }
};

void expectLikeOracle(const std::string& name, const std::vector<uint8_t>& codestream, double peakAllowed) {
  Opened o(codestream);
  ASSERT_EQ(o.result, 0);
  for (int reduce = 0; reduce <= 1; ++reduce) {
    SCOPED_TRACE(reduce);
    const std::vector<Plane> want = oracle(name, codestream, reduce, o.image.numComponents());
    ASSERT_EQ(static_cast<int>(want.size()), o.image.numComponents());
    const std::vector<Plane> got = engine(o.image, o.image.numLevels() - reduce);
    for (size_t k = 0; k < want.size(); ++k) {
      ASSERT_EQ(got[k].width, want[k].width);
      ASSERT_EQ(got[k].height, want[k].height);
      double peak = 0;
      double mse = 0;
      compare(got[k], want[k], peak, mse);
      EXPECT_LE(peak, peakAllowed) << "component " << k << " mse " << mse;
    }
  }
}

struct Generated {
  const char* name;
  int components;
  const char* options;
  double peak;
};

// Every progression order, tiles, tile-parts, precincts, sub-sampling,
// progression changes, every code-block style and the irreversible path.
const Generated kGenerated[] = {
    {"lrcp", 3, "-p LRCP -n 3 -r 20,5,1", 0},
    {"rlcp", 3, "-p RLCP -n 4 -r 9,3,1", 0},
    {"rpcl_precincts", 3, "-p RPCL -c [16,16],[8,8] -n 3", 0},
    {"pcrl_tiles", 3, "-p PCRL -t 16,16 -c [8,8],[8,8] -n 2", 0},
    {"cprl_tileparts", 1, "-p CPRL -t 12,12 -TP R -n 3", 0},
    {"poc", 3, "-n 3 -r 10,4,1 -POC T0=0,0,2,2,3,CPRL/T0=0,0,3,4,3,LRCP", 0},
    {"bypass", 1, "-M 1 -n 3 -r 4,2,1", 0},
    {"reset", 1, "-M 2 -n 3", 0},
    {"termall", 1, "-M 4 -n 3 -r 4,1", 0},
    {"causal", 1, "-M 8 -n 3 -b 4,64", 0},
    {"segsym", 1, "-M 32 -n 3 -b 64,4", 0},
    {"all_styles", 3, "-M 63 -n 3 -SOP -EPH -r 6,2,1", 0},
    {"offset_subsampled", 3, "-n 2 -d 3,5 -s 2,1 -t 20,20 -T 1,2", 0},
    {"irreversible", 3, "-I -n 3", 2},
    // Lossy reversible streams: code-blocks whose last bit-planes are left
    // out are reconstructed at the mid-point of what their bits leave open.
    {"rate2", 3, "-r 2 -n 3", 0},
    {"rate8_layers", 1, "-r 20,8 -n 3", 0},
    {"rate30_bypass", 3, "-r 30 -n 2 -M 1", 0},
    {"rate5_reset_causal", 1, "-r 5 -n 3 -M 10", 0},
    {"rate12_all_styles", 3, "-r 12 -n 3 -M 63", 0},
    {"rate80", 3, "-r 80 -n 2", 0},
    // Colour under the component transform and an opacity component beside.
    {"rgba", 4, "-n 5", 0},
    {"irreversible_layers", 3, "-I -n 3 -r 30,8,2 -p RPCL -c [16,16]", 2},
};

class GeneratedTest : public ::testing::TestWithParam<Generated> {};

TEST_P(GeneratedTest, MatchesTheOracle) {
  if (!haveOracle() || !haveEncoder()) GTEST_SKIP() << "openjpeg tools not installed";
  const Generated& g = GetParam();
  const std::vector<uint8_t> codestream = encode(g.name, g.components, g.options);
  ASSERT_FALSE(codestream.empty()) << g.options;
  expectLikeOracle(g.name, codestream, g.peak);
}

void PrintTo(const Generated& g, std::ostream* os) { *os << g.name; }

INSTANTIATE_TEST_SUITE_P(Streams, GeneratedTest, ::testing::ValuesIn(kGenerated),
                         [](const ::testing::TestParamInfo<Generated>& info) { return std::string(info.param.name); });

// Splits a codestream into its main header, its tile-parts and the rest.
struct TileParts {
  std::vector<uint8_t> header;
  std::vector<std::vector<uint8_t>> parts;
  std::vector<int> tile;
  std::vector<int> index;
};

TileParts split(const std::vector<uint8_t>& cs) {
  TileParts t;
  size_t at = 2;
  while (at + 4 <= cs.size() && !(cs[at] == 0xFF && cs[at + 1] == 0x90)) at += 2 + ((cs[at + 2] << 8) | cs[at + 3]);
  t.header.assign(cs.begin(), cs.begin() + static_cast<long>(at));
  while (at + 12 <= cs.size() && cs[at] == 0xFF && cs[at + 1] == 0x90) {
    const size_t psot = (size_t{cs[at + 6]} << 24) | (cs[at + 7] << 16) | (cs[at + 8] << 8) | cs[at + 9];
    t.tile.push_back((cs[at + 4] << 8) | cs[at + 5]);
    t.index.push_back(cs[at + 10]);
    t.parts.emplace_back(cs.begin() + static_cast<long>(at), cs.begin() + static_cast<long>(at + psot));
    at += psot;
  }
  return t;
}

TEST(ImageTest, TilePartsReorderedAcrossTilesDecodeAlike) {
  if (!haveEncoder()) GTEST_SKIP() << "opj_compress not installed";
  const std::vector<uint8_t> cs = encode("reorder", 3, "-t 16,16 -TP R -n 2");
  TileParts t = split(cs);
  ASSERT_GT(t.parts.size(), 6u);
  // Every tile's first parts first, then every tile's second parts...: the
  // parts of one tile are spread across the stream.
  std::vector<size_t> order(t.parts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return t.index[a] < t.index[b]; });
  ASSERT_NE(order.front() + 1, order[1]);
  std::vector<uint8_t> mixed = t.header;
  for (size_t i : order) mixed.insert(mixed.end(), t.parts[i].begin(), t.parts[i].end());
  mixed.push_back(0xFF);
  mixed.push_back(0xD9);
  Opened a(cs);
  Opened b(mixed);
  ASSERT_EQ(a.result, 0);
  ASSERT_EQ(b.result, 0);
  for (int level : {a.image.numLevels(), 0}) {
    const std::vector<Plane> pa = engine(a.image, level);
    const std::vector<Plane> pb = engine(b.image, level);
    for (size_t k = 0; k < pa.size(); ++k) EXPECT_EQ(pa[k].values, pb[k].values);
  }
}

// A source that cannot seek is read through once and decodes the same.
TEST(ImageTest, SourceThatCannotSeekDecodesAlike) {
  if (!haveEncoder()) GTEST_SKIP() << "opj_compress not installed";
  const std::vector<uint8_t> cs = encode("noseek", 3, "-t 16,16 -n 2");
  MemoryClient client;
  client.bytes = cs;
  client.seekable = false;
  JP2KImage image;
  ASSERT_EQ(image.open(&client, MemoryClient::callbacks()), 0);
  Opened reference(cs);
  const std::vector<Plane> a = engine(image, image.numLevels());
  const std::vector<Plane> b = engine(reference.image, image.numLevels());
  for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].values, b[k].values);
}

TEST(ImageTest, DecodeRegionInterleavesColourChannels) {
  if (!haveEncoder()) GTEST_SKIP() << "opj_compress not installed";
  const std::vector<uint8_t> cs = encode("region", 3, "-n 2");
  Opened o(cs);
  ASSERT_EQ(o.result, 0);
  JP2KImageData out;
  ASSERT_EQ(o.image.decodeRegion(0, o.image.numLevels(), 8, 255, 0, &out), 0);
  EXPECT_EQ(out.width(), 37);
  EXPECT_EQ(out.height(), 29);
  EXPECT_EQ(out.bytesPerSample(), 1);
  // The picture is lossless: the interleaved bytes are the source's.
  const std::vector<uint8_t> ppm = readFile(picture(3));
  const auto* got = static_cast<const uint8_t*>(out.samples());
  const size_t header = ppm.size() - 37 * 29 * 3;
  EXPECT_TRUE(std::equal(ppm.begin() + static_cast<long>(header), ppm.end(), got));
  // Reduced by one level: 19 x 15.
  JP2KImageData small;
  ASSERT_EQ(o.image.decodeRegion(0, o.image.numLevels() - 1, 16, 65535, 0, &small), 0);
  EXPECT_EQ(small.width(), 19);
  EXPECT_EQ(small.height(), 15);
  EXPECT_EQ(small.bytesPerSample(), 2);
  EXPECT_EQ(o.image.decodeRegion(0, o.image.numLevels() + 1, 8, 255, 0, &small), kJP2KInvalid);
  EXPECT_EQ(o.image.setRotation(45), kJP2KInvalid);
  EXPECT_EQ(o.image.getRotation(), 0);
}

// 8-bit output over 0..255 of three 8-bit, unsampled components under the
// component transform takes the fused fast path; a rotation of 180 degrees
// takes the general one. Both give the same bytes (the irreversible path
// within one level, the float sums being ordered differently).
TEST(ImageTest, FastPathGivesTheGeneralPathsBytes) {
  if (!haveEncoder()) GTEST_SKIP() << "opj_compress not installed";
  struct Case {
    const char* name;
    int components;
    const char* options;
    bool fast;
    int tolerance;
  };
  const Case cases[] = {
      {"fast_rct", 3, "-n 3 -t 16,16", true, 0},
      {"fast_ict", 3, "-I -n 3", true, 1},
      {"grey", 1, "-n 3", false, 0},
      {"subsampled", 3, "-n 2 -s 2,1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o(encode(c.name, c.components, c.options));
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.image.canUseFastPath(), c.fast);
    for (int t = 0; t < o.image.numTiles(); ++t) {
      ASSERT_EQ(o.image.setRotation(0), 0);
      JP2KImageData fast;
      ASSERT_EQ(o.image.decodeRegion(t, o.image.numLevels(), 8, 255, 0, &fast), 0);
      ASSERT_EQ(o.image.setRotation(180), 0);
      EXPECT_FALSE(o.image.canUseFastPath());
      JP2KImageData general;
      ASSERT_EQ(o.image.decodeRegion(t, o.image.numLevels(), 8, 255, 0, &general), 0);
      ASSERT_EQ(fast.width(), general.width());
      ASSERT_EQ(fast.height(), general.height());
      const int channels = o.image.regionChannels();
      const auto* a = static_cast<const uint8_t*>(fast.samples());
      const auto* b = static_cast<const uint8_t*>(general.samples());
      const int64_t pixels = int64_t{fast.width()} * fast.height();
      int worst = 0;
      for (int64_t i = 0; i < pixels; ++i) {
        for (int k = 0; k < channels; ++k) {
          worst = std::max(worst, std::abs(a[i * channels + k] - b[(pixels - 1 - i) * channels + k]));
        }
      }
      EXPECT_LE(worst, c.tolerance) << "tile " << t;
    }
  }
}

// Kept decoding state: with it on, each tile's packets are read once and a
// reconstruction below full size is kept; later requests at any level
// (continuing from a lower kept level, or dropping a higher one) give the
// bytes of a fresh decode even after the source's bytes are gone (so they
// come from the kept state). Reversible and irreversible. Open clears it;
// off frees it.
TEST(ImageTest, KeptDecodingStateServesLaterRequests) {
  if (!haveEncoder()) GTEST_SKIP() << "opj_compress not installed";
  // Noise, so that the codestream is far larger than the reader's buffer
  // and tiles decoded again must be read again.
  const std::string ppm = scratchPath("kept.ppm"), j2k = scratchPath("kept.j2k");
  {
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n300 300\n255\n";
    Random random(11);
    for (int i = 0; i < 300 * 300 * 3; ++i) out.put(static_cast<char>(random.below(256)));
  }
  auto region = [](JP2KImage& image, int tile, int level) {
    JP2KImageData out;
    EXPECT_EQ(image.decodeRegion(tile, level, 8, 255, 0, &out), 0);
    const auto* p = static_cast<const uint8_t*>(out.samples());
    return std::vector<uint8_t>(p, p + int64_t{out.width()} * out.height() * image.regionChannels());
  };
  for (const char* options : {"-n 4 -t 64,64 -p LRCP", "-I -n 4 -t 64,64 -p RLCP"}) {
    SCOPED_TRACE(options);
    ASSERT_EQ(std::system(("opj_compress -i " + ppm + " -o " + j2k + " " + options + " >/dev/null 2>&1").c_str()), 0);
    const std::vector<uint8_t> cs = readFile(j2k);
    ASSERT_GT(cs.size(), 150000u);
    Opened reference(cs);
    Opened kept(cs);
    ASSERT_EQ(kept.result, 0);
    EXPECT_FALSE(kept.image.keepsReconstructions());
    kept.image.keepReconstructionsOn();
    EXPECT_TRUE(kept.image.keepsReconstructions());
    const int levels = kept.image.numLevels();
    for (int t = 0; t < kept.image.numTiles(); ++t) (void)region(kept.image, t, 1);
    EXPECT_TRUE(kept.image.allKept(0));
    std::fill(kept.bytes.begin(), kept.bytes.end(), uint8_t{0});
    for (int level : {2, levels, 0, 1, 3, 1}) {
      for (int t = 0; t < kept.image.numTiles(); ++t) {
        EXPECT_TRUE(region(kept.image, t, level) == region(reference.image, t, level)) << "tile " << t << " level " << level;
      }
    }
    kept.image.keepReconstructionsOff();
    EXPECT_FALSE(kept.image.keepsReconstructions());
    EXPECT_FALSE(kept.image.allKept(0));
  }
  std::remove(ppm.c_str());
  std::remove(j2k.c_str());
  Opened again(encode("kept_small", 1, "-n 2"));
  again.image.keepReconstructionsOn();
  again.source = {again.bytes.data(), static_cast<int64_t>(again.bytes.size()), 0};
  ASSERT_EQ(again.image.open(&again.source, JP2KMemorySourceCallbacks()), 0);
  EXPECT_FALSE(again.image.keepsReconstructions());
}

// Progress goes to the client's table given at open, in the order begin,
// step (current, total) per step, a last step (total, total), end.
TEST(ImageTest, ProgressReachesTheClientsTable) {
  static std::vector<std::string> calls;
  calls.clear();
  static const JP2KProgressTable table = {
      [] { return int32_t{7}; }, [] { calls.push_back("begin"); }, [] { calls.push_back("end"); },
      [](int32_t current, int32_t total) { calls.push_back(std::to_string(current) + "/" + std::to_string(total)); }};
  if (!haveEncoder()) GTEST_SKIP() << "opj_compress not installed";
  const std::vector<uint8_t> cs = encode("progress", 1, "-n 2");
  std::vector<uint8_t> bytes = cs;
  JP2KMemorySource source{bytes.data(), static_cast<int64_t>(bytes.size()), 0};
  JP2KImage image;
  JP2KOpenOptions options;
  options.progress = &table;
  options.progressOption = 5;
  ASSERT_EQ(image.open(&source, JP2KMemorySourceCallbacks(), nullptr, &options), 0);
  EXPECT_EQ(image.progressOption(), 5);
  EXPECT_EQ(image.progressPoll(), 7);
  image.progressStep(0);  // not active: nothing
  image.progressBegin(2);
  image.progressBegin(9);  // already active: nothing
  image.progressStep(1);
  image.progressStep(3);  // above the total: nothing
  image.progressStep(2);
  image.progressEnd();
  image.progressEnd();  // no longer active: nothing
  EXPECT_EQ(calls, (std::vector<std::string>{"begin", "0/2", "1/2", "2/2", "end"}));

  calls.clear();
  source = {bytes.data(), static_cast<int64_t>(bytes.size()), 0};
  ASSERT_EQ(image.open(&source, JP2KMemorySourceCallbacks()), 0);
  image.progressBegin(1);
  image.progressStep(0);
  image.progressEnd();
  EXPECT_EQ(image.progressPoll(), 0);
  EXPECT_EQ(image.progressOption(), 0);
  EXPECT_TRUE(calls.empty());
}

TEST(ImageTest, OpenFailuresAndCodes) {
  Opened garbage(std::vector<uint8_t>(40, 0x42));
  EXPECT_EQ(garbage.result, kJP2KNotJPEG2000);
  EXPECT_EQ(garbage.image.lastError().line, 978);
  JP2KImage image;
  EXPECT_EQ(image.open(nullptr, JP2KMemorySourceCallbacks()), kJP2KInvalid);
  if (haveEncoder()) {
    // A signed component is refused with 29.
    std::vector<uint8_t> cs = encode("signed", 1, "-n 1");
    ASSERT_GT(cs.size(), 45u);
    cs[42] |= 0x80;  // Ssiz of the only component (after SOC, SIZ header, Rsiz, 8 sizes, Csiz)
    Opened s(cs);
    EXPECT_EQ(s.result, kJP2KUnsupported);
  }
  // Decoder codes as the PDF core sees them.
  const int32_t table[][2] = {{17, 2}, {8, 0}, {9, 0}, {29, 5}, {31, 5}, {28, 1}, {15, 2}, {0, 1}, {40, 1}};
  for (const auto& row : table) EXPECT_EQ(JP2KRuntimeCodeFor(row[0]), row[1]) << row[0];
}

// A minimal JP2 file around a codestream, with the given colour
// box ("colr") and optional channel definitions.
std::vector<uint8_t> wrapJP2(const std::vector<uint8_t>& cs, int components, uint32_t enumCS,
                             const std::vector<uint16_t>& cdef) {
  auto u32 = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
  };
  auto u16 = [](std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
  };
  auto box = [&](std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    u32(out, static_cast<uint32_t>(body.size() + 8));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
  };
  std::vector<uint8_t> file = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
  std::vector<uint8_t> ftyp = {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '};
  box(file, "ftyp", ftyp);
  std::vector<uint8_t> ihdr;
  u32(ihdr, 29);
  u32(ihdr, 37);
  u16(ihdr, static_cast<uint32_t>(components));
  ihdr.insert(ihdr.end(), {7, 7, 0, 0});
  std::vector<uint8_t> colr = {1, 0, 0};
  u32(colr, enumCS);
  std::vector<uint8_t> header;
  box(header, "ihdr", ihdr);
  box(header, "colr", colr);
  if (!cdef.empty()) {
    std::vector<uint8_t> body;
    u16(body, static_cast<uint32_t>(cdef.size() / 3));
    for (uint16_t v : cdef) u16(body, v);
    box(header, "cdef", body);
  }
  box(file, "jp2h", header);
  box(file, "jp2c", cs);
  return file;
}

TEST(ImageTest, JP2ColourChannelsAndChannelDefinitions) {
  if (!haveEncoder()) GTEST_SKIP() << "opj_compress not installed";
  const std::vector<uint8_t> cs = encode("jp2", 3, "-n 1 -mct 0");
  {
    // sRGB with the channels stored B, G, R: the output comes back R, G, B.
    Opened o(wrapJP2(cs, 3, 16, {0, 0, 3, 1, 0, 2, 2, 0, 1}));
    ASSERT_EQ(o.result, 0);
    EXPECT_TRUE(o.image.isJP2());
    EXPECT_EQ(o.image.getNumColorChannels(), 3);
    EXPECT_EQ(o.image.getChannelAssociation(1), 3);
    JP2KImageData out;
    ASSERT_EQ(o.image.decodeRegion(0, o.image.numLevels(), 8, 255, 0, &out), 0);
    const std::vector<uint8_t> ppm = readFile(picture(3));
    const size_t header = ppm.size() - 37 * 29 * 3;
    const auto* got = static_cast<const uint8_t*>(out.samples());
    for (size_t i = 0; i < 37 * 29; ++i) {
      ASSERT_EQ(got[3 * i], ppm[header + 3 * i + 2]) << i;
      ASSERT_EQ(got[3 * i + 2], ppm[header + 3 * i]) << i;
    }
  }
  {
    // An opacity channel.
    Opened o(wrapJP2(cs, 3, 17, {0, 0, 1, 1, 0, 0, 2, 1, 0}));
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.image.getNumColorChannels(), 2);
    EXPECT_TRUE(o.image.hasOpacity());
    EXPECT_EQ(o.image.getImageOpacityChannel(), 2);
    EXPECT_EQ(o.image.getOpacityKind(), 0);
    EXPECT_TRUE(o.image.hasImageOpacity());
    EXPECT_EQ(o.image.getOpacityChannelFor(0), 2);
    EXPECT_EQ(o.image.getOpacityChannelFor(1), -1);
    EXPECT_EQ(o.image.getOpacityChannelFor(4), -1);  // above the entry count
    EXPECT_EQ(o.image.getFirstSpecChannels(), 1);   // EnumCS 17: greyscale
  }
  {
    // Premultiplied opacity for colour 1 only: no opacity of the whole image.
    Opened o(wrapJP2(cs, 3, 16, {0, 0, 1, 1, 0, 2, 2, 2, 1}));
    ASSERT_EQ(o.result, 0);
    EXPECT_TRUE(o.image.hasOpacity());
    EXPECT_FALSE(o.image.hasImageOpacity());
    EXPECT_EQ(o.image.getOpacityChannelFor(1), 2);
    EXPECT_EQ(o.image.getImageOpacityChannel(), -1);
    EXPECT_EQ(o.image.getFirstSpecChannels(), 3);
    EXPECT_FALSE(o.image.hasResolution());
    // The output half on its own: decodeTile, then assembleTile of that tile.
    ASSERT_EQ(o.image.decodeTile(0, o.image.numLevels(), 8, 255, 0), 0);
    JP2KImageData out;
    EXPECT_EQ(o.image.assembleTile(8, 1, &out), kJP2KInvalid);
    EXPECT_EQ(o.image.assembleTile(8, 0, nullptr), kJP2KInvalid);
    ASSERT_EQ(o.image.assembleTile(8, 0, &out), 0);
    EXPECT_EQ(o.image.regionChannels(), 2);
    EXPECT_EQ(out.width(), 37);
    EXPECT_EQ(o.image.decodeRegionTo(0, 0, 8, 255, 0, 99, nullptr), kJP2KInvalid);
    const JP2KErrorRecord taken = o.image.takeLastError();
    EXPECT_EQ(taken.code, kJP2KInvalid);
    EXPECT_EQ(o.image.reportedError().line, taken.line);
    JP2KImageData small;
    ASSERT_EQ(o.image.decodeRegionTo(0, 0, 8, 255, 0, 99, &small), 0);
    EXPECT_EQ(small.width(), 37);
  }
  {
    // EnumCS 26 and 2 are not supported; 13 has four channels (capped at 3).
    for (uint32_t e : {26u, 2u}) {
      Opened o(wrapJP2(cs, 3, e, {}));
      ASSERT_EQ(o.result, 0);
      try {
        (void)o.image.getNumColorChannels();
        ADD_FAILURE() << e;
      } catch (const JP2KErrorRecord& error) {
        EXPECT_EQ(error.code, kJP2KUnsupportedColourSpace);
        EXPECT_EQ(error.line, 9900);
      }
      JP2KImageData out;
      EXPECT_THROW(o.image.decodeRegion(0, 0, 8, 255, 0, &out), JP2KErrorRecord);
    }
    Opened cmyk(wrapJP2(cs, 3, 12, {}));
    EXPECT_EQ(cmyk.image.getNumColorChannels(), 3);
  }
  {
    // A channel-definition count that the box does not hold is refused.
    std::vector<uint8_t> file = wrapJP2(cs, 3, 16, {0, 0, 1});
    const std::string marker = "cdef";
    auto at = std::search(file.begin(), file.end(), marker.begin(), marker.end());
    at[5] = 9;  // N = 9 entries, one present
    Opened o(file);
    EXPECT_NE(o.result, 0);
  }
}

// Under the host's own table a decode draws on the runtime's memory, and a
// refusal of the system allocator comes back as error 8.
TEST(ImageTest, HostMemoryTableAndItsRefusals) {
  if (!haveEncoder()) GTEST_SKIP() << "opj_compress not installed";
  const std::vector<uint8_t> cs = encode("host", 3, "-n 3");
  JP2KSetMemFuncs(&quorrin::jp2kMemoryFunctions());
  {
    Opened o(cs);
    ASSERT_EQ(o.result, 0);
    JP2KImageData out;
    EXPECT_EQ(o.image.decodeRegion(0, o.image.numLevels(), 8, 255, 0, &out), 0);
    EXPECT_EQ(out.width(), 37);
    Opened refused(cs);
    ASSERT_EQ(refused.result, 0);
    quorrin::MemoryContext& memory = quorrin::defaultAppContext().memory();
    memory.setSystemAllocator([](size_t) -> void* { return nullptr; }, &std::free);
    JP2KImageData none;
    const int32_t r = refused.image.decodeRegion(0, refused.image.numLevels(), 8, 255, 0, &none);
    memory.setSystemAllocator(&std::malloc, &std::free);
    EXPECT_EQ(r, kJP2KNoMemory);
  }
  JP2KSetMemFuncs(&JP2KPlainMemFuncs());
}

// Truncated and corrupted codestreams decode without crashing or hanging.
TEST(ImageTest, TruncationAndBitFlipsNeverCrash) {
  if (!haveEncoder()) GTEST_SKIP() << "opj_compress not installed";
  const std::vector<uint8_t> cs = encode("damage", 3, "-n 2 -t 16,16 -M 63 -SOP -EPH -r 8,2 -p RPCL -c [16,16],[8,8]");
  ASSERT_FALSE(cs.empty());
  // A hang would end the test by the test runner's timeout; a flipped size
  // can legitimately mean thousands of tiles, so no clock is read here.
  auto run = [](const std::vector<uint8_t>& bytes) {
    Opened o(bytes);
    if (o.result == 0) {
      for (int t = 0; t < o.image.numTiles(); ++t) {
        JP2KImageData out;
        o.image.decodeRegion(t, o.image.numLevels(), 8, 255, 0, &out);
      }
      o.image.decodeAll(8, 255, 0);
    }
  };
  for (size_t k = 0; k <= cs.size(); k += 3) run(std::vector<uint8_t>(cs.begin(), cs.begin() + static_cast<long>(k)));
  Random random(17);
  for (int i = 0; i < 400; ++i) {
    std::vector<uint8_t> flipped = cs;
    for (int n = 0; n < 1 + i % 3; ++n) flipped[static_cast<size_t>(random.below(static_cast<int>(cs.size())))] ^= static_cast<uint8_t>(1 << random.below(8));
    run(flipped);
  }
}

// A client table that records what reaches it, for the forwarding table.
struct RecordingClient {
  std::vector<std::string> calls;
  int handle = 0;  // the handle the client's open gives out
  bool opens = true;
  static RecordingClient* of(void* p) { return static_cast<RecordingClient*>(p); }
  static RecordingClient* fromHandle(void* h) { return *static_cast<RecordingClient**>(h); }
  RecordingClient* self = this;
  static void* open(void* c, int32_t mode) {
    of(c)->calls.push_back("open " + std::to_string(mode));
    return of(c)->opens ? &of(c)->self : nullptr;
  }
  static int32_t close(void* h) {
    fromHandle(h)->calls.push_back("close");
    return 3;
  }
  static int32_t read(void* h, void*, int32_t n) {
    fromHandle(h)->calls.push_back("read " + std::to_string(n));
    return n - 1;
  }
  static int32_t write(void* h, const void*, int32_t n) {
    fromHandle(h)->calls.push_back("write " + std::to_string(n));
    return -2;
  }
  static int64_t seek(void* h, int32_t whence, int32_t offset) {
    fromHandle(h)->calls.push_back("seek " + std::to_string(whence) + " " + std::to_string(offset));
    return int64_t{5} << 32;  // a 64-bit result passes unchanged
  }
  static int64_t tell(void* h) {
    fromHandle(h)->calls.push_back("tell");
    return int64_t{6} << 32;
  }
  static int32_t isSeekable(void* c) { return of(c)->calls.push_back("seekable"), 7; }
  static int32_t canRead(void* c) { return of(c)->calls.push_back("canRead"), 8; }
  static int32_t canWrite(void* c) { return of(c)->calls.push_back("canWrite"), 9; }
  static const JP2KStreamCallbacks* table() {
    static const JP2KStreamCallbacks t = {open, close, read, write, seek, tell, isSeekable, canRead, canWrite};
    return &t;
  }
};

// Slot k of the forwarding table calls slot k of the pair's table with the
// pair's first word and hands its result back unchanged; open makes a new
// pair over the client's handle (none when there is no pair, no table or no
// handle) and close frees it.
TEST(ImageTest, ForwardingTableCallsTheClientsSlots) {
  JP2KStreamCallbacks* f = JP2KNewForwardingCallbacks();
  RecordingClient client;
  JP2KClientPair pair{&client, RecordingClient::table()};
  JP2KClientPair noTable{&client, nullptr};
  EXPECT_EQ(f->open(nullptr, 0), nullptr);
  EXPECT_EQ(f->open(&noTable, 0), nullptr);
  EXPECT_EQ(f->isSeekable(&pair), 7);
  EXPECT_EQ(f->canRead(&pair), 8);
  EXPECT_EQ(f->canWrite(&pair), 9);
  void* handle = f->open(&pair, 1);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(static_cast<JP2KClientPair*>(handle)->client, &client.self);
  uint8_t buffer[4];
  EXPECT_EQ(f->read(handle, buffer, 4), 3);
  EXPECT_EQ(f->write(handle, buffer, 2), -2);
  EXPECT_EQ(f->seek(handle, 2, -9), int64_t{5} << 32);
  EXPECT_EQ(f->tell(handle), int64_t{6} << 32);
  EXPECT_EQ(f->close(handle), 3);
  const std::vector<std::string> want = {"seekable", "canRead", "canWrite", "open 1", "read 4",
                                         "write 2",  "seek 2 -9", "tell",   "close"};
  EXPECT_EQ(client.calls, want);
  client.opens = false;
  EXPECT_EQ(f->open(&pair, 0), nullptr);
  JP2KFree(f);
}

// An image opened over a client table decodes through the forwarding table
// exactly as one opened directly (tiles, tile-parts, levels); it answers the
// caller's own client value; close closes the client once and frees the
// pairs and the table (the memory check of the test run). Opening again
// releases the earlier wrapper; a client that cannot open or a missing
// table gives 15.
TEST(ImageTest, OpenWithCallbacksDecodesThroughTheClientsTable) {
  if (!haveEncoder()) GTEST_SKIP() << "opj_compress not installed";
  const std::vector<uint8_t> cs = encode("wrapped", 3, "-t 16,16 -TP R -n 2 -p RPCL");
  Opened direct(cs);
  ASSERT_EQ(direct.result, 0);
  EXPECT_EQ(direct.image.getClient(), &direct.source);
  EXPECT_EQ(direct.image.getClientCallbacks(), JP2KMemorySourceCallbacks());
  for (bool seekable : {true, false}) {
    SCOPED_TRACE(seekable);
    MemoryClient client;
    client.bytes = cs;
    client.seekable = seekable;
    JP2KImage image;
    ASSERT_EQ(image.openWithCallbacks(&client, MemoryClient::callbacks()), 0);
    EXPECT_EQ(image.getClient(), &client);
    EXPECT_NE(image.getClientCallbacks(), MemoryClient::callbacks());
    EXPECT_EQ(image.getClientAux(), nullptr);
    EXPECT_EQ(image.getSampleAllocator(), nullptr);
    image.freeAuxBlock();
    EXPECT_GT(client.reads, 0);
    EXPECT_EQ(seekable, !client.seeks.empty());
    for (int level : {image.numLevels(), 1}) {
      const std::vector<Plane> a = engine(image, level);
      const std::vector<Plane> b = engine(direct.image, level);
      for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].values, b[k].values);
    }
    // Opened again, directly: the wrapper of the first open goes.
    JP2KMemorySource source{cs.data(), static_cast<int64_t>(cs.size()), 0};
    ASSERT_EQ(image.open(&source, JP2KMemorySourceCallbacks()), 0);
    EXPECT_EQ(image.getClient(), &source);
    EXPECT_EQ(image.getClientCallbacks(), JP2KMemorySourceCallbacks());
  }
  // The client's close, once, at close.
  RecordingClient recording;
  recording.opens = false;
  JP2KImage refused;
  EXPECT_EQ(refused.openWithCallbacks(&recording, RecordingClient::table()), kJP2KInvalid);
  EXPECT_EQ(refused.openWithCallbacks(&recording, nullptr), kJP2KInvalid);
  EXPECT_EQ(refused.openWithCallbacks(nullptr, RecordingClient::table()), kJP2KInvalid);
  MemoryClient client;
  client.bytes = cs;
  static int closes = 0;
  closes = 0;
  static const JP2KStreamCallbacks counting = [] {
    JP2KStreamCallbacks t = *MemoryClient::callbacks();
    t.close = [](void*) {
      ++closes;
      return int32_t{0};
    };
    return t;
  }();
  {
    JP2KImage image;
    ASSERT_EQ(image.openWithCallbacks(&client, &counting), 0);
    JP2KImageData out;
    EXPECT_EQ(image.decodeRegion(0, image.numLevels(), 8, 255, 0, &out), 0);
    EXPECT_EQ(closes, 0);
  }
  EXPECT_EQ(closes, 1);
  // A wrapped open that fails still leaves the image to close.
  MemoryClient garbage;
  garbage.bytes.assign(40, 0x11);
  JP2KImage failed;
  EXPECT_EQ(failed.openWithCallbacks(&garbage, MemoryClient::callbacks()), kJP2KNotJPEG2000);
  EXPECT_EQ(failed.lastError().line, 978);
}

// Tile-component records: one per tile and component, null outside the
// image, each where the tile's samples at full size lie (sub-sampled and
// offset components too); level pairs only after they are made, for levels
// 0 to numLevels.
TEST(ImageTest, TileComponentRecordsAndLevelPairs) {
  if (!haveEncoder()) GTEST_SKIP() << "opj_compress not installed";
  Opened o(encode("records", 3, "-n 2 -d 3,5 -s 2,1 -t 20,20 -T 1,2"));
  ASSERT_EQ(o.result, 0);
  JP2KImage& image = o.image;
  const int tiles = image.numTiles();
  const int comps = image.numComponents();
  ASSERT_GT(tiles, 1);
  for (auto [t, c] : std::vector<std::pair<int, int>>{{-1, 0}, {tiles, 0}, {0, -1}, {0, comps}}) {
    EXPECT_EQ(image.getTileComponent(t, c), nullptr) << t << " " << c;
    int32_t a = 0, b = 0;
    EXPECT_EQ(image.getLevelPair(t, c, 0, a, b), kJP2KInvalid);
  }
  for (int t = 0; t < tiles; ++t) {
    ASSERT_EQ(image.decodeTileSamples(t, image.numLevels()), 0);
    for (int c = 0; c < comps; ++c) {
      JP2KTileComponentRecord* r = image.getTileComponent(t, c);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->tile(), t);
      EXPECT_EQ(r->component(), c);
      EXPECT_EQ(r->dx(), 2);
      EXPECT_EQ(r->precision(), 8);
      // The record holds the samples decodeTileSamples left.
      EXPECT_EQ(&r->samples(), image.tileSamples(c));
      EXPECT_EQ(r->width(), r->samples().width());
      EXPECT_EQ(r->height(), r->samples().height());
    }
  }
  JP2KTileComponentRecord* r = image.getTileComponent(1, 2);
  int32_t a = -1, b = -1;
  EXPECT_EQ(image.getLevelPair(1, 2, 0, a, b), kJP2KInvalid);  // no pairs yet
  EXPECT_EQ(r->setLevelPair(0, 1, 2), kJP2KInvalid);
  EXPECT_EQ(r->allocLevelPairs(), 0);
  EXPECT_EQ(image.getLevelPair(1, 2, 0, a, b), 0);  // made zeroed
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  struct PairCase {
    int level;
    int32_t result;
  };
  const int top = image.numLevels();
  for (const PairCase& p : {PairCase{0, 0}, PairCase{top, 0}, PairCase{-1, kJP2KInvalid}, PairCase{top + 1, kJP2KInvalid}}) {
    SCOPED_TRACE(p.level);
    EXPECT_EQ(r->setLevelPair(p.level, 10 + p.level, 20 + p.level), p.result);
    a = b = -1;
    EXPECT_EQ(image.getLevelPair(1, 2, p.level, a, b), p.result);
    if (p.result == 0) {
      EXPECT_EQ(a, 10 + p.level);
      EXPECT_EQ(b, 20 + p.level);
    }
  }
  // Other records have none.
  EXPECT_EQ(image.getLevelPair(1, 1, 0, a, b), kJP2KInvalid);
}

// allocTileBuffers: zero-filled 4-byte buffers of component 0's size for
// the first count components (floats for the irreversible wavelet), 8 when
// a record is missing; a decode of the tile replaces them with its samples.
TEST(ImageTest, TileBuffersOfComponentZerosSize) {
  if (!haveEncoder()) GTEST_SKIP() << "opj_compress not installed";
  for (bool irreversible : {false, true}) {
    SCOPED_TRACE(irreversible);
    Opened o(encode(irreversible ? "buffers_i" : "buffers", 3,
                    std::string(irreversible ? "-I " : "") + "-n 2 -s 2,1 -t 20,20"));
    ASSERT_EQ(o.result, 0);
    JP2KImage& image = o.image;
    EXPECT_EQ(image.allocTileBuffers(-1, 1), kJP2KNoMemory);
    EXPECT_EQ(image.allocTileBuffers(image.numTiles(), 1), kJP2KNoMemory);
    EXPECT_EQ(image.allocTileBuffers(0, image.numComponents() + 1), kJP2KNoMemory);
    ASSERT_EQ(image.allocTileBuffers(1, 2), 0);
    const JP2KTileComponentRecord* first = image.getTileComponent(1, 0);
    for (int c = 0; c < image.numComponents(); ++c) {
      JP2KImageData& d = image.getTileComponent(1, c)->samples();
      if (c >= 2) {
        EXPECT_FALSE(d.hasData());
        continue;
      }
      EXPECT_EQ(d.width(), first->width());
      EXPECT_EQ(d.height(), first->height());
      EXPECT_EQ(d.bytesPerSample(), 4);
      EXPECT_EQ(d.sampleKind(), irreversible ? JP2KImageData::kFloat : JP2KImageData::kInt);
      const auto* p = static_cast<const uint8_t*>(d.samples());
      EXPECT_TRUE(std::all_of(p, p + int64_t{4} * d.width() * d.height(), [](uint8_t v) { return v == 0; }));
    }
    ASSERT_EQ(image.decodeTileSamples(1, image.numLevels()), 0);
    for (int c = 0; c < image.numComponents(); ++c) {
      JP2KImageData& d = image.getTileComponent(1, c)->samples();
      EXPECT_EQ(d.width(), image.getTileComponent(1, c)->width());
      const auto* p = static_cast<const int32_t*>(d.samples());
      EXPECT_FALSE(std::all_of(p, p + int64_t{d.width()} * d.height(), [](int32_t v) { return v == 0; }));
    }
  }
}

// Kept reconstructions: allKept holds while every component of the tile has
// one; dropStaleKept drops those a request at a level cannot continue from
// (kept at that level or above) and keeps lower ones; decoding after it
// gives a fresh decode's bytes.
TEST(ImageTest, StaleKeptReconstructionsAreDropped) {
  if (!haveEncoder()) GTEST_SKIP() << "opj_compress not installed";
  const std::vector<uint8_t> cs = encode("stale", 3, "-n 5 -t 32,32");
  Opened kept(cs);
  Opened fresh(cs);
  ASSERT_EQ(kept.result, 0);
  JP2KImage& image = kept.image;
  ASSERT_EQ(image.numLevels(), 4);
  EXPECT_EQ(image.dropStaleKept(0, 1), 0);  // nothing kept: nothing to drop
  image.keepReconstructionsOn();
  auto region = [](JP2KImage& im, int level) {
    JP2KImageData out;
    EXPECT_EQ(im.decodeRegion(0, level, 8, 255, 0, &out), 0);
    const auto* p = static_cast<const uint8_t*>(out.samples());
    return std::vector<uint8_t>(p, p + int64_t{out.width()} * out.height() * im.regionChannels());
  };
  struct Step {
    int decode;   // level decoded first (-1: none)
    int drop;     // then dropStaleKept at this level
    bool kept;    // allKept afterwards
  };
  const Step steps[] = {{2, 3, true}, {2, 2, false}, {1, 4, true}, {1, 1, false}, {2, 0, false}, {4, 4, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.decode) + " " + std::to_string(s.drop));
    EXPECT_TRUE(region(image, s.decode) == region(fresh.image, s.decode));
    EXPECT_EQ(image.allKept(0), s.decode < image.numLevels());
    EXPECT_EQ(image.dropStaleKept(0, s.drop), 0);
    EXPECT_EQ(image.allKept(0), s.kept);
    EXPECT_TRUE(region(image, s.drop) == region(fresh.image, s.drop));
  }
}

// decodeAll walks the tile-parts in stream order (parts of tiles spread
// across the stream) and leaves every tile's samples in its records, equal
// to opj_decompress's; a tile without tile-parts keeps none; anything but a
// tile-part of the image in the tile data is 15; a later decodeTile
// releases the other tiles' records.
TEST(ImageTest, DecodeAllInStreamOrder) {
  if (!haveEncoder() || !haveOracle()) GTEST_SKIP() << "openjpeg tools not installed";
  const std::vector<uint8_t> cs = encode("all", 3, "-t 16,16 -TP R -n 2");
  TileParts t = split(cs);
  std::vector<size_t> order(t.parts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return t.index[a] < t.index[b]; });
  auto assemble = [&](const std::vector<size_t>& parts, bool skipTile3) {
    std::vector<uint8_t> out = t.header;
    for (size_t i : parts) {
      if (skipTile3 && t.tile[i] == 3) continue;
      out.insert(out.end(), t.parts[i].begin(), t.parts[i].end());
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
  };
  const std::vector<Plane> want = oracle("all", cs, 0, 3);
  ASSERT_EQ(want.size(), 3u);
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    Opened o(assemble(order, skip));
    ASSERT_EQ(o.result, 0);
    ASSERT_EQ(o.image.decodeAll(8, 255, 0), 0) << o.image.lastError().line;
    const JP2KGeometry& g = o.image.geometry();
    for (int tile = 0; tile < o.image.numTiles(); ++tile) {
      for (int c = 0; c < 3; ++c) {
        JP2KTileComponentRecord* r = o.image.getTileComponent(tile, c);
        ASSERT_EQ(r->samples().hasData(), !(skip && tile == 3)) << tile;
        if (!r->samples().hasData()) continue;
        const auto* p = static_cast<const uint8_t*>(r->samples().samples());
        int differing = 0;
        for (int y = 0; y < r->height(); ++y) {
          for (int x = 0; x < r->width(); ++x) {
            const int at = (r->rect().y0 - g.yOrigin() + y) * want[c].width + r->rect().x0 - g.xOrigin() + x;
            differing += p[y * r->width() + x] != want[c].values[static_cast<size_t>(at)];
          }
        }
        EXPECT_EQ(differing, 0) << "tile " << tile << " component " << c;
      }
    }
    ASSERT_EQ(o.image.decodeTile(0, 1, 8, 255, 0), 0);
    EXPECT_FALSE(o.image.getTileComponent(1, 0)->samples().hasData());
    EXPECT_TRUE(o.image.getTileComponent(0, 0)->samples().hasData());
  }
  // Something else than SOT where a tile-part should start; an SOT of a
  // tile outside the image.
  std::vector<uint8_t> junk = cs;
  junk[t.header.size() + t.parts[0].size() + 1] = 0x93;
  std::vector<uint8_t> outside = cs;
  outside[t.header.size() + 4] = 0x40;
  for (const std::vector<uint8_t>* bad : {&junk, &outside}) {
    Opened o(*bad);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(o.image.decodeAll(8, 255, 0), kJP2KInvalid);
  }
  Opened o(cs);
  EXPECT_EQ(o.image.decodeAll(12, 255, 0), kJP2KInvalid);
}

}  // namespace
}  // namespace quorrin::jp2k
