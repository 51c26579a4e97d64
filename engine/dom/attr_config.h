#pragma once

#include <cstdint>

#include "foundation/value.h"

namespace uft {
class ValueParser;
struct StructDescriptor;
}

namespace mdom {

// Flag bits of an attribute configuration.
enum AttrConfigFlags : int32_t {
  kAttrConfigPlain = 0x2,
  kAttrConfigId = 0x4,  // values index nodes by identifier
  kAttrConfigIdLink = 0x20,  // values refer to an element by identifier
  kAttrConfigLink = 0x40,
};

// Payload of the struct type "mdom::AttrConfig": an attribute's name with the
// parser of its values and flags. The vocabulary defines its configurations
// with it; five built-in ones serve the XML namespace attributes and "id".
struct AttrConfig {
  uft::Value name;           // QName or plain string
  uft::ValueParser* parser;  // not owned
  int32_t flags;             // AttrConfigFlags and vocabulary bits
  int32_t kind;
  int32_t ordinal;
  uft::Value initial;
  int32_t spare;  // always 0

  // A new configuration Value; the caller owns it.
  [[nodiscard]] static uft::Value make(const uft::Value& name, uft::ValueParser* parser,
                                       int32_t flags, int32_t kind, const uft::Value& initial,
                                       int32_t ordinal);
  // Fills a cleared payload, adding references to the two Values.
  void fill(const uft::Value& name, uft::ValueParser* parser, int32_t flags, int32_t kind,
            const uft::Value& initial, int32_t ordinal);
  void setFlags(int32_t newFlags) { flags = newFlags; }

  // The descriptor of the struct type; constant, so the test below is
  // inline (every attribute read and style lookup asks it).
  static const uft::StructDescriptor kDescriptor;

  // The payload when value is an "mdom::AttrConfig" struct, else null.
  [[nodiscard]] static AttrConfig* fromValue(const uft::Value& value) {
    return value.isStructOf(&kDescriptor) ? static_cast<AttrConfig*>(value.block()->payload()) : nullptr;
  }
  // The attribute name an attribute record's name stands for: a
  // configuration's own name, any other name itself.
  [[nodiscard]] static const uft::Value& plainName(const uft::Value& name);

  // The built-in configurations, made on the first construction of any
  // document and kept for the process: xml:lang, xml:space, xml:id,
  // xml:base and the plain "id".
  [[nodiscard]] static const uft::Value& xmlLang();
  [[nodiscard]] static const uft::Value& xmlSpace();
  [[nodiscard]] static const uft::Value& xmlId();
  [[nodiscard]] static const uft::Value& xmlBase();
  [[nodiscard]] static const uft::Value& plainId();
  // Dict from the qualified form ("xml:lang"..., "id") to the built-ins.
  [[nodiscard]] static const uft::Value& builtInDict();
  // Creates the built-ins once (documents call it on construction).
  static void initBuiltIns();
};

}  // namespace mdom
