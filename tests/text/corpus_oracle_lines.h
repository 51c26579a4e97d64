#pragma once

// What an oracle script of tests/text prints for chapters of a corpus book:
// one line each, the code points of a piece of text, a tab, then the
// oracle's answer for it. Only where the corpus is beside the checkout.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"

#ifdef BOOKENGINE_CORPUS_DIR

namespace mtext::cts {

struct OracleLine {
  std::vector<int32_t> codes;
  std::string answer;  // the text after the tab
};

// The lines `script` (a file of tests/text) prints for the chapters (paths
// inside the book, separated by spaces) of `book` (a file of the corpus's
// epub folder); empty when the script fails.
inline std::vector<OracleLine> corpusOracleLines(const std::string& script, const std::string& book,
                                                 const std::string& chapters) {
  const std::string path = std::string(BOOKENGINE_TEST_DATA) + "/../text/" + script;
  const std::string epub = std::string(BOOKENGINE_CORPUS_DIR) + "/epub/" + book;
  const testio::CommandResult r =
      testio::runCommand("python3 '" + path + "' '" + epub + "' " + chapters + " 2>/dev/null");
  std::vector<OracleLine> out;
  if (r.status != 0) return out;
  std::istringstream lines(r.output);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    OracleLine read;
    std::istringstream codes(line.substr(0, tab));
    for (int32_t c; codes >> c;) read.codes.push_back(c);
    read.answer = line.substr(tab + 1);
    out.push_back(read);
  }
  return out;
}

}  // namespace mtext::cts

#endif  // BOOKENGINE_CORPUS_DIR
