#include "page_comparison.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace pagecompare {
namespace {

// Colours within this of each other agree in the region measure.
constexpr int kAgreeingDifference = 40;

const uint8_t* pixel(const PageView& page, int32_t x, int32_t y) {
  return page.rgb + (static_cast<size_t>(y) * static_cast<size_t>(page.width) + static_cast<size_t>(x)) * 3;
}

bool isInk(const uint8_t* c) {
  constexpr int kInkBelow = 255 - kInkDepth;
  return c[0] < kInkBelow || c[1] < kInkBelow || c[2] < kInkBelow;
}

int difference(const uint8_t* a, const uint8_t* b) {
  int d = 0;
  for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a[k]) - int(b[k])));
  return d;
}

// Per pixel whether it is ink, whether some pixel at or next to it is, and
// whether some pixel at most two pixels away is.
struct InkMask {
  std::vector<uint8_t> ink;
  std::vector<uint8_t> near;
  std::vector<uint8_t> within2;
  size_t count = 0;
};

// `mask` grown by `reach` pixels each way: 1 wherever a pixel of `mask` lies
// at most `reach` away in x and in y. Rows, then columns, each a running
// count over a window; rows without ink (`inked` per row) are skipped, so
// that the white of a page costs little.
std::vector<uint8_t> grown(const std::vector<uint8_t>& mask, const std::vector<uint8_t>& inked, size_t w, size_t h,
                           size_t reach) {
  std::vector<uint8_t> across(w * h);
  for (size_t y = 0; y < h; ++y) {
    if (!inked[y]) continue;
    const uint8_t* row = mask.data() + y * w;
    uint8_t* to = across.data() + y * w;
    size_t ones = 0;
    for (size_t x = 0; x < std::min(w, reach); ++x) ones += row[x];
    for (size_t x = 0; x < w; ++x) {
      if (x + reach < w) ones += row[x + reach];
      if (x > reach) ones -= row[x - reach - 1];
      to[x] = ones != 0 ? 1 : 0;
    }
  }
  std::vector<uint8_t> out(w * h);
  std::vector<uint8_t> ones(w, 0);  // inked rows in the window: at most 2 reach + 1
  size_t inkedRows = 0;
  const auto add = [&](size_t y, int sign) {
    if (!inked[y]) return;
    inkedRows += sign > 0 ? 1 : size_t(-1);
    const uint8_t* row = across.data() + y * w;
    for (size_t x = 0; x < w; ++x) ones[x] = static_cast<uint8_t>(ones[x] + sign * row[x]);
  };
  for (size_t y = 0; y < std::min(h, reach); ++y) add(y, 1);
  for (size_t y = 0; y < h; ++y) {
    if (y + reach < h) add(y + reach, 1);
    if (y > reach) add(y - reach - 1, -1);
    if (inkedRows == 0) continue;
    uint8_t* to = out.data() + y * w;
    for (size_t x = 0; x < w; ++x) to[x] = ones[x] != 0 ? 1 : 0;
  }
  return out;
}

InkMask inkMask(const PageView& page) {
  const size_t w = static_cast<size_t>(page.width), h = static_cast<size_t>(page.height);
  InkMask m{std::vector<uint8_t>(w * h), {}, {}, 0};
  std::vector<uint8_t> inked(h);
  for (size_t i = 0; i < w * h; ++i) {
    if (!isInk(page.rgb + 3 * i)) continue;
    m.ink[i] = 1;
    inked[i / w] = 1;
    ++m.count;
  }
  m.near = grown(m.ink, inked, w, h, 1);
  m.within2 = grown(m.ink, inked, w, h, 2);
  return m;
}

// The largest channel difference between `c` and the nearest colour on the
// line from `p` to `q` (the nearer blend by squared distance).
int blendDifference(const uint8_t* c, const uint8_t* p, const uint8_t* q) {
  int dot = 0, length = 0;
  for (int k = 0; k < 3; ++k) {
    dot += (int(c[k]) - int(p[k])) * (int(q[k]) - int(p[k]));
    length += (int(q[k]) - int(p[k])) * (int(q[k]) - int(p[k]));
  }
  const double t = length == 0 ? 0 : std::clamp(double(dot) / double(length), 0.0, 1.0);
  double d = 0;
  for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(c[k] - (p[k] + t * (int(q[k]) - int(p[k])))));
  return int(d);
}

