#include "pdf/content/inline_image.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "runtime/char_class.h"
#include "pdf/store/decode_stream.h"
#include "pdf/store/inline_data_stream.h"
#include "runtime/input_stream.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::render {

using store::AbbreviatedName;
using store::Array;
using store::Dictionary;
using store::Object;
using store::ObjectType;

size_t ImageInfo::rowBytes() const {
  uint64_t bits = uint64_t(uint32_t(bitsPerComponent)) * uint32_t(components) * uint32_t(width);
  return static_cast<size_t>((bits + 7) / 8);
}

bool interpolates(const store::Dictionary& image) {
  const store::Object value = image.getByKeyIndex(store::AbbreviatedName::kInterpolate, true);
  return value.is(store::ObjectType::kBoolean) && value.booleanValue();
}

namespace {

// Colour-space resources may name other resources; a chain this long is
// malformed.
constexpr int kMaxColorSpaceDepth = 8;

struct FamilyComponents {
  std::string_view name;
  int32_t components;
};

// Families whose component count the name alone gives. The abbreviations are
// those inline images may use.
constexpr FamilyComponents kFamilies[] = {
    {"DeviceGray", 1}, {"G", 1}, {"CalGray", 1}, {"DeviceRGB", 3}, {"RGB", 3}, {"CalRGB", 3},
    {"Lab", 3}, {"DeviceCMYK", 4}, {"CMYK", 4}, {"Separation", 1},
};

int32_t familyComponents(std::string_view name) {
  for (const FamilyComponents& family : kFamilies) {
    if (family.name == name) return family.components;
  }
  return 0;
}

int32_t componentsOf(const Object& space, const Dictionary* resources, bool& indexed, int depth) {
  if (depth > kMaxColorSpaceDepth) raiseMalformedData();
  if (space.is(ObjectType::kName)) {
    std::string_view name = space.nameText();
    if (int32_t n = familyComponents(name)) return n;
    if (resources == nullptr) raiseMalformedData();
    store::OptionalObject<Dictionary> spaces = resources->getOptionalDictionary("ColorSpace");
    if (!spaces) raiseMalformedData();
    Object named = spaces->get(name);
    if (named.isNull()) raiseMalformedData();
    return componentsOf(named, resources, indexed, depth + 1);
  }
  if (!space.is(ObjectType::kArray)) raiseMalformedData();
  Array array(space);
  if (array.count() == 0) raiseMalformedData();
  std::string_view family = array.get(0).nameText();
  if (family == "Indexed" || family == "I") {
    indexed = true;
    return 1;
  }
  if (family == "ICCBased") {
    int32_t n = Dictionary(array.get(1)).getInteger("N");
    if (n != 1 && n != 3 && n != 4) raiseMalformedData();
    return n;
  }
  if (family == "DeviceN") {
    uint32_t n = Array(array.get(1)).count();
    if (n == 0 || n > 32) raiseMalformedData();
    return static_cast<int32_t>(n);
  }
  if (int32_t n = familyComponents(family)) return n;
  raiseMalformedData();
}

// Most filters an inline image may chain.
constexpr uint32_t kMaxFilters = 8;

// The most "EI"s that a filtered image's data is read past, as bytes of its
// samples, while its rows are cut short.
constexpr uint32_t kMaxEIInData = 4;

// Bytes after an "EI" that must read as content for it to end the image.
constexpr size_t kEndLookahead = 16;

// True when the content input's cursor stands on "EI" followed by white
// space or the end of the data, and the word after it (if any within
// kEndLookahead bytes) reads as content, text rather than binary samples:
// image data may hold "EI", as ASCII85 data does ("LEI(").
bool atEndOfImage(InputStream& input) {
  const uint8_t* bytes;
  const size_t have = input.getContiguous(bytes, 3 + kEndLookahead);
  if (have < 2 || bytes[0] != 'E' || bytes[1] != 'I') return false;
  if (have == 2) return true;
  if (!isWhiteSpace(bytes[2])) return false;
  const uint8_t* word = std::find_if(bytes + 3, bytes + have, [](uint8_t c) { return !isWhiteSpace(c); });
  const uint8_t* end = std::find_if(word, bytes + have, [](uint8_t c) { return isWhiteSpace(c); });
  return std::all_of(word, end, [](uint8_t c) { return c >= 0x21 && c < 0x7F; });
}

// Passes what may stand between an image's data and its "EI": one stray
// byte that is neither white space nor "E", then white space.
void skipBeforeEI(InputStream& input) {
  const int byte = input.peek();
  if (byte >= 0 && byte != 'E' && !isWhiteSpace(static_cast<uint8_t>(byte))) input.advance(1);
  input.skipWhiteSpaceBytes();
}

// The raw bytes of an inline image up to its "EI": the blocks of the content's
// inline data stream, which end before every "E", until one starts with "EI"
// and a delimiter, the first `passed` of those read as data. Decoders whose
// data has no end of its own (a Flate stream without its last block) thus
// stop at the image's end instead of reading on into the content.
class ImageDataUpToEI final : public BlockStream {
 public:
  ImageDataUpToEI(AppContext& context, InputStream& input, uint32_t passed = 0)
      : BlockStream(context), m_data(newCounted<InlineDataStream>(context, input)), m_input(input),
        m_passed(passed) {}

