/*
 * Checks the embedding levels that resolveBidiLevels writes into the items of a TextRun. Most
 * tests go through resolved: code points are encoded as UTF-8, appended to a run with a given
 * paragraph level, resolved, and read back as one level per item. Tests of untouched levels,
 * nested runs and failed allocations build the run themselves, because they must change it before
 * resolving. The last test compares random strings with an independent tool.
 */
#include "text/bidi_levels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "text/text_run.h"
#include "text/unicode_properties.h"

namespace mtext::cts {
namespace {

// Encodes each code in one to four bytes by its size. For 0x05D0 the lead byte is 0xC0 | 0x17 =
// 0xD7 and the second 0x80 | 0x10 = 0x90. Values are not checked, so callers pass valid code
// points.
std::string utf8(const std::vector<int32_t>& codes) {
  std::string out;
  for (int32_t c : codes) {
    auto u = static_cast<uint32_t>(c);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// The caller must destroy the run. The level is that of the paragraph, and the length passed to
// appendText counts bytes, not codes.
TextRun* runOf(const std::vector<int32_t>& codes, int32_t level) {
  int32_t status = 0;
  TextRun* run = TextRun::create(heapClient(), &status, level);
  std::string text = utf8(codes);
  TextRun::appendText(run, text.data(), 0, static_cast<int32_t>(text.size()), nextUtf8, 0);
  return run;
}

// Reads only the run's own items; the levels inside a nested run need a call of their own.
std::vector<int32_t> levelsOf(const TextRun* run) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < TextRun::itemCount(run); ++i) {
    out.push_back(TextRun::itemBidiLevel(run, i));
  }
  return out;
}

std::vector<int32_t> resolved(const std::vector<int32_t>& codes, int32_t level) {
  TextRun* run = runOf(codes, level);
  resolveBidiLevels(run, TextRun::itemCount(run));
  std::vector<int32_t> out = levelsOf(run);
  TextRun::destroy(run);
  return out;
}

// kRLE opens a right-to-left embedding and kPDF closes the latest one.
const int32_t kAlef = 0x05D0, kBet = 0x05D1, kArabicAlef = 0x0627, kRLE = 0x202B, kPDF = 0x202C;

TEST(BidiLevels, Cases) {
  using V = std::vector<int32_t>;
  // The level is the paragraph's. Latin on level 1 rises to the next even level, 2, and digits
  // after Hebrew on level 0 also get 2. In the second case the opening code reports the outer
  // level 0, the closing one the inner 2.
  struct Case {
    V codes;
    int32_t level;
    V levels;
  };
  const Case cases[] = {
      {{'a', 'b', 'c'}, 1, {2, 2, 2}},
      {{'a', kRLE, 'b', kPDF, 'c'}, 0, {0, 0, 2, 2, 0}},
      {{kAlef, kBet, '1', '2', '3'}, 0, {1, 1, 2, 2, 2}},
      {{kArabicAlef, '1', ',', '2', kArabicAlef}, 0, {1, 2, 2, 2, 1}},  // W2 and W4 give AN
      {{kAlef, '\t', kBet}, 0, {1, 0, 1}},                              // S ends the neutrals
      {{kAlef, ' ', kBet}, 0, {1, 1, 1}},
      {{'a', ' ', kAlef}, 1, {2, 1, 1}},
      {{'1', '$', '$', 'a'}, 1, {2, 2, 2, 2}},  // W5 then W7 on an R paragraph: ET become EN, L
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.codes));
    EXPECT_EQ(resolved(c.codes, c.level), c.levels);
  }
}

TEST(BidiLevels, LatinOnLevelZeroWritesNothing) {
  TextRun* run = runOf({'a', 'b'}, 0);
  // 5 is a marker that resolving these letters would not produce; finding it afterwards shows that
  // the call left the item alone.
  TextRun::setItemBidiLevel(run, 0, 5);
  resolveBidiLevels(run, 2);
  EXPECT_EQ(TextRun::itemBidiLevel(run, 0), 5);
  TextRun::destroy(run);
}

// Embeddings beyond the deepest level are counted and their PDFs absorbed:
// no level passes 61 and nothing overflows the embedding stack.
TEST(BidiLevels, DeepEmbeddings) {
  std::vector<int32_t> codes;
  // Each code raises the level by one, so the first 61 reach level 61 and the other 9 are only
  // counted. Of the 70 closing codes, 9 use up that count and 61 empty the stack, which puts the
  // last letter back on level 0, giving 1.
  for (int k = 0; k < 70; ++k) codes.push_back(k % 2 == 0 ? kRLE : 0x202A);
  codes.push_back('a');
  for (int k = 0; k < 70; ++k) codes.push_back(kPDF);
  codes.push_back(kAlef);
  std::vector<int32_t> levels = resolved(codes, 0);
  EXPECT_EQ(levels[70], 62);  // L on the deepest (odd, 61) level
  EXPECT_EQ(levels.back(), 1);
  for (int32_t level : levels) EXPECT_LE(level, 62);

  // Repeated right-to-left embeddings take odd levels only: 1, 3 and so on, reaching 61 after 31
  // codes. The other 31 go too deep, and a Hebrew letter on an odd level keeps it.
  std::vector<int32_t> rles(62, kRLE);
  rles.push_back(kAlef);
  std::vector<int32_t> more = resolved(rles, 0);
  EXPECT_EQ(more.back(), 61);
}

