#pragma once

#include <cstdint>
#include <utility>

#include "dom/dom.h"
#include "dom/link_value.h"
#include "dom/traversal.h"
#include "foundation/struct_type.h"
#include "foundation/value.h"

namespace xda {

// A small read-only document shown for one host element of the splicing
// layer (a template instance, a list of referenced nodes): at once the DOM
// and its only traversal. It lives inside a struct Value that the host keeps
// as a node property under the class's key, and removes that property when
// its last Node goes, which destroys it. The node properties of its nodes
// are kept on the host element one layer down, one Dict per node, so that
// a later instance for the same host finds them again.
//
// A pointer from forHost is valid only while a Node of the DOM is held or
// until the host's property changes: a caller takes a Node of it at once.
class HostedDOM : public mdom::DOM, public mdom::Traversal {
 public:
  ~HostedDOM() override;

  // The host element one layer down.
  [[nodiscard]] const mdom::Node& sourceNode() const { return m_sourceNode; }
  // The traversal the host was handed through (counted).
  [[nodiscard]] mdom::Traversal* hostTraversal() const { return m_hostTraversal; }

  // mdom::DOM: nothing to configure, listen to or create.
  int getCapabilities() override { return 0x10008; }
  bool queryInterface(const uft::Value&, void**) override { return false; }
  void registerElementClasses(const mdom::Node&, const mdom::ElementClassEntry*, int) override {}
  void setValueParser(uft::ValueParser*) override {}
  void getRootNodeFor(mdom::Node* out, const uft::Value*) override { *out = mdom::Node(); }
  void setListener(mdom::MutationListener*, int) override {}
  void clearChanges() override {}
  mdom::DOM* newDocument() override { return nullptr; }
  void setChangeObserver(mdom::ChangeObserver*) override {}

  // mdom::Traversal: handles need no counts; nothing is linked, made,
  // copied, inserted, removed or written; no change records.
  void retainHandle(uintptr_t) override {}
  void releaseHandle(uintptr_t) override {}
  mdom::DOM* getDocument() override { return this; }
  intptr_t nextLinkTarget(const mdom::Node&, int, intptr_t, mdom::Node*,
                          const uft::Value**) override {
    return 0;
  }
  void endLinkTargets(const mdom::Node&, int, intptr_t) override {}
  bool createNode(mdom::Node&, int, const uft::Value*) override { return false; }
  bool cloneNode(mdom::Node&, bool) override { return false; }
  bool importNode(mdom::Node&, const mdom::Node&, bool) override { return false; }
  void insertChild(const mdom::Node&, const mdom::Node&, const mdom::Node*) override {}
  void removeNode(const mdom::Node&) override {}
  void setAttribute(const mdom::Node&, const uft::Value&, const uft::Value&) override {}
  void markChanged(const mdom::Node&, int) override {}
  intptr_t nextChangedAttribute(const mdom::Node&, intptr_t, uft::Value*, uft::Value*) override {
    return 0;
  }
  void endChangedAttributes(const mdom::Node&, intptr_t) override {}
  int nextTextChange(const mdom::Node&, int, mdom::TextChangeRecord*) override { return 0; }
  void endTextChanges(const mdom::Node&, int) override {}
  int nextRemovedChild(const mdom::Node&, int, int[2]) override { return 0; }
  void endRemovedChildren(const mdom::Node&, int) override {}
  void getTraversalProperty(uft::Value* out, const uft::Value& key) override;
  void setTraversalProperty(const uft::Value& key, const uft::Value& value) override;
  // Nodes of a hosted DOM have no references.
  void getReference(uft::Value* out, const mdom::Node&, int) override { *out = uft::Value(); }
  // Removes this DOM from its host, which destroys it.
  void lastReferenceReleased() override;

 protected:
  // host: the host element in its traversal (one that keeps node
  // properties); the DOM takes the flags of the host's DOM.
  explicit HostedDOM(const mdom::Node& host);

  // The key under which the host keeps this DOM.
  [[nodiscard]] virtual const uft::Value& hostKey() const = 0;

  // The T (a HostedDOM of descriptor) the host keeps under key, made from
  // args and stored on the host on first use. Never null.
  template <typename T, typename... Args>
  static T* forHost(const mdom::Node& host, const uft::Value& key,
                    const uft::StructDescriptor* descriptor, Args&&... args) {
    uft::Value held;
    host.traversal()->getNodeProperty(&held, host, key);
    if (auto* existing = uft::structPayload<T>(held, descriptor)) return existing;
    held = uft::makeStruct<T>(descriptor, std::forward<Args>(args)...);
    auto* made = uft::structPayload<T>(held, descriptor);
    // From here the host's property is the only owner.
    host.traversal()->setNodeProperty(host, key, held);
    return made;
  }

  // The value under key in the Dict the host keeps for one node under
  // nodeKey; null when there is none (or nodeKey is null).
  void hostedProperty(uft::Value* out, const uft::Value& nodeKey, const uft::Value& key);
  // Stores value (null removes) in that Dict, made on the first store.
  void setHostedProperty(const uft::Value& nodeKey, const uft::Value& key,
                         const uft::Value& value);

  mdom::Node m_sourceNode;           // the host one layer down
  mdom::Traversal* m_hostTraversal;  // counted
  uft::Value m_properties;           // traversal properties, null until the first store
  uft::Value m_scratchValue;         // the last value reported by an attribute iteration
};

// The accessor of a link with exactly one target: the iteration gives that
// target once.
class SingleTargetLinkAccessor : public mdom::LinkAccessor {
 public:
  void nextTarget(mdom::Node* out, const uft::Value& link, const mdom::Node& holder,
                  intptr_t* state) const final;
  void endTargets(const uft::Value&, const mdom::Node&, intptr_t) const final {}

 protected:
  SingleTargetLinkAccessor() = default;
  ~SingleTargetLinkAccessor() = default;
};

}  // namespace xda
