#pragma once

// Struct values that the processor makes or reads while it maps the layout
// result back to the source: a position in a tree, and the region record of
// a group of the result.

#include <cstdint>

#include "dom/node.h"
#include "foundation/value.h"

namespace uft {
struct StructDescriptor;
}

namespace xda {

// Payload of "xda::LocationAndOffset": a node (handle retained, traversal
// counted) and two integers, a position within it.
struct LocationAndOffset {
  mdom::Node node;
  int32_t offset = 0;
  int32_t kind = 0;  // name id of the result element the position was found at

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static uft::Value make(const mdom::Node& node, int32_t offset, int32_t kind);
  // The payload, or null when value is not a LocationAndOffset.
  [[nodiscard]] static LocationAndOffset* fromValue(const uft::Value& value);
};

// Payload of "xda::RegionInfo", the "region-info" value of a result group:
// the region's name, its column and the page (screen) it lies on. Its string
// form reads "<name> col=<col> scr=<scr>".
struct RegionInfo {
  uft::Value name;
  int32_t col = 0;
  int32_t scr = 0;
  uint8_t flag = 0;

  [[nodiscard]] static const uft::StructDescriptor* descriptor();
  [[nodiscard]] static uft::Value make(const uft::Value& name, int32_t col, int32_t scr,
                                       uint8_t flag);
  [[nodiscard]] static RegionInfo* fromValue(const uft::Value& value);
};

}  // namespace xda
