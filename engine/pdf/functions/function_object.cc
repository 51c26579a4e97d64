/*
 * Turns PDF function dictionaries and streams into objects that can be evaluated, and dispatches
 * calls to them. createFunction reads the type number and builds the matching object; the
 * constructors here check every count and precompute tables in the object's own heap, so their
 * evaluation looks nothing up in a dictionary. They read Domain first, and Range where present,
 * because these set the input and output counts that later steps size their tables by. The
 * evaluateFunction entry points cast by the stored kind; a stitching function picks one
 * sub-function and goes back through the same entry points with a remapped input.
 */
#include "pdf/functions/function_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "pdf/functions/calculator.h"
#include "pdf/functions/function_object_internal.h"
#include "runtime/block.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace quorrin::pdf {

using store::Array;
using store::Dictionary;
using store::Object;
using store::ObjectType;

namespace {

// Array lengths of 2^30 or more make tables whose byte size does not fit 32
// bits.
constexpr uint32_t kMaxTableEntries = 1u << 30;

// Fixed charges of each kind of function object, added to its heap's bytes.
constexpr size_t kBaseCharge = 132;
constexpr size_t kExponentialCharge = 144;
constexpr size_t kSampledCharge = 164;
constexpr size_t kStitchingCharge = 176;


// `x` clamped to [low, high]; NaN stays NaN.
float clampTo(float x, float low, float high) {
  if (x < low) return low;
  if (x > high) return high;
  return x;
}

// Reads `count` numbers of `array` from its first element into `out`.
void readNumbers(const Array& array, uint32_t count, float* out) {
  for (uint32_t i = 0; i < count; ++i) out[i] = array.getNumber(i);
}

// The array under `key`, which must be present.
Array requiredArray(const Dictionary& dictionary, std::string_view key) {
  Object value = dictionary.get(key);
  if (!value.is(ObjectType::kArray)) raiseMalformedData();
  return Array(value);
}

// The byte a sub-function of a stitching function receives for `x`.
uint8_t unitInputByte(float x) { return unitToByte(x); }

}  // namespace

// Rounds half up: 0.5 gives floor(127.5 + 0.5) = 128. The negated comparison catches NaN along
// with zero and negatives, and both ends are settled before the cast, since converting a double
// outside the range of uint8_t is undefined in C++.
uint8_t unitToByte(double y) {
  double scaled = std::floor(y * 255.0 + 0.5);
  if (!(scaled > 0.0)) return 0;
  if (scaled >= 255.0) return 255;
  return static_cast<uint8_t>(scaled);
}

size_t Function::footprint() const { return m_heap.totalBytes() + kBaseCharge; }

// The block belongs to the function's heap and is not released one by one, so callers keep the
// bare pointer for as long as the object lives.
float* Function::allocFloats(size_t count) {
  return static_cast<float*>(m_heap.alloc(count * sizeof(float)));
}

// An array of four numbers gives *pairs = 2; an empty one passes with zero pairs, so callers that
// need a certain count must check it themselves. The length is tested before the allocation
// because 2^30 floats would already take 2^32 bytes.
float* Function::readIntervals(const Array& array, uint32_t* pairs) {
  uint32_t length = array.count();
  if (length % 2 != 0) raiseMalformedData();
  if (length >= kMaxTableEntries) raiseRuntimeError(kSizeOverflow);
  *pairs = length / 2;
  float* values = allocFloats(length);
  readNumbers(array, length, values);
  return values;
}

void Function::readDomain(const Array& domain) { m_domain = readIntervals(domain, &m_inputs); }

// Unlike a Domain, a Range has the order of each pair checked; min equal to max is accepted and
// pins that output to one value.
void Function::readRange(const Array& range) {
  m_range = readIntervals(range, &m_outputs);
  for (uint32_t i = 0; i < m_outputs; ++i) {
    if (m_range[2 * i] > m_range[2 * i + 1]) raiseMalformedData();
  }
}

// ---- Exponential (type 2) ----

