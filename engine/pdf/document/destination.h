#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/rect.h"
#include "pdf/store/object.h"

namespace quorrin::pdf::store {
class Store;
}

namespace empdf {

class PDFDocument;

// The place a destination or a link action points at.
struct Destination {
  enum Kind : int32_t { kUnusable = -1, kXYZ, kFit, kFitH, kFitV, kFitR, kFitB, kFitBH, kFitBV, kURI };
  int32_t kind = kUnusable;
  // XYZ only: which of left, top and zoom are given, 0 (all three) to 7
  // (none) in the order left+top+zoom, left+top, left+zoom, top+zoom, left,
  // top, zoom, none. A zoom of 0 counts as not given.
  int32_t variant = 7;
  // The page index (0 for an address).
  int32_t page = 0;
  float top = 0, bottom = 0, left = 0, right = 0, zoom = 0;
  // kURI: the resolved address.
  std::string address;
  // The explicit destination array, for the renderer's view.
  quorrin::pdf::store::Object array;

  [[nodiscard]] bool usable() const { return kind != kUnusable; }
  [[nodiscard]] bool external() const { return kind == kURI; }
};
// Shared by every holder: the outline, links and locations.
using DestinationHolder = std::shared_ptr<const Destination>;

// The destination of an explicit array, a name ("Dests") or a string (the
// "Dests" name tree; a dictionary found stands for its "D"). Null for
// something that is no array or an array whose view name is unknown; a
// page outside the document gives kind kUnusable. Raises runtime code 2 for
// a malformed array (a first element that is no page or integer, a second
// that is no name, missing or non-numeric parameters).
[[nodiscard]] DestinationHolder resolveDestination(quorrin::pdf::store::Store& store,
                                                   const quorrin::pdf::store::Object& destination);

// The address a URI action opens: its "URI" resolved against the catalog's
// "URI" "Base" or the document's own URL; an absolute address as written.
// Nothing for a scheme other than http, https and mailto, or for a
// reference without a scheme the scheme of the document's own URL: a
// document may not make the reader run other handlers (javascript:, custom
// schemes).
[[nodiscard]] std::optional<std::string> linkAddress(quorrin::pdf::store::Store& store,
                                                     const std::string& documentUrl,
                                                     const quorrin::pdf::store::Dictionary& action);

// One link of a page: its rectangle (normalised, page space) and where it
// leads (internal, or an address).
struct PageLink {
  quorrin::FloatRect rect;
  DestinationHolder destination;
};
// The links of page `page` in "Annots" order: entries with a "Dest", a
// "GoTo" action, a page-turning "Named" action or an allowed "URI" action that resolve to a usable
// destination. A damaged entry is reported under
// "PDFPageLinkIterator::iterate" and skipped. Raises runtime code 2 for an
// "Annots" that is not an array.
[[nodiscard]] std::vector<PageLink> pageLinks(PDFDocument& document, int32_t page);

// Destinations as far as the outline needs them (ISO 32000-1 12.3.2): the
// page an explicit destination array names, named destinations of the
// catalog's "Dests" dictionary and of the "Dests" name tree, and the "GoTo"
// action. Each raises runtime code 2 for malformed data.

// The destination of an outline item: its "Dest", else the "D" of a "GoTo"
// action "A"; the null object when it has neither.
[[nodiscard]] quorrin::pdf::store::Object outlineItemDestination(const quorrin::pdf::store::Dictionary& item);

// The explicit destination array of a destination (followed through a name
// or string and a dictionary's "D"), or the null object when a name is not
// defined.
[[nodiscard]] quorrin::pdf::store::Object explicitDestination(quorrin::pdf::store::Store& store,
                                                             const quorrin::pdf::store::Object& destination);

// The zero-based page of an explicit destination array: its first element
// is a page reference, or (as some writers put it) a page number. -1 when
// that page is not in the document (a reference to an object that is no page
// of it, a number out of range): the outline, links and the opening view
// then treat the destination as unusable without failing. Raises runtime
// code 2 for an empty array or a first element that is neither.
[[nodiscard]] int32_t destinationPage(quorrin::pdf::store::Store& store,
                                      const quorrin::pdf::store::Object& destination);

}  // namespace empdf
