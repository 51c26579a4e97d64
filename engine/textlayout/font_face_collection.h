#pragma once

#include "dom/node.h"
#include "foundation/value.h"

namespace xda {
class ProcessorExtension;
}

// The faces of a document's font-face elements (each @font-face rule of its
// style sheets becomes one): when the expansion tells such an element to
// update, the first usable source is loaded and the face registered in the
// document's font set under the element's descriptors. An element without
// a usable source or without a font-family is ignored; nothing is reported.
namespace mtext {

// The update listener's work for a font-face element.
void onFontFaceUpdate(const mdom::Node& fontFace);
// The FontDict of the first usable source of a font-face element: its
// font-face-uri children in document order; an empty FontDict when it has
// sources but none loads (a font-face-name never supplies data); null when
// it has none.
[[nodiscard]] uft::Value loadFontFaceSources(const mdom::Node& fontFace);
// The FontDict of one source URL for node: from the font-data cache, else
// from the document's resources (then cached); an empty FontDict when the
// value is no URL or the resource is not there (yet).
[[nodiscard]] uft::Value loadFontSource(const uft::Value& url, const mdom::Node& node);

// The shared handler of font-face elements.
[[nodiscard]] xda::ProcessorExtension* fontFaceHandler();

}  // namespace mtext
