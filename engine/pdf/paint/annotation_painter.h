#pragma once

#include <cstdint>
#include <optional>

#include "base/matrix.h"
#include "base/rect.h"
#include "raster/page_target.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::store {
class Dictionary;
class Store;
}  // namespace quorrin::pdf::store

namespace quorrin::pdf::render {

class PaintCaches;

// Bits of an annotation's "F".
enum AnnotationFlag : int32_t {
  kAnnotationInvisible = 1,
  kAnnotationHidden = 2,
  kAnnotationNoZoom = 8,
  kAnnotationNoRotate = 16,
  kAnnotationNoView = 32,
};

// The matrix that places an appearance form with matrix `formMatrix` and box
// `bbox` onto the annotation's normalised `rect` in user space: the box
// under the form matrix is fitted onto the rectangle. NoZoom keeps the
// appearance at its size under `baseMatrix` (the page at its base zoom) when
// `deviceMatrix` zooms in, anchored at the rectangle's top-left corner;
// NoRotate takes the page rotation of `baseMatrix` (a y-down device) back
// about that corner, so the appearance stays upright. False, leaving `out`
// alone, when the box collapses under the form matrix (nothing to paint).
// Raises runtime code 2 when NoRotate meets a base matrix without inverse.
bool appearanceMatrix(int32_t flags, FloatRect rect, const imaging::Matrix& formMatrix, const FloatRect& bbox,
                      const imaging::Matrix& baseMatrix, const imaging::Matrix& deviceMatrix, imaging::Matrix& out);

// Paints the annotations of `page` ("Annots", in order, each over the
// earlier ones) into `target`, whose pixels already hold the page content:
// an annotation with a normal appearance runs that form; a link without one
// gets its border from "C", "BS" and "Border". Replies ("IRT") and Hidden or
// NoView annotations are not drawn. An annotation whose dictionary is
// malformed (runtime code 2) is skipped; any other error ends the pass and
// is raised, as is an "Annots" that is not an array or holds an element
// that is not a dictionary. What was painted before an error stays.
void drawPageAnnotations(store::Store& store, const store::Dictionary& page, const imaging::Matrix& baseMatrix,
                         const imaging::Matrix& deviceMatrix, const imaging::PageTarget& target, PaintCaches& caches);

// A simple reply, which its parent's appearance shows: "IRT" a reference,
// no "State" string, "RT" absent or /R (a reply of /RT /Group, a strike-out
// grouped with a caret, draws its own). Runtime code 2 for an IRT that is
// no reference or a State that is no string.
[[nodiscard]] bool isSimpleReply(const store::Dictionary& annotation);

// An annotation's normal appearance form and the resources its names read
// when it has none of its own.
struct Appearance {
  store::Dictionary form;
  // The resources the document's form fields share, the catalog's
  // AcroForm "DR" (none when that is missing or no dictionary): a form
  // without "Resources" reads them, and takes from them the fonts its own
  // lack.
  store::OptionalObject<store::Dictionary> parentResources;
};

// The normal appearance drawPageAnnotations runs for `annotation` of
// `store` (chosen by "AS" among states), or none: no appearance, a simple
// reply, or an Invisible, Hidden or NoView annotation. Page text reads the
// same form with the same resources.
[[nodiscard]] std::optional<Appearance> visibleAppearance(store::Store& store, const store::Dictionary& annotation);

// Paints one annotation as drawPageAnnotations does; raises its errors.
void paintAnnotation(store::Store& store, const store::Dictionary& annotation, const imaging::Matrix& baseMatrix,
                     const imaging::Matrix& deviceMatrix, const imaging::PageTarget& target, PaintCaches& caches);

}  // namespace quorrin::pdf::render
