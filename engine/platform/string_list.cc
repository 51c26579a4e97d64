#include "platform/string_list.h"

#include "foundation/vector.h"

namespace dp {

StringList* StringList::create(const uft::Value& vector) {
  auto* list = new StringList(vector);
  list->addRef();
  return list;
}

void StringList::release() {
  if (--m_references == 0) delete this;
}

uint32_t StringList::count() const { return uft::Vector::length(m_vector); }

String StringList::item(uint32_t index) const {
  if (index >= count()) return String();
  return String::fromUftString(uft::Vector::at(m_vector, index)->toString());
}

}  // namespace dp
