/*
 * Copies runs of shape, alpha and colour from source cursors to destination cursors, using the
 * cheapest method the layouts allow. chooseTransferKind inspects both triples once,
 * makePlaneTransfer builds the matching object in the transient heap, and apply then handles each
 * run from x0 up to but not including x1. The specialised classes do not check the layouts they
 * rely on, so a kind must be used with the triples it was chosen for. TransferAllPlanes covers the
 * remaining cases.
 */
#include "raster/plane_transfer.h"

#include <cstring>
#include <new>

#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

const RasterView* viewOf(const RowCursor* cursor) {
  return cursor != nullptr ? &cursor->view : nullptr;
}

// An absent destination counts as the same because there is nothing to write; a present
// destination with no source does not.
bool samePlane(const RowCursor* d, const RowCursor* s) {
  return d == nullptr || (s != nullptr && d->view.data == s->view.data);
}

class TransferNothing final : public PlaneTransfer {
 public:
  using PlaneTransfer::PlaneTransfer;
  void apply(int32_t, int32_t) override {}
};

// Alpha set to a fixed byte, colour copied or filled from a constant byte.
// Both destination planes and a copied source are packed bytes, so each run is
// one memset and one memset or memmove.
template <uint8_t kAlpha, bool kConstantColour>
class TransferPacked final : public PlaneTransfer {
 public:
  using PlaneTransfer::PlaneTransfer;
  void apply(int32_t x0, int32_t x1) override {
    // Leaves before the cast to size_t, which would turn a negative length into a huge one.
    if (x1 <= x0) return;
    size_t n = static_cast<size_t>(x1 - x0);
    std::memset(m_destination.alpha->pixel(x0), kAlpha, n);
    if (kConstantColour) {
      std::memset(m_destination.colour->pixel(x0), *m_source.colour->pixel(x0), n);
    } else {
      // memmove, because source and destination runs may overlap.
      std::memmove(m_destination.colour->pixel(x0), m_source.colour->pixel(x0), n);
    }
  }
};

// Copies alpha and colour when all four planes are packed bytes. The source's shape is not
// consulted.
class TransferCopyCopy final : public PlaneTransfer {
 public:
  using PlaneTransfer::PlaneTransfer;
  void apply(int32_t x0, int32_t x1) override {
    if (x1 <= x0) return;
    size_t n = static_cast<size_t>(x1 - x0);
    std::memmove(m_destination.alpha->pixel(x0), m_source.alpha->pixel(x0), n);
    std::memmove(m_destination.colour->pixel(x0), m_source.colour->pixel(x0), n);
  }
};

// Every group in any layout. Groups are copied sample by sample; an absent
// source shape or alpha reads as 255, an absent source colour leaves the
// destination colour alone. When every destination group lies in one
// interleaved pixel and every source group is constant along the row, the run
// is one fill with the pixel's byte pattern.
class TransferAllPlanes final : public PlaneTransfer {
 public:
  TransferAllPlanes(const CursorTriple& destination, const CursorTriple& source)
      : PlaneTransfer(destination, source) {
    // Decided once from the layouts, which must therefore stay as they are for the object's life.
    // The sample values are read again on every run.
    m_patternFill = choosePatternFill();
  }

  void apply(int32_t x0, int32_t x1) override {
    if (x1 <= x0) return;
    if (m_patternFill) {
      fillPattern(x0, x1);
      return;
    }
    for (int g = 0; g < 3; ++g) copyGroup(g, x0, x1);
  }

 private:
  static constexpr int32_t kMaxPattern = 16;

  bool choosePatternFill() {
    const RowCursor* first = nullptr;
    for (int g = 0; g < 3; ++g) {
      const RowCursor* d = m_destination.group(g);
      const RowCursor* s = m_source.group(g);
      if (d == nullptr) continue;
      // One pattern serves the whole run only if the source does not change from pixel to pixel.
      if (s != nullptr && s->view.layout.pixelStep != 0) return false;
      // A fill writes whole pixels, so it could not leave the destination colour alone as an
      // absent source colour requires.
      if (s == nullptr && g == 2) return false;
      const PixelLayout& l = d->view.layout;
      if (first == nullptr) {
        first = d;
        // The pixel must fit the pattern buffer and must advance, which also rules out one-column
        // destinations with step 0.
        if (l.pixelStep <= 0 || l.pixelStep > kMaxPattern) return false;
      } else if (d->view.data != first->view.data || l.pixelStep != first->view.layout.pixelStep ||
                 l.rowStride != first->view.layout.rowStride ||
                 !(d->view.rect == first->view.rect)) {
        return false;
      }
      // Every sample must fall inside the pixel. With a pixel step of 4, offset 2 and sample step
      // -1 give 2, 1 and 0 and pass, while planes 16 bytes apart fail at the second sample.
      for (int32_t k = 0; k < l.samples(); ++k) {
        int32_t at = l.firstOffset + k * l.sampleStep;
        if (at < 0 || at >= l.pixelStep) return false;
      }
    }
    m_pixelStep = first != nullptr ? first->view.layout.pixelStep : 0;
    return first != nullptr;
  }

