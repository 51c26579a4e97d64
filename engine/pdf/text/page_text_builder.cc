#include "pdf/text/page_text_builder.h"

#include <algorithm>
#include <cmath>

#include "pdf/content/text_range_sink.h"
#include "pdf/text/reading_order.h"

namespace quorrin::pdf::text {

namespace {

// A gap of more font sizes than this between two characters of a baseline
// parts two columns.
constexpr float kColumnGap = 5;

bool isSpace(uint32_t c) { return c == 0x20 || isNonSpaceChar(c) == 0; }

bool isLowercaseStart(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7); }

}  // namespace

bool PageTextBuilder::beginRun(float dx, float dy, float size) {
  if (++m_runs > kMaxRuns) return false;
  m_dx = dx;
  m_dy = dy;
  m_size = size;
  return true;
}

bool PageTextBuilder::addRegion(const FloatRect& box) {
  if (++m_regions > kMaxRegions) return false;
  m_lines.regions.push_back(box);
  closeLine();
  return true;
}

void PageTextBuilder::extendLine(float x, float y) {
  if (!m_open) return;
  PageChar& last = m_lines.lines.back().chars.back();
  last.x1 = x;
  last.y1 = y;
}

void PageTextBuilder::closeLine() {
  m_open = false;
  m_pendingSpace = false;
}

PageTextBuilder::Relation PageTextBuilder::classifyRun(const PageChar& c) const {
  if (!m_open) return Relation::kNewLine;
  const TextLine& line = m_lines.lines.back();
  if (line.dx * m_dx + line.dy * m_dy < 0.95f) return Relation::kNewLine;
  const PageChar& first = line.chars.front();
  const PageChar& last = line.chars.back();
  const float size = std::max(line.size, m_size);
  const float across = (c.x0 - first.x0) * -line.dy + (c.y0 - first.y0) * line.dx;
  if (std::fabs(across) > 0.5f * size) return Relation::kNewLine;
  const float gap = (c.x0 - last.x1) * line.dx + (c.y0 - last.y1) * line.dy;
  if (c.codePoint == last.codePoint) {
    const float shift = (c.x0 - last.x0) * line.dx + (c.y0 - last.y0) * line.dy;
    if (std::fabs(shift) < 0.1f * size) return Relation::kDuplicate;
  }
  if (gap < -0.5f * size || gap > kColumnGap * size) return Relation::kNewLine;
  return gap > 0.1f * size ? Relation::kSpaced : Relation::kSameLine;
}

void PageTextBuilder::addChar(uint32_t codePoint, float x0, float y0, float x1, float y1,
                              const ContentLocation& location) {
  if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)) return;
  if (isSpace(codePoint)) {
    if (m_open) m_pendingSpace = true;
    return;
  }
  const PageChar c{codePoint, x0, y0, x1, y1, location};
  const Relation relation = classifyRun(c);
  if (relation == Relation::kDuplicate) return;
  if (relation == Relation::kNewLine) {
    TextLine line;
    line.dx = m_dx;
    line.dy = m_dy;
    line.size = m_size;
    m_lines.lines.push_back(std::move(line));
    m_open = true;
  } else {
    TextLine& line = m_lines.lines.back();
    // A large first letter does not set the size of the line it starts.
    if (line.chars.size() <= 12 && line.size > 1.9f * m_size) line.size = m_size;
    const PageChar& last = line.chars.back();
    if ((relation == Relation::kSpaced || m_pendingSpace) &&
        !(isNoSpaceChar(last.codePoint) && isNoSpaceChar(codePoint))) {
      ContentLocation between = last.location;
      between.part = 1;
      line.chars.push_back(PageChar{0x20, last.x1, last.y1, x0, y0, between});
    }
  }
  m_pendingSpace = false;
  m_lines.lines.back().chars.push_back(c);
}

void PageTextBuilder::joinHyphens() {
  std::vector<TextLine>& lines = m_lines.lines;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    TextLine& line = lines[i];
    const TextLine& next = lines[i + 1];
    const uint32_t end = line.chars.back().codePoint;
    line.hyphenJoined = next.block == line.block && line.chars.size() > 1 && isDashChar(end) &&
                        !isSpace(line.chars[line.chars.size() - 2].codePoint) &&
                        isLowercaseStart(next.chars.front().codePoint);
  }
}

PageLines PageTextBuilder::finish() {
  closeLine();
  joinBlocks(m_lines.lines);
  orderBlocks(m_lines.lines);
  joinHyphens();
  return std::move(m_lines);
}

}  // namespace quorrin::pdf::text
