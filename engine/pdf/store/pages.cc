#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <vector>

#include "pdf/store/store.h"
#include "runtime/error_record.h"
#include "runtime/try_frame.h"

namespace quorrin::pdf::store {

namespace {

constexpr int kMaxInheritance = 999;
// Deepest name tree a lookup descends.
constexpr int kMaxTreeDepth = 256;

uint64_t referenceKey(Reference reference) {
  return (uint64_t{static_cast<uint32_t>(reference.number)} << 32) | static_cast<uint32_t>(reference.generation);
}

bool sameObject(const Object& a, const Object& b) {
  return a.slot() == b.slot() && a.heap() == b.heap();
}

Object lookupNameTreeAt(const Dictionary& node, std::string_view key, int depth) {
  if (depth >= kMaxTreeDepth) raiseMalformedData();
  Object names = node.get("Names");
  if (!names.isNull()) {
    Array pairs(names);
    Store* store = pairs.heap() != nullptr ? pairs.store() : nullptr;
    const NameLeafIndex* index = store != nullptr ? store->nameLeafIndex(pairs) : nullptr;
    const std::optional<uint32_t> value = index != nullptr ? index->valueIndex(key) : scanNameLeaf(pairs, key);
    if (!value) return Object();
    if (*value >= pairs.count()) raiseMalformedData();
    return pairs.get(*value);
  }
  Array kids = node.getArray("Kids");
  const NameKidsIndex* index =
      kids.store() != nullptr && kids.heap() != nullptr ? kids.store()->nameKidsIndex(kids) : nullptr;
  if (index != nullptr && index->ordered()) {
    const std::optional<uint32_t> kid = index->kidIndex(key);
    return kid ? lookupNameTreeAt(Dictionary(kids.get(*kid)), key, depth + 1) : Object();
  }
  for (uint32_t i = 0; i < kids.count(); ++i) {
    Dictionary kid(kids.get(i));
    Array limits = kid.getArray("Limits");
    Object lower = limits.get(0);
    if (!lower.is(ObjectType::kString)) raiseMalformedData();
    if (compareNameKeys(lower.stringBytes(), key) > 0) continue;
    Object upper = limits.get(1);
    if (!upper.is(ObjectType::kString)) raiseMalformedData();
    if (compareNameKeys(key, upper.stringBytes()) <= 0) return lookupNameTreeAt(kid, key, depth + 1);
  }
  return Object();
}

// An index of the name-tree array `array`, or nothing when building it
// raised a content error and `leavesItToTheReader()` says the caller reads
// the array itself instead. Any other error (memory, a cancel, data not
// loaded yet) is raised on.
template <typename Index, typename Predicate>
std::optional<Index> buildNameIndex(AppContext& context, const Array& array, Predicate leavesItToTheReader) {
  return withTryFrame(
      context, [&] { return std::optional<Index>(std::in_place, context, array); },
      [&](const ErrorRecord& error) -> std::optional<Index> {
        if (!isContentError(error) || !leavesItToTheReader()) raiseError(error);
        return std::nullopt;
      });
}

// A node of the page tree: of type "Pages", or with kids and not of type
// "Page". Anything else the tree reaches is a page.
bool isTreeNode(const Dictionary& node) {
  Object type = node.get("Type");
  return type.isName("Pages") || (!type.isName("Page") && node.get("Kids").is(ObjectType::kArray));
}

// Collects the pages below the catalog's "Pages" in page order. Each object
// is taken once: a kid met again (a loop back to an ancestor, or a node
// listed twice) and a kid that is no reference to a dictionary are skipped
// and counted, so a damaged tree still gives the pages it reaches, and the
// count is never more than the objects the file holds. The walk keeps its
// own stack of nodes, so a tree as deep as the file has nodes is walked
// whole. A walk with a page limit stops once it has that many pages: they
// are the first pages of the whole walk.
class PageTreeWalk {
 public:
  explicit PageTreeWalk(size_t pageLimit) : m_pageLimit(pageLimit) {}

