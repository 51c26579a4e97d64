#pragma once

#include <cstdint>
#include <optional>

#include "pdf/store/file_source.h"
#include "pdf/store/hint_tables.h"
#include "pdf/store/object.h"
#include "runtime/cooperative_sync.h"

namespace quorrin::pdf::store {

class Store;

// What the linearization dictionary and the hint tables of a linearized
// file tell: the page count, the page objects, and the byte ranges a page
// needs, which the file source is asked to fetch first.
class Linearization {
 public:
  explicit Linearization(Store& store);
  Linearization(const Linearization&) = delete;
  Linearization& operator=(const Linearization&) = delete;

  // Forgets the dictionary and the hint tables read before.
  void reset();
  [[nodiscard]] const std::optional<Dictionary>& linearizationDictionary() const { return m_dictionary; }
  // Reads the linearization dictionary at the header of a file still
  // loading, and where the first page's cross-reference section starts;
  // false (nothing read) for a complete file or one that is not linearized.
  bool readLinearizationDictionary(int64_t& crossReferenceStart);
  // True when the hint tables of a linearized file could be read (read on
  // first use, once; malformed tables make it false).
  [[nodiscard]] bool hintTablesAvailable();
  // Reads the hint tables unless they are read; raises what reading raises.
  void loadHintTables();
  // The page object's number of a page of a linearized file: "O" for the
  // first page, from the hint tables for the others, -1 when neither can say.
  // Runtime code 2 for a page outside 0..N-1.
  [[nodiscard]] int32_t linearizedPageObjectNumber(int32_t page);
  // Whether the linearization data tells the page whose page object
  // `reference` names; `page` is that page then, or nothing when
  // `reference` names no page. False when the page tree must tell.
  [[nodiscard]] bool findPageIndex(Reference reference, std::optional<int32_t>& page);
  // Asks the file source for the ranges a page needs (and the hint data
  // first for a page other than the first), when it takes requests.
  void requestPage(int32_t page);
  [[nodiscard]] ByteRangeSet wholeFileRange() const;
  [[nodiscard]] ByteRangeSet firstPageRanges();
  [[nodiscard]] ByteRangeSet hintRanges();
  [[nodiscard]] ByteRangeSet pageRanges(int32_t page);
  // The bytes needed before a security handler can be built: up to the end
  // of the first page's section of a linearized file, else the whole file.
  [[nodiscard]] ByteRangeSet securityPrefetchRanges();

 private:
  // Position of the main cross-reference data that the first-page section's
  // "Prev" names.
  [[nodiscard]] int64_t mainCrossReferenceOffset();
  // "P" of the linearization dictionary (0 when absent).
  [[nodiscard]] int32_t firstPageIndex() const;

  Store& m_store;
  std::optional<Dictionary> m_dictionary;
  std::optional<HintTables> m_hints;
  int8_t m_hintState = 0;  // 0 not decided, 1 available, -1 not
  CooperativeLock m_hintLock;
  bool m_mainTableIsStream = false;
};

}  // namespace quorrin::pdf::store
