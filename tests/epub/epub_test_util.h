/*
 * Converts between the engine's byte and string types and std::string, so that tests can compare
 * results with plain literals, and wraps the shell, temporary folders and hashing. The functions
 * keep no state between calls.
 */
#pragma once

// Helpers of the EPUB tests: files, commands and digests.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../test_io.h"
#include "platform/crypto_provider.h"
#include "platform/data_string.h"

namespace epub_test {

using testio::readFile;

inline dp::Data dataOf(const std::string& bytes) { return dp::Data(bytes.data(), bytes.size()); }

inline std::string textOf(const dp::Data& data) {
  size_t length = 0;
  const uint8_t* bytes = data.data(&length);
  return bytes == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(bytes), length);
}

inline std::string textOf(const dp::String& text) {
  // A null string reads as "<null>", which keeps it apart from an empty one in an expectation.
  return text.isNull() ? std::string("<null>") : std::string(text.data(), text.length());
}

// The standard output of a shell command.
inline std::string runCommand(const std::string& command) { return testio::runCommand(command).output; }

// A new empty folder under the temporary folder.
inline std::string makeTempFolder() {
  char name[] = "/tmp/epub_test_XXXXXX";
  // mkdtemp writes the chosen name into the array, so it must be writable and is copied before it
  // goes out of scope. On failure the result is empty.
  const char* made = mkdtemp(name);
  return made == nullptr ? std::string() : std::string(made);
}

inline std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  // An empty part between separators is kept but not one after the last: "a,,b," gives "a", "" and
  // "b".
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// Lower-case hexadecimal SHA-1 of bytes.
inline std::string sha1Hex(const dp::Data& bytes) {
  dp::Digest* digest = dp::getStaticCryptoProvider()->createDigest(0);
  digest->update(bytes);
  dp::Data sum = digest->finish();
  digest->release();
  std::string hex;
  size_t length = 0;
  const uint8_t* p = sum.data(&length);
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < length; ++i) {
    // High half first: the byte 0x1c adds "1", then "c".
    hex += kDigits[p[i] >> 4];
    hex += kDigits[p[i] & 15];
  }
  return hex;
}

inline std::string testSourcePath(const char* name) {
  return std::string(BOOKENGINE_TEST_DATA) + "/../epub/" + name;
}

}  // namespace epub_test
