/*
 * Turns the linearization dictionary and hint tables of a file that is still loading into byte
 * ranges for the file source to fetch. readLinearizationDictionary has to succeed first: without
 * m_dictionary the other methods answer that nothing is known or ask for the whole file. The hint
 * tables are read on first need through hintTablesAvailable, which records the outcome in
 * m_hintState until reset. requestPage ties it together: it asks for the hint data, then for the
 * ranges pageRanges computes from the tables. Offsets read from the dictionary count from the file
 * header, so headerOffset is added before they serve as file positions.
 */
#include "pdf/store/linearization.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "pdf/store/concatenating_stream.h"
#include "pdf/store/format_error.h"
#include "pdf/store/store.h"
#include "runtime/input_stream.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::store {

namespace {

// An integer, direct or boxed; runtime code 2 for anything else.
int64_t anyInteger(const Object& value) {
  if (!value.is(ObjectType::kInteger) && !value.is(ObjectType::kBoxedInteger)) raiseMalformedData();
  return value.integerValue();
}

// A direct integer; runtime code 2 for anything else.
int64_t directInteger(const Object& value) {
  if (!value.is(ObjectType::kInteger)) raiseMalformedData();
  return value.integerValue();
}

// A direct integer, 0 when absent.
int64_t optionalInteger(const Object& value) { return value.isNull() ? 0 : directInteger(value); }

// A hint-table position moved past the primary hint stream; runtime code 2
// when it leaves the 32-bit field.
uint32_t addLength(uint32_t field, int64_t length) {
  // The sum is formed in 64 bits so that leaving the field shows before the cast: 4294967000 + 500
  // is 4294967500, above UINT32_MAX, and raises instead of wrapping to a small position.
  int64_t sum = int64_t{field} + length;
  if (sum < 0 || sum > UINT32_MAX) raiseMalformedData();
  return static_cast<uint32_t>(sum);
}

}  // namespace

Linearization::Linearization(Store& store) : m_store(store), m_hintLock(store.context().scheduler()) {}

// Putting the state back to 0 makes the next hintTablesAvailable decide anew; a kept -1 or 1 would
// answer for the dictionary just forgotten.
void Linearization::reset() {
  m_dictionary.reset();
  m_hints.reset();
  m_hintState = 0;
}

bool Linearization::readLinearizationDictionary(int64_t& crossReferenceStart) {
  const int64_t headerOffset = m_store.crossReferences().headerOffset();
  // A complete file is never treated as linearized.
  if (!m_store.source().takesRequests()) return false;
  // Malformed data met while probing means only that the file is not linearized, so the handler
  // turns that error into false.
  return withTryFrame(
      m_store.context(),
      [&] {
        InputStream in(m_store.file(), headerOffset);
        in.skipWhitespaceAndComments();
        Reference any{0, 0};
        RCPtr<ObjectHeap> heap = m_store.parseObject(in, &any, 0, true, true, false);
        Object value(&heap->value(), heap.get(), &m_store);
        if (!value.is(ObjectType::kDictionary)) return false;
        Dictionary dictionary(value);
        Object version = dictionary.get("Linearized");
        if (version.is(ObjectType::kBoxedInteger)) raiseMalformedData();
        if (!version.isNumber()) return false;
        float number = version.numberValue();
        // Versions from 1.0 up to but not including 2.0 are accepted.
        if (number < 1.0f || number >= 2.0f) return false;
        int64_t length = anyInteger(dictionary.get("L"));
        // "L" counts from the header: with the header at byte 100 and "L" 5000 the source must
        // hold 5100 bytes. A file that grew by an appended update fails this test and is read as
        // an ordinary one, since its hints no longer describe it.
        if (length + headerOffset != m_store.source().totalLength()) return false;
        in.skipWhitespaceAndComments();
        in.expect("endobj");
        in.skipWhitespaceAndComments();
        // The first page's cross-reference section starts right after the dictionary's object. The
        // output and m_dictionary are set only here, after the checks above have passed.
        crossReferenceStart = in.position();
        m_dictionary.emplace(value);
        return true;
      },
      [](const ErrorRecord& error) {
        passOnUnlessMalformed(error);
        return false;
      });
}

