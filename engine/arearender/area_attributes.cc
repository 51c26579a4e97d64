/*
 * Reads the attributes of area-tree elements for the renderer and tests their values against
 * keywords. The other checks build on attributeOf(), which yields null for a null element, and
 * isKeyword() is false for a null value.
 */
#include "arearender/area_attributes.h"

#include "dom/attr_config.h"
#include "dom/traversal.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"

namespace mrend {

uft::Value attributeOf(const mdom::Node& element, AreaAttribute attribute) {
  uft::Value value;
  if (element.isNull()) return value;
  const uft::Value& config = xda::attributeConfig(attribute);
  element.traversal()->getAttribute(&value, element, config);
  // Layout keeps some of its own entries under the plain name.
  if (value.isNull()) {
    // Tried only after the configured lookup gave null, so a value under the configuration wins.
    element.traversal()->getAttribute(&value, element, uft::QName::localName(mdom::AttrConfig::plainName(config)));
  }
  return value;
}

bool isKeyword(const uft::Value& value, const char* keyword) {
  return value.isString() && uft::String::equalsCString(value, keyword);
}

bool isVerticalText(const mdom::Node& text) {
  return isKeyword(attributeOf(text, kWritingModeAttribute), "vertical-rl");
}

}  // namespace mrend
