#include "expansion/own_name_table.h"

#include "foundation/dict.h"
#include "vocabulary/known_name_table.h"

namespace xda {

OwnNameRecord* OwnNameTable::add(const uft::Value& name, const uft::Value& value) {
  auto added = std::make_unique<OwnName>();
  uint32_t index = kKnownNameCount + static_cast<uint32_t>(m_names.size());
  added->entry.nameId = nameIdOf(index);
  added->entry.name = name;
  added->entry.value1 = value;
  added->entry.extraDict = uft::Dict::empty();
  m_names.push_back(std::move(added));
  return &m_names.back()->record;
}

int32_t OwnNameTable::indexOf(NameId id) const {
  if (!isDocumentNameId(id)) return -1;
  uint32_t index = nameIndexOf(id) - kKnownNameCount;
  return index < m_names.size() ? static_cast<int32_t>(index) : -1;
}

const OwnNameRecord* OwnNameTable::record(NameId id) const {
  int32_t index = indexOf(id);
  return index >= 0 ? &m_names[static_cast<size_t>(index)]->record : nullptr;
}

const OwnNameEntry* OwnNameTable::entry(NameId id) const {
  int32_t index = indexOf(id);
  return index >= 0 ? &m_names[static_cast<size_t>(index)]->entry : nullptr;
}

uft::Value OwnNameTable::kindListenersOf(NameId id) const {
  if (const KnownNameRecord* known = knownNameRecord(id)) return known->listeners;
  const OwnNameRecord* own = record(id);
  return own != nullptr ? own->kindListeners : uft::Value();
}

uft::Value OwnNameTable::defaultStyleOf(NameId id) const {
  if (const KnownNameRecord* known = knownNameRecord(id)) return known->defaultStyle;
  const OwnNameRecord* own = record(id);
  return own != nullptr ? own->value4 : uft::Value();
}

uft::Value OwnNameTable::attributeConfigOf(NameId id, const uft::Value& attributeName) const {
  return attributeConfigFor(this, id, attributeName);
}

}  // namespace xda