ExponentialFunction::ExponentialFunction(AppContext& context, const Dictionary& dictionary)
    : Function(context, kExponential, 4096, 1024) {
  readDomain(requiredArray(dictionary, "Domain"));
  Object range = dictionary.get("Range");
  if (!range.isNull()) readRange(Array(range));
  // readRange has left the number of Range pairs in m_outputs (0 without a Range). It is saved
  // here because the length of C0 replaces m_outputs below, and the two may differ.
  uint32_t rangePairs = m_outputs;
  if (m_inputs != 1) raiseMalformedData();
  Object exponent = dictionary.get("N");
  if (!exponent.isNumber()) raiseMalformedData();
  m_exponent = exponent.numberValue();

  Object c0 = dictionary.get("C0");
  if (c0.isNull()) {
    m_outputs = 1;
    m_c0 = allocFloats(1);
    m_c0[0] = 0.0f;
  } else {
    Array values(c0);
    if (values.count() >= kMaxTableEntries) raiseRuntimeError(kSizeOverflow);
    m_outputs = values.count();
    m_c0 = allocFloats(m_outputs);
    readNumbers(values, m_outputs, m_c0);
  }
  // Holds C1 - C0 for each output, so that evaluation needs one multiplication and one addition.
  // The missing C1 stands for a single 1.0, which is why it is accepted only with one output.
  m_difference = allocFloats(m_outputs);
  Object c1 = dictionary.get("C1");
  if (c1.isNull()) {
    if (m_outputs != 1) raiseMalformedData();
    m_difference[0] = 1.0f - m_c0[0];
  } else {
    Array values(c1);
    if (values.count() != m_outputs) raiseMalformedData();
    for (uint32_t i = 0; i < m_outputs; ++i) m_difference[i] = values.getNumber(i) - m_c0[i];
  }
  // A Range of another length than C0 clamps only the outputs it covers.
  if (m_range != nullptr && rangePairs < m_outputs) {
    // outputAt indexes m_range for every output, so a short table must be widened. With one Range
    // pair and three outputs, outputs 1 and 2 get the pair (-infinity, +infinity), which changes
    // no value. A Range longer than C0 needs nothing: its extra pairs are never read.
    float* range = allocFloats(size_t{m_outputs} * 2);
    for (uint32_t i = 0; i < m_outputs; ++i) {
      range[2 * i] = i < rangePairs ? m_range[2 * i] : -std::numeric_limits<float>::infinity();
      range[2 * i + 1] = i < rangePairs ? m_range[2 * i + 1] : std::numeric_limits<float>::infinity();
    }
    m_range = range;
  }
}

size_t ExponentialFunction::footprint() const { return m_heap.totalBytes() + kExponentialCharge; }

// The power is taken in double and narrowed once. A negative x with a fractional exponent gives
// NaN, which passes through the clamp and ends as byte 0 in the byte version.
float ExponentialFunction::power(float x) const {
  return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(m_exponent)));
}

// Interpolates from C0 towards C1 by the power t: with C0 = 0.2, C1 = 0.8 and t = 0.25 the result
// is 0.2 + 0.25 * 0.6 = 0.35, clamped only if there is a Range.
float ExponentialFunction::outputAt(uint32_t i, float t) const {
  float y = m_c0[i] + t * m_difference[i];
  return m_range != nullptr ? clampTo(y, m_range[2 * i], m_range[2 * i + 1]) : y;
}

// The power does not depend on the output, so it is computed once for all of them. x comes by
// value, so the output may overwrite the place the input was read from.
void ExponentialFunction::evaluate(float* output, size_t outputStride, float x) const {
  float t = power(x);
  for (uint32_t i = 0; i < m_outputs; ++i) strided<float>(output, outputStride, i) = outputAt(i, t);
}

void ExponentialFunction::evaluate(uint8_t* output, size_t outputStride, float x) const {
  float t = power(x);
  for (uint32_t i = 0; i < m_outputs; ++i) strided<uint8_t>(output, outputStride, i) = unitToByte(outputAt(i, t));
}

// ---- Sampled (type 0) ----

