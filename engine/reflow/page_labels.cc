#include "reflow/page_labels.h"

#include <algorithm>
#include <cmath>

#include "foundation/string.h"

namespace pxf {

namespace {

constexpr float kTopBaseline = 15;
constexpr float kBaselineRaise = 4;

}  // namespace

std::vector<int32_t> labelledPages(double beginning, double end, bool firstScreen) {
  std::vector<int32_t> pages;
  if (!std::isfinite(beginning) || !std::isfinite(end)) return pages;
  auto first = static_cast<int64_t>(beginning);
  const auto last = static_cast<int64_t>(end);
  if (firstScreen || beginning == std::floor(beginning)) --first;
  for (int64_t page = last; page > first; --page) pages.push_back(static_cast<int32_t>(page));
  return pages;
}

std::vector<mrend::PageName> pageNumberLabels(double beginning, double end, bool firstScreen, PageLabelSource& source) {
  std::vector<mrend::PageName> labels;
  for (const int32_t page : labelledPages(beginning, end, firstScreen)) {
    const uft::Value name = source.pageName(page);
    LabelLine line;
    if (name.isNull() || !source.layOut(name, &line)) continue;
    float x = 0;
    float originY = 0;
    if (!source.pageStart(page, line.width, &x, &originY)) continue;
    const float y = std::min(std::max(originY, kTopBaseline), source.viewportHeight() - 1) - kBaselineRaise;
    if (!labels.empty() && labels.back().x == x && labels.back().y == y) continue;
    mrend::PageName label;
    label.x = x;
    label.y = y;
    label.line = line.line;
    label.name = uft::String::fromCString("");
    label.boxX0 = line.x0;
    label.boxY0 = line.y0;
    label.boxX1 = line.width;
    label.boxY1 = line.y1;
    labels.push_back(label);
  }
  return labels;
}

}  // namespace pxf
