/*
 * Collects distinct error strings in one list, and presents several such lists as a single one. A
 * group reaches its lists through wrapper values whose struct callbacks keep the reference counts
 * right as values are copied and destroyed. Replacing the list inside a wrapper therefore changes
 * what the group reads without touching its order. Duplicates are dropped within one list only; a
 * string present in two lists of a group counts twice.
 */
#include "platform/error_list.h"

#include "foundation/dict.h"
#include "foundation/runtime.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/vector.h"

namespace {

constexpr uint32_t kInitialCapacity = 10;

// Holds a list for the time of one call.
class ListReference {
 public:
  explicit ListReference(dp::ErrorList* list) : m_list(list) {
    if (m_list != nullptr) m_list->addRef();
  }
  ~ListReference() {
    if (m_list != nullptr) m_list->release();
  }
  ListReference(const ListReference&) = delete;
  ListReference& operator=(const ListReference&) = delete;
  dp::ErrorList* get() const { return m_list; }
  dp::ErrorList* operator->() const { return m_list; }
  explicit operator bool() const { return m_list != nullptr; }

 private:
  dp::ErrorList* m_list;
};

// --- ErrorListWrapper ---

void destroyWrapper(const uft::StructDescriptor*, void* payload) {
  auto* slot = static_cast<dp::ErrorList**>(payload);
  // The slot is emptied before the release, so code reached from there finds no list in it.
  dp::ErrorList* list = *slot;
  *slot = nullptr;
  if (list != nullptr) list->release();
}

// The copy takes its own reference, matched later by destroyWrapper. The destination is
// overwritten without a release, so it must not hold a reference yet.
void copyWrapper(const uft::StructDescriptor*, void* destination, const void* source) {
  dp::ErrorList* list = *static_cast<dp::ErrorList* const*>(source);
  if (list != nullptr) list->addRef();
  *static_cast<dp::ErrorList**>(destination) = list;
}

uft::Value wrapperToString(const uft::StructDescriptor*, void*) {
  return uft::String::fromCString("");
}

constexpr uft::StructDescriptor kWrapperDescriptor = {
    sizeof(dp::ErrorList*), "ErrorListWrapper", destroyWrapper, copyWrapper, wrapperToString,
    uft::StructDescriptor::defaultQuery, uft::StructDescriptor::defaultWeakSlot, nullptr, 0};

dp::ErrorList** wrapperSlot(const uft::Value& wrapper) {
  return static_cast<dp::ErrorList**>(wrapper.payload());
}

}  // namespace

const uft::StructDescriptor* ErrorListWrapper::descriptor() { return &kWrapperDescriptor; }

uft::Value ErrorListWrapper::create(dp::ErrorList* list) {
  // This is the reference that destroyWrapper or setList gives back.
  if (list != nullptr) list->addRef();
  uft::Value wrapper;
  *static_cast<dp::ErrorList**>(wrapper.allocStruct(descriptor())) = list;
  return wrapper;
}

dp::ErrorList* ErrorListWrapper::list(const uft::Value& wrapper) {
  return wrapper.isStructOf(descriptor()) ? *wrapperSlot(wrapper) : nullptr;
}

void ErrorListWrapper::setList(const uft::Value& wrapper, dp::ErrorList* list) {
  if (!wrapper.isStructOf(descriptor())) return;
  // The new reference comes before the old one is dropped. Setting the same list with count 1 goes
  // 1, 2, 1; the other order would reach 0 and delete it.
  if (list != nullptr) list->addRef();
  dp::ErrorList* old = *wrapperSlot(wrapper);
  *wrapperSlot(wrapper) = list;
  if (old != nullptr) old->release();
}

// --- ErrorList ---

ErrorList::ErrorList()
    : m_codes(uft::Dict::create(kInitialCapacity)), m_order(uft::Vector::create(0, kInitialCapacity)) {}

ErrorList::~ErrorList() = default;

bool ErrorList::addError(const dp::String& code) { return addErrorValue(dp::String::uftString(code)); }

// Interning gives equal strings one atom, so the Dict finds a repeat whatever value carried it.
// Adding "E_IO_NOT_DATA_URL" twice leaves one entry and m_errors at 1, since the repeat returns
// before the counting.
bool ErrorList::addErrorValue(const uft::Value& code) {
  if (!code.isString()) return false;
  uft::Value atom = uft::Runtime::instance()->intern(code);
  if (uft::Dict::find(m_codes, atom) != nullptr) return false;
  // An empty string has no first character to read; it is stored but raises no severity count,
  // like strings starting with "M" or another letter.
  switch (uft::String::length(atom) == 0 ? '\0' : uft::String::data(atom)[0]) {
    case 'F': ++m_fatals; break;
    case 'E': ++m_errors; break;
    case 'W': ++m_warnings; break;
    default: break;
  }
  // The Dict and the Vector must gain the same atom together: one detects duplicates, the other
  // gives the order and the count.
  uft::Dict::lookup(m_codes, atom, uft::kLookupFindOrInsert);
  uft::Vector::append(m_order, atom);
  return true;
}

