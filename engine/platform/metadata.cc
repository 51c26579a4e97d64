/*
 * Keeps document metadata as two kinds of struct value: entries, and a record that is a Dict from
 * entry name to entries. Each kind has a descriptor whose callbacks destroy, copy and print the
 * payload. Entry names are interned on the way in, and lookups by platform name intern theirs too,
 * so both sides meet on the same atom. Entries go in through addEntry and come out as a Value, as
 * a counted item or as a plain string.
 */
#include "platform/metadata.h"

#include <new>

#include "foundation/dict.h"
#include "foundation/qname.h"
#include "foundation/runtime.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/vector.h"

namespace meta {
namespace {

// A string becomes its atom; a QName (or null) stays itself.
uft::Value atomize(const uft::Value& name) {
  return name.isString() ? uft::Runtime::instance()->intern(name) : name;
}

void destroyEntry(const uft::StructDescriptor*, void* payload) {
  static_cast<Entry*>(payload)->~Entry();
}

void copyEntry(const uft::StructDescriptor*, void* destination, const void* source) {
  // The destination is raw memory, so the copy is constructed in place, not assigned.
  new (destination) Entry(*static_cast<const Entry*>(source));
}

uft::Value entryToString(const uft::StructDescriptor*, void* payload) {
  return static_cast<Entry*>(payload)->value().toString();
}

const uft::StructDescriptor kEntryDescriptor = {
    sizeof(Entry), "meta::Entry", destroyEntry, copyEntry, entryToString,
    uft::StructDescriptor::defaultQuery, uft::StructDescriptor::defaultWeakSlot, nullptr, 0};

void destroyRecord(const uft::StructDescriptor*, void* payload) {
  uft::Dict::destroy(static_cast<uft::DictPayload*>(payload));
}

void copyRecord(const uft::StructDescriptor*, void* destination, const void* source) {
  uft::Dict::copy(static_cast<uft::DictPayload*>(destination),
                  static_cast<const uft::DictPayload*>(source));
}

uft::Value recordToString(const uft::StructDescriptor*, void* payload) {
  return uft::Dict::toString(static_cast<uft::DictPayload*>(payload));
}

// The payload is a bare DictPayload, so the callbacks hand it straight to Dict's own functions.
constexpr uft::StructDescriptor kRecordDescriptor = {
    sizeof(uft::DictPayload), "meta::Metadata", destroyRecord, copyRecord, recordToString,
    uft::StructDescriptor::defaultQuery, uft::StructDescriptor::defaultWeakSlot, nullptr, 0};

// Does no type check: the record must come from Metadata::create.
uft::DictPayload* recordPayload(const uft::Value& record) {
  return static_cast<uft::DictPayload*>(record.payload());
}

}  // namespace

// --- Entry ---

Entry::Entry(const uft::Value& name, const uft::Value& value, const uft::Value& attributes)
    : m_name(atomize(name)), m_value(value), m_attributes(attributes) {}

Entry::~Entry() {
  m_attributes.release();
  m_value.release();
  m_name.release();
}

const uft::StructDescriptor* Entry::descriptor() { return &kEntryDescriptor; }

uft::Value Entry::create(const uft::Value& name, const uft::Value& value) {
  return create(name, value, uft::Dict::empty());
}

uft::Value Entry::create(const uft::Value& name, const uft::Value& value,
                         const uft::Value& attributes) {
  uft::Value entry;
  // The block is allocated through the local Value, and the Entry is constructed right at its
  // start, so fromValue can cast the payload pointer back to an Entry.
  new (entry.allocStruct(descriptor())) Entry(name, value, attributes);
  return entry;
}

Entry* Entry::fromValue(const uft::Value& entry) {
  return entry.isStructOf(descriptor()) ? static_cast<Entry*>(entry.payload()) : nullptr;
}

uft::Value Entry::getAttribute(const uft::Value& namespaceURI, const uft::Value& localName) const {
  uft::Value key;
  // A null and an empty namespace mean the same here, and the key is then the bare atom of the
  // local name.
  if (namespaceURI.isNull() || (namespaceURI.isString() && uft::String::length(namespaceURI) == 0)) {
    key = atomize(localName);
  } else {
    key = uft::QName::qualifiedName(uft::QName::create(namespaceURI, uft::Value(), localName));
  }
  const uft::Value* found = uft::Dict::find(m_attributes, key);
  // A key stored with a null value reads the same as a missing key.
  if (found == nullptr || found->isNull()) return uft::Value();
  return found->toString();
}

// The count belongs to the struct block, so this is valid only for an Entry that lives in one, as
// create makes it, not for one built on the stack.
void Entry::addRef() { uft::Value::addRefPayload(this); }

void Entry::release() { uft::Value::releasePayload(this); }

dp::String Entry::getValue() { return dp::String::fromUftString(m_value.toStringKeepNull()); }

dp::String Entry::getAttribute(const dp::String& namespaceURI, const dp::String& localName) {
  return dp::String::fromUftString(getAttribute(dp::String::uftStringValue(namespaceURI),
                                                dp::String::uftStringValue(localName)));
}

// --- Metadata ---

const uft::StructDescriptor* Metadata::descriptor() { return &kRecordDescriptor; }

uft::Value Metadata::create() {
  uft::Value record;
  uft::Dict::init(static_cast<uft::DictPayload*>(record.allocStruct(descriptor())), 1);
  return record;
}

// A slot changes form as entries of one name arrive: null at first, then the first entry itself,
// then a Vector of two, then the same Vector with the third appended. Values that are not entries
// are dropped, so the readers can take a slot that is not a Vector as one entry.
void Metadata::addEntry(const uft::Value& record, const uft::Value& entry) {
  const Entry* payload = Entry::fromValue(entry);
  if (payload == nullptr) return;
  uft::Value* slot =
      uft::Dict::lookup(recordPayload(record), payload->name(), uft::kLookupFindOrInsert);
  if (slot->isNull()) {
    *slot = entry;
  } else if (uft::Vector::isVector(*slot)) {
    uft::Vector::append(*slot, entry);
  } else {
    *slot = uft::Vector::pair(*slot, entry);
  }
}

uint32_t Metadata::count(const uft::Value& record, const uft::Value& name) {
  // The name is used as given, so it must already be in the form entries are stored under, an atom
  // or a QName.
  const uft::Value* slot = uft::Dict::lookup(recordPayload(record), name, uft::kLookupFind);
  if (slot == nullptr) return 0;
  return uft::Vector::isVector(*slot) ? uft::Vector::length(*slot) : 1;
}

uft::Value Metadata::getValue(const uft::Value& record, const uft::Value& name, uint32_t index) {
  const uft::Value* slot = uft::Dict::lookup(recordPayload(record), name, uft::kLookupFind);
  if (slot == nullptr) return uft::Value();
  if (uft::Vector::isVector(*slot)) {
    // With two entries, indexes 0 and 1 answer and 2 gives null; the bound is tested before the
    // element is read.
    return index < uft::Vector::length(*slot) ? *uft::Vector::at(*slot, index) : uft::Value();
  }
  return index == 0 ? *slot : uft::Value();
}

dpdoc::MetadataItem* Metadata::getEntry(const uft::Value& record, const dp::String& name,
                                        uint32_t index) {
  uft::Value entry = getValue(record, atomize(dp::String::uftString(name)), index);
  Entry* payload = Entry::fromValue(entry);
  // The local Value gives up its reference on return, so the caller's own is taken before that.
  if (payload != nullptr) payload->addRef();
  return payload;
}

dp::String Metadata::getEntryValue(const uft::Value& record, const dp::String& name,
                                   uint32_t index) {
  // No reference is taken here: the temporary Value is gone after this statement, and the record's
  // hold on the entry keeps the payload alive for the read below.
  Entry* payload = Entry::fromValue(getValue(record, atomize(dp::String::uftString(name)), index));
  return payload != nullptr ? payload->getValue() : dp::String();
}

}  // namespace meta
