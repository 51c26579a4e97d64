#pragma once

// Reading the Unicode character database files the text tests compare with.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mtext::cts {

// Fields of each data line of a database file (BOOKENGINE_UNICODE_DIR),
// trimmed; comments and blank lines dropped.
inline std::vector<std::vector<std::string>> dataLines(const std::string& name) {
  std::ifstream in(std::string(BOOKENGINE_UNICODE_DIR) + "/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::vector<std::string>> result;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::vector<std::string> fields;
    std::stringstream parts(line);
    std::string field;
    while (std::getline(parts, field, ';')) {
      size_t a = field.find_first_not_of(" \t\r");
      size_t b = field.find_last_not_of(" \t\r");
      fields.push_back(a == std::string::npos ? "" : field.substr(a, b - a + 1));
    }
    if (fields.size() >= 2) result.push_back(fields);
  }
  return result;
}

// One case of a published break test: the code points and, for each position
// 0..n, whether the file marks a break there.
struct BreakTestCase {
  int line;
  std::vector<int32_t> codes;
  std::vector<bool> breaks;
};

inline std::vector<BreakTestCase> breakTestCases(const std::string& name) {
  std::ifstream in(std::string(BOOKENGINE_UNICODE_DIR) + "/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<BreakTestCase> result;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = line.substr(0, line.find('#'));
    std::stringstream words(line);
    std::string word;
    BreakTestCase c{number, {}, {}};
    while (words >> word) {
      if (word == "\xC3\xB7") {
        c.breaks.push_back(true);
      } else if (word == "\xC3\x97") {
        c.breaks.push_back(false);
      } else {
        c.codes.push_back(static_cast<int32_t>(std::stoul(word, nullptr, 16)));
      }
    }
    if (!c.codes.empty() && c.breaks.size() == c.codes.size() + 1) result.push_back(c);
  }
  return result;
}

}  // namespace mtext::cts
