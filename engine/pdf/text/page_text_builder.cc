/*
 * Assembles a page's characters, taken in the order the content shows them, into lines and then
 * into ordered blocks. beginRun sets the direction, size and font that the following addChar calls
 * use; addChar composes accents, asks classifyRun how a character stands to the last line, and
 * appends it there or to a new one. While m_open is set, the last line holds at least one
 * character, and the helpers rely on that when they read it. Images and figures close the line.
 * finish settles the order of characters and blocks, then joins hyphens and builds the key list.
 */
#include "pdf/text/page_text_builder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <utility>

#include "pdf/content/text_range_sink.h"
#include "pdf/text/logical_order.h"
#include "pdf/text/page_characters.h"
#include "pdf/text/reading_order.h"
#include "pdf/text/text_classes.h"
#include "text/unicode_properties.h"

namespace quorrin::pdf::text {

namespace {

// The part of the font size below the baseline in a character's frame.
constexpr float kDescent = 0.2f;
// A gap of more font sizes than this between two characters is a word
// space.
constexpr float kWordSpace = 0.1f;
// The widest gap, in font sizes, that one line may span before what follows is taken for another
// column.
constexpr float kColumnGap = 5;

bool isSpace(uint32_t c) { return c == 0x20 || isNonSpaceChar(c) == 0; }

// Covers ASCII and Latin-1 only; 0xF7 is the division sign amid the accented small letters.
bool isLowercaseStart(uint32_t c) { return (c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7); }

}  // namespace

// An open line stays open here: classifyRun decides at the next character whether the new run
// continues it.
void PageTextBuilder::beginRun(float dx, float dy, float size, uintptr_t font, const float* matrix, bool mapped) {
  ++m_runs;
  m_dx = dx;
  m_dy = dy;
  m_size = size;
  m_font = font;
  m_mapped = mapped;
  static constexpr float kIdentity[4] = {1, 0, 0, 1};
  std::copy_n(matrix != nullptr ? matrix : kIdentity, 4, m_matrix);
}

void PageTextBuilder::addImage(const FloatRect& box, bool imageMask, const ContentLocation& at) {
  if (!m_collector.takesImage(imageMask)) return;
  // The count goes on past the limit although nothing more is stored, because finish reads the
  // excess as a reason to lay the page out plainly.
  if (++m_regions <= kMaxRegions) {
    m_lines.regions.push_back(box);
    m_collector.addImage(box, at);
  }
  closeLine();
}

void PageTextBuilder::beginFigure() {
  m_collector.beginFigure();
  closeLine();
}

void PageTextBuilder::endMarkedContent() {
  // Read before the group ends, since ending it may leave the figure.
  const bool figure = m_collector.inFigure();
  m_collector.endMarkedContent();
  if (figure) closeLine();
}

void PageTextBuilder::addPath(const FloatRect& box) {
  if (m_paths.size() < kMaxPaths) m_paths.push_back(box);
}

void PageTextBuilder::addGraphic(const FloatRect& box) {
  // A graphic cut away by its clip shows nothing.
  if (!box.empty() && m_graphics.size() < kMaxPaths) m_graphics.push_back(box);
}

// Looks for paths that cross the middle half of the run in both directions: a run from 0 to 100 is
// tested from 25 to 75, so a path that only grazes an end is passed over.
void PageTextBuilder::findDecorationLines(const FloatRect& runBox) {
  // The middle of the run; an edge whose shrinking overflows is unbounded.
  const float qx = (runBox.x1 - runBox.x0) / 4, qy = (runBox.y1 - runBox.y0) / 4;
  FloatRect mid{runBox.x0 + qx, runBox.y0 + qy, runBox.x1 - qx, runBox.y1 - qy};
  if (!std::isfinite(mid.x0)) mid.x0 = -FLT_MAX;
  if (!std::isfinite(mid.y0)) mid.y0 = -FLT_MAX;
  if (!std::isfinite(mid.x1)) mid.x1 = FLT_MAX;
  if (!std::isfinite(mid.y1)) mid.y1 = FLT_MAX;
  const bool turned = m_rotation == 90 || m_rotation == 270;
  for (const FloatRect& p : m_paths) {
    if (m_lines.decorations.size() >= kMaxDecorations) return;
    if (!(std::min(p.x1, mid.x1) - std::max(p.x0, mid.x0) > 0 && std::min(p.y1, mid.y1) - std::max(p.y0, mid.y0) > 0)) {
      continue;
    }
    const float width = turned ? p.y1 - p.y0 : p.x1 - p.x0;
    const float height = turned ? p.x1 - p.x0 : p.y1 - p.y0;
    // Only flat shapes count as rules: 40 by 2 gives 20 and passes, 10 by 5 gives exactly 2 and
    // does not.
    if (width > 0 && height > 0 && width / height > 2) m_lines.decorations.push_back(DecorationLine{p.x0, p.y1, p.x1});
  }
}

// Moves the end of the last character's baseline. The frame only ever widens to reach it, so an
// end that lies further back leaves the extent as it was.
void PageTextBuilder::extendLine(float x, float y) {
  if (!m_open) return;
  PageChar& last = m_lines.lines.back().chars.back();
  last.x1 = x;
  last.y1 = y;
  const float reach = x * m_dx + y * m_dy;
  LineFrame& frame = m_lines.lines.back().frame;
  frame.a0 = std::min(frame.a0, reach);
  frame.a1 = std::max(frame.a1, reach);
}

void PageTextBuilder::closeLine() {
  m_open = false;
  // A space waiting at the end of a line must not turn up in front of the next line's text.
  m_pendingSpace = false;
}

LineFrame PageTextBuilder::charFrame(const PageChar& c) const {
  LineFrame f;
  // Neither none nor loose: the run's direction is known, so the frame is firm and is not turned
  // to meet another.
  f.kind = 0;
  f.dx = m_dx;
  f.dy = m_dy;
  const float start = c.x0 * m_dx + c.y0 * m_dy;
  const float end = c.x1 * m_dx + c.y1 * m_dy;
  f.a0 = std::min(start, end);
  f.a1 = std::max(start, end);
  // Across, the baseline with the font's usual descent and ascent.
  const float base = c.y0 * m_dx - c.x0 * m_dy;
  // At size 10 with a horizontal baseline at y 100, the frame reaches from 98 to 108 across.
  f.c0 = base - kDescent * m_size;
  f.c1 = base + (1 - kDescent) * m_size;
  return f;
}

// The gap between two right-to-left characters when the new one stands left of the last, or
// nothing when they do not continue leftwards. At size 10, a last character starting at 100 and a
// new one from 90 to 95 give 5; overlaps of 1 or more and gaps of 50 or more give nothing.
std::optional<float> PageTextBuilder::leftwardsGap(const PageChar& c, const TextLine& line) const {
  const PageChar& last = line.chars.back();
  if (!isRightToLeftChar(c.codePoint) || !isRightToLeftChar(last.codePoint)) return std::nullopt;
  const float size = std::max(line.size, m_size);
  const float back = (last.x0 - c.x1) * line.dx + (last.y0 - c.y1) * line.dy;
  const float across = (c.y0 - last.y0) * line.dx - (c.x0 - last.x0) * line.dy;
  if (std::fabs(across) >= 0.5f * size || back <= -kWordSpace * size || back >= kColumnGap * size) return std::nullopt;
  return back;
}

// Whether the character belongs to a line whose pieces are shown out of order. Either the line is
// already pieced and the character follows the last one, or right-to-left text is involved and the
// piece ends just before the start of the whole line: with a size of 10 and a line starting at
// 200, a piece ending at 195 fits.
bool PageTextBuilder::placedInPieces(const PageChar& c, const LineFrame& piece, const TextLine& line) const {
  const float size = std::max(line.size, m_size);
  const PageChar& last = line.chars.back();
  const float across = (c.y0 - last.y0) * line.dx - (c.x0 - last.x0) * line.dy;
  if (std::fabs(across) >= 0.5f * size) return false;
  auto within = [&](float gap) { return gap > -kWordSpace * size && gap < kColumnGap * size; };
  if (m_pieced && within((c.x0 - last.x1) * line.dx + (c.y0 - last.y1) * line.dy)) return true;
  return (m_rightToLeft || isRightToLeftChar(c.codePoint)) && within(line.frame.a0 - piece.a1);
}

// Sorts a pieced line by where its characters start and then puts spaces into the gaps. Characters
// that start at the same place keep the order shown, and a gap next to a space already present
// gets no second one.
void PageTextBuilder::orderPieces(TextLine& line) {
  auto along = [&](float x, float y) { return x * line.dx + y * line.dy; };
  std::stable_sort(line.chars.begin(), line.chars.end(),
                   [&](const PageChar& a, const PageChar& b) { return along(a.x0, a.y0) < along(b.x0, b.y0); });
  std::vector<PageChar> spaced;
  spaced.reserve(line.chars.size());
  for (const PageChar& c : line.chars) {
    if (!spaced.empty()) {
      const PageChar& last = spaced.back();
      const bool gap = along(c.x0, c.y0) - along(last.x1, last.y1) > kWordSpace * line.size;
      if (gap && !isSpace(last.codePoint) && !isSpace(c.codePoint) &&
          !(isNoSpaceChar(last.codePoint) && isNoSpaceChar(c.codePoint))) {
        ContentLocation between = last.location;
        between.part = 1;
        spaced.push_back(PageChar{0x20, last.x1, last.y1, c.x0, c.y0, between});
      }
    }
    spaced.push_back(c);
  }
  line.chars = std::move(spaced);
}

bool PageTextBuilder::accentOver(const PageChar& accent, const PageChar& letter, const TextLine& line) const {
  auto extent = [&](const PageChar& p) {
    const float start = p.x0 * line.dx + p.y0 * line.dy;
    const float end = p.x1 * line.dx + p.y1 * line.dy;
    return std::make_pair(std::min(start, end), std::max(start, end));
  };
  const auto [a0, a1] = extent(accent);
  const auto [b0, b1] = extent(letter);
  const float across = (accent.y0 - letter.y0) * line.dx - (accent.x0 - letter.x0) * line.dy;
  // At least half of the accent's width must lie over the letter: an accent from 12 to 16 fits a
  // letter from 10 to 20, one from 18 to 24 does not. An accent without width needs only to start
  // within the letter.
  const bool over = a1 > a0 ? std::min(a1, b1) - std::max(a0, b0) >= 0.5f * (a1 - a0) : a0 >= b0 && a0 <= b1;
  return over && std::fabs(across) < std::max(line.size, m_size);
}

bool PageTextBuilder::continuesLine() const {
  if (!m_open || m_pendingSpace) return false;
  const TextLine& line = m_lines.lines.back();
  // The directions may differ by about 18 degrees (cosine 0.95). The flags have opposite senses,
  // so unequal values mean that both the line and the run have Unicode values, or neither has.
  return line.dx * m_dx + line.dy * m_dy >= 0.95f && line.unmapped != m_mapped;
}

// Folds an accent into the letter shown before it. True means the character is used up, composed
// or dropped as a repeat; on false the caller still has to add it, possibly with its code point
// changed to the combining mark.
bool PageTextBuilder::composeAccent(PageChar& c) {
  const uint32_t mark = combiningAccentOf(c.codePoint);
  if (mark == 0 || !continuesLine()) return false;
  TextLine& line = m_lines.lines.back();
  PageChar& base = line.chars.back();
  if (!accentOver(c, base, line)) return false;
  const float at = std::min(c.x0 * line.dx + c.y0 * line.dy, c.x1 * line.dx + c.y1 * line.dy);
  const float size = std::max(line.size, m_size);
  // The last accent composed went with this letter: a second composes with
  // the letter and the first together; the same drawn again over itself (a
  // bold made by overprinting) is dropped.
  ComposedAccent here{m_lines.lines.size(), line.chars.size(), base.codePoint, {mark, 0}, at};
  // Each added character raises the count, so equal counts mean the last letter is still the one
  // composed before.
  if (here.line == m_composed.line && here.chars == m_composed.chars) {
    const uint32_t last = m_composed.marks[1] != 0 ? m_composed.marks[1] : m_composed.marks[0];
    if (mark == last && std::fabs(at - m_composed.at) < 0.1f * size) return true;
    if (m_composed.marks[1] == 0) {
      // Starting again from the bare letter keeps both marks in one sequence: "a" with a
      // circumflex and then an acute is composed from all three, not from the accented letter and
      // the acute.
      here.letter = m_composed.letter;
      here.marks = {m_composed.marks[0], mark};
    }
  }
  const int32_t sequence[3] = {static_cast<int32_t>(here.letter), static_cast<int32_t>(here.marks[0]),
                               static_cast<int32_t>(here.marks[1])};
  const int32_t composed = mtext::cts::composeSequence(sequence, here.marks[1] != 0 ? 3 : 2);
  if (composed < 0) {
    // No single character exists for the pair, so the mark goes into the line by itself, after its
    // letter.
    c.codePoint = mark;
    return false;
  }
  base.codePoint = static_cast<uint32_t>(composed);
  m_composed = here;
  return true;
}

// The opposite order: the accent was shown first and already stands in the line, and the letter
// now takes its slot. The line's character count therefore does not change.
bool PageTextBuilder::composeUnderAccent(const PageChar& c) {
  if (combiningAccentOf(c.codePoint) != 0 || !continuesLine()) return false;
  TextLine& line = m_lines.lines.back();
  PageChar& accent = line.chars.back();
  const uint32_t mark = combiningAccentOf(accent.codePoint);
  if (mark == 0 || !accentOver(accent, c, line)) return false;
  const int32_t pair[2] = {static_cast<int32_t>(c.codePoint), static_cast<int32_t>(mark)};
  const int32_t composed = mtext::cts::composeSequence(pair, 2);
  if (composed < 0) return false;
  // The accent's place in the line goes to the accented letter.
  m_composed = ComposedAccent{m_lines.lines.size(), line.chars.size(), c.codePoint, {mark, 0},
                              std::min(accent.x0 * line.dx + accent.y0 * line.dy, accent.x1 * line.dx + accent.y1 * line.dy)};
  accent = c;
  accent.codePoint = static_cast<uint32_t>(composed);
  line.frame = LineFrame::unite(line.frame, charFrame(c));
  return true;
}

// Decides how a character stands to the last line without changing anything. The special cases
// come first: a repeated glyph, leftward text and pieces out of order would all look like text
// running backwards to classifyPiece, which starts a new line for that.
PageTextBuilder::Relation PageTextBuilder::classifyRun(const PageChar& c, const LineFrame& piece) const {
  if (!m_open) return Relation::kNewLine;
  const TextLine& line = m_lines.lines.back();
  if (line.dx * m_dx + line.dy * m_dy < 0.95f || line.unmapped == m_mapped) return Relation::kNewLine;
  const PageChar& last = line.chars.back();
  // A glyph drawn again over itself (a bold made by overprinting); the
  // letters of one glyph (a ligature's "ff") are never that.
  if (c.codePoint == last.codePoint && c.location.character == 0) {
    const float shift = (c.x0 - last.x0) * line.dx + (c.y0 - last.y0) * line.dy;
    if (std::fabs(shift) < 0.1f * std::max(line.size, m_size)) return Relation::kDuplicate;
  }
  // Right-to-left text placed glyph by glyph from the right continues its
  // line leftwards.
  if (const std::optional<float> back = leftwardsGap(c, line)) {
    return *back > kWordSpace * std::max(line.size, m_size) ? Relation::kSpaced : Relation::kSameLine;
  }
  if (placedInPieces(c, piece, line)) return Relation::kPlaced;
  PieceContext run;
  run.line = line.frame;
  run.piece = piece;
  run.joint = LineFrame::unite(line.frame, piece);
  if (run.joint.none()) return Relation::kNewLine;
  // Counts only the characters the frame covers, so that the average advance stays right after a
  // large first letter has been taken out of the frame.
  run.glyphs = m_frameChars;
  run.bullet = isBulletChar(last.codePoint);
  const uint32_t code = classifyPiece(run, false, 1);
  if (code == kPieceNewLine) return Relation::kNewLine;
  // Gaps measured in font sizes: a tenth is a word space (classifyPiece's
  // 0.4 average advances drops the spaces of spaced dots), and a gap wider
  // than a word space parts two columns only beyond five sizes (vertical
  // glyphs advance far beyond their baselines).
  const float size = std::max(line.size, m_size);
  // The spacing given with the previous character is taken off, so widely spaced letters do not
  // fall apart into words. At size 10, a distance of 2 with a spacing of 0.5 leaves 1.5, a word
  // space; with a spacing of 1.5 it leaves 0.5, none.
  const float gap = (c.x0 - last.x1) * line.dx + (c.y0 - last.y1) * line.dy - m_spacing;
  if (code == kPieceFarGap && gap > kColumnGap * size) return Relation::kNewLine;
  return gap > kWordSpace * size ? Relation::kSpaced : Relation::kSameLine;
}

void PageTextBuilder::addChar(uint32_t codePoint, float x0, float y0, float x1, float y1,
                              const ContentLocation& location, float spacing) {
  if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)) return;
  if (isSpace(codePoint)) {
    if (m_open) {
      // Spaces are not stored at once: one is put in when the next character continues the line,
      // so several in a row become one and those at a line's end vanish.
      m_pendingSpace = true;
      m_lines.lines.back().counts.addGlyph(&codePoint, &codePoint + 1);
    }
    return;
  }
  // The character's box: its baseline and one size above it.
  const float ux = -m_dy * m_size, uy = m_dx * m_size;
  // For direction (1, 0) and size 10, a baseline from (100, 200) to (105, 200) gives the box (100,
  // 200, 105, 210).
  const FloatRect box{std::min({x0, x1, x0 + ux, x1 + ux}), std::min({y0, y1, y0 + uy, y1 + uy}),
                      std::max({x0, x1, x0 + ux, x1 + ux}), std::max({y0, y1, y0 + uy, y1 + uy})};
  // Characters wholly outside the page are dropped; an empty page box turns the test off.
  if (!m_pageBox.empty() && (box.x1 < m_pageBox.x0 || box.x0 > m_pageBox.x1 || box.y1 < m_pageBox.y0 ||
                             box.y0 > m_pageBox.y1)) {
    return;
  }
  PageChar c{codePoint, x0, y0, x1, y1, location};
  if (composeAccent(c)) return;
  if (composeUnderAccent(c)) {
    // The letter is now the last character, so the next gap must be measured with its spacing, not
    // the accent's.
    m_spacing = spacing;
    return;
  }
  // composeAccent may have replaced the code point with a combining mark.
  codePoint = c.codePoint;
  const LineFrame piece = charFrame(c);
  if (m_collector.inFigure()) m_collector.addText(box, location);
  const Relation relation = classifyRun(c, piece);
  if (relation == Relation::kDuplicate) return;
  if (relation == Relation::kNewLine) {
    TextLine line;
    line.dx = m_dx;
    line.dy = m_dy;
    line.size = m_size;
    line.frame = piece;
    line.font = m_font;
    line.unmapped = !m_mapped;
    std::copy(m_matrix, m_matrix + 4, line.matrix);
    m_lines.lines.push_back(std::move(line));
    m_open = true;
    m_frameChars = 0;
    m_rightToLeft = false;
    m_pieced = false;
  } else if (relation == Relation::kPlaced) {
    // The spaces of a line shown in pieces come from the gaps between its
    // characters once they stand in order.
    TextLine& line = m_lines.lines.back();
    line.frame = LineFrame::unite(line.frame, piece);
    if (line.font != m_font) line.font = 0;
    // Noted once per line, and by index, since the vector of lines may move as it grows.
    if (!m_pieced) m_piecedLines.push_back(m_lines.lines.size() - 1);
    m_pieced = true;
  } else {
    TextLine& line = m_lines.lines.back();
    // A large first letter (of one size) does not set the size or the frame
    // of the line it starts.
    if (line.chars.size() <= 12 && line.sizes.min == line.sizes.max && line.sizes.max > 1.9f * m_size) {
      line.initialSize = line.sizes.max;
      line.size = m_size;
      line.sizes = RunningStats{};
      line.frame = piece;
      m_frameChars = 0;
    } else {
      line.frame = LineFrame::unite(line.frame, piece);
    }
    if (line.font != m_font) line.font = 0;
    const PageChar& last = line.chars.back();
    if ((relation == Relation::kSpaced || m_pendingSpace) &&
        !(isNoSpaceChar(last.codePoint) && isNoSpaceChar(codePoint))) {
      ContentLocation between = last.location;
      between.part = 1;
      // Leftwards the space lies between the new character's end and the
      // last one's start.
      const bool leftwards = leftwardsGap(c, line).has_value();
      // With the last character starting at 100 and the new one ending at 95, the space runs from
      // 95 to 100.
      line.chars.push_back(leftwards ? PageChar{0x20, x1, y1, last.x0, last.y0, between}
                                     : PageChar{0x20, last.x1, last.y1, x0, y0, between});
    }
  }
  m_pendingSpace = false;
  m_spacing = spacing;
  m_rightToLeft = m_rightToLeft || isRightToLeftChar(codePoint);
  ++m_frameChars;
  m_lines.lines.back().chars.push_back(c);
  m_lines.lines.back().sizes.merge(RunningStats::of(m_size));
  m_lines.lines.back().counts.addGlyph(&codePoint, &codePoint + 1);
}

