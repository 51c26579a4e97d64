/*
 * Runs the update pass over the expanded tree and derives the document's writing mode from the
 * result. The first call may convert the document to vertical writing and leaves the splicing
 * layer alone; later calls also process that layer's pending changes. flushUpdates() belongs after
 * the step, since it clears the changes recorded in the expanding layer.
 */
#include "expansion/processing_step.h"

#include "dom/traversal.h"
#include "expansion/document_processor.h"
#include "expansion/expander_dom.h"
#include "expansion/splicer_dom.h"
#include "expansion/vertical_writing.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

// The "-epub-writing-mode" of an element, or null.
uft::Value writingModeOf(const mdom::Node& element) {
  const uft::Value* config = uft::Dict::find(propertyConfigs(), uft::predefinedAtom(uft::atoms::k__epub_writing_mode));
  uft::Value mode;
  if (config != nullptr) element.traversal()->getAttribute(&mode, element, *config);
  return mode;
}

// Whether the document asks for vertical right-to-left writing: the root
// element's writing mode, overridden by its body's when that has one. The
// writing mode the step reports and the conversion of the document's boxes
// follow this one rule.
bool requestsVerticalWriting(const mdom::Node& root) {
  mdom::Node element = root;
  element.traversal()->moveToChild(element, 0, true);
  if (element.isNull()) return false;
  uft::Value mode = writingModeOf(element);
  mdom::Node child = element;
  child.traversal()->moveToChild(child, 0, true);
  for (; !child.isNull(); child.traversal()->moveToSibling(child, 1, true)) {
    if (static_cast<NameId>(child.traversal()->nodeType(child)) != nameIdOf(kXhtmlBody)) continue;
    uft::Value bodyMode = writingModeOf(child);
    // A body without a mode of its own keeps the root element's. With vertical-rl on the root
    // element and horizontal-tb on the body, the answer is false. The search ends at the first
    // body either way.
    if (!bodyMode.isNull()) mode = bodyMode;
    break;
  }
  return mode.atomIndex() == uft::atoms::k_vertical_rl;
}

}  // namespace

ProcessingStep::ProcessingStep(Processor& processor)
    : m_processor(processor), m_writingMode(uft::predefinedAtom(uft::atoms::k_horizontal_tb)) {}

int ProcessingStep::configureDocument() {
  ExpanderDOM* layer = m_processor.expanderDOM();
  if (layer == nullptr) return 2;
  mdom::Node root;
  layer->getRootNode(&root);
  if (m_firstConfiguration && requestsVerticalWriting(root)) convertToVerticalWriting(root);
  layer->dispatchUpdateEvents(root, 0, false);
  layer->raiseAttributeCacheDepth();
  // Asked again after the update events, so the reported mode matches the tree as the pass left
  // it.
  bool vertical = requestsVerticalWriting(root);
  m_writingMode = uft::predefinedAtom(vertical ? uft::atoms::k_vertical_rl : uft::atoms::k_horizontal_tb);
  int result = 2;
  if (m_firstConfiguration) {
    m_firstConfiguration = false;
  } else {
    mdom::Node spliced;
    m_processor.splicerDOM()->getRootNode(&spliced);
    result = processChanges(spliced, 0);
  }
  // Any other result from processChanges() means work is left, and m_configured stays as it was.
  if (result == 2) m_configured = true;
  root.clear();
  layer->lowerAttributeCacheDepth();
  // The caches are dropped only when no other holder has the depth raised.
  if (layer->attributeCacheDepth() == 0) layer->resetCaches();
  return result;
}

void ProcessingStep::flushUpdates() {
  if (ProcessorHost* host = m_processor.host()) host->update();
  if (ExpanderDOM* layer = m_processor.expanderDOM()) layer->clearChanges();
}

}  // namespace xda