SampledFunction::SampledFunction(AppContext& context, const Dictionary& stream)
    : Function(context, kSampled, 4096, 1024) {
  readDomain(requiredArray(stream, "Domain"));
  Object range = stream.get("Range");
  if (range.isNull()) raiseMalformedData();
  readRange(Array(range));
  if (m_outputs < 1) raiseMalformedData();
  const uint32_t m = m_inputs;
  const uint32_t n = m_outputs;
  // evaluate keeps its fractions and steps in local arrays of kMaxSampledInputs entries, so a
  // larger input count must never get past construction.
  if (m > kMaxSampledInputs) raiseRuntimeError(kSizeOverflow);

  Array size = requiredArray(stream, "Size");
  int32_t bitsPerSample = stream.getInteger("BitsPerSample");
  m_axes = static_cast<Axis*>(heap().alloc(size_t{m} * sizeof(Axis)));
  // Every count is checked in 64 bits: the table must stay below 2^30 values.
  uint64_t sampleCount = n;
  // The first input varies fastest, and the n outputs of a grid point are adjacent. With n = 3 and
  // Size [4 5] the strides are 3 and 12 and the table has 60 values. The product is below 2^30
  // before each multiplication by a 31-bit size, so it cannot overflow 64 bits, and each stride
  // fits 32.
  for (uint32_t i = 0; i < m; ++i) {
    Object entry = size.get(i);
    if (!entry.is(ObjectType::kInteger)) raiseMalformedData();
    int32_t value = entry.integerValue();
    if (value < 1) raiseMalformedData();
    Axis& axis = m_axes[i];
    axis.low = m_domain[2 * i];
    axis.high = m_domain[2 * i + 1];
    axis.domainSpan = axis.high - axis.low;
    axis.size = static_cast<uint32_t>(value);
    axis.last = static_cast<float>(axis.size - 1);
    axis.stride = static_cast<uint32_t>(sampleCount);
    sampleCount *= static_cast<uint32_t>(value);
    if (sampleCount >= kMaxTableEntries) raiseRuntimeError(kSizeOverflow);
  }
  // readSamples treats every width without a case of its own as 32 bits, so other widths have to
  // be refused here.
  switch (bitsPerSample) {
    case 1: case 2: case 4: case 8: case 12: case 16: case 24: case 32: break;
    default: raiseMalformedData();
  }

  std::vector<float> decode(size_t{n} * 2);
  Object decodeArray = stream.get("Decode");
  if (decodeArray.isNull()) {
    std::memcpy(decode.data(), m_range, size_t{n} * 2 * sizeof(float));
  } else {
    readNumbers(Array(decodeArray), 2 * n, decode.data());
  }
  m_decode = static_cast<DecodePair*>(heap().alloc(size_t{n} * sizeof(DecodePair)));
  m_byteDecode = static_cast<DecodePair*>(heap().alloc(size_t{n} * sizeof(DecodePair)));
  for (uint32_t j = 0; j < n; ++j) {
    // Stored as start and span, so that a sample v in 0..1 decodes as first + v * span.
    m_decode[j] = DecodePair{decode[2 * j], decode[2 * j + 1] - decode[2 * j]};
    float low = m_range[2 * j];
    float high = m_range[2 * j + 1];
    // The byte path does not use Decode. If the output's Range lies within [0, 1], samples are
    // spread over that Range; otherwise the sample itself, 0..1, is the value. Range [0.2 0.6]
    // turns a sample of 0.5 into 0.4, while Range [0 100] leaves it at 0.5.
    bool unit = low >= 0 && low <= 1 && high >= 0 && high <= 1;
    m_byteDecode[j] = unit ? DecodePair{low, high - low} : DecodePair{0.0f, 1.0f};
  }
  std::vector<float> encode(size_t{m} * 2);
  Object encodeArray = stream.get("Encode");
  if (encodeArray.isNull()) {
    // The vector starts zeroed, so only the upper ends need setting: an axis of 4 samples gets the
    // pair (0, 3), which maps its Domain onto the whole grid.
    for (uint32_t i = 0; i < m; ++i) encode[2 * i + 1] = m_axes[i].last;
  } else {
    readNumbers(Array(encodeArray), 2 * m, encode.data());
  }
  for (uint32_t i = 0; i < m; ++i) {
    m_axes[i].encode0 = encode[2 * i];
    m_axes[i].encodeSpan = encode[2 * i + 1] - encode[2 * i];
  }

  readSamples(stream, bitsPerSample, static_cast<size_t>(sampleCount));

  // A point has 2^m surrounding corners of n values each. evaluate folds the last input while it
  // reads them, so only half are ever stored: 3 inputs and 4 outputs have 32 corner values and
  // need 16 floats.
  const uint64_t corners = uint64_t{n} << m;
  if (corners * sizeof(float) > UINT32_MAX) raiseRuntimeError(kSizeOverflow);
  m_corners = allocFloats(std::max<size_t>(static_cast<size_t>(corners / 2), n));
  m_unitOutputs = allocFloats(n);
}

