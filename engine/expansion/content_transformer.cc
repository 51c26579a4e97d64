/*
 * Puts a host element's children, or nodes chosen by a link or an assignment, in the place of a
 * placeholder in an expanded template. The transformers read attributes and assigned nodes one
 * layer below the splicing layer, find the node to show there, and bring it back up with
 * enterSplice and a SpliceSite. ContentTransformer chooses between the "ref" target and the host's
 * children, XBLContentTransformer between the assigned list and the host's children. In both,
 * childCount repeats the choice made by toChild, so the two have to change together.
 */
#include "expansion/content_transformer.h"

#include <memory>

#include "dom/link_value.h"
#include "dom/node_list.h"
#include "dom/traversal.h"
#include "expansion/node_ref_list_dom.h"
#include "expansion/path_step.h"
#include "expansion/splicer_dom.h"
#include "expansion/template_dom.h"
#include "foundation/struct_descriptor.h"
#include "foundation/tuple.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"

namespace xda {
namespace {

// The host of a placeholder's splice in the splicing layer: the host
// element, its splice and the host one layer down.
struct PlaceholderHost {
  mdom::Node element;
  SplicerTraversal* splice = nullptr;
  mdom::Node inner;
};

// False when the splice has no host in the splicing layer.
bool hostOf(const SplicerTraversal& splice, PlaceholderHost* out) {
  const mdom::Node& host = splice.site().host;
  auto* hostSplice = dynamic_cast<SplicerTraversal*>(host.traversal());
  // The cast gives null for a host without a traversal as well as for one of another layer. *out
  // is not touched on failure.
  if (host.isNull() || hostSplice == nullptr) return false;
  out->element = host;
  out->splice = hostSplice;
  // A handle is valid in both layers; pairing it with the splice's target instead of the splice
  // gives the same element one layer down. The helpers below rely on this too.
  out->inner = mdom::Node(host.handle(), hostSplice->target());
  return true;
}

// The placeholder's attribute of ordinal, read one layer down.
uft::Value placeholderAttribute(SplicerTraversal& splice, const mdom::Node& placeholder,
                                int32_t ordinal) {
  mdom::Node inner(placeholder.handle(), splice.target());
  uft::Value value;
  splice.target()->getAttribute(&value, inner, attributeConfig(ordinal));
  return value;
}

// The linked node of the placeholder's "ref", or the empty node.
mdom::Node refTarget(SplicerTraversal& splice, const mdom::Node& placeholder,
                     const uft::Value& ref) {
  mdom::Node target;
  mdom::Link::target(&target, ref, mdom::Node(placeholder.handle(), splice.target()));
  return target;
}

const uft::Value& assignedNodesKey() {
  // Created once, so that assignedNodesOf looks under the very key that setAssignedNodes wrote.
  static const uft::Value key = uft::Token::create();
  return key;
}

// The assigned nodes of the insertion point node (in splice), read one
// layer down.
uft::Value assignedNodesIn(SplicerTraversal& splice, const mdom::Node& node) {
  return assignedNodesOf(mdom::Node(node.handle(), splice.target()));
}

// The root of the node-reference list DOM of the insertion point for list.
mdom::Node listRoot(const mdom::Node& insertionPoint, const uft::Value& list) {
  mdom::Node root;
  NodeRefListDOM::forNode(insertionPoint, list)->getRootNode(&root);
  return root;
}

}  // namespace

uft::Value assignedNodesOf(const mdom::Node& insertionPoint) {
  uft::Value nodes;
  if (insertionPoint.traversal() != nullptr) {
    insertionPoint.traversal()->getNodeProperty(&nodes, insertionPoint, assignedNodesKey());
  }
  return nodes;
}

void setAssignedNodes(const mdom::Node& insertionPoint, const uft::Value& nodes) {
  // Needs a node with a traversal, unlike the getter. The transformers read this property one
  // layer below the splice, so it has to be set on the node of that layer.
  insertionPoint.traversal()->setNodeProperty(insertionPoint, assignedNodesKey(), nodes);
}

bool ContentTransformer::toChild(int, SplicerTraversal& splice, mdom::Node& node, int index,
                                 bool elementsOnly) {
  // node is both input and output, so the placeholder is copied before node becomes the child. An
  // empty node means there is no such child; the return value is true even then.
  const mdom::Node placeholder = node;
  uft::Value context = placeholderAttribute(splice, placeholder, kContextOrdinal);
  int32_t mode = context.isInt() ? context.asInt() : 0;
  uft::Value ref = placeholderAttribute(splice, placeholder, kRefOrdinal);
  PlaceholderHost host;
  if (!hostOf(splice, &host)) {
    node.clear();
    return true;
  }
  uft::Value key = nodeToken(placeholder);
  if (ref.isNull()) {
    // Inside a template of several placeholders each keeps its own node
    // properties for the host's children.
    uft::Value propertyKey = splice.site().propertyKey;
    auto* dom = dynamic_cast<TemplateDOM*>(splice.target()->getDocument());
    // A template with one entry keeps the splice's property key; with three, each placeholder uses
    // its own token, so properties set through one do not show through another.
    if (dom != nullptr && dom->compiledTemplate()->entryCount > 1) propertyKey = key;
    node = host.inner;
    node.traversal()->moveToChild(node, index, elementsOnly);
    if (node.isNull()) return true;
    // The site names the host's own host, not the host: the children come from the tree around the
    // host, so a placeholder among them has to resolve one level further out.
    SplicerTraversal::enterSplice(node, splice.layer(),
                                  SpliceSite{placeholder, placeholder, host.splice->site().host,
                                             host.inner, 1, mode, key, std::move(propertyKey)});
    return true;
  }
  mdom::Node target = refTarget(splice, placeholder, ref);
  if (target.isNull()) {
    node.clear();
    return true;
  }
  SplicerTraversal* origin = host.splice;
  // A target that is already in this splicing layer is taken one layer down before it is spliced
  // again, and its own splice then supplies the host. Any other target keeps the placeholder's
  // host splice as its origin.
  if (target.traversal()->getDocument() == splice.layer()) {
    origin = static_cast<SplicerTraversal*>(target.traversal());
    target = mdom::Node(target.handle(), origin->target());
  }
  node = target;
  // The linked node is the root of the placed content.
  SplicerTraversal::enterSplice(
      node, splice.layer(),
      SpliceSite{placeholder, placeholder, origin->site().host, target, 0, mode, key, key});
  return true;
}

int ContentTransformer::childCount(SplicerTraversal& splice, const mdom::Node& node,
                                   bool elementsOnly) {
  PlaceholderHost host;
  if (!hostOf(splice, &host)) return 0;
  uft::Value ref = placeholderAttribute(splice, node, kRefOrdinal);
  // A ref places the linked node itself, so the count is 1, or 0 when the link leads nowhere; that
  // node's children do not count here.
  if (!ref.isNull()) return refTarget(splice, node, ref).isNull() ? 0 : 1;
  return host.inner.traversal()->childCount(host.inner, elementsOnly);
}

void ContentTransformer::innerNodeOf(mdom::Node& out, SplicerTraversal&, const mdom::Node&,
                                     const mdom::Node&, PositionContext*) {
  out = mdom::Node();
}

PathStep* ContentTransformer::pathStep(int, mdom::NodeList&, int, const mdom::Node&,
                                       PositionContext*) {
  return nullptr;
}

bool XBLContentTransformer::toChild(int, SplicerTraversal& splice, mdom::Node& node, int index,
                                    bool elementsOnly) {
  const mdom::Node point = node;
  uft::Value list = assignedNodesIn(splice, point);
  PlaceholderHost host;
  bool hosted = hostOf(splice, &host);
  // No list means that nothing was assigned, and the host's children are shown. A host is needed
  // for this case only.
  if (list.isNull()) {
    if (!hosted) {
      node.clear();
      return true;
    }
    node = host.inner;
    node.traversal()->moveToChild(node, index, elementsOnly);
    if (node.isNull()) return true;
    SplicerTraversal::enterSplice(
        node, splice.layer(),
        SpliceSite{point, point, host.splice->site().host, host.inner, 1, splice.mode(),
                   nodeToken(mdom::Node(point.handle(), splice.target())),
                   splice.site().propertyKey});
    return true;
  }
  // The site built below keeps the insertion point's own host, unlike the branch above, because
  // the list items are still placeholders that have to find their content through it.
  mdom::Node root = listRoot(point, list);
  node = root;
  node.traversal()->moveToChild(node, index, elementsOnly);
  if (node.isNull()) return true;
  // The items are xda:content placeholders whose host is the insertion
  // point's: they bring the listed nodes in.
  SplicerTraversal::enterSplice(node, splice.layer(),
                                SpliceSite{point, point, splice.site().host, root, 1,
                                           splice.mode(), nodeToken(point),
                                           splice.site().propertyKey});
  return true;
}

int XBLContentTransformer::childCount(SplicerTraversal& splice, const mdom::Node& node,
                                      bool elementsOnly) {
  uft::Value list = assignedNodesIn(splice, node);
  if (list.isNull()) {
    PlaceholderHost host;
    return hostOf(splice, &host) ? host.inner.traversal()->childCount(host.inner, elementsOnly)
                                 : 0;
  }
  if (!elementsOnly) {
    // Each assigned node is one item, so a list of three gives 3 without building the list DOM. An
    // empty list gives 0 and does not fall back to the host's children.
    return uft::Tuple::isTuple(list) ? static_cast<int>(uft::Tuple::length(list)) : 0;
  }
  // Counting elements only is left to the list DOM, since the tuple's length does not tell which
  // items are elements.
  mdom::Node root = listRoot(node, list);
  return root.traversal()->childCount(root, true);
}

void XBLContentTransformer::innerNodeOf(mdom::Node& out, SplicerTraversal&, const mdom::Node&,
                                        const mdom::Node& node, PositionContext*) {
  out = node;
}

PathStep* XBLContentTransformer::pathStep(int, mdom::NodeList& path, int index,
                                          const mdom::Node& node, PositionContext*) {
  // The cast is unchecked, so node must belong to the splicing layer.
  auto& splice = *static_cast<SplicerTraversal*>(node.traversal());
  mdom::Node a;
  path.item(&a, index);
  // The step leads from the insertion point at index to the path's following node, so without a
  // following node there is no step.
  mdom::Node next;
  path.item(&next, index + 1);
  PlaceholderHost host;
  if (a.isNull() || next.isNull() || !hostOf(splice, &host)) return nullptr;
  mdom::Node point(a.handle(), &splice);
  mdom::Node inner(a.handle(), splice.target());
  // Paths do not enter assigned nodes.
  if (!assignedNodesOf(inner).isNull()) return nullptr;
  // These are the same site values as in the host's-children branch of toChild. They have to stay
  // alike, so that a node reached by a path is placed just like one reached by walking.
  SplicerTraversal::enterSplice(next, splice.layer(),
                                SpliceSite{point, point, host.splice->site().host, host.inner,
                                           1, splice.mode(), nodeToken(inner),
                                           splice.site().propertyKey});
  return new NodePathStep(std::make_unique<mdom::AncestorPath>(next, point));
}

}  // namespace xda
