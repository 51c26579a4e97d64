/*
 * Forwards an ordinal to the vocabulary and returns its reference uncopied.
 */
#include "layout/property_ordinals.h"

#include "vocabulary/attribute_configs.h"

namespace layout {

const uft::Value& config(int32_t ordinal) { return xda::attributeConfig(ordinal); }

}  // namespace layout
