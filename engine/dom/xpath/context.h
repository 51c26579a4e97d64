#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "dom/node.h"
#include "foundation/value.h"

namespace xpath {

class SiblingCounts;
class StepContext;

// Supplied by the caller of an evaluation (the hosts of DOMs); not owned.
class Resolver {
 public:
  virtual ~Resolver() = default;
  // The value of a variable reference, or null.
  virtual void variable(uft::Value* out, const uft::Value& name) = 0;
  // An xpath::SimpleUserFunction for a name that is not built in, or
  // anything else when there is none.
  virtual void function(uft::Value* out, const uft::Value& name) = 0;
};

// The evaluation state of one expression value within a Context: a position
// counter, the context size, and a private state Value of its owner (id()
// keeps its token vector there).
class DynamicContext {
 public:
  // For an expression: position 0, size -1, the key held, kind of the key.
  DynamicContext(const uft::Value& key, bool iterator);
  // Keyless top-level context with a given position and size, kind "unknown".
  DynamicContext(int position, int size);
  virtual ~DynamicContext();
  DynamicContext(const DynamicContext&) = delete;
  DynamicContext& operator=(const DynamicContext&) = delete;

  // The context size (last()); the base answers the size field.
  virtual int size();
  // Position 0, size -1; the base ignores the node.
  virtual void reset(const mdom::Node& node);

  int position() const { return m_position; }
  void setPosition(int position) { m_position = position; }
  const uft::Value& key() const { return m_key; }
  uft::AtomIndex kind() const { return m_kind; }
  bool isIterator() const { return m_iterator; }
  const uft::Value& state() const { return m_state; }
  void setState(const uft::Value& state) { m_state = state; }

 protected:
  int m_position = 0;
  int m_size = -1;

 private:
  uft::Value m_key;
  uft::AtomIndex m_kind;
  bool m_iterator;
  uft::Value m_state;
};

// The context of one evaluation: the context node, the caller's resolver,
// the error report and the dynamic contexts of the sub-expressions being
// evaluated, found again by the expression value itself (so an iteration
// can stop after any node and resume with the next call). Never raises.
class Context {
 public:
  // Retains the node. option is carried but selects nothing.
  Context(const mdom::Node& node, uint8_t option, Resolver* resolver);
  virtual ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Receives the messages of the function library and variable references;
  // the base drops them.
  virtual void reportError(const uft::Value& message);

  // The dynamic context of key: the current one, the current iterator's
  // child, then the map; with create, a new base one is made and mapped.
  DynamicContext* dynamicContext(const uft::Value& key, bool create);
  // Makes context the child of the current iterator when that iterator's
  // input is owningStep; otherwise maps it under key. Answers the context,
  // still owned by the iterator or the map.
  StepContext* registerDynamicContext(const uft::Value& owningStep, const uft::Value& key,
                                      std::unique_ptr<StepContext> context);
  // Maps context under key; an earlier entry is destroyed (and stops being
  // current or the focus). Answers the context, owned by the map.
  DynamicContext* putDynamicContext(const uft::Value& key, std::unique_ptr<DynamicContext> context);
  // Removes key's mapped dynamic context and hands it to the caller (an
  // iterator adopting the input's iterator as its child); null when unmapped.
  std::unique_ptr<DynamicContext> takeDynamicContext(const uft::Value& key);
  // Drops key's dynamic context (which stops being current or the focus);
  // for a Step, those of its expression and of every step of its input
  // chain.
  void discard(const uft::Value& key);
  // Adds 1 to the position of key's dynamic context (Steps are ignored).
  void advance(const uft::Value& key);
  // With no top-level and no current dynamic context, makes a keyless one
  // with this position and size, current, the focus and top-level; else
  // null.
  DynamicContext* setPositionAndSize(int position, int size);

  const mdom::Node& node() const { return m_node; }
  void setNode(const mdom::Node& node) { m_node = node; }


  DynamicContext* current() const { return m_current; }
  void setCurrent(DynamicContext* current) { m_current = current; }
  // The dynamic context whose position and size position() and last()
  // answer: the step whose predicate is being tested (see FocusScope), else
  // the top-level one, else null. setPositionAndSize sets it to the
  // top-level one, a FocusScope moves it for its lifetime, and it is unset
  // when the context it names is destroyed; nothing else changes it. It
  // stays while node sets are pulled in scopes without a current dynamic
  // context, so an argument that is evaluated only when the call's first
  // node is pulled (id()'s) sees the place the call sees, as the arguments
  // of every other function do.
  DynamicContext* focus() const { return m_focus; }
  Resolver* resolver() const { return m_resolver; }
  uint8_t option() const { return m_option; }

  // When set, every walk made for this context adds the step flag 0x80 and
  // transparent (type 202) nodes contribute text to string-values.
  uint8_t textFlag() const { return m_textFlag; }
  void setTextFlag(uint8_t flag) { m_textFlag = flag; }
  uint8_t maskedTextFlag() const { return m_maskedTextFlag; }
  void setMaskedTextFlag(uint8_t flag) { m_maskedTextFlag = flag; }
  // A uft::Set that string-value computations fill with the references of
  // the nodes they read; null when not collected.
  const uft::Value& dependencySet() const { return m_dependencySet; }
  void setDependencySet(const uft::Value& set) { m_dependencySet = set; }
  // The OR of the change flags of every node the axis walkers visited.
  int32_t nodeFlagUnion() const { return m_nodeFlagUnion; }
  void addNodeFlags(int32_t flags) { m_nodeFlagUnion |= flags; }

