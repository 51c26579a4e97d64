#pragma once

// Helpers of the style tests: values as text, files, and the python
// oracles run through a pipe.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "../test_value_text.h"
#include "foundation/string.h"

namespace css::testing {

using testtext::textOf;

// What the shell command writes to its standard output.
inline std::string runCommand(const std::string& command) {
  testio::CommandResult run = testio::runCommand(command);
  return run.started ? run.output : "<did not start>";
}

// The output of css_oracle.py with the arguments (already quoted).
inline std::string oracle(const std::string& arguments) {
  return runCommand(std::string("/usr/bin/python3 ") + BOOKENGINE_TEST_DATA +
                    "/../style/css_oracle.py " + arguments);
}

using testio::readFile;

// The lines of text, empty ones kept only when asked.
inline std::vector<std::string> lines(const std::string& text, bool keepEmpty) {
  std::vector<std::string> result;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (keepEmpty || !line.empty()) result.push_back(line);
  }
  return result;
}

}  // namespace css::testing
