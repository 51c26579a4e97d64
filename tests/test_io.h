#pragma once

// Whole files read into memory and the independent tools run through the
// shell: the one copy that the tests of every area, the benchmarks and the
// fuzz targets share. It uses no test framework, so that the benchmarks and
// fuzz targets can include it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ios>
#include <string>
#include <utility>
#include <vector>

namespace testio {

// The bytes of the file at `path`, in a std::string or a byte vector; empty
// when the file cannot be opened or sized.
template <typename Bytes>
Bytes readAs(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size < 0) return {};
  Bytes bytes(static_cast<size_t>(size), 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

inline std::string readFile(const std::string& path) { return readAs<std::string>(path); }

inline std::vector<uint8_t> readFileBytes(const std::string& path) { return readAs<std::vector<uint8_t>>(path); }

// The rows of an oracle's table of cases (the cases.txt beside its
// screenshots): one row a line that is neither blank nor a comment ('#'
// first), split at its first `fields - 1` tabs, the last field keeping any
// further tabs; a line with fewer tabs gives a shorter row. Empty when the
// file cannot be read.
inline std::vector<std::vector<std::string>> readCaseTable(const std::string& path, size_t fields) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> row;
    size_t start = 0;
    for (size_t tab; row.size() + 1 < fields && (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      row.push_back(line.substr(start, tab - start));
    }
    row.push_back(line.substr(start));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Writes `bytes` to the file at `path`, replacing it (nothing when it cannot
// be created).
inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A path for a scratch file of this process: `name` in the temporary
// folder, after the process id, so that tests running at once (ctest -j, or
// two checkouts on one machine) never write each other's files.
inline std::string scratchPath(const std::string& name) {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr && *folder != 0 ? folder : "/tmp") + "/" + std::to_string(getpid()) + "-" + name;
}

// What a shell command wrote to its standard output, whether the shell
// started, and pclose's status (0 when the command exited with 0).
struct CommandResult {
  bool started = false;
  int status = -1;
  std::string output;
};

inline CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  result.started = true;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

// The standard output of a command that exited with 0; empty otherwise.
inline std::string commandOutput(const std::string& command) {
  CommandResult result = runCommand(command);
  return result.status == 0 ? result.output : std::string();
}

}  // namespace testio
