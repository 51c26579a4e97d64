#include "text/pair_class_memo.h"

#include <memory>

namespace mtext::cts {
namespace {

// Of no ClassDef: every glyph class 0.
const PairClassMemo::Array kNoClassDef;

// The glyphs a ClassDef at `classDef` spans into *start and *span; false
// when a read records an error, the format is neither 1 nor 2 or a range
// table does not ascend in disjoint ranges.
bool spanOf(LayoutTable* table, uint32_t classDef, uint32_t* start, uint32_t* span) {
  int32_t status = 0;
  const uint32_t format = table->readU16(&status, classDef);
  const int64_t length = table->length();
  *start = 0;
  *span = 0;
  if (format == 1) {
    *start = table->readU16(&status, classDef + 2);
    *span = table->readU16(&status, classDef + 4);
    return status == 0 && int64_t(classDef) + 6 + 2 * int64_t(*span) <= length;
  }
  if (format != 2) return false;
  const uint32_t count = table->readU16(&status, classDef + 2);
  if (status != 0 || int64_t(classDef) + 4 + 6 * int64_t(count) > length) return false;
  if (count == 0) return true;
  const uint32_t records = classDef + 4;
  uint32_t previousEnd = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t first = table->readU16(&status, records + 6 * k);
    const uint32_t last = table->readU16(&status, records + 6 * k + 2);
    if (first > last || (k > 0 && first <= previousEnd)) return false;
    previousEnd = last;
  }
  *start = table->readU16(&status, records);
  *span = previousEnd - *start + 1;
  return status == 0;
}

// Reads the classes of the ClassDef at `classDef`, whose span spanOf found,
// into `values` (sized to the span, zero-filled).
bool readClasses(LayoutTable* table, uint32_t classDef, uint32_t start, std::vector<uint16_t>* values) {
  int32_t status = 0;
  if (table->readU16(&status, classDef) == 1) {
    for (size_t k = 0; k < values->size(); ++k) {
      (*values)[k] = uint16_t(table->readU16(&status, classDef + 6 + 2 * uint32_t(k)));
    }
    return status == 0;
  }
  const uint32_t count = table->readU16(&status, classDef + 2);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t record = classDef + 4 + 6 * k;
    const uint32_t first = table->readU16(&status, record);
    const uint32_t last = table->readU16(&status, record + 2);
    const auto value = uint16_t(table->readU16(&status, record + 4));
    for (uint32_t glyph = first; glyph <= last; ++glyph) (*values)[glyph - start] = value;
  }
  return status == 0;
}

}  // namespace

bool PairClassMemo::afford(size_t bytes) {
  if (bytes > kBudgetBytes - m_bytes) return false;
  m_bytes += bytes;
  return true;
}

const PairClassMemo::Array* PairClassMemo::arrayOf(LayoutTable* table, uint32_t classDef) {
  if (classDef == 0) return &kNoClassDef;
  auto found = m_arrays.find(classDef);
  if (found != m_arrays.end()) return found->second.get();
  if (!afford(kEntryBytes)) return nullptr;
  auto array = std::make_unique<Array>();
  uint32_t span = 0;
  // A ClassDef that cannot be read cleanly, or whose array is past the
  // budget, is kept as null: searched from then on, and walked here once.
  if (spanOf(table, classDef, &array->start, &span) && afford(size_t{span} * sizeof(uint16_t))) {
    array->values.assign(span, 0);
    if (!readClasses(table, classDef, array->start, &array->values)) array.reset();
  } else {
    array.reset();
  }
  return m_arrays.emplace(classDef, std::move(array)).first->second.get();
}

const PairClassMemo::Classes* PairClassMemo::classesOf(LayoutTable* table, uint32_t subtable) {
  auto found = m_classes.find(subtable);
  if (found != m_classes.end()) return found->second.get();
  // Past the budget nothing more is recorded: the subtable is searched.
  if (!afford(kEntryBytes)) return nullptr;
  int32_t status = 0;
  const uint32_t first = resolveOffset16(table, &status, subtable, 8);
  const uint32_t second = resolveOffset16(table, &status, subtable, 10);
  const Array* firstArray = status == 0 ? arrayOf(table, first) : nullptr;
  const Array* secondArray = firstArray != nullptr ? arrayOf(table, second) : nullptr;
  std::unique_ptr<Classes> classes;
  if (secondArray != nullptr) {
    classes = std::make_unique<Classes>();
    classes->m_first = firstArray;
    classes->m_second = secondArray;
  }
  return m_classes.emplace(subtable, std::move(classes)).first->second.get();
}

}  // namespace mtext::cts
