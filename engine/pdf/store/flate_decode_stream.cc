#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "pdf/store/decode_stream.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::filters {

namespace {

// zlib's allocations come from the filter's MemoryContext, each with an
// 8-byte header holding its size so that the filter can count the bytes zlib
// holds. A request whose size overflows is refused (zlib then reports
// Z_MEM_ERROR) and remembered, so that the filter raises code 2 once zlib has
// returned: no error is thrown through zlib.
struct ZlibMemory {
  AppContext* context = nullptr;
  size_t held = 0;
  bool sizeOverflow = false;

  void bind(z_stream& stream, AppContext& owner) {
    context = &owner;
    stream.zalloc = &allocate;
    stream.zfree = &release;
    stream.opaque = this;
  }
  // Raises code 2 for a refused size, 0 for memory.
  void raiseFor(int status) {
    if (sizeOverflow) {
      sizeOverflow = false;
      raiseMalformedData();
    }
    if (status == Z_MEM_ERROR) raiseRuntimeError(kOutOfMemory);
  }

  static voidpf allocate(voidpf opaque, uInt count, uInt size) {
    auto* self = static_cast<ZlibMemory*>(opaque);
    uint64_t bytes = uint64_t{count} * size;
    if (bytes > 0xffffffffu - 8) {
      self->sizeOverflow = true;
      return Z_NULL;
    }
    auto* block = static_cast<uint8_t*>(self->context->memory().alloc(static_cast<size_t>(bytes) + 8));
    if (block == nullptr) return Z_NULL;
    uint64_t stored = bytes;
    std::memcpy(block, &stored, sizeof stored);
    self->held += static_cast<size_t>(bytes);
    return block + 8;
  }
  static void release(voidpf opaque, voidpf address) {
    if (address == Z_NULL) return;
    auto* self = static_cast<ZlibMemory*>(opaque);
    uint8_t* block = static_cast<uint8_t*>(address) - 8;
    uint64_t stored = 0;
    std::memcpy(&stored, block, sizeof stored);
    self->held -= static_cast<size_t>(stored);
    self->context->memory().free(block);
  }
};

// A filter that runs one zlib stream with its memory, started by `init`
// (inflateInit or deflateInit) when built and again on every reset, stopped
// by the matching `end` call when destroyed or reset. A stream zlib cannot
// start raises code 0 (or code 2 for a refused size).
class ZlibFilterStream : public DecodeStream {
 protected:
  using Init = int (*)(z_stream&);
  using End = int (*)(z_streamp);

  ZlibFilterStream(BlockStream& upstream, size_t largestBlock, Init init, End end)
      : DecodeStream(upstream, largestBlock), m_initCall(init), m_endCall(end) {
    start();
  }
  ~ZlibFilterStream() override { stop(); }

  void resetState() override {
    stop();
    start();
  }
  [[nodiscard]] size_t ownCost() const override { return 100 + (m_started ? sizeof m_zlib : 0) + m_memory.held; }

  // Gives zlib the unread input, runs one `call` (inflate or deflate) with
  // `flush`, and consumes what zlib read.
  int feed(int (*call)(z_streamp, int), int flush) {
    m_zlib.next_in = const_cast<Bytef*>(m_input);
    m_zlib.avail_in = static_cast<uInt>(inputLeft());
    int status = call(&m_zlib, flush);
    m_input = m_inputEnd - m_zlib.avail_in;
    return status;
  }
  // Ends the output when zlib is not running (a reset whose restart raised):
  // the caller had that error, and reading on gives nothing.
  bool endedUnstarted() {
    if (m_started) return false;
    setEnd();
    return true;
  }

  z_stream m_zlib;
  ZlibMemory m_memory;
  bool m_started = false;

 private:
  void start() {
    std::memset(&m_zlib, 0, sizeof m_zlib);
    m_memory.bind(m_zlib, context());
    m_started = m_initCall(m_zlib) == Z_OK;
    if (!m_started) m_memory.raiseFor(Z_MEM_ERROR);
  }
  void stop() {
    if (m_started) m_endCall(&m_zlib);
    m_started = false;
  }

  Init m_initCall;
  End m_endCall;
};

// zlib inflates fastest into large output buffers: each call copies up to
// its 32 KB window of output and slows down near the buffer's end.
constexpr size_t kLargestFlateBlock = 65536;

// Inflates zlib data. Damaged or truncated data ends the output with what
// was decoded so far and marks the stream damaged; it never loops.
class FlateDecodeStream final : public ZlibFilterStream {
 public:
  explicit FlateDecodeStream(BlockStream& upstream)
      : ZlibFilterStream(upstream, kLargestFlateBlock, &initInflate, &inflateEnd) {}

 protected:
  size_t decode(uint8_t* out, size_t capacity) override {
    if (endedUnstarted()) return 0;
    m_zlib.next_out = out;
    m_zlib.avail_out = static_cast<uInt>(capacity);
    while (m_zlib.avail_out != 0 && !m_end) {
      if (inputLeft() == 0 && !fetchInput()) break;
      int status = feed(&inflate, Z_NO_FLUSH);
      if (status == Z_MEM_ERROR) m_memory.raiseFor(status);
      if (status == Z_STREAM_END) {
        m_finished = true;
        setEnd();
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        setEnd();
      } else if (status == Z_BUF_ERROR && m_zlib.avail_in != 0) {
        setEnd();
      }
    }
    // Input that ended before the end of the zlib stream, or data zlib
    // refused: what was decoded is delivered, and the damage is reported.
    if (m_end && !m_finished) markDamaged();
    return capacity - m_zlib.avail_out;
  }
  void resetState() override {
    m_finished = false;
    ZlibFilterStream::resetState();
  }

 private:
  static int initInflate(z_stream& zlib) { return inflateInit(&zlib); }

  bool m_finished = false;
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
class FlateEncodeStream final : public ZlibFilterStream {
 public:
  explicit FlateEncodeStream(BlockStream& upstream)
      : ZlibFilterStream(upstream, kBlockSize, &initDeflate, &deflateEnd) {}

 protected:
  size_t decode(uint8_t* out, size_t capacity) override {
    if (endedUnstarted()) return 0;
    m_zlib.next_out = out;
    m_zlib.avail_out = static_cast<uInt>(capacity);
    while (m_zlib.avail_out != 0 && !m_end) {
      if (!m_inputDone && inputLeft() == 0 && !fetchInput()) {
        // The input has ended; the output has not.
        m_end = false;
        m_inputDone = true;
      }
      int status = feed(&deflate, m_inputDone ? Z_FINISH : Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        setEnd();
      } else if (status == Z_MEM_ERROR) {
        m_memory.raiseFor(status);
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        setEnd();
      }
    }
    return capacity - m_zlib.avail_out;
  }
  void resetState() override {
    m_inputDone = false;
    ZlibFilterStream::resetState();
  }

 private:
  static int initDeflate(z_stream& zlib) { return deflateInit(&zlib, Z_DEFAULT_COMPRESSION); }

  bool m_inputDone = false;
};

}  // namespace

void createFlateEncode(RCPtr<BlockStream>& chain) {
  AppContext& context = chain->context();
  chain = RCPtr<BlockStream>::adopt(context, constructInBlock<FlateEncodeStream>(context, *chain));
}

}  // namespace quorrin::pdf::filters
