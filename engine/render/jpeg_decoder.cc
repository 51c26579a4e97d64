// The JPEG push decoder: libjpeg in suspending mode over an input buffer of
// our own, so that bytes can arrive in pieces of any size. Progressive files
// are decoded in libjpeg's buffered-image mode. Greyscale, RGB, CMYK and YCCK
// files all give an "RGB" bitmap, published once the whole image has been
// decoded; an image too large for a bitmap is decoded at a reduced size.
//
// libjpeg's arithmetic decoder cannot suspend: an arithmetic-coded file is
// kept whole and decoded at the end of the stream, so that it too decodes the
// same whatever the pieces were.
//
// libjpeg reports errors through its exit routine, which jumps back to the
// frame that set the jump target (runGuarded). Between that frame and the
// libjpeg calls there is no C++ object with a destructor.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "foundation/bitmap.h"
#include "foundation/predefined_atoms.h"
#include "render/image_decoder_internal.h"
#include "runtime/decoder_limits.h"

namespace image {

namespace {

enum State : int {
  kReadHeader = 1,
  kStartDecompress = 2,
  kBufferedOutput = 3,
  kSequentialOutput = 4,
  kFinish = 5,
  kDone = 6,
  kFailed = 100,
};

// What a run of the states asks feed() to do.
enum class Outcome { kWait, kPublish, kError };

struct ErrorManager {
  jpeg_error_mgr standard;
  std::jmp_buf jump;
};

class JpegDecoder final : public ImageDecoder {
 public:
  JpegDecoder();
  ~JpegDecoder() override;
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  void start(const uft::Value&, const uint8_t*, size_t) override;
  bool feed(const uft::Value& output, const uint8_t* bytes, size_t length) override;
  // The header as readHeader reads it and the decoder's set-up as
  // jpeg_start_decompress makes it (table, sampling and memory checks), then
  // an end-of-image marker after the first scan begins, as a whole file has.
  bool sizeFromHeader(const uint8_t* bytes, size_t length, int32_t* width, int32_t* height) override;

 private:
  static void exitOnError(j_common_ptr info);
  static void ignoreMessage(j_common_ptr) {}
  static void initSource(j_decompress_ptr info);
  static boolean fillInput(j_decompress_ptr) { return FALSE; }  // suspend: more comes with feed
  static void skipInput(j_decompress_ptr info, long count);
  static void termSource(j_decompress_ptr) {}
  static JpegDecoder* owner(j_decompress_ptr info) { return static_cast<JpegDecoder*>(info->client_data); }

  void appendInput(const uint8_t* bytes, size_t length);
  void applyPendingSkip();
  Outcome runGuarded();
  Outcome runStates();
  Outcome readHeader();
  // Picks the output colour space and the output size (DCT scaling, then
  // dropped rows and columns) for the header read; false with the cause
  // when the image cannot be decoded.
  bool chooseOutput();
  // Names the image's size as the cause; false.
  bool refuseTooLarge();
  // The scanline as a bitmap row: greyscale widened, CMYK converted, columns
  // dropped.
  void convertScanline(uint8_t* out) const;
  // Reads rows of the current output pass up to the output height; false when
  // libjpeg suspends.
  bool readRows();