  // The base address (offset 0) of destination pixel x.
  uint8_t* pixelBase(int32_t x) const {
    // Any present group will do, since choosePatternFill made sure that they share data, rectangle
    // and strides and that at least one exists.
    const RowCursor* d = m_destination.shape != nullptr   ? m_destination.shape
                         : m_destination.alpha != nullptr ? m_destination.alpha
                                                          : m_destination.colour;
    return d->pixel(x) - d->view.layout.firstOffset;
  }

  void fillPattern(int32_t x0, int32_t x1) {
    uint8_t pattern[kMaxPattern];
    uint8_t* out = pixelBase(x0);
    std::memcpy(pattern, out, static_cast<size_t>(m_pixelStep));
    for (int g = 0; g < 3; ++g) {
      const RowCursor* d = m_destination.group(g);
      if (d == nullptr) continue;
      const RowCursor* s = m_source.group(g);
      const PixelLayout& dl = d->view.layout;
      const uint8_t* in = s != nullptr ? s->pixel(x0) : fullSample();
      int32_t inStep = s != nullptr ? s->view.layout.sampleStep : 0;
      int32_t inCount = s != nullptr ? s->view.layout.samples() : 1;
      for (int32_t k = 0; k < dl.samples(); ++k) {
        // A source with fewer samples repeats its last one: one sample spreads to all, and 3
        // samples into 4 are read as 0, 1, 2, 2.
        int32_t from = k < inCount ? k : inCount - 1;
        pattern[dl.firstOffset + k * dl.sampleStep] = in[from * inStep];
      }
    }
    size_t n = static_cast<size_t>(x1 - x0);
    switch (m_pixelStep) {
      case 1:
        std::memset(out, pattern[0], n);
        break;
      case 4: {
        uint32_t word;
        // Going through memcpy keeps the four-byte store valid at any address.
        std::memcpy(&word, pattern, 4);
        for (size_t i = 0; i < n; ++i) std::memcpy(out + 4 * i, &word, 4);
        break;
      }
      default: {
        // Doubling copies: each memcpy moves as many bytes as are done.
        size_t total = n * static_cast<size_t>(m_pixelStep);
        // The first pixel seeds the copies; apply has already made sure that the run is not empty.
        // For 10 pixels of 3 bytes, done goes 3, 6, 12, 24, 30. A chunk is never longer than what
        // is done, so the two ranges do not overlap.
        std::memcpy(out, pattern, static_cast<size_t>(m_pixelStep));
        size_t done = static_cast<size_t>(m_pixelStep);
        while (done < total) {
          size_t chunk = done < total - done ? done : total - done;
          std::memcpy(out + done, out, chunk);
          done += chunk;
        }
        break;
      }
    }
  }

  // Tries the cheap cases first and ends in a general loop that handles any pair of layouts. An
  // absent source shape or alpha is read as one full sample with both steps 0, so the same code
  // serves it.
  void copyGroup(int g, int32_t x0, int32_t x1) {
    RowCursor* d = m_destination.group(g);
    if (d == nullptr) return;
    const RowCursor* s = m_source.group(g);
    if (s == nullptr && g == 2) return;
    const PixelLayout& dl = d->view.layout;
    uint8_t* out = d->pixel(x0);
    const uint8_t* in = s != nullptr ? s->pixel(x0) : fullSample();
    const int32_t inPixel = s != nullptr ? s->view.layout.pixelStep : 0;
    const int32_t inStep = s != nullptr ? s->view.layout.sampleStep : 0;
    const int32_t inCount = s != nullptr ? s->view.layout.samples() : 1;
    const int32_t count = dl.samples();
    const int32_t n = x1 - x0;
    if (count == 1 && dl.pixelStep == 1 && inPixel == 1) {
      std::memmove(out, in, static_cast<size_t>(n));
      return;
    }
    // A source pixel step of 0 means one value for the whole run, so it is read once before
    // anything is written.
    if (count == 1 && inPixel == 0) {
      uint8_t value = *in;
      if (dl.pixelStep == 1) {
        std::memset(out, value, static_cast<size_t>(n));
      } else {
        for (int32_t i = 0; i < n; ++i, out += dl.pixelStep) *out = value;
      }
      return;
    }
    // The same result as the loop below for three samples, without the inner loop and the index
    // clamp.
    if (count == 3 && inCount == 3) {
      const int32_t ds = dl.sampleStep;
      for (int32_t i = 0; i < n; ++i, out += dl.pixelStep, in += inPixel) {
        out[0] = in[0];
        out[ds] = in[inStep];
        out[2 * ds] = in[2 * inStep];
      }
      return;
    }
    for (int32_t i = 0; i < n; ++i, out += dl.pixelStep, in += inPixel) {
      for (int32_t k = 0; k < count; ++k) {
        int32_t from = k < inCount ? k : inCount - 1;
        out[k * dl.sampleStep] = in[from * inStep];
      }
    }
  }

