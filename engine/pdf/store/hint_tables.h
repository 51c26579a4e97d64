#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quorrin {
class InputStream;
}

namespace quorrin::pdf::store {

// Offsets, relative to the hint data, of the tables a hint stream's
// dictionary names ("S" required, the others 0 when absent).
struct HintTableOffsets {
  int64_t shared = 0;    // "S"
  int64_t outlines = 0;  // "O"
  int64_t threads = 0;   // "E"
  int64_t info = 0;      // "I"
  int64_t thumbnails = 0;  // "C"
};

// The page offset and shared object hint tables of a linearized file (the
// headers and per-page arrays of ISO 32000-1 Annex F that page requests use).
struct HintTables {
  // Page offset header, fields 1 to 13 at indices 0 to 12.
  std::array<uint32_t, 13> pageHeader{};
  std::vector<int64_t> objectCounts;     // per page
  std::vector<int64_t> pageLengths;      // per page
  std::vector<uint32_t> sharedCounts;    // per page
  std::vector<uint32_t> sharedIdentifiers;  // every page's in page order
  // Shared object header, fields 1 to 7 at indices 0 to 6.
  std::array<uint32_t, 7> sharedHeader{};
  std::vector<int64_t> groupLengths;  // per shared object group
  // Each page's page object number as the tables count them: the objects of
  // the pages other than the first page are numbered from 1 in page order,
  // each page's group starting with its page object. Non-decreasing; the
  // first page's own entry is the next page's (its object is "O").
  std::vector<int64_t> pageObjectNumbers;

  // Reads the tables from hint data of `pages` pages. Every count and width
  // is checked against the data and `fileLength` (an impossible table raises
  // runtime code 2 instead of asking for memory it cannot describe).
  void read(InputStream& in, int32_t pages, const HintTableOffsets& offsets, int64_t fileLength);

  // Numbers the page objects (pageObjectNumbers) of a file whose first page
  // is `firstPage`.
  void numberPageObjects(int32_t firstPage);

  // Index of page `page`'s first shared identifier.
  [[nodiscard]] int64_t firstSharedIdentifier(int32_t page) const;
};

}  // namespace quorrin::pdf::store
