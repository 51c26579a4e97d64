/*
 * Fills the Dicts of the known-name table in one guarded run. initElementDefinitions lets one
 * thread through to runDefinitions, which sets up the attribute configurations, lets the source or
 * the inline definition write the records, replaces what is still null, and finally has
 * deriveRules index the rules' forwarders through buildInputIndex. The order matters because the
 * later stages read what the earlier ones stored. Callers share an atomic state and the running
 * thread's id, which let finished and re-entrant calls leave without touching the mutex.
 */
#include "vocabulary/element_definitions.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "dom/attr_config.h"
#include "foundation/dict.h"
#include "foundation/set.h"
#include "foundation/vector.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_forwarder.h"
#include "vocabulary/dict_helpers.h"
#include "vocabulary/element_definitions_internal.h"
#include "vocabulary/known_name_services.h"
#include "vocabulary/known_name_table.h"

namespace xda {
namespace {

// Flag word of xml:space and xml:lang once the vocabulary is defined:
// inherited, forwarded, plain attribute.
constexpr int32_t kXmlInheritedFlags = kInheritedProperty | kForwardedAttribute | kPlainAttribute;

struct InlinePair {
  uint32_t record;
  // Zeros are skipped, so {269, 0} gives one attribute and {1, 3} gives two. A third ordinal would
  // also need a larger pairs array in runInlineDefinition, which holds two key and value pairs.
  int32_t ordinals[2];  // 0: none
};

// The records whose inline definition names attributes.
constexpr InlinePair kInlineAttributes[] = {
    {kDpContent, {269, 0}},   {kDpMeta, {1, 3}},           {kAqBookshelf, {399, 0}},
    {kAqLocalPath, {400, 0}}, {kAqBookshelfRef, {399, 0}},
};

// Every record defined here rather than by a definition function: the atf
// records that carry no attributes, a few package and container records,
// and every dp and aq record.
bool hasInlineDefinition(uint32_t index) {
  switch (index) {
    case kAtfLayout:
    case kAtfMasterSequencing:
    case kAtfBinding:
    case kAtfListItemLabel:
    case kAtfListItemBody:
    case kAtfTableCaption:
    case kAtfTableHeader:
    case kAtfTableFooter:
    case kAtfTableBody:
    case kAtfTableRow:
    case kNcxText:
    case kOcfEncryption:
    case kEncCipherData:
    case kEncCipherValue:
    case kDsKeyInfo:
    case kDsKeyValue:
      return true;
    default:
      // The range is open to the end of the table, so a record added after kDpContentRecord gets
      // an inline definition without being listed.
      return index >= kDpContentRecord && index < kKnownNameCount;
  }
}

void runInlineDefinition(uint32_t index) {
  KnownNameRecord& record = knownNameRecordAt(index);
  record.defaultStyle = uft::Dict::empty();
  for (const InlinePair& entry : kInlineAttributes) {
    if (entry.record != index) continue;
    uft::Value pairs[4];
    uint32_t n = 0;
    for (int32_t ordinal : entry.ordinals) {
      if (ordinal == 0) continue;
      const uft::Value& config = attributeConfig(ordinal);
      pairs[2 * n] = attributeNameOf(config);
      pairs[2 * n + 1] = config;
      ++n;
    }
    record.attributeDefs = dictFromPairs(pairs, n);
    // The first entry for a record ends the search; a second entry for the same record would have
    // no effect.
    return;
  }
  record.attributeDefs = newDict(1);
}

// Appends every member of a Set or Vector of input configurations.
template <typename Visit>
void forEachInput(const uft::Value& inputs, Visit visit) {
  // A value that is neither a Set nor a Vector gets no visits, so its forwarder leaves no trace in
  // the index.
  if (uft::Set::isSet(inputs)) {
    const uft::Value* member = nullptr;
    // The cursor 0 both starts the walk and, when returned, ends it.
    for (uint32_t i = uft::Set::next(inputs, 0, &member); i != 0;
         i = uft::Set::next(inputs, i, &member)) {
      visit(*member);
    }
  } else if (uft::Vector::isVector(inputs)) {
    for (uint32_t i = 0; i < uft::Vector::length(inputs); ++i) visit(*uft::Vector::at(inputs, i));
  }
}

void deriveRules(KnownNameRecord& record) {
  for (int32_t i = 0; i < record.ruleCount; ++i) {
    ExpansionRule& rule = record.rules[i];
    if (rule.environment.isNull()) rule.environment = uft::Dict::empty();
    // The null test comes first so that length is asked only of a value that is there. A rule
    // without attributes has nothing to index and takes the shared empty Dict for both fields.
    if (rule.attributes.isNull() || uft::Dict::length(rule.attributes) == 0) {
      rule.attributes = uft::Dict::empty();
      rule.inputIndex = uft::Dict::empty();
    } else {
      rule.inputIndex = buildInputIndex(rule.attributes);
    }
  }
}

void runDefinitions(ElementDefinitionSource source) {
  mdom::AttrConfig::initBuiltIns();
  mdom::AttrConfig::fromValue(mdom::AttrConfig::xmlSpace())->setFlags(kXmlInheritedFlags);
  mdom::AttrConfig::fromValue(mdom::AttrConfig::xmlLang())->setFlags(kXmlInheritedFlags);
  initAttributeConfigs();
  // The loop below starts at 1, so record 0 is offered neither to the source nor to the inline
  // definitions.
  knownNameRecordAt(0).defaultStyle = uft::Dict::empty();
  for (uint32_t index = 1; index < kKnownNameCount; ++index) {
    // A true answer from the source takes precedence, even for a record that hasInlineDefinition
    // would accept.
    if (source != nullptr && source(index)) continue;
    if (hasInlineDefinition(index)) runInlineDefinition(index);
  }
  for (uint32_t index = 0; index < kKnownNameCount; ++index) {
    KnownNameRecord& record = knownNameRecordAt(index);
    // Records that nobody defined, reserved ones included, still hold null here; after this pass
    // readers find a Dict in both fields.
    if (record.attributeDefs.isNull()) record.attributeDefs = uft::Dict::empty();
    if (record.defaultStyle.isNull()) record.defaultStyle = uft::Dict::empty();
    // This calls initElementDefinitions again from inside the run, which returns early because
    // g_runner names this thread. It also builds the shared common Dicts on first use, so the
    // attribute configurations must already exist.
    record.commonAttributeDefs = commonAttributeDefsFor(record.flags);
  }
  for (uint32_t index = 0; index < kKnownNameCount; ++index) deriveRules(knownNameRecordAt(index));
}

enum RunState : int { kNotRun, kRunning, kDone };

std::atomic<int> g_state{kNotRun};
std::atomic<std::thread::id> g_runner{};

std::mutex& runMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

uft::Value buildInputIndex(const uft::Value& attributes) {
  uft::Value index = newDict(1);
  const uft::DictPayload* payload = uft::Dict::payload(attributes);
  const uft::Value* key = nullptr;
  uft::Value* value = nullptr;
  for (uint32_t i = uft::Dict::next(payload, 0, &key, &value); i != 0;
       i = uft::Dict::next(payload, i, &key, &value)) {
    AttributeForwarder* forwarder = AttributeForwarderRef::forwarderOf(*value);
    if (forwarder == nullptr) continue;
    uft::Value inputs = forwarder->inputConfigs(key);
    // The entry's key and value are copied first: inserting into the index
    // never touches attributes, but the loop's pointers stay honest.
    uft::Value entryKey = *key;
    uft::Value entryValue = *value;
    forEachInput(inputs, [&](const uft::Value& input) {
      // A slot just inserted holds no Dict yet, which is how the first reader of an input is told
      // from later ones. If attributes a and b both read input x, x ends up mapped to one Dict
      // with the entries a and b; an attribute that reads two inputs is listed under both.
      uft::Value* inner = uft::Dict::lookup(index, input, uft::kLookupFindOrInsert);
      if (!uft::Dict::isDict(*inner)) *inner = newDict(1);
      uft::Value innerDict = *inner;
      *uft::Dict::lookup(innerDict, entryKey, uft::kLookupFindOrInsert) = entryValue;
    });
  }
  if (uft::Dict::length(index) == 0) return uft::Dict::empty();
  return index;
}

void initElementDefinitions(ElementDefinitionSource source) {
  // The acquire load pairs with the release store of kDone, so a thread that leaves here sees all
  // the Dicts the run wrote.
  if (g_state.load(std::memory_order_acquire) == kDone) return;
  // A definition that registers known names again, on the running thread.
  if (g_runner.load(std::memory_order_acquire) == std::this_thread::get_id()) return;
  // The re-entry test has to come before this lock: the mutex is not recursive, and the running
  // thread already holds it.
  std::lock_guard<std::mutex> lock(runMutex());
  // The state may have changed while this thread waited for the lock, so it is read again.
  if (g_state.load(std::memory_order_acquire) != kNotRun) return;
  g_state.store(kRunning, std::memory_order_release);
  g_runner.store(std::this_thread::get_id(), std::memory_order_release);
  try {
    runDefinitions(source);
  } catch (...) {
    // Out of memory part way: a later call starts again from the beginning.
    g_runner.store(std::thread::id(), std::memory_order_release);
    // With the runner cleared and the state reset, a thread waiting on the mutex starts the run
    // itself, using its own source.
    g_state.store(kNotRun, std::memory_order_release);
    throw;
  }
  g_runner.store(std::thread::id(), std::memory_order_release);
  g_state.store(kDone, std::memory_order_release);
}

}  // namespace xda
