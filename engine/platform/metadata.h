#pragma once

#include <cstdint>

#include "foundation/value.h"
#include "platform/data_string.h"
#include "platform/interface.h"

namespace uft {
struct StructDescriptor;
}

namespace dpdoc {

// One metadata item of a document, as the binding reads it. Reference
// counted: getEntry hands out one reference, which the caller releases.
class MetadataItem : public dp::Interface {
 public:
  [[nodiscard]] int interfaceId() const final { return dp::kInterfaceMetadataItem; }

  virtual void addRef() = 0;
  virtual void release() = 0;
  // The item's value; the null string when it has none.
  [[nodiscard]] virtual dp::String getValue() = 0;
  // The string form of an attribute of the item's element (namespace null or
  // empty for an attribute without one); the null string when absent.
  [[nodiscard]] virtual dp::String getAttribute(const dp::String& namespaceURI,
                                                const dp::String& localName) = 0;
};

}  // namespace dpdoc

namespace meta {

// The "meta::Entry" struct value: a metadata item's name (an atom or a
// QName), its value (in practice a string) and the attributes of the element
// it came from (a Dict from attribute key to value). The payload is the
// MetadataItem object itself; addRef and release count the struct block. An
// entry never changes once made.
class Entry final : public dpdoc::MetadataItem {
 public:
  // A new entry; the name is interned (a QName stays itself). Without
  // attributes the entry shares the one empty Dict.
  [[nodiscard]] static uft::Value create(const uft::Value& name, const uft::Value& value);
  [[nodiscard]] static uft::Value create(const uft::Value& name, const uft::Value& value,
                                         const uft::Value& attributes);
  // The payload of an entry value, else null.
  [[nodiscard]] static Entry* fromValue(const uft::Value& entry);
  static const uft::StructDescriptor* descriptor();

  // The string form of the attribute (namespaceURI null or empty: the atom
  // of the local name; else the qualified form of that QName), or null.
  [[nodiscard]] uft::Value getAttribute(const uft::Value& namespaceURI,
                                        const uft::Value& localName) const;

  const uft::Value& name() const { return m_name; }
  const uft::Value& value() const { return m_value; }
  const uft::Value& attributes() const { return m_attributes; }

  void addRef() override;
  void release() override;
  [[nodiscard]] dp::String getValue() override;
  [[nodiscard]] dp::String getAttribute(const dp::String& namespaceURI,
                                        const dp::String& localName) override;

  Entry(const uft::Value& name, const uft::Value& value, const uft::Value& attributes);
  Entry(const Entry& other) = default;
  ~Entry() override;

 private:
  uft::Value m_name;
  uft::Value m_value;
  uft::Value m_attributes;
};

// The "meta::Metadata" struct value: a Dict from entry name to one entry, or
// to a Vector of the entries added under that name, in order of addition.
// Lookups take the record value; an absent name or index gives null.
class Metadata {
 public:
  // A new, empty record.
  [[nodiscard]] static uft::Value create();
  static const uft::StructDescriptor* descriptor();

  // Stores the entry under its own name.
  static void addEntry(const uft::Value& record, const uft::Value& entry);
  // How many entries are stored under the name.
  [[nodiscard]] static uint32_t count(const uft::Value& record, const uft::Value& name);
  // The index-th entry under the name.
  [[nodiscard]] static uft::Value getValue(const uft::Value& record, const uft::Value& name,
                                           uint32_t index);
  // The same by a platform name (interned first): the entry's item with one
  // reference for the caller, or null.
  [[nodiscard]] static dpdoc::MetadataItem* getEntry(const uft::Value& record,
                                                     const dp::String& name, uint32_t index);
  // The entry's value, or the null string.
  [[nodiscard]] static dp::String getEntryValue(const uft::Value& record, const dp::String& name,
                                                uint32_t index);
};

}  // namespace meta
