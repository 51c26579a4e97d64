/*
 * Supplies the shared default callbacks for struct types and the built-in Token type. A descriptor
 * is a table of callbacks, filled either by init or, as for Token, as a constant; a value made
 * from it is identified by the table's address. Both string forms here go through one helper that
 * appends the payload address.
 */
#include "foundation/struct_descriptor.h"

#include <cstring>
#include <string>

#include "foundation/number_format.h"
#include "foundation/string.h"

namespace uft {

namespace {

// `first`, `second`, then the payload address in decimal: the string form of
// values that have no text of their own.
Value textWithAddress(const char* first, const char* second, const void* payload) {
  // For a payload at address 4096, a token reads "token4096", and the default form of a type named
  // "Foo" reads "Foo@4096".
  std::string text(first);
  text += second;
  text += formatInteger(static_cast<int64_t>(reinterpret_cast<intptr_t>(payload))).text;
  return String::fromBytes(text.data(), text.size());
}

Value tokenToString(const StructDescriptor*, void* payload) {
  return textWithAddress("token", "", payload);
}

// The entries are positional and must follow the field order of StructDescriptor. Being constexpr,
// the table is ready before any dynamic initialisation runs.
constexpr StructDescriptor kTokenDescriptor = {
    0,
    "Token",
    &StructDescriptor::destroyNothing,
    &StructDescriptor::copyNothing,
    &tokenToString,
    &StructDescriptor::defaultQuery,
    &StructDescriptor::defaultWeakSlot,
    nullptr,
    0};

}  // namespace

Value StructDescriptor::defaultToString(const StructDescriptor* descriptor, void* payload) {
  return textWithAddress(descriptor->typeName, "@", payload);
}

// Adds no references, so it does not suit payloads that hold Values.
void StructDescriptor::copyBytes(const StructDescriptor* descriptor, void* destination,
                                 const void* source) {
  std::memcpy(destination, source, descriptor->payloadSize);
}

// Overwrites the whole record, so special callbacks must be set afterwards, as StructTypeOps::make
// does with toString. The name is kept as a pointer and must outlive the record.
StructDescriptor* StructDescriptor::init(StructDescriptor* record, size_t payloadSize,
                                         const char* typeName, DestroyFn destroy, CopyFn copy) {
  *record = StructDescriptor{payloadSize,   typeName,         destroy, copy,
                             &defaultToString, &defaultQuery, &defaultWeakSlot, nullptr, 0};
  return record;
}

Value Token::create() {
  Value token;
  token.newStruct(&kTokenDescriptor);
  return token;
}

const StructDescriptor* Token::descriptor() { return &kTokenDescriptor; }

}  // namespace uft