  [[nodiscard]] BlockRef nextBlock() override {
    if (m_ended) return BlockRef();
    BlockRef block = m_data->nextBlock();
    // The content's cursor stands at the start of the block just delivered.
    if (block && atEndOfImage(m_input) && m_passed > 0) {
      --m_passed;
      return block;
    }
    if (!block || atEndOfImage(m_input)) {
      m_atEI = static_cast<bool>(block);
      m_ended = true;
      return BlockRef();
    }
    return block;
  }
  void rewind() override {}
  [[nodiscard]] bool atEnd() const override { return m_ended; }
  [[nodiscard]] size_t footprint() const override { return sizeof(*this); }
  // True when the data ended at its "EI" (the cursor stands on it).
  [[nodiscard]] bool atEI() const { return m_atEI; }

 private:
  RCPtr<BlockStream> m_data;
  InputStream& m_input;
  uint32_t m_passed;
  bool m_ended = false;
  bool m_atEI = false;
};

}  // namespace

int32_t inlineColorComponents(const Object& colorSpace, const Dictionary* resources, bool& indexed) {
  indexed = false;
  return componentsOf(colorSpace, resources, indexed, 0);
}

InlineImage::InlineImage(const content::OperandView& dictionary, InputStream& input, TransientHeap& heap,
                         const Dictionary* resources)
    : m_heap(heap) {
  AppContext& context = dictionary.context();
  Dictionary view(Object(const_cast<store::Slot*>(&dictionary.slot()), nullptr, nullptr));
  const int64_t dataStart = input.position();
  RCPtr<ImageDataUpToEI> upToEI = newCounted<ImageDataUpToEI>(context, context, input);
  // A description or data that cannot be read still ends at the "EI", so
  // that the content goes on after the image.
  // Samples that this engine cannot decode leave the image out unreported.
  std::optional<ErrorRecord> damaged;
  bool described = false;
  bool ended = false;
  try {
    readDescription(view, resources);
    described = true;
    ended = readUnfilteredSamples(view, input);
    if (!ended) {
      // The data is not as long as the description says (or is filtered):
      // it ends at the first "EI" that content follows.
      input.seek(dataStart);
      readSamples(view, *upToEI);
      // Rows cut short at an "EI" the decoder wanted data past: that "EI"
      // may be bytes of the samples.
      if (upToEI->atEI() && m_samplesLength < sampleBytes()) ended = readPastEI(view, input, dataStart);
    }
  } catch (const ErrorRecord& error) {
    if (!isContentError(error)) throw;
    if (!described || error.code != kUnsupported) damaged = error;
    m_failed = true;
  }
  // What the decoding left of the data is skipped up to the "EI".
  if (!ended && !upToEI->atEI()) {
    while (upToEI->nextBlock()) {
    }
    if (!upToEI->atEI()) raiseMalformedData();
  }
  if (damaged) raiseError(*damaged);
}