void SampledFunction::readSamples(const Dictionary& stream, int32_t bitsPerSample,
                                  size_t sampleCount) {
  store::Store* owner = stream.store();
  if (owner == nullptr) raiseMalformedData();
  // Samples follow each other without padding between rows, and only the end is rounded up to a
  // byte: three 12-bit samples are 36 bits, hence 5 bytes.
  const size_t needed = (static_cast<size_t>(bitsPerSample) * sampleCount + 7) / 8;
  RCPtr<BlockStream> data = owner->openStreamData(stream, false);
  std::vector<uint8_t> bytes;
  bytes.reserve(needed);
  while (bytes.size() < needed) {
    BlockRef block = data->nextBlock();
    if (!block) break;
    // Takes no more than is still needed, so data beyond the table is ignored; a stream that ends
    // early leaves `bytes` short and raises below, before any sample is unpacked.
    size_t take = std::min(block->length(), needed - bytes.size());
    bytes.insert(bytes.end(), block->data(), block->data() + take);
  }
  if (bytes.size() < needed) raiseMalformedData();

  m_samples = allocFloats(sampleCount);
  // The largest sample value, formed in double because shifting a 32-bit one by 32 is undefined.
  // Dividing by it maps the samples to 0..1, both ends reached exactly.
  const double maximum = std::ldexp(1.0, bitsPerSample) - 1.0;
  const uint8_t* p = bytes.data();
  for (size_t s = 0; s < sampleCount; ++s) {
    uint32_t value = 0;
    switch (bitsPerSample) {
      case 1: case 2: case 4: {
        // Samples start at the high bits of each byte. For 2-bit samples, s = 5 begins at bit 10,
        // which is byte 1 with shift 8 - 2 - 2 = 4.
        size_t bit = s * static_cast<size_t>(bitsPerSample);
        unsigned shift = 8 - static_cast<unsigned>(bitsPerSample) - static_cast<unsigned>(bit % 8);
        value = (p[bit / 8] >> shift) & ((1u << bitsPerSample) - 1);
        break;
      }
      case 8: value = p[s]; break;
      case 12: {
        // Two samples share three bytes: AB CD EF holds ABC and DEF. An even sample touches only
        // the first two bytes, so an odd sample count does not read past the end.
        const uint8_t* pair = p + (s / 2) * 3;
        value = s % 2 == 0 ? (uint32_t{pair[0]} << 4) | (pair[1] >> 4)
                           : ((uint32_t{pair[1]} & 0x0fu) << 8) | pair[2];
        break;
      }
      case 16: value = (uint32_t{p[2 * s]} << 8) | p[2 * s + 1]; break;
      case 24:
        value = (uint32_t{p[3 * s]} << 16) | (uint32_t{p[3 * s + 1]} << 8) | p[3 * s + 2];
        break;
      default:
        value = (uint32_t{p[4 * s]} << 24) | (uint32_t{p[4 * s + 1]} << 16) |
                (uint32_t{p[4 * s + 2]} << 8) | p[4 * s + 3];
    }
    m_samples[s] = static_cast<float>(value / maximum);
  }
}

size_t SampledFunction::footprint() const { return m_heap.totalBytes() + kSampledCharge; }

