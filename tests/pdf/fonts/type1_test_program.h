#pragma once

// A Type 1 font program for the tests: the PDF font layer builds the real one
// (its parser is not part of the font engine), so this stand-in parses just
// enough of a PFA or PFB file to hand decrypted charstrings and subroutines
// to the charstring interpreter the way that program does.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pdf/fonts/cff_font_program.h"
#include "pdf/fonts/font_tables.h"
#include "runtime/error_record.h"

namespace quorrin::fonts::testing {

class Type1TestProgram final : public CffFontProgram {
 public:
  // `file` is a PFA or PFB font; `lenIV` overrides the font's own value when
  // not 4 (re-encoded charstrings).
  Type1TestProgram(AppContext& context, pdf::BlockSource& source, const std::vector<uint8_t>& file)
      : CffFontProgram(context, source, 1) {
    parse(file);
    m_charStrings.count = static_cast<uint32_t>(m_glyphs.size());
    m_dicts[0].subrs.count = static_cast<uint32_t>(m_subrs.size());
  }

  const uint8_t* readBytes(FontStream&, CharstringLocation location) override {
    return bytesAt(location);
  }
  const uint8_t* readLocalSubrBytes(FontStream&, CharstringLocation location) override {
    return bytesAt(location);
  }
  CharstringLocation getCharstringLocation(FontStream&, uint32_t glyph) override {
    if (glyph >= m_glyphs.size()) raiseMalformedData();
    return {int64_t{glyph}, static_cast<uint32_t>(m_glyphs[glyph].second.size())};
  }
  CharstringLocation getGlobalSubrLocation(FontStream&, uint32_t) override {
    raiseMalformedData();
  }
  CharstringLocation getLocalSubrLocation(FontStream&, const CffPrivateDict&,
                                          uint32_t index) override {
    if (index >= m_subrs.size()) raiseMalformedData();
    return {kSubrFlag + int64_t{index}, static_cast<uint32_t>(m_subrs[index].size())};
  }
  uint32_t glyphForStandardCode(uint32_t code) const override {
    if (code < 32 || code > 251) return 0;
    const char* name = kStandardStrings[kStandardEncodingSids[code]];
    for (size_t g = 0; g < m_glyphs.size(); ++g) {
      if (m_glyphs[g].first == name) return static_cast<uint32_t>(g);
    }
    return 0;
  }
  uint32_t getGlyphCount() const override { return static_cast<uint32_t>(m_glyphs.size()); }
  const std::string& glyphName(uint32_t g) const { return m_glyphs[g].first; }
  int lenIV() const { return m_lenIV; }

  // The eexec or charstring encryption of `plain` with key `r`, `prefix`
  // random-like bytes first (the inverse of decrypt, for making fixtures).
  static std::vector<uint8_t> encrypt(const std::vector<uint8_t>& plain, uint16_t r, int prefix) {
    std::vector<uint8_t> input(static_cast<size_t>(prefix), 0x5a);
    input.insert(input.end(), plain.begin(), plain.end());
    std::vector<uint8_t> out;
    for (uint8_t p : input) {
      uint8_t c = static_cast<uint8_t>(p ^ (r >> 8));
      r = static_cast<uint16_t>((c + r) * 52845u + 22719u);  // unsigned: the product passes INT_MAX
      out.push_back(c);
    }
    return out;
  }

 private:
  static constexpr int64_t kSubrFlag = int64_t{1} << 40;

  const uint8_t* bytesAt(CharstringLocation location) const {
    if (location.offset >= kSubrFlag) {
      return m_subrs[static_cast<size_t>(location.offset - kSubrFlag)].data();
    }
    return m_glyphs[static_cast<size_t>(location.offset)].second.data();
  }

