/*
 * Walks a document's text unit by unit by putting an open check and the document's error guard
 * around a TextUnitIterator. Both next and previous go through step, and getCurrentLocation turns
 * the position those steps have reached into a location. A document that is not open, like a
 * raised error, gives a null result.
 */
#include "pdf/document/pdf_content_iterator.h"

#include "pdf/document/pdf_document.h"
#include "pdf/document/pdf_location.h"
#include "platform/data_string.h"
#include "runtime/error_record.h"

namespace empdf {

namespace text = quorrin::pdf::text;

PDFContentIterator::DocumentHold::DocumentHold(PDFDocument* held) : document(held) { document->addHolder(); }

PDFContentIterator::DocumentHold::~DocumentHold() { document->dropHolder(); }

// The page count is read once, here. The lambdas keep the raw document pointer, which stays valid
// because m_hold is declared, and so initialised, before m_units and destroyed after it.
PDFContentIterator::PDFContentIterator(PDFDocument* document, const text::TextPosition& start)
    : m_hold(document),
      m_units(
          document->context(), document->getIntPageCount(),
          [document](int32_t page) { return document->readablePageText(page); }, start,
          [document] { return document->canContinueProcessing(4); }) {}

dp::String PDFContentIterator::step(const char* operation, int flags, bool forwards) {
  if (!document().isOpen()) return dp::String();
  // A raised error is reported as a warning and answered like the end of the text, with a null
  // string.
  return document().guarded(operation, kWarning, dp::String(), [&] {
    const std::optional<std::string> unit =
        forwards ? m_units.next(static_cast<uint32_t>(flags)) : m_units.previous(static_cast<uint32_t>(flags));
    return unit ? dp::String::fromBytes(unit->data(), unit->size()) : dp::String();
  });
}

dp::String PDFContentIterator::next(int flags) { return step("PDFContentIterator::next", flags, true); }

dp::String PDFContentIterator::previous(int flags) { return step("PDFContentIterator::previous", flags, false); }

dpdoc::Location* PDFContentIterator::getCurrentLocation(int) {
  if (!document().isOpen()) return nullptr;
  return document().guarded(
      "PDFContentIterator::getCurrentLocation", kWarning, static_cast<dpdoc::Location*>(nullptr),
      [&] { return static_cast<dpdoc::Location*>(document().textLocation(m_units.position(), false)); });
}

}  // namespace empdf
