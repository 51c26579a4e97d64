#include "dom/korvel_store.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dom/attr_config.h"
#include "dom/string_compare_internal.h"
#include "dom/traversal.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/runtime.h"
#include "foundation/string.h"

namespace mdom {

namespace {

KorvelAttribute& tableRecord(KorvelStore& store, int32_t ref) {
  return store.attributes[ref];
}

KorvelOverflowAttribute& overflowRecord(KorvelStore& store, int32_t ref) {
  return store.overflow[static_cast<size_t>(ref & kKorvelOverflowIndexMask)];
}

constexpr int32_t kInitialCharacterPool = 1000;
constexpr int32_t kInitialMarkupPool = 2000;

// A table capacity grown by half, and to at least minimum. Tables are indexed
// by int32_t, so a capacity past INT32_MAX raises std::bad_alloc instead of
// wrapping.
int32_t grownCapacity(int32_t capacity, int32_t minimum) {
  size_t grown = uft::checkedSizeMul(static_cast<size_t>(capacity), 3) / 2;
  grown = std::max(grown, static_cast<size_t>(minimum));
  if (grown > static_cast<size_t>(INT32_MAX)) throw std::bad_alloc();
  return static_cast<int32_t>(grown);
}

// The qualified form a stored attribute name is compared by: that of a QName
// or string, or of the name of an AttrConfig; null for anything else. A string
// is its own form; a QName holds its form (no second struct look-up).
const uft::Value* storedQualifiedName(const uft::Value& name) {
  if (name.isString()) return &name;
  if (const uft::QName* qname = uft::QName::fromValue(name)) return &qname->qualifiedName();
  if (const AttrConfig* config = AttrConfig::fromValue(name)) {
    return storedQualifiedName(config->name);
  }
  return nullptr;
}

// Whether a stored attribute name (no integer) names the attribute whose
// qualified form is wanted.
bool namesAttribute(const uft::Value& stored, const uft::Value& wanted) {
  // The stored name itself first: an interned name is shared, so a match
  // is mostly the same string, found without any struct look-up.
  if (stored == wanted && stored.isString()) return true;
  const uft::Value* qualified = storedQualifiedName(stored);
  return qualified != nullptr && stringsEqual(*qualified, wanted);
}

}  // namespace

KorvelPool::KorvelPool(int32_t capacity)
    : m_bytes(static_cast<char*>(std::malloc(static_cast<size_t>(capacity)))),
      m_capacity(capacity) {
  if (m_bytes == nullptr) throw std::bad_alloc();
}

KorvelPool::~KorvelPool() { std::free(m_bytes); }

void KorvelPool::grow(int32_t count) {
  int64_t needed = int64_t{m_length} + count;
  int64_t grown = int64_t{m_capacity} * 3 / 2;
  if (needed >= grown) grown += count;
  if (grown > INT32_MAX) throw std::bad_alloc();
  char* bytes = static_cast<char*>(std::realloc(m_bytes, static_cast<size_t>(grown)));
  if (bytes == nullptr) throw std::bad_alloc();
  m_bytes = bytes;
  m_capacity = static_cast<int32_t>(grown);
}

const uft::Value* KorvelPropertyMap::find(const uft::Value& key) const {
  for (const auto& entry : m_entries) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

void KorvelPropertyMap::set(const uft::Value& key, const uft::Value& value) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->first != key) continue;
    if (value.isNull()) {
      // Take the entry out before its Values are released: a release may run
      // destructors that reach this map.
      auto entry = std::move(*it);
      m_entries.erase(it);
    } else {
      it->second = value;
    }
    return;
  }
  if (!value.isNull()) m_entries.emplace_back(key, value);
}

KorvelStore::KorvelStore(KorvelTraversal* ownerTraversal, uint32_t storeFlags)
    : owner(ownerTraversal),
      flags(storeFlags),
      characters(kInitialCharacterPool),
      markup(kInitialMarkupPool),
      documentName(uft::predefinedAtom(uft::atoms::k__document)),
      textName(uft::predefinedAtom(uft::atoms::k__text)),
      commentName(uft::predefinedAtom(uft::atoms::k__comment)) {
  order.assign(1, -1);
  detached.assign(1, -1);
  detached.reserve(static_cast<size_t>(m_detachedCapacity));
  attributes.append().owner = -1;
}