  jpeg_decompress_struct m_info{};
  jpeg_source_mgr m_source{};
  ErrorManager m_error{};
  bool m_created = false;
  uft::Value m_bitmap;
  std::unique_ptr<PixelWindow> m_window;  // the bitmap's pixels during feed
  size_t m_rowBytes = 0;
  Reduction m_reduction;
  bool m_direct = false;           // RGB at full size: scanlines go straight to the bitmap
  std::vector<uint8_t> m_scanline;  // a scanline of libjpeg's output otherwise
  bool m_buffered = false;
  bool m_passStarted = false;
  bool m_anyPassOutput = false;
  std::unique_ptr<uint8_t[]> m_input;
  size_t m_capacity = 0;
  size_t m_pendingSkip = 0;
  int m_state = kReadHeader;
  // Every byte fed, kept until the header shows how the file is coded.
  std::vector<uint8_t> m_whole;
  bool m_keepWhole = true;
  bool m_wholeFile = false;     // arithmetic coding: decode at the end
  bool m_decodingWhole = false;
  // Why decoding failed, written where no C++ object may live (libjpeg's
  // exit routine jumps over frames): libjpeg's own message or ours.
  char m_cause[JMSG_LENGTH_MAX + 64] = {};
};

JpegDecoder::JpegDecoder() = default;

JpegDecoder::~JpegDecoder() {
  if (m_created) jpeg_destroy_decompress(&m_info);
}

void JpegDecoder::start(const uft::Value&, const uint8_t*, size_t) {
  m_info.err = jpeg_std_error(&m_error.standard);
  m_error.standard.error_exit = &exitOnError;
  m_error.standard.output_message = &ignoreMessage;
  if (setjmp(m_error.jump)) {
    m_state = kFailed;
    return;
  }
  jpeg_CreateDecompress(&m_info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  m_created = true;
  // Past this the library asks for a backing store, which this build lacks,
  // and fails the decode.
  m_info.mem->max_memory_to_use = quorrin::kJpegLibraryMemoryBytes;
  m_info.client_data = this;
  m_source.init_source = &initSource;
  m_source.fill_input_buffer = &fillInput;
  m_source.skip_input_data = &skipInput;
  m_source.resync_to_restart = &jpeg_resync_to_restart;
  m_source.term_source = &termSource;
  m_info.src = &m_source;
}

void JpegDecoder::exitOnError(j_common_ptr info) {
  ErrorManager* error = reinterpret_cast<ErrorManager*>(info->err);
  JpegDecoder* self = owner(reinterpret_cast<j_decompress_ptr>(info));
  char message[JMSG_LENGTH_MAX] = {};
  (*info->err->format_message)(info, message);
  std::snprintf(self->m_cause, sizeof self->m_cause, "JPEG data: %s", message);
  self->m_state = kFailed;
  std::longjmp(error->jump, 1);
}

void JpegDecoder::initSource(j_decompress_ptr info) { owner(info)->m_pendingSkip = 0; }

void JpegDecoder::skipInput(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  JpegDecoder* self = owner(info);
  const size_t wanted = static_cast<size_t>(count);
  if (wanted < self->m_source.bytes_in_buffer) {
    self->m_source.next_input_byte += wanted;
    self->m_source.bytes_in_buffer -= wanted;
    self->m_pendingSkip = 0;
  } else {
    self->m_pendingSkip = wanted - self->m_source.bytes_in_buffer;
    self->m_source.next_input_byte += self->m_source.bytes_in_buffer;
    self->m_source.bytes_in_buffer = 0;
  }
}

bool JpegDecoder::feed(const uft::Value& output, const uint8_t* bytes, size_t length) {
  if (m_state == kFailed || !m_created) return false;
  if (m_keepWhole) m_whole.insert(m_whole.end(), bytes, bytes + length);
  if (length == 0) {
    if (!m_wholeFile) return true;
    // The end of an arithmetic-coded file: decode all of it now.
    m_wholeFile = false;
    m_keepWhole = false;
    m_decodingWhole = true;
    m_source.next_input_byte = m_whole.data();
    m_source.bytes_in_buffer = m_whole.size();
  } else if (m_wholeFile) {
    return false;
  } else {
    appendInput(bytes, length);
    applyPendingSkip();
  }
  m_window = std::make_unique<PixelWindow>(m_bitmap);
  const Outcome outcome = runGuarded();
  m_window.reset();
  switch (outcome) {
    case Outcome::kWait:
      return length == 0;
    case Outcome::kPublish:
      publish(output, m_bitmap);
      return true;
    case Outcome::kError:
      break;
  }
  m_state = kFailed;
  setFailureCause(m_cause);
  publish(output, uft::Value::fromInt(0));
  return true;
}

void JpegDecoder::appendInput(const uint8_t* bytes, size_t length) {
  // Keep what libjpeg has not consumed at the start of the buffer, then the
  // new bytes after it.
  const size_t unconsumed = m_source.bytes_in_buffer;
  const uint8_t* rest = m_source.next_input_byte;
  if (!m_input) {
    m_capacity = length + 1024;
    m_input.reset(new uint8_t[m_capacity]);
  } else if (unconsumed + length > m_capacity) {
    std::unique_ptr<uint8_t[]> grown(new uint8_t[unconsumed + length]);
    if (unconsumed != 0) std::memcpy(grown.get(), rest, unconsumed);
    m_input = std::move(grown);
    m_capacity = unconsumed + length;
  } else if (unconsumed != 0 && rest != m_input.get()) {
    std::memmove(m_input.get(), rest, unconsumed);
  }
  std::memcpy(m_input.get() + unconsumed, bytes, length);
  m_source.next_input_byte = m_input.get();
  m_source.bytes_in_buffer = unconsumed + length;
}

void JpegDecoder::applyPendingSkip() {
  if (m_pendingSkip < m_source.bytes_in_buffer) {
    m_source.next_input_byte += m_pendingSkip;
    m_source.bytes_in_buffer -= m_pendingSkip;
    m_pendingSkip = 0;
  } else {
    m_pendingSkip -= m_source.bytes_in_buffer;
    m_source.next_input_byte += m_source.bytes_in_buffer;
    m_source.bytes_in_buffer = 0;
  }
}

Outcome JpegDecoder::runGuarded() {
  if (setjmp(m_error.jump)) return Outcome::kError;
  return runStates();
}

Outcome JpegDecoder::runStates() {
  for (;;) {
    switch (m_state) {
      case kReadHeader: {
        const Outcome header = readHeader();
        if (header != Outcome::kPublish) return header;
        m_state = kStartDecompress;
        break;
      }
      case kStartDecompress:
        if (!jpeg_start_decompress(&m_info)) return Outcome::kWait;
        m_state = m_buffered ? kBufferedOutput : kSequentialOutput;
        break;
      case kSequentialOutput:
        if (!readRows()) return Outcome::kWait;
        m_state = kFinish;
        break;
      case kBufferedOutput: {
        int status;
        do {
          status = jpeg_consume_input(&m_info);
        } while (status != JPEG_SUSPENDED && status != JPEG_REACHED_EOI);
        for (;;) {
          if (!m_passStarted) {
            int scan = m_info.input_scan_number;
            // Until the end of the image, the scan being read is not complete.
            if (!m_anyPassOutput && scan > 1 && !jpeg_input_complete(&m_info)) --scan;
            if (!jpeg_start_output(&m_info, scan)) return Outcome::kWait;
            m_passStarted = true;
          }
          if (!readRows()) return Outcome::kWait;
          if (!jpeg_finish_output(&m_info)) return Outcome::kWait;
          m_anyPassOutput = true;
          m_passStarted = false;
          if (jpeg_input_complete(&m_info) && m_info.input_scan_number == m_info.output_scan_number) break;
        }
        m_state = kFinish;
        break;
      }
      case kFinish:
        if (!jpeg_finish_decompress(&m_info)) return Outcome::kWait;
        m_state = kDone;
        return Outcome::kPublish;
      case kDone:
        return Outcome::kPublish;
      default:
        return Outcome::kError;
    }
  }
}

Outcome JpegDecoder::readHeader() {
  if (jpeg_read_header(&m_info, TRUE) == JPEG_SUSPENDED) return Outcome::kWait;
  if (m_info.arith_code && !m_decodingWhole) {
    jpeg_abort_decompress(&m_info);
    m_wholeFile = true;
    return Outcome::kWait;
  }
  // A Huffman-coded file needs the kept bytes no more; an arithmetic-coded
  // one is being read from them, so they stay until the decoder goes.
  m_keepWhole = false;
  if (!m_decodingWhole) m_whole = std::vector<uint8_t>();
  if (!chooseOutput()) {
    jpeg_abort_decompress(&m_info);
    return Outcome::kError;
  }
  m_bitmap = createClearedBitmap(m_reduction.width, m_reduction.height, uft::atoms::k_RGB);
  if (!bitmapHasPixels(m_bitmap)) {
    refuseTooLarge();
    jpeg_abort_decompress(&m_info);
    return Outcome::kError;
  }
  m_rowBytes = size_t{3} * static_cast<size_t>(m_reduction.width);
  m_direct = m_info.out_color_space == JCS_RGB && m_reduction.step == 1;
  if (!m_direct) m_scanline.resize(size_t{m_info.output_width} * static_cast<size_t>(m_info.output_components));
  // The window of this feed was opened over the old bitmap.
  m_window = std::make_unique<PixelWindow>(m_bitmap);
  return Outcome::kPublish;
}

bool JpegDecoder::chooseOutput() {
  m_buffered = jpeg_has_multiple_scans(&m_info) != 0;
  m_info.buffered_image = m_buffered ? TRUE : FALSE;
  switch (m_info.out_color_space) {
    case JCS_GRAYSCALE:
    case JCS_RGB:
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      // libjpeg turns YCCK into CMYK; CMYK becomes RGB here.
      m_info.out_color_space = JCS_CMYK;
      break;
    default:
      std::snprintf(m_cause, sizeof m_cause, "JPEG colour space %d not supported",
                    static_cast<int>(m_info.jpeg_color_space));
      return false;
  }
  const Reduction reduction = reduceToFit(m_info.image_width, m_info.image_height, 3);
  if (reduction.step == 0) return refuseTooLarge();
  // Most of a reduction comes from the DCT scaling (1/2, 1/4 or 1/8), which
  // costs less than decoding everything; rows and columns are dropped from
  // its output for the rest.
  unsigned denominator = 1;
  while (denominator < 8 && denominator * 2 <= static_cast<unsigned>(reduction.step)) denominator *= 2;
  m_info.scale_num = 1;
  m_info.scale_denom = denominator;
  jpeg_calc_output_dimensions(&m_info);
  m_reduction = reduceToFit(m_info.output_width, m_info.output_height, 3);
  return m_reduction.step != 0 || refuseTooLarge();
}

bool JpegDecoder::refuseTooLarge() {
  // Too large: nothing to decode into.
  std::snprintf(m_cause, sizeof m_cause, "%s", tooLargeCause(m_info.image_width, m_info.image_height).c_str());
  return false;
}

bool JpegDecoder::sizeFromHeader(const uint8_t* bytes, size_t length, int32_t* width, int32_t* height) {
  if (m_state == kFailed || !m_created) return false;
  m_source.next_input_byte = bytes;
  m_source.bytes_in_buffer = length;
  if (setjmp(m_error.jump)) return false;
  if (jpeg_read_header(&m_info, TRUE) != JPEG_HEADER_OK || !chooseOutput()) return false;
  if (!jpeg_start_decompress(&m_info)) return false;
  // Past the first scan's header an end-of-image marker can only be the
  // real one: a stuffed 0xFF in coded data is followed by 0x00.
  const uint8_t* end = bytes + length;
  const uint8_t* at = m_source.next_input_byte;
  for (; at + 1 < end; ++at) {
    if (at[0] == 0xFF && at[1] == 0xD9) break;
  }
  if (at + 1 >= end) return false;
  *width = m_reduction.width;
  *height = m_reduction.height;
  return true;
}

void JpegDecoder::convertScanline(uint8_t* out) const {
  const size_t components = static_cast<size_t>(m_info.output_components);
  const size_t step = static_cast<size_t>(m_reduction.step);
  const uint8_t* in = m_scanline.data();
  for (int32_t x = 0; x < m_reduction.width; ++x, out += 3, in += components * step) {
    switch (m_info.out_color_space) {
      case JCS_GRAYSCALE:
        out[0] = out[1] = out[2] = in[0];
        break;
      case JCS_CMYK:
        // Stored inverted, as the usual encoders write CMYK: each sample is
        // 255 - ink, so a channel is (255 - C)(255 - K) / 255, rounded.
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((in[c] * in[3] + 127) / 255);
        break;
      default:
        out[0] = in[0], out[1] = in[1], out[2] = in[2];
        break;
    }
  }
}

bool JpegDecoder::readRows() {
  while (m_info.output_scanline < m_info.output_height) {
    const JDIMENSION scanline = m_info.output_scanline;
    const bool kept = m_reduction.keeps(scanline);
    uint8_t* row = m_window->data() + static_cast<size_t>(scanline / m_reduction.step) * m_rowBytes;
    JSAMPROW rows[1] = {m_direct ? row : m_scanline.data()};
    if (jpeg_read_scanlines(&m_info, rows, 1) == 0) return false;
    if (!kept) continue;
    if (!m_direct) convertScanline(row);
    uft::BitmapImageStruct::payload(m_bitmap)->setValidRows(
        0, static_cast<int32_t>(scanline / m_reduction.step));
  }
  return true;
}

}  // namespace

std::unique_ptr<ImageDecoder> newJpegDecoder() { return std::make_unique<JpegDecoder>(); }

}  // namespace image
