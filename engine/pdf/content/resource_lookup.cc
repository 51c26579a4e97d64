/*
 * Finds named resources in two steps: the category dictionary first, then the entry in it. When a
 * step fails, lookupResourceDictionary raises while findResource answers nothing, which lets a
 * caller tell required resources from optional ones. findFont tries two resource dictionaries in
 * turn, and nestedResources picks the dictionary that lookups for a nested content start from.
 */
#include "pdf/content/resource_lookup.h"

#include "pdf/content/content_source.h"
#include "runtime/error_record.h"

namespace quorrin::pdf::content {

using store::ObjectType;

namespace {

// The category dictionary of `resources`, when it is one.
store::OptionalObject<store::Dictionary> category(const store::OptionalObject<store::Dictionary>& resources,
                                                  std::string_view name) {
  if (!resources) return std::nullopt;
  store::Object entry = resources->get(name);
  // A category of another type reads like a missing one.
  if (!entry.is(ObjectType::kDictionary)) return std::nullopt;
  return store::Dictionary(entry);
}

}  // namespace

store::Dictionary lookupResourceDictionary(const store::OptionalObject<store::Dictionary>& resources,
                                           std::string_view categoryName, std::string_view name) {
  store::OptionalObject<store::Dictionary> entries = category(resources, categoryName);
  if (!entries) raiseMalformedData();
  store::Object entry = entries->get(name);
  if (!entry.is(ObjectType::kDictionary)) raiseMalformedData();
  return store::Dictionary(entry);
}

store::OptionalObject<store::Object> findResource(const store::OptionalObject<store::Dictionary>& resources,
                                                  std::string_view categoryName, std::string_view name) {
  store::OptionalObject<store::Dictionary> entries = category(resources, categoryName);
  if (!entries) return std::nullopt;
  store::Object entry = entries->get(name);
  if (entry.isNull()) return std::nullopt;
  return entry;
}

store::OptionalObject<store::Object> findFont(const ContentSource* source, std::string_view name) {
  if (source == nullptr) return std::nullopt;
  store::OptionalObject<store::Object> font = findResource(source->resources(), "Font", name);
  // Asked only when the first dictionary has no non-null entry. The type of a font found there is
  // not checked, so it wins whatever it is.
  if (!font) font = findResource(source->secondResources(), "Font", name);
  return font;
}

store::OptionalObject<store::Dictionary> nestedResources(const store::Dictionary& stream,
                                                         const store::OptionalObject<store::Dictionary>& parent) {
  store::Object own = stream.get("Resources");
  // The two dictionaries are not merged: a name the own one lacks is not found through this
  // result.
  if (own.is(ObjectType::kDictionary)) return store::Dictionary(own);
  return parent;
}

}  // namespace quorrin::pdf::content
