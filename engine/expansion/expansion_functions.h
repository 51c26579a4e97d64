#pragma once

// The XPath functions of the engine's own namespace that styling-rule
// conditions and other expressions of a document may call: the interactive
// state (kvq:hovered, kvq:active, kvq:focused), the medium (kvq:media) and
// facts of the device and page (kvq:device-is-color, kvq:default-font-size,
// kvq:resolution, kvq:page-width, kvq:page-height, kvq:page-aspect). Each
// answers for the processor of the node it is evaluated at.

namespace xpath {
class Resolver;
}

namespace xda {

// The process's resolver of these functions (stateless).
[[nodiscard]] xpath::Resolver* expansionFunctions();

}  // namespace xda
