/*
 * Builds the text context values, hooks their maker and the font face handler into the expansion
 * services, and gives out the shaped-word caches. A context starts without a cache; the first call
 * of shapedWords picks one by the context's key and stores it there. Contexts with the same
 * non-empty key share one cache, so a key has to be set before that first call to have any effect
 * on the choice.
 */
#include "textlayout/text_context.h"

#include <unordered_map>

#include "expansion/expansion_services.h"
#include "textlayout/font_face_collection.h"
#include "vocabulary/known_name_table.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"

namespace mtext {
namespace {

uft::Value contextString(const uft::StructDescriptor*, void*) {
  return uft::String::fromCString("FontContext");
}

uft::Value makeDocumentContext(const uft::Value& rootReference, int32_t serial) {
  return makeTextContext(rootReference, serial, uft::Value());
}

// The word caches of the packages some context still holds, by package
// identity (the engine is called from one thread at a time).
std::unordered_map<std::string, std::weak_ptr<cts::ShapedWordCache>>& packageWords() {
  static std::unordered_map<std::string, std::weak_ptr<cts::ShapedWordCache>> caches;
  return caches;
}

}  // namespace

const uft::StructDescriptor* TextContext::descriptor() {
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record = uft::StructTypeOps<TextContext>::make("mtext::TextContext");
    record.toString = contextString;
    return record;
  }();
  return &kDescriptor;
}

TextContext* TextContext::fromValue(const uft::Value& value) {
  return uft::structPayload<TextContext>(value, descriptor());
}

uft::Value makeTextContext(const uft::Value& document, int32_t id, const uft::Value& key) {
  // A value that is not a string becomes the empty atom, so the length checks on the key below
  // need no type test.
  uft::Value keyAtom = key.isString() ? key : uft::predefinedAtom(uft::atoms::kEmptyString);
  return uft::makeStruct<TextContext>(TextContext::descriptor(), uft::Value(), uft::Value(), document, id,
                                      keyAtom, nullptr);
}

void addTextServices(xda::ExpansionServices& services) {
  services.textContextMaker = makeDocumentContext;
  services.handlers.setShared(xda::HandlerKind::kFontFace, fontFaceHandler());
}

void setPackageKey(const uft::Value& textContext, const char* key) {
  TextContext* context = TextContext::fromValue(textContext);
  // A null or empty key leaves the present one in place.
  if (context != nullptr && key != nullptr && *key != 0) context->key = uft::String::atomFromCString(key);
}

std::string cacheIdentity(const uft::Value& textContext) {
  const TextContext* context = TextContext::fromValue(textContext);
  if (context == nullptr) return "#";
  // The prefixes keep the two kinds apart: id 7 without a key gives "#7", while a key of "#7"
  // gives "key:#7".
  if (uft::String::length(context->key) > 0) {
    return "key:" + std::string(uft::String::data(context->key), uft::String::length(context->key));
  }
  return "#" + std::to_string(context->id);
}

cts::ShapedWordCache* shapedWords(const uft::Value& textContext) {
  TextContext* context = TextContext::fromValue(textContext);
  if (context == nullptr) return nullptr;
  // The pointer returned is borrowed; the context's shared pointer keeps the cache alive.
  if (context->words != nullptr) return context->words.get();
  auto make = [] { return std::make_shared<cts::ShapedWordCache>(); };
  // A cache without a key stays out of the map, private to its context.
  if (uft::String::length(context->key) == 0) {
    context->words = make();
    return context->words.get();
  }
  auto& caches = packageWords();
  // Drops the entries whose last context is gone; erase returns the next iterator, so the loop
  // advances only otherwise.
  for (auto it = caches.begin(); it != caches.end();) it = it->second.expired() ? caches.erase(it) : std::next(it);
  // A missing entry is inserted as an empty weak pointer, whose lock gives null and leads to a new
  // cache.
  std::weak_ptr<cts::ShapedWordCache>& shared = caches[cacheIdentity(textContext)];
  context->words = shared.lock();
  if (context->words == nullptr) {
    context->words = make();
    shared = context->words;
  }
  return context->words.get();
}

}  // namespace mtext
