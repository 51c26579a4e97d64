#pragma once

#include <cstdint>

#include "pdf/store/object.h"
#include "pdf/store/xref_section.h"
#include "runtime/counted_cache.h"

namespace quorrin::pdf::store {

class Store;

// The cross-reference data of one document: where the file's header and
// newest section lie, the sections of the "Prev" chain (parsed once and
// cached), and the table a scan over the whole file rebuilds when the
// sections are damaged or an object is not where its entry says.
class CrossReferenceTable {
 public:
  // Most sections a "Prev" walk visits.
  static constexpr int kMaxSections = 4096;

  explicit CrossReferenceTable(Store& store);
  CrossReferenceTable(const CrossReferenceTable&) = delete;
  CrossReferenceTable& operator=(const CrossReferenceTable&) = delete;

  // Finds the header and the newest section: the first page's section of a
  // linearized file, else the one "startxref" names. A section that cannot
  // be read, or data that leaves the catalog or the first page out of
  // reach, makes the table a scan rebuilds take over. Raises runtime code 7
  // when no "%PDF" lies in the first 1024 bytes.
  void open();

  [[nodiscard]] int64_t headerOffset() const { return m_headerOffset; }
  [[nodiscard]] int64_t crossReferenceStart() const { return m_xrefStart; }
  [[nodiscard]] bool rebuilt() const { return m_rebuilt; }

  // The newest trailer dictionary.
  [[nodiscard]] Dictionary trailer();
  // The section at `offset`, through the section cache.
  [[nodiscard]] RCPtr<XRefSection> section(int64_t offset, bool rebuilt);
  // The entry of `number` along the "Prev" chain; kind kNone when no section
  // describes it. A chain that returns to a section already walked ends.
  [[nodiscard]] XRefEntry findEntry(int32_t number);
  // The highest number the cross-reference sections list (0 for none); a
  // section that cannot be read (malformed) lists nothing and ends the walk.
  // Raises every other error of reading a section.
  [[nodiscard]] int32_t highestListedNumber();
  // The entry a scan over the whole file finds for `number`, an object that
  // is not where its own entry says (the scan runs once, on first use);
  // kind kNone when the scan finds no such object. An object found counts
  // as misplaced.
  [[nodiscard]] XRefEntry misplacedEntry(int32_t number);

 private:
  // Calls visit(section) for each section of the "Prev" chain, the newest
  // first, until visit returns true or a section names no previous one.
  // Returns true when the chain is cut short instead: it returns to a
  // section visited or goes on past kMaxSections. Raises what reading a
  // section raises.
  template <typename Visit>
  bool visitSections(Visit&& visit);
  // The position of the first "%PDF" in the first 1024 bytes; runtime code
  // 7 when there is none.
  [[nodiscard]] int64_t findHeader();
  // The position of the newest section: after the linearization dictionary
  // of a linearized file, else what "startxref" says. False when the file
  // has no "startxref" to read.
  [[nodiscard]] bool findNewestSection(int64_t& start);
  // True when the newest section can be read.
  [[nodiscard]] bool newestSectionReadable();
  // True when the cross-reference data read at opening leaves the file
  // unusable: its "Prev" chain loops or cannot be read, or the catalog, the
  // page tree or the first page cannot be reached through it.
  [[nodiscard]] bool damaged();
  // Raises runtime code 2 unless the catalog, its "Pages" and the first
  // page resolve to dictionaries.
  void checkCatalogReachable();
  // Scans the file (as for a file without cross-reference data) and answers
  // lookups from the scan from then on, when the scan reaches the catalog
  // and the first page; otherwise the table read stays in use.
  void useRebuiltTableIfBetter();

  Store& m_store;
  int64_t m_headerOffset = 0;
  int64_t m_xrefStart = 0;
  bool m_rebuilt = false;
  CountedCache<int64_t> m_sections;
  // The table of a scan over the whole file, built when an object is not
  // where the cross-reference data says.
  RCPtr<XRefSection> m_repair;
  bool m_repairTried = false;
  // Objects found by the scan because their entries' offsets held no such
  // object.
  int32_t m_misplacedEntries = 0;
};

}  // namespace quorrin::pdf::store