bool KorvelStore::ensureDocumentRecord() {
  if (nodeCount() > 0) return true;
  int32_t index = createRecord(kKorvelDocument, 0, -1, -1, documentName, true);
  record(index).flags = kChangedCreated;
  return true;
}

KorvelRecord& KorvelStore::newRecord(uint32_t typeWord, int32_t depth, int32_t dataRef,
                                     int32_t dataLength, const uft::Value& name, bool inOrder) {
  ++writeGeneration;
  int32_t index = nodeCount();
  int32_t position = inOrder ? orderLength : -1;
  KorvelRecord& added = records.append();
  added.typeWord = typeWord;
  added.depth = static_cast<int16_t>(depth);
  added.dataLength = static_cast<int16_t>(dataLength);
  added.orderPosition = position;
  added.nextSibling = -1;
  added.parent = -1;
  added.dataRef = dataRef;
  added.name = name;
  added.flags = 5;
  if (inOrder) {
    // The list keeps a -1 cell behind the last position.
    order[static_cast<size_t>(orderLength++)] = index;
    order.push_back(-1);
  }
  return added;
}

int32_t KorvelStore::copyRecord(int32_t index) {
  const KorvelRecord source = record(index);
  int32_t copy =
      createRecord(source.typeWord, 0, source.dataRef, source.dataLength, source.name, false);
  if (!source.isElement()) return copy;
  int32_t head = -1;
  for (int32_t ref = source.dataRef; ref != -1; ref = nextAttributeRef(index, ref)) {
    // Copies, not references: appending may move the attribute table.
    uft::Value name = attributeName(ref);
    if (name.isInt()) continue;
    uft::Value value = attributeValue(ref);
    int32_t added = appendAttribute(copy, name, value);
    if (head == -1) head = added;
  }
  KorvelRecord& target = record(copy);
  target.dataRef = head;
  target.dataLength = -1;
  return copy;
}

int32_t KorvelStore::appendAttribute(int32_t ownerIndex, const uft::Value& name,
                                     const uft::Value& value) {
  ++attributeGeneration;
  ++writeGeneration;
  int32_t count = attributes.size();
  if (count == INT32_MAX) throw std::bad_alloc();
  KorvelAttribute& added = attributes.append();
  added.owner = ownerIndex;
  added.name = name;
  added.value = value;
  return count;
}

int32_t KorvelStore::addOverflowAttribute(int32_t ownerIndex, const uft::Value& name,
                                          const uft::Value& value, int32_t next) {
  ++attributeGeneration;
  ++writeGeneration;
  int32_t count = static_cast<int32_t>(overflow.size());
  // The last free record is searched from the free end down: the records
  // passed are in use, so the free end comes down to the one found.
  int32_t freeIndex = overflowFreeEnd - 1;
  while (freeIndex >= 0 && overflow[static_cast<size_t>(freeIndex)].owner != -1) --freeIndex;
  overflowFreeEnd = std::max(freeIndex, 0);
  if (freeIndex >= 0) {
    overflow[static_cast<size_t>(freeIndex)] = KorvelOverflowAttribute{ownerIndex, name, value, next};
    return freeIndex;
  }
  if (count >= m_overflowCapacity) {
    m_overflowCapacity = grownCapacity(count, 20);
    overflow.reserve(static_cast<size_t>(m_overflowCapacity));
  }
  overflow.push_back(KorvelOverflowAttribute{ownerIndex, name, value, next});
  return count;
}

const uft::Value& KorvelStore::attributeName(int32_t ref) const {
  if (ref & kKorvelOverflowRef)
    return overflow[static_cast<size_t>(ref & kKorvelOverflowIndexMask)].name;
  return attributes[ref].name;
}

const uft::Value& KorvelStore::attributeValue(int32_t ref) const {
  if (ref & kKorvelOverflowRef)
    return overflow[static_cast<size_t>(ref & kKorvelOverflowIndexMask)].value;
  return attributes[ref].value;
}

int32_t KorvelStore::attributeOwner(int32_t ref) const {
  if (ref & kKorvelOverflowRef) {
    size_t index = static_cast<size_t>(ref & kKorvelOverflowIndexMask);
    int32_t owner = index < overflow.size() ? overflow[index].owner : -1;
    return owner == kKorvelNoOwnerElement ? -1 : owner;
  }
  return static_cast<uint32_t>(ref) < static_cast<uint32_t>(attributes.size())
             ? attributes[ref].owner
             : -1;
}