// Needs m_dictionary, which callers test beforehand. findSlot does not follow references, so a "P"
// given as a reference raises instead of being resolved.
int32_t Linearization::firstPageIndex() const {
  Slot* first = m_dictionary->findSlot("P");
  if (first->type == ObjectType::kNull) return 0;
  if (first->type != ObjectType::kInteger) raiseMalformedData();
  return slotInteger(*first);
}

// Callers use the result as a file position as it stands, without adding headerOffset.
int64_t Linearization::mainCrossReferenceOffset() {
  CrossReferenceTable& table = m_store.crossReferences();
  return table.section(table.crossReferenceStart(), false)->previousOffset();
}

// A malformed table is remembered as -1 and not read again before reset. An error that the handler
// passes on leaves the state at 0, so a later call tries once more.
bool Linearization::hintTablesAvailable() {
  if (m_hintState == 0) {
    if (!m_dictionary) {
      m_hintState = -1;
    } else {
      m_hintState = withTryFrame(
          m_store.context(),
          [&] {
            loadHintTables();
            return int8_t{1};
          },
          [](const ErrorRecord& error) {
            passOnUnlessMalformed(error);
            return int8_t{-1};
          });
    }
  }
  return m_hintState > 0;
}

void Linearization::loadHintTables() {
  const int64_t headerOffset = m_store.crossReferences().headerOffset();
  CooperativeLockHolder building(m_store.context(), m_hintLock);
  // Tested after the lock is taken: a caller that had to wait for another one's reading finds
  // m_hints filled and leaves.
  if (m_hints || !m_dictionary) return;
  const Dictionary& dictionary = *m_dictionary;
  Object hintValue = dictionary.get("H");
  if (!hintValue.is(ObjectType::kArray)) raiseMalformedData();
  Array hints(hintValue);
  // A hint stream at an offset of "H", whatever its object number. In an
  // encrypted file its data is encrypted with the key of the number and
  // generation its header gives: it is read again with that decryptor.
  auto hintStreamAt = [&](int64_t offset) {
    InputStream in(m_store.file(), offset + headerOffset);
    in.skipWhitespaceAndComments();
    Reference any{0, 0};
    RCPtr<ObjectHeap> heap = m_store.parseObject(in, &any, 0, true, true, false);
    if (security::ObjectCrypt* crypt = m_store.encryption().objectDecryptor(Reference{heap->number, heap->generation})) {
      InputStream again(m_store.file(), offset + headerOffset);
      again.skipWhitespaceAndComments();
      heap = m_store.parseObject(again, &any, 0, true, true, false, crypt);
    }
    // The view takes its own reference on the heap, so the returned stream dictionary stays valid
    // after the local heap pointer is gone.
    Dictionary stream(Object(&heap->value(), heap.get(), &m_store));
    if (!stream.isStream()) raiseMalformedData();
    return stream;
  };
  int64_t primaryOffset = directInteger(hints.get(0));
  Dictionary primary = hintStreamAt(primaryOffset);
  HintTableOffsets offsets;
  // Of the five table offsets only "S" must be present; the others become 0 when absent.
  offsets.shared = directInteger(primary.get("S"));
  offsets.outlines = optionalInteger(primary.get("O"));
  offsets.threads = optionalInteger(primary.get("E"));
  offsets.info = optionalInteger(primary.get("I"));
  offsets.thumbnails = optionalInteger(primary.get("C"));
  int64_t primaryLength = directInteger(hints.get(1));
  RCPtr<BlockStream> data;
  // Four elements mean a second, overflow hint stream at element 2. Both streams are read as one
  // run of bytes, so a table may begin in the first and go on in the second. With another count
  // the primary stream is read alone.
  if (hints.count() == 4) {
    std::vector<Dictionary> parts{primary, hintStreamAt(directInteger(hints.get(2)))};
    data = RCPtr<BlockStream>::adopt(
        m_store.context(), constructInBlock<ConcatenatingStream>(m_store.context(), m_store, std::move(parts), false,
                                                         false));
  } else {
    data = m_store.openStreamData(primary, false);
  }
  InputStream in(*data);
  // Filled as a local and moved to m_hints once adjusted, so an error while reading leaves no
  // half-read tables behind.
  HintTables tables;
  tables.read(in, dictionary.getInteger("N"), offsets, m_store.source().totalLength());
  // The tables' offsets leave the primary hint stream out: a position at or
  // after the hint stream's own start lies past it by its length (an object
  // right after the stream has the stream's offset in the tables).
  if (primaryOffset < 0 || primaryOffset <= tables.pageHeader[1]) {
    tables.pageHeader[1] = addLength(tables.pageHeader[1], primaryLength);
  }
  tables.sharedHeader[1] = addLength(tables.sharedHeader[1], primaryLength);
  tables.numberPageObjects(firstPageIndex());
  m_hints = std::move(tables);
  InputStream main(m_store.file(), mainCrossReferenceOffset());
  main.skipWhitespaceAndComments();
  // A classic table begins with the keyword "xref", a cross-reference stream with an object
  // number, so the first character tells them apart. pageRanges chooses its requests by this flag.
  m_mainTableIsStream = main.peek() != 'x';
}

