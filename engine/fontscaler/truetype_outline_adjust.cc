// Two optional stages of the TrueType glyph loader: the sub-pixel fit of a
// hinted outline back towards its unhinted shape (with the complexity test),
// and emboldening, which offsets every contour outward edge by edge.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "fontscaler/status.h"
#include "fontscaler/truetype_scaler_internal.h"

namespace mtext::cts {

namespace {

int64_t abs64(int64_t v) { return v < 0 ? -v : v; }
// Negates through unsigned arithmetic because negating the smallest int32_t directly would
// overflow; that one value comes back unchanged, still negative.
int32_t abs32(int32_t v) { return v < 0 ? int32_t(0u - uint32_t(v)) : v; }
bool oppositeSigns(int32_t a, int32_t b) { return (a < 0 && b > 0) || (a > 0 && b < 0); }

// 0.7 · v with the sign of `factor`.
int32_t seventenths(int32_t factor, int32_t v) { return factor > 0 ? fixedMul(45875, v) : fixedMul(-45874, v); }

}  // namespace

// Sorts the edge by slope: a flat edge is offset in y, an upright one in x, and one in between by
// 0.7 of the strength in x, or in y under modeH. The sign follows the walking direction, so edges
// walked opposite ways shift opposite ways.
EdgeOffset RenderConfig::edgeOffset(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool hinting) const {
  EdgeOffset r;
  bool modeL = sideSwitchB == 0 && sideSwitchA != 0 && sideSignB != 0;
  bool modeH = sideSwitchB != 0 && sideSwitchA == 0 && sideSignA != 0;
  int32_t ex = xStrength, ey = yStrength;
  if ((x0 == x1 && y0 == y1) || (ex == 0 && ey == 0)) return r;
  int32_t m = modeH ? -ex : ey;
  int32_t e = modeH ? -ey : ex;
  int64_t dx = int64_t(x1) - x0;
  // Scaling y by horizontalFactor puts both axes in the same units before slopes are compared.
  // With a factor of 16, the edge (0,0) to (100,20) gives t = 320, and 2 * 100 < 320 makes it
  // upright, although its raw numbers look flat.
  int64_t t = (int64_t(y1) - y0) * horizontalFactor;
  int32_t sx = dx < 0 ? -1 : 1, sy = t < 0 ? -1 : 1;
  if (2 * abs64(t) < abs64(dx)) {
    r.dy = sx * m;
  } else if (2 * abs64(dx) < abs64(t)) {
    r.dx = sy * e;
    r.steep = 8 * abs64(dx) < abs64(t);
  } else if (modeH) {
    r.dy = seventenths(sx, m);
  } else {
    r.dx = seventenths(sy, e);
  }
  // Shifts the whole effect to one side: with m = 64 and a positive sideSignB, an offset of 64
  // becomes 128 and one of -64 becomes 0. The next line does the same in x; the two modes exclude
  // each other.
  if (modeL && r.dy != 0) r.dy += sideSignB > 0 ? abs32(m) : -abs32(m);
  if (modeH && r.dx != 0) r.dx += sideSignA > 0 ? abs32(e) : -abs32(e);
  if (hinting && gridFit) {
    // Integer division drops the fraction towards zero, so 0x18000 becomes 0x10000 and -0x18000
    // becomes -0x10000. The x line does this in units of horizontalFactor, which must not be zero
    // there.
    if (modeL) r.dy = r.dy / 0x10000 * 0x10000;
    if (modeH && horizontalFactor != 0) r.dx = horizontalFactor * (r.dx / horizontalFactor / 0x10000 * 0x10000);
  }
  return r;
}

namespace {

// A vertex of a contour's control polygon: a real point or a virtual
// midpoint between two off-curve points (index -1), which never moves.
struct Vertex {
  int32_t index;
  int32_t x, y;  // unmoved
};

// Walks one contour edge by edge. Directions are measured on the unmoved copies in m_v while the
// moves go to the element itself, so a shifted point cannot tilt the next edge. m_dx, m_dy,
// m_steep and m_half carry the previous edge's result into merge.
class ContourEmboldener {
 public:
  ContourEmboldener(GlyphElement* e, const RenderConfig& config, bool hinting)
      : m_e(e), m_config(config), m_hinting(hinting) {}

  void run(int32_t s, int32_t t) {
    buildPolygon(s, t);
    m_dx = m_dy = m_half = 0;
    m_steep = false;
    size_t n = m_v.size();
    for (size_t j = 0; j + 1 < n; ++j) edge(j, j + 1);
    close();
  }

