#pragma once

#include <cstdint>

#include "codecs/jbig2/jbig2_arith.h"
#include "codecs/jbig2/jbig2_bitmap.h"

namespace quorrin::jbig2 {

// Parameters of the generic region decoding procedure.
struct JBIG2GenericParams {
  bool mmr = false;
  int32_t width = 0;
  int32_t height = 0;
  int gbTemplate = 0;  // 0-3
  bool tpgdon = false;
  bool useSkip = false;
  const JBIG2Bitmap* skip = nullptr;  // read with bounds tests (outside is 0)
  // Adaptive pixel offsets: signed bytes in segments, one pattern width
  // (up to 255) in pattern dictionaries.
  int32_t atX[4] = {0, 0, 0, 0};
  int32_t atY[4] = {0, 0, 0, 0};
};

// Parameters of the generic refinement region decoding procedure.
struct JBIG2RefinementParams {
  int32_t width = 0;
  int32_t height = 0;
  int grTemplate = 0;  // 0 or 1
  const JBIG2Bitmap* reference = nullptr;
  int32_t dx = 0;
  int32_t dy = 0;
  bool tpgron = false;
  int8_t atX[2] = {0, 0};
  int8_t atY[2] = {0, 0};
};

// The number of adaptive template pixels a generic region header gives for
// its template.
inline constexpr int JBIG2GenericAdaptivePixelCount(int gbTemplate) { return gbTemplate == 0 ? 4 : 1; }

// The number of adaptive template pixels a refinement region header gives
// for its template: two for template 0, none for template 1.
inline constexpr int JBIG2RefinementAdaptivePixelCount(int grTemplate) { return grTemplate == 0 ? 2 : 0; }

// The number of contexts generic and refinement regions use, whatever the
// template.
inline constexpr size_t kGenericContexts = size_t{1} << 16;

// Decodes an arithmetic-coded generic region into `region` (created with the
// params' size, all 0). Fails with 15 for params that do not fit it.
void JBIG2GenericDecode(JBIG2MQDecoder& decoder, JBIG2ContextTable& contexts,
                        const JBIG2GenericParams& params, JBIG2Bitmap& region);

// Decodes a generic refinement region into `region` (created with the
// params' size, all 0). Fails with 15 without a reference or for params that
// do not fit the region.
void JBIG2RefinementDecode(JBIG2MQDecoder& decoder, JBIG2ContextTable& contexts,
                           const JBIG2RefinementParams& params, JBIG2Bitmap& region);

}  // namespace quorrin::jbig2
