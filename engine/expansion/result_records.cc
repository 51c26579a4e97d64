/*
 * Builds the struct values for tree positions and region records, and reads them back. Each type
 * has one function-local static descriptor, and make and fromValue both go through it, so a value
 * made here is recognised when it is read.
 */
#include "expansion/result_records.h"

#include <cstdio>
#include <string>

#include "foundation/string.h"
#include "foundation/struct_type.h"

namespace xda {
namespace {

// A name that is not a string is converted first, and one with no string form counts as empty.
// Name "body", col 2 and scr 5 give "body col=2 scr=5".
uft::Value regionInfoText(const uft::StructDescriptor*, void* payload) {
  const auto* info = static_cast<const RegionInfo*>(payload);
  uft::Value name = info->name.isString() ? info->name : info->name.toString();
  std::string text = name.isString() ? std::string(uft::String::data(name),
                                                   uft::String::length(name))
                                     : std::string();
  // Two 11-character integers, the 10 characters of labels and the terminator need at most 32
  // bytes, so nothing is cut.
  char numbers[40];
  std::snprintf(numbers, sizeof numbers, " col=%d scr=%d", static_cast<int>(info->col),
                static_cast<int>(info->scr));
  text += numbers;
  return uft::String::fromBytes(text.data(), text.size());
}

}  // namespace

const uft::StructDescriptor* LocationAndOffset::descriptor() {
  static const uft::StructDescriptor kDescriptor =
      uft::StructTypeOps<LocationAndOffset>::make("xda::LocationAndOffset");
  return &kDescriptor;
}

uft::Value LocationAndOffset::make(const mdom::Node& node, int32_t offset, int32_t kind) {
  return uft::makeStruct<LocationAndOffset>(descriptor(), node, offset, kind);
}

LocationAndOffset* LocationAndOffset::fromValue(const uft::Value& value) {
  return uft::structPayload<LocationAndOffset>(value, descriptor());
}

const uft::StructDescriptor* RegionInfo::descriptor() {
  // The lambda sets the text hook before the record becomes const, so no caller sees a descriptor
  // without it.
  static const uft::StructDescriptor kDescriptor = [] {
    uft::StructDescriptor record = uft::StructTypeOps<RegionInfo>::make("xda::RegionInfo");
    record.toString = regionInfoText;
    return record;
  }();
  return &kDescriptor;
}

uft::Value RegionInfo::make(const uft::Value& name, int32_t col, int32_t scr, uint8_t flag) {
  return uft::makeStruct<RegionInfo>(descriptor(), name, col, scr, flag);
}

RegionInfo* RegionInfo::fromValue(const uft::Value& value) {
  return uft::structPayload<RegionInfo>(value, descriptor());
}

}  // namespace xda
