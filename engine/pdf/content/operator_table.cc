/*
 * Checks an operand's type before its slot is read as text or as a container, so a mismatched
 * operand raises malformed data rather than being misread.
 */
#include "pdf/content/operator_table.h"

#include "runtime/error_record.h"

namespace quorrin::pdf::content {

using store::ObjectType;

std::string_view OperandView::text() const {
  if (type() != ObjectType::kName && type() != ObjectType::kString) raiseMalformedData();
  return store::cellText(*m_slot);
}

uint32_t OperandView::count() const {
  if (type() != ObjectType::kArray && type() != ObjectType::kDictionary) raiseMalformedData();
  return store::container(*m_slot)->slots.count();
}

OperandView OperandView::element(uint32_t i) const {
  if (type() != ObjectType::kArray) raiseMalformedData();
  // The new view keeps the slot's address, not a copy, so it must not outlive the array.
  return OperandView(store::slotAtIndex(*store::container(*m_slot), i), *m_context);
}

float OperandView::numberAt(uint32_t i) const {
  float value;
  // A non-array was already rejected by element().
  if (!store::slotNumber(element(i).slot(), value)) raiseMalformedData();
  return value;
}

bool OperatorTable::dropOperator(const ErrorRecord&) { return false; }

}  // namespace quorrin::pdf::content