  bool m_patternFill = false;
  // Between 1 and 16 when m_patternFill is set, otherwise 0.
  int32_t m_pixelStep = 0;
};

// Constructs the transfer in heap memory, so it must not be deleted; its storage goes with the
// heap's.
template <typename T>
PlaneTransfer* build(TransientHeap& heap, const CursorTriple& d, const CursorTriple& s) {
  return new (heap.alloc(sizeof(T))) T(d, s);
}

}  // namespace

// Tests run from the cheapest outcome to the most general. The packed kinds need a destination
// without shape whose alpha and colour are both packed bytes, because those classes write whole
// runs with memset and memmove and never touch shape.
TransferKind chooseTransferKind(const CursorTriple& d, const CursorTriple& s) {
  if (samePlane(d.shape, s.shape) && samePlane(d.alpha, s.alpha) && samePlane(d.colour, s.colour)) {
    return TransferKind::kNothing;
  }
  const RasterView* d1 = viewOf(d.alpha);
  const RasterView* d2 = viewOf(d.colour);
  const RasterView* s0 = viewOf(s.shape);
  const RasterView* s1 = viewOf(s.alpha);
  const RasterView* s2 = viewOf(s.colour);
  if (d.shape == nullptr && isPackedBytePlane(d1) && isPackedBytePlane(d2)) {
    // For example, a run of 8 pixels with colour byte 90 becomes eight bytes of 255 in alpha and
    // eight of 90 in colour.
    if (isFullPlane(s0) && isFullPlane(s1) && isConstantRow(s2)) return TransferKind::kFullConst;
    if (isFullPlane(s0) && isFullPlane(s1) && isPackedBytePlane(s2)) return TransferKind::kFullCopy;
    if (isPackedBytePlane(s1) && isPackedBytePlane(s2)) return TransferKind::kCopyCopy;
  }
  // The casts are needed only because PlaneTriple holds non-const pointers; nothing is written
  // through them in this function.
  PlaneTriple dv{nullptr, const_cast<RasterView*>(d1), const_cast<RasterView*>(d2)};
  // With zero shape and alpha the destination alpha is cleared, but the colour is still
  // transferred.
  if (d.shape == nullptr && isGrayAlphaDestination(dv) && isZeroPlane(s0) && isZeroPlane(s1)) {
    if (isPackedBytePlane(s2)) return TransferKind::kClearCopy;
    if (isConstantRow(s2)) return TransferKind::kClearConst;
  }
  return TransferKind::kAllPlanes;
}

PlaneTransfer* makePlaneTransfer(TransientHeap& heap, TransferKind kind,
                                 const CursorTriple& d, const CursorTriple& s) {
  switch (kind) {
    case TransferKind::kNothing:
      return build<TransferNothing>(heap, d, s);
    case TransferKind::kFullConst:
      return build<TransferPacked<255, true>>(heap, d, s);
    case TransferKind::kFullCopy:
      return build<TransferPacked<255, false>>(heap, d, s);
    case TransferKind::kCopyCopy:
      return build<TransferCopyCopy>(heap, d, s);
    case TransferKind::kClearCopy:
      return build<TransferPacked<0, false>>(heap, d, s);
    case TransferKind::kClearConst:
      return build<TransferPacked<0, true>>(heap, d, s);
    case TransferKind::kAllPlanes:
      // Leaves the switch for the general transfer below, which also takes any value not listed
      // here.
      break;
  }
  return build<TransferAllPlanes>(heap, d, s);
}

}  // namespace quorrin::imaging
