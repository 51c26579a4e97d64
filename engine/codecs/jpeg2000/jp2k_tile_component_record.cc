/*
 * Stores two integers per resolution level in parallel arrays, which have to be allocated before a
 * pair can be set or read.
 */
#include "codecs/jpeg2000/jp2k_tile_component_record.h"

#include "codecs/jpeg2000/jp2k_memory_funcs.h"

namespace quorrin::jp2k {

int32_t JP2KTileComponentRecord::allocLevelPairs() {
  // Allocating again resets all pairs to zero.
  m_levelA.assign(static_cast<size_t>(m_levels) + 1, 0);
  m_levelB.assign(static_cast<size_t>(m_levels) + 1, 0);
  return 0;
}

int32_t JP2KTileComponentRecord::setLevelPair(int32_t level, int32_t a, int32_t b) {
  if (m_levelA.empty() || m_levelB.empty() || level < 0 || level > m_levels) return kJP2KInvalid;
  m_levelA[static_cast<size_t>(level)] = a;
  m_levelB[static_cast<size_t>(level)] = b;
  return 0;
}

int32_t JP2KTileComponentRecord::levelPair(int32_t level, int32_t& a, int32_t& b) const {
  // On failure a and b keep the values the caller gave them.
  if (m_levelA.empty() || m_levelB.empty() || level < 0 || level > m_levels) return kJP2KInvalid;
  a = m_levelA[static_cast<size_t>(level)];
  b = m_levelB[static_cast<size_t>(level)];
  return 0;
}

}  // namespace quorrin::jp2k
