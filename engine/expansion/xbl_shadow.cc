#include "expansion/xbl_shadow.h"

#include <vector>

#include "dom/link_value.h"
#include "dom/traversal.h"
#include "dom/xpath/context.h"
#include "dom/xpath/expression_builders.h"
#include "expansion/content_transformer.h"
#include "expansion/processor.h"
#include "expansion/splicer_dom.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/tuple.h"
#include "vocabulary/attribute_configs.h"

namespace xda {
namespace {

constexpr int32_t kIncludeOrdinal = 343;

const uft::Value& shadowRootKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

const uft::Value& shadowHostKey() {
  static const uft::Value key = uft::Token::create();
  return key;
}

uft::Value referenceOf(const mdom::Node& node, int kind) {
  uft::Value reference;
  node.traversal()->getReference(&reference, node, kind);
  return reference;
}

// Whether node lies below ancestor.
bool isBelow(const mdom::Node& node, const mdom::Node& ancestor) {
  mdom::Node up = node;
  for (up.traversal()->moveToParent(up); !up.isNull(); up.traversal()->moveToParent(up)) {
    if (up == ancestor) return true;
  }
  return false;
}

// The insertion points of a shadow tree, in document order.
std::vector<mdom::Node> insertionPointsOf(const mdom::Node& root) {
  std::vector<mdom::Node> points;
  mdom::Node current;
  int flags = mdom::kStepStart | mdom::kStepReportEntries;
  for (;;) {
    flags = root.traversal()->step(root, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) break;
    if (static_cast<NameId>(current.traversal()->nodeType(current)) == nameIdOf(kXblContent)) {
      points.push_back(current);
    }
  }
  return points;
}

// Whether an insertion point's assigned nodes (a Tuple of references) hold node.
bool assignedTo(const mdom::Node& point, const mdom::Node& node) {
  const uft::Value assigned = assignedNodesOf(point);
  if (!uft::Tuple::isTuple(assigned)) return false;
  for (size_t i = 0; i < uft::Tuple::length(assigned); ++i) {
    if (mdom::Node::fromValue(uft::Tuple::at(assigned, i)).sameNode(node)) return true;
  }
  return false;
}

// The insertion point of element's shadow root that took child, or the
// nearest node taken on the way up from origin to element; the empty node
// when no point took one. A lone point without a selection takes every child.
mdom::Node insertionPointFor(const mdom::Node& element, const mdom::Node& child,
                             const mdom::Node& origin) {
  uft::Value stored;
  element.traversal()->getNodeProperty(&stored, element, shadowRootKey());
  const mdom::Node root = mdom::Node::fromValue(stored);
  if (root.isNull()) return mdom::Node();
  const std::vector<mdom::Node> points = insertionPointsOf(root);
  if (points.size() == 1 && !uft::Tuple::isTuple(assignedNodesOf(points[0]))) {
    return points[0];
  }
  auto pointTaking = [&](const mdom::Node& node) {
    for (const mdom::Node& point : points) {
      if (assignedTo(point, node)) return point;
    }
    return mdom::Node();
  };
  if (mdom::Node point = pointTaking(child); !point.isNull()) return point;
  for (mdom::Node up = origin; !up.isNull() && !up.sameNode(element); up.traversal()->moveToParent(up)) {
    if (mdom::Node point = pointTaking(up); !point.isNull()) return point;
  }
  return mdom::Node();
}

}  // namespace

mdom::Node shadowRootOf(Processor& processor, const mdom::Node& element, NameId id, bool create) {
  if (element.isNull() || !isDocumentNameId(id)) return mdom::Node();
  uft::Value stored;
  element.traversal()->getNodeProperty(&stored, element, shadowRootKey());
  if (!stored.isNull()) return mdom::Node::fromValue(stored);
  const OwnNameRecord* record = processor.ownNameRecord(id);
  if (!create || record == nullptr) return mdom::Node();
  mdom::Node shadowTemplate = mdom::Node::fromValue(record->value2);
  if (shadowTemplate.isNull()) return mdom::Node();
  mdom::Traversal* traversal = shadowTemplate.traversal();
  mdom::Node root(0, traversal);
  uft::Value name = uft::String::atomFromCString("#shadow");
  // createNode answers false for the nodes it makes; the handle tells.
  (void)traversal->createNode(root, mdom::kSubtreeRootNode, &name);
  if (root.handle() == 0) return mdom::Node();
  element.traversal()->setNodeProperty(element, shadowRootKey(),
                                       referenceOf(root, mdom::kStrongReference));
  traversal->setNodeProperty(root, shadowHostKey(), referenceOf(element, mdom::kWeakReference));
  mdom::Node child = shadowTemplate;
  for (traversal->moveToChild(child, 0, false); !child.isNull();
       traversal->moveToSibling(child, 1, false)) {
    mdom::Node copy = child;
    (void)traversal->cloneNode(copy, true);
    if (copy.handle() != 0 && copy != child) traversal->insertChild(root, copy, nullptr);
  }
  distribute(element, root);
  return root;
}

mdom::Node boundElementOf(const mdom::Node& node) {
  for (mdom::Node up = node; !up.isNull(); up.traversal()->moveToParent(up)) {
    if (up.traversal()->nodeType(up) != mdom::kSubtreeRootNode) continue;
    uft::Value host;
    up.traversal()->getNodeProperty(&host, up, shadowHostKey());
    return mdom::Node::fromValue(host);
  }
  return mdom::Node();
}

void distribute(const mdom::Node& element, const mdom::Node& root) {
  const std::vector<mdom::Node> points = insertionPointsOf(root);
  auto includeOf = [](const mdom::Node& point) {
    uft::Value include;
    point.traversal()->getAttribute(&include, point, attributeConfig(kIncludeOrdinal));
    const mdom::GenericAttributeValue* parsed = mdom::GenericAttributeValue::fromValue(include);
    return parsed != nullptr ? parsed->value : include;
  };
  // One insertion point without a selection takes the children as they are.
  if (points.size() == 1 && includeOf(points[0]).isNull()) {
    setAssignedNodes(points[0], uft::Value());
    return;
  }
  static const uft::Value everything = [] {
    uft::Value expression;
    xpath::parseExpression(&expression, "*");
    return expression;
  }();
  std::vector<mdom::Node> taken;
  for (const mdom::Node& point : points) {
    uft::Value include = includeOf(point);
    const uft::Value& selector = include.isNull() ? everything : include;
    std::vector<uft::Value> assigned;
    xpath::Context evaluation(element, 1, nullptr);
    mdom::Node found;
    size_t guard = 0;
    while (guard++ < 100000 && element.traversal()->nextValueNode(selector, &evaluation, &found)) {
      if (!isBelow(found, element)) continue;
      bool already = false;
      for (const mdom::Node& node : taken) already = already || node == found;
      if (already) continue;
      taken.push_back(found);
      assigned.push_back(referenceOf(found, mdom::kWeakReference));
    }
    setAssignedNodes(point, uft::Tuple::fromArray(assigned.data(), assigned.size()));
  }
}

bool flattenedParent(mdom::Node& cursor, const mdom::Node& origin) {
  if (cursor.traversal() == nullptr) return false;
  const mdom::Node child = cursor;
  cursor.traversal()->moveToParent(cursor);
  if (cursor.isNull()) return false;
  if (cursor.traversal()->nodeType(cursor) == mdom::kSubtreeRootNode) {
    uft::Value host;
    cursor.traversal()->getNodeProperty(&host, cursor, shadowHostKey());
    cursor = mdom::Node::fromValue(host);
    return !cursor.isNull();
  }
  if (isDocumentNameId(static_cast<NameId>(cursor.traversal()->nodeType(cursor)))) {
    if (mdom::Node point = insertionPointFor(cursor, child, origin); !point.isNull()) cursor = point;
  }
  return true;
}

bool ShadowTreeTransformer::toChild(int, SplicerTraversal& splice, mdom::Node& node, int index,
                                    bool elementsOnly) {
  const mdom::Node element = node;
  mdom::Node inner(element.handle(), splice.target());
  mdom::Node source = splice.layer()->processor()->sourceNodeOf(inner);
  NameId id = static_cast<NameId>(inner.traversal()->nodeType(inner));
  mdom::Node root = shadowRootOf(*splice.layer()->processor(), source, id, true);
  node.clear();
  if (root.isNull()) return false;
  mdom::Node shown(root.handle(), splice.target());
  mdom::Node child = shown;
  child.traversal()->moveToChild(child, index, elementsOnly);
  if (child.isNull()) return false;
  node = child;
  SplicerTraversal::enterSplice(node, splice.layer(),
                                SpliceSite{element, element, element, shown, 1, splice.mode(),
                                           nodeToken(element), splice.site().propertyKey});
  return true;
}

int ShadowTreeTransformer::childCount(SplicerTraversal& splice, const mdom::Node& node,
                                      bool elementsOnly) {
  mdom::Node inner(node.handle(), splice.target());
  mdom::Node source = splice.layer()->processor()->sourceNodeOf(inner);
  NameId id = static_cast<NameId>(inner.traversal()->nodeType(inner));
  mdom::Node root = shadowRootOf(*splice.layer()->processor(), source, id, true);
  if (root.isNull()) return 0;
  mdom::Node shown(root.handle(), splice.target());
  return shown.traversal()->childCount(shown, elementsOnly);
}

void ShadowTreeTransformer::innerNodeOf(mdom::Node& out, SplicerTraversal&, const mdom::Node&,
                                        const mdom::Node& node, PositionContext*) {
  out = node;
}

PathStep* ShadowTreeTransformer::pathStep(int, mdom::NodeList&, int, const mdom::Node&,
                                          PositionContext*) {
  return nullptr;
}

ShadowTreeTransformer* ShadowTreeTransformer::instance() {
  static ShadowTreeTransformer transformer;
  return &transformer;
}

}  // namespace xda
