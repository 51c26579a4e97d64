#include "text/shaped_group_coding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "text/bit_field.h"
#include "text/text_run.h"
#include "text/text_run_internal.h"

namespace mtext::cts {
namespace {

// The words of one item: its record's plain fields, whether it has a private
// style record, then the boundary before it, ordered so that the words
// shaping changes most come first (their change mask then fits one byte).
// The words of a private record go to a list of their own: most items
// share the default one.
enum ItemWord : size_t {
  kAdvance,
  kExtent,
  kTraits,
  kBoundarySettings,
  kCode,
  kFlags,
  kMirroredGlyph,
  kCharacter,
  kSpaceAfter,
  kBoundaryValue,
  kPrivate,
  kItemWords
};
// Where each record word sits: in the item, or (kInBoundary) in its boundary.
constexpr size_t kInBoundary = size_t(1) << 16;
constexpr size_t kWordPlace[kItemWords] = {offsetof(Item, advance),
                                           offsetof(Item, extent),
                                           offsetof(Item, traits),
                                           kInBoundary | offsetof(Boundary, settings),
                                           offsetof(Item, code),
                                           offsetof(Item, flags),
                                           offsetof(Item, mirroredGlyph),
                                           offsetof(Item, character),
                                           offsetof(Item, spaceAfter),
                                           kInBoundary | offsetof(Boundary, value),
                                           0};
static_assert(sizeof(float) == sizeof(uint32_t) && sizeof(int32_t) == sizeof(uint32_t));
// A mask's XORs follow in word order: the boundary's settings come first.
static_assert(kBoundarySettings < kBoundaryValue);
// The words a mask may name: of an item and its boundary, and of the
// boundary after a group.
constexpr uint32_t kItemMask = ((uint32_t(1) << kItemWords) - 1) & ~(uint32_t(1) << kPrivate);
constexpr uint32_t kLastBoundaryMask = (uint32_t(1) << kBoundaryValue) | (uint32_t(1) << kBoundarySettings);

// A group's items are text (kinds 0 to 3); shaping keeps them so, and the
// XOR of their flags never makes one an item of another kind, whose records
// would own a nested run or an object.
static_assert(item_flags::kKind.shift == 0 && item_flags::kKind.width == 3);
constexpr uint32_t kNonTextKindBit = 4;

// XORs word j of an item (or of its boundary) with x; item is null for
// the boundary after a group, whose mask holds boundary words only.
void xorWord(Item* item, Boundary* boundary, size_t j, uint32_t x) {
  if (j == kFlags) x &= ~kNonTextKindBit;
  const size_t place = kWordPlace[j];
  unsigned char* base =
      (place & kInBoundary) != 0 ? reinterpret_cast<unsigned char*>(boundary) : reinterpret_cast<unsigned char*>(item);
  unsigned char* at = base + (place & ~kInBoundary);
  uint32_t word;
  std::memcpy(&word, at, sizeof(word));
  word ^= x;
  std::memcpy(at, &word, sizeof(word));
}

constexpr size_t kStyleWords = 14;
constexpr size_t kStyleEntryWords = 1 + kStyleWords;  // the item's index, then the fields

void appendStyle(std::vector<uint32_t>* out, const StyleFields& f) {
  const uint32_t words[kStyleWords] = {floatAsWord(f.shift),
                                       f.baselineCodes,
                                       static_cast<uint32_t>(f.replacementCount),
                                       floatAsWord(f.letterSpacingBefore),
                                       floatAsWord(f.letterSpacingAfter),
                                       floatAsWord(f.baselineShift),
                                       f.ligatureComponent,
                                       f.componentCount,
                                       f.xOffset,
                                       f.yOffset,
                                       f.acrossAdvance,
                                       f.extentLeft,
                                       floatAsWord(f.spaceBefore),
                                       f.settings};
  out->insert(out->end(), words, words + kStyleWords);
}

// XORs word j of the style fields with x.
void xorStyleWord(StyleFields* f, size_t j, uint32_t x) {
  auto flipFloat = [x](float* v) { *v = wordAsFloat(floatAsWord(*v) ^ x); };
  switch (j) {
    case 0:
      flipFloat(&f->shift);
      break;
    case 1:
      f->baselineCodes = static_cast<uint16_t>(f->baselineCodes ^ x);
      break;
    case 2:
      f->replacementCount = wordAsInt(static_cast<uint32_t>(f->replacementCount) ^ x);
      break;
    case 3:
      flipFloat(&f->letterSpacingBefore);
      break;
    case 4:
      flipFloat(&f->letterSpacingAfter);
      break;
    case 5:
      flipFloat(&f->baselineShift);
      break;
    case 6:
      f->ligatureComponent = static_cast<uint16_t>(f->ligatureComponent ^ x);
      break;
    case 7:
      f->componentCount = static_cast<uint16_t>(f->componentCount ^ x);
      break;
    case 8:
      f->xOffset ^= x;
      break;
    case 9:
      f->yOffset ^= x;
      break;
    case 10:
      f->acrossAdvance ^= x;
      break;
    case 11:
      f->extentLeft ^= x;
      break;
    case 12:
      flipFloat(&f->spaceBefore);
      break;
    default:
      f->settings = static_cast<uint16_t>(f->settings ^ x);
      break;
  }
}

// Writes v as a varint at p (at most five bytes); returns the end.
uint8_t* putVarint(uint8_t* p, uint32_t v) {
  if (v < 0x80) {
    *p = static_cast<uint8_t>(v);
    return p + 1;
  }
  while (v >= 0x80) {
    *p++ = static_cast<uint8_t>(v | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<uint8_t>(v);
  return p;
}

size_t lowestBit(uint32_t mask) { return static_cast<size_t>(__builtin_ctz(mask)); }

// Reads the varints of a coding. Past its end every read gives 0: whatever
// a coding holds, its decoding reads nothing past it.
class Reader {
 public:
  Reader(const uint8_t* p, const uint8_t* stop) : m_p(p), m_stop(stop) {}
  uint32_t next() {
    if (m_p < m_stop && *m_p < 0x80) return *m_p++;
    uint32_t v = 0;
    for (int shift = 0; m_p < m_stop && shift < 35; shift += 7) {
      const uint8_t byte = *m_p++;
      v |= static_cast<uint32_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) break;
    }
    return v;
  }
  [[nodiscard]] size_t left() const { return static_cast<size_t>(m_stop - m_p); }

 private:
  const uint8_t* m_p;
  const uint8_t* m_stop;
};

// Reads a mask of changed words, of those in `valid`, and XORs them into
// the item (null for the boundary after a group) and its boundary.
void readChanges(Reader* in, Item* item, Boundary* boundary, uint32_t valid) {
  Reader r = *in;  // a local copy, which the records' stores cannot alias
  for (uint32_t mask = r.next() & valid; mask != 0; mask &= mask - 1) {
    xorWord(item, boundary, lowestBit(mask), r.next());
  }
  *in = r;
}

// Reads the XORs of a style record's words into it (null: reads past them).
void readStyleChanges(Reader* in, StyleRecord* style) {
  for (size_t j = 0; j < kStyleWords; ++j) {
    const uint32_t x = in->next();
    if (style != nullptr && x != 0) xorStyleWord(&style->fields, j, x);
  }
}

uint32_t zigzag(int64_t v) { return static_cast<uint32_t>(v < 0 ? (uint64_t(-v) << 1) - 1 : uint64_t(v) << 1); }
int64_t unzigzag(uint32_t v) { return (v & 1) != 0 ? -int64_t((v >> 1) + 1) : int64_t(v >> 1); }

// Writes the mask of the words of one item (and its boundary) that differ
// between was and now, then their XORs; the private flag is left out.
uint8_t* putItemChanges(uint8_t* out, const uint32_t* was, const uint32_t* now) {
  uint32_t x[kItemWords];
  uint32_t mask = 0;
  for (size_t j = 0; j < kItemWords; ++j) {
    x[j] = was[j] ^ now[j];
    mask |= uint32_t(x[j] != 0) << j;
  }
  mask &= ~(uint32_t(1) << kPrivate);
  out = putVarint(out, mask);
  for (; mask != 0; mask &= mask - 1) out = putVarint(out, x[lowestBit(mask)]);
  return out;
}

// The same for the boundary after a group (was: its value and settings).
uint8_t* putLastBoundaryChanges(uint8_t* out, const uint32_t* was, const Boundary& now) {
  const uint32_t value = was[0] ^ now.value;
  const uint32_t settings = was[1] ^ now.settings;
  out = putVarint(out, (value != 0 ? 1u << kBoundaryValue : 0) | (settings != 0 ? 1u << kBoundarySettings : 0));
  if (settings != 0) out = putVarint(out, settings);
  if (value != 0) out = putVarint(out, value);
  return out;
}

// Flags of a rebuilt item's records.
constexpr uint32_t kHasStyle = 1;
constexpr uint32_t kHasMergedList = 2;

// Writes the words of item k into w; returns its private style record, or
// null when it shares the default. Clears *cacheable when the item or its
// boundary holds what no coding carries (saved items, an attachment).
const StyleRecord* readItem(const TextRun* run, int32_t k, uint32_t* w, bool* cacheable) {
  const Item& item = RunRecords::item(run, k);
  const Boundary& b = RunRecords::boundary(run, k);
  const bool isPrivate = item.style != nullptr && item.style != TextRun::sharedDefaultStyle();
  w[kCode] = static_cast<uint32_t>(item.code);
  w[kCharacter] = static_cast<uint32_t>(item.character);
  w[kMirroredGlyph] = static_cast<uint32_t>(item.mirroredGlyph);
  w[kFlags] = item.flags;
  w[kAdvance] = item.advance;
  w[kExtent] = item.extent;
  w[kSpaceAfter] = floatAsWord(item.spaceAfter);
  w[kTraits] = item.traits;
  w[kPrivate] = isPrivate ? 1 : 0;
  w[kBoundaryValue] = b.value;
  w[kBoundarySettings] = b.settings;
  if (b.attachment != nullptr) *cacheable = false;
  if (!isPrivate) return nullptr;
  if (item.style->savedRun != nullptr) *cacheable = false;
  return item.style;
}

// A hash of the fields only the run's maker owns but the user value (which
// shaping carries as the item's source, see stampSources). Each step is
// one-to-one both in the hash so far and in the field it takes, so two
// items that differ in one field never share a hash; the rotation carries
// high-bit differences (pointer tags) down, where the next field's cannot
// cancel them as a multiplication alone would let them.
uint64_t makersHash(const Item& item) {
  const uint64_t fields[] = {reinterpret_cast<uintptr_t>(item.userData), floatAsWord(item.size),
                             reinterpret_cast<uintptr_t>(item.object), reinterpret_cast<uintptr_t>(item.font),
                             reinterpret_cast<uintptr_t>(item.fallback)};
  uint64_t hash = 0;
  for (const uint64_t field : fields) {
    const uint64_t mixed = (hash ^ field) * 0x9E3779B97F4A7C15ull;
    hash = (mixed << 29) | (mixed >> 35);
  }
  return hash;
}

}  // namespace

GroupWords::GroupWords(const TextRun* run, int32_t start, int32_t end) {
  static_assert(sizeof(uint64_t) + (kItemWords + 1) * sizeof(uint32_t) == 56);
  const size_t n = static_cast<size_t>(end - start);
  m_itemCount = n;
  m_count = n * kItemWords + 2;
  unsigned char* block = m_inline;
  if (n > kInlineItems) {
    m_heap.reset(new unsigned char[56 * n + 8]);  // aligned for any fundamental type
    block = m_heap.get();
  }
  m_owned = reinterpret_cast<uint64_t*>(block);
  m_items = reinterpret_cast<uint32_t*>(m_owned + n);
  m_userValues = reinterpret_cast<int32_t*>(m_items + m_count);
  uint32_t* w = m_items;
  for (int32_t k = start; k < end; ++k, w += kItemWords) {
    const size_t i = static_cast<size_t>(k - start);
    if (const StyleRecord* style = readItem(run, k, w, &m_cacheable)) {
      if (style->mergedList) m_cacheable = false;
      m_styles.push_back(static_cast<uint32_t>(i));
      appendStyle(&m_styles, style->fields);
    }
    m_userValues[i] = RunRecords::item(run, k).userValue;
  }
  const Boundary& last = RunRecords::boundary(run, end);
  if (last.attachment != nullptr) m_cacheable = false;
  w[0] = last.value;
  w[1] = last.settings;
}

void GroupWords::stampSources(TextRun* run, int32_t start) {
  const size_t n = itemCount();
  for (size_t i = 0; i < n; ++i) {
    Item& item = RunRecords::item(run, start + int32_t(i));
    m_owned[i] = makersHash(item);
    item.userValue = int32_t(i + 1);
  }
}

void GroupWords::restoreUserValues(TextRun* run, int32_t start, int32_t end) const {
  const size_t n = itemCount();
  for (int32_t k = start; k < end; ++k) {
    Item& item = RunRecords::item(run, k);
    if (item.userValue >= 1 && size_t(item.userValue) <= n) item.userValue = m_userValues[item.userValue - 1];
  }
}

namespace {

// Writes the changes of an in-place coding into the group [start, end).
void restoreInPlace(TextRun* run, int32_t start, int32_t end, Reader* in) {
  // The items' changes, then those of the boundary after the last item.
  for (int32_t k = start; k <= end; ++k) {
    const bool isItem = k < end;
    readChanges(in, isItem ? &RunRecords::item(run, k) : nullptr, &RunRecords::boundary(run, k),
                isItem ? kItemMask : kLastBoundaryMask);
  }
  for (int32_t k = start; in->left() > 0;) {
    const uint32_t gap = in->next();
    if (gap >= static_cast<uint32_t>(end - k)) break;  // past the group
    k += static_cast<int32_t>(gap);
    readStyleChanges(in, TextRun::privateStyle(run, k));
  }
}

// Reads a merged-character list of the coding into the style record (null:
// reads past it). A list must hold its pair count, the pairs and a flag:
// one of any other length, or longer than what is left of the coding, is
// not taken.
void restoreMergedList(TextRun* run, Reader* in, StyleRecord* style) {
  const uint32_t length = in->next();
  if (length < 2 || length % 2 != 0 || length > in->left()) return;
  ClientArray<int32_t> list(TextRun::client(run));
  if (!list.allocate(length)) TextRun::setError(run, kRunMergedListFailed);
  for (uint32_t j = 0; j < length; ++j) {
    const uint32_t v = in->next();
    if (list) list[j] = wordAsInt(v);
  }
  if (style != nullptr && list && list[0] == static_cast<int32_t>((length - 2) / 2)) {
    style->mergedList = std::move(list);
    style->mergedRoom = length;
  }
}

// A copy of a group's records, inline for the few items of most words.
template <typename Record>
class RecordCopy {
 public:
  RecordCopy(const Record* from, size_t count) {
    if (count > kInlineRecords) {
      m_heap.reset(new Record[count]);
      m_records = m_heap.get();
    }
    std::copy(from, from + count, m_records);
  }
  RecordCopy(const RecordCopy&) = delete;
  RecordCopy& operator=(const RecordCopy&) = delete;
  const Record& operator[](size_t i) const { return m_records[i]; }

