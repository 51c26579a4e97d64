#include "pdf/store/cross_reference_table.h"

#include <cstring>
#include <unordered_set>

#include "pdf/store/format_error.h"
#include "pdf/store/load_clock.h"
#include "pdf/store/store.h"
#include "pdf/store/tokenizer.h"
#include "runtime/error_record.h"
#include "runtime/input_stream.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::store {

namespace {

constexpr int64_t kHeaderWindow = 1024;

}  // namespace

CrossReferenceTable::CrossReferenceTable(Store& store) : m_store(store), m_sections(store.context()) {}

void CrossReferenceTable::open() {
  m_headerOffset = findHeader();
  m_rebuilt = false;
  int64_t start = 0;
  if (!findNewestSection(start)) m_rebuilt = true;
  m_xrefStart = start;
  // A section that cannot be read at all makes the file damaged: the table
  // rebuilt by scanning takes over.
  if (!m_rebuilt && !newestSectionReadable()) {
    m_rebuilt = true;
    m_xrefStart = 0;
  }
  // The data of a loading linearized file may not be there yet; it is
  // checked as its pages arrive.
  bool loading = m_store.linearization().linearizationDictionary() && m_store.source().takesRequests();
  if (!m_rebuilt && !loading && damaged()) useRebuiltTableIfBetter();
}

int64_t CrossReferenceTable::findHeader() {
  FileSource& source = m_store.source();
  if (source.takesRequests()) {
    ByteRangeSet head;
    head.add(0, kHeaderWindow);
    source.request(head);
  }
  InputStream in(m_store.file(), 0);
  const uint8_t* bytes;
  size_t have = in.getContiguous(bytes, kHeaderWindow);
  for (size_t i = 0; i + 4 <= have && i <= 1020; ++i) {
    if (std::memcmp(bytes + i, "%PDF", 4) == 0) return static_cast<int64_t>(i);
  }
  raiseRuntimeError(kNoPdfHeader);
}

bool CrossReferenceTable::findNewestSection(int64_t& start) {
  Linearization& linearization = m_store.linearization();
  if (linearization.readLinearizationDictionary(start)) return true;
  BlockSource& file = m_store.file();
  if (m_store.source().takesRequests()) m_store.source().request(linearization.wholeFileRange());
  InputStream in(file, 0);
  in.seek(file.length());
  bool found = in.findLastBackward("%%EOF") && (in.seek(in.position() - 5), true) &&
               in.findLastBackward("startxref");
  if (!found) return false;
  ObjectHeap scratch(m_store.context());
  start = readInteger(in, scratch.values()) + m_headerOffset;
  return true;
}

bool CrossReferenceTable::newestSectionReadable() {
  return withTryFrame(
      m_store.context(),
      [&] {
        (void)section(m_xrefStart, false);
        return true;
      },
      [](const ErrorRecord& error) {
        passOnThreadCancel(error);
        return false;
      });
}

Dictionary CrossReferenceTable::trailer() { return section(m_xrefStart, m_rebuilt)->trailer(); }

RCPtr<XRefSection> CrossReferenceTable::section(int64_t offset, bool rebuilt) {
  AppContext& context = m_store.context();
  if (CountedObject* cached = m_sections.find(offset)) {
    return RCPtr<XRefSection>::share(context, static_cast<XRefSection*>(cached));
  }
  int64_t begin = loadClockTicks();
  RCPtr<XRefSection> loaded = XRefSection::load(m_store, offset, rebuilt);
  int64_t cost = loadClockTicks() - begin;
  if (CountedObject* cached = m_sections.find(offset)) {
    return RCPtr<XRefSection>::share(context, static_cast<XRefSection*>(cached));
  }
  m_sections.insert(offset, *loaded, cost, loaded->cost());
  return loaded;
}

template <typename Visit>
bool CrossReferenceTable::visitSections(Visit&& visit) {
  // A set: every object not in the newest sections walks the whole chain,
  // which may be thousands of sections long.
  std::unordered_set<int64_t> walked;
  for (int64_t offset = m_xrefStart;;) {
    RCPtr<XRefSection> current = section(offset, m_rebuilt);
    if (visit(*current)) return false;
    walked.insert(offset);
    offset = current->previousOffset();
    if (offset == 0) return false;
    if (walked.size() >= static_cast<size_t>(kMaxSections) || walked.count(offset) != 0) return true;
  }
}

XRefEntry CrossReferenceTable::findEntry(int32_t number) {
  XRefEntry entry;
  visitSections([&](XRefSection& current) {
    entry = current.lookupEntry(number);
    return entry.kind != XRefEntry::kNone;
  });
  return entry;
}

int32_t CrossReferenceTable::highestListedNumber() {
  // The sections findEntry walks, in the same order. One that cannot be
  // read lists nothing, and the walk ends there: findEntry fails there too,
  // so no object listed past it can be read.
  int32_t highest = 0;
  withTryFrame(
      m_store.context(),
      [&] {
        visitSections([&](XRefSection& current) {
          highest = std::max(highest, current.highestListedNumber());
          return false;
        });
      },
      [](const ErrorRecord& error) { passOnUnlessMalformed(error); });
  return highest;
}

XRefEntry CrossReferenceTable::misplacedEntry(int32_t number) {
  if (!m_repairTried) {
    m_repairTried = true;
    m_repair = withTryFrame(
        m_store.context(), [&] { return XRefSection::load(m_store, 0, true); },
        [](const ErrorRecord& error) {
          passOnThreadCancel(error);
          return RCPtr<XRefSection>();
        });
  }
  XRefEntry entry = m_repair ? m_repair->lookupEntry(number) : XRefEntry{};
  if (entry.kind == XRefEntry::kInUse) ++m_misplacedEntries;
  return entry;
}

void CrossReferenceTable::checkCatalogReachable() {
  if (const std::optional<Reference> first = m_store.pages().firstTreePage()) {
    (void)Dictionary(m_store.resolveReference(*first));
  }
}

bool CrossReferenceTable::damaged() {
  return withTryFrame(
      m_store.context(),
      [&] {
        // The "Prev" chain loops or runs on too long.
        if (visitSections([](XRefSection&) { return false; })) return true;
        // The catalog of an encrypted file may lie in an encrypted object
        // stream, readable only once a password opened it.
        if (!trailer().get("Encrypt").isNull()) return false;
        // Entries that do not hold the objects they name (a subsection
        // numbered one off, say) make the others doubtful too, free ones
        // among them: the table a scan makes is tried instead.
        const int32_t misplaced = m_misplacedEntries;
        checkCatalogReachable();
        return m_misplacedEntries != misplaced;
      },
      [](const ErrorRecord& error) {
        passOnUnlessMalformed(error);
        return true;
      });
}

void CrossReferenceTable::useRebuiltTableIfBetter() {
  AppContext& context = m_store.context();
  m_repairTried = true;
  m_repair = withTryFrame(
      context, [&] { return section(0, true); },
      [](const ErrorRecord& error) {
        passOnUnlessMalformed(error);
        return RCPtr<XRefSection>();
      });
  if (!m_repair) return;
  const int64_t readStart = m_xrefStart;
  m_rebuilt = true;
  m_xrefStart = 0;
  m_store.resetObjectCache();
  bool better = withTryFrame(
      context,
      [&] {
        checkCatalogReachable();
        return true;
      },
      [](const ErrorRecord& error) {
        passOnUnlessMalformed(error);
        return false;
      });
  if (better) return;
  // The scan reaches no more than the table did: keep the table.
  m_rebuilt = false;
  m_xrefStart = readStart;
  m_store.resetObjectCache();
}

}  // namespace quorrin::pdf::store
