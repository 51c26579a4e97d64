/*
 * Holds one decoded image plane in an owned memory handle and turns it, step by step, into output
 * pixels. A plane is filled through init, reworked by cropping, up-sampling or conversion, and
 * then merged with others by the two interleaving functions at the end. Crop, upsample and
 * convertAndRotate share one pattern: write into a fresh handle, free the old one, then adopt the
 * new one with its new size. The cached sample range is marked unset by a minimum above the
 * maximum, and getRange fills it on demand.
 */
#include "codecs/jpeg2000/jp2k_image_data.h"

#include <cstring>

#include "codecs/jpeg2000/jp2k_coding_params.h"
#include "runtime/decoder_limits.h"

namespace quorrin::jp2k {

JP2KImageData& JP2KImageData::operator=(JP2KImageData&& other) noexcept {
  // Without this test a self-move would free the very handle it is about to keep.
  if (this != &other) {
    freeData();
    m_data = other.m_data;
    m_minimum = other.m_minimum;
    m_maximum = other.m_maximum;
    m_width = other.m_width;
    m_height = other.m_height;
    m_bytesPerSample = other.m_bytesPerSample;
    m_kind = other.m_kind;
    m_capacity = other.m_capacity;
    // The source must forget the handle, or both destructors would free it. Its size, kind and
    // range stay as they were, so hasData() is what tells that it is empty.
    other.m_data = 0;
    other.m_capacity = 0;
  }
  return *this;
}

int32_t JP2KImageData::init(int32_t width, int32_t height, int32_t bytesPerSample, int32_t kind,
                            uintptr_t handle) {
  // The old samples go first, so a refusal further down leaves the record with the new dimensions
  // but no data.
  freeData();
  m_width = width;
  m_height = height;
  m_bytesPerSample = bytesPerSample;
  m_kind = kind;
  // A minimum above the maximum makes hasRange() false, so the next getRange scans the new
  // samples.
  m_minimum = 1.0f;
  m_maximum = 0.0f;
  // An adopted handle skips the pixel limit and the zero fill. Its capacity is worked out from the
  // dimensions, not asked of the handle, so the caller must pass one at least that large.
  if (handle != 0) {
    m_data = handle;
    m_capacity = int64_t{width} * height * bytesPerSample;
    return 0;
  }
  // Planes larger than a scanned A3 page are refused before anything is
  // allocated for them.
  if (int64_t{width} * height > quorrin::kMaxDecodedPixels) return kJP2KNoMemory;
  const int64_t size = JP2KCheckedSize(width, height, bytesPerSample);
  m_data = JP2KNewHandle(size);
  if (m_data == 0) return kJP2KNoMemory;
  m_capacity = size;
  JP2KMemset(JP2KLockHandle(m_data), 0, static_cast<size_t>(size));
  JP2KUnlockHandle(m_data);
  return 0;
}

void JP2KImageData::freeData() {
  if (m_data != 0) {
    JP2KUnlockHandle(m_data);
    JP2KFreeHandle(m_data);
  }
  // Clearing the handle makes a second call, or the destructor after it, do nothing. Width, height
  // and kind keep their old values.
  m_data = 0;
  m_capacity = 0;
}

// Leaves m_capacity alone, which is what later lets JP2KInterleaveInPlace work: a 100 x 100 plane
// made with 4-byte samples keeps 40000 bytes, enough for three 1-byte planes (30000).
void JP2KImageData::narrowToBytes() {
  m_bytesPerSample = 1;
  m_kind = kInt;
  m_minimum = 1.0f;
  m_maximum = 0.0f;
}

uintptr_t JP2KImageData::releaseHandle() {
  const uintptr_t handle = m_data;
  if (handle != 0) JP2KUnlockHandle(handle);
  // With the member zeroed the destructor no longer frees the handle; that duty passes to whoever
  // receives the return value, which is 0 if there was no data.
  m_data = 0;
  m_capacity = 0;
  return handle;
}

namespace {

// Hands the samples to visit in row order as doubles, which hold each of the integer types
// exactly. 1- and 2-byte samples are read as unsigned; the kind matters only for wider ones. The
// caller makes sure there is data.
template <typename Visit>
void forEachSample(const JP2KImageData& d, Visit visit) {
  const void* p = d.samples();
  const int64_t n = static_cast<int64_t>(d.width()) * d.height();
  for (int64_t i = 0; i < n; ++i) {
    double v;
    switch (d.bytesPerSample()) {
      case 1: v = static_cast<const uint8_t*>(p)[i]; break;
      case 2: v = static_cast<const uint16_t*>(p)[i]; break;
      default:
        v = d.sampleKind() == JP2KImageData::kFloat ? static_cast<const float*>(p)[i]
                                                    : static_cast<const int32_t*>(p)[i];
    }
    visit(v);
  }
}

}  // namespace

int32_t JP2KImageData::getRange(float& minimum, float& maximum) {
  if (m_bytesPerSample == 4 && m_kind != kInt && m_kind != kFloat) return kJP2KInvalid;
  // A range already known is returned without a scan. With no data the unset pair 1 and 0 comes
  // back, still with result 0.
  if (!hasRange() && m_data != 0) {
    double lo = 0;
    double hi = 0;
    bool first = true;
    forEachSample(*this, [&](double v) {
      // The first sample sets both ends, so the starting zeros don't leak into the range of, say,
      // all-positive samples. They remain only if the plane has no samples.
      if (first || v < lo) lo = v;
      if (first || v > hi) hi = v;
      first = false;
    });
    m_minimum = static_cast<float>(lo);
    m_maximum = static_cast<float>(hi);
  }
  minimum = m_minimum;
  maximum = m_maximum;
  return 0;
}

int32_t JP2KImageData::crop(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  m_minimum = 1.0f;
  m_maximum = 0.0f;
  // 4-byte samples and empty records are left at their old size with result 0, and this happens
  // before the bounds are looked at.
  if (m_bytesPerSample > 2 || m_data == 0) return 0;
  // x1 and y1 are exclusive, so they may equal the width and height; x1 == x0 is accepted and
  // gives an empty result.
  if (x0 < 0 || y0 < 0 || x1 > m_width || y1 > m_height || x1 < x0 || y1 < y0) return kJP2KInvalid;
  const int32_t w = x1 - x0;
  const int32_t h = y1 - y0;
  const uintptr_t fresh = JP2KNewHandle(JP2KCheckedSize(w, h, m_bytesPerSample));
  auto* out = static_cast<uint8_t*>(JP2KLockHandle(fresh));
  const auto* in = static_cast<const uint8_t*>(samples());
  const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(m_bytesPerSample);
  for (int32_t y = 0; y < h; ++y) {
    // The source row starts y0 + y full rows down and x0 samples in. For a plane 10 wide with
    // 2-byte samples, x0 = 2 and y0 = 3, the first row is read from byte (3 * 10 + 2) * 2 = 64.
    std::memcpy(out + static_cast<size_t>(y) * rowBytes,
                in + (static_cast<size_t>(y0 + y) * static_cast<size_t>(m_width) + static_cast<size_t>(x0)) *
                         static_cast<size_t>(m_bytesPerSample),
                rowBytes);
  }
  freeData();
  m_data = fresh;
  m_width = w;
  m_height = h;
  return 0;
}

// Reads the input as 4-byte floats or integers according to m_kind alone, whatever
// m_bytesPerSample says, so it has to run while the plane still holds its 4-byte samples.
int32_t JP2KImageData::convertAndRotate(int32_t precision, int32_t bits, int32_t maximum, int32_t minimum,
                                        int32_t angle) {
  if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return kJP2KInvalid;
  m_minimum = 1.0f;
  m_maximum = 0.0f;
  if (m_data == 0) return 0;
  const int32_t outBytes = bits <= 8 ? 1 : 2;
  const int32_t w = m_width;
  const int32_t h = m_height;
  // A quarter turn swaps the sides of the output.
  const int32_t ow = angle == 90 || angle == 270 ? h : w;
  const int32_t oh = angle == 90 || angle == 270 ? w : h;
  const uintptr_t fresh = JP2KNewHandle(JP2KCheckedSize(ow, oh, outBytes));
  void* out = JP2KLockHandle(fresh);
  // Samples are centred on zero; adding half makes them start at 0. For precision 8, half is 128
  // and top is 255, so -128..127 becomes 0..255.
  const double half = static_cast<double>(int64_t{1} << (precision - 1));
  const double top = static_cast<double>((int64_t{1} << precision) - 1);
  // 8 bits: the shifted sample mapped onto minimum..maximum; 16 bits: the
  // sample itself, widened to the top bits.
  double topOut = maximum;
  int32_t shift = 0;
  // Scaling is skipped when 8-bit samples already span 0..255. Otherwise, 12-bit input to 0..255
  // takes 2048 to 2048 * 255 / 4095 = 127.53, rounded to 128. A minimum above the maximum inverts
  // the samples.
  const bool mapped = bits <= 8 && !(precision == 8 && maximum == 255 && minimum == 0);
  if (bits > 8) {
    // In 16-bit output, maximum is a ceiling in input units, applied before the shift, and minimum
    // is not used. 12-bit input shifts left by 4, so 4095 becomes 65520; a precision above 16
    // gives a negative shift, which moves right instead.
    if (topOut > top) topOut = top;
    shift = 16 - precision;
  }
  const void* in = samples();
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const int64_t i = static_cast<int64_t>(y) * w + x;
      const double s = m_kind == kFloat ? static_cast<const float*>(in)[i] : static_cast<const int32_t*>(in)[i];
      double v = s + half;
      if (m_kind == kFloat) v = static_cast<double>(JP2KRoundSample(v));
      v = v < 0 ? 0 : (v > top ? top : v);
      int64_t o;
      if (mapped) {
        o = JP2KRoundSample(v * (maximum - minimum) / top) + minimum;
      } else if (bits <= 8) {
        o = static_cast<int64_t>(v);
      } else {
        if (v > topOut) v = topOut;
        o = shift >= 0 ? static_cast<int64_t>(v) << shift : static_cast<int64_t>(v) >> -shift;
      }
      // The turn is clockwise: at 90 degrees the top left sample (0, 0) lands at (h - 1, 0), the
      // top right corner, and at 270 at (0, w - 1), the bottom left.
      int32_t ox = x;
      int32_t oy = y;
      if (angle == 90) {
        ox = h - 1 - y;
        oy = x;
      } else if (angle == 180) {
        ox = w - 1 - x;
        oy = h - 1 - y;
      } else if (angle == 270) {
        ox = y;
        oy = w - 1 - x;
      }
      const int64_t at = static_cast<int64_t>(oy) * ow + ox;
      if (outBytes == 1) {
        static_cast<uint8_t*>(out)[at] = static_cast<uint8_t>(o < 0 ? 0 : (o > 255 ? 255 : o));
      } else {
        static_cast<uint16_t*>(out)[at] = static_cast<uint16_t>(o < 0 ? 0 : (o > 65535 ? 65535 : o));
      }
    }
  }
  // The old handle can go only now, since the loop reads from it, and it must go before m_data is
  // replaced, or it would leak.
  freeData();
  m_data = fresh;
  m_width = ow;
  m_height = oh;
  m_bytesPerSample = outBytes;
  m_kind = kInt;
  return 0;
}

