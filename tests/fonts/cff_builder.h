#pragma once

// Builds small bare CFF fonts for the tests: one font, Type 2 charstrings,
// the predefined charset 0 unless the Top DICT names another.

#include <cstdint>
#include <string>
#include <vector>

namespace quorrin::fonts::testing {

// Charstring and DICT bytes.
inline std::string num(int v) {  // any 16-bit integer
  std::string s = "\x1c";
  s += static_cast<char>((v >> 8) & 0xff);
  s += static_cast<char>(v & 0xff);
  return s;
}
inline std::string dictInt(int32_t v) {  // a 5-byte DICT integer
  std::string s = "\x1d";
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
  return s;
}
inline std::string op(int b) { return std::string(1, static_cast<char>(b)); }
inline std::string esc(int b) { return std::string("\x0c") + static_cast<char>(b); }

struct CffBuilder {
  std::vector<std::string> strings;
  std::vector<std::string> globalSubrs;
  std::vector<std::string> localSubrs;
  std::vector<std::string> charStrings{op(14)};  // .notdef: endchar
  std::string topDict;      // extra Top DICT operators
  std::string privateDict;  // Private DICT operators (Subrs is added)
  std::string trailer;      // bytes after the Private DICT and Subrs

  static std::string index(const std::vector<std::string>& items) {
    std::string s;
    s += static_cast<char>(items.size() >> 8);
    s += static_cast<char>(items.size() & 0xff);
    if (items.empty()) return s;
    s += '\x04';
    uint32_t offset = 1;
    auto put = [&](uint32_t v) {
      for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
    };
    put(offset);
    for (const std::string& item : items) put(offset += static_cast<uint32_t>(item.size()));
    for (const std::string& item : items) s += item;
    return s;
  }

  std::vector<uint8_t> build() const {
    std::string header("\x01\x00\x04\x04", 4);
    std::string names = index({"Test"});
    std::string stringIndex = index(strings);
    std::string globals = index(globalSubrs);
    std::string charIndex = index(charStrings);
    std::string privateBytes = privateDict;
    if (!localSubrs.empty()) {
      privateBytes += dictInt(static_cast<int32_t>(privateBytes.size() + 6)) + op(19);
    }
    // The Top DICT has fixed-width offsets, so its size is known first.
    size_t topSize = topDict.size() + 6 + 11;
    size_t topIndexSize = 2 + 1 + 8 + topSize;
    size_t charOffset =
        header.size() + names.size() + topIndexSize + stringIndex.size() + globals.size();
    size_t privateOffset = charOffset + charIndex.size();
    std::string top = topDict + dictInt(static_cast<int32_t>(charOffset)) + op(17) +
                      dictInt(static_cast<int32_t>(privateBytes.size())) +
                      dictInt(static_cast<int32_t>(privateOffset)) + op(18);
    std::string data = header + names + index({top}) + stringIndex + globals + charIndex +
                       privateBytes + (localSubrs.empty() ? "" : index(localSubrs)) + trailer;
    return std::vector<uint8_t>(data.begin(), data.end());
  }
};

}  // namespace quorrin::fonts::testing
