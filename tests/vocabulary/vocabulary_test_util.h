#pragma once

// Helpers of the vocabulary tests: texts of Values and the fixture of the
// published name lists (tests/data/vocabulary/name_lists.txt, written by
// extract_name_lists.py).

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace xda {
namespace test {

inline std::string textOf(const uft::Value& value) {
  if (value.isNull()) return "<null>";
  uft::Value form = value.isString() ? value : value.toString();
  if (!form.isString()) return "<no text>";
  return std::string(uft::String::data(form), uft::String::length(form));
}

inline uft::Value atom(const char* text) { return uft::String::atomFromCString(text); }

inline std::string fixturePath(const char* name) {
  return std::string(BOOKENGINE_TEST_DATA) + "/vocabulary/" + name;
}

// The lines of the name-list fixture that start with kind ("record",
// "rule", "config"), split at blanks.
inline std::vector<std::vector<std::string>> nameListLines(const std::string& kind) {
  std::ifstream in(fixturePath("name_lists.txt"));
  std::vector<std::vector<std::string>> lines;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> split;
    for (std::string field; fields >> field;) split.push_back(field);
    if (!split.empty() && split[0] == kind) lines.push_back(split);
  }
  return lines;
}

}  // namespace test
}  // namespace xda