  PageTree read(const Dictionary& catalog) {
    m_store = catalog.store();
    if (m_store == nullptr) raiseMalformedData();
    Slot* slot = catalog.findSlot("Pages");
    Object root = catalog.get("Pages");
    // A trailer whose Root names a page instead of a catalog: the document
    // is that page.
    if (root.isNull() && catalog.get("Type").isName("Page") && catalog.heap() != nullptr) {
      addPage(Reference{catalog.heap()->number, catalog.heap()->generation});
      return std::move(m_tree);
    }
    if (!root.is(ObjectType::kDictionary)) raiseMalformedData();
    if (slot->type == ObjectType::kReference) {
      const Reference reference = *reinterpret_cast<Reference*>(slot->value);
      m_seen.insert(referenceKey(reference));
      if (!isTreeNode(Dictionary(root))) {
        addPage(reference);
        return std::move(m_tree);
      }
    }
    walk(Dictionary(root), slot->type == ObjectType::kReference
                               ? std::optional<Reference>(*reinterpret_cast<Reference*>(slot->value))
                               : std::nullopt);
    return std::move(m_tree);
  }

 private:
  void addPage(Reference reference) {
    m_tree.indexOfPage.emplace(referenceKey(reference), static_cast<int32_t>(m_tree.pages.size()));
    m_tree.pages.push_back(reference);
  }

  // A node being walked: the reference to it (none for a root held in the
  // catalog itself) and the index of its next kid. Nodes are looked up
  // again as the walk returns to them, so that a deep tree does not hold
  // every ancestor's objects at once.
  struct Node {
    std::optional<Reference> reference;
    uint32_t next;
  };

  void walk(const Dictionary& root, std::optional<Reference> rootReference) {
    std::vector<Node> stack{Node{rootReference, 0}};
    while (!stack.empty() && m_tree.pages.size() < m_pageLimit) {
      const Node node = stack.back();
      Object kidsObject = (node.reference ? Dictionary(m_store->resolveReference(*node.reference)) : root).get("Kids");
      if (!kidsObject.is(ObjectType::kArray) || node.next >= Array(kidsObject).count()) {
        stack.pop_back();
        continue;
      }
      Array kids(kidsObject);
      stack.back().next = node.next + 1;
      Slot* slot = kids.slotAt(node.next);
      if (slot->type != ObjectType::kReference) {
        ++m_tree.skippedKids;
        continue;
      }
      const Reference reference = *reinterpret_cast<Reference*>(slot->value);
      if (!m_seen.insert(referenceKey(reference)).second) {
        ++m_tree.skippedKids;
        continue;
      }
      Object resolved = kids.get(node.next);
      if (!resolved.is(ObjectType::kDictionary)) {
        ++m_tree.skippedKids;
        continue;
      }
      if (!isTreeNode(Dictionary(resolved))) {
        addPage(reference);
        continue;
      }
      // A node whose last kid this is is done: a chain of nodes keeps one.
      if (stack.back().next >= kids.count()) stack.pop_back();
      stack.push_back(Node{reference, 0});
    }
  }

