// Runs arbitrary bytes through one decode-filter chain: the first byte picks
// the chain, the rest is the encoded data. A first byte of 128 or more on a
// JPX chain asks for the opacity channel alone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../../tests/pdf/store/memory_source.h"
#include "pdf/store/decode_stream.h"
#include "pdf/store/image_decoder_info.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace {

using namespace quorrin;
using namespace quorrin::pdf;

struct Chain {
  const char* filter;
  const char* parameters;  // PDF text, or empty
};

constexpr Chain kChains[] = {
    {"FlateDecode", ""},
    {"FlateDecode", "<</Predictor 12 /Columns 4>>"},
    {"FlateDecode", "<</Predictor 15 /Colors 3 /BitsPerComponent 16 /Columns 3>>"},
    {"FlateDecode", "<</Predictor 2 /Colors 2 /BitsPerComponent 16 /Columns 5>>"},
    {"LZWDecode", ""},
    {"LZWDecode", "<</EarlyChange 0 /Predictor 11 /Columns 7>>"},
    {"RunLengthDecode", ""},
    {"ASCIIHexDecode", ""},
    {"ASCII85Decode", ""},
    {"CCITTFaxDecode", "<</K -1 /Columns 203>>"},
    {"CCITTFaxDecode", "<</K 0 /EndOfLine true /Columns 203 /Rows 57 /DamagedRowsBeforeError 3>>"},
    {"CCITTFaxDecode", "<</K 4 /EndOfLine true /EncodedByteAlign true /Columns 203 /Rows 57 /DamagedRowsBeforeError 2>>"},
    {"CCITTFaxDecode", "<</K 0 /EncodedByteAlign true /Columns 203 /BlackIs1 true /EndOfBlock false /Rows 57>>"},
    {"DCTDecode", ""},
    {"JPXDecode", ""},
    {"JBIG2Decode", ""},
};

}  // namespace

// Inputs past this size add decoding time, not new paths: the seeds are a
// few hundred bytes.
constexpr size_t kMaxInput = 8192;
// Decoded bytes read per input: enough for every stage of a chain to run.
constexpr size_t kMaxOutput = 1u << 20;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AppContext& context = defaultAppContext();
  if (size == 0 || size > kMaxInput) return 0;
  const Chain& chain = kChains[data[0] % (sizeof kChains / sizeof kChains[0])];
  try {
    RCPtr<BlockSource> source = store::testing::memorySource(context, data + 1, size - 1);
    RCPtr<BlockStream> stream =
        RCPtr<BlockStream>::adopt(context, constructInBlock<BlockSourceStream>(context, *source));
    store::Object parameters =
        *chain.parameters != 0 ? store::testing::parseObject(context, chain.parameters) : store::Object();
    filters::ImageDecoderInfo* info = nullptr;
    filters::createFilter(stream, chain.filter, parameters, false, &info);
    if (data[0] >= 128 && info != nullptr) info->selectOpacityChannel();
    // Whole-image codecs can declare huge images: a bounded read is enough.
    size_t total = 0;
    size_t blocks = 0;
    while (BlockRef block = stream->nextBlock()) {
      total += block->length();
      if (total > kMaxOutput || ++blocks > 4096) break;
    }
  } catch (const ErrorRecord&) {
  }
  return 0;
}
