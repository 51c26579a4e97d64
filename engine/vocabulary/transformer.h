#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "foundation/value.h"

namespace mdom {
class Node;
class NodeList;
class Traversal;
}  // namespace mdom

namespace xda {

// Types of the expansion layer that transformers are handed; defined there.
class SplicerTraversal;
class PathStep;
struct PositionContext;

// An element transformer: it decides what content an expanded element shows
// in place of its own children. A transformer lives embedded in an expansion
// rule of the known-name table (ExpansionRule::transformer), is constructed
// there once by the element's definition and destroyed with the table; it is
// shared by every document, so it keeps no document state of its own.
class Transformer {
 public:
  Transformer() = default;
  Transformer(const Transformer&) = delete;
  Transformer& operator=(const Transformer&) = delete;
  virtual ~Transformer() = default;

  // Moves node (the element in splice) to its index-th child (negative
  // counts from the end); a null handle means there is none. False only when
  // the transformer refuses the request.
  virtual bool toChild(int outputMode, SplicerTraversal& splice, mdom::Node& node, int index,
                       bool elementsOnly) = 0;
  // The number of children toChild can reach.
  virtual int childCount(SplicerTraversal& splice, const mdom::Node& node, bool elementsOnly) = 0;
  // The node of the layer below that generated node stands for, or null.
  virtual void innerNodeOf(mdom::Node& out, SplicerTraversal& hostSplice,
                           const mdom::Node& hostInner, const mdom::Node& node,
                           PositionContext* context) = 0;
  // Works on the element; 2 means complete (0 and 1: more to do).
  virtual int process(const mdom::Node& node, int force);
  // A step that continues path matching through the element (owned by the
  // caller), or null when no path enters its content.
  virtual PathStep* pathStep(int outputMode, mdom::NodeList& path, int index,
                             const mdom::Node& node, PositionContext* context) = 0;
  // Moves node to the generated node registered under id; the default has
  // no identifiers: node becomes null and the answer is false.
  virtual bool nodeById(int outputMode, mdom::Traversal& traversal, mdom::Node& node,
                        const uft::Value& id);
  // Whether the transformer lays its element out through a layout engine,
  // and so applies only in documents that have one.
  [[nodiscard]] virtual bool needsLayoutEngine() const { return false; }
};

// Room for a transformer embedded in a rule: an interface pointer and four
// words of state.
struct TransformerArea {
  static constexpr size_t kSize = 5 * sizeof(void*);
  alignas(std::max_align_t) unsigned char bytes[kSize];
  Transformer* object;  // the constructed transformer, or null

  // Constructs a T in the area (once); T must fit.
  template <typename T, typename... Args>
  T* construct(Args&&... args) {
    static_assert(sizeof(T) <= kSize,
                  "a rule's transformer has an interface pointer and four words");
    T* made = new (bytes) T(std::forward<Args>(args)...);
    object = made;
    return made;
  }
  // Destroys the transformer, if any.
  void destroy() {
    if (object != nullptr) object->~Transformer();
    object = nullptr;
  }
};

}  // namespace xda
