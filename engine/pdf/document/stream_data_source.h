#pragma once

#include <cstdint>

#include "runtime/block.h"
#include "platform/stream.h"

namespace empdf {

class PDFDocument;
class PDFStreamDataSource;

// The client of the document's byte stream. It keeps the stream (released
// with the receiver), starts the document's open sequence when the stream
// reports its length, and copies the bytes a data source asks for into that
// source's window.
class PDFStreamReceiver final : public dpio::StreamClient {
 public:
  // Binds itself as the stream's client; takes over the caller's ownership
  // of `stream`.
  PDFStreamReceiver(dpio::Stream* stream, PDFDocument* document);
  ~PDFStreamReceiver() override;
  PDFStreamReceiver(const PDFStreamReceiver&) = delete;
  PDFStreamReceiver& operator=(const PDFStreamReceiver&) = delete;

  [[nodiscard]] uint32_t totalLength() const { return m_totalLength; }
  [[nodiscard]] dpio::Stream* stream() const { return m_stream; }
  // Asks the stream for its length again (after the file grew).
  void refresh();

  // Reads up to `capacity` bytes at `offset` into `window`; answers the count
  // the stream delivered inside the request (0 for a stream that answers
  // later).
  size_t read(uint32_t offset, uint8_t* window, size_t capacity);

  // --- dpio::StreamClient ---
  void propertyReady(const dp::String&, const dp::String&) override {}
  void totalLengthReady(uint32_t length) override;
  void propertiesReady() override {}
  // Copies bytes that continue the pending read; others are ignored.
  void bytesReady(uint32_t offset, const dp::Data& bytes, bool final) override;
  void reportError(const dp::String&) override {}

 private:
  dpio::Stream* m_stream;
  PDFDocument* m_document;
  uint32_t m_totalLength = 0;
  bool m_refreshing = false;
  // The pending read.
  uint8_t* m_window = nullptr;
  size_t m_capacity = 0;
  uint32_t m_offset = 0;
  size_t m_received = 0;
};

// The object store's view of the document's bytes: blocks of 4096 bytes
// read through the receiver. Counted; the document keeps the receiver alive
// as long as the source (the document destroys its store first).
class PDFStreamDataSource final : public quorrin::BlockSource {
 public:
  static constexpr size_t kBlockSize = 4096;

  PDFStreamDataSource(quorrin::AppContext& context, PDFStreamReceiver& receiver, int64_t length)
      : BlockSource(context), m_receiver(receiver), m_length(length) {}

  // The block at `position`, or null at the end or when the stream delivers
  // nothing there.
  [[nodiscard]] quorrin::BlockRef getBlockAt(int64_t position) override;
  [[nodiscard]] int64_t length() const override { return m_length; }
  // The fixed memory cost the caches charge for the source.
  [[nodiscard]] size_t footprint() const override { return 32; }

 private:
  PDFStreamReceiver& m_receiver;
  int64_t m_length;
};

}  // namespace empdf
