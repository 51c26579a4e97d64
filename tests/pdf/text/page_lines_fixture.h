#pragma once

// Page lines made from strings for tests: one line per string, characters
// 10 units wide on baselines 20 units apart, each at its own location
// (operation = line + 1, glyph = index in the line).

#include <string>
#include <vector>

#include "pdf/text/page_lines.h"
#include "pdf/text/text_range_job.h"
#include "runtime/app_context.h"
#include "runtime/host_clock.h"
#include "text/text_encoding.h"

namespace quorrin::pdf::text::testing {

inline PageLines linesOf(const std::vector<std::string>& texts) {
  PageLines page;
  for (size_t l = 0; l < texts.size(); ++l) {
    TextLine line;
    line.size = 10;
    line.block = 0;
    const float y = 700 - 20.0f * static_cast<float>(l);
    int32_t at = 0;
    uint32_t index = 0;
    const std::string& text = texts[l];
    for (;;) {
      const int32_t c = mtext::cts::nextUtf8(text.data(), &at, static_cast<int32_t>(text.size()));
      if (c < 0) break;
      const float x = 10.0f * static_cast<float>(index);
      PageChar ch{static_cast<uint32_t>(c), x, y, x + 10, y};
      ch.location.operation = static_cast<uint32_t>(l + 1);
      ch.location.glyph = index++;
      line.chars.push_back(ch);
    }
    page.lines.push_back(std::move(line));
  }
  return page;
}

// The text of `pages` (which must outlive the lookup), each page taking
// two text-job slices of work to build.
inline PageTextLookup slowPages(AppContext& context, const std::vector<PageLines>& pages) {
  return [&context, &pages](int32_t page) {
    const int64_t until = hostClockTicks() + 2 * kTextJobSlice;
    while (hostClockTicks() < until) context.scheduler().chargeWork(CooperativeScheduler::kWorkSlice / 8);
    return newCounted<CachedPageText>(context, pages[static_cast<size_t>(page)]);
  };
}

}  // namespace quorrin::pdf::text::testing