void SampledFunction::evaluate(float* output, size_t outputStride, const float* input,
                               size_t inputStride, bool bytes) {
  const uint32_t m = m_inputs;
  const uint32_t n = m_outputs;
  // The fraction of each input and the table step to its upper neighbour (0
  // at the last index); locals, so that the writes of the outputs, which
  // may alias anything, do not make them be read again.
  float fraction[kMaxSampledInputs];
  size_t step[kMaxSampledInputs];
  size_t base = 0;
  for (uint32_t i = 0; i < m; ++i) {
    const Axis& axis = m_axes[i];
    float x = clampTo(strided<float>(input, inputStride, i), axis.low, axis.high);
    float e = x;
    // A Domain of zero width would divide by zero here; x, already clamped to its single value, is
    // then used as the grid position unencoded.
    if (axis.low != axis.high) e = axis.encode0 + (x - axis.low) * axis.encodeSpan / axis.domainSpan;
    if (!(e > 0.0f)) e = 0.0f;  // NaN too
    if (e > axis.last) e = axis.last;
    // The clamps above keep e within 0..last, so the cast is defined and the index lies inside the
    // axis. With 4 samples, Domain [0 1] and Encode [0 3], x = 0.5 gives e = 1.5, index 1 and
    // fraction 0.5.
    uint32_t index = static_cast<uint32_t>(e);
    fraction[i] = e - static_cast<float>(index);
    // With a step of 0 at the last index the upper neighbour is the sample itself, so the code
    // below can read it without a test and stay inside the table.
    step[i] = index + 1 < axis.size ? axis.stride : 0;
    base += size_t{index} * axis.stride;
  }
  const DecodePair* decode = bytes ? m_byteDecode : m_decode;
  const auto put = [&](uint32_t j, float v) {
    const float y = decode[j].first + v * decode[j].span;
    strided<float>(output, outputStride, j) = clampTo(y, m_range[2 * j], m_range[2 * j + 1]);
  };
  const float* s = m_samples + base;
  // The 2^m corners around the point are folded one input at a time, the
  // last input first. One and two inputs, the usual cases, fold in
  // registers; more go through the corner work area.
  if (m == 0) {
    for (uint32_t j = 0; j < n; ++j) put(j, s[j]);
  } else if (m == 1) {
    const float f = fraction[0];
    const float* b = s + step[0];
    for (uint32_t j = 0; j < n; ++j) put(j, s[j] + f * (b[j] - s[j]));
  } else if (m == 2) {
    const float f0 = fraction[0];
    const float f1 = fraction[1];
    // s and s1 are the two neighbours along input 0, and `upper` leads from either to its
    // neighbour along input 1. Input 1 is folded first on both sides, then input 0 between the two
    // results.
    const float* s1 = s + step[0];
    const size_t upper = step[1];
    for (uint32_t j = 0; j < n; ++j) {
      const float low = s[j] + f1 * (s[j + upper] - s[j]);
      const float high = s1[j] + f1 * (s1[j + upper] - s1[j]);
      put(j, low + f0 * (high - low));
    }
  } else {
    const size_t half = size_t{1} << (m - 1);
    const float f = fraction[m - 1];
    const size_t upper = step[m - 1];
    // Bit i of c chooses the lower or upper neighbour on input i. The last input has no bit, as it
    // is interpolated right here. With three inputs, c runs over 0..3 and c = 2 means the upper
    // neighbour on input 1 only.
    for (size_t c = 0; c < half; ++c) {
      size_t offset = 0;
      for (uint32_t i = 0; i + 1 < m; ++i) {
        if ((c >> i) & 1u) offset += step[i];
      }
      const float* a = s + offset;
      float* corner = m_corners + c * n;
      for (uint32_t j = 0; j < n; ++j) corner[j] = a[j] + f * (a[j + upper] - a[j]);
    }
    // Corners c and c + 2^i differ only in input i, so each pass halves the number of live
    // corners: 4, 2, 1 for three inputs. Folding in place works because writes go to the lower
    // half and the upper half is only read. The result ends in the first n floats.
    for (uint32_t i = m - 1; i-- > 0;) {
      const size_t next = size_t{1} << i;
      const float g = fraction[i];
      for (size_t c = 0; c < next; ++c) {
        float* a = m_corners + c * n;
        const float* b = m_corners + (c + next) * n;
        for (uint32_t j = 0; j < n; ++j) a[j] = a[j] + g * (b[j] - a[j]);
      }
    }
    for (uint32_t j = 0; j < n; ++j) put(j, m_corners[j]);
  }
}

void SampledFunction::evaluate(uint8_t* output, size_t outputStride, const uint8_t* input, size_t inputStride) {
  float inputs[kMaxSampledInputs];
  for (uint32_t i = 0; i < m_inputs; ++i) inputs[i] = unitValue(strided<uint8_t>(input, inputStride, i));
  // Results go to the function's own float buffer first, since the float version cannot write
  // bytes. This is shared state, as are the corners, and is overwritten by the next byte
  // evaluation.
  evaluate(m_unitOutputs, sizeof(float), inputs, sizeof(float), true);
  for (uint32_t j = 0; j < m_outputs; ++j) strided<uint8_t>(output, outputStride, j) = unitToByte(m_unitOutputs[j]);
}

