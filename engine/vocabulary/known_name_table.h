#pragma once

#include <cstdint>

#include "foundation/value.h"
#include "vocabulary/processor_extension.h"
#include "vocabulary/transformer.h"
#include "vocabulary/vocabulary_namespaces.h"

namespace xda {

// The number by which the engine's DOMs report an element's name: the low
// byte is the node type (1 for an element), the upper 24 bits a name index.
// Indices 0 to 475 are the records of the known-name table; 476 and above the
// entries of a document's own name table. A value whose low byte is not 1 is
// a node type of another kind and names no record.
using NameId = uint32_t;

constexpr uint32_t kKnownNameCount = 476;
constexpr NameId kFirstDocumentNameId = (kKnownNameCount << 8) | 1;  // 0x1dc01

constexpr NameId nameIdOf(uint32_t index) { return (index << 8) | 1; }
constexpr uint32_t nameIndexOf(NameId id) { return id >> 8; }
// True for the id of a known-name record: low byte 1 and below 0x1dc00.
constexpr bool isKnownNameId(NameId id) { return (id & 0xff) == 1 && id < (kKnownNameCount << 8); }
// True for the id of a document's own name: an element id from 0x1dc01 up.
constexpr bool isDocumentNameId(NameId id) {
  return (id & 0xff) == 1 && id > (kKnownNameCount << 8);
}

// The record index of every known name, written Prefix + LocalName
// (kXhtmlP, kSvgFontFace; names without namespace end in "Name": kNoopName).
enum KnownName : uint32_t {
#define VOCAB_NAME(index, constant, space, local, localText, flags, handler) constant = index,
#define VOCAB_RESERVED_NAME(index)
#include "vocabulary/vocabulary_names.inc"
#undef VOCAB_NAME
#undef VOCAB_RESERVED_NAME
};

// Bits of KnownNameRecord::flags.
enum NameFlags : uint32_t {
  // commonAttributeDefs also holds every style property configuration, so
  // CSS properties are accepted as attributes of the element.
  kPropertyAttributes = 0x1,
  // No rules of its own: in the display-class modes the element takes the
  // rules of the css record its display and float values choose.
  kDisplayClassExpansion = 0x2,
  // handler is one shared object, the handler of every element of the name.
  kSharedHandler = 0x1000,
  // The element's handler is told of changes to the element.
  kChangeNotifications = 0x4000,
  // A factory makes a handler per element node; the document walks do not
  // hand elements of the name to a handler.
  kPerNodeHandler = 0x10000,
};

// Which handler a record points to.
enum class HandlerKind : uint8_t {
  kNone,
  kLink,            // per node: link handler
  kEmbeddedObject,  // per node: embedded-object handler
  kPageLayout,      // shared handlers from here on
  kScript,
  kStyleSheet,
  kHandlerElement,
  kXblDefinition,
  kXblContent,
  kFontFace,
  kCount
};

// Bits of ExpansionRule::ruleFlags.
enum RuleFlags : uint32_t {
  kRuleTransformer = 0x1,     // the rule carries an embedded transformer
  kRuleForwardMarked = 0x2,   // forwarded-marked attributes pass through
  kRuleForwardAll = 0x4,      // every attribute not in `attributes` passes
  kRuleInheritThrough = 0x8,  // inherited properties still answered by inheritance
};

// What the expansion layer puts in place of an element in one mode.
struct ExpansionRule {
  int32_t mode;          // 1 to 15; the first rule of the mode applies
  int32_t contentMode;   // mode in which the element's content is expanded
  NameId target;         // 4609 (xda:chameleon): computed from an attribute
  uint32_t ruleFlags;    // RuleFlags
  uint32_t resultFlags;  // added to the generated element's node flags
  // Attribute configuration of the target to a constant or an
  // AttributeForwarderRef; environment configuration to value; input
  // configuration to a Dict (attribute key to forwarder) of the entries of
  // `attributes` that read it. Null until the definitions driver has run.
  uft::Value attributes;
  uft::Value environment;
  uft::Value inputIndex;
  TransformerArea transformer;  // constructed by the definition when kRuleTransformer
};

// Everything the engine knows about one element name.
struct KnownNameRecord {
  uft::Value qualifiedName;  // QName; a plain atom for names without namespace; null when reserved
  int32_t ruleCount;
  ExpansionRule* rules;  // ruleCount rules, or null
  uint32_t flags;        // NameFlags
  HandlerKind handler;
  // Filled once by the definitions driver (null before): attribute qualified
  // name to configuration, specific to the element and common to its kind;
  // event type to listener records; property configuration to value.
  uft::Value attributeDefs;
  uft::Value commonAttributeDefs;
  uft::Value listeners;
  uft::Value defaultStyle;
};

// The record of index i (0 to 475). The table is built on first use; every
// record's names, rules, flags and handler are then final, and its Dicts are
// null until the definitions driver (initElementDefinitions) has run.
[[nodiscard]] KnownNameRecord& knownNameRecordAt(uint32_t index);
// The record of a known-name id, or null for any other value.
[[nodiscard]] const KnownNameRecord* knownNameRecord(NameId id);
// The rule of the record that applies in mode, or null.
[[nodiscard]] const ExpansionRule* ruleForMode(const KnownNameRecord& record, int32_t mode);

}  // namespace xda