int32_t KorvelStore::nextAttributeRef(int32_t element, int32_t ref) const {
  int32_t next;
  if (ref & kKorvelOverflowRef) {
    next = overflow[static_cast<size_t>(ref & kKorvelOverflowIndexMask)].next;
  } else {
    next = ref + 1;
  }
  if (next == -1) return -1;
  return attributeOwner(next) == element ? next : -1;
}

int32_t KorvelStore::findAttribute(int32_t element, const uft::Value& name) const {
  const KorvelRecord& owner = record(element);
  if (!owner.isElement()) return -1;
  // A QName is looked up by its qualified form (canonical prefix, not the
  // prefix it was written with), the form stored names are compared by. A
  // string or QName gives that form without a copy; anything else its string.
  uft::Value converted;
  const uft::Value* wanted = &converted;
  if (name.isString()) {
    wanted = &name;
  } else if (const uft::QName* qname = uft::QName::fromValue(name)) {
    wanted = &qname->qualifiedName();
  } else if (!name.isInt()) {
    converted = name.toString();
  }
  for (int32_t ref = owner.dataRef; ref != -1 && attributeOwner(ref) == element;
       ref = nextAttributeRef(element, ref)) {
    const uft::Value& stored = attributeName(ref);
    if (name.isInt() || stored.isInt()) {
      if (stored == name) return ref;
      continue;
    }
    if (namesAttribute(stored, *wanted)) return ref;
  }
  return -1;
}

int32_t KorvelStore::findAttributeByConfigName(int32_t element, const uft::Value& name) const {
  return findConfigured(element, name, false);
}

int32_t KorvelStore::findAttributeByConfigOrName(int32_t element, const uft::Value& config) const {
  return findConfigured(element, config, true);
}

int32_t KorvelStore::findConfigured(int32_t element, const uft::Value& name, bool orByName) const {
  const KorvelRecord& owner = record(element);
  if (!owner.isElement()) return -1;
  const uft::Value* wanted = storedQualifiedName(name);
  if (wanted == nullptr) return -1;
  int32_t named = -1;
  for (int32_t ref = owner.dataRef; ref != -1 && attributeOwner(ref) == element;
       ref = nextAttributeRef(element, ref)) {
    const uft::Value& stored = attributeName(ref);
    const AttrConfig* config = AttrConfig::fromValue(stored);
    if (config != nullptr && uft::QName::qualifiedName(config->name) == *wanted) return ref;
    if (orByName && named == -1 && !stored.isInt() && namesAttribute(stored, *wanted)) named = ref;
  }
  return named;
}

uft::Value KorvelStore::characterString(int32_t offset) const {
  return uft::String::fromCString(characters.at(offset));
}

uft::Value KorvelStore::markupString(int32_t offset) const {
  return uft::String::fromCString(markup.at(offset));
}

int32_t KorvelStore::previousSibling(int32_t index) {
  int32_t count = nodeCount();
  if (previousSiblings.empty() || previousSiblingsBuiltFor != count) {
    previousSiblings.assign(static_cast<size_t>(count), -1);
    for (int32_t j = 0; j < count; ++j) {
      int32_t next = record(j).nextSibling;
      if (next >= 0) previousSiblings[static_cast<size_t>(next)] = j;
    }
    previousSiblingsBuiltFor = count;
  }
  return previousSiblings[static_cast<size_t>(index)];
}

void KorvelStore::unlinkSibling(int32_t index) {
  ++writeGeneration;
  int32_t previous = previousSibling(index);
  if (previous >= 0 && record(previous).nextSibling == index)
    record(previous).nextSibling = record(index).nextSibling;
  record(index).nextSibling = -1;
}

void KorvelStore::appendDetachedCell(int32_t value) {
  if (detachedLength + 1 >= m_detachedCapacity) {
    m_detachedCapacity = grownCapacity(m_detachedCapacity, 0);
    detached.reserve(static_cast<size_t>(m_detachedCapacity) + 1);
  }
  detached[static_cast<size_t>(detachedLength++)] = value;
  if (static_cast<size_t>(detachedLength) >= detached.size()) detached.push_back(-1);
  detached[static_cast<size_t>(detachedLength)] = -1;
}

