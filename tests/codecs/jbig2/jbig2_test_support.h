#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../test_io.h"
#include "codecs/jbig2/jbig2_decoder.h"
#include "codecs/jbig2/jbig2_memory.h"
#include "runtime/app_context.h"

namespace quorrin::jbig2::test {

inline std::vector<uint8_t> readFile(const std::string& path) { return testio::readFileBytes(path); }

// A decoded page in the output layout: packed rows, 0 = black.
struct DecodedPage {
  int status = -1;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rows;
};

// Runs JBIG2DecodeStream inside a scope of the default context and copies the
// result out; frees the globals it hands back.
inline DecodedPage decodeStream(const std::vector<uint8_t>& globals,
                                const std::vector<uint8_t>& page) {
  DecodedPage result;
  AppContext& context = defaultAppContext();
  JBIG2AllocationScope scope(context);
  JBIG2Segment** segments = nullptr;
  uint32_t count = 0;
  uint8_t* bitmap = nullptr;
  result.status = JBIG2DecodeStream(globals.empty() ? nullptr : globals.data(),
                                    static_cast<uint32_t>(globals.size()), page.data(),
                                    static_cast<uint32_t>(page.size()), 0, &segments, &count,
                                    &bitmap, &result.width, &result.height);
  JBIG2FreeSegments(segments, count);
  if (result.status == 0) {
    size_t size = size_t(result.height) * ((size_t(result.width) + 7) / 8);
    result.rows.assign(bitmap, bitmap + size);
    context.memory().free(bitmap);
  }
  return result;
}

}  // namespace quorrin::jbig2::test
