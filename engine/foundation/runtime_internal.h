#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

namespace uft {

// The block allocator's size classes. Class k serves requests of up to
// kWordSize * (k + 1) bytes, so every block stays word aligned: 4-byte steps
// up to 40 bytes on 32-bit targets, 8-byte steps up to 80 bytes on 64-bit ones
// (the same ten classes, each holding the same number of words). Larger
// requests go to malloc. The 256 KiB pool and the byte counter do not depend
// on the word size.
namespace allocator {
constexpr size_t kWordSize = sizeof(uintptr_t);
constexpr size_t kClassCount = 11;  // class 10 is never used
constexpr size_t kLargestSmallSize = 10 * kWordSize;
constexpr size_t kPoolSize = 262144;

constexpr size_t classOf(size_t size) { return size == 0 ? 0 : (size + kWordSize - 1) / kWordSize - 1; }
constexpr size_t classSize(size_t sizeClass) { return kWordSize * (sizeClass + 1); }

// True when the address lies in the static pool.
bool isPoolAddress(const void* address);
}  // namespace allocator

// The built-in descriptor named by a predefined type-name atom, else null.
const StructDescriptor* builtinDescriptorForAtom(AtomIndex atom);

// The atom whose text is those bytes, when there is one (found without
// making a string); else null.
Value findAtom(const char* bytes, size_t length);

}  // namespace uft
