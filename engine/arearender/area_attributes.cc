#include "arearender/area_attributes.h"

#include "dom/attr_config.h"
#include "dom/traversal.h"
#include "foundation/qname.h"
#include "vocabulary/attribute_configs.h"

namespace mrend {

uft::Value attributeOf(const mdom::Node& element, AreaAttribute attribute) {
  uft::Value value;
  if (element.isNull()) return value;
  const uft::Value& config = xda::attributeConfig(attribute);
  element.traversal()->getAttribute(&value, element, config);
  // Layout keeps some of its own entries under the plain name.
  if (value.isNull()) {
    element.traversal()->getAttribute(&value, element, uft::QName::localName(mdom::AttrConfig::plainName(config)));
  }
  return value;
}

}  // namespace mrend