 private:
  // Lists the contour so that it starts on the curve: at s, else at t, else at the midpoint of t
  // and s. Points on, off, off, on become five vertices, with a virtual midpoint between the two
  // off-curve ones.
  void buildPolygon(int32_t s, int32_t t) {
    m_v.clear();
    const uint8_t* on = m_e->onCurve;
    auto real = [&](int32_t i) { return Vertex{i, m_e->x[i], m_e->y[i]}; };
    auto mid = [&](int32_t a, int32_t b) {
      return Vertex{-1, fixedDiv(saturatingAdd(m_e->x[a], m_e->x[b]), 0x20000),
                    fixedDiv(saturatingAdd(m_e->y[a], m_e->y[b]), 0x20000)};
    };
    int32_t first;
    if (on[s]) {
      m_v.push_back(real(s));
      first = s + 1;
    } else if (on[t]) {
      m_v.push_back(real(t));
      first = s;
    } else {
      m_v.push_back(mid(t, s));
      first = s;
    }
    m_startIsFirst = on[s] != 0;
    for (int32_t i = first; i <= t; ++i) {
      if (on[t] && !on[s] && i == t) break;  // the start itself
      m_v.push_back(real(i));
      int32_t next = i == t ? s : i + 1;
      // The closing pair is left out because its midpoint, if it has one, is already the first
      // vertex.
      if (!on[i] && !on[next] && !(i == t)) m_v.push_back(mid(i, next));
    }
  }

  void moveX(int32_t index, int32_t d) {
    if (index >= 0) m_e->x[index] = saturatingAdd(m_e->x[index], d);
  }
  void moveY(int32_t index, int32_t d) {
    if (index >= 0) m_e->y[index] = saturatingAdd(m_e->y[index], d);
  }

  // Merges the offset of the edge p -> e at p (and corrects q, the vertex
  // before p); e is -1 when the edge's end does not move here.
  void merge(int32_t e, int32_t p, int32_t q, EdgeOffset o) {
    if (e >= 0) {
      moveX(e, o.dx);
      moveY(e, o.dy);
    }
    // p already carries the previous edge's x offset from when it was that edge's end. A steep
    // edge replaces it, and updating m_dx keeps the x step below from applying the change again.
    if (o.steep && m_dx != 0) {
      moveX(p, o.dx - m_dx);
      m_dx = o.dx;
    }
    int32_t half = 0;
    if (p >= 0) {
      if (oppositeSigns(o.dy, m_dy)) {
        moveY(p, o.dy - m_dy);
      } else if (m_dy == 0) {
        moveY(p, o.dy);
      }
      if (oppositeSigns(o.dx, m_dx)) {
        // The x offsets pull p opposite ways. With m_dx = 40 and o.dx = -30, neither steep, p
        // loses its 40, e keeps only -15, and -15 is what the next edge sees as m_dx.
        if (!o.steep && !m_steep) {
          moveX(p, -m_dx);
          m_dx = 0;
        }
        if (e >= 0 && !o.steep) {
          half = o.dx / 2;
          moveX(e, -half);
          o.dx = half;
        }
        if (q >= 0 && !m_steep) moveX(q, -(m_half / 2));
      } else if (m_dx == 0) {
        moveX(p, o.dx);
      }
    }
    m_dx = o.dx;
    m_dy = o.dy;
    m_steep = o.steep;
    m_half = half;
  }

  void edge(size_t from, size_t to) {
    const Vertex& a = m_v[from];
    const Vertex& b = m_v[to];
    EdgeOffset o = m_config.edgeOffset(a.x, a.y, b.x, b.y, m_hinting);
    int32_t q = from > 0 ? m_v[from - 1].index : -1;
    merge(b.index, a.index, q, o);
  }

  void close() {
    size_t last = m_v.size() - 1;
    const Vertex& a = m_v[last];
    const Vertex& b = m_v[0];
    EdgeOffset o = m_config.edgeOffset(a.x, a.y, b.x, b.y, m_hinting);
    int32_t q = last > 0 ? m_v[last - 1].index : -1;
    if (!m_startIsFirst) {
      merge(b.index == a.index ? -1 : (b.index >= 0 && !m_startIsFirst ? b.index : -1), a.index, q, o);
      return;
    }
    int32_t first = b.index;
    // A steep offset has no y part, so only x is settled: both ends take this edge's offset in
    // place of the one they had. Indexing with first is valid because an on-curve start is a real
    // point.
    if (o.steep) {
      moveX(a.index, o.dx - m_dx);
      m_e->x[first] = saturatingAdd(b.x, o.dx);
      return;
    }
    merge(-1, a.index, q, o);
    // The first vertex was moved by the opening edge, so its shift is recovered from the unmoved
    // copy. In y an opposing shift is replaced; in x it is halved, so 20 against a negative o.dx
    // leaves 10.
    int32_t mx = m_e->x[first] - b.x, my = m_e->y[first] - b.y;
    if (my == 0) {
      moveY(first, o.dy);
    } else if (oppositeSigns(o.dy, my)) {
      moveY(first, o.dy - my);
    }
    if (mx == 0) {
      moveX(first, o.dx);
    } else if (oppositeSigns(o.dx, mx)) {
      moveX(first, -(mx / 2));
    }
  }

