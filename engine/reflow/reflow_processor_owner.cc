/*
 * Answers the processor's questions and requests by passing them to the document's layout,
 * sections, loader, view host or error report. Results are not cached here, so each answer
 * reflects the document at the time of the call.
 */
#include "reflow/reflow_processor_owner.h"

#include "base/checked_size.h"
#include "reflow/external_object.h"
#include "reflow/reflow_document.h"
#include "reflow/value_text.h"

namespace pxf {

void ReflowProcessorOwner::documentChanged() { m_document.layout().treeChanged(); }

uft::Value ReflowProcessorOwner::loadExternalDocument(const uft::Value& url, const uft::Value& referrer) {
  return ExternalObject::create(m_document, url, referrer);
}

void ReflowProcessorOwner::pageSize(unsigned* width, unsigned* height) {
  // A nested document's view is as big as its element asks, which can be
  // past any unsigned size.
  *width = quorrin::truncateToUnsigned(m_document.layout().viewportWidth());
  *height = quorrin::truncateToUnsigned(m_document.layout().viewportHeight());
}

// There is at least one page set: section counts of 0 and 1 both give 1, while 3 gives 3.
int ReflowProcessorOwner::pageSetCount() {
  const int32_t sections = m_document.sections().sectionCount();
  return sections > 1 ? sections : 1;
}

int ReflowProcessorOwner::currentPageSet() { return m_document.sections().currentSection(); }

// The set number is ignored, so each set reports the same requested page count.
int ReflowProcessorOwner::pageCountOfSet(int) { return m_document.layout().requestedPages(); }

bool ReflowProcessorOwner::requestResource(const uft::Value& url, xda::ResourceReceiver* receiver, uint32_t maxSize,
                                           uft::Value* available) {
  return m_document.loader().requestResource(url, receiver, maxSize, available);
}

void ReflowProcessorOwner::requestNodeResource(const mdom::Node& node, const uft::Value& url) {
  m_document.loader().requestNodeResource(node, url);
}

void ReflowProcessorOwner::openLink(const uft::Value& url, const uft::Value& target) {
  m_document.viewHost().openLink(url, target);
}

void ReflowProcessorOwner::reportWarning(const std::string& warning) { m_document.reportError(warning); }

// The value is turned into text first, so both kinds of warning end up in the same error report.
void ReflowProcessorOwner::report(const uft::Value& warning) { m_document.reportError(textOf(warning)); }

}  // namespace pxf
