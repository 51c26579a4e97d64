#include "dom/mutation_listener.h"

#include <algorithm>

namespace mdom {

ListenerList::~ListenerList() { delete[] m_entries; }

void ListenerList::set(MutationListener* listener, int flags) {
  m_union = 0;
  bool found = false;
  for (int32_t i = 0; i < m_count;) {
    Entry& entry = m_entries[i];
    if (entry.listener == listener) {
      found = true;
      if (flags == 0) {
        std::copy(m_entries + i + 1, m_entries + m_count, m_entries + i);
        --m_count;
        for (Cursor* cursor = m_cursors; cursor != nullptr; cursor = cursor->outer) {
          if (i <= cursor->index) --cursor->index;
        }
        continue;
      }
      entry.flags = flags;
    }
    m_union |= entry.flags;
    ++i;
  }
  if (found || flags == 0) return;
  Entry* grown = new Entry[m_count + 1];
  std::copy(m_entries, m_entries + m_count, grown);
  grown[m_count] = Entry{listener, flags};
  delete[] m_entries;
  m_entries = grown;
  ++m_count;
  m_union |= flags;
}

// Walks the entries in order; the count is read again after every call, so
// listeners registered during the dispatch are reached too, and a listener
// removed during the dispatch (itself or another) makes none skipped.
template <typename Event>
void ListenerList::dispatch(int flag, Event&& event) {
  Cursor cursor{0, m_cursors};
  m_cursors = &cursor;
  for (; cursor.index < m_count; ++cursor.index) {
    const Entry& entry = m_entries[cursor.index];
    if (entry.flags & flag) event(entry.listener);
  }
  m_cursors = cursor.outer;
}

void ListenerList::willCreate(const Node& node) {
  dispatch(kListenWillCreate, [&](MutationListener* l) { l->willCreate(node); });
}

void ListenerList::willInsert(const Node& node, const Node& parent) {
  dispatch(kListenWillInsert, [&](MutationListener* l) { l->willInsert(node, parent); });
}

void ListenerList::inserted(const Node& node, const Node& parent) {
  dispatch(kListenInserted, [&](MutationListener* l) { l->inserted(node, parent); });
}

void ListenerList::willRemove(const Node& node, const Node& parent) {
  dispatch(kListenWillRemove, [&](MutationListener* l) { l->willRemove(node, parent); });
}

void ListenerList::removed(const Node& node, const Node& formerParent) {
  dispatch(kListenRemoved, [&](MutationListener* l) { l->removed(node, formerParent); });
}

void ListenerList::willReplaceText(const Node& node, int start, int end,
                                   const uft::Value& newText) {
  dispatch(kListenWillReplaceText,
           [&](MutationListener* l) { l->willReplaceText(node, start, end, newText); });
}

void ListenerList::willSetAttribute(const Node& node, const uft::Value& name,
                                    const uft::Value& value) {
  dispatch(kListenWillSetAttribute,
           [&](MutationListener* l) { l->willSetAttribute(node, name, value); });
}

void ListenerList::linkTargetChanged(const Node& referringNode, const uft::Value& link,
                                     const Node& newTarget, const Node& oldTarget) {
  dispatch(kListenLinkTargetChanged, [&](MutationListener* l) {
    l->linkTargetChanged(referringNode, link, newTarget, oldTarget);
  });
}

void ListenerList::classWillChange(const Node& element, int typeWord) {
  dispatch(kListenClassWillChange,
           [&](MutationListener* l) { l->classWillChange(element, typeWord); });
}

void ListenerList::classChanged(const Node& element) {
  dispatch(kListenClassChanged, [&](MutationListener* l) { l->classChanged(element); });
}

void ListenerList::documentEvent(int event) {
  dispatch(kListenDocumentEvent, [&](MutationListener* l) { l->documentEvent(event); });
}

// Filtered events: the query answers whether any listener with the flag
// wants the event; delivery then asks each listener's filter again, except
// when there is exactly one listener.
template <typename Query>
bool ListenerList::anyWants(int flag, Query&& query) {
  bool wanted = false;
  if (!has(flag)) return false;
  dispatch(flag, [&](MutationListener* l) { wanted = wanted || query(l); });
  return wanted;
}

template <typename Query, typename Event>
void ListenerList::dispatchWanted(int flag, Query&& query, Event&& event) {
  bool single = m_count == 1;
  dispatch(flag, [&](MutationListener* l) {
    if (single || query(l)) event(l);
  });
}

bool ListenerList::wantsTextChange(const Node& node, int flags) {
  return anyWants(kListenTextReplaced,
                  [&](MutationListener* l) { return l->wantsTextChange(node, flags); });
}

void ListenerList::textReplaced(const Node& node, int start, int end, const uft::Value& removedText,
                                int flags) {
  dispatchWanted(
      kListenTextReplaced, [&](MutationListener* l) { return l->wantsTextChange(node, flags); },
      [&](MutationListener* l) { l->textReplaced(node, start, end, removedText); });
}

bool ListenerList::wantsAttributeChange(const Node& node, const uft::Value& name) {
  return anyWants(kListenAttributeChanged,
                  [&](MutationListener* l) { return l->wantsAttributeChange(node, name); });
}

void ListenerList::attributeChanged(const Node& node, const uft::Value& name,
                                    const uft::Value& newValue, const uft::Value& oldValue) {
  dispatchWanted(
      kListenAttributeChanged,
      [&](MutationListener* l) { return l->wantsAttributeChange(node, name); },
      [&](MutationListener* l) { l->attributeChanged(node, name, newValue, oldValue); });
}

bool ListenerList::wantsAttributeRewrite(const Node& node, const uft::Value& name) {
  return anyWants(kListenAttributeRewrite,
                  [&](MutationListener* l) { return l->wantsAttributeRewrite(node, name); });
}

void ListenerList::attributeRewrite(const Node& node, const uft::Value& name, intptr_t a,
                                    intptr_t b, intptr_t c, intptr_t d) {
  dispatchWanted(
      kListenAttributeRewrite,
      [&](MutationListener* l) { return l->wantsAttributeRewrite(node, name); },
      [&](MutationListener* l) { l->attributeRewrite(a, b, c, d); });
}

}  // namespace mdom
