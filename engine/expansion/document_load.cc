/*
 * Tracks the loading of a processor's source document and completes it. The count of outstanding
 * loads starts at one, rises with each referenced document and drops when the document itself is
 * completed. Completion inserts a user style sheet element, turns on mutation listening, binds the
 * whole document and only then reads settings from the sheet. The owner, where there is one, hears
 * of a change after completion and after a load event.
 */
#include "expansion/document_load.h"

#include "dom/dom.h"
#include "dom/traversal.h"
#include "expansion/binding_pass.h"
#include "expansion/document_processor.h"
#include "expansion/event.h"
#include "expansion/event_dispatch.h"
#include "foundation/string.h"
#include "foundation/url.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/vocabulary_namespaces.h"

namespace xda {
namespace {

// The first value of the configuration on start or a node below it.
uft::Value firstValueBelow(const mdom::Node& start, int32_t ordinal) {
  mdom::Node current;
  // Every node, transparent containers (such as the user style's) included.
  int flags = mdom::kStepStart | mdom::kStepReportEntries | mdom::kStepElementsModifier;
  for (;;) {
    // The returned flags carry the state of the walk, so they must go into the next call.
    flags = start.traversal()->step(start, &current, flags);
    if ((flags & mdom::kStepDone) != 0 || current.isNull()) return uft::Value();
    uft::Value value;
    current.traversal()->getAttribute(&value, current, attributeConfig(ordinal));
    // The first value in walk order wins; nodes after it are not looked at.
    if (!value.isNull()) return value;
  }
}

}  // namespace

DocumentLoad::DocumentLoad(Processor& processor)
    : m_processor(processor), m_textLayout(uft::String::atomFromCString("optimizeQuality")) {}

void DocumentLoad::referencedDocument(const uft::Value& url) {
  // Counted before the owner is called, so the number passed includes this load: a first reference
  // raises it from 1 to 2.
  ++m_pendingLoads;
  if (ProcessorOwner* owner = m_processor.owner()) owner->loadReferencedDocument(url, m_pendingLoads);
}

void DocumentLoad::attachUserStyleSheet(const mdom::Node& documentNode) {
  // The user sheet is appended and the document bound once; a second call
  // would add a second sheet and count a load that never began.
  if (m_userStyleAttached || documentNode.isNull() || m_processor.sourceDOM() == nullptr) return;
  m_userStyleAttached = true;
  // Takes off the document's own load, 1 to 0 when nothing else was referenced. The test keeps the
  // count from going negative.
  if (m_pendingLoads > 0) --m_pendingLoads;
  mdom::Traversal* traversal = documentNode.traversal();
  traversal->setNodeProperty(documentNode, loadPropertyKey(),
                             uft::String::atomFromCString("true"));

  uft::Value empty = uft::String::atomFromCString("");
  mdom::Node container(0, traversal);
  mdom::Node style(0, traversal);
  uft::Value styleName = makeName(VocabularyNamespace::kSvg, "style");
  // createNode answers false for the nodes it makes; the handle tells.
  (void)traversal->createNode(container, mdom::kTransparentNode, &empty);
  (void)traversal->createNode(style, mdom::kElementNode, &styleName);
  // A handle still 0 means that no node was made; nothing is then inserted or bound.
  if (container.handle() == 0 || style.handle() == 0) return;
  traversal->setAttribute(style, attributeConfig(kUseHrefOrdinal),
                          uft::URL::parse(uft::String::fromCString("res:///userStyle.css")));
  traversal->insertChild(documentNode, container, nullptr);
  traversal->insertChild(container, style, nullptr);

  // Listening starts after the two inserts above; the binding that follows covers the new nodes
  // with the rest of the tree.
  m_processor.attachment().listenForMutations();
  bindSubtree(m_processor, documentNode, true);

  // Looked up after binding, from the style element down. A null result leaves the default set in
  // the constructor.
  uft::Value textLayout = firstValueBelow(style, kKelvaneTextLayoutOrdinal);
  if (!textLayout.isNull()) m_textLayout = textLayout;
  uft::Value shapeBoxes = firstValueBelow(style, kKelvaneReportShapeBoxesOrdinal);
  if (!shapeBoxes.isNull()) {
    traversal->setNodeProperty(documentNode, uft::String::atomFromCString("reportShapeBoxes"),
                               shapeBoxes);
  }
  if (ProcessorOwner* owner = m_processor.owner()) owner->documentChanged();
}

void DocumentLoad::fireLoadEvent(const mdom::Node& node) {
  // A node of another document gets no event, but the owner is still told of a change.
  if (!node.isNull() && node.traversal()->getDocument() == m_processor.sourceDOM()) {
    uft::Value event = events::Event::create(makeName(VocabularyNamespace::kEv, "load"), true,
                                             false);
    events::dispatchEvent(node, event, &m_processor, false);
    events::Event::reset(event);
  }
  if (ProcessorOwner* owner = m_processor.owner()) owner->documentChanged();
}

}  // namespace xda