  static std::vector<uint8_t> decrypt(const uint8_t* data, size_t n, uint16_t r, int skip) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < n; ++i) {
      uint8_t c = data[i];
      uint8_t p = static_cast<uint8_t>(c ^ (r >> 8));
      r = static_cast<uint16_t>((c + r) * 52845u + 22719u);  // unsigned: the product passes INT_MAX
      if (static_cast<int>(i) >= skip) out.push_back(p);
    }
    return out;
  }

  void parse(const std::vector<uint8_t>& file) {
    std::vector<uint8_t> text;
    if (!file.empty() && file[0] == 0x80) {  // PFB segments
      for (size_t at = 0; at + 6 <= file.size() && file[at] == 0x80 && file[at + 1] != 3;) {
        size_t length = file[at + 2] | file[at + 3] << 8 | file[at + 4] << 16 |
                        static_cast<size_t>(file[at + 5]) << 24;
        length = std::min(length, file.size() - (at + 6));  // a cut file keeps what it has
        text.insert(text.end(), file.begin() + static_cast<long>(at + 6),
                    file.begin() + static_cast<long>(at + 6 + length));
        at += 6 + length;
      }
    } else {
      text = file;
    }
    std::string clear(text.begin(), text.end());
    size_t eexec = clear.find("eexec");
    if (eexec == std::string::npos) raiseMalformedData();
    size_t start = eexec + 5;
    while (start < text.size() && (text[start] == '\r' || text[start] == '\n' || text[start] == ' ')) {
      ++start;
    }
    std::vector<uint8_t> cipher(text.begin() + static_cast<long>(start), text.end());
    if (cipher.size() >= 4 && std::isxdigit(cipher[0]) && std::isxdigit(cipher[1]) &&
        std::isxdigit(cipher[2]) && std::isxdigit(cipher[3])) {
      std::vector<uint8_t> binary;
      int high = -1;
      for (uint8_t c : cipher) {
        if (!std::isxdigit(c)) continue;
        int v = std::isdigit(c) ? c - '0' : (std::tolower(c) - 'a' + 10);
        if (high < 0) {
          high = v;
        } else {
          binary.push_back(static_cast<uint8_t>(high << 4 | v));
          high = -1;
        }
      }
      cipher = binary;
    }
    std::vector<uint8_t> plain = decrypt(cipher.data(), cipher.size(), 55665, 4);
    std::string p(plain.begin(), plain.end());
    size_t iv = p.find("/lenIV");
    if (iv != std::string::npos) m_lenIV = std::atoi(p.c_str() + iv + 6);
    // Entries "dup <i> <n> RD <bytes>" and "/<name> <n> RD <bytes>"; an entry
    // cut short by the end of the data ends the parse.
    auto readEntry = [&](size_t& at, size_t count, std::vector<uint8_t>* bytes) {
      while (at < p.size() && p[at] == ' ') ++at;
      const size_t token = p.find(' ', at);  // RD or -|
      if (token == std::string::npos || count > p.size() - (token + 1)) return false;
      at = token + 1;
      if (m_lenIV < 0) {
        bytes->assign(plain.begin() + static_cast<long>(at), plain.begin() + static_cast<long>(at + count));
      } else {
        *bytes = decrypt(plain.data() + at, count, 4330, m_lenIV);
      }
      at += count;
      return true;
    };
    size_t subrs = p.find("/Subrs");
    size_t charStrings = p.find("/CharStrings");
    if (subrs != std::string::npos && subrs < charStrings) {
      size_t at = subrs;
      // Every entry takes bytes of the data: a larger count is not believed.
      const long declared = std::strtol(p.c_str() + subrs + 6, nullptr, 10);
      m_subrs.resize(std::min(static_cast<size_t>(std::max(declared, 0L)), p.size()));
      while ((at = p.find("dup ", at)) != std::string::npos && at < charStrings) {
        char* end;
        long index = std::strtol(p.c_str() + at + 4, &end, 10);
        long count = std::strtol(end, &end, 10);
        size_t position = static_cast<size_t>(end - p.c_str());
        std::vector<uint8_t> bytes;
        if (count < 0 || !readEntry(position, static_cast<size_t>(count), &bytes)) break;
        if (index >= 0 && static_cast<size_t>(index) < m_subrs.size()) m_subrs[static_cast<size_t>(index)] = bytes;
        at = position;
      }
    }
    size_t at = charStrings == std::string::npos ? std::string::npos : p.find("begin", charStrings);
    while (at != std::string::npos && (at = p.find('/', at)) != std::string::npos) {
      size_t nameEnd = p.find_first_of(" \r\n", at);
      if (nameEnd == std::string::npos) break;
      std::string name = p.substr(at + 1, nameEnd - at - 1);
      char* end;
      long count = std::strtol(p.c_str() + nameEnd, &end, 10);
      if (end == p.c_str() + nameEnd || count <= 0) break;
      size_t position = static_cast<size_t>(end - p.c_str());
      std::vector<uint8_t> bytes;
      if (!readEntry(position, static_cast<size_t>(count), &bytes)) break;
      m_glyphs.push_back({name, bytes});
      at = position;
    }
    // Glyph 0 is .notdef.
    for (size_t g = 1; g < m_glyphs.size(); ++g) {
      if (m_glyphs[g].first == ".notdef") std::swap(m_glyphs[0], m_glyphs[g]);
    }
  }

  std::vector<std::pair<std::string, std::vector<uint8_t>>> m_glyphs;
  std::vector<std::vector<uint8_t>> m_subrs;
  int m_lenIV = 4;
};

}  // namespace quorrin::fonts::testing