// Whether the colour of `a` at (x, y) lies within `tolerance` of a colour
// of `b` there or at one of its eight neighbours, or of a blend of two of
// them: where two renderers place an anti-aliased edge a fraction of a
// pixel apart, one's edge pixel is the other's pixels mixed.
bool closeNearby(const PageView& a, const PageView& b, int32_t x, int32_t y, int tolerance) {
  const uint8_t* colour = pixel(a, x, y);
  const uint8_t* near[9];
  int count = 0;  // the distinct colours among the neighbours
  for (int32_t ny = std::max(0, y - 1); ny <= std::min(b.height - 1, y + 1); ++ny) {
    for (int32_t nx = std::max(0, x - 1); nx <= std::min(b.width - 1, x + 1); ++nx) {
      const uint8_t* c = pixel(b, nx, ny);
      if (difference(colour, c) <= tolerance) return true;
      if (std::none_of(near, near + count, [c](const uint8_t* seen) { return difference(seen, c) == 0; })) {
        near[count++] = c;
      }
    }
  }
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (blendDifference(colour, near[i], near[j]) <= tolerance) return true;
    }
  }
  return false;
}

bool agreesNearby(const PageView& a, const PageView& b, int32_t x, int32_t y, int tolerance) {
  // Most pixels agree where they are, which answers both ways at once.
  if (difference(pixel(a, x, y), pixel(b, x, y)) <= tolerance) return true;
  return closeNearby(a, b, x, y, tolerance) && closeNearby(b, a, x, y, tolerance);
}

double share(size_t part, size_t whole) { return whole == 0 ? 0 : double(part) / double(whole); }

// Counts of ink and of ink with none of the other side's within two
// pixels, per tile of both grids.
class TileCounts {
 public:
  TileCounts(int32_t width, int32_t height)
      : m_across(width / kTile + 2),
        m_grid(size_t(m_across) * size_t(height / kTile + 2)),
        m_ink(2 * m_grid),
        m_lost(2 * m_grid) {}

  void add(int32_t x, int32_t y, bool lost) {
    for (size_t grid = 0; grid < 2; ++grid) {
      const int32_t shift = grid == 0 ? 0 : kTile / 2;
      const size_t tile = grid * m_grid + size_t((y + shift) / kTile) * size_t(m_across) + size_t((x + shift) / kTile);
      ++m_ink[tile];
      m_lost[tile] += lost ? 1 : 0;
    }
  }

  // The largest share lost in a tile holding at least kTileInk.
  [[nodiscard]] double worst() const {
    double w = 0;
    for (size_t t = 0; t < m_ink.size(); ++t) {
      if (m_ink[t] >= kTileInk) w = std::max(w, share(m_lost[t], m_ink[t]));
    }
    return w;
  }

 private:
  int32_t m_across;
  size_t m_grid;
  std::vector<size_t> m_ink;
  std::vector<size_t> m_lost;
};

double regionAgreeing(const PageView& engine, const PageView& reference, PixelBox region) {
  region.x0 = std::max(region.x0, 0);
  region.y0 = std::max(region.y0, 0);
  region.x1 = std::min(region.x1, reference.width);
  region.y1 = std::min(region.y1, reference.height);
  if (region.empty()) return 1;
  size_t agreeing = 0;
  for (int32_t y = region.y0; y < region.y1; ++y) {
    for (int32_t x = region.x0; x < region.x1; ++x) {
      agreeing += agreesNearby(engine, reference, x, y, kAgreeingDifference) ? 1 : 0;
    }
  }
  return share(agreeing, size_t(region.x1 - region.x0) * size_t(region.y1 - region.y0));
}

}  // namespace

std::string PageScore::text() const {
  char line[200];
  std::snprintf(line, sizeof line,
                "ink %.4f/%.4f missing %.4f extra %.4f tile %.2f/%.2f off %.4f colour %.4f region %.4f", engineInk,
                referenceInk, missingInk, extraInk, tileMissing, tileExtra, off, colourOff, regionAgreeing);
  return sameSize ? line : std::string("sizes differ");
}

