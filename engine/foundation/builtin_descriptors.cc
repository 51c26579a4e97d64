// The built-in struct types that a predefined type-name atom names.

#include "foundation/runtime_internal.h"

#include "foundation/buffer.h"
#include "foundation/date.h"
#include "foundation/dict.h"
#include "foundation/predefined_atoms.h"
#include "foundation/qname.h"
#include "foundation/reference.h"
#include "foundation/runtime.h"
#include "foundation/set.h"
#include "foundation/string_buffer.h"
#include "foundation/struct_descriptor.h"
#include "foundation/url.h"
#include "foundation/vector.h"

namespace uft {

namespace {

// Holds the accessor function, not the descriptor's address, so the table can be a compile-time
// constant even for descriptors that are filled at run time.
struct BuiltinType {
  AtomIndex typeAtom;
  const StructDescriptor* (*descriptor)();
};

constexpr BuiltinType kBuiltinTypes[] = {
    {atoms::k_Buffer, &Buffer::descriptor},
    {atoms::k_CacheRef, &Ref::cacheRefDescriptor},
    {atoms::k_Date, &Date::descriptor},
    {atoms::k_Dict, &Dict::descriptor},
    {atoms::k_Double, &doubleDescriptor},
    {atoms::k_LazyCacheRef, &LazyRef::cacheDescriptor},
    {atoms::k_LazyRef, &LazyRef::descriptor},
    {atoms::k_Long, &int64Descriptor},
    {atoms::k_MutableCacheRef, &Ref::mutableCacheRefDescriptor},
    {atoms::k_MutableRef, &Ref::mutableRefDescriptor},
    {atoms::k_QName, &QName::descriptor},
    {atoms::k_Set, &Set::descriptor},
    {atoms::k_StringBuffer, &StringBuffer::descriptor},
    {atoms::k_Token, &Token::descriptor},
    {atoms::k_URL, &URL::descriptor},
    {atoms::k_ValueRef, &Ref::valueRefDescriptor},
    {atoms::k_Vector, &Vector::descriptor},
    {atoms::k_WeakRef, &WeakRef::descriptor},
};
// Adding or removing a row means changing this count as well.
static_assert(sizeof(kBuiltinTypes) / sizeof(kBuiltinTypes[0]) == 18, "eighteen built-in types");

}  // namespace

// Scans the table in order and calls the accessor of the first row whose atom matches, so a
// duplicate atom would leave the later row unreachable. An atom with no row gives null, which
// callers must handle.
const StructDescriptor* builtinDescriptorForAtom(AtomIndex atom) {
  for (const BuiltinType& type : kBuiltinTypes) {
    if (type.typeAtom == atom) return type.descriptor();
  }
  return nullptr;
}

// The returned pointers are dropped because the calls matter only for filling the descriptors. For
// Buffer, whose descriptor is a constant, the call changes nothing.
void Runtime::initDescriptors() {
  // Each type fills its own descriptor once, under its own guard.
  for (const BuiltinType& type : kBuiltinTypes) type.descriptor();
}

}  // namespace uft
