#include <algorithm>
#include <cstring>
#include <vector>

#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::store {

namespace {

constexpr int kMaxInheritance = 999;
// Deepest page tree and name tree a walk descends.
constexpr int kMaxTreeDepth = 256;

// The number of pages under a page-tree node: its "Count" for "Pages" nodes.
int32_t kidCount(const Dictionary& kid) {
  if (kid.get("Type").isName("Pages")) {
    Object count = kid.get("Count");
    return count.is(ObjectType::kInteger) ? std::max(0, count.integerValue()) : 0;
  }
  return 1;
}

bool sameObject(const Object& a, const Object& b) {
  return a.slot() == b.slot() && a.heap() == b.heap();
}

// Unsigned byte order; a prefix orders first.
int compareKeys(std::string_view a, std::string_view b) {
  size_t common = std::min(a.size(), b.size());
  int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (order != 0) return order;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

Object lookupNameTreeAt(const Dictionary& node, std::string_view key, int depth) {
  if (depth >= kMaxTreeDepth) raiseMalformedData();
  Object names = node.get("Names");
  if (!names.isNull()) {
    Array pairs(names);
    Object found;
    bool have = false;
    for (uint32_t i = 0; i < pairs.count(); i += 2) {
      Object candidate = pairs.get(i);
      if (!candidate.is(ObjectType::kString)) raiseMalformedData();
      if (have || candidate.stringBytes() != key) continue;
      if (i + 1 >= pairs.count()) raiseMalformedData();
      found = pairs.get(i + 1);
      have = true;
    }
    return found;
  }
  Array kids = node.getArray("Kids");
  for (uint32_t i = 0; i < kids.count(); ++i) {
    Dictionary kid(kids.get(i));
    Array limits = kid.getArray("Limits");
    Object lower = limits.get(0);
    if (!lower.is(ObjectType::kString)) raiseMalformedData();
    if (compareKeys(lower.stringBytes(), key) > 0) continue;
    Object upper = limits.get(1);
    if (!upper.is(ObjectType::kString)) raiseMalformedData();
    if (compareKeys(key, upper.stringBytes()) <= 0) return lookupNameTreeAt(kid, key, depth + 1);
  }
  return Object();
}

// Walks the tree below `node` in page order, as findPageReference classes
// its kids, adding the leaves before `reference` to `index`; true once the
// leaf is found. One pass over the tree: the kids are read with a cursor.
// `budget` bounds the kids visited, so that a tree whose nodes list each
// other many times ends.
bool countLeavesBefore(const Dictionary& node, Reference reference, int32_t& index, int depth, int64_t& budget) {
  if (depth >= kMaxTreeDepth) raiseMalformedData();
  Array kids = node.getArray("Kids");
  auto cursor = kids.body().slots.bottom();
  for (uint32_t i = 0, n = kids.count(); i < n; ++i, cursor.advance(1)) {
    if (--budget < 0) raiseMalformedData();
    Slot* slot = cursor.position;
    if (slot->type != ObjectType::kReference) raiseMalformedData();
    const Reference kidReference = *reinterpret_cast<Reference*>(slot->value);
    Object resolved = resolve(kids, slot, true);
    if (!resolved.is(ObjectType::kDictionary)) raiseMalformedData();
    Dictionary kid(resolved);
    if (kid.get("Type").isName("Pages")) {
      if (countLeavesBefore(kid, reference, index, depth + 1, budget)) return true;
      continue;
    }
    if (kidReference == reference) return true;
    if (index == INT32_MAX) raiseMalformedData();
    ++index;
  }
  return false;
}

}  // namespace

FloatRect readRect(const Array& array) {
  if (array.count() < 4) raiseMalformedData();
  float v[4];
  for (uint32_t i = 0; i < 4; ++i) v[i] = array.getNumber(i);
  return FloatRect{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                  std::max(v[1], v[3])};
}

imaging::Matrix readMatrix(const Array& array) {
  if (array.count() < 6) raiseMalformedData();
  float v[6];
  for (uint32_t i = 0; i < 6; ++i) v[i] = array.getNumber(i);
  return imaging::Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

Object getInheritedPageAttribute(const Dictionary& page, std::string_view key) {
  Object node = page;
  for (int step = 0;; ++step) {
    if (step > kMaxInheritance) raiseMalformedData();
    Dictionary dictionary(node);
    Object value = dictionary.get(key);
    if (!value.isNull()) return value;
    Object parent = dictionary.get("Parent");
    if (!parent.is(ObjectType::kDictionary)) return Object();
    node = parent;
  }
}

Reference findPageReference(const Dictionary& pages, int32_t index) {
  if (index < 0) raiseMalformedData();
  Dictionary node = pages;
  for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
    Array kids = node.getArray("Kids");
    bool descended = false;
    for (uint32_t i = 0; i < kids.count(); ++i) {
      Slot* slot = kids.slotAt(i);
      if (slot->type != ObjectType::kReference) raiseMalformedData();
      Reference reference = *reinterpret_cast<Reference*>(slot->value);
      Object resolved = kids.get(i);
      if (!resolved.is(ObjectType::kDictionary)) raiseMalformedData();
      Dictionary kid(resolved);
      bool isTree = kid.get("Type").isName("Pages");
      int32_t count = isTree ? kidCount(kid) : 1;
      if (index >= count) {
        index -= count;
        continue;
      }
      if (!isTree) return reference;
      node = kid;
      descended = true;
      break;
    }
    if (!descended) raiseMalformedData();
  }
  raiseMalformedData();
}

Object lookupNameTree(const Dictionary& node, std::string_view key) {
  return lookupNameTreeAt(node, key, 0);
}

bool hasDefaultOffGroups(Store& store) {
  Dictionary root = store.trailer().getDictionary("Root");
  std::optional<Dictionary> properties = root.getOptionalDictionary("OCProperties");
  if (!properties) return false;
  std::optional<Dictionary> configuration = properties->getOptionalDictionary("D");
  if (!configuration) return false;
  std::optional<Array> off = configuration->getOptionalArray("OFF");
  return off && off->count() > 0;
}

int32_t Store::pageCount() {
  int32_t count;
  if (m_linearization) {
    count = m_linearization->getInteger("N");
  } else {
    count = trailer().getDictionary("Root").getDictionary("Pages").getInteger("Count");
  }
  if (count <= 0) raiseMalformedData();
  return count;
}

Dictionary Store::pageDictionary(int32_t page) {
  int32_t number = m_linearization ? linearizedPageObjectNumber(page) : -1;
  Reference reference{number, 0};
  if (number < 0) {
    Dictionary pages = trailer().getDictionary("Root").getDictionary("Pages");
    reference = findPageReference(pages, page);
  }
  return Dictionary(resolveReference(reference));
}

int32_t Store::pageIndexOfReference(Reference reference) {
  if (m_linearization) {
    int32_t firstPage = firstPageIndex();
    bool hinted = hintTablesAvailable();
    if (hinted && reference.generation != 0) raiseMalformedData();
    if (reference.generation == 0 && reference.number == m_linearization->getInteger("O")) {
      return firstPage;
    }
    if (hinted) {
      // The page objects of the other pages, numbered as the hints count.
      int64_t number = 1;
      for (int32_t page = 0, count = m_linearization->getInteger("N"); page < count; ++page) {
        if (page == firstPage) continue;
        if (number == reference.number) return page;
        number += m_hints->objectCounts[static_cast<size_t>(page)];
      }
      raiseMalformedData();
    }
  }
  int32_t index = 0;
  int64_t budget = int64_t{pageCount()} * 2 + 1024;
  if (!countLeavesBefore(trailer().getDictionary("Root").getDictionary("Pages"), reference, index, 0, budget)) {
    raiseMalformedData();
  }
  return index;
}

int32_t Store::pageIndexOf(const Dictionary& page) {
  Dictionary parent = page.getDictionary("Parent");
  Array kids = parent.getArray("Kids");
  for (uint32_t i = 0; i < kids.count(); ++i) {
    Slot* slot = kids.slotAt(i);
    if (slot->type != ObjectType::kReference) raiseMalformedData();
    if (sameObject(kids.get(i), page)) {
      return pageIndexOfReference(*reinterpret_cast<Reference*>(slot->value));
    }
  }
  raiseMalformedData();
}

void Store::pageBox(const Dictionary& page, FloatRect& rect, int32_t& rotation) {
  Object media = getInheritedPageAttribute(page, "MediaBox");
  FloatRect mediaBox{0, 0, 612, 792};
  if (!media.isNull()) mediaBox = readRect(Array(media));
  rect = mediaBox;
  Object crop = getInheritedPageAttribute(page, "CropBox");
  if (!crop.isNull()) {
    FloatRect c = readRect(Array(crop));
    float x0 = std::max(mediaBox.x0, c.x0);
    float y0 = std::max(mediaBox.y0, c.y0);
    rect = FloatRect{x0, y0, std::max(x0, std::min(mediaBox.x1, c.x1)),
                    std::max(y0, std::min(mediaBox.y1, c.y1))};
  }
  Object rotate = getInheritedPageAttribute(page, "Rotate");
  rotation = 0;
  if (!rotate.isNull()) {
    if (!rotate.is(ObjectType::kInteger)) raiseMalformedData();
    int32_t value = rotate.integerValue();
    if (value % 90 != 0) raiseMalformedData();
    rotation = value % 360;
    if (rotation < 0) rotation += 360;
  }
}

}  // namespace quorrin::pdf::store
