// Pages of the corpus decoded here and by the independent jbig2dec tool, bit
// for bit. PDFs and T.88 files are cut into embedded page and global streams
// by jbig2_streams.py; both decoders get the same streams. Where jbig2dec
// cannot decode a page (it lacks intermediate regions), poppler's pdfimages
// decodes the same streams wrapped in a one-page PDF instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "jbig2_test_support.h"

#ifdef BOOKENGINE_CORPUS_DIR

namespace quorrin::jbig2::test {
namespace {

const char* const kFiles[] = {
    "annex-h.jbig2",
    "jbig2-globals-ubc-042_10.pdf",
    "jbig2-globals-ubc-042_11.pdf",
    "jbig2-globals-ubc-amb_1.pdf",
    "pdfjs-bitmap-composite-and-xnor.pdf",
    "pdfjs-bitmap-composite-or-xor-replace.pdf",
    "pdfjs-bitmap-halftone-10bpp-mmr.pdf",
    "pdfjs-bitmap-halftone-grid.pdf",
    "pdfjs-bitmap-halftone.pdf",
    "pdfjs-bitmap-initially-unknown-size.pdf",
    "pdfjs-bitmap-mmr.pdf",
    "pdfjs-bitmap-p32-eof.pdf",
    "pdfjs-bitmap-randomaccess.pdf",
    "pdfjs-bitmap-refine.pdf",
    "pdfjs-bitmap-stripe-last-implicit.pdf",
    "pdfjs-bitmap-symbol-symhuff-texthuff.pdf",
    "pdfjs-bitmap-symbol-symhuffcustom-texthuffcustom.pdf",
    "pdfjs-bitmap-symbol-textrefine.pdf",
    "pdfjs-bitmap-symbol-texttranspose.pdf",
    "pdfjs-bitmap-symbol.pdf",
    "pdfjs-bitmap-template1.pdf",
    "pdfjs-bitmap-template3-customat-tpgdon.pdf",
    "pdfjs-jbig2_symbol_offset.pdf",
    "ubc-042_1.jb2",  "ubc-042_2.jb2",  "ubc-042_3.jb2",  "ubc-042_4.jb2",  "ubc-042_5.jb2",
    "ubc-042_6.jb2",  "ubc-042_7.jb2",  "ubc-042_8.jb2",  "ubc-042_9.jb2",  "ubc-042_10.jb2",
    "ubc-042_11.jb2", "ubc-042_12.jb2", "ubc-042_13.jb2", "ubc-042_14.jb2", "ubc-042_15.jb2",
    "ubc-042_16.jb2", "ubc-042_17.jb2", "ubc-042_18.jb2", "ubc-042_19.jb2", "ubc-042_20.jb2",
    "ubc-042_21.jb2", "ubc-042_22.jb2", "ubc-042_23.jb2", "ubc-042_24.jb2", "ubc-042_25.jb2",
    "ubc-amb_1.jb2",  "ubc-amb_2.jb2",
};

// Pages that neither oracle decodes; the decoder must refuse them as well.
const char* const kRefusedByAll[] = {"ubc-042_13.jb2", "ubc-042_14.jb2"};

std::vector<std::string> runLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  pclose(pipe);
  return lines;
}

// A P4 file's rows (1 = black), or status -1.
DecodedPage readPbm(const std::string& path) {
  DecodedPage result;
  std::vector<uint8_t> pbm = readFile(path);
  pbm.push_back(0);
  int width = 0, height = 0, consumed = 0;
  if (std::sscanf(reinterpret_cast<const char*>(pbm.data()), "P4 %d %d%n", &width, &height,
                  &consumed) != 2) {
    return result;
  }
  result.status = 0;
  result.width = width;
  result.height = height;
  result.rows.assign(pbm.begin() + consumed + 1, pbm.end() - 1);
  return result;
}

// jbig2dec's page, or status -1 when it reports a fatal error.
DecodedPage oraclePage(const std::string& globals, const std::string& page, const std::string& out) {
  std::string command = "jbig2dec -e -t pbm -o " + out + " " +
                        (globals == "-" ? "" : globals + " ") + page + " 2>&1";
  for (const std::string& line : runLines(command)) {
    if (line.find("FATAL") != std::string::npos) return DecodedPage();
  }
  return readPbm(out);
}

// The one image of a PDF as poppler extracts it.
DecodedPage popplerImage(const std::string& pdf, const std::string& work) {
  std::string command = "rm -f " + work + "/poppler-*; pdfimages " + pdf + " " + work + "/poppler 2>&1";
  for (const std::string& line : runLines(command)) {
    if (line.find("Error") != std::string::npos) return DecodedPage();
  }
  return readPbm(work + "/poppler-000.pbm");
}

class CorpusTest : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusTest, EqualsIndependentDecoder) {
  std::string name = GetParam();
  bool refusedByAll = false;
  for (const char* file : kRefusedByAll) refusedByAll |= name == file;
  std::string work = testio::scratchPath("jbig2-" + name);
  std::string script = std::string(BOOKENGINE_TEST_DATA) + "/../codecs/jbig2/jbig2_streams.py";
  std::vector<std::string> lines = runLines("rm -rf '" + work + "' && python3 " + script + " " +
                                            BOOKENGINE_CORPUS_DIR "/jbig2/" + name + " '" + work + "'");
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    std::string pagePath = line.substr(0, line.find(' '));
    std::string globalsPath = line.substr(line.find(' ') + 1);
    DecodedPage want = oraclePage(globalsPath, pagePath, work + "/oracle.pbm");
    if (want.status != 0) {
      std::string pdf = work + "/wrapped.pdf";
      std::system(("python3 " + script + " --pdf " + pagePath + " " + globalsPath + " " + pdf).c_str());
      want = popplerImage(pdf, work);
    }
    if (refusedByAll) {
      EXPECT_NE(want.status, 0);
      EXPECT_EQ(decodeStream(globalsPath == "-" ? std::vector<uint8_t>() : readFile(globalsPath),
                             readFile(pagePath)).status, -1);
      continue;
    }
    ASSERT_EQ(want.status, 0);
    DecodedPage got = decodeStream(globalsPath == "-" ? std::vector<uint8_t>() : readFile(globalsPath),
                                   readFile(pagePath));
    ASSERT_EQ(got.status, 0);
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    size_t rowBytes = (size_t(got.width) + 7) / 8;
    ASSERT_GE(want.rows.size(), rowBytes * got.height);
    uint8_t lastMask = got.width % 8 == 0 ? 0xFF : uint8_t(0xFF << (8 - got.width % 8));
    size_t differing = 0;
    for (int32_t y = 0; y < got.height; ++y) {
      for (size_t b = 0; b < rowBytes; ++b) {
        uint8_t mask = b + 1 == rowBytes ? lastMask : 0xFF;
        uint8_t ours = uint8_t(~got.rows[y * rowBytes + b]) & mask;
        if (ours != (want.rows[y * rowBytes + b] & mask)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0u);
  }
}

// A sequential T.88 file of one page decodes as a whole, header and all, to
// the page its embedded form gives.
TEST(CorpusFileTest, SequentialFileDecodesLikeItsEmbeddedStream) {
  std::string name = "ubc-042_2.jb2";
  std::string work = testio::scratchPath("jbig2-whole-" + name);
  std::string script = std::string(BOOKENGINE_TEST_DATA) + "/../codecs/jbig2/jbig2_streams.py";
  std::vector<std::string> lines = runLines("rm -rf '" + work + "' && python3 " + script + " " +
                                            BOOKENGINE_CORPUS_DIR "/jbig2/" + name + " '" + work + "'");
  ASSERT_EQ(lines.size(), 1u);
  DecodedPage embedded = decodeStream({}, readFile(lines[0].substr(0, lines[0].find(' '))));
  DecodedPage whole = decodeStream({}, readFile(BOOKENGINE_CORPUS_DIR "/jbig2/" + name));
  ASSERT_EQ(whole.status, 0);
  EXPECT_EQ(whole.width, embedded.width);
  EXPECT_EQ(whole.height, embedded.height);
  EXPECT_TRUE(whole.rows == embedded.rows);
}

// The page streams of a corpus file, decoded here.
std::vector<DecodedPage> decodeCorpusFile(const std::string& name) {
  std::string work = testio::scratchPath("jbig2-own-" + name);
  std::string script = std::string(BOOKENGINE_TEST_DATA) + "/../codecs/jbig2/jbig2_streams.py";
  std::vector<DecodedPage> pages;
  for (const std::string& line : runLines("rm -rf '" + work + "' && python3 " + script + " " +
                                          BOOKENGINE_CORPUS_DIR "/jbig2/" + name + " '" + work + "'")) {
    std::string globalsPath = line.substr(line.find(' ') + 1);
    pages.push_back(decodeStream(globalsPath == "-" ? std::vector<uint8_t>() : readFile(globalsPath),
                                 readFile(line.substr(0, line.find(' ')))));
  }
  return pages;
}

// Typical prediction for refinement (ITU-T T.88 6.3.5.6) with template 1.
// Neither oracle settles this file: jbig2dec lacks intermediate regions and
// poppler's page keeps a stroke the refinement removes and fills the second,
// fully predicted region with noise. Its first two segments are the generic
// region of pdfjs-bitmap-refine.pdf, refined there with template 0 (that page
// equals both oracles); here the same image is refined with template 1 and
// TPGRON, and a second region (a dot pattern refined to white, composed by
// OR) leaves the page unchanged. So the page must equal the template-0 one.
TEST(CorpusFileTest, Template1TypicalPredictionGivesTheTemplate0Page) {
  std::vector<DecodedPage> predicted = decodeCorpusFile("pdfjs-bitmap-refine-template1-tpgron.pdf");
  std::vector<DecodedPage> plain = decodeCorpusFile("pdfjs-bitmap-refine.pdf");
  ASSERT_EQ(predicted.size(), 1u);
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(predicted[0].status, 0);
  ASSERT_EQ(plain[0].status, 0);
  EXPECT_EQ(predicted[0].width, plain[0].width);
  EXPECT_EQ(predicted[0].height, plain[0].height);
  EXPECT_TRUE(predicted[0].rows == plain[0].rows);
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusTest, ::testing::ValuesIn(kFiles),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace quorrin::jbig2::test

#endif
