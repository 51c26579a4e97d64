#include "foundation/vector.h"

#include <algorithm>
#include <new>

#include "foundation/container_internal.h"
#include "foundation/string_buffer.h"
#include "foundation/struct_descriptor.h"
#include "foundation/tuple.h"

namespace uft {

using container::allocArray;
using container::checkedCount;
using container::freeArray;
using container::moveWords;

namespace {

constexpr StructDescriptor kVectorDescriptor = {
    sizeof(VectorPayload),
    "Vector",
    &VectorPayload::destroyPayload,
    &VectorPayload::copyPayload,
    &VectorPayload::toStringPayload,
    &StructDescriptor::defaultQuery,
    &StructDescriptor::defaultWeakSlot,
    nullptr,
    0};

constexpr uint32_t kStringFormCapacity = 64;

container::SharedEmptyWord g_sharedEmpty;

// Stores a new Vector into `out` with an empty payload (no array), so that
// the value can be released whatever happens while it is filled.
VectorPayload* newVector(Value& out) {
  VectorPayload* payload = static_cast<VectorPayload*>(out.allocStruct(&kVectorDescriptor));
  *payload = VectorPayload{nullptr, 0, 0};
  return payload;
}

// Moves the elements into a new array of exactly `capacity` words.
void reallocate(VectorPayload& vector, uint32_t capacity) {
  Value* items = allocArray<Value>(capacity);
  moveWords(items, vector.items, vector.count);
  freeArray(vector.items, vector.capacity);
  vector.items = items;
  vector.capacity = capacity;
}

// First index and count of [from, min(count, to)).
std::pair<uint32_t, uint32_t> clampRange(const VectorPayload& vector, uint32_t from, uint32_t to) {
  uint32_t end = std::min(vector.count, to);
  return {from, end > from ? end - from : 0};
}

}  // namespace

// --- Payload operations ---

void VectorPayload::init(uint32_t length, uint32_t capacityWanted) {
  uint32_t n = std::max<uint32_t>(capacityWanted, 1);
  items = allocArray<Value>(n);
  capacity = n;
  for (uint32_t i = 0; i < length; ++i) new (items + i) Value();
  count = length;
}

void VectorPayload::initFromArray(const Value* values, uint32_t n) {
  init(0, n);
  for (uint32_t i = 0; i < n; ++i) new (items + i) Value(values[i]);
  count = n;
}

void VectorPayload::destroy() {
  for (uint32_t i = 0; i < count; ++i) items[i].release();
  count = 0;
  freeArray(items, capacity);
  items = nullptr;
  capacity = 0;
}

void VectorPayload::reserve(uint32_t n) {
  if (n != capacity) reallocate(*this, n);
}

void VectorPayload::setLength(uint32_t n) {
  if (n < count) {
    for (uint32_t i = n; i < count; ++i) items[i].release();
    count = n;
    return;
  }
  if (n > capacity) reallocate(*this, std::max(checkedCount(uint64_t{capacity} * 2), n));
  for (uint32_t i = count; i < n; ++i) new (items + i) Value();
  count = n;
}

void VectorPayload::insertAt(uint32_t i, const Value& value) {
  // Taken before growing: `value` may be one of our own elements.
  Value held = value;
  if (count >= capacity) reallocate(*this, checkedCount((uint64_t{capacity} + 1) * 2));
  moveWords(items + i + 1, items + i, count - i);
  new (items + i) Value(std::move(held));
  ++count;
}

void VectorPayload::appendValues(const Value* values, uint32_t k) {
  if (uint64_t{count} + k > capacity) {
    // The values may be our own elements: find them again in the new array.
    bool own = container::pointsInto(values, static_cast<const Value*>(items), count);
    size_t offset = own ? static_cast<size_t>(values - items) : 0;
    reallocate(*this, checkedCount(uint64_t{k} + uint64_t{capacity} * 2));
    if (own) values = items + offset;
  }
  for (uint32_t i = 0; i < k; ++i) {
    new (items + count) Value(values[i]);
    ++count;
  }
}

void VectorPayload::removeAt(uint32_t i) {
  // Detached before it is released: a release may run code that reaches
  // this Vector.
  uintptr_t removed = items[i].leakWord();
  moveWords(items + i, items + i + 1, count - i - 1);
  --count;
  Value::releaseWord(removed);
}

int32_t VectorPayload::indexOf(const Value& value) const {
  for (uint32_t i = 0; i < count; ++i) {
    if (items[i] == value) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t VectorPayload::lastIndexOf(const Value& value) const {
  for (uint32_t i = count; i > 0; --i) {
    if (items[i - 1] == value) return static_cast<int32_t>(i - 1);
  }
  return -1;
}

void VectorPayload::destroyPayload(const StructDescriptor*, void* payload) {
  static_cast<VectorPayload*>(payload)->destroy();
}

void VectorPayload::copyPayload(const StructDescriptor*, void* destination, const void* source) {
  const VectorPayload* from = static_cast<const VectorPayload*>(source);
  VectorPayload* to = static_cast<VectorPayload*>(destination);
  *to = VectorPayload{nullptr, 0, 0};
  to->initFromArray(from->items, from->count);
}

Value VectorPayload::toStringPayload(const StructDescriptor*, void* payload) {
  const VectorPayload* vector = static_cast<const VectorPayload*>(payload);
  Value buffer = StringBuffer::create(kStringFormCapacity);
  StringBuffer::appendChar(buffer, '[');
  for (uint32_t i = 0; i < vector->count; ++i) {
    if (i > 0) StringBuffer::appendChar(buffer, ',');
    StringBuffer::appendValue(buffer, vector->items[i]);
  }
  StringBuffer::appendChar(buffer, ']');
  return buffer.toString();
}

// --- Vector values ---

const StructDescriptor* Vector::descriptor() { return &kVectorDescriptor; }

Value Vector::create(uint32_t length, uint32_t capacity) {
  Value vector;
  newVector(vector)->init(length, capacity);
  return vector;
}

Value Vector::single(const Value& a) { return fromArray(&a, 1); }

Value Vector::pair(const Value& a, const Value& b) {
  const Value values[] = {a, b};
  return fromArray(values, 2);
}

Value Vector::triple(const Value& a, const Value& b, const Value& c) {
  const Value values[] = {a, b, c};
  return fromArray(values, 3);
}

Value Vector::quad(const Value& a, const Value& b, const Value& c, const Value& d) {
  const Value values[] = {a, b, c, d};
  return fromArray(values, 4);
}

Value Vector::fromArray(const Value* values, uint32_t n) {
  Value vector;
  newVector(vector)->initFromArray(values, n);
  return vector;
}

const Value& Vector::empty() {
  static const Value kEmpty = g_sharedEmpty.remember(create(0, 1));
  return kEmpty;
}

VectorPayload* Vector::writable(Value& vector) {
  if (g_sharedEmpty.is(vector)) vector.makeUnique();
  return payload(vector);
}

Value Vector::last(const Value& vector) {
  const VectorPayload* p = payload(vector);
  return p->items[p->count - 1];
}

void Vector::append(Value& vector, const Value& value) { writable(vector)->append(value); }

void Vector::insertAt(Value& vector, uint32_t i, const Value& value) {
  writable(vector)->insertAt(i, value);
}

void Vector::appendAll(Value& vector, const Value& source) {
  appendRange(vector, source, 0, length(source));
}

void Vector::appendRange(Value& vector, const Value& source, uint32_t first, uint32_t k) {
  // The source is read after the holder may have been given its private copy.
  if (k == 0) return;
  VectorPayload* target = writable(vector);
  target->appendValues(payload(source)->items + first, k);
}

void Vector::appendTuple(Value& vector, const Value& tuple) {
  appendTupleRange(vector, tuple, 0, static_cast<uint32_t>(Tuple::length(tuple)));
}

void Vector::appendTupleRange(Value& vector, const Value& tuple, uint32_t first, uint32_t k) {
  if (k == 0) return;
  writable(vector)->appendValues(Tuple::elements(tuple) + first, k);
}

Value Vector::pop(const Value& vector) {
  VectorPayload* p = payload(vector);
  --p->count;
  return std::move(p->items[p->count]);
}

void Vector::setLength(Value& vector, uint32_t n) {
  if (n == length(vector)) return;
  writable(vector)->setLength(n);
}

void Vector::reserve(Value& vector, uint32_t n) {
  if (n == capacity(vector)) return;
  writable(vector)->reserve(n);
}

Value Vector::toTuple(const Value& vector) {
  const VectorPayload* p = payload(vector);
  return Tuple::fromArray(p->items, p->count);
}

Value Vector::sliceToTuple(const Value& vector, uint32_t from, uint32_t to) {
  const VectorPayload* p = payload(vector);
  auto [first, k] = clampRange(*p, from, to);
  return Tuple::fromArray(p->items + first, k);
}

Value Vector::slice(const Value& vector, uint32_t from, uint32_t to) {
  const VectorPayload* p = payload(vector);
  auto [first, k] = clampRange(*p, from, to);
  return fromArray(p->items + first, k);
}

Value Vector::commonSubsequence(const Value& a, const Value& b) {
  const VectorPayload* left = payload(a);
  const VectorPayload* right = payload(b);
  const size_t rows = left->count;
  const size_t columns = right->count;
  if (rows == 0 || columns == 0) return empty();

  // table[i][j]: the length of a longest common subsequence of left[i..] and
  // right[j..]; the last row and column stay 0. Its size is checked so that a
  // long pair of Vectors can never get a short table.
  const size_t stride = columns + 1;
  const size_t cells = checkedSizeMul(rows + 1, stride);
  container::ScopedArray<uint32_t> storage(cells);
  uint32_t* table = storage.get();
  std::fill(table, table + cells, 0u);
  auto cell = [table, stride](size_t i, size_t j) -> uint32_t& { return table[i * stride + j]; };
  for (size_t i = rows; i-- > 0;) {
    for (size_t j = columns; j-- > 0;) {
      cell(i, j) = left->items[i] == right->items[j] ? cell(i + 1, j + 1) + 1
                                                     : std::max(cell(i + 1, j), cell(i, j + 1));
    }
  }

  Value result = create(0, cell(0, 0));
  VectorPayload* out = payload(result);
  size_t i = 0;
  size_t j = 0;
  while (i < rows && j < columns) {
    if (left->items[i] == right->items[j]) {
      out->append(left->items[i]);
      ++i;
      ++j;
    } else if (cell(i, j + 1) > cell(i + 1, j)) {
      ++j;
    } else {
      ++i;
    }
  }
  return result;
}

}  // namespace uft
