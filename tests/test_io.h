#pragma once

// Whole files read into memory and the independent tools run through the
// shell: the one copy that the tests of every area, the benchmarks and the
// fuzz targets share. It uses no test framework, so that the benchmarks and
// fuzz targets can include it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ios>
#include <string>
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

}  // namespace testio
