#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pdf/text/line_frame.h"
#include "pdf/text/page_lines.h"

namespace quorrin::pdf::text {

// Assembles the characters of the shown strings into lines and the lines
// into blocks. Each character is a piece of text in an oriented frame (its
// baseline along the run's direction, a font size across it) that
// continues the current line, after a word space or not, or starts a new
// line, by classifyPiece against the line's frame (text of a font without
// Unicode values and mapped text never share a line); a gap too wide for a
// word space starts a new line unless an image lies in it. A character
// that runs in another direction starts a new line; no space goes between
// two characters of scripts written without spaces. A character drawn
// again over the one before it (faked bold) is left out; an accent drawn
// over it composes with it. Right-to-left
// letters placed leftwards continue their line, and so do the pieces of a
// line with right-to-left text shown each at its place before the line's
// start (the directional runs of a line in reading order, each left to
// right); lines come out in logical order (putInLogicalOrder).
class PageTextBuilder {
 public:
  // The most runs (shown strings and items) and regions of a page laid
  // out in detail: past them its text is laid out plainly (see finish),
  // and the regions past the most are not kept.
  static constexpr int32_t kMaxRuns = 10000;
  static constexpr int32_t kMaxRegions = 200;
  // The most blocks of a page laid out in detail.
  static constexpr size_t kMaxBlocks = 200;

  // The most painted paths kept for decoration lines, and the most
  // decoration lines a page records.
  static constexpr size_t kMaxPaths = 10000;
  static constexpr size_t kMaxDecorations = 10000;

  // For a page turned by `rotation` degrees. Characters wholly outside
  // `pageBox` (default user space), when it has an area, are left out: they
  // do not show.
  explicit PageTextBuilder(int32_t rotation = 0, const FloatRect& pageBox = FloatRect{})
      : m_collector(rotation), m_rotation(rotation), m_pageBox(pageBox) {}

  // A new run: the strings of one text-showing operator along (dx, dy) (a
  // unit vector) at font size `size`, both in default user space, in the
  // font `font` (an identity, 0 for none) with the glyph matrix `matrix`
  // (its first four numbers), its text mapped to Unicode by the font or
  // not (`mapped`).
  void beginRun(float dx, float dy, float size, uintptr_t font = 0, const float* matrix = nullptr, bool mapped = true);
  // An image with its box, shown at `at`; it ends the current line. An
  // image mask outside a figure is left out.
  void addImage(const FloatRect& box, bool imageMask, const ContentLocation& at);
  // A Figure marked-content group begins, or a group ends: each stores the
  // region open; a figure's beginning and end end the current line.
  void beginFigure();
  void endMarkedContent();
  // A path painted in a colour that marks the page, with its box in
  // default user space (its stroke included).
  void addPath(const FloatRect& box);
  // A path or shading of the page's own content (not of an annotation)
  // that marks the page, with its box in default user space: kept for the
  // reflowed page (PageLines::graphics), the first kMaxPaths of them.
  void addGraphic(const FloatRect& box);
  // A text run with the box `runBox` (default user space): the painted
  // paths that cross its middle (its box shrunk by a quarter on every
  // side) and stand, upright on the page, more than twice as wide as
  // high become decoration lines along their top edges.
  void findDecorationLines(const FloatRect& runBox);
  // One character with its baseline in default user space, shown at
  // `location`; `spacing` is what the character spacing (Tc) moves the pen
  // on after it, along the run: the gap to the next character is measured
  // from there, so that letter-spaced text keeps its words.
  void addChar(uint32_t codePoint, float x0, float y0, float x1, float y1, const ContentLocation& location = {},
               float spacing = 0);
  // A glyph without characters ends at (x, y): the line's last character
  // reaches there, so the glyph opens no gap.
  void extendLine(float x, float y);
  // The current line ends (a marked-content group opens or closes).
  void closeLine();
  void markPartial() { m_lines.partial = true; }

