#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace mdom {
class Node;
class Traversal;
}  // namespace mdom

namespace xda {

// What a forwarder is handed: the traversal through which the value is asked
// and the node of the layer below whose attribute is computed.
struct ForwardingContext {
  mdom::Traversal* traversal;
  const mdom::Node* node;
};

// Computes the value of one attribute of an expanded element from other
// attribute values instead of storing it. The vocabulary keeps forwarders in
// the attribute Dicts of its expansion rules, wrapped in
// AttributeForwarderRef Values.
class AttributeForwarder {
 public:
  // Reads one input attribute of the element the value is computed for.
  class Accessor {
   public:
    virtual ~Accessor() = default;
    // The value of the attribute of configuration config (a new reference),
    // or null.
    [[nodiscard]] virtual uft::Value get(const uft::Value& config) = 0;
  };

  AttributeForwarder() = default;
  AttributeForwarder(const AttributeForwarder&) = delete;
  AttributeForwarder& operator=(const AttributeForwarder&) = delete;
  virtual ~AttributeForwarder() = default;

  // The computed value (a new reference), or null for none. targetConfig is
  // the key the forwarder stands under, or null.
  [[nodiscard]] virtual uft::Value computeValue(Accessor& inputs, ForwardingContext* context,
                                                const uft::Value* targetConfig) = 0;
  // Writes a value through the forwarder; the default does nothing.
  virtual void apply(ForwardingContext* context, const uft::Value* targetConfig,
                     const uft::Value* value);
  // A Set or Vector of the attribute configurations the forwarder reads (a
  // new reference).
  [[nodiscard]] virtual uft::Value inputConfigs(const uft::Value* targetConfig) = 0;
};

// The struct type "xda::AttributeForwarderRef": a forwarder inside a Value.
// An owning reference deletes its forwarder when the Value goes; a copy of
// the payload never owns, so a forwarder has at most one owner.
struct AttributeForwarderRef {
  AttributeForwarder* forwarder;
  uintptr_t owned;

  AttributeForwarderRef(AttributeForwarder* object, bool owns)
      : forwarder(object), owned(owns ? 1 : 0) {}
  AttributeForwarderRef(const AttributeForwarderRef& other)
      : forwarder(other.forwarder), owned(0) {}
  AttributeForwarderRef& operator=(const AttributeForwarderRef&) = delete;
  ~AttributeForwarderRef() {
    if (owned != 0) delete forwarder;
  }

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  // A new Value over forwarder; with owns set the Value deletes it.
  [[nodiscard]] static uft::Value wrap(AttributeForwarder* forwarder, bool owns);
  // The forwarder a Value of this type holds, else null.
  [[nodiscard]] static AttributeForwarder* forwarderOf(const uft::Value& value);
};

}  // namespace xda
