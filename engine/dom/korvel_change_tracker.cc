// Change tracking of a Korvel document (see korvel_change_tracker.h).

#include "dom/korvel_change_tracker.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dom/attr_config.h"
#include "dom/change_records.h"
#include "dom/dom_internal.h"
#include "dom/korvel_dom.h"
#include "dom/korvel_links.h"
#include "dom/korvel_traversal.h"
#include "foundation/dict.h"
#include "foundation/qname.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/tuple.h"
#include "foundation/vector.h"

namespace mdom {

namespace {

constexpr uint32_t kTextLogCapacity = 10;

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// Adds the kind to the node, then the changed mark to it and every ancestor
// lacking it (the walk passes marked ones: a moved subtree may carry marks
// its new ancestors lack). Each newly marked node passes the change on to
// whatever depends on it; a newly marked top tells the change observer.
//
// In document order a marked container always has marked ancestors (every
// mark of one walks up), so the walk stops at a marked node whose parent in
// order is marked: marking stays linear in the depth of a parse.
void KorvelChangeTracker::markRecordChanged(int32_t index, int bits) {
  KorvelStore& store = m_traversal.store();
  if (markUnderMarkedParent(store, index, bits)) return;
  store.record(index).flags |= static_cast<uint32_t>(bits) & ~uint32_t{kChangedBelow};
  for (int32_t at = index; at >= 0; at = m_traversal.topology().liveParent(at)) {
    KorvelRecord& record = store.record(at);
    if (record.flags & kChangedBelow) {
      int32_t up = record.orderPosition >= 0 ? record.parent : -1;
      if (up >= 0 && store.record(up).orderPosition >= 0 &&
          (store.record(up).flags & kChangedBelow))
        return;
      continue;
    }
    record.flags |= kChangedBelow;
    if (m_traversal.topology().liveParent(at) < 0 &&
        (record.typeWord == kKorvelDocument || record.typeWord == kKorvelSubtreeRoot)) {
      m_traversal.dom()->notifyRootChanged(m_traversal.nodeOf(at));
    }
    if (record.isElement() && record.dataRef != -1) {
      markDependents(at);
      m_traversal.selectorLinks().markSelectorMatches(at);
    }
  }
}

// The referring nodes of the links that wait on the element's id.
void KorvelChangeTracker::markDependents(int32_t element) {
  uft::Value id;
  m_traversal.getAttribute(&id, m_traversal.nodeOf(element), AttrConfig::plainId());
  const KRIdAttrValue* payload = KRIdAttrValue::fromValue(id);
  if (payload == nullptr || payload->waiting.isNull()) return;
  uft::Value waiting = payload->waiting;
  const uft::VectorPayload* links = uft::Set::payload(waiting);
  std::vector<uft::Value> items(links->items, links->items + links->count);
  for (const uft::Value& link : items) {
    const KRLinkAttrValue* linkPayload = KRLinkAttrValue::fromValue(link);
    if (linkPayload == nullptr || linkPayload->referringNode == 0) continue;
    KorvelTraversal* referring = korvelTokenTraversal(linkPayload->referringTraversal);
    const AttrConfig* config = AttrConfig::fromValue(linkPayload->config);
    if (referring == nullptr) continue;
    referring->changes().markRecordChanged(linkPayload->referringNode, config ? config->kind : 0);
  }
}

void KorvelChangeTracker::replaceText(const Node& node, int start, int end,
                                      const uft::Value& text) {
  m_traversal.builder().flushText(true);
  int32_t index = m_traversal.topology().recordIndex(node);
  if (index < 0) return;
  KorvelStore& store = m_traversal.store();
  uint32_t type = store.record(index).typeWord;
  bool characterData = type == kKorvelText;
  if (!characterData && type != kKorvelComment && type != kKorvelProcessingInstruction) return;
  KorvelPool& pool = characterData ? store.characters : store.markup;
  std::string old(pool.at(store.record(index).dataRef));
  std::string inserted = bytesOf(text.toString());  // null inserts "null"
  // The range is clamped to the text and widened to whole UTF-8 characters
  // (an insertion goes in front of the character it would split).
  int length = static_cast<int>(old.size());
  int from = std::clamp(start, 0, length);
  int to = end < 0 ? length : std::clamp(end, from, length);
  bool insertion = to == from;
  while (from > 0 && continuationByte(old[static_cast<size_t>(from)])) --from;
  while (to < length && continuationByte(old[static_cast<size_t>(to)])) ++to;
  if (insertion) to = from;
  size_t resultLength = old.size() - static_cast<size_t>(to - from) + inserted.size();
  if (resultLength > static_cast<size_t>(kKorvelMaxDataLength)) return;

  ListenerList& listeners = m_traversal.dom()->listeners();
  if (listeners.has(kListenWillReplaceText)) listeners.willReplaceText(node, from, to, text);
  int flags = static_cast<int>(store.record(index).flags);
  bool wanted = listeners.wantsTextChange(node, flags);
  uft::Value oldText = uft::String::fromBytes(old.data(), old.size());
  if ((flags & kChangedNew) == 0) {
    markRecordChanged(index, kChangedReplaced);
    int removed = to - from;
    uft::Value removedText;
    if (removed >= 1 && removed <= 3)
      removedText = uft::String::fromBytes(old.data() + from, static_cast<size_t>(removed));
    if (store.textChanges.isNull()) store.textChanges = uft::Dict::create(1);
    uft::Value* log =
        uft::Dict::lookup(store.textChanges, uft::Value::fromInt(index), uft::kLookupFindOrInsert);
    if (log->isNull()) *log = uft::Vector::create(0, kTextLogCapacity);
    uft::Vector::append(
        *log, TextChangeRecord::make(from, from + static_cast<int32_t>(inserted.size()), removed,
                                     removedText));
  }
  std::string result =
      old.substr(0, static_cast<size_t>(from)) + inserted + old.substr(static_cast<size_t>(to));
  KorvelRecord& record = store.record(index);
  record.dataRef = pool.append(result.data(), static_cast<int32_t>(result.size()), true);
  // The bytes before the first NUL: the text its readers see.
  record.dataLength = static_cast<int16_t>(std::strlen(result.c_str()));
  ++store.textGeneration;
  if (wanted) listeners.textReplaced(node, from, to, oldText, flags);
}

int KorvelChangeTracker::nextTextChange(const Node& node, int index, TextChangeRecord* out) {
  int32_t record = m_traversal.topology().recordIndex(node);
  if (record < 0 || m_traversal.store().textChanges.isNull() || index < 0) return 0;
  const uft::Value* log =
      uft::Dict::find(m_traversal.store().textChanges, uft::Value::fromInt(record));
  if (log == nullptr) return 0;
  int count = static_cast<int>(uft::Vector::payload(*log)->count);
  if (index >= count) return 0;
  const TextChangeRecord* change =
      TextChangeRecord::fromValue(*uft::Vector::at(*log, static_cast<uint32_t>(count - 1 - index)));
  out->start = change->start;
  out->end = change->end;
  out->removed = change->removed;
  out->removedText = change->removedText;
  return index + 1;
}

// Names are keyed by their qualified-name atom (a configuration by itself):
// two string blocks of one name are one attribute. The entry keeps the name
// as first passed with the value.
void KorvelChangeTracker::recordPreviousValue(int32_t element, const uft::Value& name,
                                              const uft::Value& value) {
  KorvelStore& store = m_traversal.store();
  if (store.attributeChanges.isNull()) store.attributeChanges = uft::Dict::create(1);
  uft::Value* names = uft::Dict::lookup(store.attributeChanges, uft::Value::fromInt(element),
                                        uft::kLookupFindOrInsert);
  if (names->isNull()) *names = uft::Dict::create(1);
  uft::Value key = AttrConfig::fromValue(name) ? name : uft::QName::qualifiedName(name).atomize();
  if (uft::Dict::find(*names, key) != nullptr) return;
  *uft::Dict::lookup(*names, key, uft::kLookupFindOrInsert) = uft::Tuple::pair(name, value);
}

intptr_t KorvelChangeTracker::nextChangedAttribute(const Node& node, intptr_t position,
                                                   uft::Value* name, uft::Value* oldValue) {
  int32_t element = m_traversal.topology().recordIndex(node);
  if (element < 0 || m_traversal.store().attributeChanges.isNull() || position < 0) return 0;
  const uft::Value* names =
      uft::Dict::find(m_traversal.store().attributeChanges, uft::Value::fromInt(element));
  if (names == nullptr) return 0;
  const uft::Value* key = nullptr;  // the name's atom
  uft::Value* value = nullptr;      // (name, old value)
  uint32_t next =
      uft::Dict::next(uft::Dict::payload(*names), static_cast<uint32_t>(position), &key, &value);
  if (next == 0) return 0;
  if (name != nullptr) *name = uft::Tuple::at(*value, 0);
  if (oldValue != nullptr) *oldValue = uft::Tuple::at(*value, 1);
  return static_cast<intptr_t>(next);
}

void KorvelChangeTracker::clearMarks() {
  for (int32_t i = 0; i < m_traversal.store().nodeCount(); ++i)
    m_traversal.store().record(i).flags = 0;
  m_traversal.store().attributeChanges = uft::Value();
  m_traversal.store().textChanges = uft::Value();
}

}  // namespace mdom