  GlyphElement* m_e;
  const RenderConfig& m_config;
  bool m_hinting;
  std::vector<Vertex> m_v;
  bool m_startIsFirst = false;
  int32_t m_dx = 0, m_dy = 0, m_half = 0;
  bool m_steep = false;
};

}  // namespace

void emboldenOutline(GlyphElement* e, const RenderConfig& config, bool hinting) {
  // A private copy lets yStrength be chosen for this run without touching the caller's config. The
  // walker keeps a reference to it, so the copy has to outlive the walker.
  RenderConfig inUse = config;
  inUse.yStrength = hinting && config.gridFit ? config.yStrengthGridFit : config.yStrengthPlain;
  ContourEmboldener walker(e, inUse, hinting);
  for (int32_t c = 0; c < e->contourCount; ++c) {
    int32_t s = e->startPoints[c], t = e->endPoints[c];
    if (t > s) walker.run(s, t);
  }
}

// Fits the hinted coordinates of one axis to the unhinted ones by a bounded scale and shift, then,
// if asked, rates the outline's complexity. A nonzero return is a status; kTtNotAligned comes
// before anything is moved, kTtTooComplex after the fit is stored.
int32_t subPixelAdjust(GlyphElement* e, int32_t n, GlyphRequest* request, uint16_t ppem, const int32_t* unhintedX,
                       const int32_t* unhintedY) {
  if ((request->options & 0x200) && !(request->resultFlags & kResultWholePixels) && request->instructionFlag) {
    return kTtNotAligned;
  }
  bool xAxis = request->horizontalFactor != 1;
  int32_t* v = xAxis ? e->x : e->y;
  const int32_t* w = xAxis ? unhintedX : unhintedY;
  if (n > 0) {
    int64_t sw = 0, sv = 0, sww = 0, swv = 0;
    int32_t lo = v[0], hi = v[0];
    for (int32_t i = 0; i < n; ++i) {
      sw += w[i];
      sv += v[i];
      sww += int64_t(w[i]) * w[i];
      swv += int64_t(w[i]) * v[i];
      lo = v[i] < lo ? v[i] : lo;
      hi = v[i] > hi ? v[i] : hi;
    }
    int64_t covariance = swv - sw * sv / n;
    int64_t variance = sww - sw * sw / n;
    // Least-squares scale from hinted to unhinted, with 64 standing for 1.0. The shifted
    // covariance is tested, not the raw one, since a small value shifts to zero and would then
    // divide by zero.
    int64_t slope = (covariance >> 6) != 0 ? variance / (covariance >> 6) : 64;
    int64_t range = int64_t(hi) - lo;
    // Lets the extent grow by about one pixel at most. A range of 640 gives 704 / 10 = 70, and the
    // lower bound is its reciprocal, 4096 / 70 = 58; the cap of 72 takes over for small ranges.
    int64_t limit = (range >> 6) != 0 ? std::min<int64_t>((range + 64) / (range >> 6), 72) : 64;
    int64_t scale;
    if (slope > limit) {
      scale = limit;
    } else {
      scale = limit != 0 ? std::max<int64_t>(4096 / limit, slope) : slope;
    }
    // Computed from the bounded scale, so the means still line up after clamping, unless the shift
    // itself exceeds 64 either way.
    int64_t offset = (sw - ((scale * sv) >> 6)) / n;
    offset = offset < -64 ? -64 : offset > 64 ? 64 : offset;
    for (int32_t i = 0; i < n; ++i) v[i] = int32_t(offset + ((int64_t(int32_t(scale)) * v[i]) >> 6));
  }
  RenderConfig plain;
  const RenderConfig& config = request->config != nullptr ? *request->config : plain;
  if ((request->options & 0x100) == 0 || config.size > 0x200000) return 0;
  const int32_t* a = config.horizontalFactor == 1 ? e->y : e->x;
  int64_t sum = 0;
  for (int32_t c = 0; c < e->contourCount; ++c) {
    int32_t s = e->startPoints[c], t = e->endPoints[c];
    if (t <= s) continue;
    for (int32_t i = s; i <= t; ++i) sum += abs64(int64_t(a[i == t ? s : i + 1]) - a[i]);
  }
  int64_t p = ppem != 0 ? ppem : 1;
  // Adds a quarter of the outline's travel per ppem, rounded, to the count already in the low
  // byte, so runs sharing a request accumulate. Capping at 255 keeps the sum out of the flag bits
  // above.
  int64_t low = (request->resultFlags & 0xFF) + ((sum / p + 2) >> 2);
  low = low > 255 ? 255 : low;
  request->resultFlags = (request->resultFlags & ~0xFFu) | uint32_t(low);
  int64_t q = (int64_t(config.size) + 0x8000) >> 16;
  int64_t square = q > 5 ? q * q : 36;
  // The low option byte is signed, and a negative threshold rejects every outline that gets here.
  // At size 12 a count of 90 gives 90 * 256 / 144 = 160: a threshold of 80 fails, but doubled to
  // 160 it passes.
  int64_t threshold = int8_t(request->options & 0xFF);
  if (request->resultFlags & kResultWholePixels) threshold *= 2;
  if (threshold < (low * 256) / square) return kTtTooComplex;
  return 0;
}

}  // namespace mtext::cts
