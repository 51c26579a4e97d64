// Corpus streams cut at every offset and with damaged bytes: every decode
// ends with a page, -1 or a raised error record, never a crash, an over-read
// or a sanitizer report.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "jbig2_test_support.h"
#include "runtime/error_record.h"

#ifdef BOOKENGINE_CORPUS_DIR

namespace quorrin::jbig2::test {
namespace {

struct Damaged {
  const char* file;
  size_t step;  // every step-th offset
};

constexpr Damaged kFiles[] = {
    {"annex-h.jbig2", 1},
    {"pdfjs-bitmap-symbol-symhuffcustom-texthuffcustom.pdf", 3},
    {"pdfjs-bitmap-halftone-10bpp-mmr.pdf", 3},
    {"pdfjs-bitmap-symbol-textrefine.pdf", 3},
};

// Decodes and reports whether it ended in a page.
bool survives(const std::vector<uint8_t>& globals, const std::vector<uint8_t>& page) {
  try {
    return decodeStream(globals, page).status == 0;
  } catch (const ErrorRecord& error) {
    EXPECT_STREQ(error.category, kRuntimeDomain);
    return false;
  }
}

// Damage to a size field can announce pages of many megapixels; the context's
// limit keeps every decode small.
class DamagedInputTest : public ::testing::TestWithParam<Damaged> {
 protected:
  DamagedInputTest() : m_saved(defaultAppContext().memory().limits()) {
    defaultAppContext().memory().setLimits({1u << 19, 1u << 19, 0xffffffffu, 1u << 16});
  }
  ~DamagedInputTest() override { defaultAppContext().memory().setLimits(m_saved); }

 private:
  MemoryLimits m_saved;
};

TEST_P(DamagedInputTest, CutAndFlippedStreamsFailCleanly) {
  const Damaged& d = GetParam();
  std::string work = testio::scratchPath(std::string("jbig2-damaged-") + d.file);
  std::string script = std::string(BOOKENGINE_TEST_DATA) + "/../codecs/jbig2/jbig2_streams.py";
  std::string command = "rm -rf '" + work + "' && python3 " + script + " " +
                        BOOKENGINE_CORPUS_DIR "/jbig2/" + d.file + " '" + work + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[4096];
  std::vector<std::pair<std::string, std::string>> streams;
  while (fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    text.erase(text.find_last_not_of("\r\n") + 1);
    streams.emplace_back(text.substr(0, text.find(' ')), text.substr(text.find(' ') + 1));
  }
  pclose(pipe);
  ASSERT_FALSE(streams.empty());
  for (const auto& [pagePath, globalsPath] : streams) {
    SCOPED_TRACE(pagePath);
    std::vector<uint8_t> page = readFile(pagePath);
    std::vector<uint8_t> globals = globalsPath == "-" ? std::vector<uint8_t>() : readFile(globalsPath);
    ASSERT_TRUE(survives(globals, page));
    for (size_t at = 0; at < page.size(); at += d.step) {
      // Exact-size copies, so that reading one byte too far is reported.
      std::vector<uint8_t> cut(page.begin(), page.begin() + static_cast<long>(at));
      survives(globals, cut);
      std::vector<uint8_t> flipped = page;
      flipped[at] ^= static_cast<uint8_t>(0x55 + at);
      survives(globals, flipped);
    }
    for (size_t at = 0; at < globals.size(); at += d.step) {
      std::vector<uint8_t> cut(globals.begin(), globals.begin() + static_cast<long>(at));
      survives(cut, page);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedInputTest, ::testing::ValuesIn(kFiles),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           for (char& c : name) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace quorrin::jbig2::test

#endif
