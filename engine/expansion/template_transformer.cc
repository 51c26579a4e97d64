/*
 * Shows template records in place of an element's children and lets the element's own children
 * back in through the placeholders. The work starts from the instance that TemplateDOM::forNode
 * keeps on the element; a record found there is a bare node until SplicerTraversal::enterSplice
 * ties it to the element. Child navigation does this directly, while a path either continues
 * inside the instance or gets a step that tries the placeholders in turn. The instance is reached
 * by plain pointer, so a root node is held for as long as that pointer is in use.
 */
#include "expansion/template_transformer.h"

#include <memory>

#include "dom/node_list.h"
#include "dom/traversal.h"
#include "expansion/path_step.h"
#include "expansion/splicer_dom.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

constexpr int kForeignObjectMode = 9;

// The site of template content placed under the element: the element is
// navigation and inheritance parent and host, the template node point the
// splice point, and the element's token the key.
SpliceSite templateSite(const mdom::Node& element, const mdom::Node& point, int32_t mode,
                        const uft::Value& key, const uft::Value& propertyKey) {
  return SpliceSite{element, element, element, point, 1, mode, key, propertyKey};
}

// The alternatives of a path through a templated element: one per
// placeholder entry (the path's next node placed under it), then, in output
// mode 9, the template's foreign object, where the match ends.
class TemplatePathStep final : public PathStep {
 public:
  TemplatePathStep(int outputMode, const mdom::Node& element, const mdom::Node& next,
                   const CompiledTemplate* compiled, const mdom::Node& templateRoot)
      : m_outputMode(outputMode),
        m_element(element),
        m_next(next),
        m_template(compiled),
        m_root(templateRoot),
        m_key(nodeToken(element)) {
    // The first alternative is computed at once, so nodeList() can be read before any advance().
    // It is null from the start when the template has no entries and the mode is not 9, or when
    // mode 9 finds no foreign object.
    compute();
  }

  bool advance() override {
    // The old alternative must go first: compute() leaves m_current alone when the position
    // matches nothing, and null is what tells the caller to stop. With two entries in mode 9,
    // positions 0 and 1 are placeholders, 2 is the foreign object and 3 returns false; in other
    // modes position 2 already does.
    m_current.reset();
    ++m_position;
    compute();
    return m_current != nullptr;
  }
  mdom::NodeList* nodeList() override { return m_current.get(); }
  int length() override { return 1; }
  bool isFinal() override { return m_final; }
  uft::Value value() override { return uft::Value(); }

 private:
  // Both casts rest on how pathStep builds the step: the element must arrive in a splice, and the
  // root comes from rootOf, so its traversal is the template DOM.
  SplicerTraversal& splice() const { return *static_cast<SplicerTraversal*>(m_element.traversal()); }
  TemplateDOM* dom() const { return static_cast<TemplateDOM*>(m_root.traversal()); }

  void compute() {
    m_final = false;
    if (m_position < static_cast<uint32_t>(m_template->entryCount)) {
      placeThrough(m_template->entries[m_position].node);
    } else if (m_position == static_cast<uint32_t>(m_template->entryCount) &&
               m_outputMode == kForeignObjectMode) {
      placeForeignObject();
    }
  }

  // The path's next node placed under the placeholder record.
  void placeThrough(TemplateNode* record) {
    SplicerTraversal& elementSplice = splice();
    const uft::Value& propertyKey = elementSplice.site().propertyKey;
    mdom::Node placeholder(reinterpret_cast<uintptr_t>(record), dom());
    uft::Value ref;
    // ref and context are read while placeholder is still a bare node of the template DOM; the
    // enterSplice call below changes it into a spliced one.
    dom()->getAttribute(&ref, placeholder, attributeConfig(kRefOrdinal));
    uft::Value context;
    dom()->getAttribute(&context, placeholder, attributeConfig(kContextOrdinal));
    SplicerTraversal::enterSplice(placeholder, elementSplice.layer(),
                                  templateSite(m_element, m_root, m_outputMode, m_key, propertyKey));
    uft::Value token = nodeToken(placeholder);
    // With several placeholders, or with a ref, the content is keyed by the placeholder's own
    // token, so that what is placed under one entry stays apart from the others. A single
    // placeholder without ref keeps the property key of the element's splice.
    uft::Value contentKey = !ref.isNull() || m_template->entryCount > 1 ? token : propertyKey;
    mdom::Node placed = m_next;
    // The second splice nests in the first, so the placeholder must already be spliced when it
    // becomes the parent here. The content's host is the host of the element's own splice, not the
    // element, and its splice point is the element in the traversal beneath that splice. Its mode
    // comes from context and falls back to 0, not to m_outputMode.
    SplicerTraversal::enterSplice(
        placed, elementSplice.layer(),
        SpliceSite{placeholder, placeholder, elementSplice.site().host,
                   mdom::Node(m_element.handle(), elementSplice.target()), 1,
                   context.isInt() ? context.asInt() : 0, token, contentKey});
    m_current = std::make_unique<mdom::AncestorPath>(placed, m_element);
  }

