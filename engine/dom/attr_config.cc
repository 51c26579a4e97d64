/*
 * Builds attribute configurations as struct Values and keeps one set of five built-in ones for the
 * whole process. A configuration is allocated and filled in one step by make, and its descriptor
 * is what later tells it from other Values. The built-in set is created on the first call that
 * asks for it, and the accessors return references into that same set, so they cost only a check
 * after the first use.
 */
#include "dom/attr_config.h"

#include <initializer_list>
#include <new>

#include "foundation/struct_type.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/url.h"
#include "foundation/value_parsers.h"

namespace mdom {

namespace {

// The string form of a configuration is that of its name.
uft::Value attrConfigToString(const uft::StructDescriptor*, void* payload) {
  return static_cast<AttrConfig*>(payload)->name.toString();
}

// Flags, kind and parsers of the built-in configurations.
constexpr int32_t kBuiltInKind = 3;

struct BuiltIns {
  uft::Value lang, space, id, base, plainId;
  uft::Value byQualifiedName;  // Dict: qualified form -> configuration
};

uft::Value xmlName(uft::AtomIndex local) {
  return uft::QName::create(uft::predefinedAtom(uft::atoms::kNsXml),
                            uft::predefinedAtom(uft::atoms::k_xml), uft::predefinedAtom(local));
}

const BuiltIns& builtIns() {
  // A function-local static, so the lambda runs once even if several threads arrive together;
  // later calls go straight to the return.
  static const BuiltIns kBuiltIns = [] {
    // Static because a configuration keeps only a raw pointer to its parser: an automatic variable
    // would leave xml:base with a dangling one once the lambda returns.
    static uft::URLParser urlParser;
    uft::Value none;
    BuiltIns made{
        AttrConfig::make(xmlName(uft::atoms::k_lang), uft::atomParser, kAttrConfigPlain,
                         kBuiltInKind, none, 0),
        AttrConfig::make(xmlName(uft::atoms::k_space), uft::atomParser, kAttrConfigPlain,
                         kBuiltInKind, none, 0),
        AttrConfig::make(xmlName(uft::atoms::k_id), uft::nameParser, kAttrConfigId, kBuiltInKind,
                         none, 0),
        AttrConfig::make(xmlName(uft::atoms::k_base), &urlParser, kAttrConfigPlain, kBuiltInKind,
                         none, 0),
        AttrConfig::make(uft::predefinedAtom(uft::atoms::k_id), uft::nameParser, kAttrConfigId,
                         kBuiltInKind, none, 0),
        uft::Dict::create(5),
    };
    // Keys are qualified forms, so xml:id goes in under "xml:id" and the plain one under "id";
    // keyed by local name the two would collide.
    for (const uft::Value* config :
         {&made.lang, &made.space, &made.id, &made.base, &made.plainId}) {
      // The unchecked dereference holds because each of these Values has just come from make and
      // so carries this descriptor.
      const uft::Value& key = uft::QName::qualifiedName(AttrConfig::fromValue(*config)->name);
      *uft::Dict::lookup(made.byQualifiedName, key, uft::kLookupFindOrInsert) = *config;
    }
    return made;
  }();
  return kBuiltIns;
}

}  // namespace

// Constant: filled before any code runs, whatever the order of static
// construction.
const uft::StructDescriptor AttrConfig::kDescriptor = {
    sizeof(AttrConfig),
    "mdom::AttrConfig",
    uft::StructTypeOps<AttrConfig>::destroy,
    uft::StructTypeOps<AttrConfig>::copy,
    attrConfigToString,
    uft::StructDescriptor::defaultQuery,
    uft::StructDescriptor::defaultWeakSlot,
    nullptr,
    0};

uft::Value AttrConfig::make(const uft::Value& name, uft::ValueParser* parser, int32_t flags,
                            int32_t kind, const uft::Value& initial, int32_t ordinal) {
  uft::Value result;
  // The braces clear the payload before fill runs, since assigning to the Value members needs them
  // already constructed.
  AttrConfig* config = new (result.allocStruct(&kDescriptor)) AttrConfig{};
  config->fill(name, parser, flags, kind, initial, ordinal);
  return result;
}

// Overwrites every field, so nothing of an earlier configuration survives a second call.
void AttrConfig::fill(const uft::Value& newName, uft::ValueParser* newParser, int32_t newFlags,
                      int32_t newKind, const uft::Value& newInitial, int32_t newOrdinal) {
  name = newName;
  parser = newParser;
  flags = newFlags;
  kind = newKind;
  initial = newInitial;
  ordinal = newOrdinal;
  spare = 0;
}

// The result refers either into the configuration or to the argument itself, so it must not
// outlive the Value passed in. A configuration for xml:lang yields its QName; a plain "id" string
// comes back as it is.
const uft::Value& AttrConfig::plainName(const uft::Value& name) {
  const AttrConfig* config = fromValue(name);
  return config != nullptr ? config->name : name;
}

const uft::Value& AttrConfig::xmlLang() { return builtIns().lang; }
const uft::Value& AttrConfig::xmlSpace() { return builtIns().space; }
const uft::Value& AttrConfig::xmlId() { return builtIns().id; }
const uft::Value& AttrConfig::xmlBase() { return builtIns().base; }
const uft::Value& AttrConfig::plainId() { return builtIns().plainId; }
const uft::Value& AttrConfig::builtInDict() { return builtIns().byQualifiedName; }

// Called only for the side effect of the first call; repeating it does nothing more.
void AttrConfig::initBuiltIns() { (void)builtIns(); }

}  // namespace mdom
