/*
 * Turns a push-style byte stream into block-wise reads. The data source asks the receiver for a
 * range, the receiver passes the request on to the stream, and bytes that arrive while the request
 * runs are copied straight into the new block's buffer. The receiver's window fields describe a
 * single pending read, so reads must not overlap.
 */
#include "pdf/document/stream_data_source.h"

#include <algorithm>
#include <cstring>

#include "pdf/document/pdf_document.h"

namespace empdf {

PDFStreamReceiver::PDFStreamReceiver(dpio::Stream* stream, PDFDocument* document)
    : m_stream(stream), m_document(document) {
  m_stream->setStreamClient(this);
}

PDFStreamReceiver::~PDFStreamReceiver() {
  m_stream->setStreamClient(nullptr);
  m_stream->release();
}

void PDFStreamReceiver::refresh() {
  m_refreshing = true;
  m_stream->requestInfo();
  m_refreshing = false;
}

void PDFStreamReceiver::totalLengthReady(uint32_t length) {
  m_totalLength = length;
  // A second report (a refresh after saving) only records the length.
  if (!m_refreshing) m_document->streamLengthReady(length);
}

size_t PDFStreamReceiver::read(uint32_t offset, uint8_t* window, size_t capacity) {
  m_window = window;
  m_capacity = capacity;
  m_offset = offset;
  m_received = 0;
  m_stream->requestBytes(offset, static_cast<uint32_t>(capacity));
  // Closing the window makes bytesReady drop bytes that arrive after the request has returned,
  // when the caller's buffer may be gone.
  m_window = nullptr;
  return m_received;
}

void PDFStreamReceiver::bytesReady(uint32_t offset, const dp::Data& bytes, bool) {
  // With m_offset 4096 and 1000 bytes received, only a delivery at 5096 is taken. The 64-bit sum
  // cannot wrap.
  if (m_window == nullptr || uint64_t{offset} != uint64_t{m_offset} + m_received) return;
  size_t length = 0;
  const uint8_t* data = bytes.data(&length);
  const size_t count = std::min(length, m_capacity - m_received);
  if (count > 0) std::memcpy(m_window + m_received, data, count);
  m_received += count;
}

quorrin::BlockRef PDFStreamDataSource::getBlockAt(int64_t position) {
  if (position < 0) quorrin::raiseRuntimeError(quorrin::kLimitExceeded);
  if (position >= m_length) return quorrin::BlockRef();
  // The last block is cut to the data: with length 10000, position 8192 wants 1808 bytes.
  const size_t want = static_cast<size_t>(std::min<int64_t>(kBlockSize, m_length - position));
  auto* block = quorrin::constructInBlock<quorrin::BufferBlock>(context(), context(), want);
  auto ref = quorrin::RCPtr<quorrin::Block>::adopt(context(), block);
  const size_t count = m_receiver.read(static_cast<uint32_t>(position), block->buffer(), want);
  if (count == 0) return quorrin::BlockRef();
  block->setLength(count);
  return ref;
}

}  // namespace empdf
