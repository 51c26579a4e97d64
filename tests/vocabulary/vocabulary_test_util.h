#pragma once

// Helpers of the vocabulary tests: texts of Values and the fixture of the
// published name lists (tests/data/vocabulary/name_lists.txt, written by
// extract_name_lists.py).

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../test_value_text.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace xda {
namespace test {

using testtext::textOf;

inline uft::Value atom(const char* text) { return uft::String::atomFromCString(text); }

inline std::string fixturePath(const char* name) {
  return std::string(BOOKENGINE_TEST_DATA) + "/vocabulary/" + name;
}

// What the engine adds to the published lists, in their form: svg:switch
// in a reserved record, with its rules, and the SVG test attributes it
// reads from its children; the properties that let a word break inside
// itself; the XHTML sectioning and grouping elements of
// HTML5 books in reserved records, for their built-in block styles. A
// record line takes the place of the listed record of its index; other
// lines come after the listed ones.
inline const std::vector<std::string>& nameListAdditions() {
  static const std::vector<std::string> kAdditions = {
      "record 328 xhtml section http://www.w3.org/1999/xhtml 0x2 -",
      "record 329 xhtml article http://www.w3.org/1999/xhtml 0x2 -",
      "record 330 xhtml aside http://www.w3.org/1999/xhtml 0x2 -",
      "record 331 xhtml nav http://www.w3.org/1999/xhtml 0x2 -",
      "record 332 xhtml header http://www.w3.org/1999/xhtml 0x2 -",
      "record 333 xhtml footer http://www.w3.org/1999/xhtml 0x2 -",
      "record 334 xhtml main http://www.w3.org/1999/xhtml 0x2 -",
      "record 335 xhtml hgroup http://www.w3.org/1999/xhtml 0x2 -",
      "record 336 xhtml figure http://www.w3.org/1999/xhtml 0x2 -",
      "record 337 xhtml figcaption http://www.w3.org/1999/xhtml 0x2 -",
      "record 338 xhtml details http://www.w3.org/1999/xhtml 0x2 -",
      "record 339 xhtml summary http://www.w3.org/1999/xhtml 0x2 -",
      "record 340 svg symbol http://www.w3.org/2000/svg 0x1 -",
      "rule 340 5 5 257 0x4 17",
      "record 382 svg switch http://www.w3.org/2000/svg 0x1 -",
      "rule 382 5 5 257 0x5 17",
      "rule 382 6 6 257 0x5 17",
      "config 386 - requiredFeatures - string 0x2 0x1 -",
      "config 387 - requiredExtensions - string 0x2 0x1 -",
      "config 388 - systemLanguage - string 0x2 0x1 -",
      "config 389 - overflow-wrap - atom 0x4300 0x1 -",
      "config 390 - word-break - atom 0x4300 0x1 -",
  };
  return kAdditions;
}

// The lines of the name-list fixture that start with kind ("record",
// "rule", "config"), split at blanks, with the engine's additions.
inline std::vector<std::vector<std::string>> nameListLines(const std::string& kind) {
  std::ifstream in(fixturePath("name_lists.txt"));
  std::vector<std::vector<std::string>> lines;
  auto split = [](const std::string& line) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string field; fields >> field;) words.push_back(field);
    return words;
  };
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> words = split(line);
    if (!words.empty() && words[0] == kind) lines.push_back(words);
  }
  for (const std::string& addition : nameListAdditions()) {
    std::vector<std::string> words = split(addition);
    if (words[0] != kind) continue;
    bool replaced = false;
    for (auto& listed : lines) {
      if (kind == "record" && listed[1] == words[1]) {
        listed = words;
        replaced = true;
      }
    }
    if (!replaced) lines.push_back(words);
  }
  return lines;
}

}  // namespace test
}  // namespace xda