PageScore comparePages(const PageView& engine, const PageView& reference, PixelBox region) {
  PageScore s;
  if (engine.width != reference.width || engine.height != reference.height || engine.width <= 0 || engine.height <= 0) {
    s.missingInk = s.extraInk = s.tileMissing = s.tileExtra = s.off = s.colourOff = 1;
    s.regionAgreeing = 0;
    return s;
  }
  s.sameSize = true;
  const InkMask ours = inkMask(engine);
  const InkMask theirs = inkMask(reference);
  size_t missing = 0, extra = 0, either = 0, both = 0, off = 0, colourOff = 0;
  TileCounts missingTiles(engine.width, engine.height), extraTiles(engine.width, engine.height);
  for (int32_t y = 0; y < engine.height; ++y) {
    for (int32_t x = 0; x < engine.width; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(engine.width) + static_cast<size_t>(x);
      if (!ours.ink[i] && !theirs.ink[i]) continue;
      ++either;
      if (theirs.ink[i]) {
        missing += ours.near[i] ? 0 : 1;
        missingTiles.add(x, y, !ours.within2[i]);
      }
      if (ours.ink[i]) {
        extra += theirs.near[i] ? 0 : 1;
        extraTiles.add(x, y, !theirs.within2[i]);
      }
      const bool isOff = !agreesNearby(engine, reference, x, y, kOffDifference);
      off += isOff ? 1 : 0;
      if (ours.ink[i] && theirs.ink[i]) {
        ++both;
        colourOff += isOff ? 1 : 0;
      }
    }
  }
  const size_t pixels = static_cast<size_t>(engine.width) * static_cast<size_t>(engine.height);
  s.engineInk = share(ours.count, pixels);
  s.referenceInk = share(theirs.count, pixels);
  s.missingInk = share(missing, theirs.count);
  s.extraInk = share(extra, ours.count);
  s.tileMissing = missingTiles.worst();
  s.tileExtra = extraTiles.worst();
  s.off = share(off, either);
  s.colourOff = share(colourOff, both);
  s.regionAgreeing = regionAgreeing(engine, reference, region);
  return s;
}

PixelBox nonWhiteBox(const PageView& page) {
  PixelBox box{page.width, page.height, 0, 0};
  for (int32_t y = 0; y < page.height; ++y) {
    for (int32_t x = 0; x < page.width; ++x) {
      const uint8_t* c = pixel(page, x, y);
      if (c[0] == 255 && c[1] == 255 && c[2] == 255) continue;
      box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1), std::max(box.y1, y + 1)};
    }
  }
  return box.empty() ? PixelBox{} : box;
}

double pastRatio(const PageScore& score, const PageLimits& limits) {
  if (!score.sameSize) return 1e9;
  const auto ratio = [](double value, double limit) { return limit > 0 ? value / limit : (value > 0 ? 1e9 : 0); };
  double r = std::max({ratio(score.missingInk, limits.missingInk), ratio(score.extraInk, limits.extraInk),
                       ratio(score.tileMissing, limits.tileMissing), ratio(score.tileExtra, limits.tileExtra),
                       ratio(score.off, limits.off), ratio(score.colourOff, limits.colourOff)});
  if (limits.regionAgreeing > 0) r = std::max(r, limits.regionAgreeing / std::max(score.regionAgreeing, 1e-9));
  return r;
}

std::string pastLimits(const PageScore& score, const PageLimits& limits) {
  std::string out;
  const auto check = [&out](const char* name, double value, double limit, bool atMost) {
    if (atMost ? value <= limit : value >= limit) return;
    char part[80];
    std::snprintf(part, sizeof part, "%s%s %.4f %s %.4f", out.empty() ? "" : ", ", name, value, atMost ? ">" : "<",
                  limit);
    out += part;
  };
  if (!score.sameSize) return "sizes differ";
  check("missing", score.missingInk, limits.missingInk, true);
  check("extra", score.extraInk, limits.extraInk, true);
  check("tile missing", score.tileMissing, limits.tileMissing, true);
  check("tile extra", score.tileExtra, limits.tileExtra, true);
  check("off", score.off, limits.off, true);
  check("colour", score.colourOff, limits.colourOff, true);
  check("region", score.regionAgreeing, limits.regionAgreeing, false);
  return out;
}