void PageTextBuilder::joinHyphens() {
  std::vector<TextLine>& lines = m_lines.lines;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    TextLine& line = lines[i];
    const TextLine& next = lines[i + 1];
    // Needs the final order and block numbers, since it compares each line with the one that
    // follows it.
    line.hyphenJoined = next.block == line.block && dashCarriesOn(line, next);
  }
}

bool dashCarriesOn(const TextLine& line, const TextLine& next) {
  // "exam-" before "ple" carries on; before "Ple", or with a space ahead of the dash, it does not.
  // The size test comes first because the character before the dash is read.
  return line.chars.size() > 1 && !next.chars.empty() && isDashChar(line.chars.back().codePoint) &&
         !isSpace(line.chars[line.chars.size() - 2].codePoint) && isLowercaseStart(next.chars.front().codePoint);
}

// Hands the page over by moving it out; the run and region counts are not reset, so the builder
// serves one page.
PageLines PageTextBuilder::finish(const FloatRect& pageBox) {
  closeLine();
  // A region open at the end of the page (images shown outside any group)
  // is kept.
  m_collector.closeRegion();
  // Pieced lines are sorted first, because putInLogicalOrder recognizes visual order by letters
  // advancing along the line. The noted indexes also require the lines to stand as shown, so this
  // precedes the ordering of blocks.
  for (const size_t line : m_piecedLines) orderPieces(m_lines.lines[line]);
  for (TextLine& line : m_lines.lines) putInLogicalOrder(line);
  m_lines.figures = std::move(m_collector.figures());
  m_lines.imageRegions = std::move(m_collector.images());
  m_lines.graphics = std::move(m_graphics);
  m_lines.plain = m_runs > kMaxRuns || m_regions > kMaxRegions;
  if (!m_lines.plain) {
    const std::vector<TextBlock> blocks = joinBlocks(m_lines.lines, m_lines.regions);
    m_lines.plain = blocks.size() > kMaxBlocks;
    if (m_lines.plain) {
      // With too many blocks the grouping is given up, and all lines share block 0 in the order
      // shown.
      for (TextLine& line : m_lines.lines) line.block = 0;
    } else {
      orderBlocks(m_lines.lines, blocks, pageBox);
    }
  }
  joinHyphens();
  // Built last, since the ordinals count characters in the final order of the lines.
  m_lines.keys = sortedLocationKeys(m_lines.lines);
  return std::move(m_lines);
}

}  // namespace quorrin::pdf::text