 private:
  static constexpr size_t kInlineRecords = 24;
  Record m_inline[kInlineRecords];
  std::unique_ptr<Record[]> m_heap;
  Record* m_records = m_inline;
};

// Writes a rebuilt coding's `shaped` items in place of the group at start;
// sets *end to the group's new end. False, leaving the group as it was,
// when the coding cannot hold them (every item takes three bytes) or the run
// cannot (its error then says so).
bool restoreRebuilt(TextRun* run, int32_t start, const GroupWords& before, size_t shaped, Reader* in, int32_t* end) {
  const size_t n = before.itemCount();
  const int32_t groupEnd = start + static_cast<int32_t>(n);
  const int32_t count = TextRun::itemCount(run);
  if (shaped > in->left() / 3) return false;
  const int32_t shapedEnd = start + static_cast<int32_t>(shaped);
  const int32_t newCount = count - static_cast<int32_t>(n) + static_cast<int32_t>(shaped);
  if (!TextRun::reserve(run, newCount)) return false;
  // The group's records as they are (their style records released: every
  // item gets a new one from the coding).
  const RecordCopy<Item> items(&RunRecords::item(run, start), n);
  const RecordCopy<Boundary> boundaries(&RunRecords::boundary(run, start), n + 1);
  for (int32_t k = start; k < groupEnd; ++k) TextRun::releaseStyle(run, k);
  RunRecords::moveItems(run, groupEnd, shapedEnd, count - groupEnd);
  RunRecords::moveBoundaries(run, groupEnd + 1, shapedEnd + 1, count - groupEnd);
  RunRecords::setCount(run, newCount);
  int64_t source = -1;
  for (int32_t k = start; k < shapedEnd; ++k) {
    source = std::clamp<int64_t>(source + 1 + unzigzag(in->next()), 0, static_cast<int64_t>(n) - 1);
    Item item = items[size_t(source)];
    item.style = TextRun::defaultStyleSlot();
    Boundary boundary = boundaries[size_t(source)];
    readChanges(in, &item, &boundary, kItemMask);
    RunRecords::item(run, k) = item;
    RunRecords::boundary(run, k) = boundary;
    const uint32_t records = in->next();
    StyleRecord* style = (records & kHasStyle) != 0 ? TextRun::privateStyle(run, k) : nullptr;
    if ((records & kHasStyle) != 0) readStyleChanges(in, style);
    if ((records & kHasMergedList) != 0) restoreMergedList(run, in, style);
  }
  Boundary last = boundaries[n];
  readChanges(in, nullptr, &last, kLastBoundaryMask);
  RunRecords::boundary(run, shapedEnd) = last;
  *end = shapedEnd;
  return true;
}

}  // namespace

ShapedGroupCoding::ShapedGroupCoding() { appendStyle(&m_defaultStyle, TextRun::sharedDefaultStyle()->fields); }

bool ShapedGroupCoding::restore(TextRun* run, int32_t start, const GroupWords& before, const uint8_t* changes,
                                size_t size, int32_t* end) {
  Reader in(changes, changes + size);
  const uint32_t rebuilt = in.next();
  if (rebuilt != 0) return restoreRebuilt(run, start, before, rebuilt - 1, &in, end);
  *end = start + static_cast<int32_t>(before.itemCount());
  restoreInPlace(run, start, *end, &in);
  return true;
}

bool ShapedGroupCoding::code(const TextRun* run, int32_t start, int32_t end, const GroupWords& before,
                             std::vector<uint8_t>* changes) {
  // What a long paragraph needed goes with it, however the coding ends.
  bool coded = false;
  try {
    coded = codeGroup(run, start, end, before, changes);
  } catch (...) {
    trimScratch();
    throw;
  }
  trimScratch();
  return coded;
}

bool ShapedGroupCoding::codeGroup(const TextRun* run, int32_t start, int32_t end, const GroupWords& before,
                                  std::vector<uint8_t>* changes) {
  const size_t n = before.itemCount();
  const size_t shaped = static_cast<size_t>(end - start);
  // Where each item's record came from, by the sources shaping carried;
  // the maker's fields must be its source's.
  std::vector<uint32_t>& sources = m_sources;
  sources.resize(shaped);
  bool inPlace = shaped == n;
  for (size_t k = 0; k < shaped; ++k) {
    const Item& item = RunRecords::item(run, start + static_cast<int32_t>(k));
    const int32_t source = item.userValue - 1;
    if (source < 0 || size_t(source) >= n || makersHash(item) != before.ownedHash(size_t(source))) return false;
    sources[k] = static_cast<uint32_t>(source);
    inPlace = inPlace && size_t(source) == k && !TextRun::itemMergedList(run, start + static_cast<int32_t>(k));
  }
  if (RunRecords::boundary(run, end).attachment != nullptr) return false;
  return (inPlace && codeInPlace(run, start, end, before, changes)) || codeRebuilt(run, start, end, before, changes);
}

bool ShapedGroupCoding::codeInPlace(const TextRun* run, int32_t start, int32_t end, const GroupWords& before,
                                    std::vector<uint8_t>* changes) {
  const uint32_t* from = before.itemWords();
  const size_t words = before.wordCount();
  // A 0, then per item (and the last boundary) a mask of the words changed
  // and their XORs: at most a mask and kItemWords XORs of five bytes each.
  std::vector<uint8_t>& buffer = m_scratch;
  const size_t need = 1 + (words / kItemWords + 1) * (kItemWords + 1) * 5;
  if (buffer.size() < need) buffer.resize(need);
  uint8_t* out = putVarint(buffer.data(), 0);
  bool cacheable = true;
  uint32_t now[kItemWords];
  for (int32_t k = start; k < end; ++k) {
    const size_t i = static_cast<size_t>(k - start);
    readItem(run, k, now, &cacheable);
    const uint32_t* was = &from[i * kItemWords];
    // Restoring in place writes a private record's fields; it never drops one.
    if (was[kPrivate] != now[kPrivate] && now[kPrivate] == 0) return false;
    out = putItemChanges(out, was, now);
  }
  if (!cacheable) return false;
  out = putLastBoundaryChanges(out, &from[words - 2], RunRecords::boundary(run, end));
  changes->assign(buffer.data(), out);
  appendStyleChanges(run, start, end, before, changes);
  return true;
}

bool ShapedGroupCoding::codeRebuilt(const TextRun* run, int32_t start, int32_t end, const GroupWords& before,
                                    std::vector<uint8_t>* changes) {
  const uint32_t* from = before.itemWords();
  // Per item at most its source, a mask, kItemWords XORs, the records' flags
  // and kStyleWords XORs, five bytes each; a merged list adds its own.
  constexpr size_t kItemBytes = (3 + kItemWords + kStyleWords) * 5;
  std::vector<uint8_t>& buffer = m_scratch;
  size_t used = 0;
  auto room = [&](size_t bytes) {
    if (buffer.size() < used + bytes) buffer.resize((used + bytes) * 2);
    return buffer.data() + used;
  };
  uint8_t* out = putVarint(room(5), static_cast<uint32_t>(end - start) + 1);
  used = static_cast<size_t>(out - buffer.data());
  bool cacheable = true;
  uint32_t now[kItemWords];
  int64_t previous = -1;
  for (int32_t k = start; k < end; ++k) {
    const uint32_t source = m_sources[static_cast<size_t>(k - start)];
    const StyleRecord* style = readItem(run, k, now, &cacheable);
    const int32_t* list = style != nullptr ? style->mergedList.get() : nullptr;
    const uint32_t listLength = list != nullptr ? static_cast<uint32_t>(2 * list[0] + 2) : 0;
    out = room(kItemBytes + size_t(listLength) * 5);
    out = putVarint(out, zigzag(int64_t(source) - previous - 1));
    previous = source;
    out = putItemChanges(out, &from[size_t(source) * kItemWords], now);
    out = putVarint(out, (style != nullptr ? kHasStyle : 0) | (list != nullptr ? kHasMergedList : 0));
    if (style != nullptr) {
      std::vector<uint32_t>& fields = m_fields;
      fields.clear();
      appendStyle(&fields, style->fields);
      for (size_t j = 0; j < kStyleWords; ++j) out = putVarint(out, m_defaultStyle[j] ^ fields[j]);
    }
    if (list != nullptr) {
      out = putVarint(out, listLength);
      for (uint32_t j = 0; j < listLength; ++j) out = putVarint(out, static_cast<uint32_t>(list[j]));
    }
    used = static_cast<size_t>(out - buffer.data());
  }
  if (!cacheable) return false;
  out = putLastBoundaryChanges(room(15), &from[before.wordCount() - 2], RunRecords::boundary(run, end));
  changes->assign(buffer.data(), out);
  return true;
}

void ShapedGroupCoding::appendStyleChanges(const TextRun* run, int32_t start, int32_t end, const GroupWords& before,
                                           std::vector<uint8_t>* out) const {
  const std::vector<uint32_t>& was = before.styleWords();
  std::vector<uint32_t> fields;
  uint8_t bytes[5 * (kStyleWords + 1)];
  size_t w = 0;  // the next entry of `was`
  uint32_t lastItem = 0;
  for (int32_t k = start; k < end; ++k) {
    if (!TextRun::hasPrivateStyle(run, k)) continue;
    const auto i = static_cast<uint32_t>(k - start);
    while (w < was.size() && was[w] < i) w += kStyleEntryWords;
    const bool hadPrivate = w < was.size() && was[w] == i;
    const uint32_t* old = hadPrivate ? &was[w + 1] : m_defaultStyle.data();
    fields.clear();
    appendStyle(&fields, TextRun::itemStyle(run, k).fields);
    if (hadPrivate && std::memcmp(old, fields.data(), kStyleWords * sizeof(uint32_t)) == 0) continue;
    uint8_t* p = putVarint(bytes, i - lastItem);
    for (size_t j = 0; j < kStyleWords; ++j) p = putVarint(p, old[j] ^ fields[j]);
    out->insert(out->end(), bytes, p);
    lastItem = i;
  }
}

void ShapedGroupCoding::trimScratch() {
  if (m_scratch.capacity() > kScratchKeptBytes) std::vector<uint8_t>().swap(m_scratch);
  if (m_sources.capacity() * sizeof(uint32_t) > kScratchKeptBytes) std::vector<uint32_t>().swap(m_sources);
}

}  // namespace mtext::cts
