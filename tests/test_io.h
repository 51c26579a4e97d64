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
#include <filesystem>
#include <fstream>
#include <ios>
#include <string>
#include <system_error>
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

// The folder of this process's scratch files: made in the temporary folder
// on first use, under a name of its own, so that tests running at once
// (ctest -j, or two checkouts on one machine) never write each other's
// files, and removed with everything in it when the process exits, so that
// test runs leave nothing behind. A forked child that exits normally leaves
// it to its parent. Where no folder can be made, names go into the temporary
// folder itself after the process id.
class ScratchFolder {
 public:
  ScratchFolder() : m_owner(getpid()) {
    const char* temporary = std::getenv("TMPDIR");
    const std::string parent = temporary != nullptr && *temporary != 0 ? temporary : "/tmp";
    std::string pattern = parent + "/bookengine-tests-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
      m_folder = pattern;
      m_prefix = pattern + "/";
    } else {
      m_prefix = parent + "/" + std::to_string(m_owner) + "-";
    }
  }
  ~ScratchFolder() {
    if (m_folder.empty() || getpid() != m_owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string pathOf(const std::string& name) const { return m_prefix + name; }

 private:
  pid_t m_owner;
  std::string m_folder;
  std::string m_prefix;
};

// A path for a scratch file `name` of this process.
inline std::string scratchPath(const std::string& name) {
  static const ScratchFolder folder;
  return folder.pathOf(name);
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
