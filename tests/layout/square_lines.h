#pragma once

// The stand-in text engine's lines: every glyph one em square, lines break
// at spaces (a word wider than the line stands alone on it).

#include <string>
#include <vector>

namespace layout {
namespace test {

inline std::vector<std::string> squareLines(const std::string& text, float width, float em) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    const size_t space = text.find(' ', at);
    const std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
    at = space == std::string::npos ? text.size() : space + 1;
    if (word.empty()) continue;
    const std::string joined = line.empty() ? word : line + " " + word;
    if (!line.empty() && static_cast<float>(joined.size()) * em > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = joined;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace test
}  // namespace layout
