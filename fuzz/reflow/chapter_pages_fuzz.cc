// Chapter bytes read as XHTML, expanded, laid out into small pages and each
// of the first pages painted.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../../tests/arearender/view_request.h"
#include "reflow/laid_out_chapter.h"
#include "runtime/app_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int32_t kWidth = 64;
  constexpr int32_t kHeight = 48;
  constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};
  pxf::LaidOutChapter chapter(kWidth, kHeight, quorrin::defaultAppContext());
  if (!chapter.load(reinterpret_cast<const char*>(data), size, uft::Value())) return 0;
  std::vector<uint8_t> rgb(size_t(kWidth * kHeight * 3));
  for (int32_t page = 0; page < chapter.pageCount() && page < 3; ++page) {
    chapter.paint(page, kIdentity, mrend::test::viewRequest(1, 3, kWidth, kHeight, rgb.data()));
  }
  return 0;
}