int32_t Linearization::linearizedPageObjectNumber(int32_t page) {
  if (!m_dictionary) return -1;
  const Dictionary& dictionary = *m_dictionary;
  int32_t count = dictionary.getInteger("N");
  if (page < 0 || page >= count) raiseMalformedData();
  int32_t firstPage = firstPageIndex();
  // The first page is answered from the dictionary alone, before the hint tables are needed.
  if (page == firstPage) return dictionary.getInteger("O");
  if (!hintTablesAvailable()) return -1;
  const int64_t number = m_hints->pageObjectNumbers[static_cast<size_t>(page)];
  // The table keeps 64-bit numbers; one too large for an object number is refused rather than cut
  // down by the cast.
  if (number > INT32_MAX) raiseMalformedData();
  return static_cast<int32_t>(number);
}

ByteRangeSet Linearization::wholeFileRange() const {
  ByteRangeSet ranges;
  ranges.add(0, m_store.source().totalLength());
  return ranges;
}

// Covers the file from its start to "E", the end of the first page, leaving out the primary hint
// stream, which the first page can do without. With the header at 0, "E" 9000 and "H" [800 200],
// the ranges are 0 to 800 and 1000 to 9000. When the hint stream does not end before "E", one
// range up to "E" is used. Without a dictionary or an integer "E" the set is empty.
ByteRangeSet Linearization::firstPageRanges() {
  const int64_t headerOffset = m_store.crossReferences().headerOffset();
  ByteRangeSet ranges;
  if (!m_dictionary) return ranges;
  const Dictionary& dictionary = *m_dictionary;
  Object endValue = dictionary.get("E");
  if (!endValue.is(ObjectType::kInteger) && !endValue.is(ObjectType::kBoxedInteger)) return ranges;
  int64_t end = endValue.integerValue() + headerOffset;
  Object hints = dictionary.get("H");
  if (hints.is(ObjectType::kArray)) {
    Array array(hints);
    if (array.count() == 2 || array.count() == 4) {
      int64_t offset = anyInteger(array.get(0)) + headerOffset;
      int64_t length = anyInteger(array.get(1));
      if (offset + length < end) {
        ranges.add(0, offset);
        ranges.add(offset + length, end);
        return ranges;
      }
    }
  }
  ranges.add(0, end);
  return ranges;
}

