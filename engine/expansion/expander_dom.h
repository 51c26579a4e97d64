#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "dom/delegating_traversal.h"
#include "dom/node.h"
#include "foundation/value.h"

namespace xda {

class ExpanderDOM;
class Processor;

// One view of the expanding layer over one traversal of the source: the main
// view (key null, no host: node properties are the source node's own) or a
// view hosted by an element of the layer (key a Token: properties live in a
// Dict on the source node under the key). Handles are the source's.
class ExpanderTraversal final : public mdom::DelegatingTraversal {
 public:
  ExpanderTraversal(ExpanderDOM* dom, mdom::Traversal* inner, const uft::Value& key,
                    const mdom::Node& host);

  [[nodiscard]] ExpanderDOM* layer() const { return m_layer; }
  [[nodiscard]] const mdom::Node& host() const { return m_host; }

  // Leaves a hosted view at its host.
  bool moveToParent(mdom::Node& node) override;
  // "#text" for text, the known name of a known element.
  void nodeName(uft::Value* out, const mdom::Node& node) override;
  // Styled attribute values (style attribute, rules, source, defaults).
  void getAttribute(uft::Value* out, const mdom::Node& node, const uft::Value& name) override;
  // As getAttribute for each name, with one pass of the cascade serving a
  // few names at a time rather than one each.
  void getAttributes(uft::Value* out, const mdom::Node& node, const uft::Value* names, size_t count) override;
  intptr_t nextAttribute(const mdom::Node& node, int selector, intptr_t position,
                         const uft::Value** name, const uft::Value** value) override;
  void endAttributes(const mdom::Node& node, int selector, intptr_t position) override;
  // Change flags kept per view in the node property "changeFlags".
  int changeFlags(const mdom::Node& node) override;
  void markChanged(const mdom::Node& node, int bits) override;
  // The change records of the source are not shown through the layer.
  intptr_t nextChangedAttribute(const mdom::Node&, intptr_t, uft::Value*, uft::Value*) override {
    return 0;
  }
  void endChangedAttributes(const mdom::Node&, intptr_t) override {}
  int nextRemovedChild(const mdom::Node&, int, int[2]) override { return 0; }
  void endRemovedChildren(const mdom::Node&, int) override {}
  // Wraps a node into this view (same key and host).
  void adoptNode(mdom::Node& node) override;
  // An "xda::ExpandedNodeReference" (kind is not used by this layer).
  void getReference(uft::Value* out, const mdom::Node& node, int kind) override;

 private:
  ExpanderDOM* m_layer;  // not counted: the layer outlives its views
  mdom::Node m_host;
};

// The first layer over a source document: views, change flags and styled
// attribute values. Owned by its processor; the source DOM outlives it.
class ExpanderDOM final : public mdom::DelegationHost {
 public:
  ExpanderDOM(mdom::DOM* inner, Processor* processor);
  ~ExpanderDOM() override;

  void getTypeName(uft::Value* out) override;
  int getCapabilities() override;
  bool queryInterface(const uft::Value&, void**) override { return false; }
  // Clears the change flags of the whole tree, then the source's.
  void clearChanges() override;
  void setChangeObserver(mdom::ChangeObserver* observer) override { m_observer = observer; }
  void createDelegatingTraversal(uft::Value* out, const mdom::Node& node,
                                 const uft::Value& key) override;
  void traversalReleased(mdom::DelegatingTraversal* traversal) override;
  void adoptNode(mdom::Node& node, const uft::Value& key) override;

  // Puts node (of a source traversal) into the view of key hosted by host.
  void wrapIntoView(mdom::Node& node, const uft::Value& key, const mdom::Node& host);
  // The view's source node of node: its handle on the inner traversal.
  [[nodiscard]] static mdom::Node sourceNodeOf(const mdom::Node& node);
  // The node of the main view with the source node's handle, moved there
  // down its ancestor path; empty for a node outside the source tree.
  [[nodiscard]] mdom::Node expandedNodeOf(const mdom::Node& sourceNode);
  // The node an "xda::ExpandedNodeReference" names: in the main view, or in
  // the view hosted by the resolved host under the host's own view key (made
  // on first use). Empty when the node or its host is gone.
  [[nodiscard]] mdom::Node resolveReference(const uft::Value& reference);
  // Removes the change flags of node's subtree and of the shadow trees of
  // its bound elements (nesting: how deep in shadow trees node lies).
  void clearChangeFlags(const mdom::Node& node, int nesting);
  // The update pass: sends a "dpdf:update" event, whose change word says
  // what changed, to every node of node's subtree (past node itself with
  // skipNode), and queues with the processor the nodes that listen for
  // "post-update". inherited: change bits of the ancestors.
  void dispatchUpdateEvents(const mdom::Node& node, int inherited, bool skipNode);