// ---- Stitching (type 3) ----

StitchingFunction::StitchingFunction(AppContext& context, const Dictionary& dictionary, int depth)
    : Function(context, kStitching, 4096, 1024), m_functions(context) {
  readDomain(requiredArray(dictionary, "Domain"));
  Object range = dictionary.get("Range");
  if (!range.isNull()) readRange(Array(range));
  Array functions = requiredArray(dictionary, "Functions");
  Array bounds = requiredArray(dictionary, "Bounds");
  Array encode = requiredArray(dictionary, "Encode");
  if (m_inputs != 1) raiseMalformedData();
  const uint32_t k = functions.count();
  if (k < 1) raiseMalformedData();
  m_functions.reserve(k);
  for (uint32_t i = 0; i < k; ++i) {
    // Passing depth + 1 bounds the recursion: a function that lists itself among its Functions
    // raises at the nesting limit instead of recursing without end.
    RCPtr<Function> sub = createFunction(context, functions.get(i), depth + 1);
    // The first sub-function sets the output count, replacing the one taken from Range, and the
    // others must agree with it, so a caller's output buffer fits whichever is selected.
    if (i == 0) m_outputs = sub->outputs();
    if (sub->inputs() != 1 || sub->outputs() != m_outputs) raiseMalformedData();
    m_functions.append(*sub);
  }
  if (bounds.count() != k - 1) raiseMalformedData();
  m_bounds = allocFloats(k - 1);
  readNumbers(bounds, k - 1, m_bounds);
  for (uint32_t j = 0; j + 1 < k; ++j) {
    // Bounds must not decrease and must stay within the Domain, as select scans them in order.
    // Equal neighbours are allowed: they enclose an empty interval that select never picks.
    if (j == 0 ? m_bounds[0] < m_domain[0] : m_bounds[j] < m_bounds[j - 1]) raiseMalformedData();
  }
  if (k > 1 && m_bounds[k - 2] > m_domain[1]) raiseMalformedData();
  if (encode.count() != 2 * k) raiseMalformedData();
  m_encode = allocFloats(size_t{2} * k);
  readNumbers(encode, 2 * k, m_encode);
}

size_t StitchingFunction::footprint() const { return m_heap.totalBytes() + kStitchingCharge; }

// Replaces x by the input for the chosen sub-function. Intervals include their lower bound, and
// NaN falls through to the last one. With Domain [0 1], Bounds [0.5] and Encode [0 1 1 0], x =
// 0.75 picks sub-function 1 and becomes 1 + 0.25 * (0 - 1) / 0.5 = 0.5.
Function& StitchingFunction::select(float& x) const {
  const float low = m_domain[0];
  const float high = m_domain[1];
  x = clampTo(x, low, high);
  const size_t k = m_functions.size();
  size_t i = 0;
  while (i + 1 < k && !(x < m_bounds[i])) ++i;
  float from = i == 0 ? low : m_bounds[i - 1];
  float to = i + 1 < k ? m_bounds[i] : high;
  // The ends coincide when the last bound equals the top of the Domain and x lies there; x then
  // goes on unencoded, as the division would be by zero.
  if (from != to) {
    float e0 = m_encode[2 * i];
    float e1 = m_encode[2 * i + 1];
    x = e0 + (x - from) * (e1 - e0) / (to - from);
  }
  return m_functions[i];
}

void StitchingFunction::evaluate(float* output, size_t outputStride, float x) {
  Function& sub = select(x);
  evaluateFunction(sub, output, outputStride, &x, sizeof(float));
}

// The sub-function's input is rounded to a byte, so this version can differ slightly from the
// float one: an encoded 0.5 is passed on as 128, which stands for about 0.502.
void StitchingFunction::evaluate(uint8_t* output, size_t outputStride, float x) {
  Function& sub = select(x);
  // An Encode that leaves [0, 1] gives the nearest end byte, never a wrapped one.
  uint8_t byte = unitInputByte(x);
  evaluateFunction(sub, output, outputStride, &byte, 1);
}

// ---- Identity ----

