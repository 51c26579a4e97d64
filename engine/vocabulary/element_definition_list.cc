#include "vocabulary/element_definitions.h"
#include "vocabulary/known_name_table.h"

namespace xda {

// No vocabulary's definition functions exist yet: every record gets the
// driver's inline definition until its unit adds its function here.
ElementStyleBuilder elementDefinitionOf(uint32_t index) {
  (void)index;
  return nullptr;
}

}  // namespace xda
