/*
 * Ties a loaded document, its renderer and its content type together and passes them around as a
 * struct Value. Each Value holds one share, so the content lives until the last share goes.
 */
#include "expansion/embedded_object.h"

#include <cstring>
#include <utility>

#include "foundation/string.h"
#include "foundation/struct_descriptor.h"
#include "foundation/struct_type.h"
#include "platform/document.h"

namespace xda {
namespace {

// The payload of the struct Value: one share of the object.
struct EmbeddedObjectRef {
  std::shared_ptr<EmbeddedObject> object;
};

const uft::StructDescriptor* descriptor() {
  static const uft::StructDescriptor kDescriptor = uft::StructTypeOps<EmbeddedObjectRef>::make("xda::EmbeddedObject");
  return &kDescriptor;
}

}  // namespace

EmbeddedObject::EmbeddedObject(dpdoc::Document* document, dpdoc::Renderer* renderer, const uft::Value& contentType)
    : m_document(dp::CountedRef<dpdoc::Document>::adopt(document)),
      m_renderer(dp::CountedRef<dpdoc::Renderer>::adopt(renderer)),
      m_contentType(contentType) {}

EmbeddedObject::~EmbeddedObject() = default;

// Clears in the order the destructor would, for a derived class that must let go of the content
// earlier.
void EmbeddedObject::releaseContent() {
  m_renderer.reset();
  m_document.reset();
}

uft::Value EmbeddedObject::wrap(std::shared_ptr<EmbeddedObject> object) {
  return uft::makeStruct<EmbeddedObjectRef>(descriptor(), EmbeddedObjectRef{std::move(object)});
}

EmbeddedObject* EmbeddedObject::of(const uft::Value& value) {
  auto* ref = uft::structPayload<EmbeddedObjectRef>(value, descriptor());
  return ref != nullptr ? ref->object.get() : nullptr;
}

bool EmbeddedObject::isPlugIn() const {
  static const char kFlash[] = "application/x-shockwave-flash";
  // The length is compared first, so memcmp stays within the string. The match is exact: a type
  // with parameters appended is longer and does not match.
  return m_contentType.isString() && uft::String::length(m_contentType) == sizeof(kFlash) - 1 &&
         std::memcmp(uft::String::data(m_contentType), kFlash, sizeof(kFlash) - 1) == 0;
}

}  // namespace xda
