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

}  // namespace mtext::cts
