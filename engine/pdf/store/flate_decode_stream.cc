#include <zlib.h>

#include <cstring>

#include "pdf/store/decode_stream.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::filters {

namespace {

// Inflates zlib data. Damaged or truncated data ends the output with what
// was decoded so far; it never loops.
class FlateDecodeStream final : public DecodeStream {
 public:
  explicit FlateDecodeStream(BlockStream& upstream) : DecodeStream(upstream) { start(); }
  ~FlateDecodeStream() override { stop(); }

 protected:
  size_t decode(uint8_t* out, size_t capacity) override {
    if (!m_started) {
      setEnd();
      return 0;
    }
    m_zlib.next_out = out;
    m_zlib.avail_out = static_cast<uInt>(capacity);
    while (m_zlib.avail_out != 0 && !m_end) {
      if (inputLeft() == 0 && !fetchInput()) break;
      m_zlib.next_in = const_cast<Bytef*>(m_input);
      m_zlib.avail_in = static_cast<uInt>(inputLeft());
      int status = inflate(&m_zlib, Z_NO_FLUSH);
      m_input = m_inputEnd - m_zlib.avail_in;
      if (status == Z_STREAM_END || (status != Z_OK && status != Z_BUF_ERROR)) {
        setEnd();
      } else if (status == Z_BUF_ERROR && m_zlib.avail_in != 0) {
        setEnd();
      }
    }
    return capacity - m_zlib.avail_out;
  }
  void resetState() override {
    stop();
    start();
  }
  [[nodiscard]] size_t ownCost() const override { return 100 + (m_started ? 7160 : 0); }

 private:
  void start() {
    std::memset(&m_zlib, 0, sizeof m_zlib);
    m_started = inflateInit(&m_zlib) == Z_OK;
    if (!m_started) raiseRuntimeError(kOutOfMemory);
  }
  void stop() {
    if (m_started) inflateEnd(&m_zlib);
    m_started = false;
  }

  z_stream m_zlib;
  bool m_started = false;
};

}  // namespace

void createFlateDecode(RCPtr<BlockStream>& chain, const store::Object& parameters,
                       bool abbreviations) {
  AppContext& context = chain->context();
  chain = RCPtr<BlockStream>::adopt(context, constructInBlock<FlateDecodeStream>(context, *chain));
  if (!parameters.isNull()) wrapWithPredictor(chain, parameters, abbreviations);
}

}  // namespace quorrin::pdf::filters

namespace quorrin::pdf::filters {

namespace {

// Deflates the upstream bytes. At the end of the input the stream is
// finished (Z_FINISH until Z_STREAM_END), so every written stream carries its
// final block and its Adler-32 checksum.
class FlateEncodeStream final : public DecodeStream {
 public:
  explicit FlateEncodeStream(BlockStream& upstream) : DecodeStream(upstream) { start(); }
  ~FlateEncodeStream() override { stop(); }

 protected:
  size_t decode(uint8_t* out, size_t capacity) override {
    m_zlib.next_out = out;
    m_zlib.avail_out = static_cast<uInt>(capacity);
    while (m_zlib.avail_out != 0 && !m_end) {
      if (!m_inputDone && inputLeft() == 0 && !fetchInput()) {
        // The input has ended; the output has not.
        m_end = false;
        m_inputDone = true;
      }
      m_zlib.next_in = const_cast<Bytef*>(m_input);
      m_zlib.avail_in = static_cast<uInt>(inputLeft());
      int status = deflate(&m_zlib, m_inputDone ? Z_FINISH : Z_NO_FLUSH);
      m_input = m_inputEnd - m_zlib.avail_in;
      if (status == Z_STREAM_END) {
        setEnd();
      } else if (status == Z_MEM_ERROR) {
        raiseRuntimeError(kOutOfMemory);
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        setEnd();
      }
    }
    return capacity - m_zlib.avail_out;
  }
  void resetState() override {
    stop();
    start();
  }
  [[nodiscard]] size_t ownCost() const override { return 100 + (m_started ? 268000 : 0); }

 private:
  void start() {
    std::memset(&m_zlib, 0, sizeof m_zlib);
    m_inputDone = false;
    m_started = deflateInit(&m_zlib, Z_DEFAULT_COMPRESSION) == Z_OK;
    if (!m_started) raiseRuntimeError(kOutOfMemory);
  }
  void stop() {
    if (m_started) deflateEnd(&m_zlib);
    m_started = false;
  }

  z_stream m_zlib;
  bool m_started = false;
  bool m_inputDone = false;
};

}  // namespace

void createEncoder(RCPtr<BlockStream>& chain, std::string_view name) {
  if (name != "FlateDecode" && name != "Fl") raiseRuntimeError(kUnsupported);
  AppContext& context = chain->context();
  chain = RCPtr<BlockStream>::adopt(context, constructInBlock<FlateEncodeStream>(context, *chain));
}

}  // namespace quorrin::pdf::filters
