#pragma once

#include <cstdint>

#include "dom/node.h"

namespace uft {
class Value;
}

namespace mdom {

// Interest flags of a mutation listener; each selects the events of the
// same name.
enum ListenerFlags : int {
  kListenWillCreate = 0x1,
  kListenWillInsert = 0x2,
  kListenInserted = 0x4,
  kListenWillRemove = 0x8,
  kListenRemoved = 0x10,
  kListenWillReplaceText = 0x20,
  kListenTextReplaced = 0x40,
  kListenWillSetAttribute = 0x80,
  kListenAttributeChanged = 0x100,
  kListenLinkTargetChanged = 0x200,
  kListenAttributeRewrite = 0x400,
  kListenDocumentEvent = 0x800,
  kListenClassWillChange = 0x1000,
  kListenClassChanged = 0x2000,
};

// Told before and after the changes it registered for (DOM::setListener).
// Every event does nothing by default; the filters answer false.
class MutationListener {
 public:
  virtual ~MutationListener() = default;

  // A node is about to be created; its handle is already fixed.
  virtual void willCreate(const Node& /*node*/) {}
  virtual void willInsert(const Node& /*node*/, const Node& /*parent*/) {}
  virtual void inserted(const Node& /*node*/, const Node& /*parent*/) {}
  virtual void willRemove(const Node& /*node*/, const Node& /*parent*/) {}
  virtual void removed(const Node& /*node*/, const Node& /*formerParent*/) {}
  virtual void willReplaceText(const Node& /*node*/, int /*start*/, int /*end*/,
                               const uft::Value& /*newText*/) {}
  // Filter: true when textReplaced is wanted for this node.
  virtual bool wantsTextChange(const Node& /*node*/, int /*flags*/) { return false; }
  virtual void textReplaced(const Node& /*node*/, int /*start*/, int /*end*/,
                            const uft::Value& /*removedText*/) {}
  virtual void willSetAttribute(const Node& /*node*/, const uft::Value& /*name*/,
                                const uft::Value& /*value*/) {}
  // Filter for attributeChanged.
  virtual bool wantsAttributeChange(const Node& /*node*/, const uft::Value& /*name*/) {
    return false;
  }
  virtual void attributeChanged(const Node& /*node*/, const uft::Value& /*name*/,
                                const uft::Value& /*newValue*/, const uft::Value& /*oldValue*/) {}
  // A link now designates another node; the side that does not exist is an
  // empty node.
  virtual void linkTargetChanged(const Node& /*referringNode*/, const uft::Value& /*link*/,
                                 const Node& /*newTarget*/, const Node& /*oldTarget*/) {}
  // Filter for attributeRewrite.
  virtual bool wantsAttributeRewrite(const Node& /*node*/, const uft::Value& /*name*/) {
    return false;
  }
  virtual void attributeRewrite(intptr_t /*a*/, intptr_t /*b*/, intptr_t /*c*/, intptr_t /*d*/) {}
  // registerElementClasses is about to give the element the class.
  virtual void classWillChange(const Node& /*element*/, int /*typeWord*/) {}
  virtual void classChanged(const Node& /*element*/) {}
  virtual void documentEvent(int /*event*/) {}
};

// The listeners of one document: entries in registration order and the OR
// of their flags. A listener may register or remove listeners during a
// dispatch; listeners added then are called too.
class ListenerList {
 public:
  ListenerList() = default;
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;
  ~ListenerList();

  // Sets the flags of listener (0 removes it; removing an absent listener
  // changes nothing).
  void set(MutationListener* listener, int flags);
  // The OR of all entries' flags: test it before building event arguments.
  [[nodiscard]] int flags() const { return m_union; }
  [[nodiscard]] bool has(int flag) const { return (m_union & flag) != 0; }
  [[nodiscard]] int count() const { return m_count; }

  void willCreate(const Node& node);
  void willInsert(const Node& node, const Node& parent);
  void inserted(const Node& node, const Node& parent);
  void willRemove(const Node& node, const Node& parent);
  void removed(const Node& node, const Node& formerParent);
  void willReplaceText(const Node& node, int start, int end, const uft::Value& newText);
  void willSetAttribute(const Node& node, const uft::Value& name, const uft::Value& value);
  void linkTargetChanged(const Node& referringNode, const uft::Value& link, const Node& newTarget,
                         const Node& oldTarget);
  void classWillChange(const Node& element, int typeWord);
  void classChanged(const Node& element);
  void documentEvent(int event);

  // Filtered events: ask the query first and deliver only when it answered
  // true. The query is false at once when no listener has the flag.
  [[nodiscard]] bool wantsTextChange(const Node& node, int flags);
  void textReplaced(const Node& node, int start, int end, const uft::Value& removedText, int flags);
  [[nodiscard]] bool wantsAttributeChange(const Node& node, const uft::Value& name);
  void attributeChanged(const Node& node, const uft::Value& name, const uft::Value& newValue,
                        const uft::Value& oldValue);
  [[nodiscard]] bool wantsAttributeRewrite(const Node& node, const uft::Value& name);
  void attributeRewrite(const Node& node, const uft::Value& name, intptr_t a, intptr_t b,
                        intptr_t c, intptr_t d);

 private:
  struct Entry {
    MutationListener* listener;
    int flags;
  };
  template <typename Event>
  void dispatch(int flag, Event&& event);
  // Whether any listener with the flag answers query true.
  template <typename Query>
  bool anyWants(int flag, Query&& query);
  // Calls event for each listener with the flag whose query answers true
  // (for a single listener, without asking).
  template <typename Query, typename Event>
  void dispatchWanted(int flag, Query&& query, Event&& event);

  // The position of each dispatch in progress (innermost first), so that a
  // removal during a dispatch moves it back instead of skipping an entry.
  struct Cursor {
    int32_t index;
    Cursor* outer;
  };

  Entry* m_entries = nullptr;
  int32_t m_count = 0;
  int32_t m_union = 0;
  Cursor* m_cursors = nullptr;
};

}  // namespace mdom
