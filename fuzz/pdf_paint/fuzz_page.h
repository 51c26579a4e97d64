#pragma once

// Builds the one-page PDF files the page fuzz targets paint or read, and
// runs them over an opened store.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../../tests/test_pdf_file.h"
#include "../pdf/pdf_fuzz_support.h"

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

// A file of one page: the catalog (object 1), the page tree (2), the page
// (3) with `pageEntries` after its parent, then `objects` numbered from 4.
inline std::string onePageFile(const std::string& pageEntries, std::vector<std::string> objects) {
  objects.insert(objects.begin(), {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R " + pageEntries + " >>"});
  return pdfFile(objects);
}

// Turns the fuzzer's bytes into a file with `build` (a function of the
// input as text) and runs `body(store)` once the file's structure is open.
// Inputs longer than kMaxFileSize are skipped, and so are files that grow
// past it.
template <typename Build, typename Body>
void withPageFile(const uint8_t* data, size_t size, Build build, Body body) {
  if (size > kMaxFileSize) return;
  const std::string file = build(std::string_view(reinterpret_cast<const char*>(data), size));
  withStore(reinterpret_cast<const uint8_t*>(file.data()), file.size(), false, [&body](store::Store& store) {
    store.openFileStructure();
    body(store);
  });
}

}  // namespace quorrin::pdf::fuzz