  size_t m_pageLimit;
  Store* m_store = nullptr;
  PageTree m_tree;
  std::unordered_set<uint64_t> m_seen;
};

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
  // A parent met again (a loop) is an error; a chain of parents longer
  // than kMaxInheritance holds the key nowhere, so that the page below a
  // chain of thousands of nodes still reads.
  std::unordered_set<int32_t> walked;
  Object node = page;
  for (int step = 0; step <= kMaxInheritance; ++step) {
    Dictionary dictionary(node);
    if (dictionary.heap() != nullptr && !walked.insert(dictionary.heap()->number).second) raiseMalformedData();
    Object value = dictionary.get(key);
    if (!value.isNull()) return value;
    Object parent = dictionary.get("Parent");
    if (!parent.is(ObjectType::kDictionary)) return Object();
    node = parent;
  }
  return Object();
}

PageTree readPageTree(const Dictionary& catalog, size_t pageLimit) { return PageTreeWalk(pageLimit).read(catalog); }

Object lookupNameTree(const Dictionary& node, std::string_view key) {
  return lookupNameTreeAt(node, key, 0);
}

namespace {

// Visibility expressions nest no deeper than this; a deeper one shows.
constexpr int32_t kMaxExpressionDepth = 32;

// Whether `list` holds the dictionary `group`: the same object, or the
// same dictionary at the same place of one.
bool listsGroup(const std::optional<Array>& list, const Dictionary& group) {
  if (!list) return false;
  const Container& wanted = group.body();
  for (uint32_t i = 0; i < list->count(); ++i) {
    const Object element = list->get(i);
    if (!element.is(ObjectType::kDictionary)) continue;
    const Container& body = Dictionary(element).body();
    if (&body == &wanted || (element.heap() != nullptr && group.heap() != nullptr &&
                             element.heap()->number == group.heap()->number &&
                             element.heap()->generation == group.heap()->generation &&
                             body.originPosition == wanted.originPosition && body.originTag == wanted.originTag)) {
      return true;
    }
  }
  return false;
}

// The state of group `group` in `configuration`: its BaseState, then its
// ON list, then its OFF list.
bool groupOn(const Dictionary& configuration, const Dictionary& group) {
  const std::optional<Object> base = configuration.getOptionalName("BaseState");
  bool on = !base || base->nameText() != "OFF";
  if (listsGroup(configuration.getOptionalArray("ON"), group)) on = true;
  if (listsGroup(configuration.getOptionalArray("OFF"), group)) on = false;
  return on;
}

// A visibility expression: [/And ...], [/Or ...] or [/Not x] over groups
// and nested expressions.
bool expressionOn(const Dictionary& configuration, const Array& expression, int32_t depth) {
  if (depth > kMaxExpressionDepth || expression.count() == 0) return true;
  const Object head = expression.get(0);
  const std::string_view op = head.is(ObjectType::kName) ? head.nameText() : std::string_view();
  const auto operand = [&](uint32_t i) {
    const Object value = expression.get(i);
    if (value.is(ObjectType::kArray)) return expressionOn(configuration, Array(value), depth + 1);
    return value.is(ObjectType::kDictionary) ? groupOn(configuration, Dictionary(value)) : true;
  };
  if (op == "Not") return expression.count() < 2 || !operand(1);
  const bool all = op == "And";
  if (!all && op != "Or") return true;
  for (uint32_t i = 1; i < expression.count(); ++i) {
    if (operand(i) != all) return !all;
  }
  return all;
}

}  // namespace

bool optionalContentVisible(Store& store, const Object& membership) {
  if (!membership.is(ObjectType::kDictionary)) return true;
  const Dictionary root = store.trailer().getDictionary("Root");
  const std::optional<Dictionary> properties = root.getOptionalDictionary("OCProperties");
  const std::optional<Dictionary> configuration =
      properties ? properties->getOptionalDictionary("D") : std::nullopt;
  if (!configuration) return true;
  const Dictionary dictionary(membership);
  const std::optional<Object> type = dictionary.getOptionalName("Type");
  if (!type || type->nameText() != "OCMD") return groupOn(*configuration, dictionary);
  if (const std::optional<Array> expression = dictionary.getOptionalArray("VE")) {
    return expressionOn(*configuration, *expression, 0);
  }
  const Object groups = dictionary.get("OCGs");
  std::vector<bool> states;
  if (groups.is(ObjectType::kDictionary)) {
    states.push_back(groupOn(*configuration, Dictionary(groups)));
  } else if (groups.is(ObjectType::kArray)) {
    const Array list(groups);
    for (uint32_t i = 0; i < list.count(); ++i) {
      const Object group = list.get(i);
      if (group.is(ObjectType::kDictionary)) states.push_back(groupOn(*configuration, Dictionary(group)));
    }
  }
  if (states.empty()) return true;
  const std::optional<Object> policy = dictionary.getOptionalName("P");
  const std::string_view p = policy ? policy->nameText() : std::string_view("AnyOn");
  const auto count = [&](bool on) { return std::count(states.begin(), states.end(), on); };
  if (p == "AllOn") return count(false) == 0;
  if (p == "AnyOff") return count(false) > 0;
  if (p == "AllOff") return count(true) == 0;
  return count(true) > 0;
}

Store::NameIndexKey Store::nameIndexKey(const Array& array) {
  const Container& body = array.body();
  return {array.heap()->number, array.heap()->generation, body.originPosition, body.originTag};
}

void Store::dropHeldNameArrays() {
  for (HeldNameArray& place : m_heldNameArrays) place = HeldNameArray{};
}

Store::HeldNameArray& Store::holdNameArray(const Array& array) {
  const NameIndexKey key = nameIndexKey(array);
  auto held = std::find_if(m_heldNameArrays.begin(), m_heldNameArrays.end(),
                           [&](const HeldNameArray& place) { return !place.array.isNull() && place.key == key; });
  if (held == m_heldNameArrays.end()) {
    held = m_heldNameArrays.end() - 1;
    *held = HeldNameArray{key, array, std::nullopt, std::nullopt};
  }
  std::rotate(m_heldNameArrays.begin(), held, held + 1);
  return m_heldNameArrays.front();
}

const NameLeafIndex* Store::nameLeafIndex(const Array& pairs) {
  if (const HeldNameArray& held = holdNameArray(pairs); held.leaf) return &*held.leaf;
  const uint64_t generation = m_editGeneration;
  // An edit while the keys are read (the thread can yield meanwhile) can
  // move the elements: positions read before it name other elements now,
  // and the build can reach past the end or take a value for a key. The
  // lookup then scans the array as it is, and raises what that reaches.
  std::optional<NameLeafIndex> built =
      buildNameIndex<NameLeafIndex>(m_context, pairs, [&] { return m_editGeneration != generation; });
  if (!built || m_editGeneration != generation) return nullptr;
  HeldNameArray& held = holdNameArray(pairs);
  if (!held.leaf) held.leaf = std::move(built);
  return &*held.leaf;
}

const NameKidsIndex* Store::nameKidsIndex(const Array& kids) {
  {
    HeldNameArray& held = holdNameArray(kids);
    if (held.kids) return &*held.kids;
    if (!held.walked) {
      held.walked = true;
      return nullptr;
    }
  }
  const uint64_t generation = m_editGeneration;
  // A damaged kid leaves the node to the walk in order, which raises what
  // it reaches; so does an edit during the build, as for a leaf: the walk
  // reads the kids as they are now.
  std::optional<NameKidsIndex> built = buildNameIndex<NameKidsIndex>(m_context, kids, [] { return true; });
  if (!built || m_editGeneration != generation) return nullptr;
  HeldNameArray& held = holdNameArray(kids);
  if (!held.kids) held.kids = std::move(built);
  return &*held.kids;
}

const PageTree& Store::pageTree() {
  if (!m_pageTree) m_pageTree = readPageTree(trailer().getDictionary("Root"));
  return *m_pageTree;
}

int32_t Store::pageCount() {
  int32_t count;
  if (m_linearization) {
    count = m_linearization->getInteger("N");
  } else {
    count = static_cast<int32_t>(pageTree().pages.size());
  }
  if (count <= 0) raiseMalformedData();
  return count;
}

Reference Store::pageReference(int32_t page) {
  int32_t number = m_linearization ? linearizedPageObjectNumber(page) : -1;
  if (number >= 0) return Reference{number, 0};
  if (page == 0 && !m_pageTree) {
    // The first page needs no walk over the whole tree.
    if (const std::optional<Reference> first = firstTreePage()) return *first;
  }
  const std::vector<Reference>& pages = pageTree().pages;
  if (page < 0 || static_cast<size_t>(page) >= pages.size()) raiseMalformedData();
  return pages[static_cast<size_t>(page)];
}

std::optional<Reference> Store::firstTreePage() {
  const PageTree first = readPageTree(trailer().getDictionary("Root"), 1);
  if (first.pages.empty()) return std::nullopt;
  return first.pages.front();
}

Dictionary Store::pageDictionary(int32_t page) { return Dictionary(resolveReference(pageReference(page))); }

std::optional<int32_t> Store::findPageIndex(Reference reference) {
  if (m_linearization) {
    int32_t firstPage = firstPageIndex();
    bool hinted = hintTablesAvailable();
    if (reference.generation == 0 && reference.number == m_linearization->getInteger("O")) {
      return firstPage;
    }
    if (hinted) {
      // Page objects of a hinted file have generation 0. The first of the
      // other pages whose page object has the number, by halves (the first
      // page's entry is the next page's number).
      if (reference.generation != 0) return std::nullopt;
      const std::vector<int64_t>& numbers = m_hints->pageObjectNumbers;
      auto page = std::lower_bound(numbers.begin(), numbers.end(), int64_t{reference.number}) - numbers.begin();
      if (page == firstPage) ++page;
      if (page < static_cast<ptrdiff_t>(numbers.size()) && numbers[static_cast<size_t>(page)] == reference.number) {
        return static_cast<int32_t>(page);
      }
      return std::nullopt;
    }
  }
  const PageTree& tree = pageTree();
  const auto found = tree.indexOfPage.find(referenceKey(reference));
  if (found == tree.indexOfPage.end()) return std::nullopt;
  return found->second;
}

int32_t Store::pageIndexOfReference(Reference reference) {
  const std::optional<int32_t> page = findPageIndex(reference);
  if (!page) raiseMalformedData();
  return *page;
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
