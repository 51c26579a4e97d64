#pragma once

#include <cstdint>

#include "dom/node.h"
#include "raster/gradient_stops.h"
#include "raster/pattern_source.h"

namespace uft {
class Value;
}

namespace quorrin {
class AppContext;
}

namespace quorrin::imaging {

// Element ids of the paint servers in the renderer vocabulary.
[[nodiscard]] int32_t linearGradientId();
[[nodiscard]] int32_t radialGradientId();
[[nodiscard]] int32_t patternId();

// The known-name id of an element (its class code * 256 + 1), 0 for any
// other node.
[[nodiscard]] int32_t elementIdOf(const mdom::Node& node);

// Found-flags of the linear and radial geometry.
enum GradientGeometryFlag : int32_t {
  kGradientX1 = 0x10,
  kGradientY1 = 0x20,
  kGradientX2 = 0x40,
  kGradientY2 = 0x80,
  kGradientCx = 0x100,
  kGradientCy = 0x200,
  kGradientR = 0x400,
  kLinearComplete = 0xff,
  kRadialComplete = 0x1f0f,
};

// Reads a gradient element into `a`: its stops (children in document order,
// the children of transparent containers included; offsets raised to the
// previous one and limited to 1, the walk ending at 1), its transform,
// units, spread and the geometry of its kind; what it lacks comes from the
// element its link names, and so on along the links. The nearest element
// wins attribute by attribute; the stops come from the first element that
// has any; each element is read at most once (a cycle ends the walk). Stop
// colours are RGB with `colourFlag`, else device gray.
void readGradientAttributes(AppContext& context, GradientAttributes& a, bool radial, const mdom::Node& node,
                            bool colourFlag);

// A length attribute of the paint servers: absent changes nothing; a number
// is stored as is; a percentage as magnitude × 0.01; an absolute length in
// user units (a bare number is a pixel length); anything else is ignored.
// Sets `flag` in `flags` when something was stored.
void readPaintLength(float* target, int32_t flag, int32_t* flags, const uft::Value& value);

// Found-flags of the pattern attributes.
enum PatternFlag : int32_t {
  kPatternTransform = 0x1,
  kPatternUnits = 0x2,
  kPatternContentUnits = 0x4,
  kPatternX = 0x8,
  kPatternY = 0x10,
  kPatternWidth = 0x20,
  kPatternHeight = 0x40,
  kPatternContent = 0x80,
  kPatternComplete = 0xff,
};

// A pattern element as read from the document: the tile attributes and the
// element whose children are the tile's content.
struct PatternServerAttributes {
  PatternAttributes pattern;
  mdom::Node contentNode;
  int32_t flags = 0;
};

// Reads a pattern element and, for what it lacks, the elements its links
// name (nearest wins, each element read at most once). The content is the
// first element along the links that has element children.
void readPatternAttributes(PatternServerAttributes& a, const mdom::Node& node);

}  // namespace quorrin::imaging
