/*
 * Lays out a tile-component as resolutions, bands, precincts and code-blocks, and later turns the
 * code-block bytes collected there into samples. prepare must come first; the packet decoder then
 * fills in the blocks, and reconstruct decodes them into a quadrant layout and runs the inverse
 * wavelet transform over it. The partition survives reconstruct, so one set of packets can serve
 * several resolutions. The grids of precincts and code-blocks are anchored at coordinate 0, not at
 * the tile, which is why cells at the edges are clipped.
 */
#include "codecs/jpeg2000/jp2k_image_map.h"

#include <cstring>

#include <cstring>

#include "codecs/jpeg2000/jp2k_wavelet.h"

namespace quorrin::jp2k {

namespace {

constexpr char kModule[] = "JP2KImageMap";

int32_t floorDivPow2(int64_t v, int32_t n) {
  // Rounds towards minus infinity without shifting a negative value: -5 with n = 2 gives -((5 + 3)
  // >> 2) = -2.
  return static_cast<int32_t>(v >= 0 ? (v >> n) : -((-v + (int64_t{1} << n) - 1) >> n));
}

int32_t maxOf(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t minOf(int32_t a, int32_t b) { return a < b ? a : b; }

// Cells of size 2^e anchored at 0 that meet [x0, x1).
int32_t cellCount(int32_t x0, int32_t x1, int32_t e) {
  // Needed because the formula below would find a cell in an empty range: [5, 5) with e = 3 would
  // give 1 - 0.
  if (x1 <= x0) return 0;
  // [5, 17) with e = 3 gives 3 - 0 = 3 cells, the first and last only partly covered.
  return JP2KCeilDivPow2(x1, e) - floorDivPow2(x0, e);
}

void buildBand(JP2KBand& band, const JP2KRect& tileComponent, int32_t levels, int32_t r,
               int32_t orientation, const JP2KQuantParams& quant, int32_t depth, int32_t roiShift) {
  band.orientation = orientation;
  // Matches the order of the quantization values: the bands of r = 1 get 1 to 3, and HL of r = 2
  // gets 3 + 1 = 4.
  band.index = r == 0 ? 0 : 3 * (r - 1) + orientation;
  if (r == 0) {
    band.rect = tileComponent.atResolution(levels);
  } else {
    const int32_t nb = levels - r + 1;
    // High-pass samples sit at the odd positions, hence the offset of half a period. For columns 0
    // to 17 and nb = 1, HL is ceil(16 / 2) = 8 wide beside a low-pass of 9, which together make
    // 17.
    const int64_t xo = (orientation == kJP2KBandHL || orientation == kJP2KBandHH) ? int64_t{1} << (nb - 1) : 0;
    const int64_t yo = (orientation == kJP2KBandLH || orientation == kJP2KBandHH) ? int64_t{1} << (nb - 1) : 0;
    band.rect = {JP2KCeilDivPow2(tileComponent.x0 - xo, nb), JP2KCeilDivPow2(tileComponent.y0 - yo, nb),
                 JP2KCeilDivPow2(tileComponent.x1 - xo, nb), JP2KCeilDivPow2(tileComponent.y1 - yo, nb)};
  }
  // The region-of-interest shift moves samples up by that many planes, so the band must have room
  // for them.
  band.bitPlanes = JP2KBandBitPlanes(quant, band.index, levels) + roiShift;
  band.step = JP2KBandStep(quant, band.index, levels, depth);
}

}  // namespace

JP2KTileComponent::~JP2KTileComponent() { release(); }

// The tag trees are freed by hand, before clear() drops the only references to them. Trees that
// were never created, as in empty precinct bands, are passed too. prepare calls this as well, so
// an object can be used again.
void JP2KTileComponent::release() {
  for (JP2KResolution& res : m_resolutions) {
    for (JP2KPrecinct& p : res.precincts) {
      for (JP2KPrecinctBand& pb : p.bands) {
        JP2KFreeBlockTable(&pb.inclusion, nullptr);
        JP2KFreeBlockTable(&pb.zeroPlanes, nullptr);
      }
    }
  }
  m_resolutions.clear();
}

// Works from the resolutions down to the blocks. If it throws, the part already built stays in
// m_resolutions, and the next prepare or the destructor frees it.
void JP2KTileComponent::prepare(const JP2KRect& rect, const JP2KCodingParams& coding,
                                const JP2KQuantParams& quant, int32_t depth, int32_t roiShift) {
  release();
  m_rect = rect;
  m_coding = coding;
  m_roiShift = roiShift > 0 ? roiShift : 0;
  const int32_t levels = coding.levels;
  m_resolutions.resize(static_cast<size_t>(levels + 1));
  int64_t blockCount = 0;
  for (int32_t r = 0; r <= levels; ++r) {
    JP2KResolution& res = m_resolutions[static_cast<size_t>(r)];
    res.rect = rect.atResolution(levels - r);
    res.ppx = coding.ppx[r];
    res.ppy = coding.ppy[r];
    res.precinctsWide = res.rect.empty() ? 0 : cellCount(res.rect.x0, res.rect.x1, res.ppx);
    res.precinctsHigh = res.rect.empty() ? 0 : cellCount(res.rect.y0, res.rect.y1, res.ppy);
    res.bandCount = r == 0 ? 1 : 3;
    for (int32_t k = 0; k < res.bandCount; ++k) {
      buildBand(res.bands[k], rect, levels, r, r == 0 ? kJP2KBandLL : k + 1, quant, depth, m_roiShift);
    }
    const int64_t precinctCount = static_cast<int64_t>(res.precinctsWide) * res.precinctsHigh;
    // Precincts and code-blocks of the whole tile-component count against
    // one limit.
    blockCount += precinctCount;
    // Tested before the resize, so that header values asking for too many precincts fail without
    // the memory being requested.
    if (blockCount > kJP2KMaxCodeBlocks) JP2KThrow(kJP2KNoMemory, __LINE__, kModule);
    res.precincts.resize(static_cast<size_t>(precinctCount));
    // Band precincts are half the size of the resolution's above level 0.
    const int32_t bandPx = r == 0 ? res.ppx : res.ppx - 1;
    const int32_t bandPy = r == 0 ? res.ppy : res.ppy - 1;
    // A code-block cannot be larger than its precinct's share of the band. With a width exponent
    // of 6 and ppx = 6, bandPx is 5 above level 0 and the blocks are 32 wide, not 64.
    const int32_t xcb = minOf(coding.cbWidthExp, bandPx);
    const int32_t ycb = minOf(coding.cbHeightExp, bandPy);
    // Index of the first precinct on the grid anchored at 0: x0 = 300 with ppx = 8 gives 1. The
    // same index holds in band coordinates, where the cells have half the size and this one starts
    // at 128.
    const int64_t baseX = floorDivPow2(res.rect.x0, res.ppx);
    const int64_t baseY = floorDivPow2(res.rect.y0, res.ppy);
    for (int32_t j = 0; j < res.precinctsHigh; ++j) {
      for (int32_t i = 0; i < res.precinctsWide; ++i) {
        JP2KPrecinct& precinct = res.precincts[static_cast<size_t>(j) * res.precinctsWide + i];
        for (int32_t k = 0; k < res.bandCount; ++k) {
          const JP2KRect& b = res.bands[k].rect;
          const int64_t px0 = (baseX + i) << bandPx;
          const int64_t py0 = (baseY + j) << bandPy;
          const int64_t px1 = px0 + (int64_t{1} << bandPx);
          const int64_t py1 = py0 + (int64_t{1} << bandPy);
          const JP2KRect pr{static_cast<int32_t>(px0 > b.x0 ? px0 : b.x0), static_cast<int32_t>(py0 > b.y0 ? py0 : b.y0),
                            static_cast<int32_t>(px1 < b.x1 ? px1 : b.x1), static_cast<int32_t>(py1 < b.y1 ? py1 : b.y1)};
          JP2KPrecinctBand& pb = precinct.bands[k];
          // The precinct itself stays, with zero blocks and no trees for this band, so precinct
          // numbering is unaffected.
          if (pr.empty()) continue;
          pb.blocksWide = cellCount(pr.x0, pr.x1, xcb);
          pb.blocksHigh = cellCount(pr.y0, pr.y1, ycb);
          blockCount += static_cast<int64_t>(pb.blocksWide) * pb.blocksHigh;
          if (blockCount > kJP2KMaxCodeBlocks) JP2KThrow(kJP2KNoMemory, __LINE__, kModule);
          pb.blocks.resize(static_cast<size_t>(pb.blocksWide) * static_cast<size_t>(pb.blocksHigh));
          const int32_t cx = floorDivPow2(pr.x0, xcb);
          const int32_t cy = floorDivPow2(pr.y0, ycb);
          for (int32_t v = 0; v < pb.blocksHigh; ++v) {
            for (int32_t u = 0; u < pb.blocksWide; ++u) {
              JP2KCodeBlock& cb = pb.blocks[static_cast<size_t>(v) * pb.blocksWide + u];
              const int64_t x0 = static_cast<int64_t>(cx + u) << xcb;
              const int64_t y0 = static_cast<int64_t>(cy + v) << ycb;
              // Blocks are clipped to the precinct: columns 5 to 17 with xcb = 3 give blocks 5 to
              // 8, 8 to 16 and 16 to 17.
              cb.rect = {maxOf(static_cast<int32_t>(x0), pr.x0), maxOf(static_cast<int32_t>(y0), pr.y0),
                         static_cast<int32_t>(x0 + (int64_t{1} << xcb) < pr.x1 ? x0 + (int64_t{1} << xcb) : pr.x1),
                         static_cast<int32_t>(y0 + (int64_t{1} << ycb) < pr.y1 ? y0 + (int64_t{1} << ycb) : pr.y1)};
            }
          }
          if (JP2KTagTreeCreate(&pb.inclusion, pb.blocksWide, pb.blocksHigh, nullptr) != 0 ||
              JP2KTagTreeCreate(&pb.zeroPlanes, pb.blocksWide, pb.blocksHigh, nullptr) != 0) {
            JP2KThrow(kJP2KNoMemory, __LINE__, kModule);
          }
        }
      }
    }
  }
}

namespace {

// Divides magnitudes of region-of-interest samples back down (ITU-T T.800
// Annex H, maximum shift): a magnitude of 2^s or more was scaled up.
template <typename T>
T roiScale(T v, int32_t shift) {
  if (shift <= 0) return v;
  // With a shift of 8, a magnitude of 200 stays as it is, while an integer 1000 becomes 1000 / 256
  // = 3.
  const double limit = static_cast<double>(int64_t{1} << shift);
  const double m = v < 0 ? -static_cast<double>(v) : static_cast<double>(v);
  if (m < limit) return v;
  return static_cast<T>(v / static_cast<T>(int64_t{1} << shift));
}

}  // namespace

// The buffer must come zero-filled, since blocks without data are skipped and their area is not
// written. The only change to the partition is the trimming of segment lengths, which gives the
// same result when repeated, so the call can be made again for another level.
void JP2KTileComponent::reconstruct(int32_t rMax, void* buffer, int32_t rKept, const void* kept) {
  const int32_t levels = m_coding.levels;
  if (rMax > levels) rMax = levels;
  const JP2KRect out = m_rect.atResolution(levels - rMax);
  const int32_t w = out.width();
  const int32_t h = out.height();
  const bool irreversible = m_coding.irreversible;
  // Nothing to fill without samples (a tile whose buffer could not be had).
  if (w <= 0 || h <= 0 || buffer == nullptr) return;
  float* floats = static_cast<float*>(buffer);
  int32_t* ints = static_cast<int32_t*>(buffer);
  // A reconstruction held at level rKept stands for every code-block of the
  // levels up to it: it fills the low-pass corner, and synthesis continues
  // from there.
  int32_t first = 0;
  if (kept != nullptr && rKept >= 0 && rKept < rMax) {
    const JP2KRect low = m_rect.atResolution(levels - rKept);
    const size_t rowBytes = static_cast<size_t>(low.width()) * 4;
    for (int32_t y = 0; y < low.height(); ++y) {
      // The two sides have different row widths. With w = 100 and a kept width of 50, row 3 moves
      // from byte 600 to byte 1200.
      std::memcpy(static_cast<uint8_t*>(buffer) + static_cast<size_t>(y) * static_cast<size_t>(w) * 4,
                  static_cast<const uint8_t*>(kept) + static_cast<size_t>(y) * rowBytes, rowBytes);
    }
    first = rKept + 1;
  }
  JP2KCodeBlockDecoder decoder;
  for (int32_t r = first; r <= rMax; ++r) {
    JP2KResolution& res = m_resolutions[static_cast<size_t>(r)];
    const JP2KRect low = r == 0 ? JP2KRect{} : m_resolutions[static_cast<size_t>(r - 1)].rect;
    for (int32_t k = 0; k < res.bandCount; ++k) {
      const JP2KBand& band = res.bands[k];
      // The high-pass quadrants start where the next lower resolution ends. With a lower
      // resolution 9 wide, HL begins at column 9. Rows stay w apart at every level.
      const int32_t xoff = (band.orientation == kJP2KBandHL || band.orientation == kJP2KBandHH) ? low.width() : 0;
      const int32_t yoff = (band.orientation == kJP2KBandLH || band.orientation == kJP2KBandHH) ? low.height() : 0;
      for (JP2KPrecinct& precinct : res.precincts) {
        for (JP2KCodeBlock& cb : precinct.bands[k].blocks) {
          const int32_t planes = band.bitPlanes - cb.zeroPlanes;
          if (cb.passes == 0 || cb.data.empty() || planes <= 0) continue;
          // The segments never reach past the bytes held (a header cut short
          // may have announced more).
          int64_t held = static_cast<int64_t>(cb.data.size()) - 1;
          for (JP2KCodeBlockSegment& segment : cb.segments) {
            if (segment.length > held) segment.length = static_cast<int32_t>(held);
            held -= segment.length;
          }
          JP2KCodeBlockParams params;
          params.width = cb.rect.width();
          params.height = cb.rect.height();
          params.orientation = band.orientation;
          params.bitPlanes = planes;
          params.style = m_coding.cbStyle;
          params.data = cb.data.data() + 1;
          params.segments = cb.segments.data();
          params.segmentCount = static_cast<int32_t>(cb.segments.size());
          params.midPoint = true;
          const int64_t offset = static_cast<int64_t>(yoff + cb.rect.y0 - band.rect.y0) * w +
                                 (xoff + cb.rect.x0 - band.rect.x0);
          if (irreversible) {
            float* at = floats + offset;
            decoder.decode(params, at, w);
            for (int32_t y = 0; y < params.height; ++y) {
              float* row = at + static_cast<int64_t>(y) * w;
              // The shift is undone before the step is applied, because the 2^s threshold holds
              // for quantizer indices, not for scaled coefficients.
              for (int32_t x = 0; x < params.width; ++x) row[x] = roiScale(row[x], m_roiShift) * band.step;
            }
          } else {
            int32_t* at = ints + offset;
            decoder.decode(params, at, w);
            if (m_roiShift > 0) {
              for (int32_t y = 0; y < params.height; ++y) {
                int32_t* row = at + static_cast<int64_t>(y) * w;
                for (int32_t x = 0; x < params.width; ++x) row[x] = roiScale(row[x], m_roiShift);
              }
            }
          }
        }
      }
    }
  }
  // Synthesis steps already contained in the kept samples: rKept = 2 gives first = 3 and a start
  // at step 2. Without kept samples it starts at 0.
  const int32_t startStep = first > 0 ? first - 1 : 0;
  if (irreversible) {
    JP2KInverseDWT97(floats, w, out, rMax, startStep);
  } else {
    JP2KInverseDWT53(ints, w, out, rMax, startStep);
  }
}

}  // namespace quorrin::jp2k