bool InlineImage::readPastEI(const Dictionary& dictionary, InputStream& input, int64_t dataStart) {
  const int64_t firstEI = input.position();
  uint8_t* const firstSamples = m_samples;
  const size_t firstLength = m_samplesLength;
  AppContext& context = input.context();
  for (uint32_t passed = 1; passed <= kMaxEIInData; ++passed) {
    input.seek(dataStart);
    RCPtr<ImageDataUpToEI> data = newCounted<ImageDataUpToEI>(context, context, input, passed);
    const bool read = withTryFrame(
        context, [&] { readSamples(dictionary, *data); return true; },
        [](const ErrorRecord& error) {
          if (!isContentError(error)) raiseError(error);
          return false;
        });
    if (!read) break;
    if (data->atEI()) {
      if (m_samplesLength < sampleBytes()) continue;
      break;
    }
    // The decoder stopped of itself: the data ends there when its "EI"
    // comes right after the last bytes it took.
    if (!data->atEnd() && !data->nextBlock() && data->atEI()) return true;
    break;
  }
  input.seek(firstEI);
  m_samples = firstSamples;
  m_samplesLength = firstLength;
  return false;
}

size_t InlineImage::sampleBytes() const {
  uint64_t wanted = uint64_t{m_info.rowBytes()} * uint32_t(m_info.height);
  if (wanted > 0xffffffffu) raiseRuntimeError(kSizeOverflow);
  return static_cast<size_t>(wanted);
}

bool InlineImage::readUnfilteredSamples(const Dictionary& dictionary, InputStream& input) {
  if (!dictionary.getByKeyIndex(AbbreviatedName::kFilter, true).isNull()) return false;
  const size_t total = sampleBytes();
  filters::WholeStreamBuffer samples(input.context());
  while (samples.size() < total) {
    const uint8_t* bytes;
    const size_t have = input.getContiguous(bytes, 1);
    if (have == 0) return false;
    const size_t taken = std::min(have, total - samples.size());
    samples.append(bytes, taken);
    input.advance(taken);
  }
  skipBeforeEI(input);
  if (!atEndOfImage(input)) return false;
  m_samplesLength = samples.size();
  if (m_samplesLength != 0) {
    m_samples = static_cast<uint8_t*>(m_heap.alloc(m_samplesLength));
    std::memcpy(m_samples, samples.data(), m_samplesLength);
  }
  return true;
}

void InlineImage::readDescription(const Dictionary& dictionary, const Dictionary* resources) {
  Object width = dictionary.getByKeyIndex(AbbreviatedName::kWidth, true);
  Object height = dictionary.getByKeyIndex(AbbreviatedName::kHeight, true);
  if (!width.is(ObjectType::kInteger) || !height.is(ObjectType::kInteger)) raiseMalformedData();
  m_info.width = width.integerValue();
  m_info.height = height.integerValue();
  if (m_info.width < 0 || m_info.height < 0) raiseMalformedData();
  Object mask = dictionary.getByKeyIndex(AbbreviatedName::kImageMask, true);
  if (!mask.isNull()) m_info.imageMask = mask.booleanValue();
  m_info.interpolate = interpolates(dictionary);
  Object space = dictionary.getByKeyIndex(AbbreviatedName::kColorSpace, true);
  m_info.colorSpaceOperand = store::copyObjectToHeap(m_heap, *space.slot());
  if (m_info.imageMask) {
    m_info.bitsPerComponent = 1;
    m_info.components = 1;
  } else {
    Object softMask = dictionary.get("SMask");
    Object colorMask = dictionary.get("Mask");
    if (!softMask.isNull()) {
      if (!softMask.is(ObjectType::kDictionary)) raiseMalformedData();
      if (Dictionary(softMask).isStream()) m_info.maskKind = 3;
    } else if (!colorMask.isNull()) {
      m_info.maskKind = colorMask.is(ObjectType::kArray) ? 2 : 1;
    }
    Object bits = dictionary.getByKeyIndex(AbbreviatedName::kBitsPerComponent, true);
    if (!bits.is(ObjectType::kInteger)) raiseMalformedData();
    m_info.bitsPerComponent = bits.integerValue();
    if (!space.is(ObjectType::kName) && !space.is(ObjectType::kArray)) raiseMalformedData();
    m_info.components = inlineColorComponents(space, resources, m_info.indexed);
    switch (m_info.bitsPerComponent) {
      case 1: case 2: case 4: case 8: case 16: break;
      default: raiseMalformedData();
    }
  }
  readDecodeArray(m_info, dictionary.getByKeyIndex(AbbreviatedName::kDecode, true), m_heap);
}

