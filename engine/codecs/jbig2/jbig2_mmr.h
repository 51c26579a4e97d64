#pragma once

#include "codecs/jbig2/jbig2_bitmap.h"
#include "codecs/jbig2/jbig2_internal.h"

namespace quorrin::jbig2 {

// Decoder of MMR data (the two-dimensional coding of ITU-T T.6) as generic
// regions, collective symbol bitmaps, pattern dictionaries and gray-scale
// planes use it.
class JBIG2MMRDecoder {
 public:
  // Decodes the rows of `bitmap` (created all 0) from the reader's position.
  // The end-of-block code ends decoding at once (remaining rows stay 0); with
  // `expectEndOfBlock` it must follow the last row (fails with 13 otherwise).
  // Leaves the reader on the byte after the last bit used. Fails with 3 for
  // a width past the caps; raises the data error at the end of the data and {"quorrin_runtime", 2}
  // for invalid codes and runs that leave the row.
  static void decode(JBIG2ByteReader& reader, JBIG2Bitmap& bitmap, bool expectEndOfBlock);
};

}  // namespace quorrin::jbig2
