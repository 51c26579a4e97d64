/*
 * Fills a HintTables from the hint data of a PDF and answers page lookups on it. The page offset
 * table is read first, from the stream's current position; the other tables follow in ascending
 * offset order because the reading only moves forward. Big-endian headers supply the counts, base
 * values and bit widths with which the packed arrays behind them are decoded. numberPageObjects
 * and firstSharedIdentifier then work on the per-page arrays alone, so read must come before them.
 */
#include "pdf/store/hint_tables.h"

#include <algorithm>
#include <utility>

#include "runtime/input_stream.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::store {

namespace {

// Field sizes in bytes, 36 in all; a field's place here is its index in pageHeader.
constexpr int kPageHeaderWidths[13] = {4, 4, 2, 4, 2, 4, 2, 4, 2, 2, 2, 2, 2};
constexpr int kSharedHeaderWidths[7] = {4, 4, 4, 4, 2, 4, 2};
constexpr int kThumbnailHeaderWidths[6] = {4, 4, 4, 4, 4, 2};

template <size_t N>
void readHeader(InputStream& in, const int (&widths)[N], uint32_t* fields) {
  for (size_t i = 0; i < N; ++i) fields[i] = in.readBigEndian(widths[i]);
}

// Moves forward to a table at `offset`; behind the read position raises
// runtime code 2.
void moveTo(InputStream& in, int64_t offset) {
  if (offset < in.position()) raiseMalformedData();
  in.seek(offset);
}

// `count` values of `least` + a `bits`-bit number. Values of 0 bits come
// from no data, so their count is bounded by the file's size instead.
std::vector<int64_t> readArray(BitReader& bits, int64_t count, uint32_t least, uint32_t width,
                               int64_t fileLength) {
  if (count < 0 || (width == 0 && count > fileLength)) raiseMalformedData();
  std::vector<int64_t> values;
  // The sum is made in 64 bits, so a large `least` cannot wrap. With least 3 and width 2, stored
  // 1, 3, 0 give 4, 6, 3; the six bits used leave two for alignToByte to skip.
  for (int64_t i = 0; i < count; ++i) values.push_back(int64_t{least} + bits.readBits(width));
  bits.alignToByte();
  return values;
}

// The shared object table: its header and the length of every group.
void readSharedTable(InputStream& in, HintTables& tables, int64_t fileLength) {
  readHeader(in, kSharedHeaderWidths, tables.sharedHeader.data());
  BitReader bits(in);
  tables.groupLengths = readArray(bits, tables.sharedHeader[3], tables.sharedHeader[5],
                                  tables.sharedHeader[6], fileLength);
}

// The thumbnail table: read for its checks only.
void readThumbnailTable(InputStream& in, int64_t fileLength) {
  uint32_t header[6];
  readHeader(in, kThumbnailHeaderWidths, header);
  BitReader bits(in);
  (void)readArray(bits, header[4], 0, header[5], fileLength);
}

}  // namespace

// Leaves pageObjectNumbers untouched, so numberPageObjects has to run again after each read.
void HintTables::read(InputStream& in, int32_t pages, const HintTableOffsets& offsets,
                      int64_t fileLength) {
  // Also bounds the sharedCounts loop below, which adds one value per page even when its width is
  // 0 bits.
  if (pages <= 0 || pages > fileLength) raiseMalformedData();
  readHeader(in, kPageHeaderWidths, pageHeader.data());
  BitReader bits(in);
  objectCounts = readArray(bits, pages, pageHeader[0], pageHeader[2], fileLength);
  pageLengths = readArray(bits, pages, pageHeader[3], pageHeader[4], fileLength);
  int64_t total = 0;
  sharedCounts.clear();
  for (int32_t page = 0; page < pages; ++page) {
    uint32_t count = bits.readBits(pageHeader[9]);
    total += count;
    sharedCounts.push_back(count);
  }
  bits.alignToByte();
  if (pageHeader[10] == 0 && total > fileLength) raiseMalformedData();
  sharedIdentifiers.clear();
  for (int64_t i = 0; i < total; ++i) sharedIdentifiers.push_back(bits.readBits(pageHeader[10]));
  bits.alignToByte();

  // The other tables in the order of their offsets; only the shared object
  // table is kept.
  enum Table { kShared, kGeneric, kThumbnails };
  std::pair<int64_t, Table> tables[] = {{offsets.shared, kShared},
                                        {offsets.outlines, kGeneric},
                                        {offsets.threads, kGeneric},
                                        {offsets.info, kGeneric},
                                        {offsets.thumbnails, kThumbnails}};
  // Offsets of 0 sort to the front.
  std::stable_sort(std::begin(tables), std::end(tables),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [offset, table] : tables) {
    uint32_t record[4];
    switch (table) {
      case kShared:
        moveTo(in, offset);
        readSharedTable(in, *this, fileLength);
        break;
      case kGeneric:
        (void)in.readFixedRecord(offset, record);
        break;
      case kThumbnails:
        // 0 means no thumbnail table; moveTo would raise for it, as the page header already moved
        // the position past 0.
        if (offset == 0) break;
        moveTo(in, offset);
        readThumbnailTable(in, fileLength);
        break;
    }
  }
}

void HintTables::numberPageObjects(int32_t firstPage) {
  pageObjectNumbers.resize(objectCounts.size());
  int64_t number = 1;
  for (size_t page = 0; page < objectCounts.size(); ++page) {
    pageObjectNumbers[page] = number;
    // The first page's objects are not counted. Counts 3, 5, 2 with firstPage 0 give 1, 1, 6; with
    // firstPage 1 they give 1, 4, 4.
    if (static_cast<int64_t>(page) != firstPage) number += objectCounts[page];
  }
}

// Sums the counts of the pages before `page`, which may be at most the page count: counts 2, 0, 3
// give 2 for page 2.
int64_t HintTables::firstSharedIdentifier(int32_t page) const {
  int64_t first = 0;
  for (int32_t k = 0; k < page; ++k) first += sharedCounts[static_cast<size_t>(k)];
  return first;
}

}  // namespace quorrin::pdf::store