IdentityFunction::IdentityFunction(AppContext& context, uint32_t components)
    : Function(context, kIdentity, 1, 1) {
  // Domain and Range stay null, so callers must test those pointers before reading pairs.
  m_inputs = components;
  m_outputs = components;
}

// ---- Creation and dispatch ----

RCPtr<Function> createFunction(AppContext& context, const Object& object, int depth) {
  // Depths 0 to 9 pass and 10 raises, tested before the dictionary is opened.
  if (depth + 1 > Function::kMaxNesting) raiseMalformedData();
  Dictionary dictionary(object);
  Object type = dictionary.get("FunctionType");
  if (!type.is(ObjectType::kInteger)) raiseMalformedData();
  switch (type.integerValue()) {
    case 0:
      return RCPtr<Function>(newCounted<SampledFunction>(context, context, dictionary));
    case 2:
      return RCPtr<Function>(newCounted<ExponentialFunction>(context, context, dictionary));
    case 3:
      return RCPtr<Function>(newCounted<StitchingFunction>(context, context, dictionary, depth));
    case 4: return createCalculatorFunction(context, dictionary);
    default: raiseMalformedData();
  }
}

RCPtr<Function> createIdentityFunction(AppContext& context, uint32_t components) {
  return RCPtr<Function>(newCounted<IdentityFunction>(context, context, components));
}

namespace {

// The kinds whose float and byte entry points take the same arguments.
template <typename T>
void evaluateAlike(Function& function, T* output, size_t outputStride, const T* input,
                   size_t inputStride) {
  // The casts are unchecked and rely on the kind that each constructor passes to the base class. A
  // sampled function must be handled by the caller beforehand, as its float version takes an extra
  // argument; one that gets here raises.
  switch (function.kind()) {
    case Function::kExponential:
      static_cast<ExponentialFunction&>(function).evaluate(output, outputStride, unitValue(input[0]));
      return;
    case Function::kStitching:
      static_cast<StitchingFunction&>(function).evaluate(output, outputStride, unitValue(input[0]));
      return;
    case Function::kCalculator:
      static_cast<CalculatorFunction&>(function).evaluate(output, outputStride, input, inputStride);
      return;
    case Function::kIdentity:
      copyComponents(output, outputStride, input, inputStride, function.outputs());
      return;
    case Function::kSampled:
      break;
  }
  raiseMalformedData();
}

}  // namespace

void evaluateFunction(Function& function, float* output, size_t outputStride, const float* input,
                      size_t inputStride) {
  if (function.kind() == Function::kSampled) {
    static_cast<SampledFunction&>(function).evaluate(output, outputStride, input, inputStride,
                                                     false);
    return;
  }
  evaluateAlike(function, output, outputStride, input, inputStride);
}

void evaluateFunctionRow(Function& function, float* output, size_t outputStep, const float* input, size_t inputStep,
                         size_t count) {
  // The steps between points count floats, while the strides within a point count bytes, hence the
  // sizeof(float) passed for adjacent values.
  const auto forPoints = [&](const auto& evaluate) {
    for (size_t i = 0; i < count; ++i) evaluate(output + i * outputStep, input + i * inputStep);
  };
  switch (function.kind()) {
    case Function::kSampled:
      forPoints([&sampled = static_cast<SampledFunction&>(function)](float* out, const float* in) {
        sampled.evaluate(out, sizeof(float), in, sizeof(float), false);
      });
      return;
    case Function::kCalculator:
      // Only a calculator that runs rows takes the whole row in one call; the others leave the
      // switch and are evaluated point by point, like the remaining kinds.
      if (auto& calculator = static_cast<CalculatorFunction&>(function); calculator.runsRows()) {
        calculator.evaluateRow(output, outputStep, input, inputStep, count);
        return;
      }
      break;
    default:
      break;
  }
  forPoints([&](float* out, const float* in) { evaluateFunction(function, out, sizeof(float), in, sizeof(float)); });
}

void evaluateFunction(Function& function, uint8_t* output, size_t outputStride,
                      const uint8_t* input, size_t inputStride) {
  if (function.kind() == Function::kSampled) {
    static_cast<SampledFunction&>(function).evaluate(output, outputStride, input, inputStride);
    return;
  }
  evaluateAlike(function, output, outputStride, input, inputStride);
}

}  // namespace quorrin::pdf
