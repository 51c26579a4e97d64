#pragma once

// Small PDF files and stream objects written from their text, for the
// tests, fuzz targets and benchmarks that need a whole file around a few
// objects.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace testpdf {

// A stream object of `dictionary` entries and `data`.
inline std::string streamObject(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A file of `objects` numbered from 1 (the first the catalog) with a
// classic cross-reference table and a trailer naming the catalog; `version`
// goes in the header line.
inline std::string pdfFile(const std::vector<std::string>& objects, const char* version = "1.4") {
  std::string file = std::string("%PDF-") + version + "\n";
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

}  // namespace testpdf
