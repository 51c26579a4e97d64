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

// Stream objects, and files of objects numbered from 1 (the first the
// catalog).
using testpdf::pdfFile;
using testpdf::streamObject;

}  // namespace quorrin::pdf::fuzz
