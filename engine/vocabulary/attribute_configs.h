#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace uft {
class ValueParser;
}

namespace xda {

// The engine's known attributes and style properties, each an
// mdom::AttrConfig Value: name, value parser, flag word, change mask,
// ordinal and initial value. Configurations are named by ordinal (1 to 400,
// 386 to 397 reserved), since names repeat: there are nine "width"s.

constexpr int32_t kMaxConfigOrdinal = 400;

// Bits of a configuration's flag word.
enum AttrConfigBits : int32_t {
  kPlainAttribute = 0x2,         // not a style property
  kNodeLinkValue = 0x20,         // the value may link to a node (url(#id))
  kSelectorLinkValue = 0x40,     // the value is an expression selecting nodes
  kStyleProperty = 0x100,        // one of the style properties
  kForwardedAttribute = 0x200,   // passes to generated elements in every mode
  kInheritedProperty = 0x4000,   // copied down from the parent
  kShorthandProperty = 0x10000,  // expanded into longhand properties
};

// The environment configurations (ordinal 0): keys of the processing
// environment's values.
enum class EnvironmentKey : uint8_t {
  kWidth,
  kHeight,
  kPageWidth,
  kPageHeight,
  kEm,
  kEx,
  kPageLayout,
  kPageMargin,
  kCount
};

// Makes every configuration, the property-name Dict and the fallback Dict.
// Called once by the definitions driver; a later call replaces each with a
// new configuration.
void initAttributeConfigs();

// The configuration of an ordinal; null for reserved or unknown ordinals
// and before initAttributeConfigs. No reference added.
[[nodiscard]] const uft::Value& attributeConfig(int32_t ordinal);
// The environment configuration of a key; null before initAttributeConfigs.
[[nodiscard]] const uft::Value& environmentConfig(EnvironmentKey key);
// The Dict from each style property's name atom to its configuration (the
// 178 configurations with kStyleProperty); null before initAttributeConfigs.
[[nodiscard]] const uft::Value& propertyConfigs();
// The fallback attribute definitions of the expansion layer: the shared
// empty Dict; null before initAttributeConfigs.
[[nodiscard]] const uft::Value& globalAttributeDefs();

}  // namespace xda