ByteRangeSet Linearization::hintRanges() {
  const int64_t headerOffset = m_store.crossReferences().headerOffset();
  if (!m_dictionary) return wholeFileRange();
  ByteRangeSet ranges;
  Object hintValue = m_dictionary->get("H");
  if (hintValue.is(ObjectType::kArray)) {
    Array hints(hintValue);
    if (hints.count() == 2 || hints.count() == 4) {
      int64_t offset = anyInteger(hints.get(0)) + headerOffset;
      ranges.add(offset, offset + anyInteger(hints.get(1)));
      if (hints.count() == 4) {
        int64_t overflow = directInteger(hints.get(2)) + headerOffset;
        ranges.add(overflow, overflow + directInteger(hints.get(3)));
      }
    }
  }
  // The main cross-reference data's first entries and the file's tail.
  int64_t total = m_store.source().totalLength();
  int64_t main = mainCrossReferenceOffset();
  ranges.add(main, std::min(main + 2688, total));
  // The lower bound stops at 0 for short files: 300 bytes give 0 to 300, 10000 bytes give 9488 to
  // 10000.
  ranges.add(std::max<int64_t>(total - 512, 0), total);
  return ranges;
}

ByteRangeSet Linearization::pageRanges(int32_t page) {
  const int64_t headerOffset = m_store.crossReferences().headerOffset();
  if (!m_dictionary) return wholeFileRange();
  int32_t firstPage = firstPageIndex();
  // Taken before the hint tables are touched, so the first page can be requested while they have
  // not arrived. For other pages, missing tables mean asking for the whole file.
  if (page == firstPage) return firstPageRanges();
  if (!hintTablesAvailable()) return wholeFileRange();
  const HintTables& hints = *m_hints;
  int32_t count = m_dictionary->getInteger("N");
  if (page < 0 || page >= count) raiseMalformedData();
  auto at = [](const auto& values, int64_t index) { return values[static_cast<size_t>(index)]; };
  int64_t total = m_store.source().totalLength();
  ByteRangeSet ranges;

  // The page's own objects follow those of the pages before it (the first
  // page's lie elsewhere), from the position of object 1.
  XRefEntry first = m_store.crossReferences().findEntry(1);
  // The page positions below are counted from object 1, so it must have a place of its own in the
  // file.
  if (first.kind != XRefEntry::kInUse || first.generation != 0) raiseMalformedData();
  int64_t start = first.position;
  // With the first page at index 0, lengths 500, 300, 400, 200 and object 1 at 10000, page 3
  // starts at 10000 + 300 + 400 = 10700 and ends at 10900.
  for (int32_t k = 0; k < page; ++k) {
    if (k != firstPage) start += at(hints.pageLengths, k);
  }
  ranges.add(start, start + at(hints.pageLengths, page));

  // The cross-reference entries that locate them: a stream is asked for
  // whole; a classic table by its blocks of 128 entries of 20 bytes.
  int64_t table = 0;
  if (m_mainTableIsStream) {
    int64_t main = mainCrossReferenceOffset();
    if (main < total) ranges.add(main, total);
  } else {
    // "T" names the white space just before the first entry, so one byte more is where entry 0
    // begins.
    table = anyInteger(m_dictionary->get("T")) + headerOffset + 1;
    int64_t object = linearizedPageObjectNumber(page);
    int64_t objects = at(hints.objectCounts, page);
    int64_t blockStart = table + object / 128 * 2560;
    // The object range is widened to whole blocks. Object 300 with 100 objects starts in block 2,
    // 5120 bytes into the table, and (527 / 128) * 128 - 256 gives 256 entries, those of objects
    // 256 to 511.
    int64_t entries = (object + objects + 127) / 128 * 128 - object / 128 * 128;
    ranges.add(blockStart, std::min(blockStart + entries * 20, total));
  }

  // The shared object groups the page uses.
  std::vector<int64_t> groupStarts{0};
  for (int64_t length : hints.groupLengths) groupStarts.push_back(groupStarts.back() + length);
  int64_t firstPageGroups = hints.sharedHeader[2];
  int64_t identifier = hints.firstSharedIdentifier(page);
  for (uint32_t i = 0; i < at(hints.sharedCounts, page); ++i, ++identifier) {
    int64_t group = at(hints.sharedIdentifiers, identifier);
    // An identifier beyond the known groups cannot be placed, so the whole file is asked for
    // instead of leaving out data the page needs.
    if (group >= static_cast<int64_t>(hints.groupLengths.size())) return wholeFileRange();
    bool ofFirstPage = group < firstPageGroups;
    int64_t base = ofFirstPage ? hints.pageHeader[1] : hints.sharedHeader[1];
    int64_t counted = ofFirstPage ? 0 : std::min<int64_t>(firstPageGroups, group);
    // First-page groups are measured from the first page's position, the others from the shared
    // section, whose sums must leave out the first-page groups. With two of those and the lengths
    // 100, 50, 70, 30, group 3 starts 220 - 150 = 70 bytes into the shared section.
    int64_t groupStart = base + headerOffset + at(groupStarts, group) - at(groupStarts, counted);
    ranges.add(groupStart, groupStart + at(hints.groupLengths, group));
    if (!ofFirstPage && !m_mainTableIsStream) {
      // Numbers go up by one per group after the first page's: with sharedHeader[0] 40 and two
      // first-page groups, group 3 is looked up as object 41. For a cross-reference stream the
      // data was already requested whole above.
      int64_t object = int64_t{hints.sharedHeader[0]} + group - firstPageGroups;
      int64_t blockStart = table + object / 128 * 2560;
      ranges.add(blockStart, std::min(blockStart + 2560, total));
    }
  }
  return ranges;
}

