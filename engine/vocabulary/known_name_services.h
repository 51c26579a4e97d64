#pragma once

#include <cstdint>

#include "foundation/value.h"
#include "vocabulary/known_name_table.h"

namespace mdom {
class DOM;
}

namespace xda {

// The names a document has beyond the known-name table: entry k is the name
// of index 476 + k (id ((476 + k) << 8) | 1). The DOM that keeps such names
// implements it.
class DocumentNameTable {
 public:
  virtual ~DocumentNameTable() = default;
  [[nodiscard]] virtual uint32_t entryCount() const = 0;
  // The entry's flag word (NameFlags bits).
  [[nodiscard]] virtual uint32_t entryFlags(uint32_t k) const = 0;
  // The entry's attribute Dict (attribute qualified name to configuration),
  // or null.
  [[nodiscard]] virtual const uft::Value& entryAttributeDefs(uint32_t k) const = 0;
};

// Makes dom answer the known names' ids for elements of those names and use
// their attribute Dicts, filling the table's Dicts first (once per process).
// Called on every DOM the engine builds from XML before the DOM is read;
// documents on several threads may register at once (they take turns).
void registerKnownNames(mdom::DOM& dom);

// The qualified name of a known-name id (a new reference), or null for any
// other id.
[[nodiscard]] uft::Value nameOfId(NameId id);

// The configuration of attribute attributeName (a name Value) on elements
// of name id: the record's own definitions first, then its common ones; for
// a document's own name, that entry's Dict, then the common Dict of its
// flags. Null when there is none, when id is no element id, or when a
// document id lies beyond documentNames (or documentNames is null). A new
// reference.
[[nodiscard]] uft::Value attributeConfigFor(const DocumentNameTable* documentNames, NameId id,
                                            const uft::Value& attributeName);

// The shared common-attribute Dict of a flag word: "id" and "xda:chunks",
// and with kPropertyAttributes every style property as well. A new
// reference.
[[nodiscard]] uft::Value commonAttributeDefsFor(uint32_t flags);

// The configuration of a style property by its name (plain or qualified
// form), or null. A new reference.
[[nodiscard]] uft::Value propertyConfigForName(const uft::Value& name);

// The XPath step (descendant-or-self) that finds processing instructions and
// the elements with shared handlers; made once. No reference added.
[[nodiscard]] const uft::Value& staticNameSetStep();
// Whether the step's node test accepts nodes of type (a node type or name id).
[[nodiscard]] bool isStaticNameSetType(int32_t type);

// Word index of the per-mode table: 1 for the display-class modes 9 to 12,
// 0 for every other index.
[[nodiscard]] uint32_t staticWordAt(int32_t index);

// The entry index of a document name id in documentNames, or -1 when the id
// is no document name id or lies beyond the table.
[[nodiscard]] int32_t documentNameIndex(NameId id, const DocumentNameTable* documentNames);

}  // namespace xda
