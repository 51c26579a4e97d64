#pragma once

#include <cmath>

#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "foundation/value.h"


// Small reads and writes of Dict values and keywords that the layout code
// shares.
namespace layout {

// The entry of key, or null when dict is no Dict or has none.
[[nodiscard]] inline uft::Value findIn(const uft::Value& dict, const uft::Value& key) {
  if (!uft::Dict::isDict(dict)) return uft::Value();
  const uft::Value* found = uft::Dict::find(dict, key);
  return found != nullptr ? *found : uft::Value();
}

[[nodiscard]] inline bool hasEntry(const uft::Value& dict, const uft::Value& key) {
  return uft::Dict::isDict(dict) && uft::Dict::find(dict, key) != nullptr;
}

// The value slot of key, inserted when missing; a null dict becomes a new
// Dict first.
inline uft::Value* slotIn(uft::Value& dict, const uft::Value& key) {
  if (dict.isNull()) dict = uft::Dict::create(4);
  return uft::Dict::lookup(dict, key, uft::kLookupFindOrInsert);
}

// Stores value under key; null removes the key.
inline void storeIn(uft::Value& dict, const uft::Value& key, const uft::Value& value) {
  if (value.isNull()) {
    if (!dict.isNull()) uft::Dict::lookup(dict, key, uft::kLookupRemove);
  } else {
    *slotIn(dict, key) = value;
  }
}

// A copy of a Dict that later changes of either do not reach; null stays
// null.
[[nodiscard]] inline uft::Value dictCopy(const uft::Value& dict) {
  return dict.isNull() ? dict : uft::Value::copyUnique(dict);
}

// Calls visit(key, value) for every entry of a Dict.
template <typename F>
void forEachEntry(const uft::Value& dict, F visit) {
  if (!uft::Dict::isDict(dict)) return;
  const uft::DictPayload* entries = uft::Dict::payload(dict);
  const uft::Value* key;
  uft::Value* value;
  for (uint32_t i = uft::Dict::next(entries, 0, &key, &value); i != 0;
       i = uft::Dict::next(entries, i, &key, &value)) {
    visit(*key, *value);
  }
}

// The terms of a list of positions (x, y, dx, dy, rotate) without the
// commas that may separate them: "0,4.5,7.7" and "0 4.5 7.7" are the same
// list. Other values are answered unchanged.
[[nodiscard]] uft::Value withoutCommas(const uft::Value& declared);

// The atom index of a string's text, 0 for other values.
[[nodiscard]] inline uft::AtomIndex keyword(const uft::Value& value) {
  return value.isString() ? value.atomize().atomIndex() : 0;
}

// The atom of a predefined atom index (writing modes, orientations and
// other keywords layout keeps by index); null for 0 and unknown indices.
[[nodiscard]] inline uft::Value atomValue(uft::AtomIndex id) {
  return id >= 1 && id <= uft::kPredefinedAtomCount ? uft::predefinedAtom(id) : uft::Value();
}

// Rounds to the nearest integer, halves up.
[[nodiscard]] inline float roundHalfUp(float x) { return std::floor(x + 0.5f); }

// The string form callback of a struct type whose form differs from its
// type name.
template <const char* kForm>
uft::Value fixedForm(const uft::StructDescriptor*, void*) {
  return uft::String::fromCString(kForm);
}

// The descriptor of a struct type T whose string form is kForm.
template <typename T, const char* kForm>
uft::StructDescriptor describeWithForm(const char* typeName) {
  uft::StructDescriptor descriptor = uft::StructTypeOps<T>::make(typeName);
  descriptor.toString = fixedForm<kForm>;
  return descriptor;
}

// The running key of the aligned-subtree mark.
[[nodiscard]] const uft::Value& alignedSubtreeKey();

}  // namespace layout
