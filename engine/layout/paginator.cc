#include "layout/paginator.h"

#include "dom/traversal.h"
#include "expansion/splicer_dom.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "layout/area_tree_node.h"
#include "layout/box_records.h"
#include "layout/flow_processor.h"
#include "layout/layout_context.h"
#include "layout/property_ordinals.h"
#include "layout/value_access.h"
#include "style/css_length.h"
#include "style/css_values.h"
#include "vocabulary/known_name_table.h"

namespace layout {
namespace {

bool isKind(const LayoutContext& context, xda::KnownName name) {
  return static_cast<uint32_t>(context.elements().top().nodeType) == xda::nameIdOf(name);
}

uint32_t kindOf(xda::KnownName name) { return xda::nameIdOf(name); }

// The element above a node that the node's style inherits from. The layout
// transformer's view of a formatting root has no parent to navigate to: it
// inherits from the same element as the document shows it, whose parent is
// the one wanted. Views of the node itself are passed over.
mdom::Node inheritanceParent(const mdom::Node& node) {
  mdom::Node parent = node;
  while (!parent.isNull() && parent.handle() == node.handle()) {
    auto* splice = dynamic_cast<xda::SplicerTraversal*>(parent.traversal());
    if (splice == nullptr) {
      parent.traversal()->moveToParent(parent);
      break;
    }
    splice->parentOf(parent, true);
  }
  return parent;
}

}  // namespace

Paginator::Paginator(LayoutContext* context)
    : m_context(context), m_rootNode(context->elements().top().node), m_masters(*context) {}

void Paginator::suspend() {
  m_rootNode.clear();
  for (auto& [name, flow] : m_flows) flow->context()->releaseNodes();
}

void Paginator::resume(const mdom::Node& root) {
  m_rootNode = root;
  for (auto& [name, flow] : m_flows) flow->context()->elements().rebindNodes(root);
}

void Paginator::start() {
  const css::PageLayout* layout = css::PageLayout::fromValue(m_context->pageLayout());
  const uft::Value given = m_context->elements().getProperty(config(kPageMarginOrdinal));
  const uft::Value margins = Insets::fromValue(given) != nullptr ? given : uft::Value();
  m_masters.verticalPage = verticalPages();
  if (const std::unique_ptr<LayoutContext> root = rootElementContext(0)) {
    // As a browser's canvas: the root's background fills the page whole,
    // and the body's only when the root has none.
    const Background* background = Background::fromValue(root->background());
    const uft::AtomIndex color = background != nullptr ? keyword(background->color) : uft::atoms::k_none;
    if (color != uft::atoms::k_none && color != uft::atoms::k_transparent) m_rootBackground = background->color;
  }
  // Masters of layout templates wait for the splicing layer's node import.
  if (layout == nullptr || layout->masters.isNull()) m_masters.collectMasters(margins);
  nextPageSequence();
}

bool Paginator::verticalPages() const {
  uft::Value mode;
  if (!m_rootNode.isNull()) {
    m_rootNode.traversal()->getAttribute(&mode, m_rootNode, config(kEpubWritingModeOrdinal));
  }
  return keyword(mode) == uft::atoms::k_vertical_rl || documentWritingMode() == uft::atoms::k_vertical_rl;
}

std::unique_ptr<LayoutContext> Paginator::rootElementContext(float inlineBase) const {
  if (m_rootNode.isNull()) return nullptr;
  // The formatting root's parent, when that has no element above it.
  mdom::Node element = inheritanceParent(m_rootNode);
  if (element.isNull() || mdom::nodeKind(element.traversal()->nodeType(element)) != mdom::kElementNode) {
    return nullptr;
  }
  mdom::Node above = element;
  above.traversal()->moveToParent(above);
  if (!above.isNull() && mdom::nodeKind(above.traversal()->nodeType(above)) != mdom::kDocumentNode) return nullptr;
  std::unique_ptr<LayoutContext> context = m_context->clone();
  // Above the formatting root, which declares no font: the root element's
  // relative sizes resolve against the root font size.
  while (context->elements().depth() > 0) context->popElement();
  context->elements().setBases(0, inlineBase, context->elements().top().blockBase());
  context->pushElement(element, 0);
  return context;
}

void Paginator::adoptRootBox(FlowProcessor& flow, float inlineBase) const {
  const std::unique_ptr<LayoutContext> root = rootElementContext(inlineBase);
  if (root == nullptr) return;
  LayoutContext& context = *flow.context();
  for (const uft::AtomIndex record : {uft::atoms::k_margin, uft::atoms::k_padding, uft::atoms::k_border}) {
    const uft::Value key = uft::predefinedAtom(record);
    const uft::Value value = root->elements().localValue(key);
    if (!value.isNull() && context.elements().localValue(key).isNull()) context.elements().setLocal(key, value);
  }
  // Widths in pixels: the flow's own font size may differ from the root's.
  for (const int32_t ordinal : {kWidthOrdinal, kMinWidthOrdinal, kMaxWidthOrdinal}) {
    const uft::Value value = root->elements().getProperty(config(ordinal));
    if (value.isNull() || !context.elements().localValue(config(ordinal)).isNull()) continue;
    context.elements().setLocal(config(ordinal), css::Length::isLength(value)
                                                     ? uft::Value::fromFloat(root->resolveLength(value, false))
                                                     : value);
  }
  flow.rootBox = true;
}

bool Paginator::nextPageSequence() {
  mdom::Node child = m_context->elements().top().node;
  if (child.isNull()) return false;
  child.traversal()->moveToChild(child, 0, false);
  for (int32_t ordinal = 0; !child.isNull(); ++ordinal) {
    if (mdom::nodeKind(child.traversal()->nodeType(child)) == mdom::kElementNode) {
      m_context->pushElement(child, ordinal);
      const int32_t level = m_context->elements().depth();
      if (isKind(*m_context, xda::kAtfPageSequence)) {
        m_context->areas().openContainerArea(kindOf(xda::kXdaContainer), level, 0);
        beginPageSequence();
        return true;
      }
      if (isKind(*m_context, xda::kXdaContainer)) {
        m_context->areas().openContainerArea(kindOf(xda::kXdaContainer), level, 0);
        if (nextPageSequence()) return true;
      } else if (isKind(*m_context, xda::kAtfBinding)) {
        const int32_t pageSet = m_context->pageSet() > 0 ? m_context->pageSet() : 0;
        // The page sets before this one keep their own branches of the binding.
        for (int32_t i = 0; i < pageSet; ++i) {
          m_context->areas().openContainerArea(kindOf(xda::kRvtPageset), level, i);
          m_context->popElement();
          m_context->pushElement(child, ordinal);
        }
        const bool unpaged = keyword(m_context->pageLayout()) == uft::atoms::k_none;
        AreaTreeNode* root =
            m_context->areas().openContainerArea(kindOf(unpaged ? xda::kRvtGroup : xda::kRvtPageset), level, pageSet);
        m_root = valueOf(root);
        setAttribute(root, uft::predefinedAtom(uft::atoms::k_ref), uft::Value::fromInt(pageSet));
        if (nextPageSequence()) return true;
      }
      m_context->popElement();
    }
    child.traversal()->moveToSibling(child, 1, false);
  }
  return false;
}

void Paginator::beginPageSequence() {
  const mdom::Node& node = m_context->elements().top().node;
  uft::Value name;
  node.traversal()->getAttribute(&name, node, uft::String::atomFromCString("master-reference"));
  name = name.isNull() ? uft::predefinedAtom(uft::atoms::kEmptyString) : name.toString().atomize();
  node.traversal()->getAttribute(&m_sequenceBackground, node, uft::String::atomFromCString("background-color"));
  m_selector = m_masters.makeSelector(name);
  if (m_selector == nullptr) m_selector = m_masters.makeSelector(uft::predefinedAtom(uft::atoms::kEmptyString));
  if (m_selector == nullptr) {
    reportBadProperty(m_context->reporter(), "master ", name, false);
    return;
  }
  m_pageCount = 0;
  m_flows.clear();
}

}  // namespace layout