namespace {

// Runs of rows holding ink, [first, last) each, top to bottom, with the
// number of ink pixels in each.
struct Band {
  int32_t y0;
  int32_t y1;
  size_t ink;
};

std::vector<Band> inkedBands(const PageView& page) {
  std::vector<Band> bands;
  bool open = false;
  for (int32_t y = 0; y < page.height; ++y) {
    size_t ink = 0;
    for (int32_t x = 0; x < page.width; ++x) ink += isInk(pixel(page, x, y)) ? 1 : 0;
    if (ink > 0 && !open) bands.push_back({y, y + 1, 0});
    if (ink > 0) {
      bands.back().y1 = y + 1;
      bands.back().ink += ink;
    }
    open = ink > 0;
  }
  return bands;
}

// Every pixel of the rows of `band` that is not white turned white.
bool whiten(const Band& band, int32_t width, std::vector<uint8_t>& rgb) {
  const auto begin = rgb.begin() + static_cast<std::ptrdiff_t>(size_t(band.y0) * size_t(width) * 3);
  const auto end = rgb.begin() + static_cast<std::ptrdiff_t>(size_t(band.y1) * size_t(width) * 3);
  std::fill(begin, end, uint8_t(255));
  return true;
}

// The square of 2 × kTile pixels centred on the tile that holds the most
// ink turned white, when that tile holds kTileInk at least.
bool whitenWord(const PageView& page, std::vector<uint8_t>& rgb) {
  const int32_t across = page.width / kTile + 1;
  std::vector<size_t> ink(size_t(across) * size_t(page.height / kTile + 1));
  for (int32_t y = 0; y < page.height; ++y) {
    for (int32_t x = 0; x < page.width; ++x) {
      ink[size_t(y / kTile) * size_t(across) + size_t(x / kTile)] += isInk(pixel(page, x, y)) ? 1 : 0;
    }
  }
  const size_t most = size_t(std::max_element(ink.begin(), ink.end()) - ink.begin());
  if (ink[most] < kTileInk) return false;
  const int32_t x0 = int32_t(most % size_t(across)) * kTile - kTile / 2;
  const int32_t y0 = int32_t(most / size_t(across)) * kTile - kTile / 2;
  for (int32_t y = std::max(0, y0); y < std::min(page.height, y0 + 2 * kTile); ++y) {
    for (int32_t x = std::max(0, x0); x < std::min(page.width, x0 + 2 * kTile); ++x) {
      std::fill_n(rgb.begin() + static_cast<std::ptrdiff_t>((size_t(y) * size_t(page.width) + size_t(x)) * 3), 3,
                  uint8_t(255));
    }
  }
  return true;
}

// Each ink pixel recoloured by `recolour`; whether a tenth of the ink then
// lies further than kOffDifference from its old colour.
template <typename Recolour>
bool recolourInk(std::vector<uint8_t>& rgb, Recolour recolour) {
  size_t ink = 0, changed = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    uint8_t* c = &rgb[i];
    if (!isInk(c)) continue;
    const uint8_t old[3] = {c[0], c[1], c[2]};
    recolour(c);
    ++ink;
    changed += difference(old, c) > kOffDifference ? 1 : 0;
  }
  return changed * 10 >= ink && changed > 0;
}

}  // namespace

const char* damageName(Damage damage) {
  switch (damage) {
    case Damage::kBlankPage:
      return "blank page";
    case Damage::kMissingLine:
      return "missing line";
    case Damage::kMissingWord:
      return "missing word";
    case Damage::kBlackInk:
      return "black ink";
    case Damage::kWrongColour:
      return "wrong colour";
    case Damage::kRegionBlanked:
      return "region blanked";
  }
  return "";
}

bool damage(Damage damage, int32_t width, int32_t height, std::vector<uint8_t>& rgb) {
  const PageView page{width, height, rgb.data()};
  switch (damage) {
    case Damage::kBlankPage:
      if (inkMask(page).count == 0) return false;
      std::fill(rgb.begin(), rgb.end(), uint8_t(255));
      return true;
    case Damage::kMissingLine: {
      // The middle one of the bands that hold a line's share of the ink at
      // least (a quarter of the mean), not a stray dot between lines.
      std::vector<Band> bands = inkedBands(page);
      size_t ink = 0;
      for (const Band& b : bands) ink += b.ink;
      const size_t least = bands.empty() ? 0 : ink / bands.size() / 4;
      bands.erase(std::remove_if(bands.begin(), bands.end(), [least](const Band& b) { return b.ink < least; }),
                  bands.end());
      return bands.size() >= 2 && whiten(bands[bands.size() / 2], width, rgb);
    }
    case Damage::kMissingWord:
      return whitenWord(page, rgb);
    case Damage::kBlackInk:
      return recolourInk(rgb, [](uint8_t* c) { c[0] = c[1] = c[2] = std::min({c[0], c[1], c[2]}); });
    case Damage::kWrongColour:
      return recolourInk(rgb, [](uint8_t* c) { std::rotate(c, c + 1, c + 3); });
    case Damage::kRegionBlanked: {
      const std::vector<Band> bands = inkedBands(page);
      if (bands.empty()) return false;
      return whiten(
          *std::max_element(bands.begin(), bands.end(), [](const Band& a, const Band& b) { return a.ink < b.ink; }),
          width, rgb);
    }
  }
  return false;
}

DamageVerdicts damageVerdicts(const PageView& engine, const PageView& reference, const PageLimits& limits,
                              PixelBox region) {
  DamageVerdicts verdicts;
  const size_t bytes = size_t(engine.width) * size_t(engine.height) * 3;
  for (const Damage d : kDamages) {
    std::vector<uint8_t> damaged(engine.rgb, engine.rgb + bytes);
    if (!damage(d, engine.width, engine.height, damaged)) continue;
    const std::string past =
        pastLimits(comparePages({engine.width, engine.height, damaged.data()}, reference, region), limits);
    if (past.empty()) verdicts.passing.emplace_back(damageName(d));
    verdicts.text +=
        std::string(verdicts.text.empty() ? "" : "; ") + damageName(d) + ": " + (past.empty() ? "passes" : past);
  }
  return verdicts;
}

}  // namespace pagecompare
