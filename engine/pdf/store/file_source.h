#pragma once

#include <cstdint>
#include <map>

namespace quorrin::pdf::store {

// A set of disjoint byte ranges [start, end); touching or overlapping ranges
// merge when added.
class ByteRangeSet {
 public:
  void add(int64_t start, int64_t end);
  [[nodiscard]] const std::map<int64_t, int64_t>& ranges() const { return m_ranges; }

 private:
  std::map<int64_t, int64_t> m_ranges;
};

// The store's view of the document's bytes: their total length and, for a
// source still loading, the requests telling it which ranges to fetch first.
class FileSource {
 public:
  FileSource(int64_t totalLength, bool takesRequests)
      : m_totalLength(totalLength), m_takesRequests(takesRequests) {}
  virtual ~FileSource() = default;
  [[nodiscard]] int64_t totalLength() const { return m_totalLength; }
  [[nodiscard]] bool takesRequests() const { return m_takesRequests; }
  // Asks the source to fetch `ranges` first; called only when it takes
  // requests.
  virtual void request(const ByteRangeSet& ranges) { (void)ranges; }

 private:
  int64_t m_totalLength;
  bool m_takesRequests;
};

}  // namespace quorrin::pdf::store
