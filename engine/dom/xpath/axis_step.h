#pragma once

#include <cstdint>

#include "dom/attr_config.h"
#include "dom/xpath/axis_walkers.h"
#include "dom/xpath/value_protocol.h"
#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

namespace xpath {

// The static record of one of the sixteen axes: the seven protocol entries
// in "xpath::vtable" order (node iteration and step matching per axis).
using AxisRecord = VTable;

// Payload of the struct type "AxesNodeTest": an axis with its node test,
// the expression of an axis step. Its "xpath::vtable" is the copy in table
// of the axis record, with the context-free form cached.
struct AxesNodeTest {
  // What the node test is, decided once when the step is made.
  enum class TestKind : uint8_t { kName, kNodeTest, kNodeTypeTest, kNone };

  const AxisRecord* axisRecord;
  uft::Value axisName;   // "default" stays "default"
  uft::Value nodeTest;   // name string, QName, NodeTest or NodeTypeTest
  int32_t anyNamespace;  // 1: a QName test with the prefix "any" (local names only)
  uft::Value contextFreeCache;  // null until computed; "false" for none
  VTable table;
  // The batch form of table.next (null when it has none).
  axes::ManyFn many;
  TestKind testKind;
  // The node kind that name tests and wildcards select on this axis
  // (attribute, namespace, else element with the transparent kind).
  int principalKind;
  // Whether the test can pass elements only (a name test or wildcard, or a
  // node type test of elements): moves among children may skip the rest.
  bool elementsOnly;
  // Whether the test is "*": it passes every node of the principal type.
  bool anyName;
  // Whether the test is a name whose local part is "ID": on the attribute
  // axis it stands for xml:id, then the plain id.
  bool idName;
  // Whether the test is a name with a prefix no namespace is bound to
  // (it matches nothing).
  bool unboundPrefix;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static AxesNodeTest* fromValue(const uft::Value& value);
  // A new value for an axis atom of the axis table and a node test.
  [[nodiscard]] static uft::Value make(const uft::Value& axis, const uft::Value& nodeTest);

  // True for a step written without an axis.
  [[nodiscard]] bool isDefaultAxis() const;
  void setAxisToChild();
  void setAxisToDescendantOrSelf();
  void setAxis(const uft::Value& axis);

  // Tries the attribute names the name test stands for, in order, until
  // found answers true: "ID" stands for xml:id, then the plain id; any other
  // test for itself.
  template <class Found>
  void lookUpAttributeNames(Found found) const {
    if (idName) {
      if (!found(mdom::AttrConfig::xmlId())) found(mdom::AttrConfig::plainId());
    } else {
      found(nodeTest);
    }
  }

 private:
  void rebind();
};

}  // namespace xpath
