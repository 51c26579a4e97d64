#pragma once

// Runs made from code points for the text tests.

#include <cstdint>
#include <vector>

#include "text/text_run.h"

namespace mtext::cts {

// A run on the heap client holding one character item per code point, tags
// counting from 0.
inline TextRun* runOfCodes(const std::vector<int32_t>& codes, int32_t paragraphLevel = 0) {
  int32_t status = 0;
  TextRun* run = TextRun::create(heapClient(), &status, paragraphLevel);
  TextRun::appendText(run, codes.data(), 0, static_cast<int32_t>(codes.size()), nextUtf32, 0);
  return run;
}

inline std::vector<int32_t> itemCodes(const TextRun* run) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < TextRun::itemCount(run); ++i) out.push_back(TextRun::itemCode(run, i));
  return out;
}

}  // namespace mtext::cts
