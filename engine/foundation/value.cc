/*
 * Carries out the heavier work behind value words: creating, copying and destroying counted
 * blocks, and moving numbers between immediate and boxed form. A new block starts either with
 * count 0, which fromBlock raises to 1, or with count 1 through allocStruct. When releaseWord
 * drops the last reference, freeBlock takes the block apart by kind. makeUnique asks isShared and
 * then copyBlock, so that other holders keep the old contents. Struct blocks leave type-specific
 * steps to the functions in their descriptor.
 */
#include "foundation/value.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "foundation/number_format.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_descriptor.h"

namespace uft {

namespace {

Runtime* runtime() { return Runtime::instance(); }

// Covers the kinds whose payload starts with an atom-index word, so it includes kKindBytes8, which
// Value::isString() does not.
bool isStringKind(unsigned kind) { return kind <= kKindBytes8; }

Value* outValue(void* out) { return static_cast<Value*>(out); }

// --- "double" and "int64": 8 bytes of plain data each ---

Value doubleToString(const StructDescriptor*, void* payload) {
  double x;
  std::memcpy(&x, payload, sizeof(x));
  return String::fromCString(formatDouble(x).text);
}

Value int64ToString(const StructDescriptor*, void* payload) {
  int64_t x;
  std::memcpy(&x, payload, sizeof(x));
  return String::fromCString(formatInteger(x).text);
}

// The address of this object identifies the type: isStructOf compares descriptor pointers, not
// names.
constexpr StructDescriptor kDoubleDescriptor = {
    sizeof(double),
    "double",
    &StructDescriptor::destroyNothing,
    &StructDescriptor::copyBytes,
    &doubleToString,
    &StructDescriptor::defaultQuery,
    &StructDescriptor::defaultWeakSlot,
    nullptr,
    0};

constexpr StructDescriptor kInt64Descriptor = {
    sizeof(int64_t),
    "int64",
    &StructDescriptor::destroyNothing,
    &StructDescriptor::copyBytes,
    &int64ToString,
    &StructDescriptor::defaultQuery,
    &StructDescriptor::defaultWeakSlot,
    nullptr,
    0};

template <typename T>
Value boxed(const StructDescriptor* descriptor, T x) {
  Value result;
  std::memcpy(result.allocStruct(descriptor), &x, sizeof(x));
  return result;
}

// The caller must have checked the descriptor first, because payload() is null for anything but a
// struct and the size read comes from T alone.
template <typename T>
T unboxed(const Value& value) {
  T x;
  std::memcpy(&x, value.payload(), sizeof(x));
  return x;
}

// Struct storage: tracked when the type is purgeable, header written with
// the given count.
Block* newStructBlock(const StructDescriptor* descriptor, uint32_t count) {
  size_t size = checkedSizeAdd(descriptor->payloadSize, sizeof(Block));
  // The choice made here on purge must match the one in freeBlock, which returns tracked storage
  // through freeTracked.
  void* storage = descriptor->purge != nullptr ? runtime()->allocTracked(size) : runtime()->alloc(size);
  Block* block = static_cast<Block*>(storage);
  block->header = Block::makeHeader(kKindStruct, count);
  block->second = reinterpret_cast<uintptr_t>(descriptor);
  return block;
}

}  // namespace

const StructDescriptor* doubleDescriptor() { return &kDoubleDescriptor; }
const StructDescriptor* int64Descriptor() { return &kInt64Descriptor; }

size_t Block::size() const {
  // In a struct block the second word is the descriptor's address, so reading it as a length would
  // give a meaningless size.
  size_t payloadBytes = kind() == kKindStruct ? descriptor()->payloadSize : payloadLength();
  return payloadBytes + sizeof(Block);
}

float Value::asFloat() const {
  uint32_t bits = static_cast<uint32_t>(m_word);
  float f;
  std::memcpy(&f, &bits, sizeof(f));
  return f;
}

Value Value::fromFloat(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof(bits));
  // Bit 0 must be clear because isFloat() tests just that bit. 1.0f (0x3F800000) is stored
  // unchanged, while 0x3DCCCCCD becomes 0x3DCCCCCC.
  return Value(bits & ~uint32_t{1}, Adopt{});
}

// --- Destruction and copying ---

void Value::freeBlock(Block* block) noexcept {
  switch (block->kind()) {
    case kKindUTF8:
    case kKindASCII:
      // A nonzero index means the atom table still refers to this block, so the entry goes before
      // the storage does.
      if (stringAtomIndex(block) != 0) runtime()->unintern(block);
      break;
    case kKindTuple: {
      uintptr_t* elements = static_cast<uintptr_t*>(block->payload());
      size_t count = block->payloadLength() / sizeof(uintptr_t);
      // Each element owns a reference, so this can free further blocks and recurse through nested
      // tuples.
      for (size_t i = 0; i < count; ++i) releaseWord(elements[i]);
      break;
    }
    case kKindStruct: {
      const StructDescriptor* descriptor = block->descriptor();
      descriptor->destroy(descriptor, block->payload());
      if (descriptor->purge != nullptr) {
        runtime()->freeTracked(block);
        // The storage has already been handed back; going on to the common freeBlock call would
        // return it twice.
        return;
      }
      break;
    }
    default:
      break;
  }
  runtime()->freeBlock(block);
}

