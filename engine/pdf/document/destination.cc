#include "pdf/document/destination.h"

#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace empdf {

namespace {

using quorrin::raiseMalformedData;
using quorrin::pdf::store::Array;
using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Object;
using quorrin::pdf::store::ObjectType;
using quorrin::pdf::store::Reference;
using quorrin::pdf::store::Slot;

constexpr int kMaxParentLevels = 999;

bool referenceOf(const Slot* slot, Reference& reference) {
  if (slot->type != ObjectType::kReference) return false;
  reference = *reinterpret_cast<const Reference*>(slot->value);
  return true;
}

// The value a name or string stands for among the named destinations.
Object namedDestination(quorrin::pdf::store::Store& store, std::string_view key) {
  Dictionary root = store.trailer().getDictionary("Root");
  if (std::optional<Dictionary> dests = root.getOptionalDictionary("Dests")) {
    Object found = dests->get(key);
    if (!found.isNull()) return found;
  }
  std::optional<Dictionary> names = root.getOptionalDictionary("Names");
  if (!names) return Object();
  std::optional<Dictionary> tree = names->getOptionalDictionary("Dests");
  return tree ? quorrin::pdf::store::lookupNameTree(*tree, key) : Object();
}

}  // namespace

Object outlineItemDestination(const Dictionary& item) {
  Object dest = item.get("Dest");
  if (!dest.isNull()) return dest;
  Object action = item.get("A");
  if (!action.is(ObjectType::kDictionary)) return Object();
  Dictionary goTo(action);
  if (!goTo.get("S").isName("GoTo")) return Object();
  return goTo.get("D");
}

Object explicitDestination(quorrin::pdf::store::Store& store, const Object& destination) {
  Object value = destination;
  if (value.is(ObjectType::kName) || value.is(ObjectType::kString)) value = namedDestination(store, value.text());
  // A named destination may be a dictionary whose "D" is the array.
  if (value.is(ObjectType::kDictionary)) value = Dictionary(value).get("D");
  if (value.isNull()) return value;
  if (!value.is(ObjectType::kArray)) raiseMalformedData();
  return value;
}

int32_t destinationPage(quorrin::pdf::store::Store& store, const Object& destination) {
  Array array(destination);
  if (array.count() == 0) raiseMalformedData();
  const Slot* first = array.slotAt(0);
  int32_t page = -1;
  Reference reference{};
  if (referenceOf(first, reference)) {
    page = pageIndexByTreeWalk(store, reference);
  } else if (first->type == ObjectType::kInteger) {
    page = quorrin::pdf::store::slotInteger(*first);
  } else {
    raiseMalformedData();
  }
  return page >= 0 && page < store.pageCount() ? page : -1;
}

int32_t pageIndexByTreeWalk(quorrin::pdf::store::Store& store, Reference page) {
  Reference node = page;
  Dictionary current(store.resolveReference(page));
  int64_t index = 0;
  for (int level = 0;; ++level) {
    const Slot* parentSlot = current.findSlot("Parent");
    if (parentSlot->type == ObjectType::kNull) break;
    Reference parent{};
    if (level >= kMaxParentLevels || !referenceOf(parentSlot, parent)) raiseMalformedData();
    Dictionary parentNode(store.resolveReference(parent));
    Array kids = parentNode.getArray("Kids");
    bool found = false;
    for (uint32_t i = 0; i < kids.count() && !found; ++i) {
      Reference kid{};
      if (referenceOf(kids.slotAt(i), kid) && kid == node) {
        found = true;
        break;
      }
      Object count = Dictionary(kids.get(i)).get("Count");
      index += count.isNull() ? 1 : count.integerValue();
    }
    if (!found || index > INT32_MAX) raiseMalformedData();
    node = parent;
    current = parentNode;
  }
  return static_cast<int32_t>(index);
}

}  // namespace empdf