void KorvelStore::detachedChangedFrom(int32_t groupCell) {
  ++detachedGeneration;
  if (groupCell >= detachedIndexedEnd) return;
  // The places at or after the change may move: they are found again.
  for (int32_t cell = groupCell; cell < detachedIndexedEnd; ++cell) {
    int32_t entry = detached[static_cast<size_t>(cell)];
    if (entry < 0 || static_cast<size_t>(entry) >= detachedPlaces.size()) continue;
    KorvelGroupPlace& place = detachedPlaces[static_cast<size_t>(entry)];
    if (place.cell >= 0 && place.cell + place.offset == cell) place = KorvelGroupPlace{};
  }
  detachedIndexedEnd = groupCell;
}

void KorvelStore::addAttribute(int32_t element, const uft::Value& name, const uft::Value& value) {
  bool tailRunHolds = m_tailRun.generation == attributeGeneration;
  ++attributeGeneration;
  ++writeGeneration;
  if (!record(element).isElement()) return;
  int32_t head = record(element).dataRef;
  int32_t count = attributes.size();
  if (head == -1 || head == count) {
    int32_t added = appendAttribute(element, name, value);
    if (head == -1) record(element).dataRef = added;
    return;
  }
  if (!(head & kKorvelOverflowRef) && head < count && attributeOwner(head) == element) {
    // The parser adds an element's attributes one by one behind its run:
    // the run that was last extended at the table's end, with nothing moved
    // or freed since, is known to end there without walking it.
    if (tailRunHolds && m_tailRun.element == element && m_tailRun.head == head) {
      appendToTailRun(element, head, name, value);
      return;
    }
    int32_t r = head;
    while (r < count && tableRecord(*this, r).owner == element) ++r;
    if (r == count) {
      appendToTailRun(element, head, name, value);
      return;
    }
    if (tableRecord(*this, r).owner == -1) {
      tableRecord(*this, r) = KorvelAttribute{element, name, value};
      return;
    }
  }
  int32_t added = addOverflowAttribute(element, name, value, head);
  record(element).dataRef = added | kKorvelOverflowRef;
}

void KorvelStore::appendToTailRun(int32_t element, int32_t head, const uft::Value& name,
                                  const uft::Value& value) {
  appendAttribute(element, name, value);
  m_tailRun = TailRun{element, head, attributeGeneration};
}

void KorvelStore::removeAttribute(int32_t element, int32_t ref) {
  ++attributeGeneration;
  ++writeGeneration;
  int32_t head = record(element).dataRef;
  if (head == -1 || attributeOwner(ref) != element) return;
  if (ref & kKorvelOverflowRef) {
    KorvelOverflowAttribute& removed = overflowRecord(*this, ref);
    int32_t next = removed.next;
    removed = KorvelOverflowAttribute{-1, uft::Value(), uft::Value(), -1};
    overflowFreeEnd = std::max(overflowFreeEnd, (ref & kKorvelOverflowIndexMask) + 1);
    if (head == ref) {
      record(element).dataRef = next;
      return;
    }
    for (int32_t at = head; at & kKorvelOverflowRef; at = overflowRecord(*this, at).next) {
      if (overflowRecord(*this, at).next == ref) {
        overflowRecord(*this, at).next = next;
        break;
      }
    }
    return;
  }
  if (ref == head) {
    // The run now starts one record later; the record it leaves is free for
    // the run before it to grow into.
    record(element).dataRef = attributeOwner(ref + 1) == element ? ref + 1 : -1;
    tableRecord(*this, ref) = KorvelAttribute{-1, uft::Value(), uft::Value()};
    return;
  }
  // The rest of the run moves down; the free record ends up behind it.
  int32_t count = attributes.size();
  int32_t r = ref;
  for (; r + 1 < count && tableRecord(*this, r + 1).owner == element; ++r)
    tableRecord(*this, r) = std::move(tableRecord(*this, r + 1));
  tableRecord(*this, r) = KorvelAttribute{-1, uft::Value(), uft::Value()};
  if (attributeOwner(ref) == element) return;
  // The run is empty now: the overflow chain that led into it ends.
  for (int32_t at = head; at & kKorvelOverflowRef; at = overflowRecord(*this, at).next) {
    if (overflowRecord(*this, at).next == ref) {
      overflowRecord(*this, at).next = -1;
      break;
    }
  }
}

}  // namespace mdom
