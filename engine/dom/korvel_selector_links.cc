// Selector links of a Korvel document (see korvel_selector_links.h).

#include "dom/korvel_selector_links.h"

#include <algorithm>
#include <vector>

#include "dom/attr_config.h"
#include "dom/korvel_dom.h"
#include "dom/korvel_edit_internal.h"
#include "dom/korvel_links.h"
#include "dom/korvel_reference.h"
#include "dom/korvel_traversal.h"
#include "dom/value_memo_internal.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expression_builders.h"
#include "dom/xpath/selector_match.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "foundation/vector.h"

namespace mdom {

namespace {

constexpr uint32_t kListCapacity = 10;

// Names the traversal property that holds the pending list, a Vector of pairs (element index,
// config). A pair does not hold the link itself: readers look it up again on the element by the
// config's name, so they get whatever value the attribute has by then.
const uft::Value& pendingKey() {
  static const uft::Value kKey = uft::String::atomFromCString("#selectorLinks");
  return kKey;
}

// The two dictionaries of the selector index.
const uft::Value& anyElementKey() {
  // Holds the links whose path names no element, under the null key, and those whose name is in
  // the any-namespace, under the local name alone.
  static const uft::Value kKey = uft::String::atomFromCString("#selectorIndexAny");
  return kKey;
}

// Holds the links whose path names an element in a definite namespace or in none, under the atom
// of the qualified name.
const uft::Value& namedElementKey() {
  static const uft::Value kKey = uft::String::atomFromCString("#selectorIndexNamed");
  return kKey;
}

// An integer Value serves as the attribute name under which a matched node keeps its list of
// back-link entries.
const uft::Value& backLinkName() {
  static const uft::Value kName = uft::Value::fromInt(1);
  return kName;
}

uft::Value qualifiedAtom(const uft::Value& name) {
  return uft::QName::qualifiedName(name).atomize();
}

// The Dict stored under key in dict, created when missing.
uft::Value dictIn(uft::Value& dict, const uft::Value& key) {
  uft::Value* slot = uft::Dict::lookup(dict, key, uft::kLookupFindOrInsert);
  if (slot->isNull()) *slot = uft::Dict::create(1);
  return *slot;
}

// A simple path of one of the shapes the selector index answers for, and
// its key: worked out once for each path, which the documents attaching one
// sheet share.
bool qualifiesForIndex(const uft::Value& expression, xpath::SelectorKey* key) {
  // A null expression returns before key is written, so callers read key only after a true result.
  if (expression.isNull()) return false;
  struct Analysis {
    bool qualifies;
    xpath::SelectorKey key;
  };
  // Each thread has its own memo, so no lock is needed. Negative answers are kept as well, which
  // spares analysing an unsuitable path again.
  thread_local ValueIdentityMemo<Analysis> analyses;
  const uft::Value none;
  if (const Analysis* known = analyses.find(expression, none, {})) {
    *key = known->key;
    return known->qualifies;
  }
  bool qualifies = xpath::analyzeSelectorPath(expression, key);
  if (qualifies) {
    const bool isClass = !key->attributeName.isNull() &&
                         qualifiedAtom(key->attributeName).word() ==
                             uft::predefinedAtomBareWord(uft::atoms::k_class);
    // The accepted kinds mirror the look-up in appendIndexedSelectorLinks, which tries "class"
    // word by word and other attributes by their whole value. A path without a condition (kind 0)
    // qualifies, kind 1 needs an attribute other than "class", and kind 2 needs "class". Kind 1 on
    // "class" is therefore refused and goes through selectMatches.
    qualifies = key->conditionKind == 0 || (key->conditionKind == 1 && !isClass) ||
                (key->conditionKind == 2 && isClass);
  }
  analyses.keep(expression, none, {}, Analysis{qualifies, *key});
  return qualifies;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Compares the qualified names of two configs, not their identity, so separate config objects for
// one attribute count as equal. A Value that is not an AttrConfig equals nothing.
bool sameConfigName(const uft::Value& a, const uft::Value& b) {
  const AttrConfig* first = AttrConfig::fromValue(a);
  const AttrConfig* second = AttrConfig::fromValue(b);
  return first != nullptr && second != nullptr &&
         qualifiedAtom(first->name) == qualifiedAtom(second->name);
}

}  // namespace

// Files (or takes out) a link under its key in the selector index.
void KorvelSelectorLinks::fileSelectorLink(const uft::Value& link, const xpath::SelectorKey& key,
                                           bool add) {
  // Adding and removing both move the generation, which makes the match lists kept in
  // m_lastMatches stale.
  ++m_indexGeneration;
  KorvelStore& store = m_traversal.store();
  const uft::Value& element = key.elementName;
  bool anyNamespace = !element.isNull() &&
                      uft::QName::namespaceURI(element).word() ==
                          uft::predefinedAtomBareWord(uft::atoms::kNsVendor_2004_css_any);
  const uft::Value& dictKey =
      element.isNull() || anyNamespace ? anyElementKey() : namedElementKey();
  const uft::Value* found = store.traversalProperties.find(dictKey);
  uft::Value byElement = found ? *found : uft::Dict::create(1);
  if (found == nullptr) store.traversalProperties.set(dictKey, byElement);
  // For example, a path for "p" in any namespace is filed under the local name "p" in the first
  // dictionary, while "p" in a given namespace goes under its qualified atom in the second.
  // appendIndexedSelectorLinks must build its keys in the same way, or filed links would not be
  // found.
  uft::Value elementEntry =
      dictIn(byElement, element.isNull()   ? uft::Value()
                        : anyNamespace     ? uft::QName::localName(element).atomize()
                                           : qualifiedAtom(element));
  uft::Value listDict = elementEntry;
  // Without an attribute condition the key stays null and the list sits directly in the element's
  // entry. With one there are two more levels, the attribute's atom and then the value's atom.
  uft::Value listKey;
  if (!key.attributeName.isNull()) {
    listDict = dictIn(elementEntry, qualifiedAtom(key.attributeName));
    listKey = key.value.atomize();
  }
  uft::Value* list = uft::Dict::lookup(listDict, listKey, uft::kLookupFindOrInsert);
  if (add) {
    if (list->isNull()) *list = uft::Vector::create(0, kListCapacity);
    uft::Vector::append(*list, link);
    return;
  }
  // The look-up above may just have inserted this null entry. It can stay, because readers of the
  // index skip whatever is not a Vector.
  if (list->isNull()) return;
  const uft::VectorPayload* links = uft::Vector::payload(*list);
  for (uint32_t i = 0; i < links->count; ++i) {
    if (links->items[i] == link) {
      uft::Vector::removeAt(*list, i);
      // Returns at once because the removal changes the items and count that this loop reads.
      return;
    }
  }
}

// A path that suits the index is only filed: no matches are listed, and elements find the link
// later through appendIndexedSelectorLinks. Other paths are run now and their nodes stored.
void KorvelSelectorLinks::evaluateSelectorLink(const uft::Value& link, int32_t owner) {
  KRSelectorLink* payload = KRSelectorLink::fromValue(link);
  xpath::SelectorKey key;
  if (qualifiesForIndex(payload->expression, &key)) {
    fileSelectorLink(link, key, true);
    return;
  }
  selectMatches(link, owner);
}

// Appends to the link's matches without emptying them, so a caller that evaluates a link again
// drops the old matches first.
void KorvelSelectorLinks::selectMatches(const uft::Value& link, int32_t owner) {
  KRSelectorLink* payload = KRSelectorLink::fromValue(link);
  if (payload->expression.isNull()) return;
  xpath::Context context(m_traversal.nodeOf(owner), 1, nullptr);
  // A link selects a set: each node is wanted once.
  context.setDistinctPath(payload->expression);
  Node selected;
  while (Node::nextValueNode(&selected, payload->expression, &context)) {
    uft::Value reference;
    // A null selection still adds an entry, a null reference, which markSelectorMatches passes
    // over.
    if (!selected.isNull()) selected.traversal()->getReference(&reference, selected, 1);
    uft::Vector::append(payload->matches, reference);
    // Nodes of another traversal are listed as matches but get no back-link entry, since record
    // indexes mean something only within this store.
    int32_t target = selected.traversal() == &m_traversal ? m_traversal.topology().recordIndex(selected) : -1;
    if (target < 0) continue;
    uft::Value entry = KRLinkAttrValue::make(payload->config, uft::Value(), &m_traversal, owner);
    KRLinkAttrValue* back = KRLinkAttrValue::fromValue(entry);
    back->targetTraversal = korvelTraversalToken(&m_traversal);
    back->targetNode = target;
    int32_t ref = m_traversal.store().findAttribute(target, backLinkName());
    if (ref == -1) {
      m_traversal.store().addAttribute(target, backLinkName(), uft::Vector::single(entry));
      continue;
    }
    uft::Value list = m_traversal.store().attributeValue(ref);
    if (uft::Vector::isVector(list)) uft::Vector::append(list, entry);
  }
}

// Drops a link's matches (and their back-link entries), last first.
void KorvelSelectorLinks::dropSelectorMatches(KRSelectorLink* link, int32_t owner) {
  uft::Value matches = link->matches;
  while (uft::Vector::payload(matches)->count > 0) {
    uint32_t last = uft::Vector::payload(matches)->count - 1;
    Node match = Node::fromValue(*uft::Vector::at(matches, last));
    // A match outside this traversal gives -1, as it has no back-link entry here to take out.
    int32_t target = match.traversal() == &m_traversal ? m_traversal.topology().recordIndex(match) : -1;
    int32_t ref = target < 0 ? -1 : m_traversal.store().findAttribute(target, backLinkName());
    if (ref != -1 && uft::Vector::isVector(m_traversal.store().attributeValue(ref))) {
      uft::Value list = m_traversal.store().attributeValue(ref);
      // Walking down keeps the index right during removals, as only entries already visited shift.
      // With three entries of which 2 and 0 belong to this link, 2 is removed, 1 is checked in its
      // old place, then 0 is removed.
      for (uint32_t i = uft::Vector::payload(list)->count; i-- > 0;) {
        const KRLinkAttrValue* back = KRLinkAttrValue::fromValue(*uft::Vector::at(list, i));
        // The node's list is shared by all links that select it, so both the owner and the config
        // name must agree before an entry is taken out.
        if (back != nullptr && back->referringNode == owner &&
            sameConfigName(back->config, link->config))
          uft::Vector::removeAt(list, i);
      }
    }
    *uft::Vector::at(matches, last) = uft::Value();
    uft::Vector::removeAt(matches, last);
  }
}

void KorvelSelectorLinks::resolvePendingSelectorLinks() { resolvePending(false); }

// With false, each entry present at the start is resolved again. With true, only entries whose
// owner is outside the tree are, and m_detachedOwners remembers their positions between calls so
// that the whole list need not be scanned each time.
void KorvelSelectorLinks::resolvePending(bool detachedOwnersOnly) {
  const uft::Value* pending = m_traversal.store().traversalProperties.find(pendingKey());
  if (pending == nullptr) return;
  uft::Value entries = *pending;  // links made while resolving are kept for later
  uint32_t count = uft::Vector::payload(entries)->count;
  if (!detachedOwnersOnly) {
    for (uint32_t i = 0; i < count; ++i) resolveEntry(*uft::Vector::at(entries, i));
    return;
  }
  // A link whose owner was connected stays so until a subtree is taken out
  // of a tree: only the others are looked at again.
  KorvelTopology topology = m_traversal.topology();
  auto connected = [&](const uft::Value& entry) { return topology.isConnected(uft::Tuple::at(entry, 0).asInt()); };
  DetachedOwners& known = m_detachedOwners;
  uint32_t generation = m_traversal.store().detachGeneration;
  // The remembered positions hold only for this very list and detach generation. If either
  // differs, or the list is now shorter than the part examined, the scan starts again from 0.
  if (known.list.word() != entries.word() || known.generation != generation || known.examined > count)
    known = DetachedOwners{entries, 0, generation, {}};
  // Only entries added since the last call are examined: with 5 examined and a count of 7, just
  // positions 5 and 6 are looked at.
  for (; known.examined < count; ++known.examined) {
    if (!connected(*uft::Vector::at(entries, known.examined))) known.positions.push_back(known.examined);
  }
  // The positions still detached are compacted in place; should a link's
  // evaluation throw, those not visited yet close up behind them, kept.
  std::vector<uint32_t>& positions = known.positions;
  size_t kept = 0;
  for (size_t next = 0; next < positions.size(); ++next) {
    uint32_t position = positions[next];
    uft::Value entry = *uft::Vector::at(entries, position);
    // An owner connected since the last call leaves the positions and is not resolved here. From
    // positions 2, 5, 9 with 5 now connected, 2 and 9 remain.
    if (connected(entry)) continue;
    // Kept before it is resolved, so an entry whose evaluation throws is tried again on the next
    // call.
    positions[kept++] = position;
    try {
      resolveEntry(entry);
    } catch (...) {
      // Closes the gap between the kept positions and those not visited. With 2, 5, 9, where 2 was
      // connected and 5 throws, the vector reads 5, 5, 9 with kept 1 and next 1, and erasing index
      // 1 leaves 5, 9.
      positions.erase(positions.begin() + static_cast<ptrdiff_t>(kept),
                      positions.begin() + static_cast<ptrdiff_t>(next + 1));
      throw;
    }
  }
  positions.resize(kept);
}

// Finds the link through the element's attribute and does nothing when the attribute is gone or
// now holds another kind of value.
void KorvelSelectorLinks::resolveEntry(const uft::Value& entry) {
  int32_t element = uft::Tuple::at(entry, 0).asInt();
  int32_t ref = m_traversal.store().findAttributeByConfigName(element, uft::Tuple::at(entry, 1));
  if (ref == -1) return;
  uft::Value link = m_traversal.store().attributeValue(ref);
  KRSelectorLink* payload = KRSelectorLink::fromValue(link);
  if (payload == nullptr) return;
  // Done before the owner is checked, so a link whose owner reference no longer leads to a node
  // here ends with no matches.
  dropSelectorMatches(payload, element);
  Node owner = Node::fromValue(payload->owner);
  if (owner.traversal() == &m_traversal && !owner.isNull()) evaluateSelectorLink(link, element);
}

// The pending links follow a subtree that moved when it holds an element.
void KorvelSelectorLinks::resolveSelectorLinksOver(int32_t index, bool intoDocument) {
  bool hasElement = false;
  m_traversal.topology().forEachSubtreeElement(index, [&](int32_t) { hasElement = true; });
  // A move into the document can change what any link selects, so the full pass runs. Otherwise
  // only links with detached owners are resolved.
  if (hasElement) resolvePending(!intoDocument);
}

// Searches the pending list in order and returns the first link still present on the element, or
// null. The search is linear in the number of entries.
uft::Value KorvelSelectorLinks::selectorLinkOf(int32_t element) {
  const uft::Value* pending = m_traversal.store().traversalProperties.find(pendingKey());
  if (pending == nullptr) return uft::Value();
  const uft::VectorPayload* entries = uft::Vector::payload(*pending);
  for (uint32_t i = 0; i < entries->count; ++i) {
    const uft::Value& entry = entries->items[i];
    if (uft::Tuple::at(entry, 0).asInt() != element) continue;
    int32_t ref = m_traversal.store().findAttributeByConfigName(element, uft::Tuple::at(entry, 1));
    // An entry whose attribute was removed or replaced by another kind of value is passed over,
    // and a later entry for the same element may still answer.
    if (ref != -1 && KRSelectorLink::fromValue(m_traversal.store().attributeValue(ref)) != nullptr)
      return m_traversal.store().attributeValue(ref);
  }
  return uft::Value();
}

// The nodes an element's selector link selects change with it.
void KorvelSelectorLinks::markSelectorMatches(int32_t element) {
  uft::Value link = selectorLinkOf(element);
  const KRSelectorLink* payload = KRSelectorLink::fromValue(link);
  if (payload == nullptr) return;
  uft::Value matches = payload->matches;
  for (uint32_t i = 0; i < uft::Vector::payload(matches)->count; ++i) {
    Node match = Node::fromValue(*uft::Vector::at(matches, i));
    // Marked through the match's own traversal, because a selected node may belong to a different
    // one.
    if (!match.isNull()) match.traversal()->markChanged(match, kChangedCreated);
  }
}

// Makes the link and lists it as pending, but neither files nor evaluates it: setSelectorLink does
// that next.
uft::Value KorvelSelectorLinks::newSelectorLink(int32_t element, const uft::Value& config,
                                                const uft::Value& parsed,
                                                const uft::Value& expression) {
  uft::Value owner;
  m_traversal.getReference(&owner, m_traversal.nodeOf(element), kStrongReference);
  uft::Value link = KRSelectorLink::make(parsed, expression, owner, config);
  appendPendingSelectorLink(element, config);
  return link;
}

// Gives an element's attribute a new selector path. An old selector link is updated in place and
// returned, so existing holders of that Value see the new path; anything else is replaced by a new
// link.
uft::Value KorvelSelectorLinks::setSelectorLink(int32_t element, const uft::Value& config,
                                                const uft::Value& parsed, const uft::Value& old) {
  uft::Value expression;
  xpath::XPathExpression::fromValue(&expression, parsed);
  uft::Value link = old;
  KRSelectorLink* payload = KRSelectorLink::fromValue(link);
  if (payload == nullptr) {
    link = newSelectorLink(element, config, parsed, expression);
  } else {
    xpath::SelectorKey key;
    // Must run while the payload still has the old expression, as the key that locates the link in
    // the index is derived from it. Once the expression is overwritten, the old entry could no
    // longer be found.
    if (qualifiesForIndex(payload->expression, &key)) fileSelectorLink(link, key, false);
    // The nodes the old path selected list the link no more.
    dropSelectorMatches(payload, element);
    payload->value = parsed;
    payload->expression = expression;
    m_traversal.getReference(&payload->owner, m_traversal.nodeOf(element), kWeakReference);
  }
  xpath::SelectorKey key;
  if (qualifiesForIndex(expression, &key)) {
    fileSelectorLink(link, key, true);
  } else {
    selectMatches(link, element);
  }
  return link;
}

// Appends to links the indexed links that select element, in three stages: gather the lists its
// name and attributes lead to, look for a kept result of a like sibling, and otherwise test each
// candidate path. What links already holds is left in place.
void KorvelSelectorLinks::appendIndexedSelectorLinks(int32_t element, uft::Value& links) {
  Node node = m_traversal.nodeOf(element);
  const uft::Value& recordName = m_traversal.store().record(element).name;
  const uft::Value name = qualifiedAtom(recordName);
  Node parent = node;
  parent.traversal()->moveToParent(parent);
  // The lists of the element's index entries: links without condition, then
  // those whose attribute condition names a value of the element's attribute
  // (each word of "class"). The values read are what the match depends on
  // besides the name and the ancestors.
  std::vector<const uft::Value*> lists;
  // One value for each attribute key met in the index, null when the element lacks the attribute.
  // Recording the nulls makes an element without the attribute compare unequal to a sibling that
  // has it.
  std::vector<uft::Value> attributeValues;
  auto addList = [&](const uft::Value* list) {
    if (list != nullptr && uft::Vector::isVector(*list)) lists.push_back(list);
  };
  auto collectEntry = [&](const uft::Value* entry) {
    if (entry == nullptr || !uft::Dict::isDict(*entry)) return;
    addList(uft::Dict::find(*entry, uft::Value()));
    const uft::Value* key = nullptr;
    uft::Value* byValue = nullptr;
    for (uint32_t at = uft::Dict::next(uft::Dict::payload(*entry), 0, &key, &byValue); at != 0;
         at = uft::Dict::next(uft::Dict::payload(*entry), at, &key, &byValue)) {
      // The null key is the list of links without a condition, already added above.
      if (key->isNull() || !uft::Dict::isDict(*byValue)) continue;
      uft::Value text;
      m_traversal.getAttribute(&text, node, *key);
      // The index keys values by atom, so the text must be an atom too for the look-up to find it.
      if (!text.isNull()) text = text.toString().atomize();
      attributeValues.push_back(text);
      if (text.isNull()) continue;
      if (key->word() != uft::predefinedAtomBareWord(uft::atoms::k_class)) {
        addList(uft::Dict::find(*byValue, text));
        continue;
      }
      const char* bytes = uft::stringBytes(text.block());
      size_t length = uft::stringLength(text.block());
      // Runs of blanks yield no words. For "a", two blanks and "b", the word at 0 to 1 is added,
      // start 2 stands on a blank and adds nothing, and the word at 3 to 4 is added.
      for (size_t start = 0; start < length;) {
        size_t end = start;
        while (end < length && !isBlank(bytes[end])) ++end;
        if (end > start)
          addList(uft::Dict::find(*byValue, uft::String::fromBytes(bytes + start, end - start).atomize()));
        start = end + 1;
      }
    }
  };
  if (const uft::Value* any = m_traversal.store().traversalProperties.find(anyElementKey())) {
    // An element can be reached three ways, and each is tried: links naming no element, links for
    // its local name in any namespace, and links for its qualified name.
    collectEntry(uft::Dict::find(*any, uft::Value()));
    collectEntry(uft::Dict::find(*any, uft::QName::localName(recordName).atomize()));
  }
  if (const uft::Value* named = m_traversal.store().traversalProperties.find(namedElementKey()))
    collectEntry(uft::Dict::find(*named, name));
  // The entry of the parent; else a new one, or once kKeptParents are kept
  // the one given to a parent longest ago.
  auto sameParent = [&](const LastMatch& match) {
    return match.parent == parent.handle() && match.parentTraversal == parent.traversal();
  };
  auto kept = std::find_if(m_lastMatches.begin(), m_lastMatches.end(), sameParent);
  if (kept == m_lastMatches.end()) {
    if (m_lastMatches.size() < kKeptParents) {
      m_lastMatches.emplace_back();
      kept = m_lastMatches.end() - 1;
    } else {
      kept = m_lastMatches.begin() + static_cast<ptrdiff_t>(m_nextReplaced);
      m_nextReplaced = (m_nextReplaced + 1) % kKeptParents;
    }
  }
  LastMatch& last = *kept;
  const uint32_t writeGeneration = m_traversal.store().writeGeneration;
  // A kept result serves another child of the same parent only if its name and its values for the
  // indexed attributes are equal and neither the store nor the index has changed. Ten like-named
  // list items with equal values thus cost one round of matching, and nine reuse it.
  if (!last.valid || last.writeGeneration != writeGeneration || last.indexGeneration != m_indexGeneration ||
      !sameParent(last) || last.name != name || last.attributeValues != attributeValues) {
    last = LastMatch{parent.handle(), parent.traversal(), name, std::move(attributeValues), writeGeneration,
                     m_indexGeneration, {}, true};
    // Matching only reads the tree: the lists stay where they are.
    for (const uft::Value* list : lists) {
      const uft::VectorPayload* items = uft::Vector::payload(*list);
      for (uint32_t i = 0; i < items->count; ++i) {
        const KRSelectorLink* link = KRSelectorLink::fromValue(items->items[i]);
        // The index narrows by name and one attribute only, so each candidate's full path,
        // ancestors included, still has to be matched against the node.
        if (link != nullptr && xpath::matchSelectorPath(link->expression, node, false))
          last.links.push_back(items->items[i]);
      }
    }
  }
  for (const uft::Value& link : last.links) uft::Vector::append(links, link);
}

void KorvelSelectorLinks::appendPendingSelectorLink(int32_t element, const uft::Value& config) {
  const uft::Value* found = m_traversal.store().traversalProperties.find(pendingKey());
  uft::Value pending = found ? *found : uft::Vector::create(0, kListCapacity);
  if (found == nullptr) m_traversal.store().traversalProperties.set(pendingKey(), pending);
  // Readers rely on this order: the element index is item 0 and the config is item 1.
  uft::Vector::append(pending, uft::Tuple::pair(uft::Value::fromInt(element), config));
}

}  // namespace mdom
