/*
 * Gives each record type a struct descriptor, built once on first use, and typed access to a
 * value's payload through it. The fromValue methods hand descriptor() to structPayload, so a
 * record has to be made with the same descriptor it is read with. Insets can also be shared
 * through a static table, the one piece of mutable state here. The remaining functions derive
 * plain results from the records, such as whether a border side shows.
 */
#include "layout/box_records.h"

#include <cmath>
#include <limits>

#include "foundation/hash.h"
#include "foundation/predefined_atoms.h"
#include "foundation/string.h"
#include "foundation/struct_type.h"
#include "layout/value_access.h"

namespace layout {

namespace {

// Must stay a power of two: internInsets masks the hash with this minus 1, so 64 gives the slots 0
// to 63.
constexpr uint32_t kInsetsSlots = 64;

// Named arrays, because these are passed as template arguments, where a string literal is not
// allowed.
constexpr char kBordersForm[] = "layout::Border";
constexpr char kInlineBackgroundForm[] = "layout::InlineBackground";

struct InsetsTable {
  uft::Value slots[kInsetsSlots];
};

InsetsTable& insetsTable() {
  static InsetsTable table;
  return table;
}

}  // namespace

const uft::StructDescriptor* Insets::descriptor() {
  static const uft::StructDescriptor record = [] {
    uft::StructDescriptor d = uft::StructTypeOps<Insets>::make("layout::Insets");
    return d;
  }();
  return &record;
}

const Insets* Insets::fromValue(const uft::Value& value) {
  return uft::structPayload<Insets>(value, descriptor());
}

uft::Value internInsets(float top, float right, float bottom, float left) {
  const float key[4] = {top, right, bottom, left};
  uft::Value& slot = insetsTable().slots[uft::hashBytes(key, sizeof key, 0) & (kInsetsSlots - 1)];
  // An empty slot and one holding other insets both fall through to a new record, which replaces
  // what was there. 0 and -0 compare equal but differ in their bytes, so they may land in
  // different slots and end up as two values.
  if (const Insets* held = Insets::fromValue(slot)) {
    if (held->top == top && held->right == right && held->bottom == bottom && held->left == left) {
      return slot;
    }
  }
  slot = uft::makeStruct<Insets>(Insets::descriptor(), top, right, bottom, left);
  return slot;
}

Insets lineInsets(const uft::Value& value) {
  const Insets* given = Insets::fromValue(value);
  if (given == nullptr) return Insets{0, 0, 0, 0};
  // The strict comparison turns the largest float into 0, while a negative margin such as -3 stays
  // as it is.
  auto usable = [](float side) {
    return std::isfinite(side) && std::fabs(side) < std::numeric_limits<float>::max() ? side : 0.0f;
  };
  return Insets{usable(given->top), usable(given->right), usable(given->bottom), usable(given->left)};
}

const uft::StructDescriptor* Borders::descriptor() {
  static const uft::StructDescriptor record =
      describeWithForm<Borders, kBordersForm>("layout::Borders");
  return &record;
}

const Borders* Borders::fromValue(const uft::Value& value) {
  return uft::structPayload<Borders>(value, descriptor());
}

bool Border::visible() const {
  const uft::AtomIndex index = style.atomIndex();
  // A NaN width fails the comparison and so counts as invisible.
  return width > 0 && !style.isNull() && index != uft::atoms::k_none && index != uft::atoms::k_hidden;
}

// side indexes the array directly, so it must be 0 to 3.
bool Borders::visible(int side) const { return sides[side].visible(); }

const uft::StructDescriptor* Background::descriptor() {
  static const uft::StructDescriptor record = uft::StructTypeOps<Background>::make("layout::Background");
  return &record;
}

const Background* Background::fromValue(const uft::Value& value) {
  return uft::structPayload<Background>(value, descriptor());
}

const uft::StructDescriptor* TextDecoration::descriptor() {
  static const uft::StructDescriptor record = uft::StructTypeOps<TextDecoration>::make("layout::TextDecoration");
  return &record;
}

const TextDecoration* TextDecoration::fromValue(const uft::Value& value) {
  return uft::structPayload<TextDecoration>(value, descriptor());
}

const uft::StructDescriptor* InlineBorderAndBackground::descriptor() {
  static const uft::StructDescriptor record =
      describeWithForm<InlineBorderAndBackground, kInlineBackgroundForm>("layout::InlineBorderAndBackground");
  return &record;
}

const InlineBorderAndBackground* InlineBorderAndBackground::fromValue(const uft::Value& value) {
  return uft::structPayload<InlineBorderAndBackground>(value, descriptor());
}

const uft::StructDescriptor* Region::descriptor() {
  static const uft::StructDescriptor record = uft::StructTypeOps<Region>::make("layout::Region");
  return &record;
}

// The fields not passed keep their defaults, such as one column and overlapOrder 0; they can be
// set later through the writable pointer fromValue gives.
uft::Value Region::make(float x, float y, float width, float height) {
  uft::Value value = uft::makeStruct<Region>(descriptor());
  Region* region = fromValue(value);
  region->x = x;
  region->y = y;
  region->width = width;
  region->height = height;
  return value;
}

Region* Region::fromValue(const uft::Value& value) {
  return uft::structPayload<Region>(value, descriptor());
}

const uft::StructDescriptor* AlignedSubtreeId::descriptor() {
  static const uft::StructDescriptor record =
      uft::StructTypeOps<AlignedSubtreeId>::make("layout::AlignedSubtreeId");
  return &record;
}

// Two marks with the same top must remain different ids, so these values must not be shared the
// way internInsets shares insets.
uft::Value AlignedSubtreeId::make(bool top) {
  return uft::makeStruct<AlignedSubtreeId>(descriptor(), static_cast<uint8_t>(top ? 1 : 0));
}

const AlignedSubtreeId* AlignedSubtreeId::fromValue(const uft::Value& value) {
  return uft::structPayload<AlignedSubtreeId>(value, descriptor());
}

}  // namespace layout
