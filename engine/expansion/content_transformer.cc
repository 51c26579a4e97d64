#include "expansion/content_transformer.h"

#include "dom/link_value.h"
#include "dom/traversal.h"
#include "expansion/splicer_dom.h"
#include "expansion/template_dom.h"
#include "vocabulary/attribute_configs.h"

namespace xda {
namespace {

constexpr int32_t kContextOrdinal = 353;
constexpr int32_t kRefOrdinal = 360;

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
  if (host.isNull() || hostSplice == nullptr) return false;
  out->element = host;
  out->splice = hostSplice;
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

}  // namespace

bool ContentTransformer::toChild(int, SplicerTraversal& splice, mdom::Node& node, int index,
                                 bool elementsOnly) {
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
    if (dom != nullptr && dom->compiledTemplate()->entryCount > 1) propertyKey = key;
    node = host.inner;
    node.traversal()->moveToChild(node, index, elementsOnly);
    if (node.isNull()) return true;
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

}  // namespace xda
