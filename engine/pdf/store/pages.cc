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

Object lookupNameTreeAt(const Dictionary& node, std::string_view key, int depth) {
  if (depth >= kMaxTreeDepth) raiseMalformedData();
  Object names = node.get("Names");
  if (!names.isNull()) {
    Array pairs(names);
    Store* store = pairs.heap() != nullptr ? pairs.store() : nullptr;
    const NameLeafIndex* index = store != nullptr ? store->nameIndexes().nameLeafIndex(pairs) : nullptr;
    const std::optional<uint32_t> value = index != nullptr ? index->valueIndex(key) : scanNameLeaf(pairs, key);
    if (!value) return Object();
    if (*value >= pairs.count()) raiseMalformedData();
    return pairs.get(*value);
  }
  Array kids = node.getArray("Kids");
  const NameKidsIndex* index =
      kids.store() != nullptr && kids.heap() != nullptr ? kids.store()->nameIndexes().nameKidsIndex(kids) : nullptr;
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

}  // namespace quorrin::pdf::store