TEST(BidiLevels, NestedRunLeaves) {
  TextRun* run = runOf({'a', 'x', 'b'}, 0);
  TextRun* nested = runOf({kAlef, kBet}, 0);
  // Kind 4 makes the item's object count as a nested run. The leaves are then a, the two Hebrew
  // letters and b, four in all, while the outer run still has three items.
  TextRun::setItemKind(run, 1, 4);
  TextRun::setItemObject(run, 1, nested);
  EXPECT_EQ(countLeafItems(run, 0, 3), 4);
  EXPECT_EQ(hasNoRightToLeft(run, 0, 3), 0);
  resolveBidiLevels(run, 3);
  EXPECT_EQ(levelsOf(run), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(levelsOf(nested), (std::vector<int32_t>{1, 1}));
  TextRun::destroy(run);
}

TEST(BidiLevels, WorkArrayFailure) {
  Client failing = *heapClient();
  // Lets through only the sizes needed for the run, one item and two boundaries, so the text must
  // stay a single character. Any other request fails, which makes the resolver's work array the
  // first to be refused.
  failing.allocate = [](Client*, size_t size) -> void* {
    return size == sizeof(TextRun) || size == sizeof(Item) || size == 2 * sizeof(Boundary)
               ? std::malloc(size)
               : nullptr;
  };
  int32_t status = 0;
  TextRun* run = TextRun::create(&failing, &status, 1);
  std::string text = utf8({kAlef});
  TextRun::appendText(run, text.data(), 0, static_cast<int32_t>(text.size()), nextUtf8, 0);
  resolveBidiLevels(run, 1);
  EXPECT_EQ(TextRun::errorCode(run), kBidiWorkFailed);
  // On this level 1 paragraph the letter would resolve to 1, so 0 shows that nothing was written.
  EXPECT_EQ(TextRun::itemBidiLevel(run, 0), 0);
  TextRun::destroy(run);
}

// Random strings without isolates, brackets, tabs or paragraph separators,
// ending with a strong letter, compared with the levels of the fribidi tool.
// Explicit codes themselves are not compared (they are removed by UAX #9).
TEST(BidiLevels, AgreesWithFribidi) {
  if (std::system("command -v fribidi > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "fribidi (Debian libfribidi-bin) is not installed";
  }
  const int32_t alphabet[] = {'a', kAlef, kArabicAlef, '1', '+', '$', 0x0660, ',', 0x0300,
                              '!', ' ',   0x202A,      kRLE, 0x202D, 0x202E, kPDF, '.', 0x00B0};
  // The fixed seed and the plain remainder, without a library distribution, give the same samples
  // on every run.
  std::mt19937 random(29);
  std::vector<std::vector<int32_t>> samples;
  for (int k = 0; k < 3000; ++k) {
    std::vector<int32_t> codes;
    size_t length = 1 + random() % 12;
    for (size_t j = 0; j < length; ++j) codes.push_back(alphabet[random() % std::size(alphabet)]);
    // The strong last letter leaves no trailing spaces, which UAX #9 would reset to the paragraph
    // level.
    codes.push_back(random() % 2 == 0 ? 'z' : kBet);
    samples.push_back(codes);
  }
  for (int32_t level : {0, 1}) {
    char path[] = "/tmp/text_bidi_samplesXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::FILE* file = fdopen(fd, "w");
    for (const auto& codes : samples) std::fprintf(file, "%s\n", utf8(codes).c_str());
    // Closing flushes the samples, so it must come before the tool opens the file.
    std::fclose(file);
    std::string command = std::string("fribidi --levels --novisual ") +
                          (level == 0 ? "--ltr " : "--rtl ") + path;
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[1024];
    int mismatches = 0;
    for (const auto& codes : samples) {
      ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
      std::stringstream words(line);
      std::vector<int32_t> expected;
      for (int32_t v; words >> v;) expected.push_back(v);
      // Output lines are matched to samples by order alone; a differing count would make the
      // comparison by position meaningless.
      ASSERT_EQ(expected.size(), codes.size());
      std::vector<int32_t> got = resolved(codes, level);
      for (size_t j = 0; j < codes.size(); ++j) {
        if (codes[j] >= 0x202A && codes[j] <= 0x202E) continue;
        if (got[j] != expected[j]) {
          // Each sample counts once, at its first difference, and only ten are printed; the total
          // is still checked below.
          if (++mismatches <= 10) {
            ADD_FAILURE() << "level " << level << " sample " << testing::PrintToString(codes)
                          << " position " << j << ": " << got[j] << " vs " << expected[j];
          }
          break;
        }
      }
    }
    pclose(pipe);
    std::remove(path);
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
}  // namespace mtext::cts