// The copy comes back with count 0 and belongs to nobody until fromBlock or a similar call adds a
// reference.
Block* Value::copyBlock(const Block* block) {
  unsigned kind = block->kind();
  if (kind == kKindStruct) {
    const StructDescriptor* descriptor = block->descriptor();
    Block* copy = newStructBlock(descriptor, 0);
    descriptor->copy(descriptor, copy->payload(), block->payload());
    return copy;
  }
  size_t length = block->payloadLength();
  Block* copy = allocBlock(kind, length);
  const char* from = static_cast<const char*>(block->payload());
  char* to = static_cast<char*>(copy->payload());
  if (isStringKind(kind)) {
    // A copy is never an atom.
    *stringAtomIndexSlot(copy) = 0;
    // The length includes the index word and the closing NUL: for "abc" it is 8, so 4 bytes are
    // copied from offset 4.
    std::memcpy(to + kStringAtomIndexSize, from + kStringAtomIndexSize, length - kStringAtomIndexSize);
  } else {
    std::memcpy(to, from, length);
    if (kind == kKindTuple) {
      const uintptr_t* elements = static_cast<const uintptr_t*>(block->payload());
      // The byte copy duplicated the element words without counting them; both tuples will release
      // them later, so each block needs its own reference.
      for (size_t i = 0; i < length / sizeof(uintptr_t); ++i) addRefWord(elements[i]);
    }
  }
  return copy;
}

bool Value::isShared(const Block* block) {
  // A count stuck at kCountMask also lands here and is treated as shared.
  if (block->count() != 1) return true;
  unsigned kind = block->kind();
  return kind <= kKindASCII && stringAtomIndex(block) != 0;
}

void Value::makeUnique() {
  if (!isBlock() || !isShared(block())) return;
  Value copy = fromBlock(copyBlock(block()));
  *this = std::move(copy);
}

Value Value::copyUnique(const Value& source) {
  // Sharing first raises a held block's count to at least 2, so makeUnique is bound to copy it.
  // Null, integers and floats pass through unchanged.
  Value result = source;
  result.makeUnique();
  return result;
}

// --- Allocation ---

Block* Value::allocBlock(unsigned kind, size_t payloadLength) {
  Block* block = static_cast<Block*>(runtime()->alloc(checkedSizeAdd(payloadLength, sizeof(Block))));
  // Only the two header words are set here. For string kinds the caller must also fill the
  // atom-index word, since isShared and freeBlock read it.
  block->header = Block::makeHeader(kind, 0);
  block->second = payloadLength;
  return block;
}

void* Value::allocStruct(const StructDescriptor* descriptor) {
  // The old value goes before the allocation, so if that throws, this Value is left null.
  release();
  Block* block = newStructBlock(descriptor, 1);
  m_word = wordOfBlock(block);
  return block->payload();
}

Block* Value::allocStructBlock(const StructDescriptor* descriptor) {
  return newStructBlock(descriptor, 0);
}

// --- Truth and numbers ---

bool Value::isTrue() const {
  // Only the word is compared, without reading any block: 3 is the integer 0 (0 * 4 + 3) and 0 is
  // +0.0.
  return m_word != kNullWord && m_word != 3 && m_word != 0 &&
         m_word != predefinedAtomBareWord(atoms::k_false);
}

bool Value::isFalse() const {
  return m_word == kNullWord || m_word == 3 || m_word == predefinedAtomBareWord(atoms::k_false);
}

bool Value::isNumber() const {
  return isInt() || isFloat() || isStructOf(&kDoubleDescriptor) || isStructOf(&kInt64Descriptor);
}

double Value::toDouble() const {
  if (isInt()) return asInt();
  if (isFloat()) return asFloat();
  if (isStructOf(&kDoubleDescriptor)) return unboxed<double>(*this);
  // Integers beyond 2^53 in magnitude may be rounded: 2^53 + 1 yields 2^53.
  if (isStructOf(&kInt64Descriptor)) return static_cast<double>(unboxed<int64_t>(*this));
  return 0.0;
}

Value Value::fromDouble(double x) {
  // The range test comes before the cast, which would be undefined for a value int32_t cannot
  // hold. 5.0 becomes the integer word 23; NaN fails each comparison here and ends up boxed.
  if (x >= kMinInt && x <= kMaxInt && x == std::floor(x)) return fromInt(static_cast<int32_t>(x));
  // Converting a finite double beyond the float range is undefined, and no
  // such number is a float exactly anyway.
  if (std::isinf(x) || std::fabs(x) <= FLT_MAX) {
    float f = static_cast<float>(x);
    // 0.5 survives the narrowing and needs no block; 0.1 comes back different and is boxed.
    if (static_cast<double>(f) == x) return fromFloat(f);
  }
  return boxDouble(x);
}

Value Value::boxDouble(double x) { return boxed(&kDoubleDescriptor, x); }

Value Value::boxInt64(int64_t x) { return boxed(&kInt64Descriptor, x); }

Value Value::fromBool(bool b) { return predefinedAtom(b ? atoms::k_true : atoms::k_false); }

// --- Interfaces ---

bool Value::query(const Value& iface, void* out) const {
  if (isBlock()) {
    Block* b = block();
    if (b->kind() == kKindStruct) {
      const StructDescriptor* descriptor = b->descriptor();
      return descriptor->query(descriptor, b->payload(), iface, out);
    }
    if (b->kind() > kKindASCII) return false;
  }
  // Null, numbers and UTF-8 strings know one interface: they answer it with
  // themselves.
  Value name = iface.toString();
  // This compares words, that is, atom identity, rather than characters.
  if (name.word() != predefinedAtomBareWord(atoms::k_xpath__XPathExpressionOrSimpleType)) return false;
  // assign releases what the target held, so `out` must point to a constructed Value, not raw
  // memory.
  if (out != nullptr) outValue(out)->assign(*this);
  return true;
}

}  // namespace uft
