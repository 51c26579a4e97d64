#include "arearender/area_attributes.h"

#include "dom/traversal.h"
#include "vocabulary/attribute_configs.h"

namespace mrend {

uft::Value attributeOf(const mdom::Node& element, AreaAttribute attribute) {
  uft::Value value;
  if (!element.isNull()) element.traversal()->getAttribute(&value, element, xda::attributeConfig(attribute));
  return value;
}

}  // namespace mrend
