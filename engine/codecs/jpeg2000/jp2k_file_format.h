#pragma once

#include <cstdint>

#include "codecs/jpeg2000/jp2k_coding_params.h"

namespace quorrin::jp2k {

class JP2KDecDataMgr;

// The boxes of a JP2 file (ITU-T T.800 Annex I) up to its contiguous
// codestream box.

struct JP2KColourSpec {
  int32_t method = 0;       // 1 enumerated, 2 restricted ICC, others
  int32_t precedence = 0;
  int32_t approximation = 0;
  int32_t enumCS = -1;
  JP2KVector<uint8_t> icc;  // the profile of methods 2 and 3
};

struct JP2KPalette {
  int32_t entries = 0;
  int32_t columns = 0;
  JP2KVector<uint8_t> depth;       // bits per column
  JP2KVector<uint8_t> isSigned;
  JP2KVector<int32_t> values;      // entries x columns, row by row
};

struct JP2KComponentMapping {
  int32_t component;
  int32_t type;    // 0 direct, 1 through the palette
  int32_t column;  // palette column for type 1
};

struct JP2KChannelDef {
  int32_t channel;      // Cn
  int32_t type;         // Typ: 0 colour, 1 opacity, 2 premultiplied opacity, 0xFFFF unspecified
  int32_t association;  // Asoc: 0 the whole image, k colour k, 0xFFFF none
};

struct JP2KFileFormat {
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;
  JP2KVector<JP2KColourSpec> colourSpecs;
  bool hasPalette = false;
  JP2KPalette palette;
  JP2KVector<JP2KComponentMapping> mapping;
  JP2KVector<JP2KChannelDef> channelDefs;
  bool hasChannelDefs = false;
  bool hasResolution = false;
  float resolutionX = 0;  // pixels per metre
  float resolutionY = 0;
  int64_t codestreamLength = 0;  // 0: to the end of the file

  // Reads the boxes from the reader's position. kJP2KBoxesDone (23) with the
  // reader on the first byte of the codestream; 17 when the file is not
  // JP2; 15 for a malformed box.
  int32_t readBoxes(JP2KDecDataMgr& mgr);

 private:
  int32_t readHeaderBox(const uint8_t* body, int64_t length);
};

}  // namespace quorrin::jp2k
