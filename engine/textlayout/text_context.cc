#include "textlayout/text_context.h"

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
  uft::Value keyAtom = key.isString() ? key : uft::predefinedAtom(uft::atoms::kEmptyString);
  return uft::makeStruct<TextContext>(TextContext::descriptor(), uft::Value(), uft::Value(), document, id,
                                      keyAtom);
}

void addTextServices(xda::ExpansionServices& services) {
  services.textContextMaker = makeDocumentContext;
  services.handlers.setShared(xda::HandlerKind::kFontFace, fontFaceHandler());
}

void setPackageKey(const uft::Value& textContext, const char* key) {
  TextContext* context = TextContext::fromValue(textContext);
  if (context != nullptr && key != nullptr && *key != 0) context->key = uft::String::atomFromCString(key);
}

std::string cacheIdentity(const uft::Value& textContext) {
  const TextContext* context = TextContext::fromValue(textContext);
  if (context == nullptr) return "#";
  if (uft::String::length(context->key) > 0) {
    return "key:" + std::string(uft::String::data(context->key), uft::String::length(context->key));
  }
  return "#" + std::to_string(context->id);
}

}  // namespace mtext
