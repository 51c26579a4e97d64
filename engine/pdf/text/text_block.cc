#include "pdf/text/text_block.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "pdf/content/text_range_sink.h"
#include "pdf/text/run_text_counts.h"

namespace quorrin::pdf::text {

namespace {

// Marks that end a sentence, mark list items, end a clause, or open a line
// (inverted marks, daggers, bullets).
constexpr std::array<uint32_t, 13> kSentenceEnds = {0x0021, 0x002E, 0x003F, 0x2014, 0x2026, 0x3002, 0xFE52,
                                                    0xFE56, 0xFE57, 0xFF01, 0xFF0E, 0xFF1F, 0xFF61};
constexpr std::array<uint32_t, 8> kListMarks = {0x002A, 0x2020, 0x2021, 0x2022, 0x2023, 0x2024, 0x2025, 0x2026};
constexpr std::array<uint32_t, 9> kClauseEnds = {0x002C, 0x003B, 0x3001, 0xFE50, 0xFE51,
                                                 0xFE54, 0xFF0C, 0xFF1B, 0xFF64};
constexpr std::array<uint32_t, 9> kLineOpeners = {0x00A1, 0x00BF, 0x2020, 0x2021, 0x2022,
                                                  0x2023, 0x2024, 0x2025, 0x2026};

template <size_t N>
bool inSet(const std::array<uint32_t, N>& set, uint32_t c) {
  return std::binary_search(set.begin(), set.end(), c);
}

// How far a sample lies from the mean of `s`, in deviations (or in the
// tenth of the mean over the squared count that stands in for a deviation
// among few samples), clamped to ±20.
float standardScore(const RunningStats& s, float v) {
  const float tolerance = s.spreadTolerance(1, 0.1f);
  if (std::fabs(s.mean - v) > 20 * tolerance) return s.mean < v ? 20.0f : -20.0f;
  // No spread at all: the sample is the mean.
  return tolerance > 0 ? (v - s.mean) / tolerance : 0.0f;
}

// Whether `v` lies strictly within `tolerance` of `s`'s mean (the mean
// itself always does).
bool within(const RunningStats& s, float v, float tolerance) {
  return v == s.mean || (v > s.mean - tolerance && v < s.mean + tolerance);
}

bool isIdentity(const float (&m)[4]) { return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1; }

// Whether glyph matrices `m` and `n` differ at most in their horizontal
// scale (text set narrower or wider, as a run-in label often is): the same
// vertical row, the horizontal rows pointing the same way.
bool sameButHorizontalScale(const float (&m)[4], const float (&n)[4]) {
  if (m[2] != n[2] || m[3] != n[3]) return false;
  const float cross = m[0] * n[1] - m[1] * n[0];
  const float dot = m[0] * n[0] + m[1] * n[1];
  return dot > 0 && std::fabs(cross) <= 1e-4f * dot;
}

uint32_t kindOf(const TextLine& line) { return line.counts.nonBlank > 0 ? 1 : 0; }

// The line's average advance: its frame's along extent over its characters.
float averageAdvance(const TextLine& line) {
  if (line.chars.empty() || line.frame.none()) return 0;
  return line.frame.along() / static_cast<float>(line.chars.size());
}

}  // namespace

LineFrame contentFrame(const TextLine& line) {
  LineFrame f = line.frame;
  if (line.counts.content < 2 || f.none()) return f;
  size_t first = 0;
  size_t end = line.chars.size();
  while (first < end && isBlankChar(line.chars[first].codePoint)) ++first;
  while (end > first && isBlankChar(line.chars[end - 1].codePoint)) --end;
  if ((line.counts.flags & RunTextCounts::kBeginsWithPunctuation) != 0 && first < end) ++first;
  if ((line.counts.flags & RunTextCounts::kEndsWithPunctuation) != 0 && end > first) --end;
  if (first >= end) return f;
  const PageChar& a = line.chars[first];
  const PageChar& b = line.chars[end - 1];
  const float start = a.x0 * f.dx + a.y0 * f.dy;
  const float stop = b.x1 * f.dx + b.y1 * f.dy;
  f.a0 = std::min(start, stop);
  f.a1 = std::max(start, stop);
  return f;
}

TextBlock::TextBlock(const TextLine& first)
    : m_frame(first.frame),
      m_firstFrame(first.frame),
      m_lastFrame(first.frame),
      m_matrix{first.matrix[0], first.matrix[1], first.matrix[2], first.matrix[3]},
      m_firstBullet(isBulletChar(first.counts.first)),
      m_firstUnmapped(first.unmapped),
      m_kind(kindOf(first)),
      m_lengths(RunningStats::of(contentFrame(first).along())),
      m_sizes(first.sizes),
      m_font(first.font),
      m_lastCodePoint(first.counts.last) {}

bool TextBlock::looksLikeParagraphStart(const TextLine& line) const {
  const float a = m_lastScore;
  const float d = contentFrame(line).along();
  const RunningStats& s = m_lengths;
  const float tolerance = s.spreadTolerance(1, 0.1f);
  float m = 0;
  if (20 * tolerance < std::fabs(s.mean - d)) {
    m = d > s.mean ? 3.3333333f : 0.0f;
  } else {
    m = tolerance > 0 ? std::max(0.0f, (d - s.mean) / tolerance / 6) : 0.0f;
  }
  const uint32_t f = line.counts.first;
  const uint32_t l = m_lastCodePoint;
  float w = 0;
  if (inSet(kListMarks, f)) {
    w = 1.0f;
  } else if (inSet(kSentenceEnds, l)) {
    w = 0.75f;
  } else if (inSet(kClauseEnds, l)) {
    w = inSet(kLineOpeners, f) ? -0.3f : -0.8f;
  } else if (inSet(kLineOpeners, f)) {
    w = 0.5f;
  }
  return std::max(0.0f, -a / 6) + m + w > 1;
}

uint32_t TextBlock::acceptLine(const TextLine& line, const std::vector<FloatRect>& rects) {
  const LineFrame& f1 = line.frame;
  const bool overlap = m_frame.a0 <= f1.a1 && f1.a0 <= m_frame.a1;
  if (m_kind != kindOf(line)) return kOtherKind;
  const RunTextCounts& counts = line.counts;
  if (isOpeningQuote(counts.first) && isQuotePair(counts.first, counts.last)) return kOtherKind;
  // A list item, a line without visible text at its start or one of text
  // without Unicode values starts a block of its own.
  if (isBulletChar(counts.first) || counts.nonBlank == 0 || line.unmapped) return overlap ? kNotStacked : kApart;
  if (!overlap) return kApart;
  if (!isIdentity(m_matrix) && !sameButHorizontalScale(m_matrix, line.matrix)) return kApart;
  if (!LineFrame::compatible(LineFrame::pairRelation(m_firstFrame, f1))) return kApart;
  if (line.initialSize > 0) return kNotStacked;
  const float left = m_lastFrame.a0, right = m_lastFrame.a1;
  const float bottom = m_lastFrame.c0, top = m_lastFrame.c1;
  // An indented opening quotation starts a paragraph.
  if (isOpeningQuote(counts.first) && !m_firstBullet && m_frame.a0 < f1.a0 && f1.a0 - m_frame.along() / 100 > left) {
    return kNotStacked;
  }
  // The line must stack onto the block: merged upright, it may not start
  // above the block's foot.
  const LineFrame merged = LineFrame::merge(f1.turned(LineFrame::kQuarter), m_frame.turned(LineFrame::kQuarter))
                               .turned(LineFrame::kThreeQuarters);
  if (merged.none()) return kNotStacked;
  const float width = m_frame.along();
  bool centred = false;
  bool beside = false;
  if (f1.along() - width > width / 5) {
    // Much longer than the block: a centred line, or one running past an
    // image beside the block.
    if (std::fabs((f1.a0 + f1.a1) / 2 - (left + right) / 2) < width / 9) {
      centred = true;
    } else {
      beside = std::any_of(rects.begin(), rects.end(), [&](const FloatRect& r) {
        const LineFrame t = LineFrame::fromRectIn(r, f1);
        return !t.none() && f1.a0 <= t.a1 && f1.a1 >= t.a0 && t.c0 - f1.c1 < f1.across();
      });
      if (!beside) return kNotStacked;
    }
  }
  const float pitch = m_frame.c0 - merged.c0;
  float relative = 1.0f;
  if (!line.sizes.empty()) {
    relative = (pitch - line.sizes.max) / line.sizes.max;
    if (relative < 0) return kNotStacked;
  }
  if (m_lines == 1) {
    if (relative > 0.76f) return kNotStacked;
    // Below a line of unmapped text only a line of about its height.
    const float h = f1.across(), k = m_firstFrame.across();
    if (m_firstUnmapped && h > 0 && k > 0 && (h / k > 2 || h / k < 0.5f)) return kNotStacked;
  } else {
    if (m_pitches.empty() || !within(m_pitches, pitch, m_pitches.spreadTolerance(0.25f, 0.675f))) return kNotStacked;
    if (m_relativePitches.empty() ||
        !within(m_relativePitches, relative, m_relativePitches.spreadTolerance(0.25f, 2.625f))) {
      return kNotStacked;
    }
  }
  if (!line.sizes.empty() && !m_sizes.empty() && m_sizes.mean != line.sizes.mean) {
    const float tb = m_sizes.spreadTolerance(0.875f, 1.0f);
    const float tl = line.sizes.spreadTolerance(0.875f, 1.0f);
    const bool blockLower = m_sizes.mean < line.sizes.mean;
    const float lowTop = blockLower ? m_sizes.mean + tb : line.sizes.mean + tl;
    const float highFoot = blockLower ? line.sizes.mean - tl : m_sizes.mean - tb;
    if (lowTop < highFoot) return kNotStacked;
  }
  if (m_font != 0 && line.font != 0 && m_font != line.font) return kNotStacked;
  if (centred || beside || looksLikeParagraphStart(line)) {
    // A new paragraph, unless the line runs beside an image next to the
    // block's last line.
    const float s = top - bottom;
    const float reach = 12 * std::fabs(averageAdvance(line));
    const bool besideImage = std::any_of(rects.begin(), rects.end(), [&](const FloatRect& r) {
      const LineFrame t = LineFrame::fromRectIn(r, m_lastFrame);
      if (t.c1 + 2 * s < bottom || t.c0 - 2 * s > top) return false;
      const float q = left - t.a1;
      const float u = t.a0 - right;
      return (q > 0 && reach / 2 > q) || (u > 0 && u < reach) || (q < 0 && u < 0);
    });
    if (!besideImage) return kNotStacked;
  }
  addLine(line, merged, pitch, relative);
  return kJoins;
}

void TextBlock::addLine(const TextLine& line, const LineFrame& merged, float pitch, float relative) {
  const float length = contentFrame(line).along();
  m_lastScore = standardScore(m_lengths, length);
  m_lengths.merge(RunningStats::of(length));
  m_pitches.merge(RunningStats::of(pitch));
  m_relativePitches.merge(RunningStats::of(relative));
  m_sizes.merge(line.sizes);
  if (m_font != line.font) m_font = 0;
  m_frame = merged;
  m_lastFrame = line.frame;
  m_lastCodePoint = line.counts.last;
  ++m_lines;
}

}  // namespace quorrin::pdf::text