uint32_t ErrorList::count() { return uft::Vector::length(m_order); }

dp::String ErrorList::item(uint32_t index) {
  if (index >= count()) return dp::String();
  return dp::String::fromUftString(*uft::Vector::at(m_order, index));
}

void ErrorList::clear() {
  // Codes, order and counters are reset together; a code left in the Dict would be refused when
  // added again.
  m_codes = uft::Dict::create(kInitialCapacity);
  m_order = uft::Vector::create(0, kInitialCapacity);
  m_warnings = 0;
  m_errors = 0;
  m_fatals = 0;
}

// --- ErrorListGroup ---

ErrorListGroup::ErrorListGroup()
    : m_main(new ::ErrorList), m_lists(uft::Vector::create(0, kInitialCapacity)) {
  // The main list ends up with two references, one for m_main and one in its wrapper, so addError
  // can use m_main directly.
  m_main->addRef();
  uft::Vector::append(m_lists, ErrorListWrapper::create(m_main));
}

ErrorListGroup::~ErrorListGroup() {
  // Drops the group's hold on the wrappers first; the reference in m_main keeps the main list
  // valid until the next line.
  m_lists.release();
  m_main->release();
}

bool ErrorListGroup::addError(const dp::String& code) { return m_main->addError(code); }

uft::Value ErrorListGroup::addList(dp::ErrorList* list) {
  uft::Value wrapper = ErrorListWrapper::create(list);
  uft::Vector::append(m_lists, wrapper);
  return wrapper;
}

void ErrorListGroup::removeList(const uft::Value& wrapper) {
  int32_t index = uft::Vector::indexOf(m_lists, wrapper);
  if (index >= 0) uft::Vector::removeAt(m_lists, static_cast<uint32_t>(index));
}

// The wrapper value stays the same, so the caller can still name it in removeList or replaceList.
// A wrapper without a list receives an empty snapshot.
void ErrorListGroup::copyList(const uft::Value& wrapper) {
  ListReference source(ErrorListWrapper::list(wrapper));
  auto* snapshot = new ::ErrorList;
  // The creator's reference guards the snapshot until the wrapper has its own; the count goes 1, 2
  // in setList, then 1 after the release.
  snapshot->addRef();
  if (source) {
    for (uint32_t i = 0; i < source->count(); ++i) snapshot->addError(source->item(i));
  }
  ErrorListWrapper::setList(wrapper, snapshot);
  snapshot->release();
}

void ErrorListGroup::replaceList(const uft::Value& wrapper, dp::ErrorList* list) {
  ErrorListWrapper::setList(wrapper, list);
}

uint32_t ErrorListGroup::count() {
  uint32_t total = 0;
  for (uint32_t i = 0; i < uft::Vector::length(m_lists); ++i) {
    ListReference list(ErrorListWrapper::list(*uft::Vector::at(m_lists, i)));
    if (list) total += list->count();
  }
  return total;
}

// Each list passed over takes its count off the index. With lists of 3 and 2 strings, index 4
// becomes 1 and picks the second string of the second list; index 5 runs past both and gives the
// null string.
dp::String ErrorListGroup::item(uint32_t index) {
  for (uint32_t i = 0; i < uft::Vector::length(m_lists); ++i) {
    ListReference list(ErrorListWrapper::list(*uft::Vector::at(m_lists, i)));
    if (!list) continue;
    uint32_t n = list->count();
    if (index < n) return dp::String::fromUftString(dp::String::uftString(list->item(index)));
    index -= n;
  }
  return dp::String();
}

bool ErrorListGroup::anyList(bool (dp::ErrorList::*test)()) {
  for (uint32_t i = 0; i < uft::Vector::length(m_lists); ++i) {
    ListReference list(ErrorListWrapper::list(*uft::Vector::at(m_lists, i)));
    if (list && (list.get()->*test)()) return true;
  }
  return false;
}

bool ErrorListGroup::hasFatal() { return anyList(&dp::ErrorList::hasFatal); }
bool ErrorListGroup::hasErrors() { return anyList(&dp::ErrorList::hasErrors); }
bool ErrorListGroup::hasWarnings() { return anyList(&dp::ErrorList::hasWarnings); }

// Added lists are emptied themselves, so their other holders see them empty too.
void ErrorListGroup::clear() {
  for (uint32_t i = 0; i < uft::Vector::length(m_lists); ++i) {
    ListReference list(ErrorListWrapper::list(*uft::Vector::at(m_lists, i)));
    if (list) list->clear();
  }
}