int32_t JP2KImageData::upsample(int32_t outWidth, int32_t outHeight, int32_t fx, int32_t fy) {
  if (m_data == 0 || fx <= 0 || fy <= 0 || m_width <= 0 || m_height <= 0) return 0;
  const uintptr_t fresh = JP2KNewHandle(JP2KCheckedSize(outWidth, outHeight, m_bytesPerSample));
  void* out = JP2KLockHandle(fresh);
  const void* in = samples();
  // Coordinates beyond the last column or row repeat the edge sample. This is needed because the
  // interpolation asks for sx + 1 and sy + 1 even at the border.
  auto get = [&](int32_t x, int32_t y) -> double {
    x = x < m_width ? x : m_width - 1;
    y = y < m_height ? y : m_height - 1;
    const int64_t i = static_cast<int64_t>(y) * m_width + x;
    switch (m_bytesPerSample) {
      case 1: return static_cast<const uint8_t*>(in)[i];
      case 2: return static_cast<const uint16_t*>(in)[i];
      default:
        return m_kind == kFloat ? static_cast<const float*>(in)[i] : static_cast<const int32_t*>(in)[i];
    }
  };
  for (int32_t y = 0; y < outHeight; ++y) {
    const int32_t sy = y / fy;
    const double b = static_cast<double>(y % fy) / fy;
    for (int32_t x = 0; x < outWidth; ++x) {
      const int32_t sx = x / fx;
      const double a = static_cast<double>(x % fx) / fx;
      // a and b are the distances past the source sample, in fractions of a step. A row 10, 20
      // with fx = 2 becomes 10, 15, 20, 20, the last value coming from the repeated edge.
      const double top = get(sx, sy) * (1 - a) + get(sx + 1, sy) * a;
      const double bottom = get(sx, sy + 1) * (1 - a) + get(sx + 1, sy + 1) * a;
      const double v = top * (1 - b) + bottom * b;
      const int64_t at = static_cast<int64_t>(y) * outWidth + x;
      switch (m_bytesPerSample) {
        // The weights are never negative and add up to 1, so the result stays between its four
        // neighbours and fits the sample type again.
        case 1: static_cast<uint8_t*>(out)[at] = static_cast<uint8_t>(JP2KRoundSample(v)); break;
        case 2: static_cast<uint16_t*>(out)[at] = static_cast<uint16_t>(JP2KRoundSample(v)); break;
        default:
          if (m_kind == kFloat) {
            static_cast<float*>(out)[at] = static_cast<float>(v);
          } else {
            static_cast<int32_t*>(out)[at] = static_cast<int32_t>(JP2KRoundSample(v));
          }
      }
    }
  }
  freeData();
  m_data = fresh;
  m_width = outWidth;
  m_height = outHeight;
  return 0;
}

