#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/app_context.h"
#include "runtime/counted.h"

namespace quorrin {

// A counted piece of bytes handed from a producer to its readers. A null
// reference stands for the end of the data.
class Block : public CountedObject {
 public:
  [[nodiscard]] const uint8_t* data() const { return m_data; }
  [[nodiscard]] size_t length() const { return m_length; }
  // Bytes of memory the block holds, for cache accounting.
  [[nodiscard]] virtual size_t footprint() const = 0;

 protected:
  Block(const uint8_t* data, size_t length) : m_data(data), m_length(length) {}

  const uint8_t* m_data;
  size_t m_length;
};

using BlockRef = RCPtr<Block>;

// A block that views memory owned elsewhere; `keeper` (counted, may be null)
// keeps that memory alive while the block lives.
class ViewBlock final : public Block {
 public:
  ViewBlock(AppContext& context, const uint8_t* data, size_t length, CountedObject* keeper);
  ~ViewBlock() override;
  [[nodiscard]] size_t footprint() const override { return sizeof(*this); }

 private:
  AppContext& m_context;
  CountedObject* m_keeper;
};

// A block owning a buffer of `capacity` bytes from the MemoryContext, filled by
// its producer (decode filters), whose length the producer sets.
class BufferBlock final : public Block {
 public:
  // Raises runtime code 0 when the buffer cannot be had.
  BufferBlock(AppContext& context, size_t capacity);
  ~BufferBlock() override;
  [[nodiscard]] uint8_t* buffer() { return m_buffer; }
  [[nodiscard]] size_t capacity() const { return m_capacity; }
  void setLength(size_t length) { m_length = length; }
  [[nodiscard]] size_t footprint() const override { return sizeof(*this) + m_capacity; }

 private:
  AppContext& m_context;
  uint8_t* m_buffer;
  size_t m_capacity;
};

// A new view block; the result is a scope reference.
[[nodiscard]] BlockRef makeViewBlock(AppContext& context, const uint8_t* data, size_t length,
                                     CountedObject* keeper);

// Random-access producer of blocks.
class BlockSource : public CountedObject {
 public:
  explicit BlockSource(AppContext& context) : m_context(context) {}
  // A block starting at `position` and running as far as the source chooses
  // (never past its end); null at or past the end.
  [[nodiscard]] virtual BlockRef getBlockAt(int64_t position) = 0;
  [[nodiscard]] virtual int64_t length() const = 0;
  [[nodiscard]] virtual size_t footprint() const = 0;
  // True once a stage of the chain has met damaged data (its output then
  // ends early with what could be decoded).
  [[nodiscard]] virtual bool dataDamaged() const { return false; }
  [[nodiscard]] AppContext& context() const { return m_context; }

 private:
  AppContext& m_context;
};

// Sequential producer of blocks: the interface of the decode-filter chain.
class BlockStream : public CountedObject {
 public:
  explicit BlockStream(AppContext& context) : m_context(context) {}
  // The next block, or null once the data is exhausted.
  [[nodiscard]] virtual BlockRef nextBlock() = 0;
  // Starts again from the first byte.
  virtual void rewind() = 0;
  [[nodiscard]] virtual bool atEnd() const = 0;
  [[nodiscard]] virtual size_t footprint() const = 0;
  // True once a stage of the chain has met damaged data (its output then
  // ends early with what could be decoded).
  [[nodiscard]] virtual bool dataDamaged() const { return false; }
  [[nodiscard]] AppContext& context() const { return m_context; }

 private:
  AppContext& m_context;
};

// Bytes owned elsewhere. Without a keeper the caller keeps them alive while
// the source lives; with one (counted, such as the buffer of a font file) the
// source holds a reference on it, and every block it hands out holds the
// source, so the bytes live as long as anything reads them.
class MemoryBlockSource final : public BlockSource {
 public:
  MemoryBlockSource(AppContext& context, const uint8_t* data, size_t length,
                    CountedObject* keeper = nullptr)
      : BlockSource(context), m_data(data), m_length(length), m_keeper(keeper) {
    if (m_keeper != nullptr) m_keeper->addRef();
  }
  ~MemoryBlockSource() override;
  [[nodiscard]] BlockRef getBlockAt(int64_t position) override;
  [[nodiscard]] int64_t length() const override { return static_cast<int64_t>(m_length); }
  [[nodiscard]] size_t footprint() const override { return sizeof(*this); }

 private:
  const uint8_t* m_data;
  size_t m_length;
  CountedObject* m_keeper;
};

// A private copy of some bytes, from the MemoryContext.
class OwnedMemoryBlockSource final : public BlockSource {
 public:
  // Raises runtime code 0 when the copy cannot be had.
  OwnedMemoryBlockSource(AppContext& context, const uint8_t* data, size_t length);
  ~OwnedMemoryBlockSource() override;
  [[nodiscard]] BlockRef getBlockAt(int64_t position) override;
  [[nodiscard]] int64_t length() const override { return static_cast<int64_t>(m_length); }
  [[nodiscard]] size_t footprint() const override { return sizeof(*this) + m_length; }

 private:
  uint8_t* m_data;
  size_t m_length;
};

// The bytes [start, end) of another source, positions counted from start.
class RangeBlockSource final : public BlockSource {
 public:
  RangeBlockSource(BlockSource& source, int64_t start, int64_t end);
  ~RangeBlockSource() override;
  [[nodiscard]] BlockRef getBlockAt(int64_t position) override;
  [[nodiscard]] int64_t length() const override { return m_end - m_start; }
  [[nodiscard]] size_t footprint() const override { return sizeof(*this); }

 private:
  BlockSource& m_source;
  int64_t m_start;
  int64_t m_end;
};

// Reads a block source from its start, block after block.
class BlockSourceStream final : public BlockStream {
 public:
  explicit BlockSourceStream(BlockSource& source);
  ~BlockSourceStream() override;
  [[nodiscard]] BlockRef nextBlock() override;
  void rewind() override { m_position = 0; }
  [[nodiscard]] bool atEnd() const override { return m_position >= m_source.length(); }
  [[nodiscard]] size_t footprint() const override { return sizeof(*this) + m_source.footprint(); }

 private:
  BlockSource& m_source;
  int64_t m_position = 0;
};

}  // namespace quorrin
