// String forms and resolution of values, and the string-buffer operations
// that take any value through its string form.

#include "foundation/value.h"

#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/string_buffer.h"
#include "foundation/struct_descriptor.h"

namespace uft {

namespace {

// Capacity of the buffer a tuple's form is joined in.
constexpr uint32_t kTupleFormCapacity = 64;

// The elements' forms joined by single blanks.
Value tupleToString(const Block* tuple) {
  const Value* elements = static_cast<const Value*>(tuple->payload());
  size_t count = tuple->payloadLength() / sizeof(Value);
  Value buffer = StringBuffer::create(kTupleFormCapacity);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) StringBuffer::appendChar(buffer, ' ');
    StringBuffer::appendValue(buffer, elements[i]);
  }
  return buffer.toString();
}

}  // namespace

Value Value::toString() const {
  if (isInt()) return String::fromInt(asInt());
  if (isFloat()) return String::fromFloat(asFloat());
  if (isNull()) return String::fromCString("null");
  return blockToString(block());
}

Value Value::toStringKeepNull() const {
  if (isNull()) return Value();
  return toString();
}

Value Value::blockToString(Block* block) {
  switch (block->kind()) {
    case kKindUTF8:
    case kKindASCII:
      return fromBlock(block);
    case kKindBytes8:
      return String::utf8Form(fromBlock(block));
    case kKindUTF16:
      return UTF16String::toUTF8(fromBlock(block));
    case kKindTuple:
      return tupleToString(block);
    case kKindStruct: {
      const StructDescriptor* descriptor = block->descriptor();
      return descriptor->toString(descriptor, block->payload());
    }
    default:
      return String::fromCString("unknown");
  }
}

Value Value::resolve() const {
  const StructDescriptor* type = descriptor();
  if (type == nullptr) return *this;
  // One step only: a reference to a reference gives the inner reference.
  Value target;
  if (!type->query(type, payload(), predefinedAtom(atoms::k_Value), &target)) return *this;
  return target;
}

bool StringBuffer::appendValue(const Value& buffer, const Value& value) {
  if (isStringBuffer(value)) return appendBuffer(buffer, value);
  return appendString(buffer, value.toString());
}

bool StringBuffer::replaceValue(const Value& buffer, uint32_t from, uint32_t to,
                                const Value& value) {
  if (isStringBuffer(value)) return replaceBuffer(buffer, from, to, value);
  return replaceString(buffer, from, to, value.toString());
}

}  // namespace uft
