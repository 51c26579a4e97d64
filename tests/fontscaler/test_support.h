#pragma once

// Shared helpers of the font scaler tests (and of the core font engine's):
// reading font files and running the python oracle scripts beside the tests.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../test_io.h"

namespace mtext::cts::testing {

inline std::vector<uint8_t> readFile(const std::string& path) { return testio::readFileBytes(path); }

// Runs the python script at `path` with the system python (which has
// fonttools and the FreeType binding); the output, or "" when it failed.
inline std::string runPythonScript(const std::string& path, const std::string& arguments) {
  return testio::commandOutput("/usr/bin/python3 '" + path + "' " + arguments + " 2>/dev/null");
}

// Runs tests/fontscaler/<script>.
inline std::string runOracleScript(const std::string& script, const std::string& arguments) {
  return runPythonScript(std::string(BOOKENGINE_TEST_DATA) + "/../fontscaler/" + script, arguments);
}

}  // namespace mtext::cts::testing
