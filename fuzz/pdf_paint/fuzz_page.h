#pragma once

// Builds the one-page PDF files the painting fuzz targets paint.

#include <cstddef>
#include <string>
#include <string_view>

#include "../../tests/test_pdf_file.h"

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

// Files of the objects, numbered from 1, the first the catalog.
using testpdf::pdfFile;

}  // namespace quorrin::pdf::fuzz
