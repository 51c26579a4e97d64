#include "text/pair_class_memo.h"

#include <memory>

namespace mtext::cts {
namespace {

using Array = std::vector<uint16_t>;

// Reads the ClassDef at `classDef` (offset 0: none, every glyph class 0)
// into the glyphs from *start on; false when a read records an error, the
// format is neither 1 nor 2 or a range table does not ascend in disjoint
// ranges.
bool readClassDef(LayoutTable* table, uint32_t classDef, uint32_t* start, Array* values) {
  if (classDef == 0) return true;
  int32_t status = 0;
  const uint32_t format = table->readU16(&status, classDef);
  const int64_t length = table->length();
  if (format == 1) {
    *start = table->readU16(&status, classDef + 2);
    const uint32_t count = table->readU16(&status, classDef + 4);
    if (status != 0 || int64_t(classDef) + 6 + 2 * int64_t(count) > length) return false;
    values->resize(count);
    for (uint32_t k = 0; k < count; ++k) (*values)[k] = uint16_t(table->readU16(&status, classDef + 6 + 2 * k));
    return status == 0;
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
  values->assign(previousEnd - *start + 1, 0);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t record = records + 6 * k;
    const uint32_t first = table->readU16(&status, record);
    const uint32_t last = table->readU16(&status, record + 2);
    const auto value = uint16_t(table->readU16(&status, record + 4));
    for (uint32_t glyph = first; glyph <= last; ++glyph) (*values)[glyph - *start] = value;
  }
  return status == 0;
}

}  // namespace

const PairClassMemo::Classes* PairClassMemo::classesOf(LayoutTable* table, uint32_t subtable) {
  auto found = m_classes.find(subtable);
  if (found != m_classes.end()) return found->second.get();
  auto classes = std::make_unique<Classes>();
  int32_t status = 0;
  const uint32_t first = resolveOffset16(table, &status, subtable, 8);
  const uint32_t second = resolveOffset16(table, &status, subtable, 10);
  if (status != 0 || !readClassDef(table, first, &classes->m_first.start, &classes->m_first.values) ||
      !readClassDef(table, second, &classes->m_second.start, &classes->m_second.values)) {
    classes.reset();
  }
  return m_classes.emplace(subtable, std::move(classes)).first->second.get();
}

}  // namespace mtext::cts
