#pragma once

#include <cstdint>
#include <vector>

#include "codecs/jpeg2000/jp2k_geometry.h"
#include "codecs/jpeg2000/jp2k_memory_funcs.h"

namespace quorrin::jp2k {

// The records of a codestream's main header and tile-part headers (ITU-T
// T.800 Annex A): coding style (COD, COC), quantisation (QCD, QCC),
// region of interest (RGN), progression changes (POC) and packed packet
// headers (PPM, PPT), with the parsers of their marker segments.

template <typename T>
using JP2KVector = std::vector<T, JP2KStdAllocator<T>>;

// Largest number of decomposition levels.
inline constexpr int32_t kJP2KMaxLevels = 32;
// Largest component precision accepted.
inline constexpr int32_t kJP2KMaxDepth = 38;

// The component-specific part of COD and COC (SPcod, SPcoc).
struct JP2KCodingParams {
  int32_t levels = 0;          // NL
  int32_t cbWidthExp = 6;      // code-block width exponent (xcb)
  int32_t cbHeightExp = 6;     // code-block height exponent (ycb)
  uint8_t cbStyle = 0;         // JP2KCodeBlockStyle bits
  bool irreversible = false;   // 9-7 filter
  uint8_t ppx[kJP2KMaxLevels + 1];  // precinct exponents per resolution
  uint8_t ppy[kJP2KMaxLevels + 1];
  JP2KCodingParams() {
    for (int32_t r = 0; r <= kJP2KMaxLevels; ++r) ppx[r] = ppy[r] = 15;
  }
};

// The general part of COD (Scod, SGcod).
struct JP2KCodingOrder {
  bool sop = false;
  bool eph = false;
  int32_t progression = 0;  // 0 LRCP, 1 RLCP, 2 RPCL, 3 PCRL, 4 CPRL
  int32_t layers = 1;
  int32_t mct = 0;
};

// Quantisation of a component (QCD, QCC).
struct JP2KQuantParams {
  int32_t style = 0;   // 0 none, 1 scalar derived, 2 scalar expounded
  int32_t guardBits = 0;
  int32_t count = 0;   // entries given
  uint16_t exponent[3 * kJP2KMaxLevels + 1] = {};
  uint16_t mantissa[3 * kJP2KMaxLevels + 1] = {};

  // Exponent and mantissa of band b (0 the LL band, then HL, LH, HH from
  // the coarsest level) of a tile-component with `levels` levels. A derived
  // record computes the exponent as e0 - NL + n_b (ITU-T T.800 E-5).
  [[nodiscard]] int32_t bandExponent(int32_t b, int32_t levels) const;
  [[nodiscard]] int32_t bandMantissa(int32_t b) const;
};

// One progression change (POC entry).
struct JP2KProgressionChange {
  int32_t resolutionStart = 0;
  int32_t componentStart = 0;
  int32_t layerEnd = 0;
  int32_t resolutionEnd = 0;
  int32_t componentEnd = 0;
  int32_t order = 0;
};

// The marker segments of one header, main or tile-part. Optional records
// are marked present.
struct JP2KHeader {
  bool hasCOD = false;
  JP2KCodingOrder order;
  JP2KCodingParams cod;
  JP2KVector<uint8_t> hasCOC;          // per component
  JP2KVector<JP2KCodingParams> coc;
  bool hasQCD = false;
  JP2KQuantParams qcd;
  JP2KVector<uint8_t> hasQCC;
  JP2KVector<JP2KQuantParams> qcc;
  JP2KVector<int32_t> roiShift;        // per component, -1 without RGN
  JP2KVector<JP2KProgressionChange> poc;
  JP2KVector<uint8_t> packedHeaders;   // PPM or PPT bodies in index order
  bool hasPackedHeaders = false;
  // Tile-part headers: the SOT values.
  int32_t tileIndex = -1;
  int64_t tilePartLength = 0;
  int32_t tilePart = 0;
  int32_t tileParts = 0;

  // Sizes the per-component arrays.
  void setComponents(int32_t count);
};

// The SIZ segment.
struct JP2KSizeParams {
  int32_t width = 0, height = 0, xOrigin = 0, yOrigin = 0;
  int32_t tileWidth = 0, tileHeight = 0, tileXOrigin = 0, tileYOrigin = 0;
  JP2KVector<JP2KComponentInfo> components;
};

// Parses one marker segment's body (without marker and length) into
// `header`. Returns 0, or 15 for a malformed segment. Unknown markers are
// ignored. `siz` must be parsed before anything else.
int32_t JP2KParseSIZ(const uint8_t* body, int32_t length, JP2KSizeParams& siz);
int32_t JP2KParseSegment(uint16_t marker, const uint8_t* body, int32_t length,
                         int32_t components, JP2KHeader& header);

// Marker codes.
enum JP2KMarker : uint16_t {
  kJP2KSOC = 0xFF4F,
  kJP2KSIZ = 0xFF51,
  kJP2KCOD = 0xFF52,
  kJP2KCOC = 0xFF53,
  kJP2KQCD = 0xFF5C,
  kJP2KQCC = 0xFF5D,
  kJP2KRGN = 0xFF5E,
  kJP2KPOC = 0xFF5F,
  kJP2KPPM = 0xFF60,
  kJP2KPPT = 0xFF61,
  kJP2KSOT = 0xFF90,
  kJP2KSOP = 0xFF91,
  kJP2KEPH = 0xFF92,
  kJP2KSOD = 0xFF93,
  kJP2KEOC = 0xFFD9,
};

// M_b = G + exponent - 1, never below 0.
[[nodiscard]] int32_t JP2KBandBitPlanes(const JP2KQuantParams& q, int32_t band, int32_t levels);
// Step size of band b for a component of `depth` bits (gain 0 LL, 1 HL and
// LH, 2 HH): 2^(R + gain - e) (1 + m / 2^11).
[[nodiscard]] float JP2KBandStep(const JP2KQuantParams& q, int32_t band, int32_t levels,
                                 int32_t depth);

}  // namespace quorrin::jp2k
