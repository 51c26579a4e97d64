/*
 * Turns gradient parameters or colours into destination bytes. A ColorFunction fills float
 * components, the evaluator's converter makes bytes of them, and a ColorTable can stand in for
 * both by holding 257 finished results. Lookups evaluate directly until buildTable has run and
 * copy table entries afterwards. Converter and table come from the TransientHeap given to the
 * evaluator, while the function is held by plain pointer, so both must outlast it.
 */
#include "raster/color_function.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "raster/channel_converter.h"
#include "raster/color_space.h"
#include "raster/gradient_stops.h"
#include "runtime/error_record.h"
#include "runtime/transient_heap.h"

namespace quorrin::imaging {

namespace {

constexpr char kTwoStopsRequired[] = "At least two stops required for GradientPixelConverter.";

}  // namespace

void ColorFunction::evaluateRow(float* out, int32_t outStep, const float* in, int32_t inStep, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) evaluate(out + ptrdiff_t{i} * outStep, in + ptrdiff_t{i} * inStep);
}

GradientPixelConverter::GradientPixelConverter(const StopList& stops, bool colourMode, int32_t componentCount,
                                               float scale, bool pad)
    : m_stops(&stops), m_colourMode(colourMode), m_componentCount(std::clamp(componentCount, 1, 3)),
      m_scale(scale), m_pad(pad) {
  if (stops.count() < 2) raiseError(ErrorRecord{kTwoStopsRequired, 0, 0, nullptr});
}

void GradientPixelConverter::writeStop(float* out, int32_t k) const {
  const GradientStop& s = (*m_stops)[k];
  if (m_colourMode) {
    for (int32_t c = 0; c < m_componentCount; ++c) out[c] = s.c[c];
  } else {
    out[0] = m_scale * s.opacity;
  }
}

void GradientPixelConverter::evaluate(float* out, const float* in) const {
  const StopList& s = *m_stops;
  const int32_t n = s.count();
  float t = in[0];
  // With pad, the negated test also sends a NaN to the first stop. Without pad a NaN fails the
  // comparisons below, leaves i at 0 and is caught by the isnan test.
  if (t < s[0].offset || (m_pad && !(t > 0))) {
    writeStop(out, 0);
    return;
  }
  // With ascending offsets the later of two equal stops wins: 0, 0.5, 0.5, 1 and t = 0.5 end at i
  // = 2. Past the next test a.offset <= t < b.offset holds, which keeps the divisor l above zero.
  int32_t i = 0;
  while (i + 1 < n && t >= s[i + 1].offset) ++i;
  if (i + 1 == n || std::isnan(t)) {
    writeStop(out, i);
    return;
  }
  const GradientStop& a = s[i];
  const GradientStop& b = s[i + 1];
  float l = b.offset - a.offset;
  float d = t - a.offset;
  if (m_colourMode) {
    for (int32_t c = 0; c < m_componentCount; ++c) out[c] = (b.c[c] - a.c[c]) / l * d + a.c[c];
  } else {
    out[0] = m_scale * ((b.opacity - a.opacity) / l * d + a.opacity);
  }
}

void ColorTable::lookup(uint8_t* out, int32_t stride, float t) const {
  // upper and lower are the ordered ends, so a falling domain works too: for t0 = 1, t1 = 0 and t
  // = 0.25, -0.75 * 256 / -1 gives entry 192.
  t = std::min(t, upper);
  t = std::max(lower, t);
  uint32_t index = 0;
  // A zero-width domain has one colour; a NaN parameter never becomes an
  // index.
  if (t1 != t0 && !std::isnan(t)) {
    // The position rounded half up, clamped to [0, 256]: a float plus 0.5
    // is exact in double, and truncating a value clamped to [0, 256.5]
    // gives its floor without a call. A domain too wide for a float gives
    // NaN here (infinity over infinity), which takes the first entry.
    const double position = double((t - t0) * 256 / (t1 - t0)) + 0.5;
    index = position > 0 ? static_cast<uint32_t>(std::min(position, 256.5)) : 0;
  }
  const uint8_t* entry = data + size_t(index) * size_t(n);
  for (int32_t k = 0; k < n; ++k) out[k * stride] = entry[k];
}