  void placeForeignObject() {
    mdom::Node found = TemplateTransformer::findForeignObject(
        dom(), reinterpret_cast<TemplateNode*>(m_root.handle()));
    // Without a foreign object m_current stays null and m_final false, so the step ends here
    // without a final match.
    if (found.isNull()) return;
    SplicerTraversal& elementSplice = splice();
    SplicerTraversal::enterSplice(found, elementSplice.layer(),
                                  templateSite(m_element, m_root, m_outputMode, m_key,
                                               elementSplice.site().propertyKey));
    m_current = std::make_unique<mdom::AncestorPath>(found, m_element);
    m_final = true;
  }

  int m_outputMode;
  mdom::Node m_element;  // in its splice
  mdom::Node m_next;     // the path's node after the element's
  // Not owned: it points into the transformer, which must outlive the step.
  const CompiledTemplate* m_template;
  // The template DOM's root: holding it keeps the template DOM alive
  // between alternatives.
  mdom::Node m_root;
  uft::Value m_key;  // the element's token
  uint32_t m_position = 0;
  std::unique_ptr<mdom::NodeList> m_current;
  bool m_final = false;
};

mdom::Node rootOf(TemplateDOM* dom) {
  mdom::Node root;
  dom->getRootNode(&root);
  return root;
}

}  // namespace

bool TemplateTransformer::toChild(int outputMode, SplicerTraversal& splice, mdom::Node& node,
                                  int index, bool elementsOnly) {
  const mdom::Node element = node;
  // The instance's root only serves as the splice point. It is never shown itself: index counts
  // among its children.
  mdom::Node root = rootOf(TemplateDOM::forNode(element, &m_template));
  node = root;
  node.traversal()->moveToChild(node, index, elementsOnly);
  // An index past the last child still returns true with the empty node: the question is answered,
  // and the element's own children do not show through.
  if (node.isNull()) {
    node.clear();
    return true;
  }
  SplicerTraversal::enterSplice(
      node, splice.layer(),
      templateSite(element, root, outputMode, nodeToken(element), splice.site().propertyKey));
  return true;
}

// The template DOM's count is its root record's: no instance is needed.
int TemplateTransformer::childCount(SplicerTraversal&, const mdom::Node&, bool) {
  return m_template.root->childCount;
}

void TemplateTransformer::innerNodeOf(mdom::Node& out, SplicerTraversal&, const mdom::Node&,
                                      const mdom::Node& node, PositionContext*) {
  out = node;
}

PathStep* TemplateTransformer::pathStep(int outputMode, mdom::NodeList& path, int index,
                                        const mdom::Node& node, PositionContext*) {
  mdom::Node a;
  path.item(&a, index);
  mdom::Node next;
  path.item(&next, index + 1);
  // A path that ends at this element has nothing to place under it, so there is no step.
  if (a.isNull() || next.isNull()) return nullptr;
  auto& splice = *static_cast<SplicerTraversal*>(node.traversal());
  TemplateDOM* dom = TemplateDOM::forNode(node, &m_template);
  mdom::Node root = rootOf(dom);
  // forNode returns the same instance for the same element, so comparing pointers tells whether
  // the path's item is a node of this template. If it is not, the path runs through the element's
  // own content and has to find a placeholder.
  if (a.traversal() != dom) {
    return new TemplatePathStep(outputMode, node, next, &m_template, root);
  }
  // The path already runs inside the template instance.
  SplicerTraversal::enterSplice(
      next, splice.layer(),
      templateSite(node, a, outputMode, nodeToken(node), splice.site().propertyKey));
  return new NodePathStep(std::make_unique<mdom::AncestorPath>(next, node));
}

bool TemplateTransformer::nodeById(int, mdom::Traversal& traversal, mdom::Node& node,
                                   const uft::Value& id) {
  TemplateDOM* dom = TemplateDOM::forNode(mdom::Node(node.handle(), &traversal), &m_template);
  // The root held meanwhile lets an instance that finds nothing go again.
  mdom::Node root = rootOf(dom);
  // node is overwritten on a miss too: the caller gets the empty node back together with false.
  node = dom->nodeById(id);
  return !node.isNull();
}

mdom::Node TemplateTransformer::findForeignObject(TemplateDOM* dom, TemplateNode* record) {
  constexpr NameId kBlock = nameIdOf(kAtfForeignObjectBlock);
  constexpr NameId kInline = nameIdOf(kAtfForeignObjectInline);
  // Record types are compared first because they cost nothing; only a chameleon needs the DOM, as
  // its type depends on an attribute that may come from the host. A chameleon that turns out to be
  // something else is searched like any other record.
  if (record->type == kBlock || record->type == kInline ||
      record->type == nameIdOf(kXdaChameleon)) {
    mdom::Node node(reinterpret_cast<uintptr_t>(record), dom);
    auto type = static_cast<NameId>(dom->nodeType(node));
    if (type == kBlock || type == kInline) return node;
  }
  for (int32_t i = 0; i < record->childCount; ++i) {
    mdom::Node found = findForeignObject(dom, record->children + i);
    if (!found.isNull()) return found;
  }
  return mdom::Node();
}

}  // namespace xda
