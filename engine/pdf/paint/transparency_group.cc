#include "pdf/paint/transparency_group.h"

#include <optional>

#include "runtime/error_record.h"

namespace quorrin::pdf::render {

namespace {

bool readFlag(const store::Dictionary& group, std::string_view key) {
  const store::Object value = group.get(key);
  if (value.isNull()) return false;
  if (!value.is(store::ObjectType::kBoolean)) raiseMalformedData();
  return value.booleanValue();
}

// How many resource dictionaries, and how deep, `mayBlend` looks through.
constexpr int32_t kMaxResourceScan = 256;
constexpr int32_t kMaxResourceDepth = 8;

bool blendsIn(const store::Object& resources, int32_t depth, int32_t& budget);

// Whether the graphics state dictionary `state` names a blend mode other
// than Normal.
bool stateBlends(const store::Object& state) {
  if (!state.is(store::ObjectType::kDictionary)) return false;
  const store::Object mode = store::Dictionary(state).get("BM");
  if (mode.isNull()) return false;
  return !mode.is(store::ObjectType::kName) || (mode.nameText() != "Normal" && mode.nameText() != "Compatible");
}

// Whether the value of some entry of the dictionary `entries` passes `test`.
template <typename Test>
bool anyEntry(const store::Object& entries, Test test) {
  if (!entries.is(store::ObjectType::kDictionary)) return false;
  bool found = false;
  store::Dictionary(entries).forEach([&](std::string_view, const store::Object& value) {
    if (!found) found = test(value);
  });
  return found;
}

// Whether the forms, patterns or fonts of the category dictionary `entries`
// may blend: through their own resources, or a shading pattern's state.
bool objectsBlend(const store::Object& entries, int32_t depth, int32_t& budget) {
  return anyEntry(entries, [&](const store::Object& value) {
    if (!value.is(store::ObjectType::kDictionary)) return false;
    const store::Dictionary object(value);
    return stateBlends(object.get("ExtGState")) || blendsIn(object.get("Resources"), depth + 1, budget);
  });
}

bool blendsIn(const store::Object& resources, int32_t depth, int32_t& budget) {
  if (!resources.is(store::ObjectType::kDictionary)) return false;
  if (depth > kMaxResourceDepth || --budget < 0) return true;
  const store::Dictionary dictionary(resources);
  return anyEntry(dictionary.get("ExtGState"), stateBlends) || objectsBlend(dictionary.get("XObject"), depth, budget) ||
         objectsBlend(dictionary.get("Pattern"), depth, budget) || objectsBlend(dictionary.get("Font"), depth, budget);
}

}  // namespace

imaging::GroupKind readGroupKind(const store::Dictionary& group) {
  return imaging::GroupKind{readFlag(group, "I"), readFlag(group, "K")};
}

bool mayBlend(const store::Dictionary& resources) {
  int32_t budget = kMaxResourceScan;
  return blendsIn(resources, 0, budget);
}

std::optional<store::Dictionary> transparencyGroup(const store::Object& group) {
  if (!group.is(store::ObjectType::kDictionary)) return std::nullopt;
  const store::Dictionary dictionary(group);
  const store::Object kind = dictionary.get("S");
  if (!kind.is(store::ObjectType::kName) || kind.nameText() != "Transparency") return std::nullopt;
  return dictionary;
}

}  // namespace quorrin::pdf::render