uintptr_t JP2KPackComponents(const JP2KImageData* const* planes, int32_t count, int32_t bytesPerSample,
                             int32_t width, int32_t height, int32_t& error) {
  error = 0;
  const int64_t samplesPerPlane = JP2KCheckedSize(width, height);
  const uintptr_t handle = JP2KNewHandle(JP2KCheckedSize(samplesPerPlane, count, bytesPerSample));
  if (handle == 0) {
    error = kJP2KNoMemory;
    return 0;
  }
  auto* out = static_cast<uint8_t*>(JP2KLockHandle(handle));
  // Whatever no plane covers stays 0: the area beyond a smaller plane, and the whole slot of a
  // plane skipped below for missing data or another sample size. Neither sets error.
  JP2KMemset(out, 0, static_cast<size_t>(samplesPerPlane * count * bytesPerSample));
  for (int32_t c = 0; c < count; ++c) {
    const JP2KImageData& plane = *planes[c];
    if (!plane.hasData() || plane.bytesPerSample() != bytesPerSample) continue;
    // Each plane is read within its own size.
    const int32_t w = plane.width() < width ? plane.width() : width;
    const int32_t h = plane.height() < height ? plane.height() : height;
    const auto* in = static_cast<const uint8_t*>(plane.samples());
    for (int32_t y = 0; y < h; ++y) {
      if (count == 1) {
        // One plane: its rows are the packed rows.
        std::memcpy(out + int64_t{y} * width * bytesPerSample, in + int64_t{y} * plane.width() * bytesPerSample,
                    static_cast<size_t>(w) * static_cast<size_t>(bytesPerSample));
        continue;
      }
      for (int32_t x = 0; x < w; ++x) {
        const int64_t from = (static_cast<int64_t>(y) * plane.width() + x) * bytesPerSample;
        // Sample c of a pixel sits c places into its group of count. With width 4, three planes
        // and 1-byte samples, x = 2, y = 1, c = 1 goes to byte (1 * 4 + 2) * 3 + 1 = 19.
        const int64_t to = ((static_cast<int64_t>(y) * width + x) * count + c) * bytesPerSample;
        std::memcpy(out + to, in + from, static_cast<size_t>(bytesPerSample));
      }
    }
  }
  JP2KUnlockHandle(handle);
  return handle;
}

