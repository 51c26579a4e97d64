#pragma once

// The comparison every pixel oracle makes between a page the engine painted
// and the same page drawn by another program (pdftoppm, mutool draw,
// chromium, rsvg-convert), measured as a reader sees the page: is all the
// reference's ink there, is there ink the reference lacks, is it of the
// same colour. Anti-aliasing and a pixel's difference in placement differ
// between any two renderers, so every measure forgives what lies within one
// pixel of the other side's ink: a missing word, line, image or colour does
// not lie within one pixel of anything.
//
// Also the damages the oracles' own tests apply to a correct page to show
// that each measure fails a page a reader would call broken.

#include <cstdint>
#include <string>
#include <vector>

namespace pagecompare {

// RGB bytes of width × height pixels, rows without padding, not owned.
struct PageView {
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* rgb = nullptr;
};

// A rectangle of pixels, x0 and y0 inside, x1 and y1 outside.
struct PixelBox {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
  [[nodiscard]] bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// A pixel is ink when some channel lies more than this below white.
constexpr int kInkDepth = 48;
// Colours further apart than this in some channel are different colours.
constexpr int kOffDifference = 80;
// The tiles of the local measures, laid twice, the second grid half a tile
// off the first, so that a word across tiles falls inside one.
constexpr int32_t kTile = 16;
constexpr size_t kTileInk = 24;

// The measures of one page beside its reference. Shares of ink are of the
// ink pixels of the side named; `off` and `colourOff` are of the pixels
// inked on either side.
struct PageScore {
  bool sameSize = false;
  double engineInk = 0;     // share of the page's pixels the engine inks
  double referenceInk = 0;  // share of the page's pixels the reference inks
  // Reference ink with no engine ink at or next to it.
  double missingInk = 0;
  // Engine ink with no reference ink at or next to it.
  double extraInk = 0;
  // The largest share of the reference's ink with no engine ink within two
  // pixels, and of the engine's with no reference ink so near, within one
  // tile of kTile × kTile pixels holding at least kTileInk of that side's
  // ink: a missing word is a small share of a page but all of its tile,
  // where renderers that place an edge two pixels apart leave strips.
  double tileMissing = 0;
  double tileExtra = 0;
  // Pixels whose colour lies more than kOffDifference from every colour of
  // the other side at or next to it (either way round).
  double off = 0;
  // The same among the pixels inked on both sides: ink of another colour.
  double colourOff = 0;
  // The share of the pixels of `region` whose colour lies within 40 of the
  // other side's at or next to it (1 for an empty region).
  double regionAgreeing = 1;

  // "ink 0.0512/0.0498 missing 0.0012 extra 0.0008 off 0.0021 colour 0.0000".
  [[nodiscard]] std::string text() const;
};

// `engine` beside `reference`; `region` (clipped to the page) is where
// `regionAgreeing` is measured: the region of a small image, say. Pages of
// different sizes score as wholly missing.
PageScore comparePages(const PageView& engine, const PageView& reference, PixelBox region = {});

// The box of the pixels of `page` that are not white; empty on a white page.
PixelBox nonWhiteBox(const PageView& page);

// The most each measure may reach (`regionAgreeing` the least) for a page to
// count as the reference's.
struct PageLimits {
  double missingInk = 0.02;
  double extraInk = 0.02;
  double tileMissing = 0.5;
  double tileExtra = 0.5;
  double off = 0.03;
  double colourOff = 0.03;
  double regionAgreeing = 0;
};

// The largest ratio of a measure to its limit (of the limit of
// `regionAgreeing` to it): at most 1 when `score` lies within `limits`.
double pastRatio(const PageScore& score, const PageLimits& limits);

// Empty when `score` lies within `limits`; else the measures past them
// ("missing 0.3150 > 0.0200, off 0.3200 > 0.0300").
std::string pastLimits(const PageScore& score, const PageLimits& limits);

// The damages a reader would see, applied to an RGB page in place. Each
// returns false when it would not change the page (no line to erase, ink
// already black), so that the caller leaves it out.
enum class Damage {
  kBlankPage,      // everything white
  kMissingLine,    // the middle band of inked rows (a line of text) white
  kMissingWord,    // two tiles square round the most inked tile white
  kBlackInk,       // coloured ink black, its coverage kept
  kWrongColour,    // ink's channels turned round (red to green and so on)
  kRegionBlanked,  // the largest band of inked rows (an image, a block) white
};
inline constexpr Damage kDamages[] = {Damage::kBlankPage, Damage::kMissingLine, Damage::kMissingWord,
                                      Damage::kBlackInk,  Damage::kWrongColour, Damage::kRegionBlanked};
const char* damageName(Damage damage);
bool damage(Damage damage, int32_t width, int32_t height, std::vector<uint8_t>& rgb);

// Every damage that changes `engine`, applied to a copy beside `reference`:
// the names of those whose copy still lies within `limits` (none, when the
// limits are strict enough), and each one's verdict for the log
// ("blank page: missing 1.0000 > 0.0200, ...; black ink: ...").
struct DamageVerdicts {
  std::vector<std::string> passing;
  std::string text;
};
DamageVerdicts damageVerdicts(const PageView& engine, const PageView& reference, const PageLimits& limits,
                              PixelBox region = {});

}  // namespace pagecompare
