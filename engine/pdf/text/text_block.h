#pragma once

// A block of text lines (a paragraph, a list item, a heading) as lines
// join it one by one: its frame, its first and last lines and running
// statistics of its line lengths, pitches and font sizes, by which the
// next line is judged to continue the paragraph or to start another.

#include <cstdint>
#include <vector>

#include "base/rect.h"
#include "pdf/text/line_frame.h"
#include "pdf/text/page_lines.h"
#include "pdf/text/running_stats.h"

namespace quorrin::pdf::text {

// The frame of a line's content without a leading or trailing dash or
// punctuation mark (the line's frame when it holds fewer than 2
// characters).
[[nodiscard]] LineFrame contentFrame(const TextLine& line);

class TextBlock {
 public:
  // What acceptLine answers: the line joins; it does not stack onto the
  // block; it is of another kind; it stands apart from the block.
  static constexpr uint32_t kJoins = 1;
  static constexpr uint32_t kNotStacked = 2;
  static constexpr uint32_t kOtherKind = 3;
  static constexpr uint32_t kApart = 4;

  // A block of its first line.
  explicit TextBlock(const TextLine& first);

  // Whether `line` joins the block (kJoins, and it is added) or why not.
  // `rects` are the boxes of the page's non-text content (its images),
  // beside which a line may stand out of the block's measure.
  uint32_t acceptLine(const TextLine& line, const std::vector<FloatRect>& rects);
  // Whether `line` reads as the start of a new paragraph after the block:
  // the block's last line was short, this one is long, or the marks at the
  // end of the last line and the start of this one say so.
  [[nodiscard]] bool looksLikeParagraphStart(const TextLine& line) const;

  [[nodiscard]] const LineFrame& frame() const { return m_frame; }
  [[nodiscard]] uint32_t lineCount() const { return m_lines; }

 private:
  // Adds an accepted line: `merged` is the block's new frame, `pitch` the
  // line's distance below the block and `relative` the pitch's excess over
  // the line's font size, in sizes.
  void addLine(const TextLine& line, const LineFrame& merged, float pitch, float relative);
  LineFrame m_frame;
  LineFrame m_firstFrame;
  LineFrame m_lastFrame;
  // The first line's glyph matrix (its first four numbers), whether it
  // started with a bullet and whether its text had no Unicode values.
  float m_matrix[4];
  bool m_firstBullet;
  bool m_firstUnmapped;
  // 1: lines of visible characters; 0: blank lines.
  uint32_t m_kind;
  uint32_t m_lines = 1;
  RunningStats m_lengths;
  RunningStats m_pitches;
  RunningStats m_relativePitches;
  RunningStats m_sizes;
  // The font of all its lines (0: none, or lines of several).
  uintptr_t m_font;
  // The standard score of the last line's length among the lines before
  // it (±20 at most) and the last line's last character.
  float m_lastScore = 0;
  uint32_t m_lastCodePoint;
};

}  // namespace quorrin::pdf::text