ColorEvaluator::ColorEvaluator(TransientHeap& heap, const ColorFunction* function, const ColorSpace& functionSpace,
                               const ColorSpace& destination)
    : m_heap(&heap), m_function(function),
      m_converter(functionSpace.createFloatConverter(heap, destination, false)),
      m_inputCount(std::max(functionSpace.components(), 1)),
      m_outputCount(std::max(destination.components(), 1)) {
  static_assert(kMaxComponents <= ChannelConverter::kMaxRowComponents);
  // Buffers and table entries are sized from these counts, so a converter writing more bytes per
  // pixel would overrun them. The input limit also keeps a chunk in convertRowToBytes at 8 pixels
  // or more.
  if (m_inputCount > kMaxComponents || m_outputCount > kMaxComponents || m_converter->components() != m_outputCount) {
    raiseMalformedData();
  }
}

void ColorEvaluator::evaluateToBytes(uint8_t* out, int32_t stride, float input) {
  float colour[kMaxComponents] = {input};
  convertToBytes(out, stride, colour);
}

void ColorEvaluator::convertToBytes(uint8_t* out, int32_t stride, const float* colour) {
  uint8_t bytes[kMaxComponents];
  convertRowToBytes(bytes, colour, 0, 1);
  for (int32_t k = 0; k < m_outputCount; ++k) out[k * stride] = bytes[k];
}

void ColorEvaluator::convertRowToBytes(uint8_t* out, const float* colours, int32_t colourStep, int32_t count) {
  // Without a function the colours are the converter's input as they are.
  if (m_function == nullptr) {
    m_converter->convertFloatRowToBytes(out, colours, colourStep, count);
    return;
  }
  // Whole pixels per chunk: 3 components give 85, so 200 pixels go as 85, 85 and 30. Each turn
  // overwrites m_chunk, so one evaluator cannot convert two rows at once.
  const int32_t chunk = kChunkFloats / m_inputCount;
  for (int32_t done = 0; done < count; done += chunk) {
    const int32_t n = std::min(chunk, count - done);
    m_function->evaluateRow(m_chunk, m_inputCount, colours + ptrdiff_t{done} * colourStep, colourStep, n);
    m_converter->convertFloatRowToBytes(out + ptrdiff_t{done} * m_outputCount, m_chunk, m_inputCount, n);
  }
}

void ColorEvaluator::buildTable(float t0, float t1) {
  auto* table = new (m_heap->alloc(sizeof(ColorTable)))
      ColorTable{t0, t1, std::max(t0, t1), std::min(t0, t1), m_outputCount, nullptr};
  table->data = static_cast<uint8_t*>(m_heap->alloc(size_t(257) * size_t(m_outputCount)));
  // The factor is 1/256, so entry 0 lies at t0 and entry 256 at t1, up to the rounding of the
  // repeated addition.
  float step = (t1 - t0) * 0.00390625f;
  float t = t0;
  for (int32_t i = 0; i < 257; ++i, t += step) {
    uint8_t* entry = table->data + size_t(i) * size_t(m_outputCount);
    if (m_table != nullptr) {
      m_table->lookup(entry, 1, t);
    } else {
      evaluateToBytes(entry, 1, t);
    }
  }
  // Installed last, since the loop above still reads the earlier table. A rebuild only resamples
  // that one: going from [0, 1] to [0, 0.5], entry 3 lies at 3/512 and copies old entry 2.
  m_table = table;
}

void ColorEvaluator::lookup(uint8_t* out, int32_t stride, float t) {
  if (m_table != nullptr) {
    m_table->lookup(out, stride, t);
  } else {
    evaluateToBytes(out, stride, t);
  }
}

void ColorEvaluator::lookupRow(uint8_t* out, const float* t, int32_t tStep, int32_t count) {
  for (int32_t i = 0; i < count; ++i) lookup(out + ptrdiff_t{i} * m_outputCount, 1, t[ptrdiff_t{i} * tStep]);
}

}  // namespace quorrin::imaging
