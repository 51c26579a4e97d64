// The DCTDecode filter: baseline and progressive JPEG through libjpeg, one
// scanline per block, optionally at 1/2, 1/4 or 1/8 of the full size.
//
// libjpeg reports errors through its exit routine, which jumps back to the
// guarded call (runGuarded). Between that frame and the library there is no
// C++ object with a destructor; errors of the upstream filters caught inside
// the source callbacks are kept as the pending error and raised once the
// library has returned.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "pdf/store/decode_stream.h"
#include "pdf/store/image_decoder_info.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::filters {

namespace {

class DCTDecodeStream;

constexpr long kMaxLibraryMemory = 256L << 20;

struct ErrorManager {
  jpeg_error_mgr standard;
  std::jmp_buf jump;
  DCTDecodeStream* stream;
};

struct SourceManager {
  jpeg_source_mgr standard;
  DCTDecodeStream* stream;
};

class DCTDecodeStream final : public DecodeStream, public ImageDecoderInfo {
 public:
  explicit DCTDecodeStream(BlockStream& upstream) : DecodeStream(upstream) {}
  ~DCTDecodeStream() override {
    m_input.reset();
    if (m_created) jpeg_destroy_decompress(&m_info);
  }

  // Creates the decompressor and reads the header; raises runtime code 2
  // for data that is no JPEG image, 0 for memory.
  void readHeader() {
    m_info.err = jpeg_std_error(&m_error.standard);
    m_error.standard.error_exit = &exitOnError;
    m_error.standard.output_message = &ignoreMessage;
    m_error.stream = this;
    m_source.standard.init_source = &initSource;
    m_source.standard.fill_input_buffer = &fillInput;
    m_source.standard.skip_input_data = &skipInput;
    m_source.standard.resync_to_restart = &jpeg_resync_to_restart;
    m_source.standard.term_source = &termSource;
    m_source.stream = this;
    runGuarded(kCreate);
    switch (m_info.out_color_space) {
      case JCS_GRAYSCALE: m_components = 1; break;
      case JCS_RGB:
      case JCS_YCbCr: m_components = 3; break;
      case JCS_CMYK:
      case JCS_YCCK: m_components = 4; break;
      default: m_components = m_info.num_components; break;
    }
  }

  BlockRef nextBlock() override {
    raisePending();
    if (!m_started) start(1);
    if (m_end) return BlockRef();
    size_t rowBytes = size_t{m_info.output_width} * static_cast<size_t>(m_components);
    BlockRef block = newCounted<BufferBlock>(context(), context(), rowBytes);
    auto* buffer = static_cast<BufferBlock*>(block.get());
    buffer->setLength(decode(buffer->buffer(), rowBytes));
    return block;
  }
  void rewind() override {
    // libjpeg cannot restart: decoding begins again from the header.
    m_input.reset();
    if (m_created) jpeg_destroy_decompress(&m_info);
    m_created = false;
    m_started = false;
    m_atStart = true;
    m_hasPending = false;
    DecodeStream::rewind();
    std::memset(&m_info, 0, sizeof m_info);
    readHeader();
  }

  // ImageDecoderInfo.
  int32_t setScale(int32_t denominator, int32_t* outWidth, int32_t* outHeight) override {
    if (m_started || !(denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8)) return 0;
    start(static_cast<unsigned>(denominator));
    uint32_t d = static_cast<uint32_t>(denominator);
    if (outWidth != nullptr) *outWidth = static_cast<int32_t>((m_info.image_width + d - 1) / d);
    if (outHeight != nullptr) *outHeight = static_cast<int32_t>((m_info.image_height + d - 1) / d);
    return denominator;
  }
  [[nodiscard]] bool definesBitDepth() const override { return false; }
  [[nodiscard]] bool suppliesIndex() const override { return false; }
  [[nodiscard]] int32_t bitDepth() const override { return 8; }
  [[nodiscard]] int32_t components() const override { return m_components; }

 protected:
  // Reads one scanline into `out` (room for a whole row) and answers its size.
  size_t decode(uint8_t* out, size_t capacity) override {
    m_row = out;
    runGuarded(kReadRow);
    if (m_info.output_scanline >= m_info.output_height) {
      runGuarded(kFinish);
      setEnd();
    }
    return capacity;
  }
  [[nodiscard]] size_t ownCost() const override { return sizeof(*this); }

 private:
  enum Operation { kCreate, kStart, kReadRow, kFinish };

  void start(unsigned denominator) {
    m_started = true;
    m_info.scale_num = 1;
    m_info.scale_denom = denominator;
    runGuarded(kStart);
    if (m_info.output_height == 0) setEnd();
  }

