#pragma once

#include <cstdint>

#include "codecs/jpeg2000/jp2k_code_block.h"
#include "codecs/jpeg2000/jp2k_coding_params.h"
#include "codecs/jpeg2000/jp2k_geometry.h"
#include "codecs/jpeg2000/jp2k_tag_tree.h"

namespace quorrin::jp2k {

// The partition of a tile-component into resolutions, subbands, precincts
// and code-blocks (ITU-T T.800 B.5 to B.7), with the state the packet
// decoder keeps per code-block.

struct JP2KCodeBlock {
  JP2KRect rect;            // band coordinates
  int32_t zeroPlanes = 0;   // missing most significant bit-planes
  int32_t lblock = 3;
  bool included = false;    // included in an earlier layer
  int32_t passes = 0;       // coding passes received
  JP2KVector<JP2KCodeBlockSegment> segments;
  JP2KVector<uint8_t> data; // a 0 byte, then the segments' bytes
};

// The code-blocks of one band inside one precinct.
struct JP2KPrecinctBand {
  int32_t blocksWide = 0;
  int32_t blocksHigh = 0;
  JP2KTagTree inclusion;
  JP2KTagTree zeroPlanes;
  JP2KVector<JP2KCodeBlock> blocks;
};

struct JP2KPrecinct {
  JP2KPrecinctBand bands[3];
  int32_t nextLayer = 0;  // the layer whose packet comes next
};

struct JP2KBand {
  int32_t orientation = 0;  // JP2KOrientation
  int32_t index = 0;        // band order index: 0 LL, then HL, LH, HH per level
  JP2KRect rect;
  int32_t bitPlanes = 0;    // M_b
  float step = 1.0f;
};

struct JP2KResolution {
  JP2KRect rect;
  int32_t ppx = 15;
  int32_t ppy = 15;
  int32_t precinctsWide = 0;
  int32_t precinctsHigh = 0;
  int32_t bandCount = 0;
  JP2KBand bands[3];
  JP2KVector<JP2KPrecinct> precincts;
};

// Everything the decoder holds for one tile-component.
class JP2KTileComponent {
 public:
  JP2KTileComponent() = default;
  JP2KTileComponent(const JP2KTileComponent&) = delete;
  JP2KTileComponent& operator=(const JP2KTileComponent&) = delete;
  JP2KTileComponent(JP2KTileComponent&& other) noexcept = default;
  ~JP2KTileComponent();

  // Builds the partition of `rect` (component samples) under the coding
  // parameters. Throws 8 when the structures would exceed the memory rules.
  void prepare(const JP2KRect& rect, const JP2KCodingParams& coding, const JP2KQuantParams& quant,
               int32_t depth, int32_t roiShift);

  [[nodiscard]] const JP2KRect& rect() const { return m_rect; }
  [[nodiscard]] int32_t levels() const { return m_coding.levels; }
  [[nodiscard]] const JP2KCodingParams& coding() const { return m_coding; }
  [[nodiscard]] int32_t roiShift() const { return m_roiShift; }
  [[nodiscard]] JP2KResolution& resolution(int32_t r) { return m_resolutions[static_cast<size_t>(r)]; }

  // Decodes every code-block of resolutions 0..rMax into `out`, the
  // zero-filled coefficient buffer of the tile-component at rMax (quadrant
  // layout, rows of rect-at-rMax width), and runs the inverse wavelet
  // transform there. `out` holds int32 samples for the reversible filter and
  // floats for the irreversible one.
  // With `kept`, the reconstruction at level rKept < rMax (4-byte samples of
  // the same kind, rows of its own width): the code-blocks of levels up to
  // rKept are not decoded and synthesis starts there.
  void reconstruct(int32_t rMax, void* out, int32_t rKept = -1, const void* kept = nullptr);

 private:
  void release();

  JP2KRect m_rect;
  JP2KCodingParams m_coding;
  int32_t m_roiShift = 0;
  JP2KVector<JP2KResolution> m_resolutions;
};

// Largest number of precincts and code-blocks a tile-component may have.
inline constexpr int64_t kJP2KMaxCodeBlocks = int64_t{1} << 22;

}  // namespace quorrin::jp2k