// The primary hint stream's offset is taken as the end of the needed bytes: "H" [800 200] with the
// header at 0 gives 0 to 800. Unlike hintRanges, which passes over a missing "H", this raises.
ByteRangeSet Linearization::securityPrefetchRanges() {
  ByteRangeSet ranges;
  if (!m_dictionary) return wholeFileRange();
  Object hints = m_dictionary->get("H");
  if (!hints.is(ObjectType::kArray)) raiseMalformedData();
  Object first = Array(hints).get(0);
  if (!first.is(ObjectType::kInteger) && !first.is(ObjectType::kBoxedInteger)) raiseMalformedData();
  ranges.add(0, int64_t{first.integerValue()} + m_store.crossReferences().headerOffset());
  return ranges;
}

bool Linearization::findPageIndex(Reference reference, std::optional<int32_t>& page) {
  if (!m_dictionary) return false;
  int32_t firstPage = firstPageIndex();
  bool hinted = hintTablesAvailable();
  if (reference.generation == 0 && reference.number == m_dictionary->getInteger("O")) {
    page = firstPage;
    return true;
  }
  if (!hinted) return false;
  // Page objects of a hinted file have generation 0. The first of the
  // other pages whose page object has the number, by halves (the first
  // page's entry is the next page's number).
  page.reset();
  // True with `page` left empty is a definite answer that no page has this object, so the page
  // tree need not be walked.
  if (reference.generation != 0) return true;
  const std::vector<int64_t>& numbers = m_hints->pageObjectNumbers;
  auto found = std::lower_bound(numbers.begin(), numbers.end(), int64_t{reference.number}) - numbers.begin();
  // The first page's entry repeats its neighbour's number. For 5, 5, 8, 11 with first page 0, a
  // search for 5 stops at index 0 and is moved on to page 1.
  if (found == firstPage) ++found;
  if (found < static_cast<ptrdiff_t>(numbers.size()) && numbers[static_cast<size_t>(found)] == reference.number) {
    page = static_cast<int32_t>(found);
  }
  return true;
}

void Linearization::requestPage(int32_t page) {
  if (!m_store.source().takesRequests()) return;
  // pageRanges reads the hint tables for these pages, so their bytes are requested before it runs.
  if (m_dictionary && page != firstPageIndex()) m_store.source().request(hintRanges());
  m_store.source().request(pageRanges(page));
}

}  // namespace quorrin::pdf::store