uintptr_t JP2KInterleaveInPlace(JP2KImageData* const* planes, int32_t count) {
  if (count < 2) return 0;
  JP2KImageData& first = *planes[0];
  const int32_t bytes = first.bytesPerSample();
  // Every check comes before the first write, so a return of 0 leaves the planes intact and the
  // caller can still use JP2KPackComponents.
  for (int32_t c = 0; c < count; ++c) {
    const JP2KImageData& p = *planes[c];
    if (!p.hasData() || p.width() != first.width() || p.height() != first.height() ||
        p.bytesPerSample() != bytes) {
      return 0;
    }
    // The same plane listed twice would be read again after its buffer had been partly
    // overwritten.
    for (int32_t d = 0; d < c; ++d) {
      if (planes[d] == planes[c]) return 0;
    }
  }
  const int64_t n = int64_t{first.width()} * first.height();
  if (first.capacity() < n * count * bytes) return 0;
  auto* out = static_cast<uint8_t*>(first.samples());
  JP2KVector<const uint8_t*> in(static_cast<size_t>(count));
  for (int32_t c = 0; c < count; ++c) in[static_cast<size_t>(c)] = static_cast<const uint8_t*>(planes[c]->samples());
  // Last pixel first: pixel i goes over the first plane's samples from
  // i * count on, which are read already (sample 0 just before).
  for (int64_t i = n - 1; i >= 0; --i) {
    for (int32_t c = count - 1; c >= 0; --c) {
      // memmove rather than memcpy, because for pixel 0 of the first plane source and destination
      // are the same bytes.
      std::memmove(out + (i * count + c) * bytes, in[static_cast<size_t>(c)] + i * bytes, static_cast<size_t>(bytes));
    }
  }
  // Only the first plane loses its handle; the others still own theirs.
  return first.releaseHandle();
}

}  // namespace quorrin::jp2k
