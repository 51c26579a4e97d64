#pragma once

#include <algorithm>
#include <vector>

#include "runtime/input_stream.h"
#include "pdf/store/xref_section.h"

namespace quorrin::pdf::store {

// A classic "xref" table; the stream is at its "x".
class XRefTableSection final : public XRefSection {
 public:
  XRefTableSection(Store& store, int64_t offset, InputStream& in);
  [[nodiscard]] XRefEntry lookupEntry(int32_t number) override;
  [[nodiscard]] int32_t highestListedNumber() override;

 protected:
  void readEntries(int64_t position, XRefEntry* entries, int32_t count) override;
  [[nodiscard]] int32_t entrySize() const override { return 20; }

 private:
  // The section at "XRefStm", which this one looks into: null when there
  // is none or it cannot be read (malformed). Raises every other error.
  [[nodiscard]] RCPtr<XRefSection> namedStream();

  int64_t m_xrefStream = -1;
};

// A cross-reference stream; the stream is at its object header.
class XRefStreamSection final : public XRefSection {
 public:
  XRefStreamSection(Store& store, int64_t offset, InputStream& in);
  [[nodiscard]] bool isStream() const override { return true; }

 protected:
  void readEntries(int64_t position, XRefEntry* entries, int32_t count) override;
  [[nodiscard]] int32_t entrySize() const override { return m_widths[0] + m_widths[1] + m_widths[2]; }

 private:
  int32_t m_widths[3] = {0, 0, 0};
  // The decoded stream data, read once on first use.
  std::vector<uint8_t> m_data;
  bool m_decoded = false;
};

// The table a scan over the whole file builds for a damaged file.
class RebuiltXRefSection final : public XRefSection {
 public:
  // Scans the file; raises runtime code 2 when it finds no trailer (or
  // catalog) or gives up after too many damaged fragments.
  explicit RebuiltXRefSection(Store& store);
  [[nodiscard]] XRefEntry lookupEntry(int32_t number) override;
  [[nodiscard]] int32_t highestListedNumber() override { return std::max(entryCount() - 1, 0); }
  [[nodiscard]] uint32_t cost() const override { return 164; }
  // One more than the highest object number the scan found.
  [[nodiscard]] int32_t entryCount() const { return static_cast<int32_t>(m_entries.size()); }

 protected:
  void readEntries(int64_t, XRefEntry*, int32_t) override {}
  [[nodiscard]] int32_t entrySize() const override { return 0; }

 private:
  void scan();
  void indexObjectStreams(const std::vector<int32_t>& streams);
  void takeTrailer(RCPtr<ObjectHeap> heap);

  std::vector<XRefEntry> m_entries;
};

}  // namespace quorrin::pdf::store
