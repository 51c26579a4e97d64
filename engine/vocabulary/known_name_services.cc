#include "vocabulary/known_name_services.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

#include "dom/attr_config.h"
#include "dom/dom.h"
#include "dom/node.h"
#include "dom/xpath/expression_builders.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/element_definitions.h"

namespace xda {
namespace {

constexpr int32_t kProcessingInstructionType = 7;
// Ordinal of xda:chunks, an attribute every element accepts.

const uft::Value* findIn(const uft::Value& dict, const uft::Value& key) {
  if (!uft::Dict::isDict(dict)) return nullptr;
  const uft::Value* found = uft::Dict::find(dict, key);
  return found != nullptr && !found->isNull() ? found : nullptr;
}

uft::Value findEither(const uft::Value& own, const uft::Value& common, const uft::Value& key) {
  const uft::Value* found = findIn(own, key);
  if (found == nullptr) found = findIn(common, key);
  return found != nullptr ? *found : uft::Value();
}

// The two shared common-attribute Dicts, without and with the style
// properties.
struct CommonAttributeDicts {
  uft::Value plain;
  uft::Value withProperties;

  CommonAttributeDicts() {
    plain = makeCommonDict(false);
    withProperties = makeCommonDict(true);
  }

  static uft::Value makeCommonDict(bool withProperties) {
    uft::Value dict = uft::Dict::create(1);
    *uft::Dict::lookup(dict, uft::predefinedAtom(uft::atoms::k_id), uft::kLookupFindOrInsert) =
        mdom::AttrConfig::plainId();
    const uft::Value& chunks = attributeConfig(kXdaChunksOrdinal);
    if (!chunks.isNull()) {
      const uft::Value& key = uft::QName::qualifiedName(mdom::AttrConfig::fromValue(chunks)->name);
      *uft::Dict::lookup(dict, key, uft::kLookupFindOrInsert) = chunks;
    }
    if (withProperties && !propertyConfigs().isNull()) {
      uft::Dict::merge(dict, propertyConfigs(), false);
    }
    return dict;
  }
};

}  // namespace

void registerKnownNames(mdom::DOM& dom) {
  initElementDefinitions();
  // The records' Values are shared by every document and counted without
  // atomics: two documents that register at once take turns, so that their
  // references to the shared Dicts are never counted at the same time.
  static std::mutex registration;
  std::lock_guard<std::mutex> lock(registration);
  // One table for every DOM: the DOM then shares the classes it built from
  // it the first time instead of building them again.
  static const std::vector<mdom::ElementClassEntry> entries = [] {
    std::vector<mdom::ElementClassEntry> table;
    table.reserve(kKnownNameCount);
    for (uint32_t index = 1; index < kKnownNameCount; ++index) {
      const KnownNameRecord& record = knownNameRecordAt(index);
      if (record.qualifiedName.isNull()) continue;
      table.push_back({static_cast<int32_t>(nameIdOf(index)), record.qualifiedName,
                       record.attributeDefs, record.commonAttributeDefs});
    }
    return table;
  }();
  dom.registerElementClasses(mdom::Node(), entries.data(), static_cast<int>(entries.size()));
}

uft::Value nameOfId(NameId id) {
  const KnownNameRecord* record = knownNameRecord(id);
  return record != nullptr ? record->qualifiedName : uft::Value();
}

uft::Value attributeConfigFor(const DocumentNameTable* documentNames, NameId id,
                              const uft::Value& attributeName) {
  if ((id & 0xff) != 1 || attributeName.isNull()) return uft::Value();
  uft::Value key = uft::QName::qualifiedName(attributeName).atomize();
  if (const KnownNameRecord* record = knownNameRecord(id)) {
    return findEither(record->attributeDefs, record->commonAttributeDefs, key);
  }
  int32_t k = documentNameIndex(id, documentNames);
  if (k < 0) return uft::Value();
  uint32_t entry = static_cast<uint32_t>(k);
  return findEither(documentNames->entryAttributeDefs(entry),
                    commonAttributeDefsFor(documentNames->entryFlags(entry)), key);
}

uft::Value commonAttributeDefsFor(uint32_t flags) {
  // The Dicts hold the configurations, so the vocabulary is defined first
  // (a call from inside the definitions run returns at once).
  initElementDefinitions();
  static const CommonAttributeDicts dicts;
  return (flags & kPropertyAttributes) ? dicts.withProperties : dicts.plain;
}

uft::Value propertyConfigForName(const uft::Value& name) {
  if (name.isNull()) return uft::Value();
  const uft::Value* found = findIn(propertyConfigs(), uft::QName::qualifiedName(name).atomize());
  return found != nullptr ? *found : uft::Value();
}

namespace {

// The kinds whose handlers a binding pass runs: processing instructions and
// the elements that load, define or lay out something when they enter.
const int32_t* bindingPassTypes(int* count) {
  static const int32_t types[] = {
      kProcessingInstructionType,
      static_cast<int32_t>(nameIdOf(kAtfLayout)),
      static_cast<int32_t>(nameIdOf(kXhtmlScript)),
      static_cast<int32_t>(nameIdOf(kXhtmlStyle)),
      static_cast<int32_t>(nameIdOf(kXhtmlLink)),
      static_cast<int32_t>(nameIdOf(kFoLayoutMasterSet)),
      static_cast<int32_t>(nameIdOf(kDpdfHandler)),
      static_cast<int32_t>(nameIdOf(kSvgScript)),
      static_cast<int32_t>(nameIdOf(kSvgHandler)),
      static_cast<int32_t>(nameIdOf(kSvgStyle)),
      static_cast<int32_t>(nameIdOf(kXblDefinition)),
      static_cast<int32_t>(nameIdOf(kXblContent)),
  };
  *count = static_cast<int>(std::size(types));
  return types;
}

}  // namespace

const uft::Value& staticNameSetStep() {
  static const uft::Value step = [] {
    int count = 0;
    const int32_t* types = bindingPassTypes(&count);
    uft::Value made;
    xpath::makeNameSetStep(&made, uft::predefinedAtom(uft::atoms::k_descendant_or_self), types,
                           count, 0);
    return made;
  }();
  return step;
}

bool isStaticNameSetType(int32_t type) {
  int count = 0;
  const int32_t* types = bindingPassTypes(&count);
  return std::find(types, types + count, type) != types + count;
}

uint32_t staticWordAt(int32_t index) { return index >= 9 && index <= 12 ? 1 : 0; }

int32_t documentNameIndex(NameId id, const DocumentNameTable* documentNames) {
  if (documentNames == nullptr || !isDocumentNameId(id)) return -1;
  uint32_t k = nameIndexOf(id) - kKnownNameCount;
  if (k >= documentNames->entryCount()) return -1;
  return static_cast<int32_t>(k);
}

}  // namespace xda
