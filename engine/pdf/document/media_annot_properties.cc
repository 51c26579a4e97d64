/*
 * Walks a path through the dictionaries and arrays of an annotation and reads or writes what it
 * leads to. The typed getters share one walk, resolve(), and then check the type of the object
 * found, so a wrong path and a wrong type give the same empty answer. The writers cut off the last
 * component at "/" alone, because it is the key or index to set and need not exist yet. The
 * annotation's dictionary is the only state, so a call depends on an earlier one just through what
 * that one stored.
 */
#include "pdf/document/media_annot_properties.h"

#include <algorithm>
#include <vector>

#include "pdf/document/text_string.h"
#include "pdf/store/store.h"
#include "runtime/error_record.h"

namespace empdf {

using quorrin::pdf::store::Array;
using quorrin::pdf::store::Dictionary;
using quorrin::pdf::store::Object;
using quorrin::pdf::store::ObjectType;
using quorrin::pdf::store::Reference;

namespace {

constexpr size_t kStreamPiece = 2048;

// The tokens of `text` between any of `separators`, empty ones left out.
std::vector<std::string_view> tokensOf(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> out;
  for (size_t start = 0; start < text.size();) {
    // Past the last separator the search gives npos, which the min turns into the end of the text,
    // so the last token needs no case of its own. "/A//B" gives "A" and "B". The tokens are views
    // into `text`, which must outlive them.
    const size_t end = std::min(text.find_first_of(separators, start), text.size());
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// A whole decimal number of at most nine digits (array indices stay far
// below that), or nothing.
std::optional<uint32_t> indexOf(std::string_view token) {
  // Nine digits give at most 999999999, which fits 32 bits, so the sum below cannot wrap. Signs
  // are refused as non-digits, while leading zeros pass: "007" is 7.
  if (token.empty() || token.size() > 9) return std::nullopt;
  uint32_t value = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

bool isDictionary(const Object& object) { return object.is(ObjectType::kDictionary); }

}  // namespace

// Replaces `at` by the object each token selects. A path without tokens gives the starting object
// itself, which setEntry() relies on for a path such as "/Key".
std::optional<Object> MediaAnnotProperties::resolve(std::string_view path, const Object* base) const {
  Object at = base != nullptr && !base->isNull() ? *base : Object(m_annotation);
  for (std::string_view token : tokensOf(path, "/\\ \t\r\n")) {
    if (isDictionary(at)) {
      Object next = Dictionary(at).get(token);
      if (next.isNull()) return std::nullopt;
      at = std::move(next);
    } else if (at.is(ObjectType::kArray)) {
      const Array array(at);
      const std::optional<uint32_t> index = indexOf(token);
      if (!index || *index >= array.count()) return std::nullopt;
      // A null element is kept here, unlike a null dictionary entry. A further token then ends the
      // walk in the last branch.
      at = array.get(*index);
    } else {
      return std::nullopt;
    }
  }
  return at;
}

int32_t MediaAnnotProperties::getType(std::string_view path, const Object* base) const {
  const std::optional<Object> at = resolve(path, base);
  return at ? static_cast<int32_t>(at->type()) : 0;
}

int32_t MediaAnnotProperties::getInteger(std::string_view path) const {
  const std::optional<Object> at = resolve(path, nullptr);
  // Both integer kinds count, but a real is not rounded: it gives 0.
  const bool integer = at && (at->is(ObjectType::kInteger) || at->is(ObjectType::kBoxedInteger));
  return integer ? at->integerValue() : 0;
}

float MediaAnnotProperties::getReal(std::string_view path) const {
  const std::optional<Object> at = resolve(path, nullptr);
  return at && at->is(ObjectType::kReal) ? at->numberValue() : 0.0f;
}

std::optional<std::string> MediaAnnotProperties::getString(std::string_view path) const {
  const std::optional<Object> at = resolve(path, nullptr);
  if (!at || !at->is(ObjectType::kString)) return std::nullopt;
  return textStringToUTF8(at->stringBytes());
}

std::optional<std::string> MediaAnnotProperties::getName(std::string_view path) const {
  const std::optional<Object> at = resolve(path, nullptr);
  if (!at || !at->is(ObjectType::kName)) return std::nullopt;
  return std::string(at->nameText());
}

bool MediaAnnotProperties::getBoolean(std::string_view path) const {
  const std::optional<Object> at = resolve(path, nullptr);
  return at && at->is(ObjectType::kBoolean) && at->booleanValue();
}

int32_t MediaAnnotProperties::getCount(std::string_view path) const {
  const std::optional<Object> at = resolve(path, nullptr);
  // An empty array and an object that is no array both give 0; getType() tells them apart.
  return at && at->is(ObjectType::kArray) ? static_cast<int32_t>(Array(*at).count()) : 0;
}

bool MediaAnnotProperties::readStream(std::string_view path,
                                      const std::function<bool(const uint8_t*, size_t)>& receiver) const {
  const std::optional<Object> at = resolve(path, nullptr);
  if (!at || !isDictionary(*at) || !Dictionary(*at).isStream()) return false;
  quorrin::RCPtr<quorrin::BlockStream> data = at->store()->openStreamData(Dictionary(*at), false);
  for (quorrin::BlockRef block = data->nextBlock(); block; block = data->nextBlock()) {
    // A block of 5000 bytes goes out as 2048, 2048 and 904. Pieces never span two blocks, so a
    // short piece does not mean the end of the data.
    for (size_t done = 0; done < block->length(); done += kStreamPiece) {
      if (!receiver(block->data() + done, std::min(kStreamPiece, block->length() - done))) return false;
    }
  }
  return true;
}

bool MediaAnnotProperties::writeStream(std::string_view path, std::string_view bytes) {
  std::vector<std::string_view> components;
  for (std::string_view component : tokensOf(path, "/")) components.push_back(component.substr(0, component.find(' ')));
  if (components.empty()) return false;
  Dictionary parent = m_annotation;
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    Object next = parent.get(components[i]);
    // An array on the way is refused too, as this walk knows only keys. Below a dictionary that
    // had to be made nothing exists yet, so a refusal comes before anything has been changed.
    if (!next.isNull() && !isDictionary(next)) return false;
    parent = next.isNull() ? parent.getOrCreateDictionary(components[i]) : Dictionary(next);
  }
  Object target = parent.get(components.back());
  if (target.isNull()) {
    quorrin::pdf::store::Store& store = *m_annotation.store();
    const Object created = store.createObject(ObjectType::kDictionary);
    // PDF allows a stream only as an indirect object, so the parent gets a reference and not the
    // dictionary itself. The target is then fetched through that reference, so the data lands in
    // the object the parent names.
    const Reference reference{created.heap()->number, 0};
    parent.setReference(components.back(), reference);
    target = store.resolveReference(reference);
  }
  if (!isDictionary(target)) return false;
  Dictionary(target).setStreamData(bytes.data(), bytes.size());
  return true;
}

bool MediaAnnotProperties::setName(std::string_view path, std::string_view value) {
  return setEntry(path, value, Value::kName);
}

bool MediaAnnotProperties::setString(std::string_view path, std::string_view value) {
  return setEntry(path, value, Value::kString);
}

// "A/B/C" splits into the parent path "A/B" and the key "C". The parent must already exist, as
// nothing is made on the way here, and a path that ends in "/" has an empty key and sets nothing.
bool MediaAnnotProperties::setEntry(std::string_view path, std::string_view value, Value kind) {
  const size_t slash = path.rfind('/');
  const std::string_view key = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::optional<Object> parent =
      slash == std::string_view::npos ? std::optional<Object>(m_annotation) : resolve(path.substr(0, slash), nullptr);
  if (!parent || key.empty()) return false;
  if (isDictionary(*parent)) {
    Dictionary dictionary(*parent);
    if (kind == Value::kName) {
      dictionary.setName(key, value);
    } else {
      dictionary.setString(key, value.data(), value.size());
    }
    return true;
  }
  if (!parent->is(ObjectType::kArray)) return false;
  Array array(*parent);
  const std::optional<uint32_t> index = indexOf(key);
  if (!index) return false;
  if (kind == Value::kString) {
    if (*index >= array.count()) return false;
    array.setString(*index, value.data(), value.size());
    return true;
  }
  // With three elements, a name at index 3 is appended and one at 4 raises, while a string at 3
  // has already returned false above.
  if (*index > array.count()) quorrin::raiseMalformedData();
  array.setName(*index, value);
  return true;
}

}  // namespace empdf
