// Attribute values and text of template nodes: a record's own values (literal
// or computed by forwarders from the host element), and what the record's
// fallback flags take from the host: its attributes, its forwarded
// attributes, and the values it inherits.

#include <string>

#include "dom/attr_config.h"
#include "expansion/document_processor.h"
#include "expansion/forwarders.h"
#include "expansion/splicer_dom.h"
#include "expansion/template_dom.h"
#include "foundation/dict.h"
#include "foundation/qname.h"
#include "foundation/string.h"
#include "vocabulary/attribute_configs.h"
#include "vocabulary/attribute_forwarder.h"
#include "vocabulary/attribute_ordinals.h"
#include "vocabulary/known_name_services.h"

namespace xda {
namespace {

// A key that is no configuration counts as having no flags, so it fails every selector test in
// stepIteration.
int32_t flagsOf(const uft::Value& config) {
  const mdom::AttrConfig* payload = mdom::AttrConfig::fromValue(config);
  return payload != nullptr ? payload->flags : 0;
}

// The result points into dict itself. Callers that go on to run a forwarder copy the entry into a
// local value first.
const uft::Value* findIn(const uft::Value& dict, const uft::Value& key) {
  return uft::Dict::isDict(dict) ? uft::Dict::find(dict, key) : nullptr;
}

// Qualified name (an atom) to configuration, for the configurations among
// the keys of attributes.
uft::Value buildNameIndex(const uft::Value& attributes) {
  // The index is a dictionary even when there are no attributes, so the null test in
  // configurationOf builds it once per record and not on each lookup.
  uint32_t capacity = uft::Dict::isDict(attributes) ? uft::Dict::length(attributes) : 0;
  uft::Value index = uft::Dict::create(capacity > 0 ? capacity : 1);
  if (!uft::Dict::isDict(attributes)) return index;
  const uft::Value* key = nullptr;
  uft::Value* value = nullptr;
  const uft::DictPayload* payload = uft::Dict::payload(attributes);
  for (uint32_t p = uft::Dict::next(payload, 0, &key, &value); p != 0;
       p = uft::Dict::next(payload, p, &key, &value)) {
    const mdom::AttrConfig* config = mdom::AttrConfig::fromValue(*key);
    if (config == nullptr) continue;
    // Names are atomized here and in configurationOf alike, so both sides look up the same form of
    // the name.
    uft::Value name = uft::QName::qualifiedName(config->name).atomize();
    *uft::Dict::lookup(index, name, uft::kLookupFindOrInsert) = *key;
  }
  return index;
}

// The part of s from byte start to byte end (-1: to the end), clamped.
uft::Value cut(const uft::Value& s, int start, int end) {
  // With a text of 5 bytes, (2, -1) gives the last 3 bytes, (4, 9) gives the last one and (7, 9)
  // gives an empty string. The end is clamped first because start is then clamped against it.
  // Offsets are bytes, not characters.
  uft::Value text = s.isString() ? s : s.toString();
  if (!text.isString()) return uft::Value();
  int length = static_cast<int>(uft::String::length(text));
  if (end < 0 || end > length) end = length;
  if (start < 0) start = 0;
  if (start > end) start = end;
  return uft::String::fromBytes(uft::String::data(text) + start, static_cast<size_t>(end - start));
}

}  // namespace

// Turns a name into the configuration that the record's attributes use as a key. The record's own
// names come first, so that getAttribute finds the entry under the very key returned; only then is
// the processor's table asked, or the general one when the host's traversal is no splicer. Null
// means that the name has no usable form or, from those tables, no configuration.
uft::Value TemplateDOM::configurationOf(TemplateNode* record, const uft::Value& key) {
  if (mdom::AttrConfig::fromValue(key) != nullptr) return key;
  if (!key.isString() && !key.isStruct()) return uft::Value();
  // The index stays in the record after the first lookup by name, so attributes added to the
  // record later would not be found through it.
  if (record->nameIndex.isNull()) record->nameIndex = buildNameIndex(record->attributes);
  uft::Value name = uft::QName::qualifiedName(key).atomize();
  if (const uft::Value* found = findIn(record->nameIndex, name)) return *found;
  auto* splice = dynamic_cast<SplicerTraversal*>(m_hostTraversal);
  if (splice == nullptr) return attributeConfigFor(nullptr, record->type, key);
  return splice->layer()->processor()->ownNames().attributeConfigOf(record->type, key);
}

// A literal entry is returned as it is. A forwarder is run again at each call, reading its inputs
// from the source node, so the value follows the host's current attributes and nothing is cached
// here.
uft::Value TemplateDOM::computeEntry(const uft::Value& config, const uft::Value& entry) {
  AttributeForwarder* forwarder = AttributeForwarderRef::forwarderOf(entry);
  if (forwarder == nullptr) return entry;
  TraversalAccessor inputs(m_sourceNode, *m_sourceNode.traversal());
  ForwardingContext context{m_hostTraversal, &m_sourceNode};
  return forwarder->computeValue(inputs, &context, &config);
}

// Tries the record's own entry, then the host's attribute if the flags allow it, then inheritance.
// An own entry shuts out the host's attribute even when its forwarder computes null; in that case
// only the inherited step can still supply a value.
void TemplateDOM::getAttribute(uft::Value* out, const mdom::Node& node, const uft::Value& name) {
  // Released before anything else, so each early return leaves null and not the caller's old
  // value.
  out->release();
  if (node.isNull()) return;
  TemplateNode* record = recordOf(node);
  uft::Value config = configurationOf(record, name);
  if (config.isNull()) return;
  int32_t configFlags = flagsOf(config);
  if (const uft::Value* entry = findIn(record->attributes, config)) {
    uft::Value held = *entry;
    *out = computeEntry(config, held);
  } else if ((record->flags & kFallbackAll) != 0 ||
             ((record->flags & kFallbackForwarded) != 0 &&
              (configFlags & kForwardedAttribute) != 0)) {
    m_sourceNode.traversal()->getAttribute(out, m_sourceNode, config);
  }
  // Inheritance needs both the record's flag and a configuration marked as an inherited property,
  // and it never replaces a value already found.
  if (!out->isNull() || (record->flags & kFallbackInherited) == 0 ||
      (configFlags & kInheritedProperty) == 0) {
    return;
  }
  // The same element as m_sourceNode, but seen through the host traversal, so that inheritance
  // follows the tree of that traversal. The host itself is asked before anything above it.
  mdom::Node host(m_sourceNode.handle(), m_hostTraversal);
  m_hostTraversal->getAttribute(out, host, config);
  if (out->isNull()) *out = inheritedValueAbove(host, config);
}

// The DOM keeps one iteration inside itself, which spares an allocation as long as iterations do
// not overlap. One begun while the spare is in use is allocated and later deleted by
// finishIteration, which tells the two apart by address.
TemplateDOM::AttributeIteration* TemplateDOM::beginIteration() {
  if (m_spareBusy) return new AttributeIteration();
  m_spareBusy = true;
  m_spareIteration = AttributeIteration();
  return &m_spareIteration;
}

void TemplateDOM::finishIteration(AttributeIteration* iteration) {
  if (iteration == &m_spareIteration) {
    // Overwriting the spare drops the inherited values it held, which would otherwise stay alive
    // until the next iteration.
    m_spareIteration = AttributeIteration();
    m_spareBusy = false;
  } else {
    delete iteration;
  }
}

// Continues from the iteration's phase: 0 walks the record's own entries, 1 the host's attributes,
// 2 the inherited values left over. The cursor belongs to the phase's own enumeration. A phase
// that runs out falls through to the next within the same call, so false means that all are
// exhausted.
bool TemplateDOM::stepIteration(AttributeIteration* iteration, TemplateNode* record, int selector,
                                const uft::Value** name, const uft::Value** value) {
  const auto report = [&](const uft::Value* key, const uft::Value* reported) {
    // A reported name leaves the inherited set, so phase 2 cannot report it again. An own entry
    // that computes to null is not reported and stays in the set, which matches getAttribute
    // falling back to inheritance.
    if (uft::Dict::isDict(iteration->inherited)) {
      uft::Dict::lookup(iteration->inherited, *key, uft::kLookupRemove);
    }
    *name = key;
    if (value != nullptr) *value = reported;
    return true;
  };
  const uft::Value* key = nullptr;
  uft::Value* entry = nullptr;
  if (iteration->phase == 0) {
    if (uft::Dict::isDict(record->attributes)) {
      const uft::DictPayload* own = uft::Dict::payload(record->attributes);
      while ((iteration->cursor = static_cast<intptr_t>(uft::Dict::next(
                  own, static_cast<uint32_t>(iteration->cursor), &key, &entry))) != 0) {
        // Keys that are no configurations ("idMap") are never reported.
        if ((flagsOf(*key) & selector) == 0 || mdom::AttrConfig::fromValue(*key) == nullptr) {
          continue;
        }
        const uft::Value* reported = entry;
        if (AttributeForwarderRef::forwarderOf(*entry) != nullptr) {
          uft::Value held = *entry;
          // A computed value has no place in the record, so the DOM holds it for the caller. The
          // pointer reported is good only until the next value is computed; a caller that needs it
          // longer must copy it.
          m_scratchValue = computeEntry(*key, held);
          reported = &m_scratchValue;
        }
        if (!reported->isNull()) return report(key, reported);
      }
    }
    iteration->phase = (record->flags & (kFallbackForwarded | kFallbackAll)) != 0 ? 1 : 2;
    iteration->cursor = 0;
  }
  if (iteration->phase == 1) {
    // Without kFallbackAll the host is asked for forwarded attributes only, and the selector is
    // applied to the answers below. endAttributes must work out the same mask.
    int hostMask = (record->flags & kFallbackAll) != 0 ? selector : kForwardedAttribute;
    mdom::Traversal* source = m_sourceNode.traversal();
    const uft::Value* hostName = nullptr;
    const uft::Value* hostValue = nullptr;
    while ((iteration->cursor = source->nextAttribute(m_sourceNode, hostMask, iteration->cursor,
                                                      &hostName, &hostValue)) != 0) {
      // A name with an own entry is skipped even if that entry computed to null, as getAttribute
      // does not ask the host for it either.
      if ((flagsOf(*hostName) & selector) == 0 || findIn(record->attributes, *hostName) != nullptr ||
          hostValue->isNull()) {
        continue;
      }
      return report(hostName, hostValue);
    }
    iteration->phase = 2;
  }
  if (!uft::Dict::isDict(iteration->inherited)) return false;
  const uft::DictPayload* inherited = uft::Dict::payload(iteration->inherited);
  // Results are set here without the report helper, because that would remove the entry from the
  // dictionary being walked while name and value point into it.
  while ((iteration->cursor = static_cast<intptr_t>(uft::Dict::next(
              inherited, static_cast<uint32_t>(iteration->cursor), &key, &entry))) != 0) {
    if ((flagsOf(*key) & selector) != 0) {
      *name = key;
      if (value != nullptr) *value = entry;
      return true;
    }
  }
  return false;
}

// The position handed to the caller is the address of the iteration, and 0 starts a new one. When
// 0 comes back, the iteration is already finished; a caller that stops earlier must pass its last
// position to endAttributes.
intptr_t TemplateDOM::nextAttribute(const mdom::Node& node, int selector, intptr_t position,
                                    const uft::Value** name, const uft::Value** value) {
  // A zero selector begins no iteration: the source node answers directly and the returned 0
  // leaves nothing to end.
  if (selector == 0) {
    m_sourceNode.traversal()->nextAttribute(m_sourceNode, 0, 0, name, value);
    return 0;
  }
  TemplateNode* record = recordOf(node);
  auto* iteration = reinterpret_cast<AttributeIteration*>(position);
  if (iteration == nullptr) {
    iteration = beginIteration();
    // Collected before the first step, since the steps strike out of this set each name they
    // report.
    if ((record->flags & kFallbackInherited) != 0) {
      iteration->inherited =
          collectInheritedAttributes(mdom::Node(m_sourceNode.handle(), m_hostTraversal));
    }
  }
  if (stepIteration(iteration, record, selector, name, value)) {
    return reinterpret_cast<intptr_t>(iteration);
  }
  finishIteration(iteration);
  return 0;
}

void TemplateDOM::endAttributes(const mdom::Node& node, int selector, intptr_t position) {
  auto* iteration = reinterpret_cast<AttributeIteration*>(position);
  if (iteration == nullptr) return;
  // Stopping in phase 1 leaves an enumeration open in the source traversal too, and it has to be
  // ended with the mask it was begun with.
  if (iteration->phase == 1 && iteration->cursor != 0) {
    int hostMask = (recordOf(node)->flags & kFallbackAll) != 0 ? selector : kForwardedAttribute;
    m_sourceNode.traversal()->endAttributes(m_sourceNode, hostMask, iteration->cursor);
  }
  finishIteration(iteration);
}

// The whole range (0, -1) gives the content value unchanged, whatever its type; any other range
// goes through cut and counts bytes. Nodes other than text nodes give null.
void TemplateDOM::textValue(uft::Value* out, const mdom::Node& node, int start, int end) {
  out->release();
  if (recordOf(node)->type != mdom::kTextNode) return;
  uft::Value content;
  getAttribute(&content, node, attributeConfig(kContentOrdinal));
  *out = start == 0 && end == -1 ? content : cut(content, start, end);
}

// Writes through the content's forwarder to the host; the record itself is not changed, so a later
// textValue computes the content anew.
void TemplateDOM::replaceText(const mdom::Node& node, int start, int end, const uft::Value& text) {
  TemplateNode* record = recordOf(node);
  if (record->type != mdom::kTextNode) return;
  const uft::Value& config = attributeConfig(kContentOrdinal);
  const uft::Value* entry = findIn(record->attributes, config);
  AttributeForwarder* forwarder =
      entry != nullptr ? AttributeForwarderRef::forwarderOf(*entry) : nullptr;
  // Literal content stays: only a forwarder can write the host's text.
  if (forwarder == nullptr) return;
  ForwardingContext context{m_hostTraversal, &m_sourceNode};
  // The whole text is replaced without computing the current one, and the forwarder receives the
  // value as given, not converted to a string.
  if (start == 0 && end == -1) {
    forwarder->apply(&context, &config, &text);
    return;
  }
  uft::Value held = *entry;
  uft::Value current = computeEntry(config, held);
  std::string joined;
  // A forwarder takes only a complete value, so a partial change is joined from three pieces. With
  // "abcdef", start 2, end 4 and "XY", they are "ab", "XY" and "ef", giving "abXYef". A negative
  // end leaves no tail.
  uft::Value tail = end < 0 ? uft::Value() : cut(current, end, -1);
  for (const uft::Value& part :
       {cut(current, 0, start), text.isString() ? text : text.toString(), tail}) {
    if (part.isString()) joined.append(uft::String::data(part), uft::String::length(part));
  }
  uft::Value replaced = uft::String::fromBytes(joined.data(), joined.size());
  forwarder->apply(&context, &config, &replaced);
}

}  // namespace xda
