#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../../runtime/raised_code.h"
#include "memory_source.h"
#include "runtime/block.h"
#include "runtime/input_stream.h"
#include "pdf/store/object.h"
#include "pdf/store/object_writer.h"
#include "pdf/store/store.h"
#include "pdf/store/tokenizer.h"
#include "runtime/app_context.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::store::testing {

using quorrin::testing::raisedCode;

class StringSink final : public ByteSink {
 public:
  void write(const void* bytes, size_t count) override {
    text.append(static_cast<const char*>(bytes), count);
  }
  std::string text;
};

// A block stream that hands out `bytes` in blocks of `blockSize`.
class ChoppedStream final : public BlockStream {
 public:
  ChoppedStream(AppContext& context, std::string bytes, size_t blockSize)
      : BlockStream(context), m_bytes(std::move(bytes)), m_blockSize(blockSize) {}
  BlockRef nextBlock() override {
    if (m_position >= m_bytes.size()) return BlockRef();
    size_t n = std::min(m_blockSize, m_bytes.size() - m_position);
    BlockRef block = makeViewBlock(context(), reinterpret_cast<const uint8_t*>(m_bytes.data()) + m_position, n, nullptr);
    m_position += n;
    return block;
  }
  void rewind() override { m_position = 0; }
  bool atEnd() const override { return m_position >= m_bytes.size(); }
  size_t footprint() const override { return sizeof(*this); }

 private:
  std::string m_bytes;
  size_t m_blockSize;
  size_t m_position = 0;
};

// A test with its own runtime context and parsing helpers.
class PdfTest : public ::testing::Test {
 protected:
  // Parses one value from `text` (a single-value parse, as for an object's
  // body). The memory source views `text`, which must outlive the result.
  Object parse(std::string_view text) { return parseObject(context, text); }

  static std::string write(const Object& value) {
    StringSink sink;
    writeObjectText(*value.slot(), sink);
    return sink.text;
  }

  AppContext context;
};

// Writes small PDF files with correct cross-reference offsets.
class PdfBuilder {
 public:
  explicit PdfBuilder(std::string prefix = "") : m_text(prefix + "%PDF-1.5\n") {
    m_header = prefix.size();
  }
  PdfBuilder& object(int number, const std::string& body, int generation = 0) {
    m_offsets[number] = {static_cast<int64_t>(m_text.size() - m_header), generation};
    m_text += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body +
              "\nendobj\n";
    return *this;
  }
  PdfBuilder& raw(const std::string& bytes) {
    m_text += bytes;
    return *this;
  }
  [[nodiscard]] int64_t position() const { return static_cast<int64_t>(m_text.size() - m_header); }
  // A classic table of every object so far, its trailer and the file's end.
  std::string classic(const std::string& trailer) {
    int64_t start = position();
    int highest = m_offsets.empty() ? 0 : m_offsets.rbegin()->first;
    m_text += "xref\n0 " + std::to_string(highest + 1) + "\n0000000000 65535 f \n";
    for (int n = 1; n <= highest; ++n) {
      char line[32];
      auto found = m_offsets.find(n);
      if (found == m_offsets.end()) {
        std::snprintf(line, sizeof line, "0000000000 00000 f \n");
      } else {
        std::snprintf(line, sizeof line, "%010lld %05d n \n",
                      static_cast<long long>(found->second.first), found->second.second);
      }
      m_text += line;
    }
    m_text += "trailer\n<< /Size " + std::to_string(highest + 1) + " " + trailer + " >>\n";
    return finish(start);
  }
  std::string finish(int64_t xrefStart) {
    return m_text + "startxref\n" + std::to_string(xrefStart) + "\n%%EOF\n";
  }
  [[nodiscard]] int64_t offsetOf(int number) const { return m_offsets.at(number).first; }

 private:
  std::string m_text;
  size_t m_header = 0;
  std::map<int, std::pair<int64_t, int>> m_offsets;
};

// A file source that remembers what it was asked for.
class RecordingSource final : public FileSource {
 public:
  using FileSource::FileSource;
  void request(const ByteRangeSet& ranges) override { requests.push_back(ranges.ranges()); }
  std::vector<std::map<int64_t, int64_t>> requests;
};

// A test that opens stores over files held in memory.
class StoreTestBase : public PdfTest {
 protected:
  // Opens `bytes` as a document; the previous store is closed first.
  Store& open(std::string bytes, bool takesRequests = false) {
    m_store.reset();
    m_bytes = std::make_unique<std::string>(std::move(bytes));
    m_source = memorySource(context, *m_bytes);
    m_file = std::make_unique<RecordingSource>(static_cast<int64_t>(m_bytes->size()), takesRequests);
    m_store = std::make_unique<Store>(*m_source, *m_file);
    m_store->openFileStructure();
    return *m_store;
  }
  Object get(int number, int generation = 0) {
    return m_store->resolveReference(Reference{number, generation});
  }
  void TearDown() override { m_store.reset(); }

  std::unique_ptr<std::string> m_bytes;
  RCPtr<BlockSource> m_source;
  std::unique_ptr<RecordingSource> m_file;
  std::unique_ptr<Store> m_store;
};

}  // namespace quorrin::pdf::store::testing
