#pragma once

#include <cstdint>

#include "pdf/store/object.h"

namespace quorrin::pdf::filters {

// What an image codec filter (DCT, JPX) tells the image code about the
// samples it delivers. A filter constructor hands it out through its `extra`
// argument; it lives as long as the filter stream.
class ImageDecoderInfo {
 public:
  // Asks for decoding at 1/denominator of the full size before the first row
  // is read. Answers the factor taken (0 when refused) and stores the output
  // width and height in the arguments that are not null.
  virtual int32_t setScale(int32_t denominator, int32_t* outWidth, int32_t* outHeight) = 0;
  // The most bytes of the context's memory the codec holds at once while it
  // delivers the rows at 1/denominator of the full size, beyond what it
  // holds already; 0 when it takes none from the context.
  [[nodiscard]] virtual uint64_t decodingBytes(int32_t /*denominator*/) const { return 0; }
  // Whether the codec fixes the bit depth of its samples (bitDepth).
  [[nodiscard]] virtual bool definesBitDepth() const = 0;
  // Whether the samples are indexes into a palette the codec carries.
  [[nodiscard]] virtual bool suppliesIndex() const = 0;
  [[nodiscard]] virtual int32_t bitDepth() const = 0;
  // Samples per pixel of the delivered rows.
  [[nodiscard]] virtual int32_t components() const = 0;
  // The device family (0 gray, 1 RGB, 2 CMYK) of the colour the codec
  // decodes to, for an image that names no colour space; -1 when the codec
  // gives none. Raises runtime code 5 for a colour it cannot give.
  [[nodiscard]] virtual int32_t colorFamily() const { return -1; }
  // The palette whose indexes the samples are (suppliesIndex): `entries`
  // colours of `columns` 8-bit components, row by row at `bytes`. False
  // without one.
  virtual bool palette(int32_t& /*entries*/, int32_t& /*columns*/, const uint8_t*& /*bytes*/) const {
    return false;
  }
  // Asks, before the first row is read, for the image's one opacity channel
  // (1 sample per pixel) instead of its colour channels. False when the codec
  // cannot deliver it.
  virtual bool selectOpacityChannel() { return false; }
  // Asks, before the first row is read, for samples at their coded values
  // (in 8-bit samples) instead of scaled over 0..255: the indexes of an
  // image whose Indexed colour space the codec does not carry. False when
  // the codec's samples are not scaled.
  virtual bool selectIndexSamples() { return false; }
  // Whether the delivered samples carry the image's soft mask.
  [[nodiscard]] virtual bool usesSMaskInData() const { return false; }

 protected:
  ~ImageDecoderInfo() = default;
};

}  // namespace quorrin::pdf::filters