void readDecodeArray(ImageInfo& info, const Object& decode, TransientHeap& heap) {
  const auto n = 2 * static_cast<uint32_t>(info.components);
  float* values = nullptr;
  if (!decode.isNull()) {
    if (!decode.is(ObjectType::kArray) || Array(decode).count() < n) raiseMalformedData();
    values = static_cast<float*>(heap.alloc(n * sizeof(float)));
    bool standard = true;
    float scale = info.indexed ? float((uint32_t{1} << info.bitsPerComponent) - 1) : 1.0f;
    for (uint32_t i = 0; i < n; ++i) {
      values[i] = Array(decode).getNumber(i) / scale;
      standard = standard && values[i] == float(i % 2);
    }
    if (standard) values = nullptr;
  }
  if (info.imageMask) {
    // Mask samples become opacity: 1 - value; no Decode gives [1 0].
    if (values == nullptr) {
      values = static_cast<float*>(heap.alloc(2 * sizeof(float)));
      values[0] = 0.0f;
      values[1] = 1.0f;
    }
    values[0] = 1.0f - values[0];
    values[1] = 1.0f - values[1];
  }
  info.decode = values;
  info.invertedDecode = false;
  if (values != nullptr && !info.indexed) {
    bool inverted = true;
    for (uint32_t i = 0; i < n; ++i) inverted = inverted && values[i] == float(1 - i % 2);
    info.invertedDecode = inverted;
  }
}

void InlineImage::readSamples(const Dictionary& dictionary, BlockStream& data) {
  RCPtr<BlockStream> chain = RCPtr<BlockStream>::share(data.context(), &data);
  Object filter = dictionary.getByKeyIndex(AbbreviatedName::kFilter, true);
  Object parameters = dictionary.getByKeyIndex(AbbreviatedName::kDecodeParms, true);
  if (filter.is(ObjectType::kName)) {
    filters::createFilter(chain, filter.nameText(), parameters, true);
  } else if (filter.is(ObjectType::kArray)) {
    Array names(filter);
    bool listed = parameters.is(ObjectType::kArray);
    if (names.count() > kMaxFilters) raiseMalformedData();
    if (!parameters.isNull() && (!listed || Array(parameters).count() != names.count())) raiseMalformedData();
    for (uint32_t i = 0; i < names.count(); ++i) {
      Object name = names.get(i);
      if (!name.is(ObjectType::kName)) raiseMalformedData();
      filters::createFilter(chain, name.nameText(), listed ? Array(parameters).get(i) : Object(), true);
    }
  } else if (!filter.isNull()) {
    raiseMalformedData();
  }
  const size_t total = sampleBytes();
  filters::WholeStreamBuffer samples(data.context());
  while (samples.size() < total) {
    BlockRef block = chain->nextBlock();
    if (!block || block->length() == 0) break;
    samples.append(block->data(), std::min(block->length(), total - samples.size()));
  }
  m_samplesLength = samples.size();
  if (m_samplesLength != 0) {
    m_samples = static_cast<uint8_t*>(m_heap.alloc(m_samplesLength));
    std::memcpy(m_samples, samples.data(), m_samplesLength);
  }
}

void finishInlineImage(InputStream& input) {
  skipBeforeEI(input);
  const uint8_t* bytes;
  if (input.getContiguous(bytes, 2) < 2 || bytes[0] != 'E' || bytes[1] != 'I') raiseMalformedData();
  input.advance(2);
}

}  // namespace quorrin::pdf::render
