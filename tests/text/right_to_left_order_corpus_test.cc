// The right-to-left line order on mixed lines of real Hebrew and Arabic
// books, against fribidi's visual order (tests/text/fribidi_lines.py).

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "corpus_oracle_lines.h"
#include "text/right_to_left_order.h"
#include "text/text_run.h"
#include "text/unicode_properties.h"
#include "text_test_support.h"

#ifdef BOOKENGINE_CORPUS_DIR

namespace mtext::cts {
namespace {

using V = std::vector<int32_t>;

struct MixedLine {
  V codes;
  V fribidi;  // logical index at each visual position, left first
};

std::vector<MixedLine> mixedLines(const std::string& book, const std::string& chapters) {
  std::vector<MixedLine> out;
  for (OracleLine& line : corpusOracleLines("fribidi_lines.py", book, chapters)) {
    MixedLine m{std::move(line.codes), {}};
    std::istringstream order(line.answer);
    for (int32_t v; order >> v;) m.fribidi.push_back(v);
    out.push_back(m);
  }
  return out;
}

V engineOrder(const V& codes) {
  TextRun* run = runOfCodes(codes, 1);
  int32_t n = TextRun::itemCount(run);
  V order(size_t(n), 0);
  std::vector<uint8_t> marks(static_cast<size_t>(n));
  std::vector<uint8_t> dir(static_cast<size_t>(n));
  orderRightToLeftLine(run, 0, n, order.data(), marks.data(), dir.data());
  TextRun::destroy(run);
  return order;
}

// fribidi moves a non-spacing mark behind its base in visual order; the
// engine reverses marks with their run and flags them for the program
// builder instead. Orders are compared without the marks.
V withoutMarks(const V& codes, const V& order) {
  V out;
  for (int32_t k : order) {
    if (isNonSpacingMark(codes[size_t(k)]) == 0) out.push_back(k);
  }
  return out;
}

std::string show(const V& codes, const V& order) {
  std::string out;
  for (int32_t k : order) {
    int32_t c = codes[size_t(k)];
    out += c < 128 ? std::string(1, char(c)) : (c >= 0x5D0 && c <= 0x5EA ? "H" : "A");
  }
  return out;
}

TEST(RightToLeftCorpus, MixedLinesFollowFribidi) {
  struct Book {
    const char* file;
    const char* chapters;
  };
  const Book kBooks[] = {
      {"israelsailing-hebrew.epub",
       "OEBPS/chapter1.xhtml OEBPS/chapter2.xhtml OEBPS/chapter3.xhtml OEBPS/chapter4.xhtml "
       "OEBPS/chapter5.xhtml OEBPS/chapter6.xhtml OEBPS/chapter7.xhtml OEBPS/chapter8.xhtml "
       "OEBPS/chapter9.xhtml OEBPS/chapter10.xhtml"},
      {"regime-anticancer-arabic.epub", "EPUB/Content/C_content.xhtml"},
  };
  for (const Book& b : kBooks) {
    std::vector<MixedLine> lines = mixedLines(b.file, b.chapters);
    if (lines.empty()) GTEST_SKIP() << "fribidi (libfribidi-bin) is not installed";
    int32_t equal = 0;
    for (const MixedLine& m : lines) {
      V order = withoutMarks(m.codes, engineOrder(m.codes));
      V expected = withoutMarks(m.codes, m.fribidi);
      if (order == expected) {
        ++equal;
      } else {
        size_t v = 0;
        while (order[v] == expected[v]) ++v;
        ADD_FAILURE() << b.file << " at visual " << v << " U+" << std::hex
                      << m.codes[size_t(order[v])] << " vs U+" << m.codes[size_t(expected[v])]
                      << "\n engine  " << show(m.codes, order) << "\n fribidi "
                      << show(m.codes, expected);
      }
    }
    std::printf("%s: %d of %zu lines equal\n", b.file, equal, lines.size());
  }
}

}  // namespace
}  // namespace mtext::cts

#endif
