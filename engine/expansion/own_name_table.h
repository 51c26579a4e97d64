#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/value.h"
#include "vocabulary/known_name_services.h"

namespace xda {

// An element kind that the document defines itself (name ids from 0x1dc01).
struct OwnNameRecord {
  uint32_t flags = 0;        // 0x1 attachment allowed, 0x100 presentation attributes
  uft::Value definingNode;   // reference of the defining element
  uft::Value value2;         // the kind's template reference, or null
  uft::Value kindListeners;  // Dict of event listeners of the kind, or null
  uft::Value value4;         // Dict of presentation attributes (defaults), or null
};

// How the DOMs learn a document-defined kind.
struct OwnNameEntry {
  NameId nameId = 0;
  uft::Value name;       // qualified name
  uft::Value value1;     // attribute Dict of the kind
  uft::Value extraDict;  // the shared empty Dict
};

// The element kinds one document defines beyond the known names, in the
// order they were defined, and the questions about a kind that the known
// names and these answer together. Records stay where they are while kinds
// are added: handlers keep pointers to them. Owned by the document's
// processor; nothing raises.
class OwnNameTable final : private DocumentNameTable {
 public:
  OwnNameTable() = default;
  OwnNameTable(const OwnNameTable&) = delete;
  OwnNameTable& operator=(const OwnNameTable&) = delete;

  // Appends a kind named name (attribute Dict value) and answers its record;
  // ids are handed out in order from 0x1dc01.
  OwnNameRecord* add(const uft::Value& name, const uft::Value& value);
  // The record of a document-defined id, or null for any other id and for
  // ids beyond the kinds defined so far.
  [[nodiscard]] const OwnNameRecord* record(NameId id) const;
  [[nodiscard]] const OwnNameEntry* entry(NameId id) const;
  [[nodiscard]] int32_t count() const { return static_cast<int32_t>(m_names.size()); }

  // The event-listener Dict of a kind: the known-name record's for known ids,
  // the document record's for defined ones; null for anything else.
  [[nodiscard]] uft::Value kindListenersOf(NameId id) const;
  // The default style Dict of a kind (known or defined), or null.
  [[nodiscard]] uft::Value defaultStyleOf(NameId id) const;
  // The configuration of attributeName on elements of id, through the known
  // names and this document's own (a new reference), or null.
  [[nodiscard]] uft::Value attributeConfigOf(NameId id, const uft::Value& attributeName) const;

 private:
  struct OwnName {
    OwnNameRecord record;
    OwnNameEntry entry;
  };

  // DocumentNameTable over the defined kinds.
  uint32_t entryCount() const override { return static_cast<uint32_t>(m_names.size()); }
  uint32_t entryFlags(uint32_t k) const override { return m_names[k]->record.flags; }
  const uft::Value& entryAttributeDefs(uint32_t k) const override { return m_names[k]->entry.value1; }
  // The index of a defined id in m_names, or -1.
  [[nodiscard]] int32_t indexOf(NameId id) const;

  std::vector<std::unique_ptr<OwnName>> m_names;
};

}  // namespace xda