  // The path whose nodes the caller wants each once, in any order (a style
  // selector's); null when every node is wanted as often as the path
  // yields it. Its following-sibling steps that no predicate reading
  // position() or last() filters then skip the siblings they passed
  // already (see StepContext).
  const uft::Value& distinctPath() const { return m_distinctPath; }
  void setDistinctPath(const uft::Value& path) { m_distinctPath = path; }
  // The sibling counts of count() found during this context's evaluations,
  // made on first use. They are kept from one evaluation (and one call of
  // an iteration) to the next until forgotten or the context is destroyed:
  // a holder of a context that lets the tree change between two calls
  // calls forgetSiblingCountsIfWritten before the later call.
  SiblingCounts& siblingCounts();
  // Forgets the counts unless the tree of the context node is known not to
  // have been written since the previous call (its traversal's write
  // generation stayed), so that a caller resuming an iteration over an
  // unchanged tree keeps counting each sibling once.
  void forgetSiblingCountsIfWritten();

  // Orders keys by their raw words, compared unsigned.
  struct ValueCompare {
    bool operator()(const uft::Value& a, const uft::Value& b) const { return a.word() < b.word(); }
  };

 private:
  uint8_t m_option;
  uint8_t m_textFlag = 0;
  mdom::Node m_node;
  std::map<uft::Value, std::unique_ptr<DynamicContext>, ValueCompare> m_dynamicContexts;
  uint8_t m_maskedTextFlag = 0;
  uft::Value m_dependencySet;
  int32_t m_nodeFlagUnion = 0;
  uft::Value m_distinctPath;
  std::unique_ptr<SiblingCounts> m_siblingCounts;
  // The write generation of the tree as of the last
  // forgetSiblingCountsIfWritten, when it was known.
  std::optional<uint32_t> m_countsGeneration;
  Resolver* m_resolver;
  DynamicContext* m_current = nullptr;
  DynamicContext* m_focus = nullptr;
  std::unique_ptr<DynamicContext> m_topLevel;
  // The map entry found last (key word and context), so that an iteration
  // asking for the same key node after node finds it without a search;
  // forgotten whenever an entry is put or taken.
  uintptr_t m_lastKeyWord = 0;
  DynamicContext* m_lastFound = nullptr;
  // One bit per mapped key, chosen by its word (keyBit): a key whose bit is
  // clear is not mapped, found so without a search (the literal and
  // attribute operands discarded before each conversion never are).
  // Recomputed when an entry is taken.
  uint64_t m_mappedKeyBits = 0;
  bool mayBeMapped(const uft::Value& key) const;
  // Unsets the current dynamic context and the focus where either is
  // destroyed, a context about to be freed: neither may be read after it.
  void forgetDestroyed(const DynamicContext* destroyed);

  friend class FocusScope;
};

// A stack object that makes a dynamic context (and optionally a node)
// current and restores both on destruction. Scopes nest strictly.
class EvaluationScope {
 public:
  EvaluationScope(Context* context, DynamicContext* current)
      : m_context(context), m_saved(context->current()) {
    context->setCurrent(current);
  }
  // As above; a node with handle 0 leaves the context node unchanged.
  EvaluationScope(Context* context, DynamicContext* current, const mdom::Node& node)
      : EvaluationScope(context, current) {
    if (!node.isNull()) setNode(node);
  }
  ~EvaluationScope() {
    m_context->setCurrent(m_saved);
    if (m_nodeSaved) restoreNode();
  }
  EvaluationScope(const EvaluationScope&) = delete;
  EvaluationScope& operator=(const EvaluationScope&) = delete;

  // Makes node the context node; the first change saves the node to restore.
  void setNode(const mdom::Node& node) {
    // Already the context node (same handle and traversal): nothing to change.
    const mdom::Node& current = m_context->node();
    if (current.handle() != node.handle() || current.traversal() != node.traversal()) {
      changeNode(node);
    }
  }

 private:
  void changeNode(const mdom::Node& node);
  void restoreNode();

  Context* m_context;
  DynamicContext* m_saved;
  mdom::Node m_savedNode;
  bool m_nodeSaved = false;
};

// A stack object that makes a step's dynamic context current and the focus
// while its expression is tested at a node, as a filter's predicate or as a
// pattern (a node with handle 0 leaves the context node unchanged), and
// restores the node, the current context and the focus on destruction:
// position() and last() in the predicate, and in the arguments of its
// calls, answer the step's. Scopes nest strictly.
class FocusScope {
 public:
  FocusScope(Context* context, DynamicContext* step, const mdom::Node& node)
      : m_scope(context, step, node), m_context(context), m_saved(context->m_focus) {
    context->m_focus = step;
  }
  ~FocusScope() { m_context->m_focus = m_saved; }
  FocusScope(const FocusScope&) = delete;
  FocusScope& operator=(const FocusScope&) = delete;

 private:
  EvaluationScope m_scope;
  Context* m_context;
  DynamicContext* m_saved;
};

}  // namespace xpath