  // The lines with hyphens at line ends joined to the words the next lines
  // continue, laid out in detail: joined into blocks in reading order on
  // the page `pageBox` (default user space); or plainly, as one block in
  // the order shown, for a page too heavy to order: one of more than
  // kMaxRuns runs, kMaxRegions regions or kMaxBlocks blocks.
  [[nodiscard]] PageLines finish(const FloatRect& pageBox);

 private:
  // Where a character stands against the current line.
  // kPlaced: a piece of a line shown out of order (see placedInPieces).
  enum class Relation : uint8_t { kSameLine, kSpaced, kNewLine, kDuplicate, kPlaced };
  [[nodiscard]] Relation classifyRun(const PageChar& c, const LineFrame& piece) const;
  // For a right-to-left letter after one on the current line, lying before
  // it along the line (leftwards) on its baseline within a column gap: the
  // gap between them. Nothing otherwise.
  [[nodiscard]] std::optional<float> leftwardsGap(const PageChar& c, const TextLine& line) const;
  // Whether `c` goes on a line with right-to-left text (or is a
  // right-to-left character) as a piece shown out of order: on the line's
  // baseline, ending before the line's start within a column gap; or, on a
  // line already pieced so, following its last character within one.
  [[nodiscard]] bool placedInPieces(const PageChar& c, const LineFrame& piece, const TextLine& line) const;
  // Puts the characters of a line shown in pieces in the order they stand
  // along it, with a space in each gap wider than a word space.
  static void orderPieces(TextLine& line);
  // The accent lies over the letter along `line`: its extent along the
  // line at least half within the letter's (a mark without width within
  // the letter's), its baseline less than a size off.
  [[nodiscard]] bool accentOver(const PageChar& accent, const PageChar& letter, const TextLine& line) const;
  // The current run goes on with the current line's last character: the
  // line is open, no space is pending, the run's direction and mapping are
  // the line's.
  [[nodiscard]] bool continuesLine() const;
  // Composes an accent with the current line's last character when it
  // lies over it and Unicode has the pair precomposed (a second accent
  // over the same letter, the letter and both accents): true, the
  // accent is no character of its own; so is one drawn again over the
  // accent just composed. A spacing accent over a character that has no
  // precomposed form with it becomes its combining mark.
  bool composeAccent(PageChar& c);
  // A letter drawn under the accent that is the current line's last
  // character (an accent shown before its letter): the accent becomes the
  // letter composed with it, when Unicode has the form; true then.
  bool composeUnderAccent(const PageChar& c);
  // The frame of character `c` of the current run.
  [[nodiscard]] LineFrame charFrame(const PageChar& c) const;
  // Marks the lines whose final dash the next line of their block continues.
  void joinHyphens();

  PageLines m_lines;
  RegionCollector m_collector;
  int32_t m_rotation;
  FloatRect m_pageBox;
  std::vector<FloatRect> m_paths;
  std::vector<FloatRect> m_graphics;
  // How many characters the current line's frame covers.
  uint32_t m_frameChars = 0;
  float m_dx = 1, m_dy = 0, m_size = 0;
  uintptr_t m_font = 0;
  float m_matrix[4] = {1, 0, 0, 1};
  bool m_mapped = true;
  int32_t m_runs = 0;
  int32_t m_regions = 0;
  bool m_open = false;
  bool m_pendingSpace = false;
  // The current line holds right-to-left characters; it was shown in
  // pieces out of order.
  bool m_rightToLeft = false;
  bool m_pieced = false;
  // The lines shown in pieces out of order.
  std::vector<size_t> m_piecedLines;
  // The last accent composed: the count of lines and of the characters of
  // the last line then (the character it composed with was that line's
  // last), the letter before any accent, the marks composed with it (the
  // second 0 for one) and where the last starts along the line.
  struct ComposedAccent {
    size_t line = 0;
    size_t chars = 0;
    uint32_t letter = 0;
    std::array<uint32_t, 2> marks{};
    float at = 0;
  };
  ComposedAccent m_composed;
  // The character spacing after the current line's last character.
  float m_spacing = 0;
};

}  // namespace quorrin::pdf::text
