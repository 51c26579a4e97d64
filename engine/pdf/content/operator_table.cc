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
  const store::ObjectStack& slots = store::container(*m_slot)->slots;
  if (i >= slots.count()) raiseMalformedData();
  return OperandView(slots.at(i), *m_context);
}

float OperandView::numberAt(uint32_t i) const {
  const store::Slot& slot = element(i).slot();
  switch (slot.type) {
    case ObjectType::kInteger: return static_cast<float>(store::slotInteger(slot));
    case ObjectType::kReal: return store::slotReal(slot);
    case ObjectType::kBoxedInteger:
      return static_cast<float>(reinterpret_cast<const store::BoxedCell*>(slot.value)->value);
    default: raiseMalformedData();
  }
}

}  // namespace quorrin::pdf::content