  [[nodiscard]] Processor* processor() const { return m_processor; }
  [[nodiscard]] mdom::ChangeObserver* changeObserver() const { return m_observer; }
  [[nodiscard]] int32_t liveViews() const { return m_liveViews; }

  // Counts the changes that can alter the text or the computed styles of the
  // tree: every change marked in this layer (markChanged of its views) and
  // every change of the source tree or of the interactive state that the
  // processor hears of. What is derived from the whole tree (the folded text
  // of search) holds while the count stays the same.
  [[nodiscard]] uint64_t changeCount() const { return m_changeCount; }
  void countChange() { ++m_changeCount; }

  // The attribute cache is on while the depth is above 0; what it holds
  // stands until the next counted change. It holds the last few elements
  // asked about, so that an element styled again soon after (its parent
  // once its first child was styled, the elements a layout takes up again
  // after a break) is not cascaded twice.
  void raiseAttributeCacheDepth() { ++m_attributeCacheDepth; }
  void lowerAttributeCacheDepth();
  [[nodiscard]] int32_t attributeCacheDepth() const { return m_attributeCacheDepth; }
  // Forgets the cached elements and their values.
  void resetCaches();

 private:
  friend class ExpanderTraversal;
  friend class StyledAttributes;

  // Runs f with the attribute cache off (rule handlers read other elements).
  // The collected attributes of rules stay kept while it runs for a cache
  // that was on.
  template <typename F>
  auto withCacheOff(F f) {
    struct Restore {
      ExpanderDOM& layer;
      int32_t depth;
      bool rulesKept;
      ~Restore() {
        layer.m_attributeCacheDepth = depth;
        layer.m_ruleAttributesKept = rulesKept;
      }
    } restore{*this, m_attributeCacheDepth, m_ruleAttributesKept};
    m_ruleAttributesKept = m_ruleAttributesKept || m_attributeCacheDepth > 0;
    m_attributeCacheDepth = 0;
    return f();
  }

  // One enumeration: the collected values of its element and its position.
  // Each enumeration holds its own, so that reading other elements while it
  // runs (which may replace what the cache holds) never moves it.
  struct AttributeState {
    uft::Value values;  // Dict: configuration (or other key) -> value
    uint32_t index = 0;  // next Dict position
  };

  // An element the attribute cache holds: the rules found for it, and its
  // collected values once an enumeration asked for them.
  struct CachedElement {
    mdom::Node node;
    uint64_t changeCount = 0;  // the change count when node was cached
    std::vector<mdom::Node> rules;
    uft::Value values;  // Dict, null until collected
  };
  static constexpr size_t kCachedElements = 16;

  // The cached entry of node that still holds, or null.
  [[nodiscard]] CachedElement* cachedElement(const mdom::Node& node);
  // A new entry for node, in place of the oldest one (or of node's own,
  // left behind by a change).
  CachedElement& cacheElement(const mdom::Node& node);
  // The state of a new enumeration, and its end.
  AttributeState* beginEnumeration(const uft::Value& values);
  void endEnumeration(AttributeState* state);

  // The collected attributes of the nodes that take no rule values (the
  // style rules), by handle: the cascade of every element a rule styles
  // enumerates the rule's attributes. They hold while the attribute cache
  // is on (or held off for the rules), until the next counted change.
  struct RuleAttributes {
    uint64_t changeCount = 0;
    std::unordered_map<uintptr_t, uft::Value> values;  // Dicts
  };

  mdom::DOM* m_inner;  // not owned
  Processor* m_processor;
  mdom::ChangeObserver* m_observer = nullptr;
  // What an enumeration step that evaluated a value hands out.
  uft::Value m_scratchName;
  uft::Value m_scratchValue;
  int32_t m_attributeCacheDepth = 0;
  std::array<CachedElement, kCachedElements> m_cachedElements;
  size_t m_nextCachedElement = 0;  // the slot the next element takes
  size_t m_lastCachedElement = 0;  // the slot found last, looked at first
  // Enumerations mostly run one at a time: one state is kept for them.
  AttributeState m_spareState;
  bool m_spareStateBusy = false;
  bool m_ruleAttributesKept = false;
  RuleAttributes m_ruleAttributes;
  int32_t m_liveViews = 0;
  uint64_t m_changeCount = 0;
};

// The type of the events that queued nodes receive after a processing step:
// dpdf:post-update.
[[nodiscard]] const uft::Value& postUpdateEventType();

// The node-property key (of the source node) under which the processor flags
// an element whose children include styling rules without a selector (bit
// 0x1); such rules style their parent.
[[nodiscard]] const uft::Value& styleRuleFlagKey();

}  // namespace xda
