#pragma once

#include <cstdint>
#include <vector>

#include "foundation/value.h"

namespace mdom {
class Node;
}
namespace uft {
struct StructDescriptor;
}

namespace xpath {

class Context;
struct VTable;

// "Variable": a variable reference; without a binding the resolver of the
// evaluation context answers its value.
struct VariablePayload {
  uft::Value name;         // the QName of the variable
  const VTable* binding;   // entries applied to the variable; null when unbound

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static VariablePayload* fromValue(const uft::Value& value);
  [[nodiscard]] static uft::Value make(const uft::Value& name);
};

// "XPathIdMatch": true for an element whose xml:id (else id) equals id.
struct IdMatchPayload {
  uft::Value id;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static IdMatchPayload* fromValue(const uft::Value& value);
  [[nodiscard]] static uft::Value make(const uft::Value& id);
};

// "Root": yields the document root once per evaluation context.
struct RootPayload {
  uint8_t unused;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static bool isRoot(const uft::Value& value);
  [[nodiscard]] static uft::Value make();
};

// "ExplicitReference": yields the node a reference Value stands for, once.
struct ExplicitReferencePayload {
  uft::Value reference;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static ExplicitReferencePayload* fromValue(const uft::Value& value);
  [[nodiscard]] static uft::Value make(const uft::Value& reference);
};

// "NodeTest": "*" for any node, else the namespace URI a node's name must
// have. A node test, not an expression.
struct NodeTestPayload {
  uft::Value namespaceURI;
  bool any = false;  // namespaceURI is "*": decided once, when made

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static NodeTestPayload* fromValue(const uft::Value& value);
  [[nodiscard]] static uft::Value make(const uft::Value& namespaceURI);
  // The test "*".
  [[nodiscard]] static uft::Value makeAny();
  [[nodiscard]] bool isAny() const;
  [[nodiscard]] bool matches(const mdom::Node& node) const;
};

// "NodeTypeTest": a set of DOM node types (3 text, 7 processing
// instruction, 8 comment, or vocabulary name ids). A node test.
struct NodeTypeTestPayload {
  std::vector<int32_t> types;  // ascending; empty with hasTypes false: any
  bool hasTypes;
  uft::Value target;           // processing-instruction target, or ""
  uint8_t flag;                // carried and copied; read by nothing here

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static NodeTypeTestPayload* fromValue(const uft::Value& value);
  [[nodiscard]] static uft::Value make(const int32_t* types, int count, uint8_t flag);
  [[nodiscard]] static uft::Value makeProcessingInstruction(int32_t type, const uft::Value& target);
  // node(): any node of any type.
  [[nodiscard]] static uft::Value makeAnyNode();
  [[nodiscard]] bool matches(const mdom::Node& node) const;
  // Whether only element nodes can match (every type is an element type).
  [[nodiscard]] bool selectsElementsOnly() const;
};

}  // namespace xpath
