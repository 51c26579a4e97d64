#pragma once

// Builds the one-page PDF files the painting fuzz targets paint.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quorrin::pdf::fuzz {

// An input split at the first `mark`: the content stream before it and the
// bytes after it (empty without a mark).
struct MarkedInput {
  std::string_view content;
  std::string_view payload;
};
inline MarkedInput splitAtMark(std::string_view input, std::string_view mark) {
  const size_t at = input.find(mark);
  if (at == std::string_view::npos) return {input, {}};
  return {input.substr(0, at), input.substr(at + mark.size())};
}

// A stream object of `dictionary` entries and `data`.
inline std::string streamObject(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A file of `objects` numbered from 1 (the first the catalog) with a
// cross-reference table.
inline std::string pdfFile(const std::vector<std::string>& objects) {
  std::string file = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (const std::string& object : objects) {
    offsets.push_back(file.size());
    file += std::to_string(offsets.size()) + " 0 obj\n" + object + "\nendobj\n";
  }
  const size_t xref = file.size();
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    file += line;
  }
  return file + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
}

}  // namespace quorrin::pdf::fuzz
