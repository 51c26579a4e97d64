#pragma once

#include <cstdint>

#include "codecs/jpeg2000/jp2k_coding_params.h"
#include "codecs/jpeg2000/jp2k_geometry.h"
#include "codecs/jpeg2000/jp2k_image_data.h"

namespace quorrin::jp2k {

// One tile-component of an opened image: where it lies, the samples its
// last decode (or allocTileBuffers) left there, and one pair of values per
// resolution level that an owner may keep there.
class JP2KTileComponentRecord {
 public:
  JP2KTileComponentRecord(int32_t tile, int32_t component, const JP2KRect& rect, const JP2KComponentInfo& info,
                          int32_t levels)
      : m_tile(tile), m_component(component), m_rect(rect), m_info(info), m_levels(levels) {}

  [[nodiscard]] int32_t tile() const { return m_tile; }
  [[nodiscard]] int32_t component() const { return m_component; }
  // Component samples at full size.
  [[nodiscard]] const JP2KRect& rect() const { return m_rect; }
  [[nodiscard]] int32_t width() const { return m_rect.width(); }
  [[nodiscard]] int32_t height() const { return m_rect.height(); }
  [[nodiscard]] int32_t precision() const { return m_info.depth; }
  [[nodiscard]] int32_t dx() const { return m_info.dx; }
  [[nodiscard]] int32_t dy() const { return m_info.dy; }
  [[nodiscard]] JP2KImageData& samples() { return m_samples; }
  [[nodiscard]] const JP2KImageData& samples() const { return m_samples; }

  // numLevels + 1 zeroed pairs (levels 0 to numLevels of the image); 0.
  int32_t allocLevelPairs();
  // 15 without pairs or for a level outside 0..numLevels; else 0.
  int32_t setLevelPair(int32_t level, int32_t a, int32_t b);
  int32_t levelPair(int32_t level, int32_t& a, int32_t& b) const;

 private:
  int32_t m_tile;
  int32_t m_component;
  JP2KRect m_rect;
  JP2KComponentInfo m_info;
  int32_t m_levels;
  JP2KImageData m_samples;
  JP2KVector<int32_t> m_levelA;
  JP2KVector<int32_t> m_levelB;
};

}  // namespace quorrin::jp2k