  // Runs one library step; a library error is raised once it has returned.
  void runGuarded(Operation operation) {
    if (!libraryStep(operation)) {
      if (!m_hasPending) m_pending = makeError(kRuntimeDomain, kMalformedData);
    }
    raisePending();
  }
  // No C++ object with a destructor lives in this frame.
  bool libraryStep(Operation operation) {
    if (setjmp(m_error.jump) != 0) return false;
    switch (operation) {
      case kCreate:
        jpeg_CreateDecompress(&m_info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
        m_created = true;
        // Without a backing store, images whose buffers need more than this
        // (a few bytes of header can declare 65535 x 65535 progressive
        // pixels) fail with a library error instead of exhausting memory.
        m_info.mem->max_memory_to_use = kMaxLibraryMemory;
        m_info.src = &m_source.standard;
        jpeg_read_header(&m_info, TRUE);
        break;
      case kStart:
        jpeg_start_decompress(&m_info);
        break;
      case kReadRow: {
        JSAMPROW rows[1] = {m_row};
        jpeg_read_scanlines(&m_info, rows, 1);
        break;
      }
      case kFinish:
        jpeg_finish_decompress(&m_info);
        break;
    }
    return true;
  }
  void raisePending() {
    if (!m_hasPending) return;
    m_hasPending = false;
    raiseError(m_pending);
  }
  void setPending(const ErrorRecord& error) {
    if (m_hasPending) return;
    m_pending = error;
    m_hasPending = true;
  }

  static DCTDecodeStream& of(j_common_ptr info) { return *reinterpret_cast<ErrorManager*>(info->err)->stream; }
  static DCTDecodeStream& of(j_decompress_ptr info) { return *reinterpret_cast<SourceManager*>(info->src)->stream; }

  static void exitOnError(j_common_ptr info) {
    DCTDecodeStream& self = of(info);
    self.setPending(makeError(kRuntimeDomain, info->err->msg_code == JERR_OUT_OF_MEMORY ? kOutOfMemory : kMalformedData));
    std::longjmp(self.m_error.jump, 1);
  }
  static void ignoreMessage(j_common_ptr) {}
  static void initSource(j_decompress_ptr info) { of(info).m_atStart = true; }
  static void termSource(j_decompress_ptr) {}

  // Hands the next upstream block to the library without copying. At the end
  // of the data an end-of-image marker is supplied (an empty input is an
  // error).
  static boolean fillInput(j_decompress_ptr info) {
    DCTDecodeStream& self = of(info);
    bool failed = false;
    try {
      self.m_input = self.m_upstream.nextBlock();
    } catch (const ErrorRecord& error) {
      self.setPending(error);
      failed = true;
    }
    if (failed) std::longjmp(self.m_error.jump, 1);
    if (self.m_input && self.m_input->length() != 0) {
      self.m_source.standard.next_input_byte = self.m_input->data();
      self.m_source.standard.bytes_in_buffer = self.m_input->length();
      self.m_atStart = false;
      return TRUE;
    }
    self.m_input.reset();
    if (self.m_atStart) ERREXIT(info, JERR_INPUT_EMPTY);
    WARNMS(info, JWRN_JPEG_EOF);
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    self.m_source.standard.next_input_byte = kEndOfImage;
    self.m_source.standard.bytes_in_buffer = 2;
    return TRUE;
  }
  static void skipInput(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr& source = *info->src;
    auto remaining = static_cast<size_t>(count);
    while (remaining > source.bytes_in_buffer) {
      remaining -= source.bytes_in_buffer;
      source.bytes_in_buffer = 0;
      (void)fillInput(info);
    }
    source.next_input_byte += remaining;
    source.bytes_in_buffer -= remaining;
  }

  jpeg_decompress_struct m_info{};
  ErrorManager m_error{};
  SourceManager m_source{};
  BlockRef m_input;  // the upstream block the library reads
  ErrorRecord m_pending{};
  bool m_hasPending = false;
  bool m_created = false;
  bool m_started = false;
  bool m_atStart = true;
  int m_components = 0;
  uint8_t* m_row = nullptr;
};

}  // namespace

void createDCTDecode(RCPtr<BlockStream>& chain, const store::Object& /*parameters*/, bool /*abbreviations*/,
                     ImageDecoderInfo** extra) {
  AppContext& context = chain->context();
  RCPtr<BlockStream> filter = RCPtr<BlockStream>::adopt(context, constructInBlock<DCTDecodeStream>(context, *chain));
  auto* stream = static_cast<DCTDecodeStream*>(filter.get());
  stream->readHeader();
  if (extra != nullptr) *extra = stream;
  chain = filter;
}

}  // namespace quorrin::pdf::filters
