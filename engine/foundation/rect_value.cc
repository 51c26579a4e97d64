#include "foundation/rect_value.h"

#include <algorithm>

#include "foundation/string_buffer.h"
#include "foundation/struct_descriptor.h"

namespace uft {

namespace {

// Unite and intersect are the same steps for both rectangle kinds; only the
// emptiness test (Rect::isEmpty) differs.
template <typename Rect>
void uniteRects(Rect& self, const Rect& other) {
  if (other.isEmpty()) return;
  if (self.isEmpty()) {
    self = other;
    return;
  }
  self.xMin = std::min(self.xMin, other.xMin);
  self.yMin = std::min(self.yMin, other.yMin);
  self.xMax = std::max(self.xMax, other.xMax);
  self.yMax = std::max(self.yMax, other.yMax);
}

template <typename Rect>
void intersectRects(Rect& self, const Rect& other) {
  if (self.isEmpty()) return;
  if (other.isEmpty()) {
    self = other;  // its coordinates, not the canonical empty rectangle
    return;
  }
  self.xMin = std::max(self.xMin, other.xMin);
  self.yMin = std::max(self.yMin, other.yMin);
  self.xMax = std::min(self.xMax, other.xMax);
  self.yMax = std::min(self.yMax, other.yMax);
  if (self.isEmpty()) self.setEmpty();
}

// "<name>[xMin yMin xMax yMax]", each number appended by `append`.
template <typename Rect, typename Append>
Value rectToString(const char* name, const Rect& rect, Append append) {
  Value buffer = StringBuffer::create(48);
  StringBuffer::appendCString(buffer, name);
  StringBuffer::appendChar(buffer, '[');
  append(buffer, rect.xMin);
  for (auto coordinate : {rect.yMin, rect.xMax, rect.yMax}) {
    StringBuffer::appendChar(buffer, ' ');
    append(buffer, coordinate);
  }
  StringBuffer::appendChar(buffer, ']');
  return buffer.toString();
}

Value intRectToString(const StructDescriptor*, void* payload) {
  return static_cast<const IntRect*>(payload)->toString();
}

constexpr StructDescriptor kIntRectDescriptor = {sizeof(IntRect),
                                                 "uft::IntRectStruct",
                                                 &StructDescriptor::destroyNothing,
                                                 &StructDescriptor::copyBytes,
                                                 &intRectToString,
                                                 &StructDescriptor::defaultQuery,
                                                 &StructDescriptor::defaultWeakSlot,
                                                 nullptr,
                                                 0};

}  // namespace

bool IntRect::contains(const IntRect& other) const {
  if (other.isEmpty()) return true;
  if (isEmpty()) return false;
  return other.xMin >= xMin && other.yMin >= yMin && other.xMax <= xMax && other.yMax <= yMax;
}

void IntRect::unite(const IntRect& other) { uniteRects(*this, other); }

void IntRect::intersect(const IntRect& other) { intersectRects(*this, other); }

Value IntRect::toString() const {
  return rectToString("IntRect", *this,
                      [](const Value& buffer, int32_t n) { StringBuffer::appendInt(buffer, n); });
}

void RealRect::unite(const RealRect& other) { uniteRects(*this, other); }

void RealRect::intersect(const RealRect& other) { intersectRects(*this, other); }

Value RealRect::toString() const {
  return rectToString("RealRect", *this,
                      [](const Value& buffer, float x) { StringBuffer::appendFloat(buffer, x); });
}

const StructDescriptor* IntRectStruct::descriptor() { return &kIntRectDescriptor; }

Value IntRectStruct::create(const IntRect& rect) {
  Value value;
  *static_cast<IntRect*>(value.allocStruct(&kIntRectDescriptor)) = rect;
  return value;
}

}  // namespace uft
