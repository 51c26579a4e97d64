#pragma once

// The one-page files the painting tests open: a square page whose content
// stream and resources a test gives.

#include <string>
#include <vector>

#include "../../test_pdf_file.h"
#include "../store/pdf_test_support.h"

namespace quorrin::pdf::render {

// A file of one `side` x `side` page whose content is `content`, with
// `resources` (a dictionary body), objects 4.. of `extra` and more entries
// of the page dictionary in `pageEntries`.
inline std::string squarePageFile(int side, const std::string& content, const std::string& resources,
                                  const std::vector<std::string>& extra, const std::string& pageEntries = "") {
  store::testing::PdfBuilder pdf;
  pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(side) + " " + std::to_string(side) +
                    "] /Contents " + std::to_string(4 + extra.size()) + " 0 R /Resources << " + resources + " >> " +
                    pageEntries + " >>");
  for (size_t i = 0; i < extra.size(); ++i) pdf.object(static_cast<int>(4 + i), extra[i]);
  pdf.object(static_cast<int>(4 + extra.size()), testpdf::streamObject("", content));
  return pdf.classic("/Root 1 0 R");
}

}  // namespace quorrin::pdf::render
