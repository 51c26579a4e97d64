#pragma once

// Charsets and charstrings of CFF and Type 1 programs as the engine reads
// them, in the text program_oracle.py writes for fontTools and t1disasm.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "font_test_support.h"
#include "fonts/cff_font_program.h"
#include "fonts/font_stream.h"
#include "fonts/type1_font_program.h"
#include "runtime/transient_heap.h"

namespace quorrin::fonts::testing {

inline std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The first line where two listings differ (and their sizes), or "".
inline std::string firstDifference(const std::vector<std::string>& want,
                                   const std::vector<std::string>& got) {
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "(none)";
    const std::string g = i < got.size() ? got[i] : "(none)";
    if (w != g) {
      return "line " + std::to_string(i) + " of " + std::to_string(want.size()) + "/" +
             std::to_string(got.size()) + ":\n  want " + w.substr(0, 200) + "\n  got  " +
             g.substr(0, 200);
    }
  }
  return "";
}

// "<glyph> <name or CID> <charstring hex>" for each glyph.
inline std::string cffTables(CffFontProgram& program) {
  TransientHeapMark mark(program.context().transientHeap());
  FontStream stream(program.source());
  const uint32_t glyphs = program.charStringsIndex().count;
  std::vector<std::string> labels(glyphs);
  if (program.isCidKeyed()) {
    for (uint32_t g = 0; g < glyphs; ++g) labels[g] = g == 0 ? "0" : "?";
    if (program.charset() != nullptr) {
      for (const CharsetRange* r = program.charset(); r->count != 0; ++r) {
        for (int32_t k = 0; k < r->count; ++k) {
          if (uint32_t(r->firstGlyph + k) < glyphs) labels[r->firstGlyph + k] = std::to_string(r->firstId + k);
        }
      }
    }
  } else if (const char* const* names = program.getGlyphNames()) {
    for (uint32_t g = 0; g < glyphs; ++g) labels[g] = names[g];
  }
  std::string out;
  static const char* const kHex = "0123456789abcdef";
  for (uint32_t g = 0; g < glyphs; ++g) {
    const CharstringLocation location = program.getCharstringLocation(stream, g);
    const uint8_t* bytes = program.readBytes(stream, location);
    out += std::to_string(g) + " " + labels[g] + " ";
    for (uint32_t i = 0; i < location.length; ++i) {
      out += kHex[bytes[i] >> 4];
      out += kHex[bytes[i] & 15];
    }
    out += "\n";
  }
  return out;
}

// A Type 1 charstring as t1disasm writes it: numbers and operator names.
inline std::string type1Tokens(const uint8_t* p, uint32_t n) {
  static const char* const kOperators[32] = {
      nullptr, "hstem", nullptr, "vstem", "vmoveto", "rlineto", "hlineto", "vlineto",
      "rrcurveto", "closepath", "callsubr", "return", nullptr, "hsbw", "endchar", nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, "rmoveto", "hmoveto", nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "vhcurveto", "hvcurveto"};
  auto escape = [](int op) -> std::string {
    switch (op) {
      case 0: return "dotsection";
      case 1: return "vstem3";
      case 2: return "hstem3";
      case 6: return "seac";
      case 7: return "sbw";
      case 12: return "div";
      case 16: return "callothersubr";
      case 17: return "pop";
      case 33: return "setcurrentpoint";
      default: return "UNKNOWN_12_" + std::to_string(op);
    }
  };
  std::string out;
  auto add = [&](const std::string& token) { out += (out.empty() ? "" : " ") + token; };
  for (uint32_t i = 0; i < n;) {
    const int v = p[i++];
    if (v >= 32 && v <= 246) {
      add(std::to_string(v - 139));
    } else if (v >= 247 && v <= 250) {
      add(std::to_string((v - 247) * 256 + (i < n ? p[i] : 0) + 108));
      ++i;
    } else if (v >= 251 && v <= 254) {
      add(std::to_string(-(v - 251) * 256 - (i < n ? p[i] : 0) - 108));
      ++i;
    } else if (v == 255) {
      uint32_t word = 0;
      for (int k = 0; k < 4; ++k) word = word << 8 | (i < n ? p[i++] : 0);
      add(std::to_string(static_cast<int32_t>(word)));
    } else if (v == 12) {
      add(escape(i < n ? p[i] : -1));
      ++i;
    } else {
      add(kOperators[v] != nullptr ? kOperators[v] : "UNKNOWN_" + std::to_string(v));
    }
  }
  return out;
}

// "<name> <tokens>" for each glyph and "subr <i> <tokens>" for each
// subroutine read.
inline std::string type1Tables(Type1FontProgram& program) {
  TransientHeapMark mark(program.context().transientHeap());
  FontStream stream(program.source());
  const char* const* names = program.getGlyphNames();
  std::string out;
  for (uint32_t g = 0; g < program.getGlyphCount(); ++g) {
    const CharstringLocation location = program.getCharstringLocation(stream, g);
    out += std::string(names[g]) + " " + type1Tokens(program.readBytes(stream, location), location.length) + "\n";
  }
  for (uint32_t s = 0; s < program.subrCount(); ++s) {
    const CharstringLocation location = program.getLocalSubrLocation(stream, program.fontDicts()[0], s);
    if (location.length == 0) continue;
    out += "subr " + std::to_string(s) + " " +
           type1Tokens(program.readLocalSubrBytes(stream, location), location.length) + "\n";
  }
  return out;
}

// The first line of `want` missing from `got` (both sorted), or "".
inline std::string firstMissing(const std::vector<std::string>& want,
                                const std::vector<std::string>& got) {
  for (const std::string& line : want) {
    if (!std::binary_search(got.begin(), got.end(), line)) return "missing " + line.substr(0, 200);
  }
  return "";
}

// The differences between the engine's tables of `program` (a CFF or Type
// 1 program over the bytes of `file`) and the oracle's; "" when equal.
// t1disasm loses its way in the charstrings of some fonts and stops
// writing them (P052-Italic after 455 of its 855 glyphs, where FreeType
// reads them all as the engine does): of Type 1 programs every entry it
// writes must be the engine's.
inline std::string compareProgramTables(CffFontProgram& program, const std::string& file) {
  const bool type1 = program.charstringType() == 1;
  const std::string oracle = runScript("program_oracle.py", std::string(type1 ? "t1" : "cff") + " '" + file + "'");
  if (oracle.empty()) return "the oracle read nothing";
  if (type1) {
    return firstMissing(sortedLines(oracle),
                        sortedLines(type1Tables(static_cast<Type1FontProgram&>(program))));
  }
  return firstDifference(sortedLines(oracle), sortedLines(cffTables(program)));
}

}  // namespace quorrin::fonts::testing
