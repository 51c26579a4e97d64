#pragma once

#include <cstdint>

#include "codecs/jpeg2000/jp2k_coding_params.h"
#include "codecs/jpeg2000/jp2k_image_map.h"

namespace quorrin::jp2k {

// Tier-2 decoding of one tile (ITU-T T.800 Annex B): the progression order
// with its changes, packet headers (inclusion and zero bit-plane tag trees,
// coding passes, codeword-segment lengths, SOP and EPH markers) and the
// hand-over of each code-block's bytes to the image map.

// What the tile decoder needs to know of one tile-component.
struct JP2KTileComponentSetup {
  JP2KRect rect;  // component samples
  JP2KCodingParams coding;
  JP2KQuantParams quant;
  int32_t depth = 8;
  int32_t dx = 1;
  int32_t dy = 1;
  int32_t roiShift = 0;
};

struct JP2KTileSetup {
  JP2KRect rect;  // reference grid
  JP2KCodingOrder order;
  JP2KVector<JP2KProgressionChange> changes;
  JP2KVector<JP2KTileComponentSetup> components;
  // The tile-parts' packet data, back to back.
  const uint8_t* body = nullptr;
  int64_t bodyLength = 0;
  // Packed packet headers (PPM or PPT), when present.
  const uint8_t* headers = nullptr;
  int64_t headersLength = 0;
  bool packedHeaders = false;
};

// Reads every packet of the tile into `components` (prepared here), keeping
// code-block data only for resolutions up to rMax of each component. Stops
// quietly where the data ends. Throws decoder errors for memory limits.
void JP2KDecodeTilePackets(const JP2KTileSetup& setup, int32_t rMax,
                           JP2KVector<JP2KTileComponent>& components);

// Precinct index of resolution r of a tile-component that holds reference
// grid position (x, y) (ITU-T T.800 B.12.1.3).
[[nodiscard]] int32_t JP2KPrecinctAtPosition(const JP2KTileComponent& tc, const JP2KTileComponentSetup& setup,
                                             int32_t r, int64_t x, int64_t y);

}  // namespace quorrin::jp2k
